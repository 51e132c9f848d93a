/*
 * Runs passes of the OpDispatcher over a FakeHost and checks what stays in the outbox, what was
 * sent and what the user was told. A test fills host.q, the queue, and host.d, the operations set
 * aside, scripts the service's reply, and calls pass(), which starts a drain and waits for its
 * end. A pass takes host.d first and then the queue in order. A passing failure parks it with the
 * head kept; a refusal drops the operation, moves it to host.d or leaves a record in the cache.
 * Back-off and suspension outlast a pass, so the order of calls within a test matters.
 */
#include "tests/support/DispatchFakes.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Sync/OutboxChange.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "OstrelKit/Base/Json.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The observer is declared last and so destroyed first, before the counter that its callback
// increments.
struct DrainFixture : ::testing::Test {
    FakeHost host;
    OpDispatcher dispatcher{host};
    int drained = 0;
    ScopedObserver observer;

    void SetUp() override
    {
        host.dispatcher = &dispatcher;
        // drained counts these posts: one after a pass that emptied the queue, none after a pass
        // that parked.
        observer = ScopedObserver(NotificationCenter::defaultCenter(), OpNotifications::opsDrained(),
                                  [this](const Notification &) { ++drained; });
    }
    // Starts a pass and waits for it to end.
    void pass()
    {
        // Also serves as a bare trigger: during a back-off or a suspension it sends nothing, and
        // the wait still ends.
        host.startDrain();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.draining(); }, 5000));
    }
    // Compares operations by their log text, kind and id, so the fields do not matter and a
    // mismatch is easy to read.
    QStringList kindsOf(const std::vector<SyncOp> &ops)
    {
        QStringList out;
        for (const auto &op : ops)
            out << DispatchRules::logText(op);
        return out;
    }
    // Replaces the whole script, so only the rule set last is in force. The prefix is matched
    // against the text of a call, such as "patchTask:a", and an empty prefix matches every call.
    // Both arguments are copied into the lambda, so temporaries may be passed.
    void failWith(const QString &prefix, std::function<void()> thrower)
    {
        host.scripted->script = [prefix, thrower](const QString &call) {
            if (call.startsWith(prefix))
                thrower();
        };
    }
};

SyncOp taskPatch(const QString &id, const QByteArray &fields = R"({"title":"x"})") { return SyncOp::TaskPatch{id, fields}; }
SyncOp taskCreate(const QString &id, const QByteArray &fields = R"({"title":"x"})") { return SyncOp::TaskCreate{id, fields}; }
// scopeA is the account the tests run under; any other scope makes this an operation of another
// account.
SyncOp event(const QString &op, const QString &scope = QStringLiteral("scopeA"))
{
    return SyncOp::CalendarEvent{{scope, op, R"({"action":"create"})", false}};
}

} // namespace

// "Back online" tells that changes which waited for the service have gone out: only a pass that
// parked on an outage leads to it, never one that parked for a token, a sign-in or an update.
TEST_F(DrainFixture, OnlyChangesParkedByAnOutageAreToldBackOnline)
{
    const struct {
        const char *why;
        std::function<void()> failure;
        bool told;
    } cases[] = {
        {"no connection", [] { throw URLError(URLError::timedOut); }, true},
        {"the service down", [] { throw ServerError::http(503, QStringLiteral("down")); }, true},
        {"a token to renew", [] { throw ServerError::http(401, QStringLiteral("expired")); }, false},
        {"an update to install", [] { throw ServerError::http(426, QStringLiteral("update")); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        host.notices.clear();
        host.q = {taskPatch("a")};
        failWith(QStringLiteral("patchTask:a"), c.failure);
        pass();
        ASSERT_TRUE(host.parkedFlag);
        // Nothing is said while the change still waits; the notice belongs to the later pass that
        // delivers it.
        EXPECT_TRUE(host.notices.isEmpty());
        host.scripted->script = [](const QString &) {};
        // retryNow() and not pass(): the 426 row has put the head into a back-off, during which an
        // ordinary trigger sends nothing.
        dispatcher.retryNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.draining(); }, 5000));
        ASSERT_TRUE(host.q.empty() && host.d.empty());
        EXPECT_FALSE(host.parkedFlag);
        EXPECT_EQ(host.notices, c.told ? QStringList{"Back online: Offline changes saved."} : QStringList{});
    }
}

TEST_F(DrainFixture, SendsDeferredFirstThenQueueOneAtATimeAndPostsDrainedOnce)
{
    host.d = {taskPatch("a"), taskPatch("b")};
    host.q = {taskPatch("c")};
    // The state that an outage leaves behind. It is set by hand because the notice is given only
    // to a pass that follows one.
    host.parkedFlag = true;
    host.offlineFlag = true;
    pass();
    EXPECT_EQ(host.scripted->calls.size(), 3);
    EXPECT_TRUE(host.scripted->calls[0].startsWith("patchTask:a"));
    EXPECT_TRUE(host.scripted->calls[1].startsWith("patchTask:b"));
    EXPECT_TRUE(host.scripted->calls[2].startsWith("patchTask:c"));
    EXPECT_TRUE(host.q.empty());
    EXPECT_FALSE(host.parkedFlag);
    EXPECT_EQ(host.notices, QStringList{"Back online: Offline changes saved."});
    // One post for the whole pass, not one for each operation or each of the two lists.
    EXPECT_EQ(drained, 1);
}

TEST_F(DrainFixture, PassingFailureParksTheHeadAndPostsNothing)
{
    host.q = {taskPatch("a"), taskPatch("b")};
    failWith("patchTask:a", [] { throw ServerError::http(503, "down"); });
    pass();
    // Only a is tried. Sending b past it would break the order of the queue.
    EXPECT_EQ(host.scripted->calls.size(), 1);
    EXPECT_EQ(host.q.size(), 2u);
    EXPECT_TRUE(host.parkedFlag);
    // The mark has to go although the head stays, or the operation would still count as being sent
    // and later changes to the outbox would spare it.
    EXPECT_FALSE(host.inFlight);
    EXPECT_EQ(drained, 0);
    EXPECT_TRUE(host.notices.isEmpty());
}

// Every ending of a failed send, per kind: what stays, what goes, what the user is told.
TEST_F(DrainFixture, FailedSendOutcomesPerKind)
{
    struct Case {
        const char *name;
        SyncOp op;
        std::function<void()> thrower;
        const char *expect;   // "delivered", "parked", "dropped", "kept", "recorded"
    };
    // The failure decides first, then the kind. A 404 on a patch or a delete means that the target
    // is already gone, so the work is done; on a create or a tag change it is a refusal. A 409 is
    // a conflict only with stale_base. A cancelled request does not tell whether the service took
    // the change, so it stays queued. A refused task create is dropped unless its fields carry
    // _retain_on_sync_error, and calendar writes and work sessions leave a record.
    const std::vector<Case> cases{
        {"503", taskPatch("t"), [] { throw ServerError::http(503, "x"); }, "parked"},
        {"401", taskPatch("t"), [] { throw ServerError::http(401, "x"); }, "parked"},
        {"403", taskPatch("t"), [] { throw ServerError::http(403, "x"); }, "parked"},
        {"426", taskPatch("t"), [] { throw ServerError::http(426, "x"); }, "parked"},
        {"timeout", taskPatch("t"), [] { throw URLError(URLError::timedOut); }, "parked"},
        {"connectivity", taskCreate("t"), [] { throw ServerError::connectivity({}, "offline"); }, "parked"},
        {"own cancellation keeps a note patch", SyncOp::NotePatch{"n", "{}"}, [] { throw CancelledError(); }, "parked"},
        {"url cancel keeps a work session", SyncOp::WorkSession{{"scopeA", "s", "t", "o", 2, "{}"}}, [] { throw URLError(URLError::cancelled); }, "parked"},
        {"404 patch is done", taskPatch("t"), [] { throw ServerError::http(404, "gone"); }, "delivered"},
        {"404 note delete is done", SyncOp::NoteDelete{"n", false}, [] { throw ServerError::http(404, "gone"); }, "delivered"},
        {"404 list delete is done", SyncOp::TaskListDelete{5}, [] { throw ServerError::http(404, "gone"); }, "delivered"},
        {"404 create refuses", taskCreate("t"), [] { throw ServerError::http(404, "gone"); }, "dropped"},
        {"404 tag change refuses", SyncOp::TaskTagChange{"a", std::nullopt}, [] { throw ServerError::http(404, "gone"); }, "dropped"},
        {"422 refuses", taskPatch("t"), [] { throw ServerError::http(422, "bad"); }, "dropped"},
        {"409 without stale_base refuses", taskPatch("t"), [] { throw ServerError::http(409, "busy"); }, "dropped"},
        {"retained create is kept", taskCreate("t", R"({"title":"x","_retain_on_sync_error":true})"), [] { throw ServerError::http(422, "bad"); }, "kept"},
        {"preparation create is kept", SyncOp::PreparationCreate{"p", "occ", "body"}, [] { throw ServerError::http(422, "bad"); }, "kept"},
        {"calendar write gets a record", event("op1"), [] { throw ServerError::http(422, "bad"); }, "recorded"},
        {"work session gets a record", SyncOp::WorkSession{{"scopeA", "s", "t", "o", 2, "{}"}}, [] { throw ServerError::http(422, "x"); }, "recorded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.q = {c.op};
        host.d.clear();
        host.notices.clear();
        host.reported.clear();
        host.cache.clear();
        host.parkedFlag = false;
        // The dispatcher remembers a back-off, for instance from the 426 row, and would otherwise
        // send nothing for the next one.
        dispatcher.reset();
        failWith("", c.thrower);
        pass();
        const QString expect = c.expect;
        if (expect == "parked") {
            EXPECT_EQ(host.q.size(), 1u);
            EXPECT_TRUE(host.parkedFlag);
        } else if (expect == "delivered") {
            EXPECT_TRUE(host.q.empty() && host.d.empty());
            EXPECT_TRUE(host.notices.isEmpty());
        } else if (expect == "dropped") {
            EXPECT_TRUE(host.q.empty() && host.d.empty());
            ASSERT_EQ(host.notices.size(), 1);
            EXPECT_TRUE(host.notices[0].startsWith("A change couldn't sync"));
        } else if (expect == "kept") {
            EXPECT_TRUE(host.q.empty());
            // A kept operation moves from the queue to host.d, where later passes try it again
            // without blocking what follows.
            EXPECT_EQ(host.d.size(), 1u);
            EXPECT_EQ(host.notices.size(), 1);
        } else {
            EXPECT_TRUE(host.q.empty());
            EXPECT_EQ(host.d.size(), 1u);
            // No notice here, because the reason for the refusal is in the cached record.
            EXPECT_TRUE(host.notices.isEmpty());
            EXPECT_FALSE(host.cache.empty());
        }
    }
}

TEST_F(DrainFixture, KeptCreateIsToldOnceAndHoldsItsPatchBack)
{
    // The patch cannot go out before its task exists at the service, so it moves to host.d behind
    // the create without being sent. The tag change concerns neither of them and is delivered.
    host.q = {taskCreate("t", R"({"_retain_on_sync_error":true})"), taskPatch("t"), SyncOp::TaskTagChange{"a", "b"}};
    failWith("createTask", [] { throw ServerError::http(422, "bad"); });
    pass();
    EXPECT_EQ(kindsOf(host.d), (QStringList{"taskCreate(t)", "taskPatch(t)"}));
    EXPECT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.scripted->calls.last().startsWith("changeTaskTag"));
    pass();
    EXPECT_EQ(host.notices.size(), 1);   // not told twice
    // Without a script calls succeed, so the create and then its patch leave host.d.
    host.scripted->script = nullptr;
    pass();
    EXPECT_TRUE(host.d.empty());
    // The reported mark is what a delivered create must not leave behind.
    EXPECT_TRUE(host.reported.empty());
}

TEST_F(DrainFixture, CalendarRecordWordsAndHoldingOfLaterWritesOfTheSameOperation)
{
    // A 409 with stale_base is recorded as a conflict and a 422 as rejected. A 400 and an
    // exception that did not come from the server both end as unavailable.
    const std::vector<std::pair<std::function<void()>, QByteArray>> words{
        {[] { throw ServerError::conflict(R"({"detail":"stale_base"})"); }, "conflict"},
        {[] { throw ServerError::http(422, "x"); }, "rejected"},
        {[] { throw ServerError::http(400, "x"); }, "unavailable"},
        {[] { throw std::runtime_error("odd"); }, "unavailable"},
    };
    for (const auto &[thrower, word] : words) {
        host.cache.clear();
        host.d.clear();
        host.scripted->calls.clear();
        host.q = {event("op1"), event("op1"), taskPatch("t")};
        // The second write shares the operation id of the first but is a cancel. Once the create
        // has failed, the cancel is set aside unsent: two entries in host.d, one call. The task
        // patch has another target and is not held with them.
        host.q[1] = SyncOp::CalendarEvent{{"scopeA", "op1", R"({"action":"cancel"})", false}};
        failWith("sendCalendarEvent", thrower);
        pass();
        EXPECT_EQ(host.cache[FakeHost::key(CacheKind::calendarEventFailure, "scopeAop1")], word);
        EXPECT_EQ(host.d.size(), 2u);
        EXPECT_EQ(host.scripted->calls.filter("sendCalendarEvent").size(), 1);
    }
}

TEST_F(DrainFixture, OperationsOfAnotherAccountWaitWithoutARequest)
{
    // scopeB is not the signed-in account. Sending these now would put the changes into the wrong
    // account, so neither may cause a request.
    host.q = {event("op1", "scopeB"), SyncOp::InvitationEmail{"scopeB", "c", "e@x", "r1"}, taskPatch("t")};
    pass();
    EXPECT_EQ(host.d.size(), 1u);   // the write is set aside
    EXPECT_EQ(host.q.size(), 2u);   // the invitation parks the pass, the patch waits behind it
    EXPECT_TRUE(host.scripted->calls.isEmpty());
}

TEST_F(DrainFixture, ResetDuringADeliveryLeavesTheOutboxAlone)
{
    host.q = {taskPatch("a")};
    // Holds the answer back for 50 ms, which leaves time for the reset while the patch is in
    // flight.
    host.scripted->holdMs = 50;
    host.startDrain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.scripted->calls.isEmpty(); }));
    const int persisted = host.persists;
    // A new generation makes the running pass outdated: when its answer arrives it must neither
    // remove the operation nor persist anything, since the outbox may belong to a new state by
    // then.
    ++host.gen;   // the hub's reset
    host.drainingFlag = false;
    host.inFlight = false;
    // Well beyond the 50 ms hold, so the late answer has come in before the checks.
    QTest::qWait(150);
    EXPECT_EQ(host.q.size(), 1u);
    EXPECT_EQ(host.persists, persisted);
    EXPECT_EQ(drained, 0);
}

TEST_F(DrainFixture, NotePatchConflictGoesAgainstTheServicesVersionNotBlind)
{
    host.q = {SyncOp::NotePatch{"n", R"({"title":"Mine"})"}};
    host.bases[FakeHost::doc(server::SaveKind::note, "n")] = "old";
    int sends = 0;
    host.scripted->script = [&](const QString &call) {
        // The counter moves only on patchNote calls, so the first send meets the conflict and the
        // second is accepted.
        if (call.startsWith("patchNote") && sends++ == 0)
            throw ServerError::conflict(R"({"error":"stale_base","detail":{"current":{"id":"n","updated_at":"now"}}})");
    };
    pass();
    ASSERT_EQ(host.scripted->calls.size(), 2);
    // The repeat happens within the same pass and uses "now", the updated_at of the current copy
    // inside the conflict, and not the stored base "old".
    EXPECT_TRUE(host.scripted->calls[1].contains("base=now"));
    EXPECT_TRUE(host.q.empty());

    // Without the service's copy there is nothing safe to send against: refused, not overwritten.
    host.q = {SyncOp::NotePatch{"n", R"({"title":"Mine"})"}};
    host.scripted->calls.clear();
    host.scripted->script = [](const QString &) { throw ServerError::conflict(R"({"error":"stale_base"})"); };
    pass();
    EXPECT_EQ(host.scripted->calls.size(), 1);
    EXPECT_FALSE(host.scripted->calls[0].contains("base=none"));
}

TEST_F(DrainFixture, RefusedNoteCreateKeepsItsTypedTextAsALocalCopy)
{
    host.q = {SyncOp::NoteCreate{"n"}};
    // Stands for text typed into the note and still waiting to be saved. When the create is
    // refused, the text has to end up in preserved.
    host.queuedSaves.insert(FakeHost::doc(server::SaveKind::note, "n"));
    failWith("createNote", [] { throw ServerError::http(404, "nope"); });
    pass();
    EXPECT_TRUE(host.q.empty());
    EXPECT_TRUE(host.preserved.count(FakeHost::doc(server::SaveKind::note, "n")));
    EXPECT_FALSE(host.flushed.count(FakeHost::doc(server::SaveKind::note, "n")));   // never sent to a note that is not there
}

TEST_F(DrainFixture, RefusedHeadBacksOffVisiblyAndCanBeDiscarded)
{
    std::int64_t now = 1000000;
    // A clock of the test's own, captured by reference, so that moving now steps through the
    // back-off without real waiting.
    dispatcher.setClock([&] { return now; });
    host.q = {taskPatch("a"), taskPatch("b")};
    failWith("patchTask:a", [] { throw ServerError::http(426, "upgrade"); });
    pass();
    ASSERT_TRUE(dispatcher.blocked());
    EXPECT_EQ(dispatcher.blocked()->attempts, 1);
    // The first refusal waits 30 seconds and the second 60. Starting at 1000000 the retry is due
    // at 1030000; now then moves to 1030001, one millisecond past that, and the next retry is due
    // at 1090001.
    EXPECT_EQ(dispatcher.blocked()->retryAtMs, now + 30000);

    // Triggers during the back-off send nothing.
    host.scripted->calls.clear();
    pass();
    EXPECT_TRUE(host.scripted->calls.isEmpty());

    now += 30001;
    pass();
    EXPECT_EQ(dispatcher.blocked()->attempts, 2);
    EXPECT_EQ(dispatcher.blocked()->retryAtMs, now + 60000);

    // A discard that cannot be written keeps the refused change where it was.
    host.failPersist = true;
    // The removal counts only once it is on disk. If it were done in memory alone, the change
    // would come back at the next start although the user had discarded it.
    EXPECT_FALSE(dispatcher.discardBlockedHead());
    EXPECT_EQ(host.q, (std::vector<SyncOp>{taskPatch("a"), taskPatch("b")}));
    EXPECT_TRUE(dispatcher.blocked());
    host.failPersist = false;

    EXPECT_TRUE(dispatcher.discardBlockedHead());
    // The discard starts a pass by itself: the test gives no further trigger, and b is sent all
    // the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.draining(); }));
    EXPECT_FALSE(dispatcher.blocked());
    EXPECT_TRUE(host.q.empty());
    EXPECT_TRUE(host.scripted->calls.last().startsWith("patchTask:b"));
}

TEST_F(DrainFixture, AnOutboxChangeThatCannotBeWrittenLeavesBothListsAsTheyWere)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the write fails" : "written");
        host.q = {taskPatch("a"), taskPatch("b")};
        host.d = {taskCreate("c")};
        host.failPersist = fails;
        const int persists = host.persists;
        // Both lists are replaced by a single write. If it fails, both get their old content back,
        // so memory and disk do not drift apart.
        EXPECT_EQ(replaceOutboxDurably(host, {taskPatch("b")}, {}), !fails);
        // A failed write is counted too, so the counter shows one attempt in either case.
        EXPECT_EQ(host.persists, persists + 1);
        EXPECT_EQ(host.q, fails ? (std::vector<SyncOp>{taskPatch("a"), taskPatch("b")}) : std::vector<SyncOp>{taskPatch("b")});
        EXPECT_EQ(host.d, fails ? std::vector<SyncOp>{taskCreate("c")} : std::vector<SyncOp>{});
    }
}

// Forgetting a task's work sessions drops only that task's changes in that scope, never the one whose
// answer is still coming, and changes nothing when the outbox cannot be written.
TEST_F(DrainFixture, ForgettingATasksWorkSessionsDropsOnlyItsChangesAndOnlyDurably)
{
    // s0 stands at the head of the queue, and that is the operation the inFlight flag refers to.
    const SyncOp mineInFlight = SyncOp::WorkSession{{"scopeA", "s0", "T", "o0", 1, "{}"}};
    const SyncOp mine = SyncOp::WorkSession{{"scopeA", "s1", "T", "o1", 1, "{}"}};
    const SyncOp mineDeferred = SyncOp::WorkSession{{"scopeA", "s2", "T", "o2", 1, "{}"}};
    const SyncOp otherTask = SyncOp::WorkSession{{"scopeA", "s3", "U", "o3", 1, "{}"}};
    const SyncOp otherScope = SyncOp::WorkSession{{"scopeB", "s4", "T", "o4", 1, "{}"}};
    // droppedOps names the set-aside changes before the queued ones, o2 and then o0 and o1, the
    // same order in which a pass takes the two lists. With the head in flight, o0 is missing from
    // it and stays queued.
    const struct {
        const char *why;
        bool inFlight;
        bool fails;
        std::vector<SyncOp> queue, deferred;
        QStringList droppedOps;
    } cases[] = {
        {"nothing in flight", false, false, {otherTask}, {otherScope}, {"o2", "o0", "o1"}},
        {"the head in flight", true, false, {mineInFlight, otherTask}, {otherScope}, {"o2", "o1"}},
        {"the write fails", false, true, {mineInFlight, otherTask, mine}, {mineDeferred, otherScope}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        host.q = {mineInFlight, otherTask, mine};
        host.d = {mineDeferred, otherScope};
        host.inFlight = c.inFlight;
        host.failPersist = c.fails;
        const auto dropped = dropWorkSessionChanges(host, QStringLiteral("scopeA"), QStringLiteral("T"));
        // No value means that the outbox could not be written, which the caller can tell apart
        // from an empty list of dropped changes.
        ASSERT_EQ(dropped.has_value(), !c.fails);
        QStringList ops;
        for (const auto &m : dropped.value_or(std::vector<SyncOp::SessionMutation>{}))
            ops << m.operationID;
        EXPECT_EQ(ops, c.droppedOps);
        EXPECT_EQ(host.q, c.queue);
        EXPECT_EQ(host.d, c.deferred);
    }
    host.inFlight = false;
    host.failPersist = false;
}

TEST_F(DrainFixture, ConnectivityFailuresDoNotBackOff)
{
    host.q = {taskPatch("a")};
    failWith("patchTask", [] { throw ServerError::connectivity({}, "offline"); });
    pass();
    // A missing connection says nothing against the change itself, so no attempt is counted and
    // the next trigger may send at once, unlike after a 426.
    EXPECT_FALSE(dispatcher.blocked());
}

TEST_F(DrainFixture, TaskDeleteForgetsTheTasksWorkSessions)
{
    host.q = {SyncOp::TaskDelete{"T"}};
    host.d = {SyncOp::WorkSession{{"scopeA", "s1", "T", "o1", 1, "{}"}}};
    // Work session keys join scope and operation id with a hyphen; the calendar failure keys above
    // have none.
    host.cache[FakeHost::key(CacheKind::workSessionFailure, "scopeA-o1")] = R"({"reason":"rejected"})";
    failWith("sendWorkSession", [] { throw ServerError::http(503, "x"); });
    // A 404 means that the task is already gone, so the delete counts as done and the clearing up
    // after it must happen just as after a success.
    failWith("deleteTask", [] { throw ServerError::http(404, "gone"); });
    pass();
    EXPECT_TRUE(host.q.empty());
    EXPECT_TRUE(host.d.empty());
    // The failure record has to go together with the change it describes, or it would be left for
    // a work session that no longer exists.
    EXPECT_FALSE(host.cache.count(FakeHost::key(CacheKind::workSessionFailure, "scopeA-o1")));
}

TEST_F(DrainFixture, ReorderWithoutItsEndpointBecomesOnePatchPerTask)
{
    host.q = {SyncOp::TaskReorder{{"x", "y"}, true}};
    // A 405 is taken as a service without this endpoint, so the order goes out as single patches
    // numbered from 1: x gets 1 and y gets 2. With the refused reorder that makes three calls.
    failWith("reorderTasks", [] { throw ServerError::http(405, "no"); });
    pass();
    ASSERT_EQ(host.scripted->calls.size(), 3);
    EXPECT_TRUE(host.scripted->calls[1].contains(R"({"today_sort_order":1})"));
    EXPECT_TRUE(host.scripted->calls[2].contains(R"({"today_sort_order":2})"));
    EXPECT_TRUE(host.q.empty());
}

TEST_F(DrainFixture, DeliveryValuesPerKind)
{
    // Six operations and only three calls. The category change with empty fields, the patch of a
    // list that still has a negative temporary id and the empty reorder ask for nothing and are
    // finished without a request. "deleted" holds a text and not true, so that change goes out as
    // a rename.
    host.q = {taskCreate("t", R"({"title":"Buy"})"), SyncOp::VocabTermCreate{"v", "{}"},
              SyncOp::NoteCategoryChange{"c", R"({"deleted":"yes","name":"Work"})"},
              SyncOp::NoteCategoryChange{"c", "{}"}, SyncOp::TaskListPatch{-3, "{}"}, SyncOp::TaskReorder{{}, false}};
    pass();
    EXPECT_EQ(host.scripted->calls,
              (QStringList{"createTask:t title=Buy list=0 priority=none", "createVocabTerm:v /term/manual",
                           "renameNoteCategory:c=Work"}));
    EXPECT_TRUE(host.q.empty());
    // A create leaves a base behind, so the next edit of the task can be sent against a known
    // version.
    EXPECT_EQ(host.bases[FakeHost::doc(server::SaveKind::taskDetail, "t")], "t1");
}

TEST_F(DrainFixture, TaskListCreateRemapsLaterOperationsAndTellsThePages)
{
    QVariantMap info;
    ScopedObserver remapped(NotificationCenter::defaultCenter(), OpNotifications::taskListRemapped(),
                            [&](const Notification &n) { info = n.userInfo; });
    // -7 is the temporary id of the new list. It appears inside the JSON fields of the task create
    // and as a plain member of the delete, and both must be rewritten to the real id.
    host.q = {SyncOp::TaskListCreate{-7, "k", "List", "i", std::nullopt}, taskCreate("t", R"({"list_id":-7})"),
              SyncOp::TaskListDelete{-7}};
    host.scripted->script = [](const QString &call) {
        // The colon ends the name of the call, so that only task creates fail. The 503 stops the
        // pass there and leaves the rewritten operations in the queue to be looked at.
        if (call.startsWith("createTask:"))
            throw ServerError::http(503, "x");
    };
    pass();
    ASSERT_EQ(host.q.size(), 2u);
    EXPECT_EQ(*host.q[0].as<SyncOp::TaskCreate>(), (SyncOp::TaskCreate{"t", R"({"list_id":42})"}));
    EXPECT_EQ(*host.q[1].as<SyncOp::TaskListDelete>(), (SyncOp::TaskListDelete{42}));
    // Pages that still hold the temporary id need both numbers to replace it.
    EXPECT_EQ(info.value("temp").toLongLong(), -7);
    EXPECT_EQ(info.value("real").toLongLong(), 42);
}

TEST_F(DrainFixture, DroppedOperationsAreLoggedByKindAndIdOnly)
{
    // The title is the user's own text, just like the address in the invitation below, and neither
    // may reach a log.
    const SyncOp op = SyncOp::NotePatch{"n1", R"({"title":"Private diary"})"};
    EXPECT_EQ(DispatchRules::logText(op), "notePatch(n1)");
    EXPECT_FALSE(DispatchRules::logText(SyncOp::InvitationEmail{"s", "CODE", "a@b.c", "r"}).contains("a@b.c"));
}

// Signed out mid-pass: the answer in flight is settled, nothing after it is sent, parked or
// dropped; signing in again sends the rest without waiting for another trigger.
TEST_F(DrainFixture, SuspendedPassStopsAfterItsHeadAndResumesOnSignIn)
{
    host.q = {taskPatch("a"), taskPatch("b"), taskPatch("c")};
    host.scripted->holdMs = 50;
    host.startDrain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.scripted->calls.isEmpty(); }));
    // Comes while the answer for a is held back for 50 ms, so exactly one operation is in flight.
    dispatcher.setSuspended(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.draining(); }, 5000));
    EXPECT_EQ(host.scripted->calls.size(), 1);
    // a is gone because its answer was still taken in, while b and c keep their order. Leaving a
    // in the queue would send it a second time after the next sign-in.
    EXPECT_EQ(kindsOf(host.q), kindsOf({taskPatch("b"), taskPatch("c")}));
    EXPECT_FALSE(host.parkedFlag);
    EXPECT_FALSE(host.inFlight);

    pass();   // a trigger while signed out sends nothing
    EXPECT_EQ(host.scripted->calls.size(), 1);
    EXPECT_EQ(host.q.size(), 2u);

    dispatcher.setSuspended(false);
    // Waits for the empty queue as well, since draining() could also be false in the moment before
    // the resumed pass begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.q.empty() && !host.draining(); }, 5000));
    EXPECT_EQ(host.scripted->calls.size(), 3);
    // Only the last pass emptied the queue, so the suspended one and the ignored trigger posted
    // nothing.
    EXPECT_EQ(drained, 1);
}

// An import part with assets: each asset is uploaded once over all attempts, its local links
// (exact case only) become the stored references, and the service gets the rewritten command
// without assets. The receipt is kept; a receipt for another batch refuses the part.
TEST_F(DrainFixture, ContentImportUploadsEachAssetOnceAndSendsTheRewrittenCommand)
{
    const auto asset = [](const char *id, const char *kind, const char *file) {
        return SyncOp::ImportAsset{id, file, kind, "application/octet-stream", std::nullopt};
    };
    SyncOp::ImportMutation part{"scopeA", "batch-1", {asset("i1", "image", "a.png"), asset("d1", "document", "b.pdf")}, "op-1",
                                R"({"operation_id":"op-1","action":"import","label":"L","items":[)"
                                R"({"body":"ostrel-import://image-i1 twice ostrel-import://image-i1 not OSTREL-IMPORT://image-i1"},)"
                                R"({"title":"T","body":"ostrel-import://document-d1"}]})",
                                QStringLiteral("staging-9")};
    // The staged files are found by the part's staging name and the asset id, with the file
    // extension as the value.
    host.staged = {{"staging-9/i1", "png"}, {"staging-9/d1", "pdf"}};
    host.q = {SyncOp::ContentImport{part}};
    // The connection goes after the first of the two uploads.
    failWith("uploadMedia:b.pdf", [] { throw ServerError::connectivity({}, "offline"); });
    pass();
    // sendImport is missing here: the command can be rewritten only when the stored reference of
    // each asset is known.
    EXPECT_EQ(host.scripted->calls, QStringList({"uploadMedia:a.png", "uploadMedia:b.pdf"}));
    EXPECT_EQ(host.q.size(), 1u);
    // The key is made of scope, batch, kind and asset id. This saved reference is what lets the
    // next pass skip the first upload.
    EXPECT_EQ(host.cacheData(CacheKind::importAsset, "scopeAbatch-1imagei1"), QByteArray("ostrel-remote://stored-a.png"));

    host.scripted->script = {};
    host.scripted->calls.clear();
    pass();
    // a.png is not uploaded again; the pass goes on with the asset that failed and then sends the
    // command.
    EXPECT_EQ(host.scripted->calls, QStringList({"uploadMedia:b.pdf", "sendImport:op-1"}));
    EXPECT_TRUE(host.q.empty());
    ASSERT_EQ(host.scripted->sentImports.size(), 1u);
    const server::ImportMutation &sent = host.scripted->sentImports[0];
    EXPECT_FALSE(sent.assetBatchID);
    // Parsed before comparing, because a rewritten command need not match the queued text byte for
    // byte. The command without assets further down must.
    const auto command = nlohmann::json::parse(sent.fields.toStdString());
    EXPECT_EQ(command["items"][0]["body"], "ostrel-remote://stored-a.png twice ostrel-remote://stored-a.png not OSTREL-IMPORT://image-i1");
    EXPECT_EQ(command["items"][1]["body"], "ostrel-remote://stored-b.pdf");
    EXPECT_EQ(command["items"][1]["title"], "T");
    EXPECT_EQ(command["label"], "L");
    EXPECT_TRUE(host.cacheData(CacheKind::importReceipt, "scopeAbatch-1"));
    EXPECT_EQ(host.importRevision, 1);
    // Text extraction starts for images and documents on every attempt that reaches them.
    EXPECT_EQ(host.indexed.size(), 3u);
    EXPECT_EQ(host.indexed.back(), std::make_pair(QString("d1"), QString("ostrel-remote://stored-b.pdf")));

    // Without assets the command goes as queued; the receipt's id may differ in case only.
    const QByteArray plain = R"({"operation_id":"op-2","action":"import","label":"L","items":[]})";
    host.q = {SyncOp::ContentImport{{"scopeA", "Batch-2", {}, "op-2", plain, std::nullopt}}};
    host.scripted->receiptID = "BATCH-2";
    pass();
    EXPECT_TRUE(host.q.empty());
    EXPECT_EQ(host.scripted->sentImports.back().fields, plain);

    // A receipt for another batch, or a staged file that is gone, refuses the part for good.
    host.scripted->receiptID = "other";
    host.q = {SyncOp::ContentImport{{"scopeA", "batch-3", {}, "op-3", plain, std::nullopt}}};
    pass();
    // Failures are filed under the operation id, whereas the receipt above is filed under the
    // batch.
    EXPECT_TRUE(host.cacheData(CacheKind::importFailure, "scopeAop-3"));
    // No staged file is listed for the id "gone", and the part has no staging name either.
    host.q = {SyncOp::ContentImport{{"scopeA", "batch-4", {asset("gone", "image", "c.png")}, "op-4", plain, std::nullopt}}};
    const int sends = host.scripted->calls.size();
    pass();
    EXPECT_TRUE(host.cacheData(CacheKind::importFailure, "scopeAop-4"));
    // The missing file is noticed before any request, so the part is refused with neither an
    // upload nor an import sent.
    EXPECT_EQ(host.scripted->calls.size(), sends);
}
