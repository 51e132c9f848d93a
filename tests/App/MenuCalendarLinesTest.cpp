/*
 * Drives the tray menu from a fake desktop calendar through the real store, service and menu
 * wiring, with a clock that the test moves by hand. The service must have access and stored events
 * before the tray is built, so the test waits for both. After that, a refresh of the service is
 * the sole trigger, and the menu's text lines are read back to see what it made of the new time.
 */
#include "Ostrel/App/DesktopCalendarWiring.h"
#include "Ostrel/Capture/MenuBarExtra.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "tests/support/FakeDesktopCalendar.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {
platform::DesktopCalendarEvent meeting(const QString &id, std::optional<QString> title, Date start, double minutes)
{
    platform::DesktopCalendarEvent e;
    e.itemID = id;
    e.externalID = id;
    e.title = std::move(title);
    e.start = start;
    e.end = start.addingSeconds(minutes * 60);
    e.calendarID = QStringLiteral("work");
    return e;
}

// Keeps the menu's own order and picks the calendar lines by their prefix, so other entries don't
// matter to the comparisons.
QStringList calendarLines(const QMenu &menu)
{
    QStringList out;
    for (const QAction *action : menu.actions())
        if (action->text().startsWith(QLatin1String("Now: ")) || action->text().startsWith(QLatin1String("Next: ")))
            out << action->text();
    return out;
}
} // namespace

// The tray names the desktop calendar's meeting going on now and the next one, and follows them
// while it stays open, without being opened again.
TEST(MenuCalendarLines, TheTrayNamesTheDesktopMeetingsAndFollowsThem)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    SettingsStore settings(defaults);
    settings.setMeetingNudgeEnabled(false);
    auto shared = std::make_shared<FakeDesktopCalendar::Shared>();
    shared->calendars = {{QStringLiteral("work"), QStringLiteral("Work"), QString(), std::nullopt}};
    Date clock(7.6e8);
    shared->events = {meeting(QStringLiteral("a"), QStringLiteral("Stand-up"), clock.addingSeconds(-300), 30),
                      meeting(QStringLiteral("b"), std::nullopt, clock.addingSeconds(1800), 30)};
    platform::DesktopCalendarStore store([shared] { return std::make_unique<FakeDesktopCalendar>(shared); });
    // The clock is captured by reference: assigning to it later moves the service's time without a
    // real wait.
    calendar::DesktopCalendarService service(store, settings, defaults, [&clock] { return clock; });
    // The spy stands before start(), so a signal sent during the start is counted too.
    QSignalSpy held(&service, &calendar::CalendarService::storeChanged);
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));
    ASSERT_TRUE(!held.isEmpty() || held.wait(5000));
    service.refreshCurrentEvents();

    MenuBarExtra::Actions actions;
    actions.input = [&service] {
        MenuBarExtraInput in;
        app::fillMenuCalendarLines(in, service);
        return in;
    };
    MenuBarExtra tray(std::move(actions));
    app::followDesktopCalendarInMenu(tray, service);
    EXPECT_EQ(calendarLines(*tray.menu()), QStringList({"Now: Stand-up", "Next: Untitled meeting"}));

    // Past the stand-up: the untitled one is on now and nothing follows today.
    clock = clock.addingSeconds(2000);
    service.refreshCurrentEvents();
    EXPECT_EQ(calendarLines(*tray.menu()), QStringList({"Now: Untitled meeting"}));

    // Now 5600 seconds in, past both ends.
    clock = clock.addingSeconds(3600);
    service.refreshCurrentEvents();
    EXPECT_TRUE(calendarLines(*tray.menu()).isEmpty());
}

} // namespace ostrel::test
