#include "DataRoutes.h"

#include "tests/support/StandInAccount.h"
#include "OstrelKit/Sync/OpFold.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <gtest/gtest.h>

#include <map>

using namespace ostrel::test;

namespace {

class SmallFamilies : public ::testing::Test {
protected:
    StandInService service;
    DataRoutes alice{service};
};

TEST_F(SmallFamilies, TransformIsDeterministicAndPreferencesMerge)
{
    const Json body{{"action", "shorten"}, {"text", "First point. Second point."}};
    const Json first = alice.send("POST", QStringLiteral("/api/ai/transform"), body).json();
    EXPECT_EQ(first["result"], "First point.");
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/ai/transform"), body).json(), first);
    // The note actions: a title, categories, a next section and a template, each the same every time.
    const char *note = "# Old\n\n- plans for travel in spring. Travel budget and travel dates, spring hotels";
    const std::pair<const char *, const char *> answers[] = {
        {"title", "Plans for travel in spring"},
        {"tags", "Travel, Spring, Plans"},
        {"continue", "## Next steps\n\n- [ ] Follow up on plans for travel in spring"},
    };
    for (const auto &[action, expected] : answers)
        EXPECT_EQ(alice.send("POST", QStringLiteral("/api/ai/transform"), Json{{"action", action}, {"text", note}}).json()["result"], expected)
            << action;
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/ai/transform"), Json{{"action", "template"}, {"text", "sprint planning"}})
                  .json()["result"],
              "# Sprint planning\n\n## Goals\n\n- [ ] \n\n## Notes\n\n## Next steps\n\n- [ ] ");
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/tasks/nope/elaborate"), QByteArray("{}")).status, 404);

    alice.send("PUT", QStringLiteral("/api/preferences"), Json{{"app_order", Json::array({"tasks", "notes"})}});
    alice.send("PUT", QStringLiteral("/api/preferences"), Json{{"tasks_tz", "Europe/Berlin"}});
    const Json prefs = alice.send("GET", QStringLiteral("/api/preferences")).json();
    EXPECT_EQ(prefs["app_order"], Json::array({"tasks", "notes"}));
    EXPECT_EQ(prefs["tasks_tz"], "Europe/Berlin");
    EXPECT_EQ(alice.send("PUT", QStringLiteral("/api/preferences"), Json{{"app_order", 3}}).status, 422);
}

TEST_F(SmallFamilies, VocabularyTermsAreIdempotentAndVersioned)
{
    const Json term{{"id", "v1"}, {"term", "Ostrel"}, {"kind", "term"}, {"source", "manual"}};
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/vocabulary"), term).status, 201);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/vocabulary"), term).status, 200);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/vocabulary"), Json{{"id", "v2"}, {"term", "ostrel"}, {"kind", "term"}, {"source", "manual"}}).status, 409);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/vocabulary"), Json{{"id", "v3"}, {"term", "X"}, {"kind", "planet"}, {"source", "manual"}}).status, 422);
    const DataReply patched = alice.send("PATCH", QStringLiteral("/api/vocabulary/v1"), Json{{"enabled", false}});
    ASSERT_EQ(patched.status, 200);
    EXPECT_FALSE(patched.json()["enabled"].get<bool>());
    ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/vocabulary/v1")).status, 204);
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/vocabulary/v1")).status, 404);
}

TEST_F(SmallFamilies, InvitationMailGoesOutOncePerRequest)
{
    const Json invite = alice.send("POST", QStringLiteral("/api/auth/invites"), QByteArray("{}")).json();
    const QString code = QString::fromStdString(invite["code"]);
    ASSERT_EQ(code.size(), 8);
    const Json mail{{"email", "friend@example.test"}, {"request_id", "r1"}};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(alice.send("POST", QStringLiteral("/api/auth/invites/%1/email").arg(code), mail).json()["status"], "sent");
    EXPECT_EQ(service.mail(QStringLiteral("friend@example.test")).size(), 1);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/auth/invites/%1/email").arg(code), Json{{"email", "nope"}, {"request_id", "r2"}}).status, 422);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/auth/invites")).json()[0]["recipient_email"], "friend@example.test");
}

TEST_F(SmallFamilies, SignsOneDeviceOutAndKeepsTheOnlySignInMethod)
{
    const QByteArray laptop = DataRoutes::signIn(service, QStringLiteral("ada@example.test"));
    const QByteArray phone = DataRoutes::signIn(service, QStringLiteral("ada@example.test"));
    ASSERT_FALSE(laptop.isEmpty());
    alice.setToken(laptop);
    const Json account = alice.send("GET", QStringLiteral("/api/auth/account")).json();
    ASSERT_EQ(account["sessions"].size(), 2u);
    std::string other;
    for (const Json &session : account["sessions"]) {
        if (!session["is_current"].get<bool>())
            other = session["id"];
    }
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/auth/sessions/unknown")).status, 404);
    ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/auth/sessions/%1").arg(QString::fromStdString(other))).status, 204);
    DataRoutes phoneRoutes(service, phone);
    EXPECT_EQ(phoneRoutes.send("GET", QStringLiteral("/api/auth/account")).status, 401);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/auth/account")).json()["sessions"].size(), 1u);
    // A password account has no Google method to remove.
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/auth/methods/google")).status, 404);
    // Data of a signed-in user follows the user, not the token.
    alice.send("POST", QStringLiteral("/api/vocabulary"), Json{{"id", "v"}, {"term", "Ada"}});
    DataRoutes again(service, DataRoutes::signIn(service, QStringLiteral("ada@example.test")));
    EXPECT_EQ(again.send("GET", QStringLiteral("/api/vocabulary")).json().size(), 1u);
}

TEST_F(SmallFamilies, ImportBatchesAreStoredOnceAndCountDuplicates)
{
    const Json item{{"id", "i1"}, {"key", "k1"}, {"kind", "note"}, {"title", "T"}, {"body", "B"},
                    {"tags", Json::array()}, {"completed", false}, {"priority", 0}, {"source_metadata", Json::object()}};
    const Json command{{"operation_id", "op1"}, {"action", "import"}, {"label", "Files"}, {"items", Json::array({item})}};
    const DataReply first = alice.send("PUT", QStringLiteral("/api/imports/b1"), command);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.json()["counts"]["note_imported"], 1);
    EXPECT_EQ(alice.send("PUT", QStringLiteral("/api/imports/b1"), command).json(), first.json());

    Json again = command;
    again["operation_id"] = "op2";
    EXPECT_EQ(alice.send("PUT", QStringLiteral("/api/imports/b1"), again).status, 409);
    EXPECT_EQ(alice.send("PUT", QStringLiteral("/api/imports/b2"), again).json()["items"][0]["state"], "duplicate");

    const Json history = alice.send("GET", QStringLiteral("/api/imports")).json();
    EXPECT_EQ(history["batches"].size(), 2u);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/imports/provenance")).json()["items"].size(), 2u);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/imports/b1")).json(), first.json());

    // The imported note is the account's under the item's id; a task goes to the Inbox.
    EXPECT_EQ(first.json()["items"][0]["current_available"], true);
    const Json note = alice.send("GET", QStringLiteral("/api/notes/i1")).json();
    EXPECT_EQ(note["title"], "T");
    EXPECT_EQ(note["body_md"], "B");
    Json task = item;
    task["id"] = "t1";
    task["key"] = "k2";
    task["kind"] = "task";
    task["priority"] = 2;
    Json tasks{{"operation_id", "op3"}, {"action", "import"}, {"label", "Files"}, {"items", Json::array({task})}};
    ASSERT_EQ(alice.send("PUT", QStringLiteral("/api/imports/b3"), tasks).status, 200);
    bool found = false;
    for (const Json &each : alice.send("GET", QStringLiteral("/api/tasks")).json())
        found = found || (each["id"] == "t1" && each["priority"] == 2 && each["title"] == "T");
    EXPECT_TRUE(found);
}

// Imported tasks land in the list they were sent for, a subtask under its parent (sent in the
// same part or an earlier one), and a note in its category: the receipt says where they went.
TEST_F(SmallFamilies, ImportedItemsGoWhereTheyWereSent)
{
    auto item = [](const char *id, const char *kind, Json metadata) {
        return Json{{"id", id}, {"key", std::string("f.csv#") + id}, {"kind", kind}, {"title", id}, {"body", ""},
                    {"tags", Json::array()}, {"completed", false}, {"priority", 0}, {"source_metadata", std::move(metadata)}};
    };
    Json parent = item("p1", "task", {{"_ostrel_list", "Errands"}, {"_ostrel_job", "job-1"}});
    Json child = item("c1", "task", {{"_ostrel_list", "Errands"}, {"_ostrel_job", "job-1"}});
    child["parent_key"] = "f.csv#p1";
    Json grandchild = item("g1", "task", {{"_ostrel_list", "Errands"}, {"_ostrel_job", "job-1"}});
    grandchild["parent_key"] = "f.csv#c1";
    const Json note = item("n1", "note", {{"category", "My Projects"}, {"_ostrel_job", "job-1"}, {"created", "2021-03-04T05:06:07Z"}});
    // A creation date that does not read, or lies ahead, gives way to the import's time.
    const Json undated = item("n2", "note", {{"created", "last spring"}});
    const Json ahead = item("n3", "note", {{"created", "2999-01-01T00:00:00Z"}});
    // An Evernote export's date, passed on as the export writes it.
    const Json exported = item("n4", "note", {{"created", "20210304T050607Z"}});
    const Json first{{"operation_id", "op1"}, {"action", "import"}, {"label", "f.csv"},
                     {"items", Json::array({parent, child, note, undated, ahead, exported})}};
    const Json receipt = alice.send("PUT", QStringLiteral("/api/imports/b1"), first).json();
    const Json second{{"operation_id", "op2"}, {"action", "import"}, {"label", "f.csv"}, {"items", Json::array({grandchild})}};
    const Json later = alice.send("PUT", QStringLiteral("/api/imports/b2"), second).json();

    long long errands = 0;
    int named = 0;
    for (const Json &list : alice.send("GET", QStringLiteral("/api/task-lists")).json()) {
        if (list["name"] == "Errands") {
            errands = list["id"].get<long long>();
            ++named;
        }
    }
    ASSERT_EQ(named, 1) << "one list for the import, however many parts";
    std::map<std::string, Json> tasks;
    for (const Json &each : alice.send("GET", QStringLiteral("/api/tasks")).json())
        tasks[each["id"].get<std::string>()] = each;
    ASSERT_TRUE(tasks.count("p1") && tasks.count("c1") && tasks.count("g1"));
    EXPECT_EQ(tasks["p1"]["list_id"], errands);
    EXPECT_EQ(tasks["c1"]["list_id"], errands);
    EXPECT_EQ(tasks["p1"]["parent_id"], nullptr);
    EXPECT_EQ(tasks["c1"]["parent_id"], "p1");
    EXPECT_EQ(tasks["g1"]["parent_id"], "c1");
    EXPECT_EQ(receipt["items"][0]["current_list_id"], errands);
    EXPECT_EQ(later["items"][0]["current_list_id"], errands);
    EXPECT_FALSE(receipt["items"][2].contains("current_list_id"));

    // Keyed as the client keys a category it makes before the service answers, so that opening
    // the import's destination (and a note filed offline) finds it.
    const std::string clientKey = ostrel::OpFold::categoryRow(QStringLiteral("c"), QStringLiteral("My Projects"))["key"];
    std::string projects;
    for (const Json &category : alice.send("GET", QStringLiteral("/api/note-categories")).json())
        if (category["key"] == clientKey)
            projects = category["id"].get<std::string>();
    ASSERT_FALSE(projects.empty()) << "no category keyed " << clientKey;
    const Json imported = alice.send("GET", QStringLiteral("/api/notes/n1")).json();
    EXPECT_EQ(imported["category_ids"], Json::array({projects}));
    // The source's creation date is kept; the change stamp is the service's own.
    EXPECT_EQ(imported["created_at"], "2021-03-04T05:06:07.000000Z");
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/n4")).json()["created_at"], "2021-03-04T05:06:07.000000Z");
    EXPECT_GT(imported["updated_at"].get<std::string>(), imported["created_at"].get<std::string>());
    for (const char *id : {"n2", "n3"}) {
        const std::string created = alice.send("GET", QStringLiteral("/api/notes/") + QLatin1String(id)).json()["created_at"];
        EXPECT_GT(created, "2021-03-04T05:06:07.000000Z") << id;
        EXPECT_LT(created, "2999") << id;
    }
}

// A note imported into a category names it by key among its tags, as one filed does; deleting the
// category takes it off its notes (which then read as uncategorized) without a new version, and a
// restore puts it back on them.
TEST_F(SmallFamilies, ADeletedCategoryLeavesItsNotesAndARestoreFilesThemAgain)
{
    const Json note{{"id", "n1"}, {"key", "f/n1.md"}, {"kind", "note"}, {"title", "N1"}, {"body", ""},
                    {"tags", Json::array({"Ideas", "My Projects"})}, {"completed", false}, {"priority", 0},
                    {"source_metadata", Json{{"category", "My Projects"}}}};
    const Json batch{{"operation_id", "op1"}, {"action", "import"}, {"label", "f"}, {"items", Json::array({note})}};
    ASSERT_EQ(alice.send("PUT", QStringLiteral("/api/imports/b1"), batch).status, 200);
    const Json imported = alice.send("GET", QStringLiteral("/api/notes/n1")).json();
    ASSERT_EQ(imported["category_ids"].size(), 1u);
    const std::string category = imported["category_ids"][0];
    EXPECT_EQ(imported["tags"], Json::array({"Ideas", "my projects"}));
    const auto uncategorized = [&] {
        std::vector<std::string> ids;
        for (const Json &each : alice.send("GET", QStringLiteral("/api/notes?uncategorized=true")).json())
            ids.push_back(each["id"]);
        return ids;
    };
    EXPECT_TRUE(uncategorized().empty());

    ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/note-categories/") + QString::fromStdString(category)).status, 204);
    const Json left = alice.send("GET", QStringLiteral("/api/notes/n1")).json();
    EXPECT_EQ(left["category_ids"], Json::array());
    EXPECT_EQ(left["tags"], Json::array({"Ideas"}));
    EXPECT_EQ(left["updated_at"], imported["updated_at"]);
    EXPECT_EQ(uncategorized(), std::vector<std::string>{"n1"});
    // Deleted again: nothing more to take off, and the restore still knows the note.
    alice.send("DELETE", QStringLiteral("/api/note-categories/") + QString::fromStdString(category));

    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/note-categories/") + QString::fromStdString(category) + QStringLiteral("/restore"), Json::object()).status, 200);
    const Json back = alice.send("GET", QStringLiteral("/api/notes/n1")).json();
    EXPECT_EQ(back["category_ids"], Json::array({category}));
    EXPECT_EQ(back["tags"], Json::array({"Ideas", "my projects"}));
    EXPECT_TRUE(uncategorized().empty());
}

TEST_F(SmallFamilies, ImportSourcesNeedConsentBeforeTheyShowContent)
{
    EXPECT_TRUE(alice.send("GET", QStringLiteral("/api/import-sources")).json()["notion"].get<bool>());
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/import-sources/notion/containers")).status, 409);
    const Json start = alice.send("POST", QStringLiteral("/api/import-sources/notion/connect")).json();
    const QUrl consent(QString::fromStdString(start["authorize_url"]));
    DataRoutes browser(service, "unused");
    const auto consented = browser.send("GET", consent.path() + QLatin1Char('?') + consent.query(), QByteArray(), false);
    ASSERT_EQ(consented.status, 302);
    const QUrlQuery back(QUrl::fromEncoded(consented.location));
    EXPECT_EQ(back.queryItemValue(QStringLiteral("status")), QStringLiteral("connected"));
    EXPECT_EQ(back.queryItemValue(QStringLiteral("state")), QString::fromStdString(start["state"]));
    // After consent the connection's own id names it as well as the source's name.
    const QString connection = QString::fromStdString(start["id"]);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/import-sources/%1/containers").arg(connection)).json()["containers"].size(), 2u);

    const Json containers = alice.send("POST", QStringLiteral("/api/import-sources/notion/containers")).json()["containers"];
    ASSERT_EQ(containers.size(), 2u);
    const Json preview = alice.send("POST", QStringLiteral("/api/import-sources/notion/preview"),
                                    Json{{"selected", Json::array({"page-roadmap"})}}).json();
    EXPECT_EQ(preview["label"], "Notion");
    ASSERT_EQ(preview["candidates"].size(), 1u);
    EXPECT_EQ(preview["candidates"][0]["item"]["key"], "notion:page-roadmap");
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/import-sources/notion")).json()["disconnected"], true);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/import-sources/notion/containers")).status, 409);
}

TEST_F(SmallFamilies, ChatAnswersCiteSourcesThatResolveToThemselves)
{
    const Json question{{"question", "What did we decide?"}, {"history", Json::array()}};
    const Json meeting = alice.send("POST", QStringLiteral("/api/meetings/m1/chat"), question).json();
    EXPECT_TRUE(meeting["supported"].get<bool>());
    EXPECT_EQ(meeting["citations"].size(), 1u);
    const Json unsupported = alice.send("POST", QStringLiteral("/api/meetings/m1/chat"),
                                        Json{{"question", "Anything about nothing?"}, {"history", Json::array()}}).json();
    EXPECT_FALSE(unsupported["supported"].get<bool>());
    EXPECT_EQ(unsupported["citations"], Json::array());

    const QString series = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const Json answer = alice.send("POST", QStringLiteral("/api/meetings/series/%1/chat").arg(series), question).json();
    EXPECT_EQ(answer["scope"], "series");
    EXPECT_EQ(answer["series_id"], series.toLower().toStdString());
    ASSERT_EQ(answer["citations"].size(), 3u);
    for (const Json &source : answer["citations"]) {
        const Json ask{{"meeting_id", source["meeting_id"]}, {"source_id", source["source_id"]},
                       {"source_kind", source["source_kind"]}, {"location", source["location"]}, {"version", source["version"]}};
        EXPECT_EQ(alice.send("POST", QStringLiteral("/api/meetings/series/%1/source").arg(series), ask).json(), source);
    }
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/meetings/series/not-a-uuid/chat"), question).status, 404);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/meetings/series/%1/chat").arg(series),
                         Json{{"question", "q"}, {"history", Json::array()}, {"mode", "catch_up"}}).status, 422);
}

TEST_F(SmallFamilies, ChatAnswersCiteTheStoredTurnsAndSeriesMeetings)
{
    const StandInAccount bob = StandInAccount::signUp(service, QStringLiteral("bob@example.test"));
    DataRoutes asBob(service, bob.accessToken.toUtf8());
    const QString series = QStringLiteral("7a3b2c1d-0000-4000-8000-00000000000a");
    const QString transcript = QStringLiteral("**Ann** [0:04]: Welcome everyone.\n\n"
                                              "**Ben** [1:12]: We ship the beta on Friday.\n\\**Not** [9:99]: a turn\n\n"
                                              "**Ann** [2:30]: Budget review next week.\n");
    service.seed(QStringLiteral("meetings"),
                 QJsonArray{QJsonObject{{"id", "m-stored"}, {"title", "Planning"}, {"notes", "We agreed to ship."}, {"series_id", series},
                                        {"started_at", "2026-12-01T09:00:00.000000Z"}, {"transcript", transcript}}},
                 bob.userID);
    const Json asked = asBob.send("POST", QStringLiteral("/api/meetings/m-stored/chat"),
                                  Json{{"question", "When does the beta ship?"}, {"history", Json::array()}}).json();
    ASSERT_EQ(asked["citations"].size(), 1u);
    EXPECT_EQ(asked["citations"][0], (Json{{"turn_index", 1}, {"speaker", "Ben"}, {"timestamp", "1:12"},
                                           {"text", "We ship the beta on Friday.\n**Not** [9:99]: a turn"}}));

    const Json answer = asBob.send("POST", QStringLiteral("/api/meetings/series/%1/chat").arg(series),
                                   Json{{"question", "What shipped?"}, {"history", Json::array()}}).json();
    ASSERT_EQ(answer["citations"].size(), 2u);
    EXPECT_EQ(answer["citations"][0]["meeting_id"], "m-stored");
    EXPECT_EQ(answer["citations"][0]["text"], "We agreed to ship.");
    EXPECT_EQ(answer["citations"][1]["location"]["turn_index"], 0);
    EXPECT_EQ(answer["citations"][1]["text"], "Welcome everyone.");
    for (const Json &source : answer["citations"]) {
        const Json ask{{"meeting_id", source["meeting_id"]}, {"source_id", source["source_id"]},
                       {"source_kind", source["source_kind"]}, {"location", source["location"]}, {"version", source["version"]}};
        EXPECT_EQ(asBob.send("POST", QStringLiteral("/api/meetings/series/%1/source").arg(series), ask).json(), source);
    }
}

} // namespace

// A meeting made for a recording announces the version its personal notes are at; the notes taken
// during the recording are saved against exactly that, once, and then against each answer.
TEST_F(SmallFamilies, ARecordingsMeetingTakesItsPersonalNotesAgainstTheVersionItAnnounced)
{
    const Json created = alice.send("POST", QStringLiteral("/api/meetings"),
                                    Json{{"client_job_id", "job-1"}, {"started_at", "2026-12-29T14:41:00Z"},
                                         {"attendees", Json::array({"ann@example.test", "ben@example.test"})},
                                         {"title", "Design review"}})
                             .json();
    ASSERT_TRUE(created["personal_notes_initial_version"].is_string()) << created.dump();
    const QString path = QStringLiteral("/api/meetings/%1/personal-notes").arg(QString::fromStdString(created["id"].get<std::string>()));
    const auto put = [&](const std::string &base, const char *text) {
        return alice.send("PUT", path, QByteArray(text), true, {{"x-base-updated-at", QByteArray::fromStdString(base)}});
    };
    const DataReply first = put(created["personal_notes_initial_version"].get<std::string>(), "- [ ] agenda\n\nduring the call");
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const std::string next = first.json()["personal_notes_updated_at"].get<std::string>();
    EXPECT_EQ(put(next, "second save").status, 200);
    // The announced version is used up: a save still based on it is stale.
    const DataReply stale = put(created["personal_notes_initial_version"].get<std::string>(), "late");
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json()["detail"]["current"]["personal_notes"], "second save");
}

// A read of the calendar sources moves a queued sync on and stores that; a change made while the
// read waited to store must survive it.
TEST(CalendarSourceReads, AReadThatStoresKeepsAChangeMadeMeanwhile)
{
    StandInService service;
    const QByteArray token = DataRoutes::signIn(service, QStringLiteral("alice@example.test"));
    DataRoutes alice(service, token);
    const std::string owner = alice.send("GET", QStringLiteral("/api/auth/account")).json()["profile"]["id"];
    service.seed(QStringLiteral("calendar_sources"),
                 QJsonArray{QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("name"), QStringLiteral("Work")},
                                        {QStringLiteral("kind"), QStringLiteral("google")}, {QStringLiteral("enabled"), true},
                                        {QStringLiteral("sync_state"), QStringLiteral("pending")}}},
                 QString::fromStdString(owner));

    const QString connection = QStringLiteral("writer-elsewhere");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(service.dataFolder() + QStringLiteral("/service.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Another writer holds the write lock while the read runs.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QNetworkAccessManager nam;
        QUrl url = service.baseUrl();
        url.setPath(QStringLiteral("/api/calendar/sources"));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = nam.get(request);
        QEventLoop settle;
        QTimer::singleShot(700, &settle, &QEventLoop::quit);
        settle.exec();
        EXPECT_FALSE(reply->isFinished()) << "the read waits for the lock";
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE calendar_sources SET doc = json_set(doc, '$.name', 'Renamed') WHERE id = '5'")));
        ASSERT_EQ(q.numRowsAffected(), 1);
        ASSERT_TRUE(q.exec(QStringLiteral("COMMIT")));
        if (!reply->isFinished()) {
            QEventLoop done;
            QObject::connect(reply, &QNetworkReply::finished, &done, &QEventLoop::quit);
            QTimer::singleShot(20000, &done, &QEventLoop::quit);
            done.exec();
        }
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete reply;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);

    const Json sources = alice.send("GET", QStringLiteral("/api/calendar/sources")).json();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0]["name"], "Renamed");
    EXPECT_EQ(sources[0]["sync_state"], "ok") << "the second read still finishes the sync";
}

// A category made or renamed through its routes carries the key the client gives it locally.
TEST_F(SmallFamilies, ACategoryIsKeyedAsTheClientKeysIt)
{
    const auto clientKey = [](const char *name) {
        return ostrel::OpFold::categoryRow(QStringLiteral("c"), QString::fromUtf8(name))["key"].get<std::string>();
    };
    const Json made = alice.send("POST", QStringLiteral("/api/note-categories"), Json{{"id", "k1"}, {"name", "Road Map 2027"}}).json();
    EXPECT_EQ(made["key"], clientKey("Road Map 2027"));
    const Json renamed = alice.send("PATCH", QStringLiteral("/api/note-categories/k1"), Json{{"name", "Łódź trips"}}).json();
    EXPECT_EQ(renamed["key"], clientKey("Łódź trips"));
}
