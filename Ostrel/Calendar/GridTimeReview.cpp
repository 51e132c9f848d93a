/*
 * Shows a small card that applies a proposed time to an event in two steps, a read and then a
 * write. The constructor builds the widgets and starts load, a coroutine that either fills
 * m_context or sets m_failed; refresh derives the text and the visible buttons from those fields.
 * editable decides whether saving is offered and is asked again by save itself. Closing is left to
 * the owner through m_onClose, which is called without a test and so must be set. As it may
 * destroy the card, it comes last wherever it is called.
 */
#include "Ostrel/Calendar/GridTimeReview.h"

#include "Ostrel/Calendar/CalendarFormat.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel::calendar {

namespace {

// Rounds down to a whole second, also before the epoch: 1.9 becomes 1 and -0.5 becomes -1, where a
// plain cast would give 0. The quoted Z is literal text and holds because the time is built in
// UTC.
QString utcText(Date date)
{
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(date.unixSeconds())), Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

} // namespace

GridTimeReview::Services GridTimeReview::Services::live()
{
    Services services;
    services.readContext = [](std::int64_t serverID) -> QCoro::Task<CalendarEventEditContext> {
        // The temporary client lives until the whole co_await expression ends, so it outlasts the
        // wait.
        co_return co_await ServerClient().calendarEventEditContext(serverID, std::nullopt);
    };
    services.write = [](const CalendarEventDraft &draft, const CalendarEventEditContext &context, bool notifyGuests) {
        CalendarEventCommands commands(OpHubDispatch::shared());
        return commands.writeCalendarEvent(draft, context.sourceID, context, std::nullopt, false, notifyGuests);
    };
    services.accountScope = [] { return OpHub::currentAccountScope(); };
    services.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return services;
}

GridTimeReview::GridTimeReview(CalendarEventTimeProposal proposal, Services services, std::function<void()> onClose, QWidget *parent)
    : QFrame(parent), m_proposal(std::move(proposal)), m_services(std::move(services)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("calendar.eventTimeReview"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(m_proposal.event.title, this);
    title->setObjectName(QStringLiteral("calendar.eventTimeReview.title"));
    title->setFont(Typography::font(16, QFont::DemiBold));
    title->setWordWrap(true);
    header->addWidget(title, 1);
    auto *close = new QPushButton(QStringLiteral("\u2715"), this);
    close->setObjectName(QStringLiteral("calendar.eventTimeReview.close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] { m_onClose(); });
    header->addWidget(close);
    column->addLayout(header);
    const GregorianCalendar calendar = GregorianCalendar::current();
    // Shown in the user's current calendar, while adjustedDraft writes the same range in UTC.
    m_times = new QLabel(formatDate(calendar, m_proposal.range.start, QStringLiteral("EEEMMMdjmm")) + QStringLiteral(" \u2013 ")
                             + formatDate(calendar, m_proposal.range.end, QStringLiteral("jmm")),
                         this);
    m_times->setObjectName(QStringLiteral("calendar.eventTimeReview.times"));
    column->addWidget(m_times);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("calendar.eventTimeReview.message"));
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    auto *buttons = new QHBoxLayout;
    m_open = new QPushButton(QStringLiteral("Open in calendar \u2197"), this);
    m_open->setObjectName(QStringLiteral("calendar.eventTimeReview.open"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_context && m_context->providerURL && m_services.openURL)
            m_services.openURL(*m_context->providerURL);
    });
    buttons->addWidget(m_open);
    buttons->addStretch();
    m_saveNotify = new QPushButton(QStringLiteral("Save and notify guests"), this);
    m_saveNotify->setObjectName(QStringLiteral("calendar.eventTimeReview.saveNotify"));
    connect(m_saveNotify, &QPushButton::clicked, this, [this] { save(true); });
    buttons->addWidget(m_saveNotify);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("calendar.eventTimeReview.save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // Puts up the loading text before load starts. load runs at once up to its first wait, so a
    // proposal without a server id has already failed when the constructor returns.
    refresh();
    load();
}

// Changes a copy, so the context's draft stays as it was read and a second try after a failed save
// starts from the same data.
CalendarEventDraft GridTimeReview::adjustedDraft(const CalendarEventDraft &draft, const DateInterval &range)
{
    CalendarEventDraft adjusted = draft;
    adjusted.startsAt = utcText(range.start);
    adjusted.endsAt = utcText(range.end);
    return adjusted;
}

// False while loading and after a failed read. A true result also proves that m_context is set,
// which save and refresh rely on when they dereference it.
bool GridTimeReview::editable() const
{
    return m_context && m_context->editingEnabled && m_context->access.canEdit;
}

// The order matters. A failed read also has no context, so it is tested before the loading text; a
// failed save leaves the event editable, so its error comes before the empty answer. The last two
// texts are for a loaded event that can't be changed here.
QString GridTimeReview::message() const
{
    if (m_failed)
        return QStringLiteral("Couldn\u2019t load event details. Try again.");
    if (!m_context)
        return QStringLiteral("Loading event details\u2026");
    if (m_saveError)
        return *m_saveError;
    if (editable())
        return {};
    if (m_context->access.state == QStringLiteral("write_pending"))
        return QStringLiteral("Another calendar change is still syncing. Try again after it finishes.");
    return QStringLiteral("This event\u2019s recurrence or permissions require its calendar editor.");
}

QCoro::Task<> GridTimeReview::load()
{
    // The card can be closed during the wait. After the co_await no member may be touched until
    // this pointer has been tested.
    QPointer<GridTimeReview> self(this);
    const std::optional<QString> scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    if (!m_proposal.event.serverID || !m_services.readContext) {
        m_failed = true;
        refresh();
        co_return;
    }
    // An exception leaves this empty. The catch does nothing more because the card may be gone by
    // then; the failure is recorded below, after that test.
    std::optional<CalendarEventEditContext> context;
    try {
        context = co_await m_services.readContext(*m_proposal.event.serverID);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!context) {
        m_failed = true;
        refresh();
        co_return;
    }
    // The answer belongs to the account that asked; another one signed in meanwhile.
    if ((m_services.accountScope ? m_services.accountScope() : std::nullopt) != scope) {
        m_onClose();
        co_return;
    }
    m_context = std::move(context);
    refresh();
}

// Saves the context's draft with only its start and end replaced. The buttons are hidden when the
// event is not editable, and the test here holds for other callers too.
void GridTimeReview::save(bool notifyGuests)
{
    if (!editable() || !m_services.write)
        return;
    try {
        m_services.write(adjustedDraft(m_context->draft, m_proposal.range), *m_context, notifyGuests);
    } catch (const std::exception &) {
        // Nothing was queued: the review stays, saying so, and the grid keeps the old time.
        m_saveError = QStringLiteral("Couldn\u2019t save this change. Try again.");
        refresh();
        return;
    }
    // m_saveError needs no reset before a second try: success closes the card, and another failure
    // sets it again.
    m_onClose();
}

void GridTimeReview::refresh()
{
    const QString text = message();
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    // The calendar's own page is the way out for an event that can't be changed here, so this
    // button and the save buttons are not shown together.
    m_open->setVisible(m_context && m_context->providerURL && !editable());
    m_save->setVisible(editable());
    // editable has to come first, as it guards the access to m_context. Without attendees there is
    // nobody to notify, and only the plain save is left.
    m_saveNotify->setVisible(editable() && !m_context->attendees.empty());
    // The width is fixed, so this fits the height to the message and buttons now visible.
    adjustSize();
}

void GridTimeReview::keyPressEvent(QKeyEvent *event)
{
    // Does the same as the close button. Returning here keeps the key from going on to the parent
    // widget.
    if (event->key() == Qt::Key_Escape) {
        m_onClose();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace ostrel::calendar
