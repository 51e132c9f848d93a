// Changes made while the service cannot be reached survive a restart and reach the service when
// it can be reached again, through the real outbox and drain; the pages hear "ostrel.opsDrained".

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"
#include "OstrelKit/Sync/SyncBridges.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <utility>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The hub gets this value as its session scope, and the tests use the same value to look up work
// sessions and the "list:scope-a" cache entry. If the two sides differed, those lookups would
// search under another scope.
const QString kScope = QStringLiteral("scope-a");   // what the fake planning neighbour reports

// One life of the client's write path over a folder: what a restart builds from disk.
struct Life {
    // Declaration order matters: members are destroyed in reverse, so the dispatcher goes before
    // the hub it refers to, and both hubs go before the cache and transport that their callbacks
    // reach through raw pointers.
    std::unique_ptr<ServerClient> transport = std::make_unique<ServerClient>();
    std::unique_ptr<ReadCache> cache;
    std::unique_ptr<OpHub> hub;
    std::unique_ptr<SaveHub> saves;
    std::unique_ptr<OpHubDispatch> dispatch;

    // The folder is the sole input, so two lives built one after the other over the same folder
    // have nothing but its files in common. That is what makes a second Life stand for a restart.
    explicit Life(const QString &folder)
    {
        cache = std::make_unique<ReadCache>(folder + QStringLiteral("/read-cache"));
        ReadCache *c = cache.get();
        const SyncTransport *t = transport.get();
        // The two hubs need each other, but one has to be built first. The operation hub gets a
        // callback that reads this shared slot, which holds null until the save hub exists and is
        // stored in it. The callback keeps its own shared pointer, so the slot outlives this
        // constructor.
        auto savesSlot = std::make_shared<SaveHub *>(nullptr);
        OpHub::Environment ops;
        ops.directory = folder;
        ops.readCache = [c] { return c; };
        ops.transport = [t] { return t; };
        ops.saveHub = [savesSlot] { return *savesSlot; };
        ops.sessionScope = [] { return std::optional<QString>(kScope); };
        hub = std::make_unique<OpHub>(std::move(ops));
        OpHub *h = hub.get();
        SaveHub::Environment env;
        env.directory = folder;
        env.readCache = [c] { return c; };
        env.opHub = [h] { return h; };
        env.transport = [t] { return t; };
        saves = std::make_unique<SaveHub>(std::move(env));
        *savesSlot = saves.get();
        // Built last, because it takes a reference to a finished hub, and through it the slot
        // already leads to the save hub.
        dispatch = std::make_unique<OpHubDispatch>(*hub);
    }
    // A change can wait in the queue or among the deferred ones, and a pass may still be running
    // when both are empty, so all three conditions are needed before a test may conclude that
    // everything was dealt with.
    bool idle() const { return hub->queue().empty() && hub->deferred().empty() && !hub->draining(); }
};

// Tests keep their Life in a local variable, which is destroyed before the fixture's members, so
// the service and the folder are still there when a life ends.
struct OfflineFixture : ::testing::Test {
    ServerTestBed bed;
    TempFolder folder{false};
    // Counts notifications over the whole test, across restarts. A test that wants proof of a
    // fresh drain has to set it back to 0 first, as the calendar test does before its second
    // restart.
    int drained = 0;
    // Declared after the counter so that it is destroyed first; its callback writes to the counter
    // through the captured fixture.
    ScopedObserver observer{NotificationCenter::defaultCenter(), QStringLiteral("ostrel.opsDrained"),
                            [this](const Notification &) { ++drained; }};

    // Calls that a test makes directly through ServerClient go to the same service as the drain,
    // so the records a test needs there are created before this is called.
    void goOffline() { bed.drop("", QStringLiteral("/api/*"), 1000); }
    void goOnline() { bed.service.clearFaults(); }
    // Restart over the same folder, come online and let the app's activation start the drain.
    // A life ends between passes (a delivery in flight would resume into it).
    static void end(std::unique_ptr<Life> &life)
    {
        // Waiting this way keeps the event loop running, which lets the pass go on and finish. The
        // check is an EXPECT, so after a timeout the life is still destroyed and the caller's
        // pointer is still emptied.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !life->hub->draining(); }, 20000));
        life.reset();
    }
    // Takes ownership of the old life so that it is gone before a new one opens the same folder.
    // Callers move their pointer in and assign the result back; anything bound to the old
    // dispatcher must not be used afterwards.
    std::unique_ptr<Life> restartOnline(std::unique_ptr<Life> old)
    {
        end(old);
        // The connection returns after the old life has ended, so the old life cannot deliver the
        // change from memory. What arrives from here on was read back from the folder.
        goOnline();
        auto life = std::make_unique<Life>(folder.path());
        // Checked before the drain is triggered, because afterwards a delivered change and a lost
        // one would both look idle.
        EXPECT_FALSE(life->idle()) << "the change did not survive the restart";
        life->dispatch->applicationBecameActive();
        EXPECT_TRUE(QTest::qWaitFor([&] { return life->idle(); }, 20000));
        // Waited for separately, so the test does not depend on the notification arriving before
        // the hub turns idle.
        EXPECT_TRUE(QTest::qWaitFor([&] { return drained > 0; }, 5000));
        return life;
    }
    static WorkSessionDraft sessionAt(const char *start, const char *end)
    {
        // Both parse results are dereferenced without a check, so the arguments must be
        // well-formed timestamps.
        return WorkSessionDraft{*APIDate::parse(QString::fromLatin1(start)), *APIDate::parse(QString::fromLatin1(end)),
                                QStringLiteral("UTC"), {}};
    }
};

} // namespace

TEST_F(OfflineFixture, TaskRenamedOfflineReachesTheServiceAfterARestart)
{
    // The test picks the id and passes it to the create call, so the offline rename can address
    // the task without asking the service.
    const QString id = QStringLiteral("5b0c3b1e-2a4d-4f6e-8a9b-0c1d2e3f4a5b");
    const TaskListOut list = runTask(ServerClient().createTaskList(QStringLiteral("Inbox"), QStringLiteral("list"),
                                                                   std::nullopt, std::nullopt));
    runTask(ServerClient().createTask(QStringLiteral("Draft"), list.id, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, id, std::nullopt, std::nullopt));
    goOffline();
    auto life = std::make_unique<Life>(folder.path());
    OpFields fields = OpFields::object();
    fields["title"] = "Renamed offline";
    runTask(life->hub->taskChanges().patchTask(id, fields));
    // The change may sit in either container, depending on whether a delivery was already tried,
    // so the test fails here just when both are empty.
    ASSERT_FALSE(life->hub->queue().empty() && life->hub->deferred().empty());
    EXPECT_EQ(drained, 0);
    life = restartOnline(std::move(life));
    // The life is idle by now, so no waiting change is left that could supply the new title; it
    // has to come from the service.
    const auto tasks = runTask(ServerClient().listTasks(QString::number(list.id), std::nullopt, std::nullopt, std::nullopt, false));
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].title, "Renamed offline");
}

TEST_F(OfflineFixture, NoteEditedOfflineReachesTheServiceAfterARestart)
{
    const QString id = QStringLiteral("6c1d4c2f-3b5e-4a7f-9bac-1d2e3f4a5b6c");
    runTask(ServerClient().createNote(id));
    goOffline();
    auto life = std::make_unique<Life>(folder.path());
    OpFields fields = OpFields::object();
    fields["title"] = "Edited offline";
    runTask(life->hub->noteChanges().patchNote(id, fields));
    life = restartOnline(std::move(life));
    EXPECT_EQ(runTask(ServerClient().fetchNote(id)).title, "Edited offline");
}

TEST_F(OfflineFixture, CalendarEventCreatedMovedAndCancelledOffline)
{
    CalendarEventDraft draft;
    draft.title = QStringLiteral("Offsite");
    draft.startsAt = QStringLiteral("2030-09-01T09:00:00Z");
    draft.endsAt = QStringLiteral("2030-09-01T10:00:00Z");
    draft.timeZone = QStringLiteral("UTC");
    // The id 1 is the source that the event writes below name as their target.
    bed.seed(QStringLiteral("calendar_sources"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("kind"), QStringLiteral("google")},
                                    {QStringLiteral("name"), QStringLiteral("Work")}}});

    goOffline();
    auto life = std::make_unique<Life>(folder.path());
    // With a draft and no edit context this creates an event. The returned operation id is kept
    // because it still finds the write after the restart, while the temporary commands object goes
    // away with this statement.
    const QString created = CalendarEventCommands(*life->dispatch).writeCalendarEvent(draft, 1, std::nullopt, std::nullopt, false, false);
    life = restartOnline(std::move(life));
    // Bound to the dispatcher of the current life, so it serves until the next restart; after that
    // a new object is made.
    CalendarEventCommands commands(*life->dispatch);
    const auto write = commands.calendarEventWrite(created);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->state, "synced");

    CalendarEventEditContext context;
    // The provider's event id is read from the synced write, which is why the creation is drained
    // before the move and the cancellation are queued.
    context.id = write->providerEventID.value_or(QString()).toLongLong();
    context.sourceID = 1;
    context.scopesEnabled = true;
    context.access.canCancel = true;
    // The context carries the event as it was before the edit, so it takes the draft while that
    // still says 1 September, ahead of the change to 2 September.
    context.draft = draft;
    goOffline();
    draft.startsAt = QStringLiteral("2030-09-02T09:00:00Z");
    draft.endsAt = QStringLiteral("2030-09-02T10:00:00Z");
    const QString moved = commands.writeCalendarEvent(draft, 1, context, std::nullopt, false, false);
    // The cancellation follows a move that has not been sent yet, so its starting point must be
    // the moved times, not the ones the service still holds.
    context.draft = draft;
    // No draft but an existing event's context: this write is the cancellation.
    const QString cancelled = commands.writeCalendarEvent(std::nullopt, 1, context, std::nullopt, true, true);
    // The first restart already raised the counter; without this, the wait for the notification in
    // the next restart would pass at once.
    drained = 0;
    life = restartOnline(std::move(life));
    CalendarEventCommands after(*life->dispatch);
    EXPECT_EQ(after.calendarEventWrite(moved)->state, "synced");
    EXPECT_EQ(after.calendarEventWrite(cancelled)->state, "synced");
    EXPECT_TRUE(after.pendingCalendarEventWrites().empty());
    // The service's copy of the write records the move before the cancellation.
    const auto list = CalendarEventWrite::decodeList(*life->cache->data(ReadCache::Kind::calendarEventWrite, "list:" + kScope));
    // The creation from the first round is still listed, so the three entries are create, move and
    // cancel, and the two offline edits stand at indexes 1 and 2.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].operationID, moved);
    EXPECT_EQ(list[2].operationID, cancelled);
}

TEST_F(OfflineFixture, WorkSessionCreatedMovedThenConflictAndItsResolution)
{
    const QString task = QStringLiteral("7d2e5d3a-4c6f-4b8a-8cbd-2e3f4a5b6c7d");
    const QString session = QStringLiteral("8e3f6e4b-5d7a-4c9b-9dce-3f4a5b6c7d8e");
    const QString other = QStringLiteral("9f4a7f5c-6e8b-4dac-8edf-4a5b6c7d8e9f");
    bed.seed(QStringLiteral("tasks"), QJsonArray{QJsonObject{{QStringLiteral("id"), task}, {QStringLiteral("title"), QStringLiteral("Plan")}}});

    goOffline();
    auto life = std::make_unique<Life>(folder.path());
    {
        // The inner scope ends this object before the life whose dispatcher it uses is destroyed.
        WorkSessionCommands sessions(*life->dispatch);
        sessions.createWorkSession(task, sessionAt("2030-10-01T09:00:00Z", "2030-10-01T10:00:00Z"), session);
        WorkSessionEdit move;
        // The move goes from 09:00-10:00 to 11:00-12:00. The second session, 11:30-12:30, overlaps
        // just the moved time, by half an hour, so the conflict expected later also shows that the
        // move was applied before the second creation.
        move.timing = sessionAt("2030-10-01T11:00:00Z", "2030-10-01T12:00:00Z");
        sessions.editWorkSession(session, move);
        // A second session over the moved one: the service will refuse the overlap.
        sessions.createWorkSession(task, sessionAt("2030-10-01T11:30:00Z", "2030-10-01T12:30:00Z"), other);
    }
    // The steps of restartOnline are written out here because that helper waits for idle(), and
    // the refused session is expected to stay unresolved.
    end(life);
    goOnline();
    life = std::make_unique<Life>(folder.path());
    life->dispatch->applicationBecameActive();
    // Deferred changes are left out of this condition, unlike in idle(), so a change held back by
    // the conflict does not stall the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !life->hub->draining() && life->hub->queue().empty(); }, 20000));
    WorkSessionCommands sessions(*life->dispatch);
    const auto moved = sessions.workSession(kScope, session);
    ASSERT_TRUE(moved);
    // The creation gives version 1 and the move raises it to 2, so both offline steps were
    // applied, one after the other.
    EXPECT_EQ(moved->version, 2);
    EXPECT_EQ(microsecondTimestamp(moved->startsAt), "2030-10-01T11:00:00.000000Z");
    EXPECT_EQ(sessions.schedulingConflicts(other), std::set<QString>{QStringLiteral("session_overlap")});

    // "Schedule anyway".
    sessions.resolveWorkSessionConflict(other, true);
    // The full idle() can be required now, since the override lets the held session go out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return life->idle(); }, 20000));
    const auto scheduled = sessions.workSession(kScope, other);
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(scheduled->conflictOverrides, std::vector<QString>{QStringLiteral("session_overlap")});
    EXPECT_GT(drained, 0);
}

// Signing out purges the account's unsent changes (the program resets the hub, then deletes its
// files) and another account signs in. Nothing of the first account reaches the service under
// the second or the second's outbox, not even the change whose request was being built at the
// moment of the switch; the second account's own changes go out as usual.
TEST_F(OfflineFixture, AnAccountChangeLeavesNothingOfTheOldAccountToSend)
{
    const QString aNote = QStringLiteral("7d2e5f3a-4c6b-4d8e-9f0a-1b2c3d4e5f60");
    runTask(ServerClient().createNote(aNote));
    goOffline();
    auto life = std::make_unique<Life>(folder.path());
    OpFields fields = OpFields::object();
    fields["title"] = "Written by A";
    runTask(life->hub->noteChanges().patchNote(aNote, fields));
    // The queue must hold A's change before the switch; with an empty queue, the later check that
    // nothing was sent would prove nothing.
    ASSERT_EQ(life->hub->queue().size(), 1u);
    // A pass started while offline must end first, or it would swallow the next trigger.
    const auto passEnded = [&] { return QTest::qWaitFor([&] { return !life->hub->draining(); }, 20000); };
    ASSERT_TRUE(passEnded());
    goOnline();

    const StandInAccount b = StandInAccount::signUp(bed.service, QStringLiteral("second@example.com"));
    // Taken as a baseline, because the service may already have counted PATCH requests that were
    // dropped while offline.
    const int patchesBefore = bed.received("PATCH", QStringLiteral("/api/"));
    bool switched = false;
    // Runs when a token is asked for during the pass, which places the account switch between
    // taking up the change and sending it.
    bed.fakes.auth->onToken = [&] {
        // The exchange returns the old value: false on the first call, which goes on to switch,
        // and true on later ones, which return. The flag is set before the reset, so a token
        // request caused by the switch itself would not start it again.
        if (std::exchange(switched, true))
            return;
        life->hub->reset();
        QFile::remove(life->hub->outboxPath());
        bed.fakes.auth->generation = Uuid::random();
        bed.fakes.auth->token = b.accessToken;
    };
    life->dispatch->applicationBecameActive();
    // Both conditions are needed: before the pass has begun, the hub is not draining either, and
    // the wait would end without a switch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return switched && !life->hub->draining(); }, 20000));
    // The hook captures locals of this test by reference, and the token requests below have no use
    // for it.
    bed.fakes.auth->onToken = {};
    EXPECT_EQ(bed.received("PATCH", QStringLiteral("/api/")), patchesBefore);
    EXPECT_TRUE(life->idle());

    // B's own offline change: the outbox holds it alone, and it reaches the service under B.
    const QString bNote = QStringLiteral("8e3f6a4b-5d7c-4e9f-8a1b-2c3d4e5f6a71");
    runTask(ServerClient().createNote(bNote));
    goOffline();
    fields["title"] = "Written by B";
    runTask(life->hub->noteChanges().patchNote(bNote, fields));
    QFile outbox(life->hub->outboxPath());
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    const QByteArray stored = outbox.readAll();
    // Checked together with the next expectation: an empty or unrelated file would also lack A's
    // id, so the file must first be shown to hold B's change.
    EXPECT_TRUE(stored.contains(bNote.toUtf8()));
    EXPECT_FALSE(stored.contains(aNote.toUtf8()));
    ASSERT_TRUE(passEnded());
    goOnline();
    life->dispatch->applicationBecameActive();
    EXPECT_TRUE(QTest::qWaitFor([&] { return life->idle(); }, 20000));
    EXPECT_EQ(runTask(ServerClient().fetchNote(bNote)).title, "Written by B");
    // Back to A's token, to read A's note as its owner and see that the offline title never
    // reached it.
    bed.fakes.auth->token = bed.account.accessToken;
    EXPECT_NE(runTask(ServerClient().fetchNote(aNote)).title, "Written by A");
}

// What a page reads while changes wait in the outbox: the service's answer with them laid over it,
// also for a change made while the read is on its way.
TEST_F(OfflineFixture, ReadsShowWaitingChangesAlsoOnesMadeDuringTheRead)
{
    const TaskListOut list = runTask(ServerClient().createTaskList(QStringLiteral("Inbox"), QStringLiteral("list"),
                                                                   std::nullopt, std::nullopt));
    const QString task = QStringLiteral("7e2f5d30-4c6f-4b80-9cbd-2e3f4a5b6c7d");
    const QString note = QStringLiteral("8f306e41-5d70-4c91-8dce-3f4a5b6c7d8e");
    const QString category = QStringLiteral("90417f52-6e81-4da2-9edf-4a5b6c7d8e9f");
    const QString meeting = QStringLiteral("a1528063-7f92-4eb3-8fe0-5b6c7d8e9fa0");
    runTask(ServerClient().createTask(QStringLiteral("Draft"), list.id, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, task, std::nullopt, std::nullopt));
    runTask(ServerClient().createNote(note));
    runTask(ServerClient().createNoteCategory(category, QStringLiteral("Work")));
    bed.seed(QStringLiteral("meetings"), QJsonArray{QJsonObject{{QStringLiteral("id"), meeting}, {QStringLiteral("title"), QStringLiteral("Standup")},
                                                                {QStringLiteral("started_at"), QStringLiteral("2026-12-01T09:00:00.000000Z")}}});

    // Reads reach the service; changes do not, so they stay in the outbox.
    for (const QByteArray method : {"POST", "PATCH", "PUT", "DELETE"})
        bed.drop(method, QStringLiteral("/api/*"), 1000);
    auto life = std::make_unique<Life>(folder.path());
    // Kept so that the fakes can be put back at the end. The copy below replaces three neighbours
    // with bridges to this life and leaves the others as they were.
    const server::ServerNeighbours fakes = server::ServerNeighbours::current();
    server::ServerNeighbours real = fakes;
    real.opHub = std::make_shared<OpHubBridge>([h = life->hub.get()] { return h; });
    real.readCache = std::make_shared<ReadCacheBridge>([c = life->cache.get()] { return c; });
    real.saveHub = std::make_shared<SaveHubBridge>([s = life->saves.get()] { return s; });
    server::ServerNeighbours::install(real);
    const auto titled = [](const char *title) {
        OpFields fields = OpFields::object();
        fields["title"] = title;
        return fields;
    };
    OpFields renamed = OpFields::object();
    renamed["name"] = "Work, renamed";
    OpFields retitled = OpFields::object();
    retitled["action"] = "title";
    retitled["title"] = "Weekly";
    // Names the title the meeting was seeded with, the one this change expects to replace.
    retitled["expected_title"] = "Standup";

    runTask(life->hub->taskChanges().patchTask(task, titled("Task offline")));
    runTask(life->hub->noteChanges().patchNote(note, titled("Note offline")));
    life->hub->noteChanges().changeNoteCategory(category, renamed);
    runTask(life->hub->noteChanges().changeMeeting(meeting, retitled));
    // One waiting change for each of the task, the note, the category and the meeting; the reads
    // below check them one by one.
    EXPECT_EQ(life->hub->allPending().size(), 4u);

    const auto tasks = runTask(ServerClient().listTasks(QString::number(list.id), std::nullopt, std::nullopt, std::nullopt, false));
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].title, QStringLiteral("Task offline"));
    EXPECT_EQ(runTask(ServerClient().fetchNote(note)).title, QStringLiteral("Note offline"));
    const auto categories = runTask(ServerClient().listNoteCategories());
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].name, QStringLiteral("Work, renamed"));
    const auto meetings = runTask(ServerClient().listMeetings(std::nullopt, false, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(meetings.size(), 1u);
    EXPECT_EQ(meetings[0].title, QStringLiteral("Weekly"));

    // A change made while the read is on its way is not undone by that read, nor by what it caches.
    bed.delay("GET", QStringLiteral("/api/notes/") + note, 400);
    bool changed = false;
    // The timer fires while the read below keeps the event loop running. At 100 ms it is meant to
    // fall inside the delayed answer, so the answer is older than the change.
    QTimer::singleShot(100, [&] {
        runTask(life->hub->noteChanges().patchNote(note, titled("Note during the read")));
        changed = true;
    });
    const NoteOut read = runTask(ServerClient().fetchNote(note));
    // Guards the timing: had the read finished first, the checks below would say nothing about a
    // change made on the way.
    ASSERT_TRUE(changed) << "the change came after the read";
    EXPECT_EQ(read.title, QStringLiteral("Note during the read"));
    // The cache is looked at as well as the answer, since storing the service's older title would
    // bring it back on a later read from the cache.
    const auto cached = life->cache->data(ReadCache::Kind::note, note);
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(cached->contains("Note during the read")) << cached->toStdString();

    // A task list read that meets a change on its way is dropped, and the next read shows the change.
    bed.delay("GET", QStringLiteral("/api/tasks"), 400);
    QTimer::singleShot(100, [&] { runTask(life->hub->taskChanges().patchTask(task, titled("Task during the read"))); });
    // Two outcomes are accepted: the read is cancelled, or it returns a list that already shows
    // the change. A list with the older title fails the test.
    try {
        const auto during = runTask(ServerClient().listTasks(QString::number(list.id), std::nullopt, std::nullopt, std::nullopt, false));
        ASSERT_EQ(during.size(), 1u);
        EXPECT_EQ(during[0].title, QStringLiteral("Task during the read"));
    } catch (const CancelledError &) {
    }
    const auto after = runTask(ServerClient().listTasks(QString::number(list.id), std::nullopt, std::nullopt, std::nullopt, false));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].title, QStringLiteral("Task during the read"));

    // The bridges hold raw pointers into this life, so the fakes are put back before the life is
    // destroyed.
    server::ServerNeighbours::install(fakes);
    bed.service.clearFaults();
    end(life);
}
