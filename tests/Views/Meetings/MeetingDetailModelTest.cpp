/*
 * Checks what the meeting detail shows between a request and its answer, and after a late, failed
 * or outdated answer. The model reaches the cache, the save queue and the service through a set of
 * callbacks, which the tests replace with lambdas that mostly record the call and keep its reply.
 * A test then releases the replies in the order it wants, which makes races repeatable without
 * threads or waiting. An empty exception pointer in a reply means success. The last test differs:
 * it runs a real editor coordinator on a fake page to see what a pane change does to it.
 */
#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include <QtCore/QJsonObject>
#include "tests/Views/Editor/FakePageView.h"
#include "OstrelKit/Server/ServerError.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>

using namespace ostrel;

namespace {

using Kind = MeetingDetailModel::Kind;
using Fetch = std::function<void(std::optional<MeetingContent>, std::exception_ptr)>;

// The two version strings get different prefixes, so a test can tell which document a base version
// belongs to: for id M1 they are v-M1 and p-M1. The transcript stays empty unless the test sets
// it.
MeetingContent content(const QString &id, const QString &notes = {}, const QString &personal = {})
{
    MeetingContent c;
    c.id = id;
    c.title = QStringLiteral("Title ") + id;
    c.notes = notes;
    c.personalNotes = personal;
    c.notesUpdatedAt = QStringLiteral("v-") + id;
    c.personalNotesUpdatedAt = QStringLiteral("p-") + id;
    return c;
}

TaskOut task(const QString &id, bool done = false)
{
    TaskOut t;
    t.id = id;
    t.title = id;
    t.done = done;
    return t;
}

// The cache, save queue and service behind the model, answering when the test says so.
struct DetailBed {
    // What the cache holds for a meeting; a missing id is answered with nullopt, which the model
    // must treat as having no copy.
    std::map<QString, MeetingContent> cache;
    // Text typed but not yet delivered, keyed by document kind as well as meeting, since one
    // meeting has both a summary and personal notes.
    std::map<std::pair<Kind, QString>, QString> pending;
    // Unanswered reads, oldest first. A reload adds another entry and does not replace the earlier
    // one, so the size also tells how many reads are outstanding.
    std::deque<std::pair<QString, Fetch>> fetches;
    // The setBaseVersion calls in the order they came.
    std::vector<std::tuple<std::optional<QString>, Kind, QString>> bases;
    std::map<QString, std::vector<TaskOut>> tasks;
    // Holds accepted saves only; a refused one leaves no entry.
    std::vector<std::tuple<Kind, QString, QString>> saved;
    bool saveSucceeds = true;
    std::deque<std::pair<QString, MeetingDetailModel::Reply>> transcriptSaves;
    std::deque<std::pair<QString, MeetingDetailModel::Reply>> taskChanges;
    std::deque<std::pair<QString, MeetingDetailModel::Reply>> retries;
    // Declared last so that it is destroyed first: its services capture this and use the
    // containers above. For the same reason a bed must stay at the address where it was built.
    std::unique_ptr<MeetingDetailModel> model;

    DetailBed()
    {
        MeetingDetailModel::Services s;
        s.cachedContent = [this](const QString &id) -> std::optional<MeetingContent> {
            const auto it = cache.find(id);
            return it == cache.end() ? std::nullopt : std::optional<MeetingContent>(it->second);
        };
        s.pendingText = [this](Kind kind, const QString &id) -> std::optional<QString> {
            const auto it = pending.find({kind, id});
            return it == pending.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        s.fetchContent = [this](const QString &id, Fetch reply) { fetches.emplace_back(id, std::move(reply)); };
        s.setBaseVersion = [this](const std::optional<QString> &v, Kind kind, const QString &id) { bases.emplace_back(v, kind, id); };
        s.cachedTasks = [this](const QString &id) { return tasks[id]; };
        // The queue answers at once with true or false, unlike the transcript save below, whose
        // reply is held for the test.
        s.saveDocument = [this](Kind kind, const QString &id, const QString &text) {
            if (saveSucceeds)
                saved.emplace_back(kind, id, text);
            return saveSucceeds;
        };
        s.saveTranscript = [this](const QString &id, const QString &, MeetingDetailModel::Reply reply) {
            transcriptSaves.emplace_back(id, std::move(reply));
        };
        // Meeting and stage are joined into one string, so a single comparison checks both, as in
        // M/enhance.
        s.retryStage = [this](const QString &id, const QString &stage, MeetingDetailModel::Reply reply) {
            retries.emplace_back(id + QLatin1Char('/') + stage, std::move(reply));
        };
        s.setTaskDone = [this](const TaskOut &t, bool, MeetingDetailModel::Reply reply) { taskChanges.emplace_back(t.id, std::move(reply)); };
        model = std::make_unique<MeetingDetailModel>(std::move(s));
    }

    // Answers the oldest outstanding read. The entry leaves the queue before its reply runs, so a
    // read started from inside the reply is queued cleanly and the counts stay right. At least one
    // read must be waiting, because front() on an empty deque is undefined.
    void answer(std::optional<MeetingContent> c, std::exception_ptr error = {})
    {
        auto [id, reply] = std::move(fetches.front());
        fetches.pop_front();
        reply(std::move(c), error);
    }
};

} // namespace

TEST(MeetingDetailModel, CachedCopyWithUnsavedEditsFirstThenTheServicesCopy)
{
    DetailBed b;
    b.cache[QStringLiteral("M1")] = content(QStringLiteral("M1"), QStringLiteral("old summary"), QStringLiteral("old mine"));
    b.pending[{Kind::meetingPersonalNotes, QStringLiteral("M1")}] = QStringLiteral("typed offline");
    b.tasks[QStringLiteral("M1")] = {task(QStringLiteral("T1"))};

    b.model->select(QStringLiteral("M1"));
    ASSERT_TRUE(b.model->content());
    EXPECT_FALSE(b.model->loading());
    EXPECT_EQ(b.model->content()->personalNotes, QStringLiteral("typed offline"));
    EXPECT_EQ(b.model->content()->notes, QStringLiteral("old summary"));
    EXPECT_EQ(b.model->meetingTasks().size(), 1u);
    // Content is on screen but came from the cache, so no meeting counts as fresh until the
    // service has answered.
    EXPECT_FALSE(b.model->freshContentMeetingID());

    // The service's summary replaces the cached one, but its personal notes lose to the text still
    // waiting in the queue; showing them would make the offline typing vanish from view.
    b.answer(content(QStringLiteral("M1"), QStringLiteral("new summary"), QStringLiteral("service mine")));
    EXPECT_EQ(b.model->content()->notes, QStringLiteral("new summary"));
    EXPECT_EQ(b.model->content()->personalNotes, QStringLiteral("typed offline"));
    EXPECT_EQ(b.model->freshContentMeetingID(), QStringLiteral("M1"));
    // Later saves go against the versions just read.
    ASSERT_EQ(b.bases.size(), 2u);
    EXPECT_EQ(std::get<0>(b.bases[0]), QStringLiteral("v-M1"));
    EXPECT_EQ(std::get<1>(b.bases[0]), Kind::meetingNotes);
    EXPECT_EQ(std::get<0>(b.bases[1]), QStringLiteral("p-M1"));

    // Clearing the selection empties the detail.
    b.model->select(std::nullopt);
    EXPECT_FALSE(b.model->content());
    EXPECT_TRUE(b.model->meetingTasks().empty());
}

// The reads are answered oldest first, so A's answer arrives while B is selected. It must neither
// show A's content nor end the loading state, which now belongs to B's read.
TEST(MeetingDetailModel, ALateReplyForAnEarlierSelectionChangesNothing)
{
    DetailBed b;
    b.model->select(QStringLiteral("A"));
    EXPECT_TRUE(b.model->loading());
    b.model->select(QStringLiteral("B"));
    ASSERT_EQ(b.fetches.size(), 2u);
    b.answer(content(QStringLiteral("A")));
    EXPECT_FALSE(b.model->content());
    EXPECT_TRUE(b.model->loading());
    b.answer(content(QStringLiteral("B")));
    ASSERT_TRUE(b.model->content());
    EXPECT_EQ(b.model->content()->id, QStringLiteral("B"));
    EXPECT_FALSE(b.model->loading());
}

TEST(MeetingDetailModel, FailuresKeepTheCachedCopyOnlyForConnectivityAndPassingServerTrouble)
{
    struct Case {
        const char *name;
        bool cached;
        std::exception_ptr error;
        // Whether the cached copy is still shown after the failure. The load error is its
        // opposite: it is set exactly when nothing is kept.
        bool kept;
        // Expected only when there is no connection and no copy either; with a copy on screen the
        // detail does not report itself offline.
        bool offline;
    };
    const auto offline = std::make_exception_ptr(ServerError::connectivity(nullptr, QStringLiteral("offline")));
    // The two 503 rows differ only in the body: a plain 503 may pass, so the copy stays, while
    // feature_disabled is a lasting answer and drops it. A 404 and an unknown exception drop it
    // too, so the model has to look at the kind of error and not just at the fact that one came.
    const std::vector<Case> cases = {
        {"offline with a copy", true, offline, true, false},
        {"offline without", false, offline, false, true},
        {"503 with a copy", true, std::make_exception_ptr(ServerError::http(503, QStringLiteral("{}"))), true, false},
        {"503 feature_disabled", true, std::make_exception_ptr(ServerError::http(503, QStringLiteral("{\"error\":\"feature_disabled\"}"))),
         false, false},
        {"404 with a copy", true, std::make_exception_ptr(ServerError::http(404, QStringLiteral("{}"))), false, false},
        {"other failure", true, std::make_exception_ptr(std::runtime_error("broken")), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetailBed b;
        if (c.cached)
            b.cache[QStringLiteral("M")] = content(QStringLiteral("M"), QStringLiteral("n"));
        b.model->select(QStringLiteral("M"));
        // This takes the only outstanding read off the queue, so the empty check and the count of
        // one further down measure new requests alone.
        b.answer(std::nullopt, c.error);
        EXPECT_EQ(b.model->content().has_value(), c.kept);
        EXPECT_EQ(b.model->loadError().has_value(), !c.kept);
        EXPECT_EQ(b.model->contentOffline(), c.offline);
        EXPECT_FALSE(b.model->loading());
        // Selecting the same meeting again asks nothing more; a reload does.
        b.model->select(QStringLiteral("M"));
        EXPECT_TRUE(b.fetches.empty());
        b.model->reload();
        EXPECT_EQ(b.fetches.size(), 1u);
    }
}

TEST(MeetingDetailModel, ConflictReloadsOnlyTheSelectedMeetingsNotes)
{
    DetailBed b;
    b.model->select(QStringLiteral("M"));
    b.answer(content(QStringLiteral("M"), QStringLiteral("n")));
    // Compared with later values instead of a fixed number, since the first load may already have
    // raised it.
    const int revision = b.model->notesRevision();
    // Each of these two calls is wrong in one respect, the first in the document kind and the
    // second in the meeting, so the model has to match both before it reloads.
    b.model->documentConflicted(QStringLiteral("meetingPersonalNotes"), QStringLiteral("M"));
    b.model->documentConflicted(QStringLiteral("meetingNotes"), QStringLiteral("other"));
    EXPECT_TRUE(b.fetches.empty());
    EXPECT_EQ(b.model->notesRevision(), revision);
    b.model->documentConflicted(QStringLiteral("meetingNotes"), QStringLiteral("M"));
    EXPECT_EQ(b.fetches.size(), 1u);
    EXPECT_GT(b.model->notesRevision(), revision);
}

TEST(MeetingDetailModel, EditsAreKeptThroughTheQueueAndAFailedTranscriptSaveComesBack)
{
    DetailBed b;
    b.model->select(QStringLiteral("M"));
    auto c = content(QStringLiteral("M"), QStringLiteral("sum"), QStringLiteral("mine"));
    c.transcript = QStringLiteral("**Ana** [0:01]: Hi");
    b.answer(c);

    // An accepted save also updates the content shown: after the refused save further down, the
    // personal notes read "mine 2", the last accepted text, and neither "mine" nor "lost".
    EXPECT_TRUE(b.model->savePersonalNotes(QStringLiteral("mine 2")));
    EXPECT_TRUE(b.model->saveNotes(QStringLiteral("sum 2")));
    ASSERT_EQ(b.saved.size(), 2u);
    EXPECT_EQ(std::get<0>(b.saved[0]), Kind::meetingPersonalNotes);
    EXPECT_EQ(std::get<2>(b.saved[1]), QStringLiteral("sum 2"));
    // A body the queue could not keep is not shown as saved.
    b.saveSucceeds = false;
    EXPECT_FALSE(b.model->savePersonalNotes(QStringLiteral("lost")));
    EXPECT_EQ(b.model->content()->personalNotes, QStringLiteral("mine 2"));

    // The new transcript shows before the service has answered, so a failure has to put the
    // earlier text back and report the error.
    b.model->saveTranscript(QStringLiteral("**Ana** [0:01]: Hello"));
    EXPECT_EQ(b.model->content()->transcript, QStringLiteral("**Ana** [0:01]: Hello"));
    b.transcriptSaves.front().second(std::make_exception_ptr(ServerError::http(500, {})));
    EXPECT_EQ(b.model->content()->transcript, QStringLiteral("**Ana** [0:01]: Hi"));
    EXPECT_TRUE(b.model->transcriptError());
}

// A read of the meeting that the service answered before it had a transcript save shows the saved
// text, not the service's older one; once a read begun after the save's answer comes, the
// service's text shows again (its own later changes included).
TEST(MeetingDetailModel, ATranscriptSaveOutlastsReadsThatBeganBeforeItWasAnswered)
{
    DetailBed b;
    const QString before = QStringLiteral("**Ana** [0:01]: Hi");
    const QString corrected = QStringLiteral("**Ana** [0:01]: Hello");
    auto c = content(QStringLiteral("M"));
    c.transcript = before;
    b.cache[QStringLiteral("M")] = c;
    b.model->select(QStringLiteral("M"));
    b.answer(c);

    b.model->saveTranscript(corrected);
    b.model->reload();
    EXPECT_EQ(b.model->content()->transcript, corrected) << "the cached copy is older than the save";
    b.answer(c);
    EXPECT_EQ(b.model->content()->transcript, corrected) << "read while the save was on its way";
    // This read starts before the save is answered and is itself answered after it. Its text may
    // therefore predate the save, so the corrected text must stay. What counts is when the read
    // began, not when its answer came.
    b.model->reload();
    b.transcriptSaves.front().second(nullptr);
    b.transcriptSaves.pop_front();
    b.answer(c);
    EXPECT_EQ(b.model->content()->transcript, corrected) << "read begun before the save was answered";

    b.model->reload();
    // Contains the correction plus a further line, so it equals neither the old text nor the saved
    // one. Only a model that has stopped holding on to its own saved text can show it.
    auto later = c;
    later.transcript = corrected + QStringLiteral("\n\n**Ben** [0:05]: Bye");
    b.answer(later);
    EXPECT_EQ(b.model->content()->transcript, later.transcript) << "read begun after the answer";

    // A refused save leaves the service's text to the next read.
    b.model->saveTranscript(QStringLiteral("**Ana** [0:01]: Refused"));
    b.transcriptSaves.front().second(std::make_exception_ptr(ServerError::http(500, {})));
    b.transcriptSaves.pop_front();
    // The text put back is the one shown just before this save, not the transcript the meeting was
    // first opened with.
    EXPECT_EQ(b.model->content()->transcript, later.transcript);
    b.model->reload();
    b.answer(later);
    EXPECT_EQ(b.model->content()->transcript, later.transcript);
}

// The tick shows before any reply. The failed reply then has to clear it again and leave an error,
// or the list would claim something the service never took.
TEST(MeetingDetailModel, ATaskTickThatFailsIsUndone)
{
    DetailBed b;
    b.tasks[QStringLiteral("M")] = {task(QStringLiteral("T1"))};
    b.model->select(QStringLiteral("M"));
    b.model->toggleTask(QStringLiteral("T1"));
    EXPECT_TRUE(b.model->meetingTasks().front().done);
    b.taskChanges.front().second(std::make_exception_ptr(std::runtime_error("no")));
    EXPECT_FALSE(b.model->meetingTasks().front().done);
    EXPECT_TRUE(b.model->actionError());
}

TEST(MeetingDetailModel, TextsOfTheDetail)
{
    // Below 60 the text is in seconds; from there it is rounded to the nearest minute before hours
    // are split off. So 89 s gives 1 min and 90 s gives 2 min, while 3570 s is 59.5 minutes,
    // rounds to 60 and reads 1 hr 0 min, never 60 min.
    const std::vector<std::pair<std::int64_t, const char *>> durations = {
        {59, "59 sec"}, {60, "1 min"}, {89, "1 min"}, {90, "2 min"}, {3569, "59 min"}, {3570, "1 hr 0 min"}, {5400, "1 hr 30 min"}};
    for (const auto &[seconds, text] : durations)
        EXPECT_EQ(MeetingDetailModel::durationText(seconds), QString::fromLatin1(text)) << seconds;

    EXPECT_EQ(MeetingDetailModel::retryLabel(QStringLiteral("enhance")), QStringLiteral("Retry from writing notes"));
    EXPECT_EQ(MeetingDetailModel::retryLabel(QStringLiteral("write")), QStringLiteral("Retry from finalizing"));
    EXPECT_EQ(MeetingDetailModel::retryLabel(std::nullopt), QStringLiteral("Try again"));

    // The notes pane copies the summary when there is one, else the person's notes.
    MeetingContent c = content(QStringLiteral("M"), QStringLiteral("   "), QStringLiteral("mine"));
    // Notes made of spaces alone do not count as a summary. Setting enhanceModel is enough to turn
    // the answer to true, although the notes are still blank.
    EXPECT_FALSE(MeetingDetailModel::hasSummary(c, std::nullopt));
    c.enhanceModel = QStringLiteral("m1");
    EXPECT_TRUE(MeetingDetailModel::hasSummary(c, std::nullopt));
}

TEST(MeetingDetailModel, ARetryRunsTheFailedStageOnceAtATime)
{
    DetailBed b;
    MeetingOut failed;
    failed.id = QStringLiteral("M");
    failed.status = MeetingStatus(QStringLiteral("failed"));
    StageOut stage;
    stage.stage = StageName(QStringLiteral("enhance"));
    stage.state = StageState(QStringLiteral("failed"));
    failed.stages = {stage};
    int reloaded = 0;
    b.model->retry(failed, [&] { ++reloaded; });
    // The first retry is still unanswered, so this call must send nothing; a second request would
    // run the same stage twice.
    b.model->retry(failed, [&] { ++reloaded; });
    ASSERT_EQ(b.retries.size(), 1u);
    EXPECT_EQ(b.retries.front().first, QStringLiteral("M/enhance"));
    EXPECT_TRUE(b.model->retrying());
    // A failure ends the retrying state, so another attempt is possible, but the reload callback
    // does not run, because nothing has changed on the service.
    b.retries.front().second(std::make_exception_ptr(ServerError::http(500, {})));
    EXPECT_FALSE(b.model->retrying());
    EXPECT_TRUE(b.model->actionError());
    EXPECT_EQ(reloaded, 0);
    b.retries.pop_front();
    b.model->retry(failed, [&] { ++reloaded; });
    // Success runs the callback of the accepted retry only. The count is 1 after three calls: one
    // was ignored, one failed and one succeeded.
    b.retries.front().second(nullptr);
    EXPECT_EQ(reloaded, 1);
}

TEST(MeetingDetailModel, ActionItemsReorderWithTheirPersonAndATickMovesBehindTheOpenOnes)
{
    const auto ids = [](const std::vector<TaskOut> &tasks) {
        QStringList out;
        for (const TaskOut &t : tasks)
            out << t.id;
        return out.join(QLatin1Char(','));
    };
    DetailBed b;
    std::vector<std::pair<QStringList, MeetingDetailModel::Reply>> sent;
    // This model gets only the services the test needs and the others stay unset, so select() and
    // the list changes have to cope with missing ones. The bed just lends its containers.
    MeetingDetailModel::Services s;
    s.cachedTasks = [&b](const QString &id) { return b.tasks[id]; };
    s.reorderTasks = [&sent](const QStringList &order, MeetingDetailModel::Reply reply) { sent.emplace_back(order, std::move(reply)); };
    s.setTaskDone = [&b](const TaskOut &t, bool, MeetingDetailModel::Reply reply) { b.taskChanges.emplace_back(t.id, std::move(reply)); };
    MeetingDetailModel model(s);
    b.tasks[QStringLiteral("M")] = {task("A"), task("B"), task("C", true)};
    model.select(QStringLiteral("M"));
    model.reorderTasks({QStringLiteral("B"), QStringLiteral("B")});
    EXPECT_TRUE(sent.empty()) << "a repeated id sends nothing";
    // The order names the open items only. C is done and not listed, and it keeps its place behind
    // them: A,B,C becomes B,A,C.
    model.reorderTasks({QStringLiteral("B"), QStringLiteral("A")});
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("B,A,C"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // A refused order comes back as kept.
    sent[0].second(std::make_exception_ptr(std::runtime_error("offline and full")));
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("A,B,C"));
    EXPECT_TRUE(model.actionError());

    // Ticking an open item puts it behind the open ones; unticking brings it before the done ones.
    model.toggleTask(QStringLiteral("A"));
    // A lands directly behind B, the last open item, and ahead of C, which was done before it.
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("B,A,C"));
    model.toggleTask(QStringLiteral("C"));
    // C becomes the last open item, behind B and ahead of A, which is still ticked.
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("B,C,A"));
}

TEST(MeetingDetailModel, ActionItemsAreReadFromTheServiceAndADeleteKeepsTheOthers)
{
    const auto ids = [](const std::vector<TaskOut> &tasks) {
        QStringList out;
        for (const TaskOut &t : tasks)
            out << t.id;
        return out.join(QLatin1Char(','));
    };
    DetailBed b;
    // An empty optional in the reply stands for a failed read, while an empty vector would mean
    // that the meeting has no items. The two must not be confused, or a failed read would clear
    // the list.
    std::deque<std::pair<QString, std::function<void(std::optional<std::vector<TaskOut>>)>>> reads;
    std::vector<QString> deleted;
    std::vector<MeetingDetailModel::Reply> deletes, reorders;
    MeetingDetailModel::Services s;
    // The cache never listed these items (sent before the meeting's list was read): a read of it
    // after a delete would empty the card.
    s.cachedTasks = [](const QString &) { return std::vector<TaskOut>{}; };
    s.fetchTasks = [&](const QString &id, std::function<void(std::optional<std::vector<TaskOut>>)> reply) { reads.emplace_back(id, std::move(reply)); };
    s.deleteTask = [&](const TaskOut &t, MeetingDetailModel::Reply reply) {
        deleted.push_back(t.id);
        deletes.push_back(std::move(reply));
    };
    s.reorderTasks = [&](const QStringList &, MeetingDetailModel::Reply reply) { reorders.push_back(std::move(reply)); };
    s.setTaskDone = [&b](const TaskOut &t, bool, MeetingDetailModel::Reply reply) { b.taskChanges.emplace_back(t.id, std::move(reply)); };
    MeetingDetailModel model(s);
    model.select(QStringLiteral("M"));
    ASSERT_EQ(reads.size(), 1u) << "opening a meeting reads its items from the service";
    reads.front().second(std::vector<TaskOut>{task("A"), task("B"), task("C")});
    reads.pop_front();
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("A,B,C"));

    model.deleteTask(QStringLiteral("B"));
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("A,C"));
    deletes.front()({});
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("A,C")) << "the others stay after the delete is delivered";

    // A tick and a new order are followed by the service's list, even when the tick failed.
    model.toggleTask(QStringLiteral("A"));
    b.taskChanges.front().second(std::make_exception_ptr(std::runtime_error("no")));
    // The queue was empty before the delete, so this count covers both changes: the delete and the
    // failed tick together led to one read.
    ASSERT_EQ(reads.size(), 1u);
    reads.front().second(std::nullopt);
    reads.pop_front();
    // A keeps the place behind C that the tick gave it. Only a successful read would bring the
    // service's order back.
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("C,A")) << "a failed read changes nothing";
    model.reorderTasks({QStringLiteral("A"), QStringLiteral("C")});
    ASSERT_EQ(reorders.size(), 1u);
    reorders.front()({});
    ASSERT_EQ(reads.size(), 1u);
    reads.front().second(std::vector<TaskOut>{task("A"), task("C")});
    reads.pop_front();
    // A refused order is repaired by the service's list too.
    model.reorderTasks({QStringLiteral("C"), QStringLiteral("A")});
    ASSERT_EQ(reorders.size(), 2u);
    reorders.back()(std::make_exception_ptr(std::runtime_error("refused")));
    ASSERT_EQ(reads.size(), 1u) << "a failed reorder reads the meeting's items again";
    reads.front().second(std::vector<TaskOut>{task("A"), task("C")});
    reads.pop_front();
    EXPECT_EQ(ids(model.meetingTasks()), QStringLiteral("A,C"));
    model.reorderTasks({QStringLiteral("C"), QStringLiteral("A")});
    ASSERT_EQ(reorders.size(), 3u);
    reorders.back()({});
    ASSERT_EQ(reads.size(), 1u);
    // A late answer for a meeting left behind replaces nothing.
    model.select(QStringLiteral("N"));
    // The front entry is still M's read, asked for after the reorder; the one for N was queued
    // behind it. Its item Z must not appear under N.
    reads.front().second(std::vector<TaskOut>{task("Z")});
    EXPECT_TRUE(model.meetingTasks().empty());
}

// A rename, a due date and a priority show at once; a refused one puts the item back and says why.
TEST(MeetingDetailModel, APatchShowsAtOnceAndAFailedOnePutsTheItemBack)
{
    using Answer = std::function<void(std::optional<TaskOut>, std::exception_ptr)>;
    // The fields are kept as dumped text, so the test can compare exactly what was sent, including
    // that unchanged fields are left out.
    std::vector<std::pair<std::string, Answer>> sent;
    MeetingDetailModel::Services s;
    s.cachedTasks = [](const QString &) {
        TaskOut a = task("A");
        a.title = QStringLiteral("Draft");
        a.dueAt = Date::fromUnixSeconds(1740837600);
        return std::vector<TaskOut>{a, task("B")};
    };
    s.patchTask = [&](const TaskOut &, const OpFields &fields, Answer reply) { sent.emplace_back(fields.dump(), std::move(reply)); };
    MeetingDetailModel model(s);
    model.select(QStringLiteral("M"));
    ASSERT_EQ(model.meetingTasks().size(), 2u);

    // Three changes to the same item are in flight at once, and each shows without waiting for the
    // others. The null in the last one removes the due date, which is different from not sending
    // that field.
    model.patchTask(QStringLiteral("A"), OpFields{{"title", "Draft v2"}});
    model.patchTask(QStringLiteral("A"), OpFields{{"priority", 3}});
    model.patchTask(QStringLiteral("A"), OpFields{{"due_at", nullptr}});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].first, R"({"title":"Draft v2"})");
    const TaskOut &a = model.meetingTasks().front();
    EXPECT_EQ(a.title, QStringLiteral("Draft v2"));
    EXPECT_EQ(a.priority, 3);
    EXPECT_FALSE(a.dueAt);
    // No task in the answer (queued offline): what shows stays; the service's task replaces it.
    sent[0].second(std::nullopt, {});
    EXPECT_EQ(model.meetingTasks().front().title, QStringLiteral("Draft v2"));
    // The service's task replaces it, with the change on it even when the answer is the cached
    // task from before a queued change.
    TaskOut stored = model.meetingTasks().front();
    stored.title = QStringLiteral("Draft v2 (as stored)");
    // The answer to the priority change carries the old priority 0. The model has to lay its own
    // change over it, so 3 stays, while the title is taken from the answer.
    stored.priority = 0;
    sent[1].second(stored, {});
    EXPECT_EQ(model.meetingTasks().front().title, QStringLiteral("Draft v2 (as stored)"));
    EXPECT_EQ(model.meetingTasks().front().priority, 3);

    // The queue refused the date: the item is as it was before that change, with the message.
    sent[2].second(std::nullopt, std::make_exception_ptr(std::runtime_error("refused")));
    // The due date returns to the value from the cache, as the refused change was the one that
    // removed it.
    EXPECT_EQ(model.meetingTasks().front().dueAt, Date::fromUnixSeconds(1740837600));
    EXPECT_TRUE(model.actionError());
    model.patchTask(QStringLiteral("A"), OpFields{{"due_at", "2025-03-02T09:00:00Z"}});
    // The date string sent to the service is also parsed for display: 2025-03-02T09:00:00Z is
    // 1740906000 in Unix seconds.
    EXPECT_EQ(model.meetingTasks().front().dueAt, Date::fromUnixSeconds(1740906000));
    model.patchTask(QStringLiteral("nobody"), OpFields{{"title", "x"}});
    // Four is the three earlier changes plus the new due date; the unknown id added none.
    EXPECT_EQ(sent.size(), 4u) << "an item the meeting does not hold sends nothing";
}

TEST(MeetingDetailModel, ANewActionItemGoesAfterTheLastInTheMeetingsList)
{
    struct Added {
        QString meeting, title;
        std::optional<QString> after;
        std::optional<std::int64_t> list;
    };
    std::vector<Added> added;
    std::map<QString, std::vector<TaskOut>> cache;
    MeetingDetailModel::Services s;
    s.cachedTasks = [&](const QString &id) { return cache[id]; };
    s.addTask = [&](const QString &meeting, const QString &title, std::optional<Date>, std::int64_t, std::optional<QString> after,
                    std::optional<std::int64_t> list, MeetingDetailModel::Reply reply) {
        added.push_back({meeting, title, std::move(after), list});
        // Answers before addTask has returned, so the model must cope with a reply that arrives
        // inside its own call.
        reply({});
    };
    MeetingDetailModel model(s);
    model.select(QStringLiteral("M"));
    model.addTask(QStringLiteral("  First  "));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].title, QStringLiteral("First"));
    EXPECT_FALSE(added[0].after) << "nothing to follow";
    EXPECT_FALSE(added[0].list) << "no item yet: the meetings' own list";
    TaskOut a = task("A"), b = task("B");
    a.listID = 7;
    b.listID = 7;
    cache[QStringLiteral("M")] = {a, b};
    // M is already open, and selecting it again would not load it anew. Going to N and back makes
    // the model read the cache that was just filled.
    model.select(QStringLiteral("N"));
    model.select(QStringLiteral("M"));
    model.addTask(QStringLiteral("Second"));
    ASSERT_EQ(added.size(), 2u);
    // The new item follows B, the last one in the list, and takes list 7 from the items already
    // there. Without them both values were left out, as checked above.
    EXPECT_EQ(added[1].after, QStringLiteral("B"));
    EXPECT_EQ(added[1].list, 7);
    model.addTask(QStringLiteral("   "));
    EXPECT_EQ(added.size(), 2u) << "a blank title adds nothing";
}

// The open meeting read again while an item is being added: the add's answer still lands, so its
// entry row is freed; once another meeting is open it is not heard back.
TEST(MeetingDetailModel, AnAddAnsweredAfterAReloadOfItsMeetingStillLands)
{
    std::vector<MeetingDetailModel::Reply> pending;
    std::map<QString, std::vector<TaskOut>> cache;
    MeetingDetailModel::Services s;
    s.cachedTasks = [&](const QString &id) { return cache[id]; };
    s.addTask = [&](const QString &, const QString &, std::optional<Date>, std::int64_t, std::optional<QString>,
                    std::optional<std::int64_t>, MeetingDetailModel::Reply reply) { pending.push_back(std::move(reply)); };
    MeetingDetailModel model(s);
    model.select(QStringLiteral("M"));
    std::vector<bool> answers;
    ASSERT_TRUE(model.addTask(QStringLiteral("Send the budget"), std::nullopt, 0, [&](bool ok) { answers.push_back(ok); }));
    model.reload();
    // Filled only now, after the reload, so the single item found below shows that the add's
    // answer makes the model read the list again.
    cache[QStringLiteral("M")] = {task("A")};
    pending.at(0)({});
    ASSERT_EQ(answers, std::vector<bool>{true});
    ASSERT_EQ(model.meetingTasks().size(), 1u);

    ASSERT_TRUE(model.addTask(QStringLiteral("Book the room"), std::nullopt, 0, [&](bool ok) { answers.push_back(ok); }));
    model.select(QStringLiteral("N"));
    // M is open again when the answer comes, so comparing meeting ids would let it through. The
    // model has to tell this opening from the earlier one, yet a plain reload must not count as a
    // new opening.
    model.select(QStringLiteral("M"));
    pending.at(1)({});
    EXPECT_EQ(answers.size(), 1u) << "an add of a meeting since closed is not heard back";
}

// Turning to the transcript ends the meeting notes' editing: the notes editor that has the
// keyboard hands its last text over; an ordinary note's editor is left alone.
TEST(MeetingDetailModel, TheTranscriptPaneEndsTheMeetingNotesEditing)
{
    // Runs the same steps for one save kind and returns whether the editor was asked for its text,
    // so the two checks below differ in nothing but the kind.
    const auto flushesOnTranscript = [](server::SaveKind kind) {
        ostrel::test::FakePageView page;
        EditorServices services = EditorServices::standard();
        services.polishPauseSeconds = [] { return std::nullopt; };
        // The page is declared before the editor, which keeps a pointer to it, so the page is
        // destroyed last.
        VeskEditorCoordinator editor(&page, services);
        EditorInputs inputs;
        inputs.markdown = QStringLiteral("Agenda");
        inputs.documentID = QStringLiteral("m1");
        inputs.saveKind = kind;
        editor.create(inputs, EditorEnvironment{});
        editor.receive(QJsonObject{{"type", "ready"}});
        // Ready has to come before focus: the editor must be up before it can hold the keyboard.
        // The events are then drained so that the focus has taken effect before the pane changes.
        editor.receive(QJsonObject{{"type", "focus"}});
        ostrel::test::drainEvents();
        // The model and the editor are never handed to each other here, so the request to flush
        // has to reach the editor without a direct link between them.
        DetailBed bed;
        // Drops the calls recorded while the editor was set up, so a flush found later can only
        // come from the pane change.
        page.clear();
        bed.model->setPane(MeetingDetailModel::Pane::transcript);
        ostrel::test::drainEvents();
        const bool flushed = !page.callsOf(QStringLiteral("flushForHost")).isEmpty();
        // Read the result first, then give up the keyboard, so that this editor is no longer the
        // focused one when the next run builds its own.
        editor.receive(QJsonObject{{"type", "blur"}});
        ostrel::test::drainEvents();
        return flushed;
    };
    EXPECT_TRUE(flushesOnTranscript(server::SaveKind::meetingNotes));
    EXPECT_FALSE(flushesOnTranscript(server::SaveKind::note));
}
