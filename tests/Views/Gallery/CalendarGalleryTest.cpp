// The calendar in every mode, on the Calendar page and beside the tasks, in every appearance:
// long titles, an empty period, 200 all-day events on one day, a week of 2,000 events, a task
// being dragged, planned sessions with one being moved, an event moved and under review, and the
// quick-create card. The time-block control in each of its states.

#include "Ostrel/CalendarBoard/Board/CalendarAppHeader.h"
#include "Ostrel/CalendarBoard/Planning/CalendarBlockControl.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"

#include "tests/Views/Calendar/CalendarFakes.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace calendar_gallery {

using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

// A fixed zone and locale keep the dates and labels independent of the machine the test runs on.
// Its date() yields an optional, which the callers here dereference directly because they pass
// real dates.
const GregorianCalendar galleryCalendar(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// The environment variable wins when it holds text; unset or empty gives the compiled-in folder.
// The tests below share it, so their images land side by side.
QString calendarGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// Owns the data the model reads through plain pointers. In render() it is declared before the
// model and the view, so it is destroyed after both; keep that order.
struct Scene {
    FakeEventStore store;
    FakeCalendarService desktop;
    FakePlanning planning;
    std::vector<TaskOut> tasks;
};

// Chooses an addition to the week, at most one per shot. It also decides which sources render()
// hands to the model.
enum class Extra { none, sessions, eventMove };

// Everything the model would ask of the app is answered here with fixed values, and refreshing is
// switched off. The clock stands still at the given time, so the shots do not change with the
// hour. Signing in also supplies a server URL; signed out, the URL is empty.
TasksCalendarModel::Environment galleryEnvironment(Date now, bool signedIn = false)
{
    TasksCalendarModel::Environment env;
    env.now = [now] { return now; };
    env.calendar = [] { return galleryCalendar; };
    env.owner = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    env.signedIn = [signedIn] { return signedIn; };
    env.accountID = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    env.serverURL = [signedIn] { return signedIn ? QStringLiteral("http://127.0.0.1:9") : QString(); };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return true; };
    // The same "work" that workEvent() stamps on its events and fillWeek() lists as watched. The
    // three have to agree.
    env.watchedSettingIDs = [] { return QStringList{QStringLiteral("work")}; };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
    env.allowsRefresh = [] { return false; };
    env.eventEditingEnabled = [] { return true; };
    return env;
}

// Starts from the shared fake event and marks it as belonging to the desktop calendar "work". An
// event meant to come from a server has to undo that, as render() does for its standup.
TaskCalendarEvent workEvent(QString id, QString title, Date start, Date end, bool allDay = false, std::uint32_t color = 0xFF2F6DCB)
{
    TaskCalendarEvent e = event(std::move(id), start, end, allDay);
    e.title = std::move(title);
    e.sourceName = QStringLiteral("Work");
    e.macCalendarID = QStringLiteral("work");
    e.color = color;
    return e;
}

// Fills 8 to 14 June 2026, a Monday to a Sunday, with events and adds tasks. Each ordinary event
// brings a layout case: mac:1 and mac:2 overlap from 9:30 to 10:30, mac:3 runs all day from
// midnight on the 10th to midnight on the 12th, and mac:4 crosses midnight.
void fillWeek(Scene &scene, bool crowded)
{
    const auto at = [](int day, int hour, int minute = 0) { return *galleryCalendar.date(2026, 6, day, hour, minute); };
    auto &events = scene.desktop.desktopEvents;
    events.push_back(workEvent("mac:1", "Planning", at(9, 9), at(9, 10, 30)));
    events.push_back(workEvent("mac:2", "Design review with a very long title that cannot fit in one column of the week", at(9, 9, 30), at(9, 11), false, 0xFFB44D5B));
    events.push_back(workEvent("mac:3", "Offsite", at(10, 0), at(12, 0), true, 0xFF2F7561));
    events.push_back(workEvent("mac:4", "Late call", at(11, 22), at(12, 1, 30), false, 0xFF7857A1));
    events.push_back(workEvent("mac:5", "1:1", at(12, 14), at(12, 14, 30)));
    if (crowded) {
        // All 200 fall on 13 June, to overfill the all-day area of a single day.
        for (int i = 0; i < 200; ++i)
            events.push_back(workEvent(QStringLiteral("mac:all-%1").arg(i), QStringLiteral("All-day %1").arg(i), at(13, 0), at(14, 0), true));
        // Spreads half-hour events over seven days, then the hours, then the quarters. For i = 101
        // the day is 8 + 3 = 11, the hour 14 and the minute 15. The pattern repeats after 168
        // events, so each hour of each day gets 11 or 12 events with the very same start. For i =
        // 167 the start is 23:45 on the 14th, so the event ends on the 15th.
        for (int i = 0; i < 2000; ++i)
            events.push_back(workEvent(QStringLiteral("mac:busy-%1").arg(i), QStringLiteral("Busy %1").arg(i), at(8 + i % 7, (i / 7) % 24, (i % 4) * 15),
                                       at(8 + i % 7, (i / 7) % 24, (i % 4) * 15).addingSeconds(1800)));
    }
    scene.desktop.watched = {QStringLiteral("work")};
    // The order matters: render() drags the first task, and the sessions refer to t3 and t1 by ID.
    // Two tasks are due at 23:59, the last minute of their day, and t4 lies beyond the days the
    // events cover.
    scene.tasks = {task("t1", at(10, 9)), task("t2", at(10, 23, 59)), task("t3", at(12, 16)), task("t4", at(16, 23, 59))};
    scene.tasks[0].title = QStringLiteral("Write the quarterly report");
    scene.tasks[1].title = QStringLiteral("Pay the invoice");
    scene.tasks[2].title = QStringLiteral("Call Sam");
}

// Builds the scene, the model and the view afresh, plays the requested gesture through the model
// and returns the picture. Data and services go in before the view is shown, and gestures come
// after the first wait because they need the laid-out column width. A width of 0 means the usual
// width for the placement.
QImage render(CalendarViewMode mode, bool standalone, bool crowded, bool empty, bool dragging, bool card, Extra extra = Extra::none,
             int width = 0)
{
    const Date now = *galleryCalendar.date(2026, 6, 10, 10, 20);
    Scene scene;
    if (!empty)
        fillWeek(scene, crowded);
    // Only the moved event needs a signed-in account; the other shots stay signed out.
    TasksCalendarModel model(galleryEnvironment(now, extra == Extra::eventMove));
    model.setStandalone(standalone);
    model.setViewMode(mode);
    // The empty shot also looks at March 2027, nine months from the fixed clock, so the current
    // day is not in view either.
    model.setAnchorDate(empty ? *galleryCalendar.date(2027, 3, 10, 12) : *galleryCalendar.date(2026, 6, 10, 12));
    TasksCalendarModel::Callbacks callbacks;
    callbacks.onCreateTask = [](const QString &, Date) {};
    // The exit callback is given only beside the tasks; the page of its own has none.
    if (!standalone)
        callbacks.onExit = [] {};
    model.setCallbacks(callbacks);
    model.setTasks(scene.tasks);
    const auto at = [](int day, int hour, int minute = 0) { return *galleryCalendar.date(2026, 6, day, hour, minute); };
    if (extra == Extra::sessions) {
        // s1 has no entry in the states while s2 is pending and s3 failed, which gives three
        // sessions with different sync conditions in one week.
        scene.planning.all = {session("s1", "t3", at(9, 13), at(9, 14, 30)), session("s2", "t3", at(11, 8), at(11, 8, 45)),
                              session("s3", "t1", at(12, 10), at(12, 11))};
        scene.planning.states["s2"] = WorkSessionSyncState::pending;
        scene.planning.states["s3"] = WorkSessionSyncState::failed;
        model.setSessionScope(QStringLiteral("gallery"));
    }
    if (extra == Extra::eventMove) {
        // A connected calendar's event that may be moved here.
        TaskCalendarEvent standup = workEvent("standup", "Standup", at(10, 11), at(10, 11, 30));
        // Drops the desktop calendar ID set by workEvent() and gives a server ID instead, with
        // permission to change the time. Without these the event would still be marked as a
        // desktop one.
        standup.macCalendarID.reset();
        standup.serverID = 42;
        standup.canEditTime = true;
        scene.store.stored = {standup};
    }
    // The model receives addresses inside scene, not copies. The store is passed only for the
    // event move and the planning only for sessions; the desktop calendar is passed in every case.
    model.setSources(extra == Extra::eventMove ? &scene.store : nullptr, &scene.desktop, extra == Extra::sessions ? &scene.planning : nullptr);
    TasksCalendarView view(model);
    CalendarEventTimeReview::Services offline;
    offline.editor.accountScope = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    offline.editor.calendarSources = []() -> QCoro::Task<std::vector<CalendarSourceOut>> { co_return {}; };
    offline.readContext = [](std::int64_t) -> QCoro::Task<CalendarEventEditContext> {
        CalendarEventEditContext context;
        context.editingEnabled = true;
        context.access.canEdit = true;
        co_return context;
    };
    offline.accountScope = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    view.setTimeReviewServices(offline);
    // The same instant as the environment's clock, so the view and the model agree on the current
    // time.
    view.setClock([now] { return now; });
    // An explicit width wins; otherwise 1100 for the page and 820 beside the tasks.
    view.resize(width > 0 ? width : standalone ? 1100 : 820, 760);
    view.show();
    // Lets the view lay itself out. The gestures below read the canvas width and the day width,
    // which are not final before that.
    QTest::qWait(10);
    if (dragging && !scene.tasks.empty()) {
        // The lanes take the canvas width less 54, and the same 54 is added to x below. With days
        // 100 wide, x is 54 + 450 = 504, the middle of the fifth column, and y is eleven hour
        // heights down. The drag is not ended, so the shot catches it in progress.
        model.setLaneWidth(view.canvas()->width() - 54);
        model.taskBlockDragChanged(scene.tasks[0], 54 + 4.5 * view.canvas()->spec().dayWidth, 11 * model.hourHeight());
    }
    if (extra == Extra::sessions) {
        // A copy, so the drag does not depend on the list it came from. The session starts at
        // 13:00 and is held at 13:10, then taken to 15:10 on the next day: one day and 120 minutes
        // on, which would make it 15:00 to 16:30 on the 10th. It is left held for the shot.
        const WorkSessionOut held = scene.planning.all.front();
        model.sessionDragBegan(held, CalendarDragKind::move, CalendarGridPosition{at(9, 0), 13 * 60 + 10});
        model.sessionDragChanged(CalendarGridPosition{at(10, 0), 15 * 60 + 10});
    }
    if (extra == Extra::eventMove) {
        // Takes the event as the model shows it for this period rather than the stored one, since
        // that is what a user would pick up.
        TaskCalendarEvent standup;
        for (const TaskCalendarEvent &shown : model.periodEvents())
            if (shown.id == QStringLiteral("standup"))
                standup = shown;
        // From 11:05 on the 10th to 14:05 on the 11th is one day and 180 minutes, so 11:00 to
        // 11:30 becomes 14:00 to 14:30. Unlike the session above, this drag is ended, because the
        // review comes after the drop.
        model.eventDragBegan(standup, CalendarDragKind::move, CalendarGridPosition{at(10, 0), 11 * 60 + 5});
        model.eventDragChanged(CalendarGridPosition{at(11, 0), 14 * 60 + 5});
        model.eventDragEnded();
    }
    if (card) {
        // A click in the middle of the fourth column, thirteen hour heights down, opens the card.
        // The title is set after the click, when there is something being created, and the canvas
        // is rebuilt so that the shot includes it.
        const double dw = view.canvas()->spec().dayWidth;
        model.gridClicked(54 + 3.5 * dw, 13 * model.hourHeight(), dw);
        model.setCreationTitle(QStringLiteral("Book the venue"));
        view.canvas()->rebuild();
    }
    // Gives the changes made by the gestures a turn of the event loop before the grab.
    QTest::qWait(10);
    return view.grab().toImage();
}

} // namespace calendar_gallery

// Takes every row of the table in every appearance, one PNG for each pair, named after the row and
// the appearance. A shot that fails to render or save ends the test there.
TEST(Gallery, RendersTheCalendarInEveryModeAndAppearance)
{
    QDir dir(calendar_gallery::calendarGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // Rows are filled by position, so the five flags must keep this order: standalone, crowded,
    // empty, dragging, card. For instance, true, false, false, false, true is the page with the
    // quick-create card. The last two fields have defaults, so most rows leave them out.
    struct Shot {
        const char *name;
        calendar::CalendarViewMode mode;
        bool standalone, crowded, empty, dragging, card;
        calendar_gallery::Extra extra = calendar_gallery::Extra::none;
        int width = 0;
    } shots[] = {
        {"calendar-day-tasks", calendar::CalendarViewMode::day, false, false, false, false, false},
        {"calendar-year-tasks", calendar::CalendarViewMode::year, false, false, false, false, false},
        {"calendar-week-sessions", calendar::CalendarViewMode::week, false, false, false, false, false, calendar_gallery::Extra::sessions},
        // Beside the task list in a window at its 920-point minimum.
        {"calendar-week-sessions-narrow", calendar::CalendarViewMode::week, false, false, false, false, false, calendar_gallery::Extra::sessions, 440},
        {"calendar-week-event-review", calendar::CalendarViewMode::week, true, false, false, false, false, calendar_gallery::Extra::eventMove},
        {"calendar-week-page", calendar::CalendarViewMode::week, true, false, false, false, false},
        {"calendar-week-tasks", calendar::CalendarViewMode::week, false, false, false, false, false},
        {"calendar-day-page", calendar::CalendarViewMode::day, true, false, false, false, false},
        {"calendar-month-page", calendar::CalendarViewMode::month, true, false, false, false, false},
        {"calendar-month-tasks", calendar::CalendarViewMode::month, false, false, false, false, false},
        {"calendar-year-page", calendar::CalendarViewMode::year, true, false, false, false, false},
        {"calendar-week-empty", calendar::CalendarViewMode::week, false, false, true, false, false},
        {"calendar-week-crowded", calendar::CalendarViewMode::week, true, true, false, false, false},
        {"calendar-week-drag", calendar::CalendarViewMode::week, false, false, false, true, false},
        {"calendar-week-card", calendar::CalendarViewMode::week, true, false, false, false, true},
        {"calendar-week-card-tasks", calendar::CalendarViewMode::week, false, false, false, false, true},
    };
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const Shot &shot : shots) {
            const QImage image = calendar_gallery::render(shot.mode, shot.standalone, shot.crowded, shot.empty, shot.dragging, shot.card, shot.extra,
                                                             shot.width);
            ASSERT_FALSE(image.isNull()) << shot.name;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(shot.name), appearance.name()))));
        }
    }
    monitor.setOverride(std::nullopt);
}

// Draws the header by itself, without a page around it, at a wide size with the drawer flag on and
// at a compact one with it off.
TEST(Gallery, RendersTheCalendarPageHeaderWideAndCompact)
{
    QDir dir(calendar_gallery::calendarGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const GregorianCalendar us(QStringLiteral("UTC"), 0, QStringLiteral("en_US"));
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        // Building the tuples by value turns the names into plain pointers, so both have the same
        // type even though the words differ in length. The list would not compile otherwise.
        for (const auto &[name, width, drawer] : {std::tuple("wide", 1120, true), std::tuple("compact", 640, false)}) {
            calendar::CalendarAppHeader header;
            // 31 March 2025 is a Monday, so a week starting on Sunday or Monday holds days of both
            // March and April.
            header.setState(*us.date(2025, 3, 31, 15), QStringLiteral("week"), drawer, us);
            header.resize(width, header.sizeHint().height());
            header.show();
            QTest::qWait(10);
            // The height is taken again after the header has been shown at this width, since the
            // first hint was read before any layout had run.
            header.resize(width, header.sizeHint().height());
            QTest::qWait(10);
            const QImage image = header.grab().toImage();
            ASSERT_FALSE(image.isNull());
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("calendar-header-%1-%2.png").arg(QLatin1String(name), appearance.name()))));
        }
    }
    monitor.setOverride(std::nullopt);
}

// The Calendar page with the day review in its drawer: beside the board at the drawer's own
// width, and over the whole of a window too narrow for both.
TEST(Gallery, RendersTheCalendarDrawerAtItsWidths)
{
    QDir dir(calendar_gallery::calendarGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const Date now = *calendar_gallery::galleryCalendar.date(2026, 6, 10, 10, 20);
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const auto &[name, width] : {std::pair("beside", 1300), std::pair("covering", 900)}) {
            // A page with no scene behind it: signed out, with no tasks or events added. The day
            // under review is the clock's own day.
            calendar::CalendarPage page(calendar_gallery::galleryEnvironment(now));
            page.resize(width, 720);
            page.show();
            // Called once the page is visible and has its width, because that width decides
            // whether the drawer sits beside the board or covers it.
            page.reviewDay(now);
            QTest::qWait(20);
            const QImage image = page.grab().toImage();
            ASSERT_FALSE(image.isNull());
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("calendar-drawer-%1-%2.png").arg(QLatin1String(name), appearance.name()))));
        }
    }
    monitor.setOverride(std::nullopt);
}

// Renders the control closed for each sync state, then expanded with and without calendars to
// choose from. Each scene is drawn by a fresh control in each appearance.
TEST(Gallery, RendersTheTimeBlockControlInEachState)
{
    using namespace ostrel::calendar;
    QDir dir(calendar_gallery::calendarGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // Makes a session with a calendar block. Its sourceID of 7 matches the calendar defined below,
    // so the opened editor has the block's own calendar among its choices.
    const auto withBlock = [](const char *state, bool enabled, const char *reason) {
        WorkSessionOut s;
        s.id = QStringLiteral("2C1B0F7E-6B0E-4C53-9F36-0D6A8E5B2A11");
        WorkSessionBlockOut block;
        block.state = QString::fromLatin1(state);
        block.enabled = enabled;
        block.reason = QString::fromLatin1(reason);
        block.sourceID = 7;
        block.title = QStringLiteral("Write the quarterly planning report for the whole team");
        block.availability = QStringLiteral("busy");
        block.visibility = QStringLiteral("private");
        s.calendarBlock = block;
        return s;
    };
    CalendarSourceOut google;
    google.id = 7;
    google.name = QStringLiteral("Work");
    google.kind = CalendarKind::google;
    google.enabled = true;
    // The access and the connection are optional, so each is given a value before its fields are
    // set through the arrow; using the arrow on an empty optional is undefined.
    google.eventAccess = CalendarEventAccessOut{};
    google.eventAccess->canCreate = true;
    google.connection = CalendarConnectionRef{};
    google.connection->email = QStringLiteral("me@example.com");
    LegacyMirrorPreview mirrors;
    mirrors.mirrors.push_back(LegacyMirrorPreviewItem{QStringLiteral("Deadlines"), true, false, 3, QStringLiteral("synced")});
    // A local type, separate from calendar_gallery::Scene. The open flag decides whether the
    // control is expanded before the shot.
    struct Scene {
        const char *name;
        WorkSessionOut session;
        bool open;
        std::vector<CalendarSourceOut> sources;
        LegacyMirrorPreview preview;
    };
    // A default session has no block, as in "none" and "editor-empty"; the latter has no calendars
    // either. "paused" is the one scene that gives a reason, and "editor-mirrors" the one with a
    // preview to list.
    const Scene scenes[] = {
        {"none", WorkSessionOut{}, false, {}, {}},
        {"synced", withBlock("synced", true, ""), false, {}, {}},
        {"conflict", withBlock("conflict", true, ""), false, {}, {}},
        {"paused", withBlock("paused", true, "legacy_mirror_pending"), false, {}, {}},
        {"editor", withBlock("synced", true, ""), true, {google}, {}},
        {"editor-mirrors", withBlock("pending", false, ""), true, {google}, mirrors},
        {"editor-empty", WorkSessionOut{}, true, {}, {}},
    };
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const Scene &scene : scenes) {
            CalendarBlockControl::Services services;
            // Motion is reduced so that an expanding editor is not caught halfway after the short
            // wait.
            services.reduceMotion = [] { return true; };
            services.accountScope = [] { return std::optional<QString>(QStringLiteral("scope")); };
            CalendarBlockControl control(scene.session, QStringLiteral("Write report"), [](const WorkCalendarBlockIntent &) {}, services);
            // Copied and then captured by value, so the reader handed to the control owns its data
            // and does not refer back to the scene.
            const auto sources = scene.sources;
            const auto preview = scene.preview;
            control.setRead([sources, preview]() -> QCoro::Task<CalendarBlockControl::Reading> {
                co_return CalendarBlockControl::Reading{sources, preview};
            });
            control.setCanEnable(true);
            // Expanded only after the reader and the permission are in place, so the editor opens
            // with both available.
            if (scene.open)
                control.expand();
            // The height of 10 is only a start. Once the control has been shown at a width of 360,
            // its hint gives the real height, and the second wait lets that layout settle.
            control.resize(360, 10);
            control.show();
            QTest::qWait(10);
            control.resize(360, control.sizeHint().height());
            QTest::qWait(10);
            const QImage image = control.grab().toImage();
            ASSERT_FALSE(image.isNull());
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("calendar-time-block-%1-%2.png").arg(QLatin1String(scene.name), appearance.name()))));
        }
    }
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
