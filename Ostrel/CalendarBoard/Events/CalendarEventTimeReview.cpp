/*
 * Opens the event editor with an event's times already moved to a new range, or shows a small
 * panel with a message while that is not possible. Showing the widget starts `load`, which reads
 * the edit context and hands over to `refresh`; that either puts the editor in place of the panel
 * or updates the panel's text and button. `m_context` and `m_failed` hold the outcome, and
 * `m_generation` ties a read to the showing that started it. Hiding raises the generation, so a
 * late answer is dropped and the next show reads again.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

CalendarEventTimeReview::CalendarEventTimeReview(TaskCalendarEvent event, DateInterval range, std::function<void()> onClose,
                                                 Services services, QWidget *parent)
    : QFrame(parent), m_event(std::move(event)), m_range(range), m_onClose(std::move(onClose)), m_services(std::move(services))
{
    // Absent services are filled in before anything runs, because `load` and the open button call
    // them without checking. `m_services.editor` is handed to the editor as given.
    if (!m_services.readContext)
        m_services.readContext = [](std::int64_t id) -> QCoro::Task<CalendarEventEditContext> {
            co_return co_await ServerClient().calendarEventEditContext(id, std::nullopt);
        };
    if (!m_services.accountScope)
        m_services.accountScope = [] { return OpHub::currentAccountScope(); };
    if (!m_services.openURL)
        m_services.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("calendar.event.time-review"));
    // The name of the sheet it is shown in, as its heading reads.
    setWindowTitle(m_event.title);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setFixedWidth(420);
    AppSurface::applyPopup(m_panel);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(m_event.title, m_panel);
    title->setObjectName(QStringLiteral("calendar.event.time-review.title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    // 16 design points, not 16 of the screen's: the house's sizes go through Typography.
    title->setFont(Typography::font(16, QFont::DemiBold));
    header->addWidget(title, 1);
    auto *close = new DetailActionButton(QStringLiteral("xmark"), Strings::Common::close(), m_panel);
    close->setIconPointSize(13.5);
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(close);
    column->addLayout(header);
    m_message = new QLabel(m_panel);
    m_message->setObjectName(QStringLiteral("calendar.event.time-review.message"));
    m_message->setWordWrap(true);
    m_message->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    column->addWidget(m_message);
    tintMessage();
    // The label is the connection's context object, so the tinting stops when the label is
    // destroyed.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_message, [this] { tintMessage(); });
    auto *open = new QuietActionButton(Strings::App::openInCalendar(), QStringLiteral("arrow.up.right"), ActionTone::neutral, m_panel);
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_context && m_context->providerURL)
            m_services.openURL(*m_context->providerURL);
    });
    m_open = open;
    column->addWidget(open, 0, Qt::AlignLeft);
    outer->addWidget(m_panel);
    // Runs last because it writes to both `m_message` and `m_open`. With no context yet, it shows
    // the loading text and hides the button.
    refresh();
}

CalendarEventDraft CalendarEventTimeReview::movedDraft(const CalendarEventDraft &draft, DateInterval range)
{
    // Only the two times change, written as UTC text; every other field stays as it was read.
    CalendarEventDraft moved = draft;
    moved.startsAt = utcSecondsText(range.start);
    moved.endsAt = utcSecondsText(range.end);
    return moved;
}

QString CalendarEventTimeReview::message() const
{
    // Failure is tested first because a failed read also leaves `m_context` empty and would
    // otherwise read as still loading.
    if (m_failed)
        return Strings::App::couldntLoadEventDetailsTry();
    if (!m_context)
        return Strings::App::loadingEventDetails();
    if (m_context->access.state == QLatin1String("write_pending"))
        return Strings::App::anotherCalendarChangeIsStill();
    return Strings::App::thisEventsRecurrenceOrPermissions();
}

void CalendarEventTimeReview::refresh()
{
    // Both the editing switch and the event's own access must allow it; otherwise the panel stays
    // and `message` gives the reason. Testing `m_editor` keeps a second refresh from building
    // another editor.
    const bool editable = m_context && m_context->editingEnabled && m_context->access.canEdit;
    if (editable && !m_editor) {
        CalendarEventEditorModel::Inputs inputs;
        // The context is copied, not moved, because the draft on the next line and later calls to
        // `message` still read it.
        inputs.context = m_context;
        inputs.initialDraft = movedDraft(m_context->draft, m_range);
        inputs.onClose = m_onClose;
        m_editor = new CalendarEventEditor(std::move(inputs), m_services.editor, this);
        layout()->addWidget(m_editor);
        m_panel->hide();
        m_editor->show();
        m_editor->setFocus();
        return;
    }
    m_message->setText(message());
    m_open->setVisible(m_context && m_context->providerURL);
}

void CalendarEventTimeReview::tintMessage()
{
    // The sentence is in the contrast-aware foreground of the window it shows in.
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, ContrastForeground::color(m_message, false));
    m_message->setPalette(palette);
}

void CalendarEventTimeReview::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Tinted again here because the colour depends on the window, which may differ from the one at
    // construction.
    tintMessage();
    // A context already read is kept across hiding and showing, and a recorded failure is not read
    // again.
    if (!m_context && !m_failed)
        load(QPointer<CalendarEventTimeReview>(this), ++m_generation);
}

void CalendarEventTimeReview::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // If a read started with 5 and hiding makes it 6, the answer to 5 no longer matches and
    // changes nothing.
    ++m_generation;
}

QCoro::Task<> CalendarEventTimeReview::load(QPointer<CalendarEventTimeReview> self, std::uint64_t generation)
{
    // Up to the first `co_await` this runs inside `showEvent`, so `self` is still alive. The
    // account is noted before the read so that a switch during it can be noticed.
    const std::optional<QString> scope = self->m_services.accountScope();
    // An event without a server id has nothing to read, so it fails at once without waiting.
    if (!self->m_event.serverID) {
        self->m_failed = true;
        self->refresh();
        co_return;
    }
    std::optional<CalendarEventEditContext> context;
    try {
        // The local copy keeps the callable and its captures alive while the read is suspended,
        // even if the widget is destroyed meanwhile.
        auto read = self->m_services.readContext;
        context = co_await read(*self->m_event.serverID);
    } catch (...) {
        // `context` stays empty: the review shows its failure below
    }
    // The null test must come first, as the widget may be gone after the wait; nothing of `self`
    // may be touched before it.
    if (!self || self->m_generation != generation)
        co_return;
    if (!context) {
        self->m_failed = true;
        self->refresh();
        co_return;
    }
    // A context read under one account must not be edited under another, so the review closes
    // instead of showing it.
    if (self->m_services.accountScope() != scope) {
        if (self->m_onClose)
            self->m_onClose();
        co_return;
    }
    self->m_context = std::move(context);
    self->refresh();
}

void CalendarEventTimeReview::keyPressEvent(QKeyEvent *event)
{
    // Escape closes only while the panel shows; once there is an editor, the key goes on to the
    // base class.
    if (event->key() == Qt::Key_Escape && !m_editor) {
        if (m_onClose)
            m_onClose();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace ostrel::calendar

#include "moc_CalendarEventTimeReview.cpp"
