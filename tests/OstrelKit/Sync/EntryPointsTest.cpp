// The pages' entry points into the outbox, each against the same four situations: something else
// is already waiting (no live attempt; the change queues behind it), the service answers at once
// (nothing stays queued), the service cannot be reached (the change stays queued), the service
// refuses for good (the caller hears it, nothing stays). A change that could not reach the disk
// is never reported as accepted.

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include "tests/support/DispatchFakes.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

struct EntryPoint {
    const char *name;
    const char *kind;   // the op it queues
    const char *call;   // the start of the transport call it makes when it sends at once
    std::function<QCoro::Task<>(OpHub &)> run;
};

template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await task;
}

OpFields titled() { return OpFields{{"title", "New"}}; }

const std::vector<EntryPoint> &liveEntryPoints()
{
    static const std::vector<EntryPoint> points{
        {"createNoteCategory", "noteCategoryCreate", "createNoteCategory:", [](OpHub &h) { return discard(h.noteChanges().createNoteCategory("Work")); }},
        {"createNote", "noteCreate", "createNote:", [](OpHub &h) { return discard(h.noteChanges().createNote()); }},
        {"patchNote", "notePatch", "patchNote:n1", [](OpHub &h) { return discard(h.noteChanges().patchNote("n1", titled())); }},
        {"archiveNote", "noteArchive", "setNoteArchived:n1", [](OpHub &h) { return h.noteChanges().archiveNote("n1", true); }},
        {"restoreNote", "noteRestore", "restoreNote:n1", [](OpHub &h) { return h.noteChanges().restoreNote("n1"); }},
        {"deleteNote", "noteDelete", "deleteNote:n1", [](OpHub &h) { return h.noteChanges().deleteNote("n1", false); }},
        {"changeMeeting", "meetingChange", "sendMeetingChange:m1", [](OpHub &h) { return h.noteChanges().changeMeeting("m1", titled()); }},
        {"patchTask", "taskPatch", "patchTask:t1", [](OpHub &h) { return discard(h.taskChanges().patchTask("t1", titled())); }},
        {"deleteTask", "taskDelete", "deleteTask:t1", [](OpHub &h) { return discard(h.taskChanges().deleteTask("t1")); }},
        {"sendInvitationEmail", "invitationEmail", "emailInvite:", [](OpHub &h) { return discard(h.sendInvitationEmail("CODE", "a@example.com")); }},
        {"changeTaskTag", "taskTagChange", "changeTaskTag:", [](OpHub &h) { return h.taskChanges().changeTaskTag("a", QStringLiteral("b")); }},
        {"createTaskList", "taskListCreate", "createTaskList:", [](OpHub &h) { return discard(h.taskChanges().createTaskList("L", "list", std::nullopt)); }},
        {"patchTaskList", "taskListPatch", "patchTaskList:7", [](OpHub &h) { return h.taskChanges().patchTaskList(7, titled()); }},
        {"deleteTaskList", "taskListDelete", "deleteTaskList:7", [](OpHub &h) { return h.taskChanges().deleteTaskList(7); }},
        {"createVocabTerm", "vocabTermCreate", "createVocabTerm:", [](OpHub &h) { return discard(h.createVocabTerm("Ostrel", "term", "manual")); }},
        {"patchVocabTerm", "vocabTermPatch", "patchVocabTerm:v1", [](OpHub &h) { return h.patchVocabTerm("v1", titled()); }},
        {"deleteVocabTerm", "vocabTermDelete", "deleteVocabTerm:v1", [](OpHub &h) { return h.deleteVocabTerm("v1"); }},
        {"reorderTasks", "taskReorder", "reorderTasks:", [](OpHub &h) { return h.taskChanges().reorderTasks({"t1", "t2"}, false); }},
    };
    return points;
}

class EntryPoints : public ::testing::Test {
protected:
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    test::ScriptedTransport transport;
    std::unique_ptr<OpHub> hub;
    const SyncOp waiting = SyncOp::NoteCreate{QStringLiteral("waiting")};

    OpHub::Environment environment()
    {
        OpHub::Environment env;
        env.directory = folder.path();
        env.readCache = [this] { return &cache; };
        env.transport = [this]() -> const SyncTransport * { return &transport; };
        env.sessionScope = [] { return std::optional<QString>(QStringLiteral("scope-a")); };
        return env;
    }
    void SetUp() override { hub = std::make_unique<OpHub>(environment()); }
    void TearDown() override { AtomicFileFaults::clear(); }
    void begin(std::vector<SyncOp> queue)
    {
        hub->setQueue(std::move(queue));
        ASSERT_TRUE(hub->persist());
        transport.calls.clear();
        transport.script = {};
    }
    QStringList kinds() const
    {
        QStringList out;
        for (const SyncOp &op : hub->queue())
            out << QString::fromLatin1(op.caseName().data(), qsizetype(op.caseName().size()));
        return out;
    }
    // What the outbox file holds, by kind.
    QStringList storedKinds()
    {
        auto reloaded = OpHub::Environment();
        reloaded.directory = folder.path();
        OpHub again(std::move(reloaded));
        QStringList out;
        for (const SyncOp &op : again.queue())
            out << QString::fromLatin1(op.caseName().data(), qsizetype(op.caseName().size()));
        return out;
    }
};

} // namespace

TEST_F(EntryPoints, LiveFirstEntryPointsInEverySituation)
{
    for (const EntryPoint &point : liveEntryPoints()) {
        SCOPED_TRACE(point.name);
        const QString kind = QString::fromLatin1(point.kind);

        // Something else waits: no request, the change queues behind it and reaches the disk.
        begin({waiting});
        runTask(point.run(*hub));
        EXPECT_TRUE(transport.calls.isEmpty()) << transport.calls.join(", ").toStdString();
        EXPECT_EQ(kinds(), QStringList({"noteCreate", kind}));
        EXPECT_EQ(storedKinds(), QStringList({"noteCreate", kind}));

        // Answered at once: one request, nothing left queued.
        begin({});
        runTask(point.run(*hub));
        ASSERT_EQ(transport.calls.size(), 1);
        EXPECT_TRUE(transport.calls[0].startsWith(QString::fromLatin1(point.call))) << transport.calls[0].toStdString();
        EXPECT_TRUE(hub->queue().empty());
        EXPECT_EQ(hub->liveInFlight(), 0);

        // Unreachable: the change is kept for the drain, on disk too, and a later change still
        // queues behind it.
        begin({});
        transport.script = [](const QString &) { throw ServerError::connectivity({}, "offline"); };
        EXPECT_NO_THROW(runTask(point.run(*hub)));
        EXPECT_EQ(kinds(), QStringList{kind});
        EXPECT_EQ(storedKinds(), QStringList{kind});
        hub->noteChanges().changeNoteCategory("c1", titled());
        EXPECT_EQ(kinds(), QStringList({kind, "noteCategoryChange"}));

        // Refused for good: the caller hears it and nothing is kept.
        begin({});
        transport.script = [](const QString &) { throw ServerError::http(422, "bad"); };
        EXPECT_THROW(runTask(point.run(*hub)), ServerError);
        EXPECT_TRUE(hub->queue().empty());

        // The outbox cannot be written while queueing: the change is refused, not reported kept.
        begin({waiting});
        AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
        EXPECT_THROW(runTask(point.run(*hub)), FileWriteError);
        AtomicFileFaults::clear();
        EXPECT_EQ(kinds(), QStringList{"noteCreate"});
    }
}

// The entry points that never try the service: they queue even when nothing else waits.
TEST_F(EntryPoints, QueuedOnlyEntryPointsQueueAndRefuseAnUnwrittenChange)
{
    struct QueuedEntry {
        const char *name;
        const char *kind;
        std::function<void(OpHub &)> run;
    };
    const std::vector<QueuedEntry> points{
        {"changeNoteCategory", "noteCategoryChange", [](OpHub &h) { h.noteChanges().changeNoteCategory("c1", OpFields{{"name", nullptr}}); }},
        {"categorize", "noteCategorize", [](OpHub &h) { h.noteChanges().categorize("n1", "c1", "work", true); }},
        {"createQueuedNote", "noteCreate", [](OpHub &h) { h.noteChanges().createQueuedNote(); }},
        {"createPreparation", "preparationCreate", [](OpHub &h) { h.noteChanges().createPreparation("3c1d2e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f", "agenda"); }},
    };
    for (const QueuedEntry &point : points) {
        SCOPED_TRACE(point.name);
        begin({});
        point.run(*hub);
        EXPECT_TRUE(transport.calls.isEmpty());
        EXPECT_EQ(kinds(), QStringList{point.kind});
        EXPECT_EQ(storedKinds(), QStringList{point.kind});

        begin({});
        AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
        EXPECT_THROW(point.run(*hub), FileWriteError);
        AtomicFileFaults::clear();
        EXPECT_TRUE(hub->queue().empty());
    }
    // An absent value is stored as null; two queued notes get two identifiers.
    begin({});
    hub->noteChanges().changeNoteCategory("c1", OpFields{{"name", nullptr}});
    EXPECT_EQ(decodeFields(hub->queue().front().as<SyncOp::NoteCategoryChange>()->fields).at("name"), nullptr);
    EXPECT_NE(hub->noteChanges().createQueuedNote().id, hub->noteChanges().createQueuedNote().id);
}

// A quick add is queued whatever the disk does: the outbox is written after it returns, off this
// thread, and a write that fails leaves the change queued (and is tried again, see the hub's tests).
TEST_F(EntryPoints, AQuickTaskIsQueuedBeforeTheOutboxIsWritten)
{
    const auto quickTask = [](OpHub &h) {
        return h.taskChanges().createQuickTask("T", 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    };
    begin({});
    const TaskOut made = quickTask(*hub);
    EXPECT_TRUE(transport.calls.isEmpty());
    EXPECT_EQ(kinds(), QStringList{"taskCreate"});
    EXPECT_TRUE(hub->pendingTaskIDs().contains(made.id));
    hub->finishOutboxWrites();
    EXPECT_EQ(storedKinds(), QStringList{"taskCreate"});

    begin({});
    AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
    EXPECT_NO_THROW(quickTask(*hub));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->outboxUnwritten(); }, 5000));
    AtomicFileFaults::clear();
    EXPECT_EQ(kinds(), QStringList{"taskCreate"});
    EXPECT_TRUE(storedKinds().isEmpty());
    hub->finishOutboxWrites();
    EXPECT_EQ(storedKinds(), QStringList{"taskCreate"}) << "written at the latest when the program quits";
    EXPECT_FALSE(hub->outboxUnwritten());
}

// A refused preparation leaves the set-aside changes set aside, not merged into the queue.
TEST_F(EntryPoints, ARefusedQueuedChangeLeavesTheSetAsideChangesAsTheyWere)
{
    begin({waiting});
    const SyncOp setAside = SyncOp::NoteCreate{QStringLiteral("set-aside")};
    hub->setDeferred({setAside});
    AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
    EXPECT_THROW(hub->noteChanges().createPreparation("3c1d2e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f", "agenda"), FileWriteError);
    EXPECT_EQ(hub->queue(), std::vector<SyncOp>{waiting});
    EXPECT_EQ(hub->deferred(), std::vector<SyncOp>{setAside});
}

// The live patches go against the document's base. A stale base reaches the caller and is never
// sent again without it, which would overwrite the other side's edit; a change the service has
// stored is not reported as failed because its work sessions could not be kept here.
TEST_F(EntryPoints, PatchesKeepTheirBaseAndAStoredChangeIsNeverAFailure)
{
    SaveHub::Environment saveEnv;
    saveEnv.directory = folder.path();
    saveEnv.readCache = [this] { return &cache; };
    saveEnv.secrets.save = [](const QString &, const QString &) { return true; };
    saveEnv.secrets.read = [](const QString &) { return std::optional<QString>(); };
    saveEnv.secrets.remove = [](const QString &) {};
    SaveHub saves(std::move(saveEnv));
    OpHub::Environment env = environment();
    env.saveHub = [&saves] { return &saves; };
    hub = std::make_unique<OpHub>(std::move(env));

    for (const auto &[name, kind, run] : std::vector<std::tuple<const char *, server::SaveKind, std::function<QCoro::Task<>(OpHub &)>>>{
             {"note", server::SaveKind::note, [](OpHub &h) { return discard(h.noteChanges().patchNote("d1", titled())); }},
             {"task", server::SaveKind::taskDetail, [](OpHub &h) { return discard(h.taskChanges().patchTask("d1", titled())); }},
         }) {
        SCOPED_TRACE(name);
        saves.replaceBaseVersion(QStringLiteral("v1"), kind, "d1");
        begin({});
        transport.script = [](const QString &) { throw ServerError::conflict(R"({"error":"stale_base"})"); };
        EXPECT_THROW(runTask(run(*hub)), ServerError);
        ASSERT_EQ(transport.calls.size(), 1) << transport.calls.join(", ").toStdString();
        EXPECT_TRUE(transport.calls[0].contains("base=v1"));
        EXPECT_EQ(saves.baseVersion(kind, "d1"), QStringLiteral("v1"));
        EXPECT_TRUE(hub->queue().empty());
    }

    // The service stores the task and answers with a work session this hub cannot keep.
    begin({});
    transport.taskPatchAnswer = [](const QString &) {
        return QByteArray(R"({"id":"d1","updated_at":"v2","work_session_changes":[{"id":"s1","task_id":"d1","version":1}]})");
    };
    std::optional<TaskOut> stored;
    EXPECT_NO_THROW(stored = runTask(hub->taskChanges().patchTask("d1", titled())));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->updatedAtRaw, QStringLiteral("v2"));
    EXPECT_EQ(transport.calls.size(), 1);
    EXPECT_TRUE(hub->queue().empty());
    EXPECT_TRUE(storedKinds().isEmpty());
    EXPECT_EQ(saves.baseVersion(server::SaveKind::taskDetail, "d1"), QStringLiteral("v2"));
}

// A completion and its Undo against a service that refuses a stale base, with a list read that
// left before each change landing after its answer (as the Today list's refresh does): the Undo
// goes against the completion's version and the service takes it.
TEST_F(EntryPoints, AnUndoAfterACompletionIsTakenThoughAnOlderReadLandsBetween)
{
    SaveHub::Environment saveEnv;
    saveEnv.directory = folder.path();
    saveEnv.readCache = [this] { return &cache; };
    saveEnv.secrets.save = [](const QString &, const QString &) { return true; };
    saveEnv.secrets.read = [](const QString &) { return std::optional<QString>(); };
    saveEnv.secrets.remove = [](const QString &) {};
    SaveHub saves(std::move(saveEnv));
    OpHub::Environment env = environment();
    env.saveHub = [&saves] { return &saves; };
    hub = std::make_unique<OpHub>(std::move(env));

    int stamp = 1;
    const auto version = [](int n) { return QStringLiteral("2027-01-03T16:00:00.%1Z").arg(n, 6, 10, QLatin1Char('0')); };
    QString stored = version(stamp);
    bool done = false;
    begin({});
    transport.script = [&](const QString &call) {
        if (call.startsWith(QLatin1String("patchTask:")) && !call.contains(QStringLiteral(" base=") + stored + ' '))
            throw ServerError::conflict(R"({"error":"stale_base"})");
    };
    transport.taskPatchAnswer = [&](const QString &call) {
        done = call.contains(QLatin1String(R"("done":true)"));
        stored = version(++stamp);
        return QStringLiteral(R"({"id":"t1","title":"Pay rent","done":%1,"updated_at":"%2"})")
            .arg(done ? QStringLiteral("true") : QStringLiteral("false"), stored)
            .toUtf8();
    };
    saves.adoptBaseVersions({{QStringLiteral("t1"), stored}}, server::SaveKind::taskDetail);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const bool completing : {true, false}) {
            const QString readBefore = stored;
            OpFields fields = OpFields::object();
            fields["done"] = completing;
            std::optional<TaskOut> answer;
            ASSERT_NO_THROW(answer = runTask(hub->taskChanges().patchTask(QStringLiteral("t1"), fields)))
                << transport.calls.join(", ").toStdString();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->done, completing);
            EXPECT_EQ(done, completing) << "the service holds the change";
            saves.adoptBaseVersions({{QStringLiteral("t1"), readBefore}}, server::SaveKind::taskDetail);
            EXPECT_EQ(saves.baseVersion(server::SaveKind::taskDetail, QStringLiteral("t1")), stored);
        }
    }
    EXPECT_EQ(transport.calls.size(), 6) << transport.calls.join(", ").toStdString();
    EXPECT_TRUE(hub->queue().empty());
}

// A category given to a note changes the note's version on the service; that answer is the base
// of the note's next change (a lock), which would otherwise be refused as another device's edit.
TEST_F(EntryPoints, ACategoryChangesAnswerIsTheBaseOfTheNotesNextChange)
{
    SaveHub::Environment saveEnv;
    saveEnv.directory = folder.path();
    saveEnv.readCache = [this] { return &cache; };
    saveEnv.secrets.save = [](const QString &, const QString &) { return true; };
    saveEnv.secrets.read = [](const QString &) { return std::optional<QString>(); };
    saveEnv.secrets.remove = [](const QString &) {};
    SaveHub saves(std::move(saveEnv));
    OpHub::Environment env = environment();
    env.saveHub = [&saves] { return &saves; };
    hub = std::make_unique<OpHub>(std::move(env));
    OpHubDispatch dispatch(*hub);
    saves.replaceBaseVersion(QStringLiteral("v1"), server::SaveKind::note, "n1");
    begin({});
    transport.answer = [](const QString &call) {
        return call.startsWith(QLatin1String("setNoteCategory:")) ? QByteArray(R"({"id":"n1","updated_at":"v2"})") : QByteArray();
    };

    hub->noteChanges().categorize("n1", "c1", "work", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->queue().empty() && !hub->draining(); }, 5000)) << kinds().join(',').toStdString();
    EXPECT_EQ(transport.calls, QStringList{QStringLiteral("setNoteCategory:n1/c1")});
    EXPECT_EQ(saves.baseVersion(server::SaveKind::note, "n1"), QStringLiteral("v2"));

    OpFields locked = OpFields::object();
    locked["locked"] = true;
    runTask(discard(hub->noteChanges().patchNote("n1", locked)));
    ASSERT_EQ(transport.calls.size(), 2) << transport.calls.join(", ").toStdString();
    EXPECT_TRUE(transport.calls[1].contains("base=v2")) << transport.calls[1].toStdString();
}

// A checklist promotion the service refuses leaves no waiting link behind, so the items stay
// unlinked and the next pass over the note offers them again; an unreachable service keeps the
// links waiting for the queued request.
TEST_F(EntryPoints, ARefusedPromotionDropsItsWaitingLinks)
{
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    OpHub::Environment env = environment();
    env.defaults = &defaults;
    hub = std::make_unique<OpHub>(std::move(env));
    PromotionLedger::reservePending(QStringLiteral("n1"), {QStringLiteral("Milk")}, 7, defaults);
    PromotionLedger::bind(QStringLiteral("n1"), {{QStringLiteral("Milk"), QStringLiteral("t1")}}, defaults);

    begin({});
    transport.script = [](const QString &) { throw ServerError::http(422, "bad"); };
    EXPECT_THROW(runTask(hub->promoteNote(QStringLiteral("n1"), {QStringLiteral("Jam")}, 7)), ServerError);
    PromotionLedger::Table links = PromotionLedger::items(QStringLiteral("n1"), defaults);
    EXPECT_FALSE(links.count(QStringLiteral("Jam")));
    ASSERT_TRUE(links.count(QStringLiteral("Milk"))) << "the links made before stay";
    EXPECT_EQ(links.at(QStringLiteral("Milk")).taskID, QStringLiteral("t1"));

    begin({});
    transport.script = [](const QString &) { throw ServerError::connectivity({}, "offline"); };
    EXPECT_NO_THROW(runTask(hub->promoteNote(QStringLiteral("n1"), {QStringLiteral("Jam")}, 7)));
    links = PromotionLedger::items(QStringLiteral("n1"), defaults);
    ASSERT_TRUE(links.count(QStringLiteral("Jam")));
    EXPECT_TRUE(links.at(QStringLiteral("Jam")).isPendingLocalID());
}

// A reorder the service took at once leaves the cached lists in its order, as a queued one does:
// a page that falls back on the cache (a read that fails, a list shown again) shows the new order,
// not the one from before the move.
TEST_F(EntryPoints, AReorderTheServiceTookLeavesTheCachedListsInItsOrder)
{
    const auto cachedOrder = [&](const QString &key) {
        QStringList ids;
        const std::optional<QByteArray> bytes = cache.data(ReadCache::Kind::tasks, key);
        if (!bytes)
            return ids;
        for (const QJsonValue &row : QJsonDocument::fromJson(hub->foldPending(*bytes, ReadCache::Kind::tasks, key)).array())
            ids << row.toObject().value(QStringLiteral("id")).toString();
        return ids;
    };
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "taken at once" : "queued");
        cache.write(R"([{"id":"t1","today_sort_order":1},{"id":"t2","today_sort_order":2},{"id":"t3","today_sort_order":3}])",
                    ReadCache::Kind::tasks, QStringLiteral("today"));
        begin(live ? std::vector<SyncOp>{} : std::vector<SyncOp>{waiting});
        runTask(hub->taskChanges().reorderTasks({"t2", "t1", "t3"}, true));
        ASSERT_EQ(transport.calls.size(), live ? 1 : 0) << transport.calls.join(", ").toStdString();
        EXPECT_EQ(cachedOrder(QStringLiteral("today")), QStringList({"t2", "t1", "t3"}));
    }
}

// A task change the service took at once is in the cached lists too: a row read back from them
// (Today's planned rows come from the list of all tasks) never shows the task as it was.
TEST_F(EntryPoints, ATaskChangeTheServiceTookIsInTheCachedLists)
{
    const auto cachedTitle = [&](const QString &key) {
        const std::optional<QByteArray> bytes = cache.data(ReadCache::Kind::tasks, key);
        if (!bytes)
            return QString();
        const QJsonArray rows = QJsonDocument::fromJson(hub->foldPending(*bytes, ReadCache::Kind::tasks, key)).array();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(QStringLiteral("title")).toString();
    };
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "taken at once" : "queued");
        cache.write(R"([{"id":"t1","title":"Old","list_id":1}])", ReadCache::Kind::tasks, QStringLiteral("all"));
        begin(live ? std::vector<SyncOp>{} : std::vector<SyncOp>{waiting});
        runTask(hub->taskChanges().patchTask(QStringLiteral("t1"), titled()));
        ASSERT_EQ(transport.calls.size(), live ? 1 : 0) << transport.calls.join(", ").toStdString();
        EXPECT_TRUE(live ? hub->queue().empty() : !hub->queue().empty());
        EXPECT_EQ(cachedTitle(QStringLiteral("all")), QStringLiteral("New"));
    }
}

// Every kind of task change the service takes at once leaves the cached lists as a queued one
// does: a deleted, moved, completed or new task is read back from them as it is now.
TEST_F(EntryPoints, EveryTaskChangeTheServiceTookIsInTheCachedLists)
{
    const auto rowsOf = [&](const QString &key) {
        std::map<QString, QJsonObject> rows;
        const std::optional<QByteArray> bytes = cache.data(ReadCache::Kind::tasks, key);
        if (!bytes)
            return rows;
        for (const QJsonValue &row : QJsonDocument::fromJson(hub->foldPending(*bytes, ReadCache::Kind::tasks, key)).array())
            rows[row.toObject().value(QStringLiteral("id")).toString()] = row.toObject();
        return rows;
    };
    struct Case {
        const char *name;
        std::function<QCoro::Task<>(OpHub &)> run;
        std::function<void(const std::map<QString, QJsonObject> &all, const std::map<QString, QJsonObject> &inList)> check;
    };
    const std::vector<Case> cases{
        {"delete", [](OpHub &h) { return discard(h.taskChanges().deleteTask("t1")); },
         [](const auto &all, const auto &inList) {
             EXPECT_FALSE(all.count("t1"));
             EXPECT_FALSE(inList.count("t1"));
         }},
        {"move to another list", [](OpHub &h) { return discard(h.taskChanges().patchTask("t1", OpFields{{"list_id", 2}})); },
         [](const auto &all, const auto &inList) {
             ASSERT_TRUE(all.count("t1"));
             EXPECT_EQ(all.at("t1").value("list_id").toInt(), 2);
             EXPECT_FALSE(inList.count("t1"));
         }},
        {"complete", [](OpHub &h) { return discard(h.taskChanges().patchTask("t1", OpFields{{"done", true}})); },
         [](const auto &all, const auto &) {
             ASSERT_TRUE(all.count("t1"));
             EXPECT_TRUE(all.at("t1").value("done").toBool());
         }},
        {"create",
         [](OpHub &h) {
             return discard(h.taskChanges().createTask("Fresh", 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                       std::nullopt, std::nullopt, std::nullopt, QStringLiteral("t9"),
                                                       std::nullopt));
         },
         [](const auto &all, const auto &inList) {
             ASSERT_TRUE(all.count("t9"));
             EXPECT_EQ(all.at("t9").value("title").toString(), QStringLiteral("Fresh"));
             EXPECT_TRUE(inList.count("t9"));
             EXPECT_TRUE(all.count("t1"));
         }},
    };
    for (const Case &c : cases) {
        for (const bool live : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (live ? ", taken at once" : ", queued"));
            const QByteArray rows = R"([{"id":"t1","title":"Old","list_id":1,"done":false}])";
            cache.write(rows, ReadCache::Kind::tasks, QStringLiteral("all"));
            cache.write(rows, ReadCache::Kind::tasks, QStringLiteral("1"));
            cache.write("[]", ReadCache::Kind::tasks, QStringLiteral("2"));
            begin(live ? std::vector<SyncOp>{} : std::vector<SyncOp>{waiting});
            runTask(c.run(*hub));
            ASSERT_EQ(transport.calls.size(), live ? 1 : 0) << transport.calls.join(", ").toStdString();
            EXPECT_TRUE(live ? hub->queue().empty() : !hub->queue().empty());
            c.check(rowsOf(QStringLiteral("all")), rowsOf(QStringLiteral("1")));
        }
    }
}
