// The desktop's own calendars in the program's window, read from Evolution Data Server on a
// private bus: a weekly meeting, an all-day event and a meeting with guests made through libecal
// show on the Calendar page's week and day; a change made in the store while the window is open
// shows without a restart; a calendar no longer watched leaves the page; the meeting starting
// now raises its card once, and not again after a restart.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Recording/RecordNudge.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Support/SettingsStore.h"

#include "tests/e2e/notes/DesktopStoreLife.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"

#include <QtCore/QDateTime>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

using desktopstore::icsTime;

QString event(const QString &uid, qint64 start, qint64 end, const QString &title, const QString &extra = {})
{
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\nDTSTART:%2\r\nDTEND:%3\r\nSUMMARY:%4\r\n%5END:VEVENT\r\n")
        .arg(uid, icsTime(start), icsTime(end), title, extra);
}

// The titles the week grid draws: timed blocks and the all-day lane's chips.
QStringList gridTitles(calendar::TimeGridCanvas *canvas, bool allDay)
{
    canvas->rebuild();
    QStringList titles;
    if (allDay) {
        for (const auto &day : canvas->spec().allDay)
            for (const calendar::LaneChipSpec &chip : day)
                titles << chip.title;
    } else {
        for (const calendar::GridItemSpec &item : canvas->spec().items)
            if (item.kind == calendar::GridItemSpec::Kind::event)
                titles << item.title;
    }
    return titles;
}

const calendar::GridItemSpec *gridEvent(calendar::TimeGridCanvas *canvas, const QString &title)
{
    for (const calendar::GridItemSpec &item : canvas->spec().items)
        if (item.kind == calendar::GridItemSpec::Kind::event && item.title == title)
            return &item;
    return nullptr;
}

// The meeting-starting card's meeting, when the card shows.
std::optional<QString> nudgeShown()
{
    QWidget *panel = app::RecordNudge::shared().panel();
    auto *card = panel && panel->isVisible() ? panel->findChild<NotificationCard *>() : nullptr;
    if (!card)
        return std::nullopt;
    return card->content().context;
}

TEST(DesktopCalendarLife, Run)
{
    const QString step = lifeValue("OSTREL_DESKTOP_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by DesktopCalendarEndToEnd only";
    const qint64 start = lifeValue("OSTREL_DESKTOP_MEETING_START").toLongLong();
    const QDateTime startTime = QDateTime::fromSecsSinceEpoch(start, Qt::UTC);
    // The weekly meeting two hours away from the one with guests, on the same day.
    const qint64 weekly = startTime.addSecs(-7200).date() == startTime.date() ? start - 7200 : start + 7200;
    const qint64 day = QDateTime(startTime.date(), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    QString team;
    if (step == QLatin1String("nudge")) {
        team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#3366cc"));
        desktopstore::put(team, false, event(QStringLiteral("weekly-1"), weekly, weekly + 1800, QStringLiteral("Weekly planning"),
                                             QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=6\r\n")));
        desktopstore::put(team, false, QStringLiteral("BEGIN:VEVENT\r\nUID:holiday-1\r\nDTSTAMP:%1\r\nDTSTART;VALUE=DATE:%2\r\n"
                                                      "DTEND;VALUE=DATE:%3\r\nSUMMARY:Company holiday\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n")
                                           .arg(icsTime(day), startTime.date().toString(QStringLiteral("yyyyMMdd")),
                                                startTime.date().addDays(1).toString(QStringLiteral("yyyyMMdd"))));
        desktopstore::put(team, false, event(QStringLiteral("review-1"), start, start + 1800, QStringLiteral("Design review"),
                                             QStringLiteral("ORGANIZER;CN=Ann Lee:mailto:ann@example.com\r\n"
                                                            "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann@example.com\r\n"
                                                            "ATTENDEE;CN=Bo Chen;PARTSTAT=NEEDS-ACTION:mailto:bo@example.com\r\n")));
    } else if (step == QLatin1String("again")) {
        team = desktopstore::calendar(QStringLiteral("Team"));
    }

    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_DESKTOP_EMAIL"), lifeValue("OSTREL_DESKTOP_PASSWORD"), QSize(1300, 860), false));
    app::MainWindow *window = life.window();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    calendar::DesktopCalendarService *desktop = calendar::DesktopCalendarService::running();
    ASSERT_NE(desktop, nullptr);

    if (step == QLatin1String("sign-in")) {
        // Signed in on this computer, the desktop's calendars switched on in the settings. (A
        // first sign-in clears what the computer kept of another account, the nudges given among it.)
        ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
        life.quit();
        return;
    }
    if (step == QLatin1String("nudge")) {
        // The desktop's meeting starting now raises its card.
        ASSERT_TRUE(waitUntil([] { return nudgeShown() == QStringLiteral("Design review"); }, 40000))
            << "no card for the desktop meeting starting now; shown " << nudgeShown().value_or(QStringLiteral("none")).toStdString();
        std::cout << "nudged: " << nudgeShown()->toStdString() << std::endl;
        auto *close = app::RecordNudge::shared().panel()->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        life.quit();
        return;
    }

    // After the restart, still within the meeting's nudge time: the event is read, the refresh
    // looks at it, and no second card comes.
    ASSERT_TRUE(waitUntil([&] {
        for (const platform::DesktopCalendarEvent &e : desktop->occurrences(Date::fromUnixSeconds(double(start - 60)),
                                                                            Date::fromUnixSeconds(double(start + 60))))
            if (e.title == QStringLiteral("Design review"))
                return true;
        return false;
    }, 30000)) << "the restarted program never read the desktop meeting";
    desktop->refreshCurrentEvents();
    QTest::qWait(2000);
    desktop->refreshCurrentEvents();
    std::cout << "in-window: " << (Date::now().unixSeconds() < double(start + 60) ? "yes" : "no") << std::endl;
    std::cout << "nudged-again: " << nudgeShown().value_or(QStringLiteral("none")).toStdString() << std::endl;

    // The Calendar page's week: the weekly meeting's occurrence and the meeting with guests on
    // the grid, the all-day event in the lane above it.
    window->shell()->state().applyCalendarRollout(true);
    window->shell()->state().switchSection(AppSection::calendar);
    calendar::CalendarPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<calendar::CalendarPage *>()) && page->isVisible(); }, 30000));
    const auto click = [&](const char *name) {
        auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    ASSERT_NO_FATAL_FAILURE(click("calendar.mode.week"));
    ASSERT_NO_FATAL_FAILURE(click("calendar.today"));
    calendar::TimeGridCanvas *canvas = page->view()->canvas();
    ASSERT_TRUE(waitUntil([&] {
        const QStringList timed = gridTitles(canvas, false);
        return timed.contains(QStringLiteral("Weekly planning")) && timed.contains(QStringLiteral("Design review"))
               && gridTitles(canvas, true).contains(QStringLiteral("Company holiday"));
    }, 30000)) << "timed: " << gridTitles(canvas, false).join(QStringLiteral(", ")).toStdString()
               << "; all-day: " << gridTitles(canvas, true).join(QStringLiteral(", ")).toStdString();
    const calendar::GridItemSpec *review = gridEvent(canvas, QStringLiteral("Design review"));
    ASSERT_TRUE(review && review->event);
    EXPECT_EQ(review->event->attendees, (std::vector<QString>{QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen")}));
    EXPECT_EQ(review->event->startDate, Date::fromUnixSeconds(double(start)));
    EXPECT_FALSE(review->movable) << "a desktop event is not moved from here";
    // Only this week's occurrence of the weekly meeting; the next shows a week on.
    EXPECT_EQ(gridTitles(canvas, false).count(QStringLiteral("Weekly planning")), 1);
    ASSERT_NO_FATAL_FAILURE(click("calendar.next"));
    ASSERT_TRUE(waitUntil([&] { return gridTitles(canvas, false).contains(QStringLiteral("Weekly planning")); }, 20000))
        << "next week: " << gridTitles(canvas, false).join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(gridTitles(canvas, false).contains(QStringLiteral("Design review")));
    ASSERT_NO_FATAL_FAILURE(click("calendar.today"));
    ASSERT_NO_FATAL_FAILURE(click("calendar.mode.day"));
    ASSERT_TRUE(waitUntil([&] {
        return gridTitles(canvas, false).contains(QStringLiteral("Design review")) && gridTitles(canvas, true).contains(QStringLiteral("Company holiday"));
    }, 20000)) << "day: " << gridTitles(canvas, false).join(QStringLiteral(", ")).toStdString();

    // Changed in the store while the window is open: an hour away on the same day, and renamed.
    const qint64 moved = start - day < 43200 ? start + 3600 : start - 3600;
    desktopstore::put(team, false, event(QStringLiteral("review-1"), moved, moved + 1800, QStringLiteral("Design review, moved")));
    ASSERT_TRUE(waitUntil([&] {
        canvas->rebuild();
        const calendar::GridItemSpec *item = gridEvent(canvas, QStringLiteral("Design review, moved"));
        return item && item->event && item->event->startDate == Date::fromUnixSeconds(double(moved))
               && !gridTitles(canvas, false).contains(QStringLiteral("Design review"));
    }, 20000)) << "the store's change never showed: " << gridTitles(canvas, false).join(QStringLiteral(", ")).toStdString();

    // The calendar no longer watched: its events leave the page.
    ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window, {QStringLiteral("Personal")}));
    EXPECT_FALSE(SettingsStore::shared().watchedCalendarIDs().contains(team));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<calendar::CalendarPage *>() == page && page->isVisible(); }, 10000));
    ASSERT_TRUE(waitUntil([&] {
        return gridTitles(canvas, false).isEmpty() && !gridTitles(canvas, true).contains(QStringLiteral("Company holiday"));
    }, 20000)) << "still shown: " << gridTitles(canvas, false).join(QStringLiteral(", ")).toStdString();
    std::cout << "desktop-calendar: shown, live, hidden" << std::endl;
    life.quit();
}

// ---- the parent ----

TEST(DesktopCalendarEndToEnd, SeededEventsShowAChangeShowsLiveUnwatchingHidesAndTheNudgeComesOnce)
{
    // The events are dated from the program's clock at noon: the all-day event's day, the week
    // shown and the day the lives check cannot turn between the seeding and the checks.
    const TestClock clock(TestClock::midday());
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("desktop-calendar@example.com"),
                                                          QStringLiteral("desktop calendar password 1"));
    service.request("PUT", QStringLiteral("/__test__/analytics/flags/ostrel-calendar-app"), R"({"enabled":true})");
    DesktopStoreBus bus(home);
    const QString base = service.baseUrl().toString();
    qint64 start = 0;
    const auto life = [&](const QString &step) {
        QProcessEnvironment env = bus.environment(base);
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_HOST"), base);
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_PROJECT_TOKEN"), QStringLiteral("otk_desktop_calendar"));
        env.insert(QStringLiteral("OSTREL_DESKTOP_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_DESKTOP_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_DESKTOP_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_DESKTOP_MEETING_START"), QString::number(start));
        return runLife(env, QStringLiteral("DesktopCalendarLife.Run"), step);
    };
    life(QStringLiteral("sign-in"));
    // The meeting with guests starts shortly: the restart comes within its minute of nudging.
    start = qint64(Date::now().unixSeconds()) + 30;
    const QString first = life(QStringLiteral("nudge"));
    EXPECT_TRUE(first.contains(QStringLiteral("nudged: Design review"))) << first.toStdString();
    const QString again = life(QStringLiteral("again"));
    EXPECT_TRUE(again.contains(QStringLiteral("in-window: yes"))) << "the restart came too late to show the nudge is not repeated";
    EXPECT_TRUE(again.contains(QStringLiteral("nudged-again: none"))) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("desktop-calendar: shown, live, hidden"))) << again.toStdString();
}

} // namespace
} // namespace ostrel::test
