// Every endpoint family against the stand-in, through the same faults: an answer that does not
// decode, a 421 that is sent once more, a dropped connection, a 5xx and a time-out.

#include "FamilyFixture.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Models/AccountOverview.h"
#include "OstrelKit/Models/BacklinkOut.h"
#include "OstrelKit/Models/InviteOut.h"
#include "OstrelKit/Models/MeetingChatRequest.h"
#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/SeriesAnswer.h"
#include "OstrelKit/Models/SeriesSource.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/RevisionOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Server/ImportReplies.h"

#include <chrono>
#include <functional>

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;
using server::ReadCacheKind;

namespace {

// Shared by the series cases, so the citation that resolveSeriesSource takes from an answer
// belongs to the same series it is then resolved against.
const QString kSeries = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");

// One endpoint call, ready to run: what it sends, and what the test may expect of its answer.
struct Prepared {
    using Cached = std::optional<std::pair<ReadCacheKind, QString>>;
    // The defaults describe the common case: the answer is decoded, a drop is not retried and
    // nothing is cached. The checkedAnswer flag is not a parameter, because the test copies it
    // from the table row after prepare has run.
    Prepared(QByteArray method, QString path, std::function<QCoro::Task<>()> call, bool readsBody = true,
             bool retriesDroppedConnection = false, Cached cached = std::nullopt)
        : method(std::move(method)), path(std::move(path)), call(std::move(call)), readsBody(readsBody),
          retriesDroppedConnection(retriesDroppedConnection), cached(std::move(cached))
    {
    }

    // Together with the path this both places the fault and counts the requests, so it must match
    // what the call really sends.
    QByteArray method;
    QString path;                   // where the fault is injected
    std::function<QCoro::Task<>()> call;
    bool readsBody;                 // false: the answer body is never looked at
    bool retriesDroppedConnection;  // the background task read
    // The kind and key of the offline copy that a successful call must leave behind. Without a
    // value the test does not look at the read cache.
    Cached cached;
    // The chat answers are refused by their checks with URLError(cannotParseResponse).
    bool checkedAnswer = false;
};

// A row of the table. The name becomes part of a gtest test name, so it may hold only letters,
// digits and underscores and must be unique. The prepare function runs inside the test, once for
// each fault, so its seeding happens when the service is up and not while the table is built.
struct EndpointCase {
    const char *name;
    std::function<Prepared(FamilyFixture &)> prepare;
    bool checkedAnswer = false;
};

// Gives calls with different results one common type. The result is dropped, but the co_await
// still passes on an exception, which is what the faults are about. The captured function lives in
// the returned object and not in the coroutine frame, so that object must outlive the task; the
// test keeps it in its Prepared. T has to be written out, since it cannot be deduced from a
// lambda.
template <typename T>
std::function<QCoro::Task<>()> discard(std::function<QCoro::Task<T>()> call)
{
    return [call]() -> QCoro::Task<> { co_await call(); };
}

// Creates the note and then edits it, so that it has a history: the revision cases read the first
// entry of its revision list. The id comes from the fixture's token, so a second call in the same
// test would name the same note.
QString seedNote(FamilyFixture &f)
{
    const QString id = QStringLiteral("note-") + QString::fromLatin1(f.token);
    f.raw.send("POST", QStringLiteral("/api/notes"), Json{{"id", id.toStdString()}});
    f.raw.send("PATCH", QStringLiteral("/api/notes/") + id, Json{{"title", "Plan"}, {"body_md", "v2"}});
    return id;
}

// The service chooses the id and it is read from the answer, so reorderTasks can call this twice
// to get two tasks.
QString seedTask(FamilyFixture &f)
{
    const Json task = f.raw.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Seed"}, {"list_id", f.inboxId()}}).json();
    return QString::fromStdString(task["id"].get<std::string>());
}

long long seedList(FamilyFixture &f)
{
    return f.raw.send("POST", QStringLiteral("/api/task-lists"), Json{{"name", "Seeded"}, {"icon", "list"}}).json()["id"];
}

QString seedInvite(FamilyFixture &f)
{
    return QString::fromStdString(f.raw.send("POST", QStringLiteral("/api/auth/invites"), QByteArray("{}")).json()["code"]);
}

void seedVocab(FamilyFixture &f, const char *id)
{
    f.raw.send("POST", QStringLiteral("/api/vocabulary"), Json{{"id", id}, {"term", id}, {"kind", "term"}, {"source", "manual"}});
}

// Plays the user's part of the consent. Connecting returns an address to open; only its path and
// query are requested, so the host is dropped and the request goes through the fixture's own
// client to the service. The container and preview cases need this done first.
void connectNotion(FamilyFixture &f)
{
    const QUrl consent(QString::fromStdString(
        f.raw.send("POST", QStringLiteral("/api/import-sources/notion/connect")).json()["authorize_url"]));
    f.raw.send("GET", consent.path() + QLatin1Char('?') + consent.query(), QByteArray(), false);
}

// A complete import of one note, used both as the raw body that importReport stores and as the
// fields that sendImport sends. The empty tags and metadata are spelled as an array and an object,
// because bare braces would not say which is meant.
Json importCommand()
{
    const Json item{{"id", "i1"}, {"key", "k1"}, {"kind", "note"}, {"title", "T"}, {"body", "B"},
                    {"tags", Json::array()}, {"completed", false}, {"priority", 0}, {"source_metadata", Json::object()}};
    return Json{{"operation_id", "op"}, {"action", "import"}, {"label", "Files"}, {"items", Json::array({item})}};
}

// The table is built once, on first use, and kept. The suite registration at the end asks for its
// size and names before main's tests run, and a static inside the function is ready whenever it is
// asked for. A test knows its case by position only, so each user must see the same order.
const std::vector<EndpointCase> &endpointCases()
{
    static const std::vector<EndpointCase> cases = {
        // Task lists
        {"listTaskLists", [](FamilyFixture &f) {
             // An unfiltered list is cached under the key "all"; the other list reads below follow
             // the same pattern.
             return Prepared{"GET", "/api/task-lists", discard<std::vector<TaskListOut>>([c = f.client] { return c.listTaskLists(); }),
                             true, false, std::pair(ReadCacheKind::taskLists, QStringLiteral("all"))};
         }},
        {"createTaskList", [](FamilyFixture &f) {
             return Prepared{"POST", "/api/task-lists", discard<TaskListOut>([c = f.client] {
                                 return c.createTaskList(QStringLiteral("Home"), QStringLiteral("house"), std::nullopt, QStringLiteral("k"));
                             })};
         }},
        {"patchTaskList", [](FamilyFixture &f) {
             // The list must exist before the call, because its number is part of the path on
             // which the fault is planted.
             const long long id = seedList(f);
             return Prepared{"PATCH", QStringLiteral("/api/task-lists/%1").arg(id), [c = f.client, id] {
                                 // The call gives back no value and its answer is not decoded,
                                 // hence the false: an unreadable 200 still counts as success.
                                 return c.patchTaskList(id, nlohmann::ordered_json{{"name", "Renamed"}});
                             }, false};
         }},
        {"deleteTaskList", [](FamilyFixture &f) {
             const long long id = seedList(f);
             return Prepared{"DELETE", QStringLiteral("/api/task-lists/%1").arg(id), [c = f.client, id] { return c.deleteTaskList(id); }, false};
         }},
        // Tasks
        {"listTasks", [](FamilyFixture &f) {
             // One task is seeded, so the answer that gets decoded holds a real element and is not
             // just an empty array.
             seedTask(f);
             return Prepared{"GET", "/api/tasks", discard<std::vector<TaskOut>>([c = f.client] {
                                 return c.listTasks(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
                             }), true, false, std::pair(ReadCacheKind::tasks, QStringLiteral("all"))};
         }},
        {"listTasksInTheBackground", [](FamilyFixture &f) {
             const long long inbox = f.inboxId();
             // The same path as listTasks, but with the background flag set and a list as filter.
             // The cache key is then the list's number: inbox 12 would be stored under "12", not
             // "all". The second true marks the case as one that survives drops and slow answers.
             return Prepared{"GET", "/api/tasks", discard<std::vector<TaskOut>>([c = f.client, inbox] {
                                 return c.listTasks(QString::number(inbox), std::nullopt, std::nullopt, std::nullopt, true);
                             }), true, true, std::pair(ReadCacheKind::tasks, QString::number(inbox))};
         }},
        {"createTask", [](FamilyFixture &f) {
             const long long inbox = f.inboxId();
             return Prepared{"POST", "/api/tasks", discard<TaskOut>([c = f.client, inbox] {
                                 return c.createTask(QStringLiteral("New"), inbox, Date::fromUnixSeconds(1740837600), std::nullopt,
                                                     std::nullopt, 2, std::nullopt, QStringList{QStringLiteral("work")},
                                                     std::nullopt, std::nullopt, std::nullopt);
                             })};
         }},
        {"patchTask", [](FamilyFixture &f) {
             const QString id = seedTask(f);
             return Prepared{"PATCH", QStringLiteral("/api/tasks/") + id, discard<TaskOut>([c = f.client, id] {
                                 return c.patchTask(id, nlohmann::ordered_json{{"title", "Changed"}}, std::nullopt);
                             })};
         }},
        {"deleteTask", [](FamilyFixture &f) {
             const QString id = seedTask(f);
             return Prepared{"DELETE", QStringLiteral("/api/tasks/") + id, [c = f.client, id] { return c.deleteTask(id); }, false};
         }},
        {"reorderTasks", [](FamilyFixture &f) {
             const QString a = seedTask(f), b = seedTask(f);
             // The two ids are sent in the reverse of the order in which they were made, so the
             // request asks for a real change.
             return Prepared{"POST", "/api/tasks/reorder", [c = f.client, a, b] { return c.reorderTasks({b, a}, true); }, false};
         }},
        {"changeTaskTag", [](FamilyFixture &f) {
             return Prepared{"POST", "/api/task-tags/change", [c = f.client] {
                                 return c.changeTaskTag(QStringLiteral("work"), QStringLiteral("job"));
                             }, false};
         }},
        // Notes
        {"listNotes", [](FamilyFixture &f) {
             seedNote(f);
             return Prepared{"GET", "/api/notes", discard<std::vector<NoteOut>>([c = f.client] {
                                 return c.listNotes(std::nullopt, false, false, std::nullopt, std::nullopt, false);
                             }), true, false, std::pair(ReadCacheKind::notes, QStringLiteral("all"))};
         }},
        {"fetchNote", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             return Prepared{"GET", QStringLiteral("/api/notes/") + id, discard<NoteOut>([c = f.client, id] { return c.fetchNote(id); }),
                             true, false, std::pair(ReadCacheKind::note, id)};
         }},
        {"createNote", [](FamilyFixture &f) {
             return Prepared{"POST", "/api/notes", discard<NoteOut>([c = f.client] { return c.createNote(std::nullopt); })};
         }},
        {"patchNote", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             return Prepared{"PATCH", QStringLiteral("/api/notes/") + id, discard<NoteOut>([c = f.client, id] {
                                 return c.patchNote(id, nlohmann::ordered_json{{"title", "T"}}, std::nullopt);
                             })};
         }},
        {"setNoteArchived", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             // The action has its own path below the note, so the requests of seedNote do not
             // count towards it.
             return Prepared{"POST", QStringLiteral("/api/notes/%1/archive").arg(id),
                             discard<NoteOut>([c = f.client, id] { return c.setNoteArchived(id, true); })};
         }},
        {"restoreNote", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             return Prepared{"POST", QStringLiteral("/api/notes/%1/restore").arg(id),
                             discard<NoteOut>([c = f.client, id] { return c.restoreNote(id); })};
         }},
        {"deleteNote", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             return Prepared{"DELETE", QStringLiteral("/api/notes/") + id, [c = f.client, id] { return c.deleteNote(id, true); }, false};
         }},
        {"fetchBacklinks", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             return Prepared{"GET", QStringLiteral("/api/notes/%1/backlinks").arg(id), discard<std::vector<BacklinkOut>>([c = f.client, id] {
                                 // The target kind picks the path: note leads to the backlinks
                                 // below /api/notes.
                                 return c.fetchBacklinks(ServerClient::BacklinkTarget::note, id);
                             })};
         }},
        {"listRevisions", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             return Prepared{"GET", QStringLiteral("/api/notes/%1/revisions").arg(id),
                             discard<std::vector<RevisionOut>>([c = f.client, id] { return c.listRevisions(id); })};
         }},
        {"fetchRevision", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             // The revision number is chosen by the service, so it is looked up with the raw
             // client first. That request goes to the list path, one level above the path under
             // test.
             const long long revision = f.raw.send("GET", QStringLiteral("/api/notes/%1/revisions").arg(id)).json()[0]["id"];
             return Prepared{"GET", QStringLiteral("/api/notes/%1/revisions/%2").arg(id).arg(revision),
                             discard<RevisionOut>([c = f.client, id, revision] { return c.fetchRevision(id, revision); })};
         }},
        {"restoreRevision", [](FamilyFixture &f) {
             const QString id = seedNote(f);
             const long long revision = f.raw.send("GET", QStringLiteral("/api/notes/%1/revisions").arg(id)).json()[0]["id"];
             return Prepared{"POST", QStringLiteral("/api/notes/%1/revisions/%2/restore").arg(id).arg(revision),
                             [c = f.client, id, revision] { return c.restoreRevision(id, revision); }, false};
         }},
        // Meeting chat and series sources
        {"askMeeting", [](FamilyFixture &f) {
             return Prepared{"POST", "/api/meetings/m-chat/chat", discard<MeetingChatResult>([c = f.client] {
                                 // The true at the end of this row marks an answer that goes
                                 // through further checks after transport, so the unreadable case
                                 // expects URLError here and not JsonError.
                                 return c.askMeeting(QStringLiteral("m-chat"), QStringLiteral("What was decided?"), {},
                                                     MeetingAskMode::question);
                             })};
         }, true},
        {"askSeries", [](FamilyFixture &f) {
             return Prepared{"POST", QStringLiteral("/api/meetings/series/%1/chat").arg(kSeries), discard<SeriesAnswer>([c = f.client] {
                                 return c.askSeries(kSeries, QStringLiteral("What did we ship?"), {});
                             })};
         }, true},
        {"resolveSeriesSource", [](FamilyFixture &f) {
             // A source to resolve can only come from an answer, so a real question is asked
             // first, while no fault is planted yet. With no citations, at(0) throws and the test
             // fails there instead of reading past the end.
             const SeriesAnswer answer = runTask(f.client.askSeries(kSeries, QStringLiteral("What did we ship?"), {}));
             const SeriesSource source = answer.citations.at(0);
             // The source is captured by copy, because the answer it came from is gone when
             // prepare returns.
             return Prepared{"POST", QStringLiteral("/api/meetings/series/%1/source").arg(kSeries), discard<SeriesSource>([c = f.client, source] {
                                 return c.resolveSeriesSource(kSeries, source);
                             })};
         }, true},
        // AI transform, elaboration, preferences
        {"aiTransform", [](FamilyFixture &f) {
             return Prepared{"POST", "/api/ai/transform", discard<QString>([c = f.client] {
                                 return c.aiTransform(QStringLiteral("fix"), QStringLiteral("a  b"), std::nullopt);
                             })};
         }},
        {"elaborateTask", [](FamilyFixture &f) {
             const QString id = seedTask(f);
             return Prepared{"POST", QStringLiteral("/api/tasks/%1/elaborate").arg(id),
                             discard<QString>([c = f.client, id] { return c.elaborateTask(id); })};
         }},
        {"fetchAppOrder", [](FamilyFixture &f) {
             return Prepared{"GET", "/api/preferences", discard<std::optional<QStringList>>([c = f.client] { return c.fetchAppOrder(); })};
         }},
        {"saveAppOrder", [](FamilyFixture &f) {
             // The app order and the time zone are both saved with a PUT to the same path; the two
             // cases differ in the client method, not in the fault target.
             return Prepared{"PUT", "/api/preferences", [c = f.client] { return c.saveAppOrder({QStringLiteral("tasks")}); }, false};
         }},
        {"saveTimeZone", [](FamilyFixture &f) {
             return Prepared{"PUT", "/api/preferences", [c = f.client] { return c.saveTimeZone(QStringLiteral("Europe/Paris")); }, false};
         }},
        // Vocabulary and invitations
        {"listInvites", [](FamilyFixture &f) {
             seedInvite(f);
             return Prepared{"GET", "/api/auth/invites", discard<std::vector<InviteOut>>([c = f.client] { return c.listInvites(); })};
         }},
        {"createInvite", [](FamilyFixture &f) {
             return Prepared{"POST", "/api/auth/invites", discard<InviteOut>([c = f.client] { return c.createInvite(); })};
         }},
        {"emailInvite", [](FamilyFixture &f) {
             // The code is made by the service and forms part of the path, so an invitation is
             // created first.
             const QString code = seedInvite(f);
             return Prepared{"POST", QStringLiteral("/api/auth/invites/%1/email").arg(code), discard<EmailDeliveryOut>([c = f.client, code] {
                                 return c.emailInvite(code, QStringLiteral("friend@example.test"), QStringLiteral("req-1"));
                             })};
         }},
        {"listVocabulary", [](FamilyFixture &f) {
             seedVocab(f, "seeded");
             return Prepared{"GET", "/api/vocabulary", discard<std::vector<VocabTermOut>>([c = f.client] { return c.listVocabulary(); }),
                             true, false, std::pair(ReadCacheKind::vocabulary, QStringLiteral("all"))};
         }},
        {"createVocabTerm", [](FamilyFixture &f) {
             return Prepared{"POST", "/api/vocabulary", discard<VocabTermOut>([c = f.client] {
                                 return c.createVocabTerm(QStringLiteral("v-new"), QStringLiteral("Kubernetes"), QStringLiteral("term"),
                                                          QStringLiteral("manual"));
                             })};
         }},
        {"patchVocabTerm", [](FamilyFixture &f) {
             // The raw client creates the term under the same id that the path and the call name.
             seedVocab(f, "v-patch");
             return Prepared{"PATCH", "/api/vocabulary/v-patch", discard<VocabTermOut>([c = f.client] {
                                 return c.patchVocabTerm(QStringLiteral("v-patch"), nlohmann::ordered_json{{"enabled", false}});
                             })};
         }},
        {"deleteVocabTerm", [](FamilyFixture &f) {
             seedVocab(f, "v-delete");
             return Prepared{"DELETE", "/api/vocabulary/v-delete", [c = f.client] { return c.deleteVocabTerm(QStringLiteral("v-delete")); }, false};
         }},
        // Account
        {"accountOverview", [](FamilyFixture &f) {
             // The account routes need a signed-in user, which the plain fixture calls above do
             // without.
             f.signIn();
             return Prepared{"GET", "/api/auth/account", discard<AccountOverview>([c = f.client] { return c.accountOverview(); })};
         }},
        {"revokeSession", [](FamilyFixture &f) {
             const QString email = f.signIn();
             // Signing in again with the same address gives the account a second session, so there
             // is one to revoke that is not the caller's own.
             DataRoutes::signIn(FamilyFixture::service(), email);   // a second device
             QString other;
             const Json account = f.raw.send("GET", QStringLiteral("/api/auth/account")).json();
             for (const Json &session : account["sessions"]) {
                 // With two sessions, one current and one not, the loop keeps the id of the
                 // latter. Revoking the current one would end the very session that the call is
                 // made with.
                 if (!session["is_current"].get<bool>())
                     other = QString::fromStdString(session["id"]);
             }
             return Prepared{"DELETE", QStringLiteral("/api/auth/sessions/") + other,
                             [c = f.client, other] { return c.revokeSession(other); }, false};
         }},
        // Imports
        {"importHistory", [](FamilyFixture &f) {
             return Prepared{"GET", "/api/imports", discard<ImportHistory>([c = f.client] { return c.importHistory(); })};
         }},
        {"importReport", [](FamilyFixture &f) {
             // The report can only be read for a batch that exists, so the same command is stored
             // under batch-1 first. That is a PUT and the case counts GETs, so the two do not mix.
             f.raw.send("PUT", QStringLiteral("/api/imports/batch-1"), importCommand());
             return Prepared{"GET", "/api/imports/batch-1", discard<ImportReceipt>([c = f.client] { return c.importReport(QStringLiteral("batch-1")); })};
         }},
        {"importProvenance", [](FamilyFixture &f) {
             return Prepared{"GET", "/api/imports/provenance", discard<ImportProvenance>([c = f.client] { return c.importProvenance(); })};
         }},
        {"sendImport", [](FamilyFixture &f) {
             // Held by a shared pointer that the call captures, so the mutation outlives prepare
             // and stays in place while the coroutine runs. Copies of the std::function share this
             // one object.
             auto mutation = std::make_shared<server::ImportMutation>();
             mutation->batchID = QStringLiteral("batch-send");
             mutation->fields = QByteArray::fromStdString(importCommand().dump());
             return Prepared{"PUT", "/api/imports/batch-send", discard<ImportReceipt>([c = f.client, mutation] { return c.sendImport(*mutation); })};
         }},
        // Import sources
        {"importSourcesAvailable", [](FamilyFixture &f) {
             return Prepared{"GET", "/api/import-sources", discard<std::map<QString, bool>>([c = f.client] { return c.importSourcesAvailable(); })};
         }},
        {"connectImportSource", [](FamilyFixture &f) {
             // This is the first step that connectNotion also takes, so here no connection is made
             // beforehand.
             return Prepared{"POST", "/api/import-sources/notion/connect",
                             discard<ImportSourceStart>([c = f.client] { return c.connectImportSource(QStringLiteral("notion")); })};
         }},
        {"importSourceContainers", [](FamilyFixture &f) {
             // Containers can be listed only for a connected source, so the consent is completed
             // first.
             connectNotion(f);
             return Prepared{"POST", "/api/import-sources/notion/containers", discard<std::vector<ImportSourceContainer>>([c = f.client] {
                                 return c.importSourceContainers(QStringLiteral("notion"));
                             })};
         }},
        {"previewImportSource", [](FamilyFixture &f) {
             connectNotion(f);
             return Prepared{"POST", "/api/import-sources/notion/preview", discard<ImportSourceContent>([c = f.client] {
                                 return c.previewImportSource(QStringLiteral("notion"), {QStringLiteral("db-reading"), QStringLiteral("page-roadmap")});
                             })};
         }},
        {"disconnectImportSource", [](FamilyFixture &f) {
             connectNotion(f);
             // The answer is decoded (and dropped), so an undecodable one fails the call.
             return Prepared{"DELETE", "/api/import-sources/notion", [c = f.client] { return c.disconnectImportSource(QStringLiteral("notion")); }};
         }},
    };
    return cases;
}

enum class Fault { none, undecodable, resend421, dropped, serverError, timedOut };

// These words end the test names and can be used in a gtest filter. The switch has no default
// label, so a compiler can warn when a new fault has no name here.
const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::none: return "Success";
    case Fault::undecodable: return "UndecodableAnswer";
    case Fault::resend421: return "Misdirected421";
    case Fault::dropped: return "DroppedConnection";
    case Fault::serverError: return "ServerError";
    case Fault::timedOut: return "TimedOut";
    }
    return "?";
}

// Each parameter is a pair of a position in the table and a fault. gtest builds a new object, and
// so a new f, for each pair, while the service is started once and shared by the whole suite;
// records that one test leaves there can still be present in the next.
class EndpointFaults : public ::testing::TestWithParam<std::tuple<size_t, Fault>> {
protected:
    static void SetUpTestSuite() { FamilyFixture::startService(); }
    static void TearDownTestSuite() { FamilyFixture::stopService(); }
    FamilyFixture f;
};

TEST_P(EndpointFaults, BehavesAsThePipelineRulesSay)
{
    const auto [index, fault] = GetParam();
    // Seeding comes before both the count and the fault. In patchNote, for instance, seedNote
    // sends a PATCH to the very path under test: with the fault already planted, the seeding would
    // use it up, and with the count taken earlier, that PATCH would be added to the call's own.
    Prepared p = endpointCases()[index].prepare(f);
    p.checkedAnswer = endpointCases()[index].checkedAnswer;
    StandInService &service = FamilyFixture::service();
    // Removes what was cached up to now, so an entry found after the call can only come from the
    // call itself.
    if (p.cached)
        f.fakes.readCache->entries.clear();
    // The service counts over its whole life, so only the difference to this number belongs to the
    // call.
    const int before = f.requestsTo(p.method, p.path);

    switch (fault) {
    case Fault::none:
        break;
    case Fault::undecodable:
        // The status says success but the body is a web page, as a proxy in between might send.
        // Only decoding can notice that.
        service.injectFault(p.method, p.path, QJsonObject{{QStringLiteral("status"), 200},
                                                          {QStringLiteral("body"), QStringLiteral("<html>gateway</html>")}});
        break;
    case Fault::resend421:
        // Planted once: the first request is refused and the resend meets the normal route.
        service.injectFault(p.method, p.path, QJsonObject{{QStringLiteral("status"), 421}});
        break;
    case Fault::dropped:
        // Several in a row: the network stack may itself resend once on a reused connection.
        service.injectFault(p.method, p.path, QJsonObject{{QStringLiteral("drop"), true}}, p.retriesDroppedConnection ? 2 : 3);
        break;
    case Fault::serverError:
        // Unlike the unreadable case, this body is proper JSON, so the status alone has to turn
        // the answer into an error.
        service.injectFault(p.method, p.path, QJsonObject{{QStringLiteral("status"), 502},
                                                          {QStringLiteral("body"), QJsonObject{{QStringLiteral("detail"), QStringLiteral("upstream")}}}});
        break;
    case Fault::timedOut:
        // The limit of 300 ms is well below the 1500 ms delay, so the time-out comes first. It has
        // to be set before p.call() starts the request.
        ServerClient::setTimeoutCeiling(300ms);
        service.injectFault(p.method, p.path, QJsonObject{{QStringLiteral("delay_ms"), 1500}});
        break;
    }

    std::exception_ptr error;
    try {
        // The task is run to its end here. p stays alive for that long, which the lambdas need, as
        // they hold the client and the ids.
        runTask(p.call());
    } catch (...) {
        error = std::current_exception();
    }
    // Turns the kept exception back into a throw, so that EXPECT_THROW and the handlers below can
    // go by its type.
    auto rethrow = [&] { std::rethrow_exception(error); };
    const int sent = f.requestsTo(p.method, p.path) - before;

    switch (fault) {
    case Fault::none:
        ASSERT_FALSE(error);
        // Exactly one, so a needless repeat shows up even when the result is right.
        EXPECT_EQ(sent, 1);
        if (p.cached) {
            EXPECT_TRUE(f.fakes.readCache->entry(p.cached->first, p.cached->second).has_value());
        }
        break;
    case Fault::undecodable:
        if (p.checkedAnswer) {
            // Which error is expected depends on who looks at the body. Checked answers fail with
            // URLError, decoded ones with JsonError, and a call that does not read the body
            // succeeds, since the status was 200.
            EXPECT_THROW(rethrow(), URLError);
        } else if (p.readsBody) {
            EXPECT_THROW(rethrow(), JsonError);
        } else {
            EXPECT_FALSE(error);
        }
        // A bad answer never replaces a good offline copy.
        if (p.cached) {
            // The cache was emptied before the call, so an entry here would mean that the web page
            // had been stored.
            EXPECT_FALSE(f.fakes.readCache->entry(p.cached->first, p.cached->second).has_value());
        }
        break;
    case Fault::resend421:
        EXPECT_FALSE(error);
        // The refused request and one resend; a client that went on resending would exceed this.
        EXPECT_EQ(sent, 2);
        break;
    case Fault::dropped:
        // The background read meets two drops and must outlast them. The others must pass the drop
        // on to the caller. The number of requests is left unchecked, because resends by the
        // network stack would make it vary.
        if (p.retriesDroppedConnection) {
            EXPECT_FALSE(error);
        } else {
            ASSERT_TRUE(error);
            EXPECT_THROW(rethrow(), TransferError);
        }
        break;
    case Fault::serverError:
        ASSERT_TRUE(error);
        try {
            rethrow();
        } catch (const ServerError &e) {
            EXPECT_EQ(e.kind(), ServerError::Kind::http);
            EXPECT_EQ(e.status(), 502);
        } catch (...) {
            // Catching the rest here turns a wrong type into a readable failure of this test,
            // where an escaping exception would only say that the body threw.
            ADD_FAILURE() << "not a ServerError";
        }
        // A 502 is final: even the background read, which repeats dropped connections, sends it
        // once.
        EXPECT_EQ(sent, 1);
        break;
    case Fault::timedOut:
        if (p.retriesDroppedConnection) {
            // The background read waits for connectivity, each attempt with the waiting
            // session's own time-out, so a slow answer still arrives.
            EXPECT_FALSE(error);
            break;
        }
        ASSERT_TRUE(error);
        try {
            rethrow();
        } catch (const TransferError &e) {
            EXPECT_EQ(e.kind(), TransferError::Kind::TimedOut);
        } catch (...) {
            ADD_FAILURE() << "not a time-out";
        }
        // A time-out must not lead to a second attempt in the foreground calls. The background
        // read has left the switch by now, so its repeats do not matter here.
        EXPECT_EQ(sent, 1);
        break;
    }
}

// Crosses each row of the table with the six faults. The range ends at the table's size, so a new
// row gets its six tests without a change here, whereas a new fault has to be added to the list of
// values as well.
INSTANTIATE_TEST_SUITE_P(
    EveryFamily, EndpointFaults,
    ::testing::Combine(::testing::Range<size_t>(0, endpointCases().size()),
                       ::testing::Values(Fault::none, Fault::undecodable, Fault::resend421, Fault::dropped,
                                         Fault::serverError, Fault::timedOut)),
    [](const ::testing::TestParamInfo<std::tuple<size_t, Fault>> &info) {
        // Joins the two names: row listTasks with Fault::timedOut becomes listTasks_TimedOut.
        // gtest refuses duplicates, which is why the row names must differ.
        return std::string(endpointCases()[std::get<0>(info.param)].name) + "_" + faultName(std::get<1>(info.param));
    });

} // namespace
