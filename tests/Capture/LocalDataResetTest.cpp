// Sign-out's in-memory reset: the meeting chats of the leaving account go with the other stores,
// so the next account never sees a question still "thinking" or a failure of the last one.
#include "Ostrel/Capture/LocalDataReset.h"
#include "OstrelKit/Meetings/MeetingChatArchive.h"

#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

TEST(LocalDataReset, TheMeetingChatsForgetTheLeavingAccount)
{
    MeetingChatArchive &chats = MeetingChatArchive::shared();
    const Uuid thread = Uuid::random();
    chats.setBusyThreads({thread});
    chats.setFailures({{thread, QStringLiteral("Couldn't answer.")}});

    resetAccountMemory();

    EXPECT_TRUE(chats.busyThreads().empty());
    EXPECT_TRUE(chats.failures().empty());
}

} // namespace
} // namespace ostrel::capture
