// The day review's "Continue tomorrow" and its Undo through the real outbox and drain against the
// stand-in: what the service holds after each, not only what the outbox queued.

#include "OstrelKit/Calendar/TaskPlanningCommands.h"
#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;
using Json = nlohmann::ordered_json;

namespace day_review_undo {
namespace {

const QString kScope = QStringLiteral("scope-a");   // what the fake planning neighbour reports
const QString kTask = QStringLiteral("3a7e1c52-9b4d-4e6f-8a1b-2c3d4e5f6a7b");
const QString kSession = QStringLiteral("4b8f2d63-ac5e-4f70-9b2c-3d4e5f6a7b8c");

// Dereferences the parse result directly, so it is meant for valid literals only.
Date at(const char *text) { return *APIDate::parse(QString::fromLatin1(text)); }

// The order of the members matters: the hub's callbacks hold plain pointers to the cache and the
// transport, and planning refers to the hub and the dispatch. Destruction in reverse order takes
// the users down first.
struct DayReviewFixture : ::testing::Test {
    ServerTestBed bed;
    TempFolder folder{false};
    ServerClient transport;
    std::unique_ptr<ReadCache> cache;
    std::unique_ptr<OpHub> hub;
    std::unique_ptr<OpHubDispatch> dispatch;
    std::unique_ptr<TaskPlanningCommands> planning;
    // One hour after the task's defer time and about two hours before the session starts, so the
    // session still lies ahead when the review runs.
    const Date now = at("2030-10-01T06:00:00Z");
    const DateInterval day{at("2030-10-01T00:00:00Z"), at("2030-10-02T00:00:00Z")};

    void SetUp() override
    {
        cache = std::make_unique<ReadCache>(folder.path() + QStringLiteral("/read-cache"));
        ReadCache *c = cache.get();
        const SyncTransport *t = &transport;
        OpHub::Environment ops;
        ops.directory = folder.path();
        // The hub works in this test's own temporary folder, so no queue carries over between
        // tests.
        ops.readCache = [c] { return c; };
        ops.transport = [t] { return t; };
        ops.sessionScope = [] { return std::optional<QString>(kScope); };
        hub = std::make_unique<OpHub>(std::move(ops));
        dispatch = std::make_unique<OpHubDispatch>(*hub);
        planning = std::make_unique<TaskPlanningCommands>(*hub, *dispatch);
        // A fixed clock keeps the outcome independent of the day the test runs; the UTC calendar
        // below makes the day's borders match `day`.
        planning->setNow([this] { return now; });
        planning->setCalendar(GregorianCalendar(QStringLiteral("UTC")));

        const QJsonObject task{{QStringLiteral("id"), kTask}, {QStringLiteral("title"), QStringLiteral("Write")},
                               {QStringLiteral("list_id"), 1}, {QStringLiteral("defer_until"), QStringLiteral("2030-10-01T05:00:00Z")}};
        bed.seed(QStringLiteral("tasks"), QJsonArray{task});
        // The same task again, for the local cache. The defer time must equal the service's, or
        // the two sides would start from different states.
        const Json row{{"id", kTask.toStdString()}, {"list_id", 1}, {"title", "Write"}, {"done", false},
                       {"defer_until", "2030-10-01T05:00:00Z"}, {"updated_at", "2030-01-01T00:00:00Z"}};
        cache->write(QByteArray::fromStdString(Json::array({row}).dump()), ReadCache::Kind::tasks, QStringLiteral("all"));
        // The session the review cancels, planned through the client so its cache is the service's.
        WorkSessionCommands(*dispatch).createWorkSession(
            kTask, WorkSessionDraft{at("2030-10-01T07:59:00Z"), at("2030-10-01T08:59:00Z"), QStringLiteral("UTC"), {}}, kSession);
        // The session has to be at the service before the test body starts, since each test begins
        // by cancelling it.
        settle();
    }
    void TearDown() override
    {
        // Waits for a running drain before the members are destroyed, because the drain still uses
        // them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !hub->draining(); }, 20000));
    }
    void settle()
    {
        dispatch->startDrain();
        // Asks for an empty queue as well as an idle hub, so a parked operation makes this time
        // out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub->queue().empty() && !hub->draining(); }, 20000));
    }
    // The session's state as the service holds it.
    QString serviceState()
    {
        // Goes straight to the transport, past hub and cache, so local state cannot colour the
        // answer.
        const QByteArray data = runTask(transport.workSessionData(day.start, day.end));
        const Json list = Json::parse(data.toStdString(), nullptr, false);
        // Accepts a bare list or an object with the rows under "items".
        const Json &rows = list.is_object() && list.contains("items") ? list["items"] : list;
        for (const Json &row : rows) {
            if (row.value("id", std::string()) == kSession.toStdString())
                return QString::fromStdString(row.value("state", std::string("?")));
        }
        return QStringLiteral("absent");
    }
};

} // namespace

TEST_F(DayReviewFixture, UndoOfContinueTomorrowPlansTheSessionAgainAtTheService)
{
    ASSERT_EQ(serviceState(), "planned");
    const CalendarDayReviewUndo undo = planning->applyDayReview(kTask, day, day.end, now);
    // Delivers the cancel first, so the undo must reverse something the service has already done.
    settle();
    ASSERT_EQ(serviceState(), "cancelled");

    planning->undoDayReview(undo, now);
    settle();
    EXPECT_TRUE(hub->deferred().empty());
    EXPECT_EQ(serviceState(), "planned");
    // The local session is checked too, as the service could be right while the client still
    // showed it cancelled.
    const auto local = WorkSessionCommands(*dispatch).workSession(kScope, kSession);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->state.rawValue(), "planned");
}

TEST_F(DayReviewFixture, UndoWhileTheCancelIsOnItsWay)
{
    // Holds the PATCH for 1500 ms, leaving time to undo before its answer arrives.
    bed.delay("PATCH", QStringLiteral("/api/work-sessions/*"), 1500, 1);
    const CalendarDayReviewUndo undo = planning->applyDayReview(kTask, day, day.end, now);
    // Waits until the service has seen the request; undoing earlier would test the unsent case
    // instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.received("PATCH", QStringLiteral("/api/work-sessions")) > 0; }, 10000));
    planning->undoDayReview(undo, now);
    settle();
    EXPECT_TRUE(hub->deferred().empty());
    EXPECT_EQ(serviceState(), "planned");
}

TEST_F(DayReviewFixture, UndoBeforeAnythingWasSent)
{
    // Nothing gets through while both steps are queued, so the undo meets a cancel that is still
    // local.
    bed.drop("", QStringLiteral("/api/*"), 1000);
    const CalendarDayReviewUndo undo = planning->applyDayReview(kTask, day, day.end, now);
    planning->undoDayReview(undo, now);
    // Only idleness is awaited, because the queue may not empty under the fault.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->draining(); }, 20000));
    // Must come before settle(), which needs deliveries to succeed.
    bed.service.clearFaults();
    settle();
    EXPECT_TRUE(hub->deferred().empty());
    EXPECT_EQ(serviceState(), "planned");
}

} // namespace day_review_undo
