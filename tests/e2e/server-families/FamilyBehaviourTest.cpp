// What the families do beyond the shared pipeline rules: stale bases, the read cache and the
// signed-in session, bodies the service must see exactly, and the joined account reads.

#include "FamilyFixture.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Models/AccountOverview.h"
#include "OstrelKit/Models/MeetingChatRequest.h"
#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/SeriesAnswer.h"
#include "OstrelKit/Models/SeriesSource.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Server/AccountOverviewReads.h"
#include "OstrelKit/Server/ImportReplies.h"

#include <QtCore/QTimer>

using namespace ostrel;
using namespace ostrel::test;
using server::ReadCacheKind;

namespace {

// The service is started once for the suite, while Google Test builds a new object, and so a new
// f, for each test. Tests drive f.client, use f.raw to set up or inspect the service directly, and
// then read the service's request log through the helpers below.
class FamilyBehaviour : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FamilyFixture::startService(); }
    static void TearDownTestSuite() { FamilyFixture::stopService(); }

    // The last request the stand-in saw with this method and path.
    Json lastBody(const QByteArray &method, const QString &path)
    {
        // The loop runs to the end and overwrites on every match, so the latest request wins. With
        // no match the result stays a null Json, which compares unequal to the objects the tests
        // expect.
        Json body;
        for (const QJsonValue &value : FamilyFixture::service().receivedRequests()) {
            const QJsonObject request = value.toObject();
            // The target is cut at the question mark, so "/api/notes?archived=true" matches the
            // path "/api/notes". The comparison is case-sensitive. Parsing runs with exceptions
            // off, so an empty or malformed body gives a discarded value instead of throwing.
            if (request.value(QStringLiteral("method")).toString() == QLatin1String(method)
                && request.value(QStringLiteral("target")).toString().section(QLatin1Char('?'), 0, 0) == path)
                body = Json::parse(request.value(QStringLiteral("body")).toString().toStdString(), nullptr, false);
        }
        return body;
    }
    // Same scan as lastBody, but it hands back the whole log record, for checks on the query, the
    // headers or the raw body text. It is an empty object when nothing matched.
    QJsonObject lastRequest(const QByteArray &method, const QString &path)
    {
        QJsonObject last;
        for (const QJsonValue &value : FamilyFixture::service().receivedRequests()) {
            const QJsonObject request = value.toObject();
            if (request.value(QStringLiteral("method")).toString() == QLatin1String(method)
                && request.value(QStringLiteral("target")).toString().section(QLatin1Char('?'), 0, 0) == path)
                last = request;
        }
        return last;
    }
    // Uses the fault hook to replace a reply with a status 200 and the given body. An injected
    // answer serves one request: after it is used up, the service answers from its own data again,
    // so call this before each read that needs a made-up reply.
    void answerNext(const QByteArray &method, const QString &path, const QByteArray &body)
    {
        FamilyFixture::service().injectFault(method, path, QJsonObject{{QStringLiteral("status"), 200},
                                                                       {QStringLiteral("body"), QString::fromUtf8(body)}});
    }

    FamilyFixture f;
};

TEST_F(FamilyBehaviour, AStaleBaseIsAConflictCarryingTheServicesCurrentRecord)
{
    const Json task = f.raw.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Old"}, {"list_id", f.inboxId()}}).json();
    const QString taskId = QString::fromStdString(task["id"]);
    // The base has to be taken here, before the PATCH below. That write moves updated_at, which is
    // what turns this value into a stale base.
    const QString taskBase = QString::fromStdString(task["updated_at"]);
    f.raw.send("PATCH", QStringLiteral("/api/tasks/") + taskId, Json{{"title", "Theirs"}});

    f.raw.send("POST", QStringLiteral("/api/notes"), Json{{"id", "stale-note"}});
    // The note gets the same treatment: read the stamp first, then let another writer overwrite
    // the title.
    const QString noteBase = QString::fromStdString(f.raw.send("GET", QStringLiteral("/api/notes/stale-note")).json()["updated_at"]);
    f.raw.send("PATCH", QStringLiteral("/api/notes/stale-note"), Json{{"title", "Theirs"}});

    const nlohmann::ordered_json mine{{"title", "Mine"}};
    // The lambdas are coroutines that capture by reference. Their captures live in the closure and
    // not in the coroutine frame, so the closures stay in this vector until runTask has finished
    // each one.
    const std::vector<std::pair<const char *, std::function<QCoro::Task<>()>>> edits = {
        {"task", [&]() -> QCoro::Task<> { co_await f.client.patchTask(taskId, mine, taskBase); }},
        {"note", [&]() -> QCoro::Task<> { co_await f.client.patchNote(QStringLiteral("stale-note"), mine, noteBase); }},
    };
    for (const auto &[name, edit] : edits) {
        // A plain try block is used because the error's contents are examined, not just its type.
        // ADD_FAILURE sits after the call and is reached only when nothing was thrown.
        try {
            runTask(edit());
            ADD_FAILURE() << name << ": a stale edit went through";
        } catch (const ServerError &e) {
            EXPECT_TRUE(e.isConflict()) << name;
            const auto current = e.conflictCurrent();
            // This must be an ASSERT: it leaves the test before the next line dereferences an
            // empty optional.
            ASSERT_TRUE(current.has_value()) << name;
            EXPECT_EQ((*current)["title"], "Theirs") << name;
        }
    }
    // Against the current base the edit is stored and the base is sent as base_updated_at.
    const QString current = QString::fromStdString(f.raw.send("GET", QStringLiteral("/api/notes/stale-note")).json()["updated_at"]);
    const NoteOut saved = runTask(f.client.patchNote(QStringLiteral("stale-note"), nlohmann::ordered_json{{"title", "Mine"}}, current));
    EXPECT_EQ(saved.title, QStringLiteral("Mine"));
    // A successful save gives the note a new stamp, so the base just used is spent. A further edit
    // has to start from saved.updatedAtRaw.
    EXPECT_NE(saved.updatedAtRaw, current);
    EXPECT_EQ(lastBody("PATCH", QStringLiteral("/api/notes/stale-note"))["base_updated_at"], current.toStdString());
}

TEST_F(FamilyBehaviour, CachedReadsStoreTheFoldedAnswerOnlyWhileTheSameSessionLasts)
{
    // The outbox lays a queued term over the vocabulary; the cache keeps what the user sees.
    f.fakes.opHub->fold = [](const QByteArray &json, ReadCacheKind kind, const QString &) {
        // Other kinds go through untouched. This matters because the fold stays installed for the
        // task list and note reads further down.
        if (kind != ReadCacheKind::vocabulary)
            return json;
        Json list = Json::parse(json.toStdString());
        list.push_back(Json{{"id", "queued"}, {"term", "Queued term"}});
        return QByteArray::fromStdString(list.dump());
    };
    const auto terms = runTask(f.client.listVocabulary());
    // The service itself holds no terms here, so the one element is the queued term: [] goes into
    // the fold and a list of one comes out, both to the caller and to the cache.
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].term, QStringLiteral("Queued term"));
    EXPECT_TRUE(f.fakes.readCache->entry(ReadCacheKind::vocabulary, QStringLiteral("all"))->contains("Queued term"));

    // A sign-out while the answer is on its way: nothing is cached, the caller sees a cancellation.
    struct Read {
        const char *name;
        QString path;
        // Held as a function so that the request starts inside the loop, after the delay and the
        // timer are in place. A task made in the table would already be running.
        std::function<QCoro::Task<>()> call;
        ReadCacheKind kind;
        // The entry's id within its kind: "all" for the list reads, the note's own id for a single
        // note.
        QString id;
    };
    // The note has to exist, otherwise the single-note read could end in a service error instead
    // of the cancellation under test.
    f.raw.send("POST", QStringLiteral("/api/notes"), Json{{"id", "session-note"}});
    const std::vector<Read> reads = {
        {"task lists", "/api/task-lists", [&]() -> QCoro::Task<> { co_await f.client.listTaskLists(); }, ReadCacheKind::taskLists, "all"},
        {"vocabulary", "/api/vocabulary", [&]() -> QCoro::Task<> { co_await f.client.listVocabulary(); }, ReadCacheKind::vocabulary, "all"},
        {"notes", "/api/notes", [&]() -> QCoro::Task<> {
             co_await f.client.listNotes(std::nullopt, false, false, std::nullopt, std::nullopt, false);
         }, ReadCacheKind::notes, "all"},
        {"one note", "/api/notes/session-note", [&]() -> QCoro::Task<> { co_await f.client.fetchNote(QStringLiteral("session-note")); },
         ReadCacheKind::note, "session-note"},
    };
    for (const Read &read : reads) {
        // The vocabulary read above has already stored an "all" entry, which would make the check
        // for an empty slot fail.
        f.fakes.readCache->entries.clear();
        FamilyFixture::service().injectFault("GET", read.path, QJsonObject{{QStringLiteral("delay_ms"), 300}});
        // The answer is held for 300 ms and the session generation changes at 100 ms, so the
        // change lands about 200 ms before the reply. The timer is armed before runTask because it
        // fires from the event loop that runs while the read is waiting.
        QTimer::singleShot(100, [&] { f.fakes.auth->generation = Uuid::random(); });
        EXPECT_THROW(runTask(read.call()), CancelledError) << read.name;
        EXPECT_FALSE(f.fakes.readCache->entry(read.kind, read.id).has_value()) << read.name;
    }
}

TEST_F(FamilyBehaviour, NotesCacheFirstPagesOnlyAndNeverKeepALockedNote)
{
    f.raw.send("POST", QStringLiteral("/api/notes"), Json{{"id", "locked-note"}});
    f.raw.send("PATCH", QStringLiteral("/api/notes/locked-note"), Json{{"title", "Diary"}, {"locked", true}});
    // An entry is planted first so that the check below shows removal. Without it, a fetch that
    // merely skipped storing would pass as well.
    f.fakes.readCache->store("{}", ReadCacheKind::note, QStringLiteral("locked-note"));
    const NoteOut note = runTask(f.client.fetchNote(QStringLiteral("locked-note")));
    EXPECT_TRUE(note.locked);
    EXPECT_FALSE(f.fakes.readCache->entry(ReadCacheKind::note, QStringLiteral("locked-note")).has_value());

    // Neither a text search nor a page after a cursor is the plain first page. Storing either
    // under "all" would replace the full list with a partial one.
    runTask(f.client.listNotes(QStringLiteral("Diary"), false, false, std::nullopt, std::nullopt, false));
    runTask(f.client.listNotes(std::nullopt, false, false, ServerClient::NoteCursor{QStringLiteral("2999-01-01T00:00:00Z"), QStringLiteral("z")},
                               std::nullopt, false));
    EXPECT_TRUE(f.fakes.readCache->entries.empty() || !f.fakes.readCache->entry(ReadCacheKind::notes, QStringLiteral("all")));
    // An empty search text counts as no search: the query carries no search parameter and the page
    // is cached. With both flags set the entry goes under "deleted", not under an archived id.
    runTask(f.client.listNotes(QString(), true, true, std::nullopt, std::nullopt, false));
    EXPECT_TRUE(f.fakes.readCache->entry(ReadCacheKind::notes, QStringLiteral("deleted")).has_value());
    EXPECT_EQ(lastRequest("GET", QStringLiteral("/api/notes")).value(QStringLiteral("target")).toString(),
              QStringLiteral("/api/notes?archived=true&deleted=true"));

    // A first page that still carries a locked note's text is kept without it; the other rows
    // keep the bytes they came with (the page is read again after every saved body).
    const QByteArray kept = R"({"id":"kept","title":"Caf\u00e9","n":1.50})";
    f.fakes.opHub->fold = [kept](const QByteArray &json, ReadCacheKind kind, const QString &) {
        // For notes the fold ignores the service's answer and returns a fixed page, with the
        // untouched row first and a locked one carrying text second.
        if (kind != ReadCacheKind::notes)
            return json;
        return QByteArray("[") + kept + R"(,{"id":"diary","title":"Diary","locked":true,"snippet":"secret","body_md":"secret"}])";
    };
    runTask(f.client.listNotes(std::nullopt, false, false, std::nullopt, std::nullopt, false));
    const std::optional<QByteArray> page = f.fakes.readCache->entry(ReadCacheKind::notes, QStringLiteral("all"));
    ASSERT_TRUE(page.has_value());
    EXPECT_FALSE(page->contains("secret")) << page->toStdString();
    // The trailing comma is part of the check: a second row must still follow, so the locked note
    // stays in the page and loses just its text.
    EXPECT_TRUE(page->startsWith(QByteArray("[") + kept + ",")) << page->toStdString();
    f.fakes.opHub->fold = nullptr;
}

TEST_F(FamilyBehaviour, SendsTheBodiesTheServiceExpects)
{
    // A task create: absent dates and parent as null, whole-second UTC dates, no empty tags.
    const long long inbox = f.inboxId();
    // 1740837600.75 is three quarters of a second past 2025-03-01T14:00:00Z, and the fraction is
    // dropped rather than rounded up.
    runTask(f.client.createTask(QStringLiteral("Body"), inbox, Date::fromUnixSeconds(1740837600.75), std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, QStringList{}, std::nullopt, std::nullopt, std::nullopt));
    const Json create = lastBody("POST", QStringLiteral("/api/tasks"));
    // The whole object is compared, so an extra key fails too. That is how the empty tag list and
    // the other omitted arguments are shown to send nothing.
    EXPECT_EQ(create, (Json{{"title", "Body"}, {"list_id", inbox}, {"due_at", "2025-03-01T14:00:00Z"}, {"defer_until", nullptr},
                            {"parent_id", nullptr}}));

    // A note create without an id sends no body and no content type.
    runTask(f.client.createNote(std::nullopt));
    const QJsonObject note = lastRequest("POST", QStringLiteral("/api/notes"));
    EXPECT_TRUE(note.value(QStringLiteral("body")).toString().isEmpty());
    EXPECT_FALSE(note.value(QStringLiteral("headers")).toObject().contains(QStringLiteral("content-type")));

    // Reordering nothing sends nothing; a list with no colour sends "color": null.
    const int before = f.requestsTo("POST", QStringLiteral("/api/tasks/reorder"));
    runTask(f.client.reorderTasks({}, false));
    EXPECT_EQ(f.requestsTo("POST", QStringLiteral("/api/tasks/reorder")), before);
    runTask(f.client.createTaskList(QStringLiteral("Plain"), QStringLiteral("list"), std::nullopt, std::nullopt));
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/task-lists")), (Json{{"name", "Plain"}, {"icon", "list"}, {"color", nullptr}}));

    // A preview sends its selection sorted; an elaboration sends exactly {}.
    FamilyFixture::service().request("POST", QStringLiteral("/__test__/requests"));
    // The source has to be connected before it can be previewed. The test plays the browser: it
    // takes the path and query of the authorize URL and requests them through f.raw.
    const QUrl consent(QString::fromStdString(f.raw.send("POST", QStringLiteral("/api/import-sources/notion/connect")).json()["authorize_url"]));
    f.raw.send("GET", consent.path() + QLatin1Char('?') + consent.query(), QByteArray(), false);
    const ImportSourceContent content = runTask(f.client.previewImportSource(
        QStringLiteral("notion"), {QStringLiteral("page-roadmap"), QStringLiteral("db-reading")}));
    EXPECT_EQ(content.candidates.size(), 2u);
    // "db-reading" sorts before "page-roadmap", although the call names them the other way round.
    // JSON arrays compare in order, so an unsorted selection fails.
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/import-sources/notion/preview")),
              (Json{{"selected", Json::array({"db-reading", "page-roadmap"})}}));
    const QString task = QString::fromStdString(
        f.raw.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Plan the trip"}, {"list_id", inbox}}).json()["id"]);
    EXPECT_TRUE(runTask(f.client.elaborateTask(task)).contains(QStringLiteral("Plan the trip")));
    // Compared as raw text, because a missing body and an empty object must be told apart here.
    EXPECT_EQ(lastRequest("POST", QStringLiteral("/api/tasks/%1/elaborate").arg(task)).value(QStringLiteral("body")).toString(),
              QStringLiteral("{}"));
}

TEST_F(FamilyBehaviour, TheAppOrderIsReadOnlyFromAListOfTexts)
{
    // A missing key, null or a value of the wrong type reads as no stored order. One bad element
    // rejects the whole list: ["tasks",1] gives nullopt, not a list with "tasks" alone.
    const std::vector<std::pair<QByteArray, std::optional<QStringList>>> answers = {
        {"{}", std::nullopt},
        {R"({"tasks_tz":"UTC"})", std::nullopt},
        {R"({"app_order":3})", std::nullopt},
        {R"({"app_order":null,"other":{"x":1}})", std::nullopt},
        {R"({"app_order":["tasks",1]})", std::nullopt},
        {R"({"x":null,"app_order":["notes","tasks"],"y":[1]})", QStringList{QStringLiteral("notes"), QStringLiteral("tasks")}},
    };
    for (const auto &[body, expected] : answers) {
        answerNext("GET", QStringLiteral("/api/preferences"), body);
        EXPECT_EQ(runTask(f.client.fetchAppOrder()), expected) << body.constData();
    }
    // A reply that isn't an object at all is an error, in contrast to an object without a usable
    // order.
    answerNext("GET", QStringLiteral("/api/preferences"), "[]");
    EXPECT_THROW(runTask(f.client.fetchAppOrder()), JsonError);

    // The time zone save comes second on purpose. Its body holds tasks_tz alone, and the order
    // saved just before must still be there afterwards, so one setting can't wipe the other.
    runTask(f.client.saveAppOrder({QStringLiteral("calendar"), QStringLiteral("notes")}));
    runTask(f.client.saveTimeZone(QStringLiteral("Europe/Oslo")));
    EXPECT_EQ(runTask(f.client.fetchAppOrder()), (QStringList{QStringLiteral("calendar"), QStringLiteral("notes")}));
    EXPECT_EQ(lastBody("PUT", QStringLiteral("/api/preferences")), (Json{{"tasks_tz", "Europe/Oslo"}}));
}

TEST_F(FamilyBehaviour, SeriesQuestionsCheckTheirIdAndTheAnswer)
{
    const QString series = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The count shows that the malformed id is refused before a request goes out, not by the
    // service's reply.
    const int before = f.requestsTo("POST", QStringLiteral("/api/meetings/series/not-a-uuid/chat"));
    EXPECT_THROW(runTask(f.client.askSeries(QStringLiteral("not-a-uuid"), QStringLiteral("q"), {})), URLError);
    EXPECT_EQ(f.requestsTo("POST", QStringLiteral("/api/meetings/series/not-a-uuid/chat")), before);

    // Upper case goes into the path as written; the answer names the series in lower case.
    const SeriesAnswer answer = runTask(f.client.askSeries(series, QStringLiteral("What shipped?"), {{QStringLiteral("user"), QStringLiteral("Hi")}}));
    EXPECT_EQ(answer.citations.size(), 3u);
    // lastBody compares paths with case, so a client that lowercased the id in the path would find
    // no record here.
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/meetings/series/%1/chat").arg(series)),
              (Json{{"question", "What shipped?"}, {"history", Json::array({Json{{"role", "user"}, {"content", "Hi"}}})}}));
    // Each citation is resolved under the same upper-case id and has to come back equal to the
    // source the answer carried.
    for (const SeriesSource &source : answer.citations)
        EXPECT_EQ(runTask(f.client.resolveSeriesSource(series, source)), source);

    // An answer about another series is refused although its status was 200.
    Json other = Json::parse(f.raw.send("POST", QStringLiteral("/api/meetings/series/%1/chat").arg(series),
                                        Json{{"question", "q"}, {"history", Json::array()}}).body.toStdString());
    // The rest of the body is a genuine answer from the service, so the foreign series_id is the
    // sole reason for the refusal below.
    other["series_id"] = "00000000-0000-0000-0000-000000000001";
    answerNext("POST", QStringLiteral("/api/meetings/series/%1/chat").arg(series), QByteArray::fromStdString(other.dump()));
    EXPECT_THROW(runTask(f.client.askSeries(series, QStringLiteral("q"), {})), URLError);

    // A catch-up sends its mode; a plain question none.
    runTask(f.client.askMeeting(QStringLiteral("m1"), QStringLiteral("So far?"), {}, MeetingAskMode::catchUp));
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/meetings/m1/chat"))["mode"], "catch_up");
    runTask(f.client.askMeeting(QStringLiteral("m1"), QStringLiteral("Why?"), {}, MeetingAskMode::question));
    EXPECT_FALSE(lastBody("POST", QStringLiteral("/api/meetings/m1/chat")).contains("mode"));
}

TEST_F(FamilyBehaviour, EqualTaskReadsShareOneRequestUnlessInTheBackground)
{
    const long long inbox = f.inboxId();
    f.raw.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Shared"}, {"list_id", inbox}, {"meeting_id", "m-join"}});
    const QString list = QString::number(inbox);
    // QCoro tasks start running when called, so both reads are under way before the first
    // co_await. Awaiting the first before making the second would leave nothing to join.
    auto twice = [&](bool background) -> QCoro::Task<std::pair<size_t, size_t>> {
        auto first = f.client.listTasks(list, QStringLiteral("m-join"), QString(), std::nullopt, background);
        auto second = f.client.listTasks(list, QStringLiteral("m-join"), QString(), std::nullopt, background);
        const auto a = co_await first;
        const auto b = co_await second;
        co_return std::pair(a.size(), b.size());
    };
    for (const bool background : {false, true}) {
        const int before = f.requestsTo("GET", QStringLiteral("/api/tasks"));
        // The delay keeps the first request open long enough for the second call to find it in
        // flight.
        FamilyFixture::service().injectFault("GET", QStringLiteral("/api/tasks"), QJsonObject{{QStringLiteral("delay_ms"), 300}});
        const auto [a, b] = runTask(twice(background));
        EXPECT_EQ(a, 1u);
        EXPECT_EQ(b, 1u);
        // The log grows across both rounds, hence the difference: a foreground pair adds 1
        // request, a background pair adds 2.
        EXPECT_EQ(f.requestsTo("GET", QStringLiteral("/api/tasks")) - before, background ? 2 : 1);
    }
    // A meeting wins over a list for the cache id; the query keeps its order.
    EXPECT_TRUE(f.fakes.readCache->entry(ReadCacheKind::tasks, QStringLiteral("meeting-m-join")).has_value());
    // The third argument was an empty text, and it leaves no parameter behind in the query.
    EXPECT_EQ(lastRequest("GET", QStringLiteral("/api/tasks")).value(QStringLiteral("target")).toString(),
              QStringLiteral("/api/tasks?list_id=%1&meeting_id=m-join").arg(inbox));

    // A local change while the answer is on its way: the answer is dropped and nothing cached.
    f.fakes.readCache->entries.clear();
    FamilyFixture::service().injectFault("GET", QStringLiteral("/api/tasks"), QJsonObject{{QStringLiteral("delay_ms"), 300}});
    // The revision moves at 100 ms, well inside the 300 ms delay. The session is unchanged, so the
    // revision alone has to cause the cancellation.
    QTimer::singleShot(100, [&] { ++f.fakes.opHub->revision; });
    EXPECT_THROW(runTask(f.client.listTasks(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false)), CancelledError);
    EXPECT_TRUE(f.fakes.readCache->entries.empty());
}

TEST_F(FamilyBehaviour, OneJoinedTaskReaderGoingAwayLeavesTheSharedRequestToTheOthers)
{
    const long long inbox = f.inboxId();
    f.raw.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Kept"}, {"list_id", inbox}, {"meeting_id", "m-leave"}});
    const QString list = QString::number(inbox);
    FamilyFixture::service().injectFault("GET", QStringLiteral("/api/tasks"), QJsonObject{{QStringLiteral("delay_ms"), 400}});

    CancellationSource firstSource, otherSource;
    // Three separate clients show that joining works across instances. The second and third share
    // a token that is not cancelled, so just the first reader leaves.
    const ServerClient first(firstSource.token()), second(otherSource.token()), third(otherSource.token());
    // Both fields stay empty until the read ends; then one of them is set.
    struct Outcome {
        std::optional<std::size_t> count;
        std::exception_ptr error;
    };
    // Errors are caught inside each read. Otherwise the first reader's cancellation would escape
    // from the co_await in all(), and the other two would not be awaited.
    auto read = [&](const ServerClient &client, Outcome &out) -> QCoro::Task<> {
        try {
            out.count = (co_await client.listTasks(list, QStringLiteral("m-leave"), std::nullopt, std::nullopt, false)).size();
        } catch (...) {
            out.error = std::current_exception();
        }
    };
    Outcome a, b, c;
    auto all = [&]() -> QCoro::Task<> {
        // All three reads are started before one is awaited, so they overlap on the delayed
        // request. The first one issues it, which makes its departure the demanding case.
        auto ta = read(first, a);
        auto tb = read(second, b);
        auto tc = read(third, c);
        co_await ta;
        co_await tb;
        co_await tc;
    };
    // Cancelled at 150 ms of the 400 ms delay: late enough for the others to have joined, early
    // enough that no answer has arrived.
    QTimer::singleShot(150, [&] { firstSource.cancel(); });
    runTask(all());

    EXPECT_EQ(f.requestsTo("GET", QStringLiteral("/api/tasks")), 1);
    // Must be an ASSERT, since rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_TRUE(a.error);
    EXPECT_THROW(std::rethrow_exception(a.error), CancelledError);
    EXPECT_EQ(b.count, std::optional<std::size_t>(1));
    EXPECT_EQ(c.count, std::optional<std::size_t>(1));
}

TEST_F(FamilyBehaviour, ConcurrentAccountReadsShareOneRequestUntilTheAccountChanges)
{
    const QString email = f.email;   // one session so far: the fixture's
    FamilyFixture::service().injectFault("GET", QStringLiteral("/api/auth/account"), QJsonObject{{QStringLiteral("delay_ms"), 300}});
    // Both calls come before the first co_await, so the second one meets a read that is still
    // open.
    auto both = [&]() -> QCoro::Task<std::pair<AccountOverview, AccountOverview>> {
        auto first = f.client.accountOverview();
        auto second = f.client.accountOverview();
        AccountOverview a = co_await first;
        AccountOverview b = co_await second;
        co_return std::pair(a, b);
    };
    const auto [a, b] = runTask(both());
    EXPECT_EQ(a.profile.email, email);
    EXPECT_EQ(b.profile.email, email);
    EXPECT_EQ(f.requestsTo("GET", QStringLiteral("/api/auth/account")), 1);

    // After a device is signed out, a read already in flight is not joined by later callers.
    DataRoutes::signIn(FamilyFixture::service(), email);
    // The extra sign-in gives the account a second session. The one not marked current is the
    // device to sign out, as revoking the current one would end this client's own session.
    QString other;
    const Json account = f.raw.send("GET", QStringLiteral("/api/auth/account")).json();
             for (const Json &session : account["sessions"]) {
        if (!session["is_current"].get<bool>())
            other = QString::fromStdString(session["id"]);
    }
    // Taken after the raw read above, which is logged under the same path and would otherwise
    // count towards the difference.
    const int before = f.requestsTo("GET", QStringLiteral("/api/auth/account"));
    FamilyFixture::service().injectFault("GET", QStringLiteral("/api/auth/account"), QJsonObject{{QStringLiteral("delay_ms"), 400}});
    // The order is the point: a read is started and held for 400 ms, the session is revoked
    // meanwhile, and then a new read begins. Joining the held read would give before + 1; the
    // expected before + 2 shows a request of its own.
    auto changed = [&]() -> QCoro::Task<> {
        auto earlier = f.client.accountOverview();
        co_await f.client.revokeSession(other);
        const AccountOverview after = co_await f.client.accountOverview();
        co_await earlier;   // still answered to its own caller
        EXPECT_EQ(after.sessions.size(), 1u);
    };
    runTask(changed());
    EXPECT_EQ(f.requestsTo("GET", QStringLiteral("/api/auth/account")), before + 2);
    // With both reads finished, no entry may remain under the account key, or a later caller could
    // join a read that is over.
    EXPECT_FALSE(AccountOverviewReads::shared().isReading(ServerClient::accountOverviewKey()));

    // A failed change leaves the joiner alone; a password account has no Google method.
    try {
        runTask(f.client.removeGoogleSignIn());
        ADD_FAILURE() << "unlinking a missing method went through";
    } catch (const ServerError &e) {
        EXPECT_TRUE(e.isGone());
    }
}

} // namespace
