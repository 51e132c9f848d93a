/*
 * Draws the pending changes as a popup list and turns clicks into calls on the model. The
 * constructor builds the fixed parts once: header, scroll area and refresh button. The model's
 * changed signal then runs rebuild, which replaces the whole scrolled list with one made from the
 * model's rows, so nothing inside the list is updated in place. Clicks go back to the model by row
 * key or with a copy of the write record, and the signal they cause brings the next rebuild. The
 * panel hooks tie the model's polling to the panel being on screen.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventChanges.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventEditorModel.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>

#include <algorithm>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

// Titles in body type; captions, the empty notice and the failure line in the muted foreground.
enum class Line { title, caption, notice };

// Size comes from the style and weight from the line kind: a title is body size at medium weight,
// a caption is caption size at medium weight, and a notice is body size at normal weight. Only
// titles keep the full text colour.
QLabel *changesLabel(const QString &text, Line line, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Titles are event data, so they are shown literally: with Qt's automatic format, a title such
    // as "<b>Lunch</b>" would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    const ContrastTextStyle style = line == Line::caption ? ContrastTextStyle::caption : ContrastTextStyle::body;
    label->setFont(Typography::font(Typography::contrastFont(style, line == Line::notice ? QFont::Normal : QFont::Medium)));
    if (line != Line::title)
        followMutedTextColor(label);
    return label;
}

} // namespace

CalendarEventChanges::CalendarEventChanges(CalendarEventChangesModel::Inputs inputs, CalendarEventChangesModel::Services services,
                                           QWidget *parent)
    : EventPanelFrame(parent), m_model(std::make_unique<CalendarEventChangesModel>(std::move(inputs), std::move(services)))
{
    // Focus is taken before the model starts to read, so the keyboard is already in the panel when
    // the first rebuild arrives.
    setPanelHooks({[this] { setFocus(); m_model->appear(); }, [this] { m_model->disappear(); }, [this] { m_model->close(); }});
    setObjectName(QStringLiteral("calendar.changes"));
    setFixedWidth(420);
    setMaximumHeight(500);
    setFocusPolicy(Qt::StrongFocus);
    AppSurface::applyPopup(this);
    // A public member, so a host can replace it after construction; the click handler looks it up
    // at click time and does nothing if it is empty.
    openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(16);
    outer->addLayout(panelHeader(Strings::App::calendarChanges(), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The fixed height keeps the panel the same size however many rows there are; longer lists
    // scroll.
    m_scroll->setFixedHeight(340);
    outer->addWidget(m_scroll);
    auto *refresh = new DetailActionButton(QStringLiteral("arrow.clockwise"), Strings::App::refreshCalendars(), this);
    refresh->setTitle(Strings::App::refreshCalendars());
    refresh->setObjectName(QStringLiteral("calendar.changes.refresh"));
    refresh->setIconPointSize(13.5);
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_model->refresh(); });
    m_refresh = refresh;
    outer->addWidget(refresh, 0, Qt::AlignLeft);
    // rebuild uses m_scroll and m_refresh without a null check, so both must exist before this
    // connection and before the first call below.
    connect(m_model.get(), &CalendarEventChangesModel::changed, this, &CalendarEventChanges::rebuild);
    rebuild();
}

CalendarEventChanges::~CalendarEventChanges() = default;

void CalendarEventChanges::rebuild()
{
    // The cast holds because the constructor stores nothing but a DetailActionButton in m_refresh.
    static_cast<DetailActionButton *>(m_refresh)->setBusy(m_model->busy());
    // The list is made anew at each change (a poll every 3 seconds while a write is sent): the
    // keyboard stays on the same control of the new list.
    QWidget *old = m_scroll->widget();
    // Taken first, while the old list is still in place and untouched by the hiding below.
    const RebuildFocus focus = RebuildFocus::take(old);
    // The old list has to be taken out of the scroll area by hand: setWidget deletes the widget it
    // replaces at once, and the button whose click led here may be inside it.
    if (old) {
        // Hidden now, deleted once the click that replaced it has returned.
        m_scroll->takeWidget();
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto *content = new QWidget(m_scroll);
    // m_list points into the current content only and is replaced along with it at each rebuild.
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(16);
    if (m_model->showsEmptyNotice())
        m_list->addWidget(changesLabel(Strings::App::noPendingCalendarChanges(), Line::notice, content));
    const auto writes = m_model->visibleWrites();
    for (const CalendarEventChangesModel::Row &row : m_model->rows()) {
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("calendar.changes.row"));
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        lines->addWidget(changesLabel(row.title, Line::title, box));
        if (row.subtitle)
            lines->addWidget(changesLabel(*row.subtitle, Line::caption, box));
        lines->addWidget(changesLabel(row.status, Line::caption, box));
        // Finds the full record behind a service row, because recover needs the record and not
        // just its key. It stays empty for a local row, whose operation id must not be compared
        // with record ids.
        std::optional<CalendarEventWrite> write;
        for (const CalendarEventWrite &w : writes)
            if (!row.local && QString::number(w.id) == row.key)
                write = w;
        // A local change stacks its buttons under its lines; a write holds Retry and its discard
        // in one row, which a running read or request disables, with "Open in calendar" below.
        std::vector<QWidget *> actionRow;
        std::vector<QWidget *> stacked;
        // The helper captures by reference and is used only within this pass of the loop. The
        // actions handed to it run later, so they capture their values by copy.
        auto add = [&](const char *name, const QString &title, const QString &icon, bool enabled, std::function<void()> action) {
            auto *button = new QuietActionButton(title, icon, ActionTone::neutral, box);
            // Named by its row and action, so that the keyboard finds it again in the next list.
            button->setObjectName(QStringLiteral("calendar.changes.%1.%2").arg(row.local ? QStringLiteral("local-") + row.key : row.key,
                                                                             QLatin1String(name)));
            // Only buttons of a service row other than "open" go in the shared row. Local buttons
            // and "open" therefore stay usable while the model is busy.
            const bool inActionRow = !row.local && qstrcmp(name, "open") != 0;
            button->setEnabled(enabled && !(inActionRow && m_model->busy()));
            connect(button, &QAbstractButton::clicked, this, std::move(action));
            (inActionRow ? actionRow : stacked).push_back(button);
        };
        // Copied for the click handlers, since the rows live only as long as this loop.
        const QString key = row.key;
        if (row.cancelQueuedCreate)
            add("cancel-create", Strings::App::cancelPendingEvent(), QStringLiteral("xmark"), true, [this, key] { m_model->cancelLocalCreate(key); });
        // One button serves both kinds of row: a local change is retried in the outbox by its key,
        // a service record through recover with the action "retry".
        if (row.retry)
            add("retry", QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"), row.retryEnabled, [this, key, local = row.local, write] {
                if (local)
                    m_model->retryLocal(key);
                else if (write)
                    m_model->recover(*write, QStringLiteral("retry"));
            });
        // For a service record, stopping is the recover action "discard", whichever of the two
        // titles the button carries.
        if (row.stopTitle)
            add("stop", *row.stopTitle, QStringLiteral("xmark"), true, [this, key, local = row.local, write] {
                if (local)
                    m_model->stopLocal(key);
                else if (write)
                    m_model->recover(*write, QStringLiteral("discard"));
            });
        if (row.openInCalendar)
            add("open", Strings::App::openInCalendar(), QStringLiteral("arrow.up.right"), true, [this] {
                if (openURL)
                    openURL(CalendarEventEditorModel::webCalendarURL());
            });
        if (!actionRow.empty()) {
            auto *actions = new QHBoxLayout;
            actions->setSpacing(8);
            for (QWidget *button : actionRow)
                actions->addWidget(button);
            actions->addStretch(1);
            lines->addLayout(actions);
        }
        for (QWidget *button : stacked)
            lines->addWidget(button, 0, Qt::AlignLeft);
        if (row.footnote)
            lines->addWidget(changesLabel(*row.footnote, Line::caption, box));
        m_list->addWidget(box);
        auto *divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        m_list->addWidget(divider);
    }
    // Placed after the rows because a failed read keeps the earlier records, so the list and this
    // line can appear together.
    if (m_model->failed())
        m_list->addWidget(changesLabel(Strings::App::couldntLoadEventDetailsTry(), Line::caption, content));
    m_list->addStretch(1);
    // Set only now that the layout is in place, as QScrollArea needs. The call also switches the
    // background fill on, so the fill can be turned off only afterwards.
    m_scroll->setWidget(content);
    // The scroll area fills a new list with the window colour; the popup's surface shows through.
    content->setAutoFillBackground(false);
    // The old list is still a valid object here, because deleteLater waits for the event loop.
    focus.restore(old, content);
}

} // namespace ostrel::calendar

#include "moc_CalendarEventChanges.cpp"
