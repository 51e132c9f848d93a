// The calendar sidebar beside the tasks calendar: its source groups and their order, the
// six-week day grid and the month buttons, a click on a day, the boxes that hide sources and task
// kinds, and the status block with the settings buttons.

#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QPointer>
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "tests/Views/PopupSurfaceCheck.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "Ostrel/Window/CalendarSidebarPresentation.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SidebarGroupLabel.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemColors.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "Ostrel/Design/OverlayScrollers.h"
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;

namespace workspace_sidebar_test {

CalendarRangeReader::Source source(std::int64_t id, const char *name, std::optional<std::int64_t> connection, bool enabled = true)
{
    CalendarRangeReader::Source s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.enabled = enabled;
    s.availability = QStringLiteral("available");
    s.syncState = QStringLiteral("ok");
    s.lastSyncedAt = QStringLiteral("2025-01-15T10:00:00Z");
    s.connectionID = connection;
    return s;
}

QStringList titles(const std::vector<SidebarServerGroup> &groups)
{
    QStringList out;
    for (const SidebarServerGroup &g : groups)
        out << g.id + QLatin1Char('=') + g.title;
    return out;
}

TEST(CalendarWorkspaceSidebar, SourceGroupsAndTheirOrder)
{
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(1, "Holidays", std::nullopt), source(2, "Work", 5), source(3, "Other", 6), source(4, "Team 10", 5),
                        source(5, "team 9", 5), source(6, "Alpha", 5), source(7, "Off", 5, false), source(8, "Family", 9)};
    // Providers by source; "Google" is lower-cased; "apple" is unlisted and sorts before "connected".
    const QHash<std::int64_t, QString> providers{{2, QStringLiteral("Google")}, {4, QStringLiteral("google")}, {5, QStringLiteral("google")},
                                                 {6, QStringLiteral("google")}, {7, QStringLiteral("google")}, {8, QStringLiteral("apple")}};
    const auto groups = sidebarServerGroups(envelope, providers);
    EXPECT_EQ(titles(groups), (QStringList{"apple=Connected calendars", "connected=Connected calendars", "google=Google Calendar",
                                           "subscribed=Subscribed"}));
    QStringList google;
    for (const auto &s : groups[2].sources)
        google << s.name;
    EXPECT_EQ(google, (QStringList{"Alpha", "team 9", "Team 10", "Work"}));   // the disabled one is absent
    CalendarRangeReader::Envelope numbered;
    numbered.sources = {source(1, "Room 010", 5), source(2, "room 9", 5), source(3, "Room 9b", 5), source(4, "Room", 5)};
    QStringList rooms;
    const auto numberedGroups = sidebarServerGroups(numbered, {});
    for (const auto &s : numberedGroups.front().sources)
        rooms << s.name;
    EXPECT_EQ(rooms, (QStringList{"Room", "room 9", "Room 9b", "Room 010"}));
    EXPECT_TRUE(sidebarServerGroups(std::nullopt, providers).empty());

    const std::vector<platform::DesktopCalendar> catalog{{QStringLiteral("b"), QStringLiteral("Work"), QString(), std::nullopt},
                                                         {QStringLiteral("a"), QStringLiteral("Birthdays"), QString(), std::nullopt},
                                                         {QStringLiteral("c"), QStringLiteral("Unwatched"), QString(), std::nullopt}};
    const auto desktop = sidebarDesktopCalendars(catalog, {QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(desktop.size(), 2u);
    EXPECT_EQ(desktop[0].title, QStringLiteral("Birthdays"));
}

TEST(CalendarWorkspaceSidebar, SixWeekGridFromTheFirstWeekday)
{
    // June 2025 starts on a Sunday; September 2025 on a Monday.
    const GregorianCalendar sunday(QStringLiteral("Europe/Berlin"), 1);
    const GregorianCalendar monday(QStringLiteral("Europe/Berlin"), 2);
    const Date june = *sunday.date(2025, 6, 15);
    auto days = sidebarMonthDays(june, sunday);
    ASSERT_EQ(days.size(), 42u);
    EXPECT_TRUE(sunday.isSameDay(days.front(), *sunday.date(2025, 6, 1)));
    EXPECT_TRUE(sunday.isSameDay(days.back(), *sunday.date(2025, 7, 12)));
    days = sidebarMonthDays(june, monday);
    ASSERT_EQ(days.size(), 42u);
    EXPECT_TRUE(monday.isSameDay(days.front(), *monday.date(2025, 5, 26)));
    EXPECT_EQ(monday.weekday(days.front()), 2);
    days = sidebarMonthDays(*monday.date(2025, 9, 3), monday);
    EXPECT_TRUE(monday.isSameDay(days.front(), *monday.date(2025, 9, 1)));
}

struct Host {
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("d.json"))};
    ReadCache disk{folder.file(QStringLiteral("read-cache"))};
    ServiceCalendarEventStore store{disk};
    std::shared_ptr<CalendarWorkspacePreferenceStore> preferences =
        std::make_shared<CalendarWorkspacePreferenceStore>(defaults, std::optional<QString>(QStringLiteral("acct")));
    GregorianCalendar calendar{QStringLiteral("Europe/Berlin"), 2};
    Date anchor = *calendar.date(2025, 1, 31, 12);
    QString view = QStringLiteral("year");
    Date now = *calendar.date(2025, 1, 15, 9);
    QHash<std::int64_t, QColor> colors{{7, QColor(Qt::red)}};
    bool refreshing = false;
    int selects = 0;
    int connects = 0;

    CalendarWorkspaceSidebar::Inputs inputs()
    {
        CalendarWorkspaceSidebar::Inputs in;
        in.anchorDate = [this] { return anchor; };
        in.setAnchorDate = [this](Date d) { anchor = d; };
        in.savedView = [this] { return view; };
        in.setSavedView = [this](const QString &v) { view = v; };
        in.preferences = preferences;
        in.eventStore = &store;
        in.sourceColors = [this] { return colors; };
        in.refreshing = [this] { return refreshing; };
        in.onConnectCalendar = [this] { ++connects; };
        in.onSelectDay = [this] { ++selects; };
        in.calendar = calendar;
        in.now = [this] { return now; };
        return in;
    }
};

TEST(CalendarWorkspaceSidebar, MonthButtonsAndADayClick)
{
    Host host;
    CalendarWorkspaceSidebar sidebar(host.inputs());
    sidebar.moveMonth(1);   // from 31 January: February, the anchor untouched
    EXPECT_EQ(host.calendar.components(sidebar.month())->month, 2);
    EXPECT_TRUE(host.calendar.isSameDay(host.anchor, *host.calendar.date(2025, 1, 31)));
    EXPECT_EQ(host.calendar.components(host.anchor)->month, 1);
    // A trailing day of the grid selects it, the grid follows, and the year view becomes the day.
    const Date trailing = sidebar.days().back();
    sidebar.selectDay(trailing);
    EXPECT_TRUE(host.calendar.isSameDay(host.anchor, trailing));
    EXPECT_EQ(host.calendar.components(sidebar.month())->month, host.calendar.components(trailing)->month);
    EXPECT_EQ(host.selects, 1);
    EXPECT_EQ(host.view, QStringLiteral("day"));
    host.view = QStringLiteral("week");
    sidebar.selectDay(sidebar.days().front());
    EXPECT_EQ(host.view, QStringLiteral("week"));
}

// A screen reader reads the month block in the grid's order: the weekday row, then the days.
TEST(CalendarWorkspaceSidebar, ScreenReaderMeetsTheWeekdayRowBeforeTheDays)
{
    Host host;
    CalendarWorkspaceSidebar sidebar(host.inputs());
    const auto *letter = sidebar.findChild<QLabel *>(QStringLiteral("calendar.sidebar.weekday.0"));
    ASSERT_TRUE(letter);
    QAccessibleInterface *block = QAccessible::queryAccessibleInterface(letter->parentWidget());
    ASSERT_TRUE(block);
    QStringList read;
    for (int i = 0; i < block->childCount(); ++i)
        if (QAccessibleInterface *child = block->child(i))
            read << child->text(QAccessible::Name);
    const qsizetype first = read.indexOf(QStringLiteral("Monday, December 30, 2024"));
    ASSERT_GE(first, 7) << read.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(read.mid(first - 7, 7), (QStringList{"M", "T", "W", "T", "F", "S", "S"})) << read.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(read.size() - first, 42);
}

// The Calendar page tells the sidebar of every change of its calendar (a hover, a load); only a
// new anchor moves the grid, so a month chosen with the buttons stays until the anchor moves or
// the sidebar is shown again.
TEST(CalendarWorkspaceSidebar, AChosenMonthStaysUntilTheAnchorMoves)
{
    Host host;
    CalendarWorkspaceSidebar sidebar(host.inputs());
    sidebar.moveMonth(2);
    sidebar.anchorChanged();   // the host changed, its anchor did not
    EXPECT_EQ(host.calendar.components(sidebar.month())->month, 3);
    host.anchor = *host.calendar.date(2025, 5, 6, 12);
    sidebar.anchorChanged();
    EXPECT_EQ(host.calendar.components(sidebar.month())->month, 5);
    sidebar.moveMonth(-1);
    sidebar.show();
    EXPECT_EQ(host.calendar.components(sidebar.month())->month, 5) << "shown, the grid opens on the anchor's month";
}

TEST(CalendarWorkspaceSidebar, BoxesWriteTheWorkspacePreferences)
{
    Host host;
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Team", std::nullopt)};
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar sidebar(host.inputs());
    auto *box = sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.source.server:7"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_TRUE(host.preferences->hiddenSources().contains(QStringLiteral("server:7")));
    // Saved at once: a fresh object for the account reads it back.
    CalendarWorkspacePreferenceStore reread(host.defaults, QStringLiteral("acct"));
    EXPECT_TRUE(reread.hiddenSources().contains(QStringLiteral("server:7")));
    QTest::qWait(5);
    box = sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.source.server:7"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_FALSE(host.preferences->hiddenSources().contains(QStringLiteral("server:7")));

    sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.deadlines"))->click();
    EXPECT_FALSE(host.preferences->showsDeadlines());
    EXPECT_TRUE(host.preferences->showsPlannedTasks());

    sidebar.setGroupExpanded(QStringLiteral("subscribed"), false);
    EXPECT_TRUE(sidebar.collapsedGroups().contains(QStringLiteral("subscribed")));
    sidebar.refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sidebar.findChild<AppDisclosureGroup *>(QStringLiteral("calendar.sidebar.group.subscribed"))->expanded());
    auto *connectButton = sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.connect"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(connectButton)->text(QAccessible::Name), QStringLiteral("Manage calendars"));
    // The settings button is the connect button: its help names where it leads.
    EXPECT_EQ(connectButton->toolTip(), QStringLiteral("Open Calendar settings"));
}

// The page around it rebuilds the sidebar at once when the calendar changes; a box pressed is
// then still running its own toggle and must outlive it.
TEST(CalendarWorkspaceSidebar, ABoxSurvivesARebuildMadeByItsOwnChange)
{
    Host host;
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Team", std::nullopt)};
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar sidebar(host.inputs());
    QObject::connect(host.preferences.get(), &CalendarWorkspacePreferenceStore::changed, &sidebar, [&] { sidebar.anchorChanged(); });
    for (const QString &name : {QStringLiteral("calendar.sidebar.deadlines"), QStringLiteral("calendar.sidebar.source.server:7")}) {
        QPointer<QAbstractButton> box = sidebar.findChild<QAbstractButton *>(name);
        ASSERT_TRUE(box) << name.toStdString();
        QTest::mouseClick(box, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(box) << "the pressed box goes once its toggle is over";
        ASSERT_TRUE(sidebar.findChild<QAbstractButton *>(name));
        EXPECT_FALSE(sidebar.findChild<QAbstractButton *>(name)->isChecked()) << name.toStdString();
    }
    EXPECT_FALSE(host.preferences->showsDeadlines());
    EXPECT_TRUE(host.preferences->hiddenSources().contains(QStringLiteral("server:7")));
}

TEST(CalendarWorkspaceSidebar, SourceListKeepsItsScrollPositionAcrossRebuilds)
{
    Host host;
    CalendarRangeReader::Envelope envelope;
    for (int i = 1; i <= 40; ++i)
        envelope.sources.push_back(source(i, "Calendar", std::nullopt));
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar sidebar(host.inputs());
    sidebar.resize(232, 500);
    sidebar.show();
    QCoreApplication::processEvents();
    auto *scroll = sidebar.findChild<QScrollArea *>(QStringLiteral("calendar.sidebar.sources"));
    ASSERT_TRUE(scroll);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 200);
    scroll->verticalScrollBar()->setValue(200);
    // A box written to the preferences rebuilds the list under the pointer.
    const QWidget *list = scroll->widget();
    host.preferences->setSourceVisible(QStringLiteral("server:3"), false);
    sidebar.refresh();
    QCoreApplication::processEvents();
    EXPECT_NE(scroll->widget(), list);
    EXPECT_EQ(sidebar.findChild<QScrollArea *>(QStringLiteral("calendar.sidebar.sources")), scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 200);
}

// The day a screen reader hears as selected.
QString selectedDay(const CalendarWorkspaceSidebar &sidebar)
{
    QString selected;
    for (QAbstractButton *cell : sidebar.findChildren<QAbstractButton *>())
        if (cell->objectName().startsWith(QStringLiteral("calendar.sidebar.day.")) && cell->isVisibleTo(&sidebar))
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(cell); a && a->state().selected)
                selected += a->text(QAccessible::Name);
    return selected;
}

// Keys alone: the month buttons and the days are pressed with Space or Return, the keyboard stays
// on the control it pressed although the grid is made again, and the focused day shows a ring.
TEST(CalendarWorkspaceSidebar, KeysMoveTheMonthAndChooseADayWithoutLosingTheirPlace)
{
    Host host;
    host.view = QStringLiteral("week");
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Team", std::nullopt)};
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar sidebar(host.inputs());
    sidebar.resize(232, 600);
    sidebar.show();
    QApplication::setActiveWindow(&sidebar);
    sidebar.setAttribute(Qt::WA_KeyboardFocusChange);
    QCoreApplication::processEvents();
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(0);
        QCoreApplication::processEvents();
    };
    const auto month = [&] { return sidebar.findChild<QLabel *>(QStringLiteral("calendar.sidebar.month"))->text(); };
    EXPECT_EQ(selectedDay(sidebar), QStringLiteral("Friday, January 31, 2025"));

    auto *next = sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.next"));
    ASSERT_TRUE(next);
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    settle();
    EXPECT_EQ(month(), QStringLiteral("February 2025"));
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), QStringLiteral("calendar.sidebar.next"));
    QTest::keyClick(focused, Qt::Key_Space);
    settle();
    EXPECT_EQ(month(), QStringLiteral("March 2025"));

    // The last cell of March's grid is a day of April: Return chooses it, the grid moves to April,
    // and the keyboard is on that day's new cell.
    QAbstractButton *last = nullptr;
    for (QAbstractButton *cell : sidebar.findChildren<QAbstractButton *>())
        if (cell->objectName() == QStringLiteral("calendar.sidebar.day.41") && cell->isVisibleTo(&sidebar))
            last = cell;
    ASSERT_TRUE(last);
    last->setFocus(Qt::TabFocusReason);
    const QImage ringed = last->grab().toImage();
    const QString lastName = last->accessibleName();
    QTest::keyClick(last, Qt::Key_Return);
    settle();
    EXPECT_EQ(host.selects, 1);
    EXPECT_EQ(host.calendar.format(host.anchor, QStringLiteral("yMMMMEEEEd")), lastName);
    EXPECT_EQ(month(), QStringLiteral("April 2025"));
    EXPECT_EQ(selectedDay(sidebar), lastName);
    focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->accessibleName(), lastName);
    // The same day drawn without the focus has no ring.
    auto *cell = qobject_cast<QAbstractButton *>(focused);
    ASSERT_TRUE(cell);
    const QImage withFocus = cell->grab().toImage();
    cell->clearFocus();
    EXPECT_NE(cell->grab().toImage(), withFocus);
    Q_UNUSED(ringed);

    // A source box switched with Space: the list is made again and the box keeps the keyboard.
    const QString boxName = QStringLiteral("calendar.sidebar.source.server:7");
    auto *box = sidebar.findChild<QAbstractButton *>(boxName);
    ASSERT_TRUE(box);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    settle();
    EXPECT_TRUE(host.preferences->hiddenSources().contains(QStringLiteral("server:7")));
    focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), boxName);
    EXPECT_FALSE(qobject_cast<QAbstractButton *>(focused)->isChecked());
}

// The page refreshes the sidebar on every show and every change of its calendar: with nothing it
// shows changed the widgets stay, and each input it reads still rebuilds it when it moves.
TEST(CalendarWorkspaceSidebar, RebuildsOnlyWhenWhatItShowsChanges)
{
    Host host;
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Team", std::nullopt)};
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar sidebar(host.inputs());
    sidebar.resize(232, 600);
    sidebar.show();
    QCoreApplication::processEvents();
    const int made = sidebar.rebuilds();
    QPointer<QAbstractButton> cell = sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.day.0"));
    ASSERT_TRUE(cell);
    for (int i = 0; i < 3; ++i) {
        sidebar.hide();
        sidebar.show();
        sidebar.anchorChanged();
        sidebar.refresh();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sidebar.rebuilds(), made);
    EXPECT_TRUE(cell) << "an unchanged sidebar keeps its widgets";

    const auto sourceBox = [&](const char *key) {
        return sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.source.") + QLatin1String(key));
    };
    // The dot is painted in the box, after its mark.
    const auto dotOf = [&](const char *key) -> std::optional<QColor> {
        QAbstractButton *box = sourceBox(key);
        if (!box)
            return std::nullopt;
        const QImage image = box->grab().toImage();
        return image.pixelColor(22 + 4, image.height() / 2);
    };
    // Today's circle is filled with the accent: a point inside it, clear of the number.
    const auto paintedToday = [&](int index) {
        QWidget *day = sidebar.findChild<QWidget *>(QStringLiteral("calendar.sidebar.day.%1").arg(index));
        QWidget *plain = sidebar.findChild<QWidget *>(QStringLiteral("calendar.sidebar.day.25"));
        if (!day || !plain)
            return false;
        const QPoint inside(day->width() / 2 - 9, 12);
        return day->grab().toImage().pixelColor(inside) != plain->grab().toImage().pixelColor(inside);
    };
    struct Change {
        const char *what;
        std::function<void()> make;
        std::function<bool()> shown;
    };
    const std::vector<Change> changes{
        {"the anchor moves within the month",
         [&] { host.anchor = *host.calendar.date(2025, 1, 20, 12); },
         [&] { return selectedDay(sidebar) == host.calendar.format(host.anchor, QStringLiteral("yMMMMEEEEd")); }},
        {"today moves", [&] { host.now = *host.calendar.date(2025, 1, 16, 0, 5); },
         [&] {
             // The grid of January 2025 starts on Monday 30 December: the 15th is cell 16, the 16th cell 17.
             return paintedToday(17) && !paintedToday(16);
         }},
        {"a source is hidden", [&] { host.preferences->setSourceVisible(QStringLiteral("server:7"), false); },
         [&] { return sourceBox("server:7") && !sourceBox("server:7")->isChecked(); }},
        {"deadlines are switched off", [&] { host.preferences->setShowsDeadlines(false); },
         [&] {
             auto *box = sidebar.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.deadlines"));
             return box && !box->isChecked();
         }},
        {"a source's colour changes", [&] { host.colors[7] = QColor(Qt::blue); },
         [&] { return dotOf("server:7") && dotOf("server:7")->blue() > 200; }},
        {"a source is added",
         [&] {
             envelope.sources.push_back(source(8, "Home", std::nullopt));
             host.store.setSourceEnvelope(envelope);
         },
         [&] { return sourceBox("server:8") != nullptr; }},
        {"the calendar starts refreshing", [&] { host.refreshing = true; },
         [&] { return sidebar.findChild<DelayedProgressView *>(QStringLiteral("calendar.sidebar.updating")) != nullptr; }},
    };
    for (const Change &change : changes) {
        const int before = sidebar.rebuilds();
        change.make();
        sidebar.refresh();
        // The rebuild the change queued itself finds nothing new; the new widgets are laid out.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(sidebar.rebuilds(), before + 1) << change.what;
        EXPECT_TRUE(change.shown()) << change.what;
    }
}

TEST(CalendarWorkspaceSidebar, StatusBlockAndSettingsButtons)
{
    Host host;
    CalendarWorkspaceSidebar empty(host.inputs());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(empty.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.connect")))
                  ->text(QAccessible::Name),
              QStringLiteral("Connect your calendar"));

    // Every source switched off: the empty state and its one button, no bottom button.
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Team", std::nullopt, false)};
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar none(host.inputs());
    EXPECT_EQ(none.status(), kNoCalendarsSelectedStatus);
    EXPECT_FALSE(none.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.connect")));
    none.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.emptySettings"))->click();
    EXPECT_EQ(host.connects, 1);

    // Updating: no status block, the indicator, the bottom button.
    envelope.sources = {source(7, "Team", std::nullopt)};
    envelope.sources[0].syncState = QStringLiteral("pending");
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar updating(host.inputs());
    EXPECT_EQ(updating.status(), kCalendarUpdatesStatus);
    EXPECT_TRUE(updating.isUpdating());
    auto *spinner = updating.findChild<DelayedProgressView *>(QStringLiteral("calendar.sidebar.updating"));
    ASSERT_TRUE(spinner) << "a spinner, not a line of text";
    EXPECT_EQ(spinner->accessibleName(), QStringLiteral("Loading calendars\u2026"));
    EXPECT_FALSE(updating.findChild<QLabel *>(QStringLiteral("calendar.sidebar.status")));
    EXPECT_TRUE(updating.findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.connect")));
}

// The weekday letters and a status line are set in the contrast foreground (stronger than the
// muted metadata ink under high contrast, and following a change), the month buttons' chevrons at
// 11 points, so the grid's numbers and the month title lead.
TEST(CalendarWorkspaceSidebar, WeekdayLettersAndStatusTakeTheContrastForegroundAndTheChevronsSmall)
{
    test::AppearanceRestore restore;
    Appearance high = Appearance::light();
    high.highContrast = true;
    high.increasedContrast = true;
    AppearanceMonitor::shared().setOverride(high);
    Host host;
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Team", std::nullopt)};
    envelope.sources[0].syncState = QStringLiteral("error");
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar sidebar(host.inputs());
    const auto status = [&] { return sidebar.findChild<QLabel *>(QStringLiteral("calendar.sidebar.status")); };
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->text(), QStringLiteral("Some calendars couldn't update. Review their status in Calendar settings."));
    const auto labels = [&] {
        std::vector<const QLabel *> out{status()};
        for (int i = 0; i < 7; ++i)
            out.push_back(sidebar.findChild<QLabel *>(QStringLiteral("calendar.sidebar.weekday.%1").arg(i)));
        return out;
    };
    for (const Appearance &shown : {high, Appearance::light()}) {
        AppearanceMonitor::shared().setOverride(shown);
        QCoreApplication::processEvents();
        const QColor label = SystemColors::color(SystemColor::label, shown);
        for (const QLabel *text : labels()) {
            ASSERT_TRUE(text);
            const QColor ink = text->palette().color(QPalette::WindowText);
            EXPECT_EQ(ink, ContrastForeground::color(text, false)) << text->objectName().toStdString();
            EXPECT_EQ(ink.rgb(), label.rgb()) << text->objectName().toStdString();
            EXPECT_NEAR(ink.alphaF(), shown.highContrast ? 0.85 : 0.65, 0.01) << text->objectName().toStdString();
        }
    }
    for (const char *name : {"calendar.sidebar.previous", "calendar.sidebar.next"}) {
        const auto *button = sidebar.findChild<StyledButton *>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->iconPointSize(), 11) << name;
    }
}

// A source's colour dot is part of its box, between the mark and the name; the updating indicator
// lies over the list's corner, so the list does not move when it shows; the "Tasks" heading is the
// sidebar's group label and the empty state's explanation is in the muted foreground.
TEST(CalendarWorkspaceSidebar, DotInTheBoxSpinnerOverTheListAndMutedEmptyText)
{
    Host host;
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Team", std::nullopt)};
    host.store.setSourceEnvelope(envelope);
    CalendarWorkspaceSidebar view(host.inputs());
    view.resize(260, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *box = view.findChild<CheckboxChoiceRow *>(QStringLiteral("calendar.sidebar.source.server:7"));
    ASSERT_TRUE(box);
    const QImage image = box->grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(image.pixelColor(22 + 4, image.height() / 2).rgb(), QColor(Qt::red).rgb()) << "the dot after the mark";
    QWidget *group = view.findChild<QWidget *>(QStringLiteral("calendar.sidebar.group.subscribed"));
    ASSERT_TRUE(group);
    const int top = group->mapTo(&view, QPoint()).y();

    host.refreshing = true;
    view.refresh();
    QTest::qWait(0);
    ASSERT_TRUE(view.findChild<DelayedProgressView *>(QStringLiteral("calendar.sidebar.updating")));
    group = view.findChild<QWidget *>(QStringLiteral("calendar.sidebar.group.subscribed"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->mapTo(&view, QPoint()).y(), top) << "the indicator takes no room";

    QWidget *legendHeader = view.findChild<QWidget *>(QStringLiteral("calendar.sidebar.legendHeader"));
    ASSERT_TRUE(legendHeader);
    auto *tasks = legendHeader->findChild<SidebarGroupLabel *>();
    ASSERT_TRUE(tasks);
    EXPECT_EQ(tasks->label()->text(), QStringLiteral("Tasks"));

    envelope.sources = {source(7, "Team", std::nullopt, false)};
    host.store.setSourceEnvelope(envelope);
    host.refreshing = false;
    // The contrast foreground, which increased contrast strengthens beyond the muted caption's.
    const Appearance contrast = Appearance::named(true, true);
    AppearanceMonitor::shared().setOverride(contrast);
    CalendarWorkspaceSidebar none(host.inputs());
    QLabel *explanation = nullptr;
    for (QLabel *label : none.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Choose your calendars in Settings to see their events here."))
            explanation = label;
    ASSERT_TRUE(explanation);
    const QColor secondary = SystemAppearance::secondaryTextColor().resolve(contrast);
    EXPECT_NE(secondary, SystemAppearance::metadataLabel(contrast));
    EXPECT_EQ(explanation->palette().color(QPalette::WindowText), secondary);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The legend the help button opens stands on the popup surface, over the window's picture.
// Before, it showed the flat window colour.
TEST(CalendarWorkspaceSidebar, TheLegendStandsOnThePopupSurface)
{
    test::PopupPictureOn picture;
    Host host;
    QWidget window;
    window.setGeometry(100, 100, 700, 700);
    auto *sidebar = new CalendarWorkspaceSidebar(host.inputs(), &window);
    sidebar->setGeometry(0, 0, 260, 700);
    window.show();
    sidebar->setShowingTaskLegend(true);
    auto *legend = sidebar->findChild<QWidget *>(QStringLiteral("calendar.sidebar.legend"));
    ASSERT_TRUE(legend);
    // Over the window, so its picture lies behind the whole legend.
    legend->move(window.pos() + QPoint(300, 120));
    EXPECT_EQ(test::offPopupSurface(*legend, 6), QString());
    // Every text has the lines it wraps to at the legend's width: none is cut off at its foot.
    QTest::qWait(20);
    for (const QLabel *label : legend->findChildren<QLabel *>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_TRUE(legend->rect().contains(QRect(label->mapTo(legend, QPoint(0, 0)), label->size())));
    }
}

// At the page's column width, long source names wrap onto two lines and then end in an ellipsis:
// nothing is wider than the list, so the legend's help button stays in view and takes a click.
// Before, the longest row set the list's width and pushed the button out of the column.
TEST(CalendarWorkspaceSidebar, EveryControlFitsTheColumnAndLongNamesWrapOnTwoLines)
{
    Host host;
    CalendarRangeReader::Envelope envelope;
    envelope.sources = {source(7, "Birthdays & Anniversaries", 5), source(8, "Work", 5),
                        source(9, "The team's shared release planning calendar for every office and region", 5)};
    host.store.setSourceEnvelope(envelope);
    QWidget window;
    window.setGeometry(100, 100, 700, 700);
    auto *sidebar = new CalendarWorkspaceSidebar(host.inputs(), &window);
    sidebar->setGeometry(0, 0, 232, 700);
    window.show();
    QTest::qWait(20);
    auto *list = sidebar->findChild<QScrollArea *>(QStringLiteral("calendar.sidebar.sources"));
    ASSERT_TRUE(list);
    const QRect shown = list->viewport()->rect();
    for (QAbstractButton *control : list->widget()->findChildren<QAbstractButton *>()) {
        SCOPED_TRACE(control->objectName().toStdString());
        const QRect at(control->mapTo(list->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(shown.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " in " << shown.width();
    }
    const auto row = [&](int id) { return list->widget()->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.source.server:%1").arg(id)); };
    ASSERT_TRUE(row(7) && row(8) && row(9));
    EXPECT_EQ(row(8)->height(), 30) << "a short name keeps one line";
    EXPECT_GT(row(7)->height(), 30) << "the name wraps";
    EXPECT_EQ(row(9)->height(), row(7)->height()) << "at most two lines";
    auto *help = list->widget()->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.legendHelp"));
    ASSERT_TRUE(help);
    const QPoint centre = help->mapTo(&window, help->rect().center());
    EXPECT_EQ(window.childAt(centre), help) << "the button is what lies under its centre";
    QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
    EXPECT_TRUE(sidebar->findChild<QWidget *>(QStringLiteral("calendar.sidebar.legend")));
}

// A list taller than its column scrolls, and its overlay bar lies over the trailing edge: the
// legend's help button stays clear of the bar, which would otherwise take its clicks.
TEST(CalendarWorkspaceSidebar, TheScrollBarLeavesTheHelpButtonClear)
{
    OverlayScrollers::install();
    Host host;
    CalendarRangeReader::Envelope envelope;
    for (int id = 1; id <= 12; ++id)
        envelope.sources.push_back(source(id, QStringLiteral("Calendar %1").arg(id).toStdString().c_str(), 5));
    host.store.setSourceEnvelope(envelope);
    QWidget window;
    window.setGeometry(100, 100, 700, 420);
    auto *sidebar = new CalendarWorkspaceSidebar(host.inputs(), &window);
    sidebar->setGeometry(0, 0, 232, 420);
    window.show();
    QTest::qWait(20);
    auto *list = sidebar->findChild<QScrollArea *>(QStringLiteral("calendar.sidebar.sources"));
    ASSERT_TRUE(list);
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list must scroll";
    ASSERT_TRUE(bar->isVisible());
    const QRect barRect(bar->mapTo(list, QPoint(0, 0)), bar->size());
    ASSERT_TRUE(barRect.intersects(QRect(list->viewport()->mapTo(list, QPoint(0, 0)), list->viewport()->size()))) << "an overlay bar";
    list->ensureWidgetVisible(list->widget()->findChild<QWidget *>(QStringLiteral("calendar.sidebar.legendHelp")));
    QTest::qWait(20);
    auto *help = list->widget()->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.legendHelp"));
    ASSERT_TRUE(help);
    const QRect helpRect(help->mapTo(list, QPoint(0, 0)), help->size());
    EXPECT_FALSE(helpRect.intersects(barRect)) << helpRect.right() << " reaches the bar at " << barRect.left();
}

} // namespace workspace_sidebar_test

namespace workspace_sidebar_test {

TasksCalendarModel::Environment quietEnvironment()
{
    TasksCalendarModel::Environment env;
    env.now = [] { return Date(800000000); };
    env.calendar = [] { return GregorianCalendar(QStringLiteral("Europe/Berlin")); };
    env.owner = [] { return std::optional<QString>(); };
    env.signedIn = [] { return false; };
    env.accountID = [] { return std::optional<QString>(); };
    env.serverURL = [] { return QStringLiteral("http://127.0.0.1:8443"); };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return false; };
    env.watchedSettingIDs = [] { return QStringList(); };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>(); };
    env.allowsRefresh = [] { return false; };
    return env;
}

// The tasks page's calendar and the Calendar page follow one object per account: a source hidden
// in one and deadlines switched off in the other are both kept, and an account change moves both
// to the new account's choices.
TEST(CalendarWorkspacePreferenceFollower, BothCalendarsFollowTheAccountsOneObject)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    std::optional<QString> scope = QStringLiteral("acct-a");
    TasksCalendarModel tasksCalendar(quietEnvironment());
    TasksCalendarModel calendarPage(quietEnvironment());
    CalendarWorkspacePreferenceFollower first(&tasksCalendar, defaults, [&] { return scope; });
    CalendarWorkspacePreferenceFollower second(&calendarPage, defaults, [&] { return scope; });
    ASSERT_EQ(first.store(), second.store());
    first.store()->setSourceVisible(QStringLiteral("server:7"), false);
    second.store()->setShowsDeadlines(false);
    for (const TasksCalendarModel *model : {&tasksCalendar, &calendarPage}) {
        ASSERT_TRUE(model->preferences());
        EXPECT_TRUE(model->preferences()->hiddenSources.contains(QStringLiteral("server:7")));
        EXPECT_FALSE(model->preferences()->showsDeadlines);
    }
    EXPECT_FALSE(CalendarWorkspacePreferenceStore(defaults, QStringLiteral("acct-a")).showsDeadlines());

    scope = QStringLiteral("acct-b");
    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    EXPECT_TRUE(tasksCalendar.preferences()->hiddenSources.isEmpty());
    EXPECT_TRUE(calendarPage.preferences()->showsDeadlines);
    EXPECT_EQ(first.store(), second.store());
}

// Beside a calendar that keeps 600 points the sidebar stands in the row; narrower, the calendar
// takes the whole width and the sidebar opens over it only on request, closing once there is room.
TEST(TasksCalendarPane, SidebarStaysInlineOnlyWhileTheCalendarKeepsItsWidth)
{
    TasksCalendarPane pane(quietEnvironment(), {});
    pane.resize(1000, 600);
    pane.show();
    QCoreApplication::processEvents();
    CalendarWorkspaceSidebar *sidebar = pane.sidebar();
    ASSERT_TRUE(pane.sidebarPresentation()->canInline());
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_GE(pane.view()->width(), 600);

    pane.resize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.sidebarPresentation()->canInline());
    EXPECT_FALSE(sidebar->isVisible()) << "no room: hidden until asked for";
    EXPECT_EQ(pane.view()->width(), 700) << "the calendar keeps the whole width";

    pane.toggleSidebar();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(sidebar->geometry(), QRect(0, 0, 232, 600)) << "over the calendar's leading edge";
    EXPECT_EQ(pane.view()->width(), 700);

    pane.resize(1000, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.sidebarPresentation()->compactPresented()) << "room again closes the overlay";
    EXPECT_TRUE(sidebar->isVisible()) << "and the stored preference shows it inline";
    pane.toggleSidebar();
    EXPECT_FALSE(sidebar->isVisible());
}

} // namespace workspace_sidebar_test
