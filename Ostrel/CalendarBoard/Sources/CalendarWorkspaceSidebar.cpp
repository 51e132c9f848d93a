/*
 * Builds the calendar's sidebar: a month grid of six weeks, the calendar sources as checkboxes in
 * groups, the two task switches, and a status line with a button or an empty state below.
 * refresh() takes a snapshot of all that is to be shown with shownNow(), and only when it differs
 * from the last one does rebuild() make the widgets again from it. Signals of the preferences, the
 * event store and the calendar service are gathered by refreshLater(), while a month move or a new
 * anchor refreshes at once. Clicks write to the inputs, and what they change comes back through
 * the next snapshot.
 */
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"

#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/CalendarBoard/Planning/CalendarBlockControl.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/Design/OverlayScrollers.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/SidebarGroupLabel.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/SettingsStore.h"

#include <QtCore/QCollator>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel::calendar {

using Strings::TextLookup;

namespace {

QString sidebarText(const char *key) { return TextLookup::localizedText(key); }

// The keys are those sidebarServerGroups() makes. A provider without a title of its own falls
// through to the last one, as the key "connected" does.
QString groupTitle(const QString &key)
{
    if (key == QLatin1String("google"))
        return sidebarText("Google Calendar");
    if (key == QLatin1String("microsoft"))
        return sidebarText("Outlook Calendar");
    if (key == QLatin1String("subscribed"))
        return sidebarText("Subscribed");
    return sidebarText("Connected calendars");
}

// Equal titles keep their order.
template <typename T, typename Title>
void sortByTitle(std::vector<T> &rows, Title title)
{
    // One collator is made per sort and handed to each comparison, rather than one per pair of
    // titles.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&](const T &a, const T &b) { return organizerNameCompare(collator, title(a), title(b)) < 0; });
}

// A day of the grid: its number in a 24-point circle, today filled with the accent.
class SidebarDayCell : public QAbstractButton {
public:
    // The marks are fixed for the life of a cell: when today or the selected day moves, rebuild()
    // makes new cells.
    SidebarDayCell(Date day, bool today, bool selected, QWidget *parent)
        : QAbstractButton(parent), m_day(day), m_today(today), m_selected(selected)
    {
        setFixedHeight(24);
        // A small minimum lets the seven columns shrink with the sidebar: together they ask for 70
        // points, not the 168 of seven full circles.
        setMinimumWidth(10);
        setCheckable(false);
        setFocusPolicy(Qt::StrongFocus);
        // The button is not checkable, so the selection, otherwise only painted, is told to
        // accessibility separately.
        DesignAccessibility::setSelected(this, selected);
    }
    Date day() const { return m_day; }

protected:
    // Return chooses the day as Space does.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            // The repeats of a held key are swallowed, so holding Return chooses the day once.
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        // The circle is centred whatever the cell's width: at 40 points it runs from x = 8 to x =
        // 32.
        const QRectF circle(width() / 2.0 - 12, 0, 24, 24);
        const AppPrimaryColor &accent = AppPrimaryColor::shared();
        QColor ink = m_selected ? SystemColors::color(SystemColor::label, a)
                                : SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), a);
        p.setPen(Qt::NoPen);
        // Today is tested first: when it is also the selected day it keeps the full accent fill,
        // and the tint is not drawn.
        if (m_today) {
            p.setBrush(accent.pairColor().resolve(a));
            p.drawEllipse(circle);
            ink = accent.onAccentColor().resolve(a);
        } else if (m_selected) {
            QColor tint = accent.accentColor().resolve(a);
            tint.setAlphaF(0.16f);
            p.setBrush(tint);
            p.drawEllipse(circle);
        }
        QFont f = Typography::font(11.5, m_today ? QFont::Bold : QFont::Normal);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(circle, Qt::AlignCenter, text());
        // The ring shows only after the focus was moved by keyboard in this window, not after a
        // mouse click. One point of inset leaves a 22-point circle, hence the radius of 11.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
            FocusRing::paint(p, this, circle.adjusted(1, 1, -1, -1), 11);
    }

private:
    Date m_day;
    bool m_today;
    bool m_selected;
};

// Sets font and wrapping but no colour; callers that want the quieter contrast colour add
// followContrastForeground().
QLabel *sidebarLabel(const QString &text, ContrastTextStyle style, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(style, weight)));
    return label;
}

} // namespace

// Sorts the enabled sources into groups by provider, then each group by name. Without an envelope
// there are no groups, and a group exists only if at least one enabled source falls into it.
std::vector<SidebarServerGroup> sidebarServerGroups(const std::optional<CalendarRangeReader::Envelope> &envelope,
                                                    const QHash<std::int64_t, QString> &providers)
{
    std::vector<SidebarServerGroup> groups;
    if (!envelope)
        return groups;
    std::map<QString, std::vector<CalendarRangeReader::Source>> byKey;   // plain string order
    for (const CalendarRangeReader::Source &s : envelope->sources) {
        if (!s.enabled)
            continue;
        // A known provider decides the group, in lower case so that "Google" and "google" meet in
        // one. Otherwise the source counts as "connected" when it has a connection and as
        // "subscribed" when it has none.
        QString key;
        if (const auto provider = providers.constFind(s.id); provider != providers.constEnd())
            key = provider->toLower();
        else
            key = s.connectionID ? QStringLiteral("connected") : QStringLiteral("subscribed");
        byKey[key].push_back(s);
    }
    // The map's order is the order on screen, by key and not by translated title: "connected",
    // "google", "microsoft", "subscribed".
    for (auto &[key, sources] : byKey) {
        sortByTitle(sources, [](const CalendarRangeReader::Source &s) { return s.name; });
        // The sources are moved out of the map, so the sort has to come before this.
        groups.push_back({key, groupTitle(key), std::move(sources)});
    }
    return groups;
}

// Goes through the catalog rather than the watched ids, so a watched calendar that the catalog no
// longer lists gets no row.
std::vector<platform::DesktopCalendar> sidebarDesktopCalendars(const std::vector<platform::DesktopCalendar> &catalog, const QSet<QString> &watched)
{
    std::vector<platform::DesktopCalendar> out;
    for (const platform::DesktopCalendar &c : catalog)
        if (watched.contains(c.id))
            out.push_back(c);
    sortByTitle(out, [](const platform::DesktopCalendar &c) { return c.title; });
    return out;
}

// Returns the days of the grid, from the start of the week that holds the first of the month. If
// weeks start on Monday and the first is a Saturday, five days of the month before lead in; with
// 31 days of its own, six of the next month fill up the 42. Empty when the calendar cannot work
// out the month.
std::vector<Date> sidebarMonthDays(Date month, const GregorianCalendar &calendar)
{
    std::vector<Date> days;
    const std::optional<GregorianCalendar::Components> c = calendar.components(month);
    if (!c)
        return days;
    const std::optional<Date> first = calendar.date(c->year, c->month, 1);
    if (!first)
        return days;
    const std::optional<std::pair<Date, Date>> week = calendar.weekInterval(*first);
    if (!week)
        return days;
    // Six full weeks hold any month: 31 days that begin in the last column need 6 + 31 = 37
    // places, more than five weeks have. Days are added through the calendar, not as 24 hours, so
    // a clock change does not shift them.
    for (int i = 0; i < 42; ++i)
        if (const std::optional<Date> day = calendar.addingDays(week->first, i))
            days.push_back(*day);
    return days;
}

// The now function must be set, as it is called without a test; the anchor function may be absent,
// and the grid then starts at the current month.
CalendarWorkspaceSidebar::CalendarWorkspaceSidebar(Inputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("calendar.sidebar"));
    m_month = m_inputs.anchorDate ? m_inputs.anchorDate() : m_inputs.now();
    // Remembering the anchor the grid started from lets followAnchor() tell a new anchor from a
    // repeated one.
    m_followedAnchor = m_month;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 16, 14, 16);
    m_layout->setSpacing(12);
    // All the signals below share this one handler. They carry no details: the refresh reads
    // everything again and compares.
    const auto later = [this] { refreshLater(); };
    if (m_inputs.preferences)
        connect(m_inputs.preferences.get(), &CalendarWorkspacePreferenceStore::changed, this, later);
    if (m_inputs.eventStore)
        connect(m_inputs.eventStore, &CalendarEventStore::changed, this, later);
    if (m_inputs.calendarService) {
        connect(m_inputs.calendarService, &CalendarService::storeChanged, this, later);
        connect(m_inputs.calendarService, &CalendarService::authorizationChanged, this, later);
        connect(&m_inputs.calendarService->settings(), &SettingsStore::watchedCalendarIDsChanged, this, later);
    }
    // The first refresh finds no earlier snapshot and so builds the widgets before the sidebar is
    // shown.
    refresh();
}

void CalendarWorkspaceSidebar::refreshLater()
{
    // Several sources change together (a reload): one rebuild per turn of the event loop.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a change reported while it runs queues another turn
        // instead of being lost.
        m_refreshQueued = false;
        refresh();
    });
}

// Swaps the preferences object, as is needed when the account changes. The same object again
// changes nothing, which also avoids a second connection to it.
void CalendarWorkspaceSidebar::setPreferences(std::shared_ptr<CalendarWorkspacePreferenceStore> preferences)
{
    if (preferences == m_inputs.preferences)
        return;
    // Must come before the pointer is replaced: the old object can live on with other holders, and
    // its changes would still reach this sidebar.
    if (m_inputs.preferences)
        disconnect(m_inputs.preferences.get(), nullptr, this, nullptr);
    m_inputs.preferences = std::move(preferences);
    if (m_inputs.preferences)
        connect(m_inputs.preferences.get(), &CalendarWorkspacePreferenceStore::changed, this, [this] { refreshLater(); });
    // The new object may hold other values without ever having signalled a change here.
    refreshLater();
}

void CalendarWorkspaceSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show brings the grid back to the anchor's month and drops a month chosen with the
    // buttons.
    followAnchor(true);
}

// Either sign is enough: the host says it is refreshing, or the event store's message is the one
// for running updates. The result drives the indicator over the groups.
bool CalendarWorkspaceSidebar::isUpdating() const
{
    return (m_inputs.refreshing && m_inputs.refreshing()) || status() == kCalendarUpdatesStatus;
}

std::optional<QString> CalendarWorkspaceSidebar::status() const
{
    return m_inputs.eventStore ? m_inputs.eventStore->statusMessage() : std::nullopt;
}

// Moves the shown month only. The anchor and its selected day stay, and when the calendar cannot
// compute the new month the grid stays too.
void CalendarWorkspaceSidebar::moveMonth(int months)
{
    if (const std::optional<Date> moved = m_inputs.calendar.addingMonths(m_month, months)) {
        m_month = *moved;
        refresh();
    }
}

// Hands the day to the host and then lets the grid follow. A click on one of the leading or
// trailing days of another month therefore moves the grid to that month.
void CalendarWorkspaceSidebar::selectDay(Date day)
{
    // The date is written first, so that onSelectDay() and the change of view already find the new
    // anchor.
    if (m_inputs.setAnchorDate)
        m_inputs.setAnchorDate(day);
    if (m_inputs.onSelectDay)
        m_inputs.onSelectDay();
    // The year view gives way to the day view, so that the chosen day itself comes up; other views
    // are kept.
    if (m_inputs.savedView && m_inputs.setSavedView && m_inputs.savedView() == QLatin1String("year"))
        m_inputs.setSavedView(QStringLiteral("day"));
    // If the host has already called this in answer to the new date, this call finds an equal
    // snapshot and does nothing.
    anchorChanged();
}

void CalendarWorkspaceSidebar::anchorChanged()
{
    followAnchor(false);
}

void CalendarWorkspaceSidebar::followAnchor(bool always)
{
    if (!m_inputs.anchorDate)
        return;
    // Only a new anchor moves the grid: a month chosen with the buttons stays while the host
    // changes other things.
    const Date anchor = m_inputs.anchorDate();
    // With the anchor on 10 May and the grid moved to July, a call that still finds 10 May keeps
    // July; one that finds 11 May goes back to May.
    if (always || anchor != m_followedAnchor)
        m_month = anchor;
    m_followedAnchor = anchor;
    // Runs also when the month stays, since other inputs may have changed since the last snapshot.
    refresh();
}

// Collapsed groups are the ones remembered, so a group seen for the first time starts open. No
// refresh is needed here: the disclosure has already changed itself.
void CalendarWorkspaceSidebar::setGroupExpanded(const QString &group, bool expanded)
{
    if (expanded)
        m_collapsed.remove(group);
    else
        m_collapsed.insert(group);
}

// Only writes the preference. Its changed signal comes back through refreshLater(), so the
// checkbox is not replaced while its own handler runs.
void CalendarWorkspaceSidebar::setSourceVisible(const QString &key, bool visible)
{
    if (m_inputs.preferences)
        m_inputs.preferences->setSourceVisible(key, visible);
}

// Opens or closes the explanation of the two task switches. The popup deletes itself when closed,
// and each opening makes a new one.
void CalendarWorkspaceSidebar::setShowingTaskLegend(bool showing)
{
    m_showingLegend = showing;
    if (!showing) {
        if (m_legendPopup)
            m_legendPopup->close();
        return;
    }
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("calendar.sidebar.legend"));
    AppSurface::applyPopup(popup);
    popup->setFixedWidth(280);
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(sidebarLabel(sidebarText("Planned tasks"), ContrastTextStyle::body, QFont::DemiBold, popup));
    column->addWidget(sidebarLabel(sidebarText("Scheduled time set aside to work on a task."), ContrastTextStyle::body, QFont::Normal, popup));
    column->addWidget(sidebarLabel(sidebarText("Task deadlines"), ContrastTextStyle::body, QFont::DemiBold, popup));
    column->addWidget(sidebarLabel(sidebarText("When a task is due. A deadline does not reserve work time."), ContrastTextStyle::body,
                                   QFont::Normal, popup));
    // A press outside closes the popup without a call to this method, so the flag follows the
    // popup's destruction.
    connect(popup, &QObject::destroyed, this, [this] { m_showingLegend = false; });
    m_legendPopup = popup;
    // The button is looked up by name because rebuild() makes a new one each time. The popup hangs
    // from its lower left corner.
    if (auto *button = findChild<QWidget *>(QStringLiteral("calendar.sidebar.legendHelp")))
        popup->move(button->mapToGlobal(QPoint(0, button->height())));
    // A window sizes itself for its texts' natural widths; at its fixed width they wrap to more lines.
    popup->resize(popup->width(), popup->heightForWidth(popup->width()));
    popup->show();
}

// Makes the header and the day grid for m_month. It reads m_shown, so the snapshot must be stored
// before the call; the returned widget has no parent until the layout takes it.
QWidget *CalendarWorkspaceSidebar::monthBlock()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *previous = new RowActionButton(QStringLiteral("chevron.left"), sidebarText("Previous period"), block);
    previous->setObjectName(QStringLiteral("calendar.sidebar.previous"));
    previous->setSide(24);
    previous->setIconPointSize(11);
    connect(previous, &QAbstractButton::clicked, this, [this] { moveMonth(-1); });
    auto *next = new RowActionButton(QStringLiteral("chevron.right"), sidebarText("Next period"), block);
    next->setObjectName(QStringLiteral("calendar.sidebar.next"));
    next->setSide(24);
    next->setIconPointSize(11);
    connect(next, &QAbstractButton::clicked, this, [this] { moveMonth(1); });
    header->addWidget(previous);
    header->addWidget(next);
    QLabel *title = sidebarLabel(m_inputs.calendar.format(m_month, QStringLiteral("MMMMy")), ContrastTextStyle::body, QFont::Medium, block);
    title->setObjectName(QStringLiteral("calendar.sidebar.month"));
    header->addWidget(title);
    header->addStretch(1);
    column->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    const std::vector<Date> shown = days();
    // The letters first, so that a screen reader meets the weekday row before the days.
    for (std::size_t i = 0; i < std::min<std::size_t>(7, shown.size()); ++i) {
        // The letters come from the first seven days shown, so they follow the calendar's own
        // first day of the week. With no days there is no weekday row.
        QLabel *weekday = sidebarLabel(m_inputs.calendar.format(shown[i], QStringLiteral("EEEEE")), ContrastTextStyle::caption, QFont::Medium, block);
        weekday->setAlignment(Qt::AlignCenter);
        weekday->setObjectName(QStringLiteral("calendar.sidebar.weekday.%1").arg(i));
        followContrastForeground(weekday);
        grid->addWidget(weekday, 0, int(i));
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Today and the anchor come from the snapshot and not from the clock, so the cells agree
        // with what refresh() compares next time.
        const bool today = m_inputs.calendar.isSameDay(shown[i], m_shown->today);
        const bool selected = m_inputs.calendar.isSameDay(shown[i], m_shown->anchor);
        auto *cell = new SidebarDayCell(shown[i], today, selected, block);
        const std::optional<GregorianCalendar::Components> c = m_inputs.calendar.components(shown[i]);
        cell->setText(c ? QString::number(c->day) : QString());
        cell->setObjectName(QStringLiteral("calendar.sidebar.day.%1").arg(i));
        // The visible text is only the day number, which the leading and trailing days repeat; the
        // spoken name gives the full date.
        cell->setAccessibleName(m_inputs.calendar.format(shown[i], QStringLiteral("yMMMMEEEEd")));
        // Copied for the click handler, which outlives the local list of days.
        const Date day = shown[i];
        connect(cell, &QAbstractButton::clicked, this, [this, day] { selectDay(day); });
        // Row 0 holds the letters. The day at index 9 goes to row 1 + 9 / 7 = 2 and column 9 % 7 =
        // 2.
        grid->addWidget(cell, 1 + int(i / 7), int(i % 7));
    }
    column->addLayout(grid);
    return block;
}

// Makes the content of the scroll area from m_shown: the source groups, then the task switches. It
// is made anew on each rebuild, so nothing that must last may live only in its widgets.
QWidget *CalendarWorkspaceSidebar::sourceList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    const QSet<QString> &hidden = m_shown->hidden;

    // The groups, with the updating indicator over their top trailing corner (the same cell of a
    // grid): it takes no room, so the list does not move when it comes and goes.
    auto *sources = new QWidget(list);
    auto *sourceCell = new QGridLayout(sources);
    sourceCell->setContentsMargins(0, 0, 0, 0);
    auto *groups = new QWidget(sources);
    groups->setObjectName(QStringLiteral("calendar.sidebar.groups"));
    auto *sourceColumn = new QVBoxLayout(groups);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    sourceColumn->setSpacing(8);
    sourceCell->addWidget(groups, 0, 0);
    // Adds one disclosure with a checkbox per row. The group id names the widget and is the key
    // under which its collapsed state is kept.
    const auto group = [&](const QString &id, const QString &title, const std::vector<ShownRow> &rows) {
        auto *content = new QWidget;
        auto *rowColumn = new QVBoxLayout(content);
        rowColumn->setContentsMargins(20, 0, 0, 0);
        rowColumn->setSpacing(0);
        for (const auto &[key, name, color] : rows) {
            // The colour dot is part of the box's label, between the box and the name.
            auto *box = new CheckboxChoiceRow(name, 30, 0, content);
            box->setMaximumLines(2);
            box->setLabelDot(color);
            box->setObjectName(QStringLiteral("calendar.sidebar.source.") + key);
            box->setToolTip(name);
            // Set before the handler is connected; in the other order, building the list could
            // write preferences.
            box->setChecked(!hidden.contains(key));
            // The key is copied into the handler because the rows belong to m_shown, which the
            // next refresh replaces.
            connect(box, &QAbstractButton::toggled, this, [this, key = key](bool on) { setSourceVisible(key, on); });
            rowColumn->addWidget(box);
        }
        auto *disclosure = new AppDisclosureGroup(title, content, DisclosureHoverTreatment::row, 0, groups);
        disclosure->setObjectName(QStringLiteral("calendar.sidebar.group.") + id);
        // Put back from m_collapsed before the signal is connected, so restoring the state does
        // not report it as a new choice.
        disclosure->setExpanded(!m_collapsed.contains(id));
        connect(disclosure, &AppDisclosureGroup::expandedChanged, this, [this, id](bool on) { setGroupExpanded(id, on); });
        sourceColumn->addWidget(disclosure);
    };
    for (const ShownGroup &g : m_shown->groups)
        group(g.id, g.title, g.rows);
    if (m_shown->updating) {
        auto *progress = new DelayedProgressView(std::chrono::milliseconds(0), true, sources);
        progress->setFixedSize(14, 14);
        progress->setObjectName(QStringLiteral("calendar.sidebar.updating"));
        progress->setAccessibleName(sidebarText("Loading calendars\u2026"));
        sourceCell->addWidget(progress, 0, 0, Qt::AlignTop | Qt::AlignRight);
    }
    column->addWidget(sources);

    auto *legend = new QWidget(list);
    auto *legendColumn = new QVBoxLayout(legend);
    legendColumn->setContentsMargins(0, 0, 0, 0);
    legendColumn->setSpacing(4);
    auto *headerRow = new QWidget(legend);
    headerRow->setObjectName(QStringLiteral("calendar.sidebar.legendHeader"));
    // Sidebar section headers are at least one 13-point medium line tall.
    headerRow->setMinimumHeight(SidebarLineHeights::row());
    auto *header = new QHBoxLayout(headerRow);
    // The list's scroll bar lies over its trailing edge: the help button keeps clear of it, or
    // the bar covers half of it and takes its clicks.
    header->setContentsMargins(0, 0, OverlayScrollers::kExtent, 0);
    auto *tasksLabel = new SidebarGroupLabel(sidebarText("Tasks"), legend);
    tasksLabel->setObjectName(QStringLiteral("calendar.sidebar.legendTitle"));
    header->addWidget(tasksLabel);
    header->addStretch(1);
    auto *help = new RowActionButton(QStringLiteral("questionmark.circle"),
                                     sidebarText("Scheduled time blocks and due dates are separate. Choose which to show."), legend);
    help->setObjectName(QStringLiteral("calendar.sidebar.legendHelp"));
    help->setSide(22);
    // The button toggles: a click while the flag is set asks for the popup to close.
    connect(help, &QAbstractButton::clicked, this, [this] { setShowingTaskLegend(!m_showingLegend); });
    header->addWidget(help);
    legendColumn->addWidget(headerRow);
    auto *boxes = new QVBoxLayout;
    boxes->setContentsMargins(20, 0, 0, 0);
    boxes->setSpacing(0);
    const auto legendBox = [&](const QString &name, const QString &label, const QString &tip, bool on, std::function<void(bool)> write) {
        auto *box = new CheckboxChoiceRow(label, 30, 0, legend);
        box->setObjectName(name);
        box->setToolTip(tip);
        // As with the sources, the stored state goes in before the connection and is not written
        // back.
        box->setChecked(on);
        connect(box, &QAbstractButton::toggled, this, [write = std::move(write)](bool value) { write(value); });
        boxes->addWidget(box);
    };
    // The handlers hold their own share of the preferences: they write to the object this list was
    // built from, even if setPreferences() has put another in place before the rebuild. Without
    // preferences they do nothing.
    const auto prefs = m_inputs.preferences;
    legendBox(QStringLiteral("calendar.sidebar.plannedTasks"), sidebarText("Planned tasks"), sidebarText("Scheduled time set aside to work on a task."),
              m_shown->plannedTasks, [prefs](bool on) {
                  if (prefs)
                      prefs->setShowsPlannedTasks(on);
              });
    legendBox(QStringLiteral("calendar.sidebar.deadlines"), sidebarText("Task deadlines"),
              sidebarText("When a task is due. A deadline does not reserve work time."), m_shown->deadlines, [prefs](bool on) {
                  if (prefs)
                      prefs->setShowsDeadlines(on);
              });
    legendColumn->addLayout(boxes);
    column->addWidget(legend);
    // Takes up the spare height when the list is shorter than the scroll area, so the rows stay at
    // the top.
    column->addStretch(1);
    return list;
}

// Takes the place of the connect button when the event store reports that no calendars are
// selected. Its button runs the same onConnectCalendar callback.
QWidget *CalendarWorkspaceSidebar::emptyState()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("calendar.sidebar.empty"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sidebarLabel(sidebarText("Select calendars to show"), ContrastTextStyle::body, QFont::Medium, block));
    QLabel *explanation = sidebarLabel(sidebarText("Choose your calendars in Settings to see their events here."), ContrastTextStyle::caption,
                                       QFont::Medium, block);
    explanation->setObjectName(QStringLiteral("calendar.sidebar.emptyExplanation"));
    followContrastForeground(explanation);
    column->addWidget(explanation);
    auto *settings = new QuietActionButton(sidebarText("Calendar settings"), std::nullopt, ActionTone::neutral, block);
    settings->setObjectName(QStringLiteral("calendar.sidebar.emptySettings"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onConnectCalendar)
            m_inputs.onConnectCalendar();
    });
    column->addWidget(settings, 0, Qt::AlignLeft);
    return block;
}

// Gathers everything the blocks draw into one comparable value. Whatever a block newly shows has
// to be added here as well, or refresh() will not notice when it changes.
CalendarWorkspaceSidebar::Shown CalendarWorkspaceSidebar::shownNow() const
{
    Shown shown;
    const GregorianCalendar &cal = m_inputs.calendar;
    const Date now = m_inputs.now();
    // Dates are cut to the start of their day, so that calls at 9:00 and 9:05 give equal snapshots
    // and no rebuild.
    shown.month = cal.startOfDay(m_month);
    shown.today = cal.startOfDay(now);
    // Without an anchor the current day is both today and the selected day.
    shown.anchor = cal.startOfDay(m_inputs.anchorDate ? m_inputs.anchorDate() : now);
    // Without preferences the members keep the initial values of the snapshot type.
    if (const auto &prefs = m_inputs.preferences) {
        shown.hidden = prefs->hiddenSources();
        shown.plannedTasks = prefs->showsPlannedTasks();
        shown.deadlines = prefs->showsDeadlines();
    }
    // Taken along so that the comparison also sees the groups folded or opened since the last
    // build.
    shown.collapsed = m_collapsed;
    const QHash<std::int64_t, QColor> colors = m_inputs.sourceColors ? m_inputs.sourceColors() : QHash<std::int64_t, QColor>();
    const auto groups = sidebarServerGroups(m_inputs.eventStore ? m_inputs.eventStore->sourceEnvelope() : std::nullopt,
                                            m_inputs.sourceAccounts ? m_inputs.sourceAccounts() : QHash<std::int64_t, QString>());
    for (const SidebarServerGroup &g : groups) {
        ShownGroup out{g.id, g.title, {}};
        for (const CalendarRangeReader::Source &s : g.sources) {
            const auto color = colors.constFind(s.id);
            // The key is also what the hidden set stores. The prefix keeps the two kinds of
            // calendar apart: source 7 becomes "server:7", and a calendar of this computer with
            // the id 7 would be "mac:7". A source without a known colour gets none.
            out.rows.push_back({QStringLiteral("server:") + QString::number(s.id), s.name,
                                color == colors.constEnd() ? std::nullopt : std::optional<QColor>(*color)});
        }
        shown.groups.push_back(std::move(out));
    }
    // The catalog is asked for only while reading calendars is permitted; otherwise the list stays
    // empty.
    std::vector<platform::DesktopCalendar> desktop;
    if (m_inputs.calendarService && m_inputs.calendarService->canReadCalendars())
        desktop = sidebarDesktopCalendars(m_inputs.calendarService->catalog(), m_inputs.calendarService->watchedCalendarIDs());
    // The computer's own calendars form one last group, left out when it would have no rows.
    if (!desktop.empty()) {
        ShownGroup out{QStringLiteral("mac"), sidebarText("On this computer"), {}};
        for (const platform::DesktopCalendar &c : desktop)
            out.rows.push_back({QStringLiteral("mac:") + c.id, c.title, c.color ? std::optional<QColor>(QColor(*c.color)) : std::nullopt});
        shown.groups.push_back(std::move(out));
    }
    shown.updating = isUpdating();
    shown.status = status();
    return shown;
}

void CalendarWorkspaceSidebar::refresh()
{
    // The page calls this on every show and every change of its calendar; most calls find what is
    // shown unchanged, and remaking the widgets each time cost the page's first frame milliseconds.
    Shown shown = shownNow();
    if (m_shown && *m_shown == shown)
        return;
    // Stored before the rebuild, because the block builders read m_shown and not the local value.
    m_shown = std::move(shown);
    rebuild();
}

// Replaces all widgets except the scroll area, then puts back the keyboard focus and the scroll
// position. Call it only with m_shown set, as refresh() does.
void CalendarWorkspaceSidebar::rebuild()
{
    ++m_rebuilds;
    // The keyboard stays where it was: on the same control made again (by its name, or its nearest
    // named holder's), or on the same day, since a day chosen in another month moves the grid.
    QString focusedName;
    std::optional<Date> focusedDay;
    // Only a focus inside the sidebar is remembered, so a rebuild does not pull the keyboard away
    // from another part of the window.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        if (auto *cell = dynamic_cast<SidebarDayCell *>(focused))
            focusedDay = cell->day();
        // Climbs from the focused widget to the first one with a name and stops at the sidebar
        // itself. An inner part without a name is thus found again through its holder.
        for (QWidget *w = focused; w && w != this && focusedName.isEmpty(); w = w->parentWidget())
            focusedName = w->objectName();
    }
    // Runs on every way out, also after the early return for the empty state, and so after the new
    // widgets are in the layout.
    const auto restoreFocus = qScopeGuard([&] {
        if (!focusedDay && focusedName.isEmpty())
            return;
        // The layout would show the new controls a turn later: shown now, they can take the focus.
        for (int i = 0; i < m_layout->count(); ++i)
            if (QWidget *w = m_layout->itemAt(i)->widget(); w && isVisible())
                w->show();
        // The old widgets are still children until their deferred deletion and carry the same
        // names; they were hidden, and the visibility test passes over them.
        for (QWidget *w : findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            auto *cell = dynamic_cast<SidebarDayCell *>(w);
            // A remembered day is matched by date and its name ignored: "calendar.sidebar.day.9"
            // can be another date once the grid has moved. If nothing matches, the focus is not
            // set.
            if (focusedDay ? !(cell && m_inputs.calendar.isSameDay(cell->day(), *focusedDay)) : w->objectName() != focusedName)
                continue;
            QWidget *target = w;
            // A named holder may not take the focus itself; its first visible child that can takes
            // it instead.
            if (target->focusPolicy() == Qt::NoFocus)
                for (QWidget *inner : w->findChildren<QWidget *>())
                    if (inner->focusPolicy() != Qt::NoFocus && inner->isVisibleTo(this)) {
                        target = inner;
                        break;
                    }
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    });
    // The source list's scroll area lives across rebuilds, so its position stays where it was.
    const int kept = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // takeAt() gives up the layout item but not the widget, so each is dealt with separately. The
    // scroll area is only taken out and added again below.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != m_scroll) {
            w->hide();
            // Deferred, because moveMonth() and selectDay() get here straight from the click of a
            // button that is being replaced.
            w->deleteLater();
        }
        delete item;
    }
    m_layout->addWidget(monthBlock());
    // Made once and then kept, so its scroll bar and its entry in the session's scroll memory last
    // across rebuilds.
    if (!m_scroll) {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("calendar.sidebar.sources"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        // Kept while the program runs, also when the sidebar is made again.
        m_scrollMemory = new SessionScrollMarker(m_scroll, SessionScrollMemory::shared());
        m_scrollMemory->update({QStringLiteral("calendar:source-sidebar"), true, true, QPointF(0, 0)});
    }
    // The old list goes later: a box of it may be what changed and is still in its handler.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(sourceList());
    // Has to follow setWidget(), which turns the automatic background on; the sidebar's own fill
    // is meant to show through.
    m_scroll->widget()->setAutoFillBackground(false);
    // The scroll bar's range comes from the content's size, so the list is sized before the
    // position is set; otherwise the value would be cut to an outdated range.
    m_scroll->widget()->adjustSize();
    // If the new list is shorter, the scroll bar limits the old position to its new end.
    m_scroll->verticalScrollBar()->setValue(kept);
    // The stretch gives the spare height to the list and keeps what follows at the bottom.
    m_layout->addWidget(m_scroll, 1);
    const std::optional<QString> &t = m_shown->status;
    // The empty state has its own explanation and button, so the status line and the connect
    // button are left out.
    if (t == kNoCalendarsSelectedStatus) {
        m_layout->addWidget(emptyState());
        return;
    }
    // The message for running updates is not written out here, since the indicator over the groups
    // already stands for it.
    if (t && *t != kCalendarUpdatesStatus) {
        QLabel *line = sidebarLabel(*t, ContrastTextStyle::caption, QFont::Medium, this);
        line->setObjectName(QStringLiteral("calendar.sidebar.status"));
        followContrastForeground(line);
        m_layout->addWidget(line);
    }
    // The callback checks at the time of the click that the sidebar still exists, rather than
    // relying on a plain pointer.
    QPointer<CalendarWorkspaceSidebar> self(this);
    // The wording depends on whether any group is listed, from the server or from this computer;
    // the action is the same.
    auto *connectButton = new CalendarConnectButton(!m_shown->groups.empty() ? sidebarText("Manage calendars") : sidebarText("Connect your calendar"),
                                                    [self] {
                                                        if (self && self->m_inputs.onConnectCalendar)
                                                            self->m_inputs.onConnectCalendar();
                                                    },
                                                    this);
    connectButton->setObjectName(QStringLiteral("calendar.sidebar.connect"));
    m_layout->addWidget(connectButton, 0, Qt::AlignLeft);
}

// Paints the background for the whole sidebar, which is why the scroll area's viewport and its
// content do not fill their own.
void CalendarWorkspaceSidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    AppSurfaces::paintFill(p, shape, this, AppSurfaceRole::navigationSidebar, AppColorIdentity::calendar);
    // The line along the trailing edge, over the background.
    p.fillRect(QRect(width() - 1, 0, 1, height()), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
}

} // namespace ostrel::calendar

#include "moc_CalendarWorkspaceSidebar.cpp"
