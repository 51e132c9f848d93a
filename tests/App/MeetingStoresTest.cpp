// The recording's meeting stores: the reload scopes the upcoming meetings to the account signed in
// now, asking for a token first when the account is not known yet.

#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Recording/MeetingStores.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Server/ServerError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

// Members are built in this order and destroyed in reverse, so the folder outlives the cache in
// it, and the cache outlives the store using it. The fetch lambda captures this, so a bed must
// stay where it was built.
struct StoresBed {
    ostrel::test::TempFolder folder;
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    int fetches = 0;
    UpcomingMeetingStore upcoming{cache, [] { return QStringLiteral("http://127.0.0.1:9"); }, [] { return Date(800000000); },
                                  {}, {},
                                  [this](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> {
                                      ++fetches;
                                      throw ServerError::connectivity(nullptr, QStringLiteral("offline"));
                                      // Never reached, but it makes the lambda a coroutine: the
                                      // error then travels in the task and surfaces when that is
                                      // awaited, instead of being thrown by the call itself.
                                      co_return QByteArray();
                                  }};
    CaptureNeighbours neighbours;
    MeetingStores stores{neighbours};
};

TEST(MeetingStores, TheReloadScopesTheUpcomingMeetingsToTheAccountSignedInNow)
{
    struct Case {
        const char *name;
        bool signedIn;
        std::optional<QString> accountBefore;   // before a token is asked for
        std::optional<QString> accountAfter;
        bool tokenFails;
        std::optional<QString> owner;   // the store's owner after the reload
        int fetches;
        int tokenRequests;
        std::optional<bool> failed;   // none where the load's own (refused) fetch decides it
    };
    const QString me = QStringLiteral("user-1");
    const std::vector<Case> cases{
        {"signed out: nobody's", false, me, me, false, std::nullopt, 0, 0, false},
        {"a known account loads at once", true, me, me, false, me, 1, 0, std::nullopt},
        {"an unknown account is asked for first", true, std::nullopt, me, false, me, 1, 1, std::nullopt},
        {"a failed token is the store's failure", true, std::nullopt, me, true, QStringLiteral("old"), 0, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoresBed bed;
        // A leftover owner makes the outcomes distinct: signed out must clear it, a known account
        // must replace it, and a failed token must leave it.
        bed.upcoming.setOwner(QStringLiteral("old"));
        int tokenRequests = 0;
        bed.neighbours.isSignedIn = [&] { return c.signedIn; };
        // Switches answers once a token was asked for. In the third case it gives nothing, then
        // user-1 after the one request, and that is the owner expected.
        bed.neighbours.accountUserID = [&] { return tokenRequests ? c.accountAfter : c.accountBefore; };
        bed.neighbours.ensureAccessToken = [&]() -> QCoro::Task<> {
            // Counted before the throw, so in the failing case accountUserID would already answer
            // user-1; the owner staying "old" shows that the reload did not go on to set it.
            ++tokenRequests;
            if (c.tokenFails)
                throw ServerError::connectivity(nullptr, QStringLiteral("no token"));
            co_return;
        };
        bed.stores.setUpcomingMeetings(&bed.upcoming);
        runTask(bed.stores.reloadUpcomingMeetings());
        EXPECT_EQ(bed.upcoming.owner(), c.owner);
        EXPECT_EQ(bed.fetches, c.fetches);
        EXPECT_EQ(tokenRequests, c.tokenRequests);
        // Tests whether an expectation is present, not its value, so the signed-out case's false
        // is compared too.
        if (c.failed)
            EXPECT_EQ(bed.upcoming.failed(), *c.failed);
    }

    StoresBed none;
    // Signed in, so being signed out cannot be why nothing is fetched; the bed's own store is
    // simply never handed to stores.
    none.neighbours.isSignedIn = [] { return true; };
    runTask(none.stores.reloadUpcomingMeetings());   // no store made: nothing to do
    EXPECT_EQ(none.fetches, 0);
}

} // namespace
} // namespace ostrel::app::test
