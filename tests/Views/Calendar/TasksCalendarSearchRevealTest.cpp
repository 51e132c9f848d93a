// An event picked in search, over a calendar of its own: when the reveal waits, what it moves,
// and when the shown snapshot goes.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarSearchReveal.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace search_reveal_test {

// Follows a searched event from the pick to the moved calendar, with the fixture standing in for
// the account, the view mode, the watched calendars and the store. Setting a selection tries to
// reveal it at once; while the calendar is inactive it is kept until revealSearchSelection is
// called. A reveal checks the account and the event's calendar, tells the page, moves the anchor,
// turns the selection into a snapshot and leaves the scroll to the event loop. The snapshot then
// stays until its calendar is no longer watched or the store confirms the event's removal.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

struct SearchReveal : ::testing::Test {
    // Picks are made for "scope", so another value makes them foreign, and no value means nobody
    // is signed in.
    std::optional<QString> owner = QStringLiteral("scope");
    bool active = true;
    bool standalone = false;
    CalendarViewMode mode = CalendarViewMode::week;
    std::vector<Date> anchors;
    QStringList watched{QStringLiteral("cal-a")};
    bool storeConfirmsRemoval = false;
    int selectionClears = 0;
    TasksCalendarEnvironment env;
    TasksCalendarCallbacks callbacks;
    std::unique_ptr<TasksCalendarSearchReveal> search;

    void SetUp() override
    {
        env.now = [] { return at(cal, 2026, 6, 10, 8); };
        env.calendar = [] { return cal; };
        env.owner = [this] { return owner; };
        TasksCalendarSearchReveal::Host host;
        host.active = [this] { return active; };
        host.standalone = [this] { return standalone; };
        host.viewMode = [this] { return mode; };
        // Just records the mode. Nothing here reacts to the change, so a test that needs the
        // follow-up reveal has to call it itself.
        host.setViewMode = [this](CalendarViewMode m) { mode = m; };
        host.setAnchorDate = [this](Date date) { anchors.push_back(date); };
        host.hourHeight = [] { return 48.0; };
        host.watches = [this](const QString &id) { return watched.contains(id); };
        host.confirmsRemoval = [this](const TaskCalendarEvent &, Date) { return storeConfirmsRemoval; };
        host.clearEventSelection = [this] { ++selectionClears; };
        host.changed = [] {};
        search = std::make_unique<TasksCalendarSearchReveal>(env, callbacks, std::move(host));
    }
    // Builds a half-hour event on July 2, outside the week of the fixture's June 10 clock. Without
    // a calendar ID the event does not depend on the watched list.
    CalendarSearchSelection picked(const QString &id, int hour, std::optional<QString> calendarID = std::nullopt)
    {
        const Date start = at(cal, 2026, 7, 2, hour);
        TaskCalendarEvent e = event(id, start, start.addingSeconds(1800));
        e.macCalendarID = std::move(calendarID);
        return CalendarSearchSelection{QUuid::createUuid(), e, QStringLiteral("scope")};
    }
};

TEST_F(SearchReveal, WaitsForTheCalendarInUseAndDropsAnotherAccountsPick)
{
    active = false;
    search->setSearchSelection(picked(QStringLiteral("server:7:1"), 14));
    ASSERT_TRUE(search->searchSelection()) << "kept while the calendar is not in use";
    for (const std::optional<QString> &other : {std::optional<QString>(QStringLiteral("other")), std::optional<QString>()}) {
        owner = other;
        // Inactive again, so that the foreign pick is stored first and then meets the account
        // check in the explicit reveal, as it would when the user comes back to the calendar.
        active = false;
        search->setSearchSelection(picked(QStringLiteral("server:7:1"), 14));
        active = true;
        search->revealSearchSelection();
        EXPECT_TRUE(anchors.empty()) << (other ? "another account's pick" : "a pick with nobody signed in");
        EXPECT_FALSE(search->searchSelection()) << "is dropped, not kept for a later sign-in";
        owner = QStringLiteral("scope");
        // With the right account back, a pick that had merely been held would now move the anchor.
        // The list staying empty shows it was really discarded.
        search->revealSearchSelection();
        EXPECT_TRUE(anchors.empty()) << "and does not come back with its account";
    }
}

TEST_F(SearchReveal, ScrollsToAnHourAboveTheEvent)
{
    active = false;
    search->setSearchSelection(picked(QStringLiteral("server:7:1"), 14));
    active = true;
    search->revealSearchSelection();
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0], at(cal, 2026, 7, 2, 14));
    ASSERT_TRUE(search->searchSnapshot());
    EXPECT_FALSE(search->gridScrollRequest()) << "the scroll waits for the next turn of the loop";
    // Runs the queued scroll. The event starts at 14:00, so the offset is 13 hours of 48 points,
    // 624, leaving one hour visible above it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(search->gridScrollRequest());
    EXPECT_EQ(search->gridScrollRequest()->offset, 48.0 * 13);
    EXPECT_FALSE(search->searchSelection());
}

// The page is told before the calendar moves, and only for a pick it will show.
TEST_F(SearchReveal, ThePageHearsOfAPickItShowsBeforeTheCalendarMoves)
{
    std::vector<std::size_t> heardAt;
    // Stores how many anchor moves had happened when the page was told, so a recorded 0 proves the
    // order.
    callbacks.onRevealSearchedEvent = [&] { heardAt.push_back(anchors.size()); };
    owner = QStringLiteral("other");
    search->setSearchSelection(picked(QStringLiteral("server:7:1"), 14));
    search->setSearchSelection(picked(QStringLiteral("mac:x"), 9, QStringLiteral("cal-b")));
    active = false;
    owner = QStringLiteral("scope");
    search->setSearchSelection(picked(QStringLiteral("server:7:2"), 14));
    EXPECT_TRUE(heardAt.empty()) << "another account's, an unread calendar's, or while away";

    active = true;
    search->revealSearchSelection();
    ASSERT_EQ(heardAt.size(), 1u);
    EXPECT_EQ(heardAt[0], 0u) << "before the anchor moved";
    EXPECT_EQ(anchors.size(), 1u);
}

TEST_F(SearchReveal, TheCalendarPageOpensTheDayFirst)
{
    standalone = true;
    search->setSearchSelection(picked(QStringLiteral("server:7:1"), 9));
    EXPECT_EQ(mode, CalendarViewMode::day);
    EXPECT_FALSE(search->searchSnapshot()) << "the mode change reveals it";
    // Plays the part of the view reacting to the new mode. Day mode is now set, so this call goes
    // on to show the event.
    search->revealSearchSelection();
    EXPECT_TRUE(search->searchSnapshot());
}

TEST_F(SearchReveal, WhatCanNoLongerBeShownGoes)
{
    search->setSearchSelection(picked(QStringLiteral("mac:x"), 9, QStringLiteral("cal-b")));
    EXPECT_FALSE(search->searchSelection()) << "a desktop calendar that is not read";
    EXPECT_TRUE(anchors.empty());

    // Sets the snapshot directly, without a selection or a reveal, so what follows tests pruning
    // alone.
    search->setSearchSnapshot(picked(QStringLiteral("mac:y"), 9, QStringLiteral("cal-a")));
    search->pruneSearchSelection();
    EXPECT_TRUE(search->searchSnapshot());
    watched.clear();
    search->pruneSearchSelection();
    EXPECT_FALSE(search->searchSnapshot());
    EXPECT_EQ(selectionClears, 1);

    // This event has no calendar ID, so the watched list, empty by now, is not what decides. It
    // goes once the store confirms the removal, and the event selection is cleared with it.
    search->setSearchSnapshot(picked(QStringLiteral("server:7:2"), 9));
    search->dropStaleSearchSnapshot();
    EXPECT_TRUE(search->searchSnapshot());
    storeConfirmsRemoval = true;
    search->dropStaleSearchSnapshot();
    EXPECT_FALSE(search->searchSnapshot());
    EXPECT_EQ(selectionClears, 2);
}

} // namespace search_reveal_test
