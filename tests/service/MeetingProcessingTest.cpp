// The stand-in's processing step finishes a meeting from a copy read earlier: it changes only the
// status, never undoing an edit saved in between.

#include "Store.h"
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
