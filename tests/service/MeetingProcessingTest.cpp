// The stand-in writes a meeting from a copy read earlier (processing, filling a seeded record):
// it changes only what it means to, never undoing an edit saved in between.

#include "Store.h"
#include "live/LiveStore.h"
#include "routes/MeetingTables.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::service;

TEST(MeetingProcessing, FinishingKeepsATranscriptSavedAfterTheMeetingWasRead)
{
    test::TempFolder folder;
    Store store(folder.path());
    meetingTable().ensure(store);
    const QString owner = QStringLiteral("U1"), id = QStringLiteral("M1");
    const Doc read = {{"id", "M1"}, {"status", "processing"}, {"transcript", "**You** [0:01]: Hello"}};
    meetingTable().put(store, owner, id, read);
    EXPECT_EQ(advanceMeetingProcessing(store, owner, read)["status"], "processing") << "the first look starts the clock";
    QThread::msleep(2100);   // the stand-in's processing delay

    // Saved while the copy was on its way: a new speaker name.
    Doc edited = read;
    edited["transcript"] = "**Maria Silva** [0:01]: Hello";
    meetingTable().put(store, owner, id, edited);
    const Doc finished = advanceMeetingProcessing(store, owner, read);
    EXPECT_EQ(finished["status"], "complete");
    const auto stored = meetingTable().get(store, owner, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["status"], "complete");
    EXPECT_EQ((*stored)["transcript"], "**Maria Silva** [0:01]: Hello");
    EXPECT_EQ(finished["transcript"], "**Maria Silva** [0:01]: Hello");
}

// The other writes a GET may make from its earlier read: a dead session's meeting starting its
// processing, and a seeded meeting's missing fields being filled. Each keeps a title renamed in
// between.
TEST(MeetingProcessing, WritesFromAnEarlierReadKeepATitleRenamedSince)
{
    test::TempFolder folder;
    Store store(folder.path());
    meetingTable().ensure(store);
    live::ensureLiveTables(store);
    const QString owner = QStringLiteral("U1");
    const auto renamedSince = [&](const QString &id, const Doc &read) {
        meetingTable().put(store, owner, id, read);
        Doc renamed = read;
        renamed["title"] = "Renamed";
        meetingTable().put(store, owner, id, renamed);
    };

    const Doc recording = {{"id", "M1"}, {"status", "recording"}, {"title", "Standup"}};
    renamedSince(QStringLiteral("M1"), recording);
    Doc started = recording;
    startMeetingProcessing(store, owner, QStringLiteral("S1"), started);
    EXPECT_EQ(started["status"], "processing");
    EXPECT_EQ(started["title"], "Renamed");
    EXPECT_EQ((*meetingTable().get(store, owner, QStringLiteral("M1")))["title"], "Renamed");
    EXPECT_EQ((*meetingTable().get(store, owner, QStringLiteral("M1")))["status"], "processing");

    const Doc seeded = {{"id", "M2"}, {"title", "Planning"}};
    renamedSince(QStringLiteral("M2"), seeded);
    const Doc filled = loadMeeting(store, owner, QStringLiteral("M2"), seeded);
    EXPECT_EQ(filled["title"], "Renamed");
    EXPECT_EQ(filled["transcript"], "");
    const auto stored = meetingTable().get(store, owner, QStringLiteral("M2"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["title"], "Renamed");
    EXPECT_EQ((*stored)["series_version"], 1);
}
