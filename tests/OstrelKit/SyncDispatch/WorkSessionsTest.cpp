/*
 * Drives WorkSessionCommands over a fake host with a real OpDispatcher. Commands queue operations
 * in host.q, the dispatcher sends them to a scripted service, and refused ones end up in host.d
 * with a failure record in the cache. A session read back is the cached service copy with the
 * waiting operations laid over it. Tests that inspect the queue set drainingFlag first so that
 * nothing leaves it; tests of delivery call settle() before they look. The last test reads failure
 * records without any dispatcher.
 */
#include "tests/support/DispatchFakes.h"

#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Server/ServerError.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;
using Json = nlohmann::ordered_json;
using Kind = WorkSessionStoreFailure::Kind;

namespace {

// Real UUIDs, because a task id such as "task" is refused, and in lower case, because that is how
// session ids come back.
const QString kSessionTask = QStringLiteral("0b4c2f6e-8a31-4d7c-9a1e-2f3b4c5d6e7f");
const QString kThisSession = QStringLiteral("9d8c7b6a-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
const QString kOtherSession = QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");

// The parse result is dereferenced unchecked, so pass only valid date literals.
Date sessionDate(const char *text) { return *APIDate::parse(QString::fromLatin1(text)); }

WorkSessionEdit timingEdit(const WorkSessionDraft &timing)
{
    WorkSessionEdit edit;
    edit.timing = timing;
    return edit;
}

WorkSessionEdit cancelEdit()
{
    WorkSessionEdit edit;
    edit.cancelled = true;
    return edit;
}

// The default hour lies after the fixture's clock, so the session has not begun.
WorkSessionDraft draft(const char *start = "2030-01-02T10:00:00Z", const char *end = "2030-01-02T11:00:00Z")
{
    return WorkSessionDraft{sessionDate(start), sessionDate(end), QStringLiteral("Europe/Berlin"), {}};
}

// The fraction in updated_at marks a copy as the service's: a locally projected session carries
// the 1970 epoch there instead.
Json serverSession(const QString &id, int version, const char *start = "2030-01-02T10:00:00.000000Z",
                   const char *end = "2030-01-02T11:00:00.000000Z")
{
    return Json{{"id", id.toStdString()}, {"task_id", kSessionTask.toStdString()}, {"starts_at", start}, {"ends_at", end},
                {"time_zone", "Europe/Berlin"}, {"state", "planned"}, {"version", version},
                {"conflict_overrides", Json::array()}, {"created_at", "2029-01-01T00:00:00.000000Z"},
                {"updated_at", "2029-01-01T00:00:00.123456Z"}};
}

// The host is declared first because the dispatcher and the commands are built on it and must be
// destroyed before it. SetUp then closes the circle by giving the host its dispatcher.
struct SessionFixture : ::testing::Test {
    FakeHost host;
    OpDispatcher dispatcher{host};
    WorkSessionCommands sessions{host};
    void SetUp() override
    {
        host.dispatcher = &dispatcher;
        sessions.setNow([] { return sessionDate("2029-06-01T00:00:00Z"); });
    }
    // Runs the event loop until sending stops, for at most five seconds. A timeout fails the test
    // but returns only from this helper, so the caller's next lines still run.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !host.draining(); }, 5000)); }
    void storeServerCopy(const Json &session)
    {
        // Writes straight into the cache under account "scopeA", so no operation is queued.
        host.cache[FakeHost::key(CacheKind::workSession, "scopeA-" + QString::fromStdString(session["id"]))] =
            QByteArray::fromStdString(session.dump());
    }
    // Gives nothing when the call succeeds. Exceptions of other types pass through and fail the
    // test.
    std::optional<Kind> failureOf(std::function<void()> call)
    {
        try {
            call();
        } catch (const WorkSessionStoreFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(SessionFixture, CreateProjectsAPlannedSessionAndDeliveryStoresTheServicesCopy)
{
    // A 503 counts as an outage, not a refusal: the create stays queued and can be sent again
    // later.
    host.scripted->script = [](const QString &) { throw ServerError::http(503, "x"); };
    const WorkSessionOut created = sessions.createWorkSession(kSessionTask, draft(), kThisSession.toUpper());
    EXPECT_EQ(created.id, kThisSession);
    EXPECT_EQ(created.state.rawValue(), "planned");
    EXPECT_EQ(created.version, 1);
    EXPECT_EQ(created.updatedAtRaw, "1970-01-01T00:00:00Z");
    settle();
    // The first create is still waiting, so its id is taken and a second create with it is
    // refused.
    EXPECT_EQ(failureOf([&] { sessions.createWorkSession(kSessionTask, draft(), kThisSession); }), Kind::invalidSession);

    host.scripted->script = nullptr;
    host.scripted->answer = [](const QString &) { return QByteArray::fromStdString(serverSession(kThisSession, 1).dump()); };
    dispatcher.retryNow();   // past the back-off the outage left
    settle();
    EXPECT_TRUE(host.q.empty());
    const auto stored = sessions.workSession("scopeA", kThisSession);
    ASSERT_TRUE(stored);
    // The version is 1 both before and after delivery; only this timestamp shows that the
    // service's copy replaced the projection.
    EXPECT_EQ(stored->updatedAtRaw, "2029-01-01T00:00:00.123456Z");
}

TEST_F(SessionFixture, CommandChecks)
{
    struct Case {
        const char *name;
        std::function<void()> call;
        Kind error;
    };
    // The pending delete concerns kSessionTask alone. The "end before start" case uses
    // kOtherSession as its task id, so its refusal comes from the times and not from this delete.
    host.q = {SyncOp::TaskDelete{kSessionTask}};
    host.drainingFlag = true;   // nothing goes out during this test
    WorkSessionEdit blockTooLong;
    WorkCalendarBlockIntent block;
    block.enabled = true;
    block.sourceID = 3;
    block.title = QString(501, 'x');
    blockTooLong.calendarBlock = block;
    const std::vector<Case> cases{
        {"not a uuid", [&] { sessions.createWorkSession("task", draft(), kThisSession); }, Kind::invalidSession},
        {"task being deleted", [&] { sessions.createWorkSession(kSessionTask, draft(), kThisSession); }, Kind::invalidSession},
        {"end before start", [&] { sessions.createWorkSession(kOtherSession, draft("2030-01-02T11:00:00Z", "2030-01-02T10:00:00Z"), kThisSession); }, Kind::invalidSession},
        {"edit of nothing", [&] { sessions.editWorkSession(kOtherSession, timingEdit(draft())); }, Kind::missingSession},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.call), c.error);
    }
    host.q.clear();
    // With a stored copy the edits have a session to work on; without it the timing edit below
    // would end in missingSession, like "edit of nothing" above.
    storeServerCopy(serverSession(kThisSession, 4));
    EXPECT_EQ(failureOf([&] { sessions.editWorkSession(kThisSession, blockTooLong); }), Kind::invalidSession);
    host.failPersist = true;
    EXPECT_EQ(failureOf([&] { sessions.editWorkSession(kThisSession, timingEdit(draft())); }), Kind::persistence);
    // A save that fails must leave no operation behind in the queue.
    EXPECT_TRUE(host.q.empty());
    host.scope.reset();
    EXPECT_EQ(failureOf([&] { sessions.retryWorkSession(kThisSession); }), Kind::signedOut);
}

TEST_F(SessionFixture, EditsLayOverTheServiceCopyAndKeepAcceptedOverrides)
{
    Json copy = serverSession(kThisSession, 4);
    copy["conflict_overrides"] = Json::array({"session_overlap"});
    copy["calendar_block"] = Json{{"enabled", true}, {"source_id", 3}, {"state", "synced"}};
    storeServerCopy(copy);
    host.drainingFlag = true;
    const WorkSessionOut moved =
        sessions.editWorkSession(kThisSession, timingEdit(draft("2030-01-03T10:00:00Z", "2030-01-03T12:00:00Z")));
    // The projection counts one up from the stored copy: 4 becomes 5.
    EXPECT_EQ(moved.version, 5);
    EXPECT_EQ(moved.conflictOverrides, std::vector<QString>{"session_overlap"});
    ASSERT_TRUE(moved.calendarBlock);
    // Moving the session turns the stored "synced" block back to pending.
    EXPECT_EQ(moved.calendarBlock->state, "pending");
    const WorkSessionOut cancelled = sessions.editWorkSession(kThisSession, cancelEdit());
    EXPECT_EQ(cancelled.state.rawValue(), "cancelled");
    EXPECT_EQ(host.q.size(), 2u);
    // The base is the stored version 4, not the projected 5.
    EXPECT_EQ(*host.q[0].sessionMutation()->baseVersion, 4);
    EXPECT_EQ(sessions.editWorkSession(kThisSession, WorkSessionEdit{}).version, cancelled.version);   // nothing queued
    EXPECT_EQ(host.q.size(), 2u);

    // A task completion releases a session that has not begun; a pending delete of the task hides it.
    host.q = {SyncOp::TaskPatch{kSessionTask, R"({"done":true,"completion_at":"2029-06-01T00:00:00.000000Z"})"}};
    // The queue was replaced, so the earlier move and cancellation are gone. The stored copy still
    // says planned; "released" comes only from the completion laid over it, dated 2029 and so
    // before the 2030 start.
    EXPECT_EQ(sessions.workSession("scopeA", kThisSession)->state.rawValue(), "released");
    host.q.push_back(SyncOp::TaskDelete{kSessionTask});
    EXPECT_FALSE(sessions.workSession("scopeA", kThisSession));
    EXPECT_FALSE(sessions.workSession("scopeB", kThisSession));
}

// Every refusal, what the record says, and what each choice of the status line does.
TEST_F(SessionFixture, RefusalsAndTheirResolutions)
{
    struct Case {
        const char *name;
        bool storedByService;
        std::function<void()> refusal;
        bool keepLocal;
        const char *reason;
        // after resolving: operations left for the session, and the base of the replacement (0: none)
        std::size_t left;
        std::int64_t base;
    };
    // The service is at version 4 while the stored copy below is at 3, so the base of a
    // replacement shows which of the two was used.
    const Json current = serverSession(kThisSession, 4, "2030-01-02T09:00:00.000000Z", "2030-01-02T09:30:00.000000Z");
    const QByteArray stale = QByteArray::fromStdString(
        Json{{"error", "stale_base"}, {"detail", {{"current", current}}}}.dump());
    // The error code is the same as in the stale answer, but this detail names conflicts and
    // carries no current copy.
    const QByteArray scheduling = QByteArray::fromStdString(
        Json{{"error", "stale_base"}, {"detail", {{"reason", "scheduling_conflict"}, {"conflicts", {"session_overlap"}}}}}.dump());
    // For example, keeping the local time after a stale answer leaves one edit based on 4, while
    // scheduling anyway leaves one create with no base, shown as 0. Each give-up leaves nothing
    // queued.
    const std::vector<Case> cases{
        {"changed elsewhere, keep this time", true, [&] { throw ServerError::conflict(stale); }, true, "conflict", 1, 4},
        {"changed elsewhere, use synced time", true, [&] { throw ServerError::conflict(stale); }, false, "conflict", 0, 0},
        {"deleted elsewhere, give up", true, [] { throw ServerError::http(404, "gone"); }, false, "deleted", 0, 0},
        {"create with conflicts, schedule anyway", false, [&] { throw ServerError::conflict(scheduling); }, true, "conflict", 1, 0},
        {"create with conflicts, discard", false, [&] { throw ServerError::conflict(scheduling); }, false, "conflict", 0, 0},
        {"create refused, give up (no loop)", false, [] { throw ServerError::http(422, "no"); }, false, "rejected", 0, 0},
        {"create unavailable", false, [] { throw ServerError::http(405, "no"); }, false, "unavailable", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one session id, so a leftover create would make the next one a
        // duplicate, and a leftover refusal would spoil the count in host.d.
        host.q.clear();
        host.d.clear();
        host.cache.clear();
        host.scripted->script = [&](const QString &call) {
            if (call.startsWith("sendWorkSession"))
                c.refusal();
        };
        if (c.storedByService) {
            storeServerCopy(serverSession(kThisSession, 3));
            sessions.editWorkSession(kThisSession, timingEdit(draft("2030-01-05T10:00:00Z", "2030-01-05T11:00:00Z")));
        } else {
            sessions.createWorkSession(kSessionTask, draft(), kThisSession);
        }
        settle();
        ASSERT_EQ(host.d.size(), 1u);
        // The failure is looked up by the refused operation, not by the session alone.
        const auto failure = WorkSessionRecords::failure(host, *host.d[0].sessionMutation());
        ASSERT_TRUE(failure);
        EXPECT_EQ(workSessionFailureReasonText(failure->reason), c.reason);

        host.drainingFlag = true;   // look at the outbox before anything is sent again
        sessions.resolveWorkSessionConflict(kThisSession, c.keepLocal);
        const auto left = sessions.pendingSessionMutations("scopeA");
        ASSERT_EQ(left.size(), c.left);
        if (c.left) {
            EXPECT_EQ(left[0].baseVersion.value_or(0), c.base);
            // The replacement is a new operation and does not inherit the old refusal.
            EXPECT_FALSE(WorkSessionRecords::failure(host, left[0]));
        }
        if (QString(c.name).contains("schedule anyway")) {
            // The conflict code the service reported travels in the new create's fields.
            EXPECT_TRUE(left[0].fields.contains("session_overlap"));
        }
        if (QString(c.name).contains("deleted")) {
            // Giving up on a session deleted elsewhere also removes its stored copy.
            EXPECT_FALSE(host.cacheData(CacheKind::workSession, "scopeA-" + kThisSession));
        }
        // Sending must be possible again, or the next case would never be refused.
        host.drainingFlag = false;
    }
}

TEST_F(SessionFixture, ResolvingTheSessionBeingSentIsBusy)
{
    host.q = {SyncOp::WorkSession{{"scopeA", kThisSession, kSessionTask, kThisSession, std::nullopt, "{}"}}};
    // Marks the queued create as already on its way; resolving it then is refused and leaves the
    // queue as it was.
    host.inFlight = true;
    EXPECT_EQ(failureOf([&] { sessions.resolveWorkSessionConflict(kThisSession, true); }), Kind::busy);
    EXPECT_EQ(host.q.size(), 1u);
}

TEST(WorkSessionFailureRecord, RoundTripAndConflictReading)
{
    // The conflict set is present but empty, which must survive encoding as something other than
    // an absent set.
    WorkSessionFailure failure{WorkSessionFailure::Reason::conflict, QByteArray("{\"a\":1}"), std::set<QString>{}};
    EXPECT_EQ(WorkSessionFailure::decode(failure.encode()), failure);
    const SyncOp::SessionMutation create{"s", kThisSession, kSessionTask, kThisSession, std::nullopt, "{}"};
    auto conflictsOf = [&](const char *codes) {
        const QByteArray body = QByteArray(R"({"error":"stale_base","detail":{"reason":"scheduling_conflict","conflicts":)") + codes + "}}";
        return WorkSessionRecords::failureFor(create, std::make_exception_ptr(ServerError::conflict(body)), nullptr)
            .schedulingConflicts;
    };
    EXPECT_EQ(conflictsOf(R"(["session_overlap","before_task_start"])"),
              (std::set<QString>{"before_task_start", "session_overlap"}));
    // One unknown code voids the whole list: "session_overlap" is not reported alone.
    EXPECT_FALSE(conflictsOf(R"(["session_overlap","lunch"])"));
    // An empty list is still a readable answer, so it gives an empty set and not an absent one.
    EXPECT_EQ(conflictsOf("[]"), std::set<QString>{});
    // Status 409 raised as a plain HTTP error is a rejection, even though its body names a
    // scheduling conflict; only ServerError::conflict is read as one.
    const auto notConflict = WorkSessionRecords::failureFor(
        create, std::make_exception_ptr(ServerError::http(409, R"({"detail":{"reason":"scheduling_conflict"}})")), nullptr);
    EXPECT_EQ(notConflict.reason, WorkSessionFailure::Reason::rejected);
}
