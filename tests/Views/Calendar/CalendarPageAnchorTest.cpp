/*
 * Checks what the calendar's anchor date and view mode read from the user defaults and write back
 * to them. Each test works on JSON files in its own temporary folder, and opens a second
 * UserDefaults on the same path to see that a stored value reached the file. Values that can't be
 * used must fall back, the anchor to the given now and the mode to week.
 */
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

using namespace ostrel;
using namespace ostrel::calendar;

TEST(CalendarPageAnchorTest, StoredAnchorIsUsedOnlyWhenItIsAnInstant)
{
    ostrel::test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    const Date now = Date::fromUnixSeconds(1.75e9);
    const QString key = QStringLiteral("calendarAppAnchorDate");
    EXPECT_EQ(storedCalendarAnchor(defaults, now), now) << "nothing stored";

    const Date far = Date::fromUnixSeconds(-2.0e10);   // year 1336: far, but a day all the same
    storeCalendarAnchor(defaults, far);
    EXPECT_EQ(storedCalendarAnchor(UserDefaults(defaults.filePath()), now), far) << "kept across a relaunch, not clamped";

    // The far date is still stored when the loop starts, so getting now back shows that the bad
    // value replaced it and was turned down. Being finite is not enough: 1e14 seconds is some
    // three million years.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300, 1e14}) {
        defaults.set(key, bad);
        EXPECT_EQ(storedCalendarAnchor(defaults, now), now) << bad;
    }
    defaults.set(key, QStringLiteral("yesterday"));
    EXPECT_EQ(storedCalendarAnchor(defaults, now), now);
}

TEST(CalendarPageAnchorTest, TheSharedModeKeepsItsRawTextAndWritesOnlyChanges)
{
    ostrel::test::TempFolder folder;
    const QString key = QStringLiteral("calendarAppView");
    {
        UserDefaults defaults(folder.file(QStringLiteral("empty.json")));
        EXPECT_EQ(CalendarNavigationState(defaults).rawMode(), QStringLiteral("week"));
    }
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    defaults.set(key, QStringLiteral("fortnight"));
    CalendarNavigationState state(defaults);
    EXPECT_EQ(state.rawMode(), QStringLiteral("fortnight")) << "kept as stored";
    // Unknown text survives in rawMode while mode falls back to week, so reading alone never
    // overwrites it.
    EXPECT_EQ(state.mode(), CalendarViewMode::week);

    QSignalSpy changed(&state, &CalendarNavigationState::rawModeChanged);
    state.setMode(CalendarViewMode::month);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(UserDefaults(defaults.filePath()).string(key), QStringLiteral("month"));
    // The same mode again neither notifies nor writes over what the defaults now hold.
    defaults.set(key, QStringLiteral("day"));
    // The state already holds month, and that decides, not the day now in the defaults.
    state.setMode(CalendarViewMode::month);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults.string(key), QStringLiteral("day"));
}
