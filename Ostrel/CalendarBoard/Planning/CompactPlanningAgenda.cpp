/*
 * Shows one day's events and planned sessions as a short list, with buttons that step the day or
 * bring the calendar back. Nothing is updated in place: setInputs() and moveDay() change m_inputs,
 * then rebuild() discards the content and builds it anew from the lines items() returns, one row()
 * for each. What has to survive a rebuild lives in members: both disclosure states, the callbacks
 * and the calendar values the content was formatted with. Keyboard position and Tab order are
 * taken from the old content before it is detached and given to the new content once that is in
 * place.
 */
#include "Ostrel/CalendarBoard/Planning/CompactPlanningAgenda.h"

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel::calendar {

namespace {

QLabel *styled(const QString &text, ContrastTextStyle style, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(style, weight)));
    // A caption takes the contrast-aware text foreground, again at each appearance switch.
    if (style == ContrastTextStyle::caption)
        followContrastForeground(label);
    return label;
}

// A line's title on one line, cut at its end with an ellipsis to the width it is given.
class OneLineTitle : public QLabel {
public:
    OneLineTitle(const QString &title, QWidget *parent) : QLabel(parent), m_title(title)
    {
        // Without this QLabel guesses the format, and a title that looks like markup would be
        // rendered instead of shown as typed.
        setTextFormat(Qt::PlainText);
        setMinimumWidth(0);
        // The layout ignores the text's width, so a long title cannot widen the row, and swapping
        // in the elided text in resizeEvent() does not change the width that was just given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(title);
        // Set from the full title, since the label's own text may be cut.
        setAccessibleName(title);
        setText(title);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts m_title rather than the current text, so a title shortened in a narrow drawer grows
        // back when the drawer widens.
        setText(fontMetrics().elidedText(m_title, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString m_title;
};

// The Tab stop just before the first one inside `content`, outside it; none when there is none.
QWidget *stopBefore(QWidget *content)
{
    // The focus chain is a ring through the window's widgets: the walk starts after the window and
    // ends on coming back to it. If `content` holds no Tab stop the result is null, even when
    // other widgets come before it.
    QWidget *window = content->window();
    QWidget *last = nullptr;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        const bool inside = w == content || content->isAncestorOf(w);
        if (inside && (w->focusPolicy() & Qt::TabFocus))
            return last;
        if (!inside)
            last = w;
    }
    return nullptr;
}

// The Tab stops inside `within` in focus-chain order, leaving out those inside `except`.
void tabStops(QWidget *within, QWidget *except, std::vector<QWidget *> &out)
{
    // Appends to `out` without clearing it, so several calls can build one sequence. `within`
    // itself is never added, because a widget is not its own ancestor.
    QWidget *window = within->window();
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (within->isAncestorOf(w) && !(except && except->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus))
            out.push_back(w);
}

DetailActionButton *headerButton(const QString &icon, const QString &help, QWidget *parent)
{
    auto *button = new DetailActionButton(icon, help, parent);
    button->setTone(ActionTone::neutral);
    button->setStyle(HeaderActionStyle::subtleSolid);
    button->setIconPointSize(13.5);
    button->setIconOpacity(1);
    button->setIconGradient(false);
    button->setTitleInset(9);
    return button;
}

} // namespace

// Keeps what overlaps the day, turns events and sessions into the same kind of line, and sorts
// them. The result is empty when the calendar gives no interval for the date.
std::vector<CompactPlanningAgenda::Item> CompactPlanningAgenda::items(const Inputs &inputs, const GregorianCalendar &calendar)
{
    std::vector<Item> lines;
    const std::optional<DateInterval> day = WorkPlanning::dayInterval(inputs.date, calendar);
    if (!day)
        return lines;
    QHash<QString, QString> titles;
    // When two tasks share an id the first one's title is kept; a plain insert would let the last
    // one win.
    for (const TaskOut &task : inputs.tasks)
        if (!titles.contains(task.id))
            titles.insert(task.id, task.title);
    // Both ends are strict. For a day from 00:00 to 24:00, an event from 23:00 to 00:00 the night
    // before only touches the day and is left out, while one from 23:30 to 00:30 is listed on both
    // days. An interval that is empty or runs backwards is dropped by the first test.
    const auto overlaps = [&](Date start, Date end) { return end > start && start < day->end && end > day->start; };
    for (const TaskCalendarEvent &event : inputs.events)
        if (overlaps(event.startDate, event.endDate))
            lines.push_back({event.id, event.title, event.startDate, event.isAllDay, false});
    // Sessions in any state other than "planned" are left out. One whose task is not among the
    // inputs still gets a line, under the busy text.
    for (const WorkSessionOut &session : inputs.sessions)
        if (session.state.rawValue() == QLatin1String("planned") && overlaps(session.startsAt, session.endsAt))
            lines.push_back({QStringLiteral("session:") + session.id, titles.value(session.taskID, Strings::App::busy()),
                             session.startsAt, false, true});
    // A line keeps its real start, so an event running over from yesterday sorts ahead of today's
    // timed ones. The id settles equal starts, which makes the order independent of how the host
    // ordered its lists.
    std::stable_sort(lines.begin(), lines.end(), [](const Item &a, const Item &b) {
        if (a.allDay != b.allDay)
            return a.allDay;
        if (a.start != b.start)
            return a.start < b.start;
        return a.id < b.id;
    });
    return lines;
}

std::optional<Date> CompactPlanningAgenda::movedDay(Date date, int days, const GregorianCalendar &calendar)
{
    return calendar.addingDays(date, days);
}

CompactPlanningAgenda::CompactPlanningAgenda(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendar.compact.agenda"));
    Environment::set(this, Environment::appColorIdentity, QVariant::fromValue(int(AppColorIdentity::calendar)));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Needs m_layout, so it comes last. It builds from default inputs, whose missing coverage
    // gives the loading indicator until setInputs() brings data.
    rebuild();
}

void CompactPlanningAgenda::setInputs(Inputs inputs)
{
    // The host passes the same inputs on each of its own changes: the shown controls stay, and
    // with them the keyboard's button and a screen reader's object for it.
    const GregorianCalendar calendar = m_calendar();
    // The calendar's values count as well as the inputs: after a change of time zone or locale the
    // same inputs have to be formatted again. The comparison must come before the move below,
    // which empties `inputs`.
    if (m_content && inputs == m_inputs && m_builtCalendar == std::tuple(calendar.timeZoneID(), calendar.firstWeekday(), calendar.locale()))
        return;
    m_inputs = std::move(inputs);
    rebuild();
}

void CompactPlanningAgenda::moveDay(int days)
{
    const std::optional<Date> moved = movedDay(m_inputs.date, days, m_calendar());
    if (!moved)
        return;
    // Stored before the host is told, so a host that reads inputs() or calls setInputs() from its
    // callback meets the new day. The rebuild after the callback then draws whatever m_inputs
    // holds by that time; events already held are filtered again for the new day.
    m_inputs.date = *moved;
    if (m_onDateChange)
        m_onDateChange(*moved);
    rebuild();
}

void CompactPlanningAgenda::rebuild()
{
    // A day step from the keyboard keeps the keyboard on its button in the new content.
    const RebuildFocus focus = RebuildFocus::take(m_content);
    // Still a valid pointer at the end of this method, where the focus is restored, because
    // deleteLater() waits for the event loop.
    QWidget *old = m_content;
    // New controls join the window's Tab order at its end: they take the old ones' place instead.
    QWidget *before = m_content ? stopBefore(m_content) : nullptr;
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        // Deleted later, not at once: a day step gets here from the clicked signal of a button
        // inside this very content.
        m_content->deleteLater();
    }
    const GregorianCalendar calendar = m_calendar();
    m_builtCalendar = std::tuple(calendar.timeZoneID(), calendar.firstWeekday(), calendar.locale());
    const std::vector<Item> lines = items(m_inputs, calendar);

    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *previous = headerButton(QStringLiteral("chevron.left"), Strings::App::reviewPreviousDay(), m_content);
    previous->setObjectName(QStringLiteral("calendar.compact.agenda.previous"));
    connect(previous, &QAbstractButton::clicked, this, [this] { moveDay(-1); });
    QLabel *dayText = styled(calendar.format(m_inputs.date, QStringLiteral("EEEEMMMd")), ContrastTextStyle::body, QFont::DemiBold, m_content);
    dayText->setObjectName(QStringLiteral("calendar.compact.agenda.day"));
    auto *next = headerButton(QStringLiteral("chevron.right"), Strings::App::reviewNextDay(), m_content);
    next->setObjectName(QStringLiteral("calendar.compact.agenda.next"));
    connect(next, &QAbstractButton::clicked, this, [this] { moveDay(1); });
    auto *show = headerButton(QStringLiteral("calendar"), Strings::App::showCalendar(), m_content);
    show->setTitle(Strings::App::showCalendar());
    show->setObjectName(QStringLiteral("calendar.compact.agenda.show"));
    connect(show, &QAbstractButton::clicked, this, [this] {
        if (m_onShowCalendar)
            m_onShowCalendar();
    });
    header->addWidget(previous);
    header->addWidget(dayText);
    header->addWidget(next);
    header->addStretch(1);
    header->addWidget(show);
    stack->addLayout(header);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("calendar.compact.agenda.lines"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(100);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Three cases: no lines and no coverage means still loading; no lines with coverage means an
    // empty day; with any line, neither notice appears, even if coverage has yet to arrive.
    if (lines.empty() && !m_inputs.coverage) {
        auto *loading = new DelayedProgressView(std::chrono::milliseconds(0), true, list);
        loading->setFixedSize(14, 14);
        loading->setObjectName(QStringLiteral("calendar.compact.agenda.loading"));
        loading->setAccessibleName(Strings::App::loadingCalendars());
        column->addWidget(loading);
    } else if (lines.empty()) {
        column->addWidget(styled(Strings::App::noEventsOrPlannedTasks(), ContrastTextStyle::caption, QFont::Normal, list));
    }
    // All-day lines go into a group of their own above the timed ones: two all-day and three timed
    // lines give one "2 all-day events" group followed by three rows. With none, the group is not
    // created.
    const auto allDay = std::count_if(lines.begin(), lines.end(), [](const Item &i) { return i.allDay; });
    if (allDay > 0) {
        auto *rows = new QWidget;
        auto *rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(8);
        for (const Item &item : lines)
            if (item.allDay)
                rowsColumn->addWidget(row(item, rows));
        // Put together here, without a singular: "1 all-day events".
        auto *group = new AppDisclosureGroup(QString::number(allDay) + QStringLiteral(" all-day events"), rows,
                                             DisclosureHoverTreatment::row, 0, list);
        group->setObjectName(QStringLiteral("calendar.compact.agenda.allDay"));
        // The remembered state is applied before the signal is connected, so only later changes
        // are written back to m_allDayExpanded.
        group->setExpanded(m_allDayExpanded);
        connect(group, &AppDisclosureGroup::expandedChanged, this, [this](bool open) { m_allDayExpanded = open; });
        column->addWidget(group);
    }
    for (const Item &item : lines)
        if (!item.allDay)
            column->addWidget(row(item, list));
    // The list is stretched to the scroll area's height; this takes up the spare space so that few
    // rows stay at the top.
    column->addStretch(1);
    scroll->setWidget(list);
    // Set after setWidget(), which turns the fill on: the lines lie on the agenda's surface.
    list->setAutoFillBackground(false);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    bodyColumn->addWidget(scroll);
    // Placed beside the scroll area and not inside it, so the coverage text stays in view while
    // the lines scroll.
    if (m_inputs.coverage) {
        QLabel *coverage = styled(*m_inputs.coverage, ContrastTextStyle::caption, QFont::Normal, body);
        coverage->setWordWrap(true);
        coverage->setObjectName(QStringLiteral("calendar.compact.agenda.coverage"));
        bodyColumn->addWidget(coverage);
    }
    auto *group = new AppDisclosureGroup(Strings::App::onTheCalendar(), body, DisclosureHoverTreatment::row, 0, m_content);
    group->setObjectName(QStringLiteral("calendar.compact.agenda.group"));
    group->setExpanded(m_expanded);
    connect(group, &AppDisclosureGroup::expandedChanged, this, [this](bool open) { m_expanded = open; });
    stack->addWidget(group);
    m_layout->addWidget(m_content);
    // The layout would show the new content a turn later; shown now, its buttons can take the focus.
    if (isVisible())
        m_content->show();
    if (before) {
        // As drawn: the header's buttons, the group's header, then what the group holds.
        std::vector<QWidget *> stops{previous, next, show};
        // The first call leaves out `body` and so yields the group's own stops; the second adds
        // those within `body`.
        tabStops(group, body, stops);
        tabStops(body, nullptr, stops);
        for (QWidget *stop : stops) {
            // Each call puts one stop directly after the one before it: first previous after
            // `before`, then next after previous, then show after next. Without `before` the new
            // controls stay where the chain put them.
            QWidget::setTabOrder(before, stop);
            before = stop;
        }
    }
    focus.restore(old, m_content);
}

QWidget *CompactPlanningAgenda::row(const Item &item, QWidget *parent) const
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("calendar.compact.agenda.row.") + item.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *icon = new QLabel(row);
    const QString symbol = item.work ? QStringLiteral("clock") : QStringLiteral("calendar");
    followContrastSymbol(icon, symbol, 11);
    // An all-day line shows a word in place of its start, which would otherwise read as a clock
    // time.
    const QString time = item.allDay ? Strings::App::allDay() : m_calendar().format(item.start, QStringLiteral("jmm"));
    QLabel *timeLabel = styled(time, ContrastTextStyle::caption, QFont::Normal, row);
    auto *title = new OneLineTitle(item.title, row);
    title->setObjectName(QStringLiteral("calendar.compact.agenda.title"));
    title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    line->addWidget(icon);
    line->addWidget(timeLabel);
    line->addWidget(title, 1);
    // Read as one element: its name says what the icon, the time and the title show.
    for (QWidget *part : {static_cast<QWidget *>(icon), static_cast<QWidget *>(timeLabel), static_cast<QWidget *>(title)})
        DesignAccessibility::setDecorative(part);
    DesignAccessibility::setRole(row, QAccessible::StaticText);
    // Uses the item's full title, not the cut text: "14:30" and "Standup" are read as "14:30,
    // Standup".
    row->setAccessibleName(time + QStringLiteral(", ") + item.title);
    return row;
}

void CompactPlanningAgenda::paintEvent(QPaintEvent *)
{
    // Fills the whole widget; the list and its scroll viewport have their own fill turned off so
    // that this surface shows behind the lines.
    QPainter p(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    AppSurfaces::paintFill(p, shape, this, AppSurfaceRole::sidebar, AppColorIdentity::calendar);
}

} // namespace ostrel::calendar

#include "moc_CompactPlanningAgenda.cpp"
