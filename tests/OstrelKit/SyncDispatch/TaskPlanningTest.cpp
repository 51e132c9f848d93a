// The today list, the cached task lists with pending changes, a task created with its first work
// session, and the day review with its undo, over a real outbox and read cache.

#include "tests/OstrelKit/SyncDispatch/PlanningFixture.h"

#include <QtCore/QThread>

#include <atomic>

TEST_F(PlanningFixture, TodayListFollowsPlannedSessions)
{
    // Task n and its session n.
    const auto taskID = [](int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); };
    // The number is padded to twelve digits, so plan(2, ...) stores a session ending in
    // 000000000002 for the task with the same ending.
    const auto plan = [&](int n, const char *start, const char *end, const char *state = "planned") {
        storeSession(session(QStringLiteral("a1a1a1a1-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')), taskID(n), start,
                             end, state));
    };
    const QString kept = taskID(1), late = taskID(2), ended = taskID(3), cancelled = taskID(4), inverted = taskID(5),
                  done = taskID(6), deleted = taskID(7);
    // Only the first task is in the cached today list, so any other task in the result must have
    // been added from the list of all tasks because of its session.
    writeList("today", Json::array({task(kept)}));
    writeList("all", Json::array({task(kept), task(late), task(late), task(ended), task(cancelled), task(inverted),
                                  task(done, {{"done", true}}), task(deleted)}));
    // Over midnight counts; ending exactly at the start of today, inverted or cancelled does not.
    plan(2, "2030-03-10T23:00:00Z", "2030-03-11T01:00:00Z");
    plan(3, "2030-03-09T22:00:00Z", "2030-03-10T00:00:00Z");
    plan(4, "2030-03-10T13:00:00Z", "2030-03-10T14:00:00Z", "cancelled");
    plan(5, "2030-03-10T14:00:00Z", "2030-03-10T13:00:00Z");
    // Tasks 6 and 7 have the same valid session inside today. The first is left out because its
    // row is done, the second because its delete is waiting in the queue.
    plan(6, "2030-03-10T13:00:00Z", "2030-03-10T14:00:00Z");
    plan(7, "2030-03-10T13:00:00Z", "2030-03-10T14:00:00Z");
    hub->setQueue({SyncOp::TaskDelete{deleted}});

    EXPECT_EQ(ids(hub->taskChanges().todayTasks()), (QStringList{kept, late}));   // appended once
    // The row taken from the list of all tasks is that row, every field kept; an unreadable list
    // of all tasks adds nothing.
    writeList("all", Json::array({task(late, {{"title", "Late \u00e9"}, {"tags", Json::array({"a", "b"})}, {"position", 1.5}, {"repeat", {{"every", 2}, {"unit", "week"}}}})}));
    const Json rebuilt = planning->rebuildTodayList(Json::array({task(kept)}), {});
    ASSERT_EQ(rebuilt.size(), 2u);
    // This comparison also covers the order of the keys, since ordered_json keeps its members as a
    // sequence.
    EXPECT_EQ(rebuilt[1], task(late, {{"title", "Late \u00e9"}, {"tags", Json::array({"a", "b"})}, {"position", 1.5}, {"repeat", {{"every", 2}, {"unit", "week"}}}}));
    cache.write("[{\"id\":", ReadCache::Kind::tasks, QStringLiteral("all"));
    EXPECT_EQ(planning->rebuildTodayList(Json::array({task(kept)}), {}), Json::array({task(kept)}));

    // Without a scope the rebuild keeps the rows it was given. Task x is reconsidered and has no
    // dates, which would take it out of today if a scope were set.
    scope.reset();
    EXPECT_EQ(ids(planning->rebuildTodayList(Json::array({task("x")}), {QStringLiteral("x")})), QStringList{"x"});
}

TEST_F(PlanningFixture, ReconsideredTasksLeaveTodayUnlessTheirDatesOrSessionsKeepThem)
{
    struct Case {
        const char *name;
        Json row;
        bool reconsidered;
        bool stays;
    };
    // The day ends at 2030-03-11T00:00:00Z, exclusive: a defer date of exactly that moment drops
    // the row, while 23:59 keeps it. A readable defer date outranks the due date, so a task due
    // today but deferred to the 12th goes; an unreadable one lets the due date decide. Done rows
    // stay even when reconsidered.
    const Case cases[] = {
        {"not reconsidered, any dates", task("a", {{"defer_until", "2031-01-01T00:00:00Z"}}), false, true},
        {"no dates", task("a"), true, false},
        {"done", task("a", {{"done", true}}), true, true},
        {"deferred to tomorrow 00:00", task("a", {{"defer_until", "2030-03-11T00:00:00Z"}}), true, false},
        {"deferred to 23:59 today", task("a", {{"defer_until", "2030-03-10T23:59:00Z"}}), true, true},
        {"due today, deferred to tomorrow", task("a", {{"due_at", "2030-03-10T09:00:00Z"}, {"defer_until", "2030-03-12T00:00:00Z"}}), true, false},
        {"unreadable defer, due today", task("a", {{"due_at", "2030-03-10T09:00:00Z"}, {"defer_until", "soon"}}), true, true},
        {"no text id", Json{{"id", 7}}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows with a text id all use "a", so this set selects them. The row with the number 7
        // as its id cannot match a set of strings and stays.
        const QSet<QString> reconsidered = c.reconsidered ? QSet<QString>{QStringLiteral("a")} : QSet<QString>{};
        EXPECT_EQ(planning->keepsTaskInToday(c.row, reconsidered, {}), c.stays);
    }
    // The third set holds tasks kept by their sessions. The same undated row that was dropped in
    // the table stays once its id is in it.
    EXPECT_TRUE(planning->keepsTaskInToday(task("a"), {QStringLiteral("a")}, {QStringLiteral("a")}));
}

// Completing or reopening a task leaves the cached task lists, today's among them, and the lists'
// counts to the cache's writer thread: the check is drawn without their reads and writes. A reopened task that
// nothing keeps in today leaves the stored list; a planned one stays.
TEST_F(PlanningFixture, ACompletedOrReopenedTaskIsFoldedIntoCachedListsOnTheWriterThread)
{
    FaultGuard guard;
    // Only kOtherTask has a session today, so after both done tasks are reopened it is the one
    // that keeps its place in the today list.
    storeSession(session(kSession, kOtherTask, "2030-03-10T13:00:00Z", "2030-03-10T14:00:00Z"));
    const Json rows = Json::array({task(kTask, {{"done", true}}), task(kOtherTask, {{"done", true}}), task(kEarlier)});
    writeList("today", rows);
    writeList("all", rows);
    cache.write(R"([{"id":1,"name":"Inbox","open_count":1}])", ReadCache::Kind::taskLists, QStringLiteral("all"));
    const QString cacheFolder = folder.file(QStringLiteral("read-cache"));
    std::atomic<int> writesHere = 0, writesAway = 0;
    QThread *const here = QThread::currentThread();
    // The hook runs on whichever thread is writing, so the counters are atomic. The path test
    // leaves out files outside the cache, such as the outbox, and returning false lets each step
    // go ahead.
    AtomicFileFaults::set([&](const char *step, const QString &tempPath) {
        if (tempPath.startsWith(cacheFolder) && std::string_view(step) == "write")
            ++(QThread::currentThread() == here ? writesHere : writesAway);
        return false;
    });
    hub->queueOp(SyncOp::TaskPatch{kEarlier, encodeFields(Json{{"done", true}})});
    hub->queueOp(SyncOp::TaskPatch{kTask, encodeFields(Json{{"done", false}})});
    hub->queueOp(SyncOp::TaskPatch{kOtherTask, encodeFields(Json{{"done", false}})});
    // The folding happens on another thread, so the pending writes must be finished before the
    // hook is removed and the counters and stored lists are read.
    cache.finishWrites();
    AtomicFileFaults::clear();
    EXPECT_EQ(writesHere, 0);
    // Three cached documents change: the today list, the list of all tasks and the lists' counts.
    // The bound is a minimum because one document may be written more than once.
    EXPECT_GE(writesAway, 3);
    // A list that is not cached parses as null and yields no ids, so the comparison fails instead
    // of the parse throwing.
    const auto stored = [&](const char *list) {
        return Json::parse(cache.data(ReadCache::Kind::tasks, QString::fromLatin1(list)).value_or("null").toStdString());
    };
    // kTask was reopened with no date or session and is gone. kEarlier was just completed and
    // stays, as done rows do.
    EXPECT_EQ(ids(stored("today")), (QStringList{kOtherTask, kEarlier}));
    EXPECT_EQ(ids(stored("all")), (QStringList{kTask, kOtherTask, kEarlier}));
    // The three changes flip every flag, so kEarlier is now the only done row. The open count goes
    // from 1 to 0 with its completion, then to 2 with the two reopened tasks.
    for (const Json &row : stored("all"))
        EXPECT_EQ(row["done"], row["id"] == kEarlier.toStdString()) << row.dump();
    // Counted from the lists as they were before each change: one closed, two opened.
    EXPECT_EQ(cache.data(ReadCache::Kind::taskLists, QStringLiteral("all")).value_or(QByteArray()),
              R"([{"id":1,"name":"Inbox","open_count":2}])");
}

TEST_F(PlanningFixture, CachedListsShowPendingChangesAndUnsentMeetingTasks)
{
    EXPECT_TRUE(hub->taskChanges().allTasks().empty());
    writeList("meeting-m1", Json::array({task("sent", {{"meeting_id", "m1"}})}));
    EXPECT_TRUE(hub->taskChanges().tasks({QStringLiteral("m1")}).empty());   // everything there reached the service

    // The last argument fixes the new task's id, so the expected lists below can name it.
    const TaskOut created = hub->taskChanges().createMeetingTask(QStringLiteral("new"), 1, QStringLiteral("m1"), QStringLiteral("M"),
                                                   std::nullopt, 0, std::nullopt, QStringLiteral("unsent"));
    // The pending task comes ahead of the cached one here, whereas the query over several meetings
    // below returns just the pending one. Meeting m2 has no cached list and adds nothing.
    EXPECT_EQ(ids(hub->taskChanges().meetingTasks(QStringLiteral("m1"))), (QStringList{"unsent", "sent"}));
    EXPECT_EQ(ids(hub->taskChanges().tasks({QStringLiteral("m1"), QStringLiteral("m2")})), QStringList{"unsent"});
    // With no cached list of all tasks the pending create is folded over an empty one.
    cache.remove(ReadCache::Kind::tasks, QStringLiteral("all"));
    EXPECT_EQ(ids(hub->taskChanges().allTasks()), QStringList{created.id});
}

TEST_F(PlanningFixture, CreateTaskQueuesTheTaskBeforeItsFirstSession)
{
    const auto refused = [&](auto &&call) { return failureOf(call); };
    const WorkSessionDraft good{at("2030-03-10T14:00:00Z"), at("2030-03-10T15:00:00Z"), QStringLiteral("UTC"), {}};
    const WorkSessionDraft inverted{at("2030-03-10T15:00:00Z"), at("2030-03-10T14:00:00Z"), QStringLiteral("UTC"), {}};
    // A title of nothing but whitespace, a list id of 0 and a session that ends before it starts
    // are all refused with the same kind.
    EXPECT_EQ(refused([&] { planning->createTask(" \n ", 1, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt); }),
              Kind::invalidSession);
    EXPECT_EQ(refused([&] { planning->createTask("t", 0, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt); }),
              Kind::invalidSession);
    EXPECT_EQ(refused([&] { planning->createTask("t", 1, std::nullopt, inverted, std::nullopt, {}, std::nullopt); }),
              Kind::invalidSession);
    scope.reset();
    // The draft itself is valid here, so the missing scope is the sole reason for the refusal.
    EXPECT_EQ(refused([&] { planning->createTask("t", 1, std::nullopt, good, std::nullopt, {}, std::nullopt); }),
              Kind::signedOut);
    scope = kScope;
    EXPECT_TRUE(hub->queue().empty());

    // The title is stored trimmed. Without a priority the fields carry 0, while a missing due date
    // or recurrence is sent as an explicit null.
    const TaskOut plain = planning->createTask(QStringLiteral("  Plain \n"), 3, std::nullopt, std::nullopt, std::nullopt,
                                               {}, std::nullopt);
    ASSERT_EQ(hub->queue().size(), 1u);
    const Json fields = decodeFields(hub->queue()[0].as<SyncOp::TaskCreate>()->fields);
    EXPECT_EQ(fields["priority"], 0);
    EXPECT_TRUE(fields["due_at"].is_null());
    EXPECT_TRUE(fields["recurrence"].is_null());
    EXPECT_EQ(fields["_retain_on_sync_error"], true);
    EXPECT_EQ(plain.title, "Plain");
    EXPECT_EQ(plain.listID, 3);
    EXPECT_FALSE(plain.done);

    const TaskOut planned = planning->createTask(QStringLiteral("Planned"), 3, at("2030-03-12T17:30:00.5Z"), good, 2,
                                                 {QStringLiteral("x")}, std::nullopt);
    // The queue holds the plain task's create, then the planned task's create, then its session.
    // The session names the task's id, so the create has to come first.
    ASSERT_EQ(hub->queue().size(), 3u);
    EXPECT_EQ(hub->queue()[1].as<SyncOp::TaskCreate>()->id, planned.id);
    // The half second is dropped: 17:30:00.5 is queued as 17:30:00.
    EXPECT_EQ(decodeFields(hub->queue()[1].as<SyncOp::TaskCreate>()->fields)["due_at"], "2030-03-12T17:30:00Z");
    const auto *mutation = hub->queue()[2].sessionMutation();
    ASSERT_TRUE(mutation);
    EXPECT_EQ(mutation->taskID, planned.id);
    // A new session uses its own id as the operation id and has no base version, as there is no
    // earlier version to build on.
    EXPECT_EQ(mutation->operationID, mutation->id);
    EXPECT_FALSE(mutation->baseVersion);
    // The new session counts for today at once.
    EXPECT_TRUE(ids(hub->taskChanges().todayTasks()).contains(planned.id));

    FaultGuard guard;
    // Returning true makes the step fail. Just the outbox files match, so cache writes still work
    // while the queue cannot be saved.
    AtomicFileFaults::set([](const char *, const QString &path) { return path.contains(QLatin1String("pending-ops")); });
    const auto before = hub->queue();
    EXPECT_EQ(refused([&] { planning->createTask("lost", 3, std::nullopt, good, std::nullopt, {}, std::nullopt); }),
              Kind::persistence);
    // The failed save takes back both the task and its session. The task list agrees: it still
    // shows two tasks, Plain and Planned, and not "lost".
    EXPECT_EQ(hub->queue(), before);
    EXPECT_EQ(hub->taskChanges().allTasks().size(), 2u);
}

namespace {

// A task deferred into the reviewed day with a session already over, one still ahead, and another
// task's session overlapping the one ahead.
struct ReviewFixture : PlanningFixture {
    void SetUp() override
    {
        // The base SetUp is called explicitly because this override replaces it; the hub and the
        // planning commands are created there.
        PlanningFixture::SetUp();
        writeList("all", Json::array({task(kTask, {{"defer_until", "2030-03-10T08:00:00.000000Z"}}), task(kOtherTask)}));
        // With the clock at 12:00, the session from 09:00 to 10:00 is over and the one from 15:00
        // to 16:00 is ahead. The blocker runs from 15:30 to 16:30 and overlaps the latter by half
        // an hour.
        storeSession(session(kEarlier, kTask, "2030-03-10T09:00:00.000000Z", "2030-03-10T10:00:00.000000Z"));
        storeSession(session(kSession, kTask, "2030-03-10T15:00:00.000000Z", "2030-03-10T16:00:00.000000Z"));
        storeSession(session(kBlocker, kOtherTask, "2030-03-10T15:30:00.000000Z", "2030-03-10T16:30:00.000000Z"));
    }
};

} // namespace

TEST_F(ReviewFixture, MovingToTheNextDayCancelsWhatIsAheadAndTheUndoRestoresIt)
{
    // The third argument is the task's next start. The end of the day is the earliest moment
    // accepted, as the refusals test shows with one second less.
    const CalendarDayReviewUndo undo = planning->applyDayReview(kTask, day, day.end, now);
    ASSERT_EQ(hub->queue().size(), 2u);
    const Json patch = decodeFields(hub->queue()[0].as<SyncOp::TaskPatch>()->fields);
    EXPECT_EQ(patch["defer_until"], "2030-03-11T00:00:00.000000Z");
    // The patch carries the defer date it replaces, next to the new one.
    EXPECT_EQ(patch["day_review_expected_start"], "2030-03-10T08:00:00.000000Z");
    const auto *cancel = hub->queue()[1].sessionMutation();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->id, kSession);   // the session already over stays
    // The cancel is based on version 1, the version of the stored session.
    EXPECT_EQ(cancel->baseVersion, 1);
    // The undo keeps the session as it stands after the cancel, along with the sessions
    // overlapping it, so that it can later tell whether either has changed.
    ASSERT_EQ(undo.cancelled.size(), 1u);
    EXPECT_EQ(undo.cancelled[0].state.rawValue(), "cancelled");
    ASSERT_EQ(undo.overlaps.size(), 1u);
    EXPECT_EQ(undo.overlaps[0].id, kBlocker);
    EXPECT_EQ(hub->taskChanges().cachedTask(kTask)->deferUntil, day.end);

    // Undoing does not take the first two operations out of the queue. It appends two that reverse
    // them, which brings the queue to four.
    planning->undoDayReview(undo, now);
    ASSERT_EQ(hub->queue().size(), 4u);
    EXPECT_EQ(decodeFields(hub->queue()[2].as<SyncOp::TaskPatch>()->fields)["defer_until"], "2030-03-10T08:00:00.000000Z");
    const auto *replan = hub->queue()[3].sessionMutation();
    ASSERT_TRUE(replan);
    // The base is the version recorded after the cancel, since the undo builds on the cancelled
    // session and not on the one before it.
    EXPECT_EQ(replan->baseVersion, undo.cancelled[0].version);
    // The blocker still overlaps the restored session, so the change must carry the overlap
    // override.
    EXPECT_EQ(decodeFields(replan->fields),
              (Json{{"state", "planned"}, {"conflict_overrides", {{"session_overlap", true}}}}));
    EXPECT_EQ(projected(kSession)->state.rawValue(), "planned");
}

TEST_F(ReviewFixture, RefusalsLeaveTheOutboxAsItWas)
{
    // 23:59:59 still lies inside the reviewed day, so it cannot be the next start.
    EXPECT_EQ(failureOf([&] { planning->applyDayReview(kTask, day, day.end.addingSeconds(-1), now); }), Kind::busy);
    EXPECT_EQ(failureOf([&] { planning->applyDayReview(QStringLiteral("nope"), day, std::nullopt, now); }),
              Kind::missingSession);
    // A session whose queued change failed blocks the whole review.
    const SyncOp::SessionMutation failed{kScope, kSession, kTask, QStringLiteral("op-1"), 1, "{}"};
    // The failed change sits in the deferred list, and its failure record is stored under the
    // operation id op-1, which ties the two together.
    hub->setDeferred({SyncOp::WorkSession{failed}});
    cache.write(WorkSessionFailure{}.encode(), ReadCache::Kind::workSessionFailure,
                WorkSessionRecords::failureID(kScope, failed.operationID));
    EXPECT_EQ(failureOf([&] { planning->applyDayReview(kTask, day, std::nullopt, now); }), Kind::busy);
    // The one operation counted is the deferred change put there above, so none of the three
    // refused reviews added anything.
    EXPECT_EQ(hub->queue().size() + hub->deferred().size(), 1u);
    // With the deferred change gone, the same review is accepted below.
    hub->setDeferred({});

    // Clearing the day: the defer date inside it goes.
    const CalendarDayReviewUndo undo = planning->applyDayReview(kTask, day, std::nullopt, now);
    EXPECT_FALSE(undo.nextStart);
    const std::size_t queued = hub->queue().size();

    struct Case {
        const char *name;
        std::function<void()> change;
        Date when;
    };
    // Each case breaks one condition. At 15:00:01 the session to restore, starting at 15:00, is a
    // second late. A blocker at 15:31 still overlaps but is no longer the one the undo recorded.
    // Version 5 does not match the cancelled session, although its times are the same.
    const Case cases[] = {
        {"a session to restore would start in the past", [] {}, at("2030-03-10T15:00:01Z")},
        {"the blocker moved by a minute, still in the way",
         [&] { storeSession(session(kBlocker, kOtherTask, "2030-03-10T15:31:00.000000Z", "2030-03-10T16:31:00.000000Z")); }, now},
        {"the cancelled session's version changed",
         [&] { storeSession(session(kSession, kTask, "2030-03-10T15:00:00.000000Z", "2030-03-10T16:00:00.000000Z", "planned", 5)); },
         now},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(failureOf([&] { planning->undoDayReview(undo, c.when); }), Kind::busy);
        EXPECT_EQ(hub->queue().size(), queued);
        // Both sessions are put back, so each case starts from the same state and differs in one
        // thing. The same undo is tried again each time, as a refusal does not use it up.
        storeSession(session(kSession, kTask, "2030-03-10T15:00:00.000000Z", "2030-03-10T16:00:00.000000Z"));
        storeSession(session(kBlocker, kOtherTask, "2030-03-10T15:30:00.000000Z", "2030-03-10T16:30:00.000000Z"));
    }
    // The blocker moved clear of it: the undo goes through.
    storeSession(session(kBlocker, kOtherTask, "2030-03-10T18:00:00.000000Z", "2030-03-10T19:00:00.000000Z"));
    // From 18:00 to 19:00 the blocker no longer touches 15:00 to 16:00. A recorded overlap that
    // has disappeared does not stop the undo; one that has changed and still overlaps does.
    planning->undoDayReview(undo, now);
    EXPECT_GT(hub->queue().size(), queued);
}
