/*
 * Tests the settings store on top of a defaults file in a temporary folder. Values are written
 * through setters or straight into the defaults, then read by a newly built store, which shows
 * what survives and what falls back to a default. Signal spies tell apart writing a value from
 * announcing a change.
 */
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

TEST(SettingsStore, FreshDefaultsAndMistypedValues)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file("d.json"));
    {
        SettingsStore store(defaults);
        EXPECT_TRUE(store.meetingNudgeEnabled());
        EXPECT_TRUE(store.callDetectionEnabled());
        EXPECT_TRUE(store.autoStopEnabled());
        EXPECT_TRUE(store.macCalendarsEnabled());
        EXPECT_EQ(store.callNudgeCooldownMinutes(), 0);
        EXPECT_TRUE(store.watchedCalendarIDs().isEmpty());
    }
    // Values of the wrong type are not converted: the text "no" leaves call detection on and the
    // text "15" leaves the cooldown at 0. One number among the calendar ids makes the whole list
    // read as empty. autoStopEnabled has the right type and shows that good values still get
    // through.
    defaults.set("callDetectionEnabled", "no");
    defaults.set("callNudgeCooldownMinutes", "15");
    defaults.set("watchedCalendarIDs", DefaultsValue(DefaultsArray{DefaultsValue("a"), DefaultsValue(1)}));
    defaults.set("autoStopEnabled", false);
    {
        SettingsStore store(defaults);
        EXPECT_TRUE(store.callDetectionEnabled());
        EXPECT_EQ(store.callNudgeCooldownMinutes(), 0);
        EXPECT_TRUE(store.watchedCalendarIDs().isEmpty());
        EXPECT_FALSE(store.autoStopEnabled());
    }
    defaults.set("callNudgeCooldownMinutes", 15);
    EXPECT_EQ(SettingsStore(defaults).callNudgeCooldownMinutes(), 15);
}

TEST(SettingsStore, WritesEveryTimeNotifiesOnlyOnChange)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file("d.json"));
    SettingsStore store(defaults);
    QSignalSpy nudge(&store, &SettingsStore::meetingNudgeEnabledChanged);
    QSignalSpy watched(&store, &SettingsStore::watchedCalendarIDsChanged);

    store.setMeetingNudgeEnabled(true);
    EXPECT_EQ(nudge.count(), 0);
    EXPECT_EQ(defaults.boolValue("meetingNudgeEnabled"), true);   // written although unchanged
    store.setMeetingNudgeEnabled(false);
    EXPECT_EQ(nudge.count(), 1);

    // The first call changes the list and the second repeats it. The third differs in order alone,
    // which counts as a change, hence two signals.
    store.setWatchedCalendarIDs({"a", "b"});
    store.setWatchedCalendarIDs({"a", "b"});
    store.setWatchedCalendarIDs({"b", "a"});
    EXPECT_EQ(watched.count(), 2);
    // modifyWatchedCalendarIDs announces a change even when the callback leaves the list as it
    // was, unlike the setter.
    store.modifyWatchedCalendarIDs([](QStringList &) {});
    EXPECT_EQ(watched.count(), 3);

    // Opened while the first UserDefaults is still alive, so the values must have reached the file
    // without waiting for its destruction.
    UserDefaults reread(folder.file("d.json"));
    SettingsStore again(reread);
    EXPECT_FALSE(again.meetingNudgeEnabled());
    EXPECT_EQ(again.watchedCalendarIDs(), (QStringList{"b", "a"}));
}

TEST(SettingsStore, LastLocationRoundTripsAndBadValuesReadAsNone)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file("d.json"));
    LastLocation place;
    place.section = QStringLiteral("tasks");
    place.tasksList = QStringLiteral("list:7");
    place.collapsedSidebars = {QStringLiteral("notes")};
    place.windowFrame = std::vector<double>{10, 20, 800, 600};
    {
        SettingsStore store(defaults);
        EXPECT_FALSE(store.lastLocation());
        QSignalSpy changed(&store, &SettingsStore::lastLocationChanged);
        // Two equal locations in a row give one signal, because the comparison is by value.
        store.setLastLocation(place);
        store.setLastLocation(place);
        EXPECT_EQ(changed.count(), 1);
    }
    UserDefaults reread(folder.file("d.json"));
    EXPECT_EQ(SettingsStore(reread).lastLocation(), place);

    // A record that no longer decodes reads as none; a frame that cannot be written removes the key.
    defaults.set("lastLocation", QByteArray(R"({"section":5})"));
    // A number where section needs text spoils the whole record, not just that member.
    EXPECT_FALSE(SettingsStore(defaults).lastLocation());
    SettingsStore store(defaults);
    store.setLastLocation(place);
    // Makes sure the key is there first; otherwise its absence further down would prove nothing.
    ASSERT_TRUE(defaults.string("lastLocation"));
    // JSON has no form for NaN, so this location cannot be stored. The earlier record is removed
    // rather than left behind as a stale position.
    place.windowFrame = std::vector<double>{std::nan(""), 0, 1, 1};
    store.setLastLocation(place);
    EXPECT_FALSE(defaults.value("lastLocation"));
    store.setLastLocation(std::nullopt);
    EXPECT_FALSE(SettingsStore(defaults).lastLocation());

    // The window shell keeps the record as JSON text: the store reads that same record.
    place.windowFrame = std::vector<double>{10, 20, 800, 600};
    defaults.set("lastLocation", QString::fromUtf8(place.toJson()));
    EXPECT_EQ(SettingsStore(defaults).lastLocation(), place);
}
