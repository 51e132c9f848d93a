#include "DataRoutes.h"

#include "OstrelKit/Sync/OpFold.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace ostrel::test;

namespace {

class TaskRoutes : public ::testing::Test {
protected:
    // Has to stay above alice: members are built in the order they are declared and destroyed in
    // reverse, so the service is there for as long as the client that refers to it.
    StandInService service;
    DataRoutes alice{service};

    // Finds the list by system_key and asks the service again on each call. It speaks for alice
    // only, so tests with another client or service repeat the loop themselves.
    long long inboxId()
    {
        for (const Json &list : alice.send("GET", QStringLiteral("/api/task-lists")).json()) {
            if (list["system_key"] == "inbox")
                return list["id"].get<long long>();
        }
        // No list matched; the caller gets -1 and the test is not stopped here.
        return -1;
    }
};

TEST_F(TaskRoutes, RefusesCallersWithoutABearerToken)
{
    // The empty body is passed only to reach the fourth argument, where false leaves the token
    // out. EXPECT lets the loop go on after a failure, and the streamed path tells which route it
    // was.
    for (const char *path : {"/api/tasks", "/api/task-lists", "/api/notes", "/api/vocabulary", "/api/auth/account",
                             "/api/imports", "/api/import-sources", "/api/preferences"})
        EXPECT_EQ(alice.send("GET", QString::fromLatin1(path), QByteArray(), false).status, 401) << path;
}

TEST_F(TaskRoutes, KeepsEachAccountsOwnDataApart)
{
    // Every record belongs to the caller's account (the two-account test in e2e/service goes
    // through every family).
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/vocabulary"), Json{{"id", "v"}, {"term", "Mine"}}).status, 201);
    // Bob signs in to the same service alice wrote to; on a service of his own the empty answer
    // would prove nothing.
    DataRoutes bob(service, DataRoutes::signIn(service, QStringLiteral("bob@example.test")));
    // Another account's record is no error for bob, just an empty array. The read by alice that
    // follows shows the record does exist.
    EXPECT_EQ(bob.send("GET", QStringLiteral("/api/vocabulary")).json(), Json::array());
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/vocabulary")).json().size(), 1u);
}

TEST_F(TaskRoutes, AnswersTheTasksOfASeriesPageByPage)
{
    const long long inbox = inboxId();
    // A meeting of the series as the meeting routes store it, alice's own.
    const std::string owner = alice.send("GET", QStringLiteral("/api/auth/account")).json()["profile"]["id"];
    // The seed request goes through service.request and not through alice, so the row must name
    // its owner itself. The series is known only by this meeting: s1 leads to m1, and m1 leads to
    // the tasks.
    const Json seed{{"table", "meetings"}, {"owner", owner}, {"rows", Json::array({{{"id", "m1"}, {"series_id", "s1"}, {"title", "Weekly"}}})}};
    ASSERT_EQ(service.request("POST", QStringLiteral("/__test__/seed"), QByteArray::fromStdString(seed.dump())).status, 204);
    for (const char *id : {"t1", "t2", "t3"})
        alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", id}, {"list_id", inbox}, {"id", id}, {"meeting_id", "m1"}});
    // Belongs to no meeting, so it must stay out of the series answers.
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "other"}, {"list_id", inbox}, {"id", "t4"}});
    // Keeps the order of the answer, since the checks compare the sequence as well as the content.
    auto ids = [&](const QString &query) {
        std::vector<std::string> out;
        for (const Json &task : alice.send("GET", QStringLiteral("/api/tasks?") + query).json())
            out.push_back(task["id"]);
        return out;
    };
    EXPECT_EQ(ids(QStringLiteral("series_id=s1")), (std::vector<std::string>{"t1", "t2", "t3"}));
    // The cursor is exclusive: after_id=t1 starts at t2, so the last id of one page asks for the
    // next.
    EXPECT_EQ(ids(QStringLiteral("series_id=s1&after_id=t1")), (std::vector<std::string>{"t2", "t3"}));
}

TEST_F(TaskRoutes, PatchAgainstAStaleBaseAnswersConflictWithTheCurrentTask)
{
    const long long inbox = inboxId();
    const Json created = alice.send("POST", QStringLiteral("/api/tasks"),
                                    Json{{"title", "Write"}, {"list_id", inbox}, {"id", "t-1"}, {"due_at", nullptr}})
                             .json();
    // The updated_at text doubles as the task's version; an edit sends it back as base_updated_at
    // to say which state it was made from.
    const std::string base = created["updated_at"];
    EXPECT_EQ(created["work_session_changes"], Json::array());

    const DataReply ok = alice.send("PATCH", QStringLiteral("/api/tasks/t-1"),
                                    Json{{"title", "Write more"}, {"base_updated_at", base}});
    ASSERT_EQ(ok.status, 200);
    const std::string newer = ok.json()["updated_at"];
    // An accepted edit must give a new version. If the text stayed the same, the second edit below
    // could not be told from one made on the current task.
    EXPECT_NE(newer, base);

    // Uses the first base again, which is now one version behind.
    const DataReply stale = alice.send("PATCH", QStringLiteral("/api/tasks/t-1"),
                                       Json{{"title", "Lost edit"}, {"base_updated_at", base}});
    ASSERT_EQ(stale.status, 409);
    const Json detail = stale.json()["detail"];
    EXPECT_EQ(detail["code"], "stale_base");
    // The refused title was not stored. The reply carries the task as it stands, with its version,
    // so a client can redo its edit on top of it without another read.
    EXPECT_EQ(detail["current"]["title"], "Write more");
    EXPECT_EQ(detail["current"]["updated_at"], newer);

    // The stored version text comes back unchanged on every read.
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/tasks")).json()[0]["updated_at"], newer);
    // A create sent again returns the task it made.
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Write"}, {"list_id", inbox}, {"id", "t-1"}}).status, 200);
}

TEST_F(TaskRoutes, ReordersRetagsAndPagesCompletedTasks)
{
    const long long inbox = inboxId();
    for (const char *id : {"a", "b", "c"})
        alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", id}, {"list_id", inbox}, {"id", id}, {"tags", Json::array({"work"})}});
    // The ids give the wanted order from top to bottom: after c, a, b the read has c at index 0
    // and b at index 2.
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/tasks/reorder"), Json{{"ids", Json::array({"c", "a", "b"})}, {"scope", "list"}}).status, 200);
    Json tasks = alice.send("GET", QStringLiteral("/api/tasks")).json();
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0]["id"], "c");
    EXPECT_EQ(tasks[2]["id"], "b");

    // Gives the refusal below something to collide with: HOME equals the existing tag Home when
    // case is ignored. The tag home2 only begins alike.
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "d"}, {"list_id", inbox}, {"id", "d"}, {"tags", Json::array({"Home", "home2"})}});
    // Another tag's name is refused; the tag's own name in lower case is not another tag.
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/task-tags/change"), Json{{"from", "work"}, {"to", "HOME"}}).status, 409);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/task-tags/change"), Json{{"from", "Home"}, {"to", "home"}}).status, 200);
    // Task d never had the tag work and would keep its own tags. With it gone, the first row read
    // below is one of the three tasks that did have it.
    alice.send("DELETE", QStringLiteral("/api/tasks/d"));
    // A null target removes the tag instead of renaming it, and a task whose last tag goes reads
    // as an empty array, not as null.
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/task-tags/change"), Json{{"from", "work"}, {"to", nullptr}}).status, 200);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/tasks")).json()[0]["tags"], Json::array());

    alice.send("PATCH", QStringLiteral("/api/tasks/a"), Json{{"done", true}, {"completion_at", "2026-01-01T10:00:00.000000Z"}});
    alice.send("PATCH", QStringLiteral("/api/tasks/b"), Json{{"done", true}, {"completion_at", "2026-01-02T10:00:00.000000Z"}});
    // The cursor is b's completion time together with its id, and b itself is left out. Only a was
    // completed earlier, on 1 January; c is still open and does not belong to the page.
    const Json page = alice.send("GET", QStringLiteral("/api/tasks?done_before=2026-01-02T10:00:00.000000Z&done_before_id=b")).json();
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0]["id"], "a");
    // Case is ignored: C finds the title c, while the titles a and b do not contain the letter.
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/tasks?q=C")).json().size(), 1u);
}

// A search with nothing else asked is answered from the stored texts; with an empty list filter
// beside it, the route reads every task: both find the same tasks in the same order.
TEST_F(TaskRoutes, SearchFindsTheSameTasksWhicheverPathAnswers)
{
    const long long inbox = inboxId();
    // The sort orders deliberately differ from the order of creation. The launch matches are t7 at
    // 30, t5 at 40 and t1 at 50, so the expected t7, t5, t1 follows sort_order and not the ids.
    const struct {
        const char *id;
        const char *title;
        Json detail;
        long long sortOrder;
    } tasks[] = {
        {"t1", "Plan the LAUNCH", "", 50},
        {"t2", "Straße works", "see \"quotes\" and back\\slash", 10},
        {"t3", "ΣΊΣΥΦΟΣ", "line one\nline two", 30},
        {"t4", "Café review", "ÄRGER im Büro", 20},
        {"t5", "plain", "launch detail", 40},
        {"t6", "cleared detail", nullptr, 60},
        {"t7", "Launch party", "", 30},
    };
    for (const auto &task : tasks) {
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/tasks"), Json{{"id", task.id}, {"title", task.title}, {"list_id", inbox}}).status, 201);
        // Replaces the place the create gave with a known one. For t6 the detail is an explicit
        // null, so both search paths also meet a task without detail text.
        ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/tasks/%1").arg(QLatin1String(task.id)),
                             Json{{"detail_md", task.detail}, {"sort_order", task.sortOrder}})
                      .status,
                  200);
    }
    // A completed task is still expected in the launch results: search is not limited to open
    // tasks.
    alice.send("PATCH", QStringLiteral("/api/tasks/t7"), Json{{"done", true}});

    const auto read = [&](const QString &path) {
        const DataReply reply = alice.send("GET", path);
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        // Compared as values: the stored documents may keep their keys in another order.
        return nlohmann::json::parse(reply.body.toStdString(), nullptr, false);
    };
    // A body that cannot be parsed comes from read as a discarded value, not as an exception;
    // anything that is not an array is treated here as an empty list.
    const auto ids = [](const nlohmann::json &list) {
        std::vector<std::string> out;
        for (const auto &task : list.is_array() ? list : nlohmann::json::array())
            out.push_back(task["id"]);
        return out;
    };
    // Case is ignored beyond ASCII, but letters are not expanded: ärger finds ÄRGER, while STRASSE
    // does not find Straße because ß is not taken as ss. The query σίσυφος ends in the final form
    // ς and must still match the capital Σ. Titles and details both count: the word detail finds
    // t5 by its detail and t6 by its title.
    const std::pair<const char *, std::vector<std::string>> queries[] = {
        {"launch", {"t7", "t5", "t1"}},
        {"LAUNCH", {"t7", "t5", "t1"}},
        {"straße", {"t2"}},
        {"STRASSE", {}},
        {"σίσυφος", {"t3"}},
        {"café", {"t4"}},
        {"CAFÉ", {"t4"}},
        {"ärger", {"t4"}},
        {"\"quotes\"", {"t2"}},
        {"back\\slash", {"t2"}},
        {"one\nline", {"t3"}},
        {"detail", {"t5", "t6"}},
        {"é r", {"t4"}},
        {"zqx", {}},
    };
    for (const auto &[query, expected] : queries) {
        // The queries contain quotes, a backslash, a line break, a space and non-ASCII letters, so
        // their UTF-8 bytes are percent-encoded before they go into the URL.
        const QString q = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(query)));
        const nlohmann::json searched = read(QStringLiteral("/api/tasks?q=") + q);
        EXPECT_EQ(ids(searched), expected) << query;
        // One arg call is fine although q holds sequences such as %22, since inserted text is not
        // scanned again by the same call. A second arg chained after it would take %22 for a
        // placeholder.
        EXPECT_EQ(searched, read(QStringLiteral("/api/tasks?q=%1&list_id=").arg(q))) << query;
    }
}

TEST_F(TaskRoutes, ListsAreCreatedOnceAndTheirTasksGoWithThem)
{
    const Json body{{"name", "Home"}, {"icon", "house"}, {"color", nullptr}, {"client_key", "k1"}};
    const DataReply first = alice.send("POST", QStringLiteral("/api/task-lists"), body);
    ASSERT_EQ(first.status, 201);
    const long long id = first.json()["id"];
    EXPECT_FALSE(first.json().contains("client_key"));
    // The same client_key answers with the first list's id, so a client that missed the reply can
    // send the create again without getting a second Home.
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/task-lists"), body).json()["id"], id);

    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Shelf"}, {"list_id", id}, {"id", "s"}});
    // A task outside the list, to show that deleting the list takes only its own tasks.
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Keep"}, {"list_id", inboxId()}, {"id", "k"}});
    ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/task-lists/%1").arg(id), Json{{"name", "House"}}).json()["name"], "House");
    ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/task-lists/%1").arg(id)).status, 204);
    const Json left = alice.send("GET", QStringLiteral("/api/tasks")).json();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["id"], "k");
    // The Inbox exists but may not be deleted, hence 409 and not 404.
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/task-lists/%1").arg(inboxId())).status, 409);
    // An unknown list is an error in the body of the create, so the answer is 422.
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "x"}, {"list_id", 999999}}).status, 422);
}

// The service keeps a list of its own for the meetings' action items: made once beside the
// Inbox, counted like any list, never deleted.
TEST_F(TaskRoutes, KeepsOneFromMeetingsListBesideTheInbox)
{
    // A list whose system_key is not a string shows up as "-", so an unexpected ordinary list
    // would also break the comparisons below.
    const auto systemKeys = [&] {
        std::vector<std::string> keys;
        for (const Json &list : alice.send("GET", QStringLiteral("/api/task-lists")).json())
            keys.push_back(list["system_key"].is_string() ? list["system_key"].get<std::string>() : std::string("-"));
        return keys;
    };
    EXPECT_EQ(systemKeys(), (std::vector<std::string>{"inbox", "from_meetings"}));
    EXPECT_EQ(systemKeys(), (std::vector<std::string>{"inbox", "from_meetings"}));   // read again: not made twice

    long long meetings = -1;
    for (const Json &list : alice.send("GET", QStringLiteral("/api/task-lists")).json())
        if (list["system_key"] == "from_meetings")
            meetings = list["id"].get<long long>();
    // Stops the test if the list was not found, before -1 goes into the requests that follow.
    ASSERT_GT(meetings, 0);
    // This is the one open task that open_count reports below. No meeting m1 was seeded in this
    // test: the create accepts the id anyway, and the meeting_id query finds the task by it.
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Send the notes"}, {"list_id", meetings}, {"id", "a1"}, {"meeting_id", "m1"}}).status, 201);
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/task-lists"), Json{{"name", "Home"}}).status, 201);
    const Json lists = alice.send("GET", QStringLiteral("/api/task-lists")).json();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1]["name"], "From meetings");
    EXPECT_EQ(lists[1]["open_count"], 1);
    EXPECT_EQ(lists[2]["name"], "Home");   // a list of the person's own comes after the service's

    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/task-lists/%1").arg(meetings)).status, 409);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/tasks?meeting_id=m1")).json().size(), 1u);

    // Another account has its own.
    DataRoutes bob(service, DataRoutes::signIn(service, QStringLiteral("bob@example.test")));
    const Json bobs = bob.send("GET", QStringLiteral("/api/task-lists")).json();
    // Bob made no list himself, yet both system lists are there. Index 1 is the meetings list, as
    // in alice's answer, and its id must be a different one.
    ASSERT_EQ(bobs.size(), 2u);
    EXPECT_NE(bobs[1]["id"], meetings);
}

} // namespace

// The unnamed namespace is closed above, but its fixture stays visible to the rest of this file.
TEST_F(TaskRoutes, DeletingATaskTakesItsSubtreeAlong)
{
    const long long inbox = inboxId();
    // The chain p, c, g is three levels deep on purpose: a delete that reached only direct
    // children would leave g behind. Task o is unrelated and must survive.
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "p"}, {"list_id", inbox}, {"id", "p"}});
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "c"}, {"list_id", inbox}, {"id", "c"}, {"parent_id", "p"}});
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "g"}, {"list_id", inbox}, {"id", "g"}, {"parent_id", "c"}});
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "o"}, {"list_id", inbox}, {"id", "o"}});
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/tasks/p")).status, 204);
    std::vector<std::string> left;
    for (const Json &task : alice.send("GET", QStringLiteral("/api/tasks")).json())
        left.push_back(task["id"]);
    EXPECT_EQ(left, std::vector<std::string>{"o"});
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/tasks/p")).status, 404);
}

TEST_F(TaskRoutes, CompletingARepeatingTaskNamesItsNextOccurrence)
{
    // Takes the client as a parameter because it reads for alice and later for carol, who uses
    // another service.
    auto ids = [](DataRoutes &routes) {
        std::vector<std::string> out;
        for (const Json &task : routes.send("GET", QStringLiteral("/api/tasks")).json())
            out.push_back(task["id"]);
        return out;
    };
    const long long inbox = inboxId();
    alice.send("POST", QStringLiteral("/api/tasks"),
               Json{{"title", "Water"}, {"list_id", inbox}, {"id", "w"}, {"recurrence", "FREQ=DAILY"}, {"due_at", "2026-03-10T17:00:00Z"}});
    const Json done = alice.send("PATCH", QStringLiteral("/api/tasks/w"), Json{{"done", true}, {"completion_at", "2026-03-10T09:00:00.000Z"}}).json();
    ASSERT_TRUE(done["spawned_task_id"].is_string());
    EXPECT_EQ(done["completion_lifecycle_supported"], false);
    const std::string next = done["spawned_task_id"];
    bool found = false;
    for (const Json &task : alice.send("GET", QStringLiteral("/api/tasks")).json()) {
        if (task["id"] == next) {
            found = true;
            // The next due time counts from the old due time, not from the completion: 10 March
            // 17:00 plus one day is 11 March 17:00, although the task was done at 09:00.
            EXPECT_EQ(task["due_at"], "2026-03-11T17:00:00Z");
            EXPECT_EQ(task["done"], false);
        }
    }
    EXPECT_TRUE(found);
    // Without the lifecycle the undo leaves the next occurrence to the client.
    alice.send("PATCH", QStringLiteral("/api/tasks/w"), Json{{"done", false}, {"undo_completion_at", "2026-03-10T09:00:00.000Z"}});
    // Two tasks remain: w, and the occurrence that its completion created.
    EXPECT_EQ(ids(alice).size(), 2u);

    // With it, the service takes the next occurrence back itself.
    qputenv("OSTREL_SERVICE_COMPLETION_LIFECYCLE", "1");
    // The setting has to be in the environment while this service is constructed. It is unset
    // right afterwards because the environment belongs to the whole process, and services started
    // by later tests must not pick it up.
    StandInService aware;
    qunsetenv("OSTREL_SERVICE_COMPLETION_LIFECYCLE");
    DataRoutes carol(aware);
    // The fixture's inboxId asks alice's service, so carol's Inbox is looked up here.
    long long list = -1;
    for (const Json &l : carol.send("GET", QStringLiteral("/api/task-lists")).json())
        if (l["system_key"] == "inbox")
            list = l["id"].get<long long>();
    // Has no due date, and completing it must still create a next occurrence.
    carol.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "Water"}, {"list_id", list}, {"id", "w"}, {"recurrence", "FREQ=WEEKLY"}});
    const Json answer = carol.send("PATCH", QStringLiteral("/api/tasks/w"), Json{{"done", true}, {"completion_at", "2026-03-10T09:00:00.000Z"}}).json();
    EXPECT_EQ(answer["completion_lifecycle_supported"], true);
    EXPECT_EQ(ids(carol).size(), 2u);
    // The undo names the same instant that was sent as completion_at; the occurrence created by
    // that completion then disappears and w alone is left.
    carol.send("PATCH", QStringLiteral("/api/tasks/w"), Json{{"done", false}, {"undo_completion_at", "2026-03-10T09:00:00.000Z"}});
    EXPECT_EQ(ids(carol), std::vector<std::string>{"w"});
}

// Subtasks share their top task's list: a task moved to another list takes its subtree along,
// and a subtask moved on its own leaves its parent; the client's undo puts both back.
TEST_F(TaskRoutes, MovingATaskToAnotherListTakesItsSubtreeAlong)
{
    const long long inbox = inboxId();
    const long long home = alice.send("POST", QStringLiteral("/api/task-lists"), Json{{"name", "Home"}}).json()["id"];
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "p"}, {"list_id", inbox}, {"id", "p"}});
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "c"}, {"list_id", inbox}, {"id", "c"}, {"parent_id", "p"}});
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "g"}, {"list_id", inbox}, {"id", "g"}, {"parent_id", "c"}});
    alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", "o"}, {"list_id", inbox}, {"id", "o"}});
    // id -> (list, parent or "-")
    const auto places = [&] {
        // Keyed by id, so the comparisons do not depend on the order in which the service lists
        // the tasks.
        std::map<std::string, std::pair<long long, std::string>> out;
        for (const Json &task : alice.send("GET", QStringLiteral("/api/tasks")).json())
            out[task["id"]] = {task["list_id"].get<long long>(), task["parent_id"].is_string() ? task["parent_id"].get<std::string>() : "-"};
        return out;
    };
    using Places = std::map<std::string, std::pair<long long, std::string>>;

    ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/tasks/p"), Json{{"list_id", home}}).status, 200);
    // Only p was named in the request; c and g changed list with it and kept their parents.
    EXPECT_EQ(places(), (Places{{"p", {home, "-"}}, {"c", {home, "p"}}, {"g", {home, "c"}}, {"o", {inbox, "-"}}}));

    const DataReply moved = alice.send("PATCH", QStringLiteral("/api/tasks/c"), Json{{"list_id", inbox}});
    ASSERT_EQ(moved.status, 200);
    EXPECT_TRUE(moved.json()["parent_id"].is_null());
    // Only the moved task loses its parent: c becomes a top task in the Inbox, while g follows it
    // and stays below c.
    EXPECT_EQ(places(), (Places{{"p", {home, "-"}}, {"c", {inbox, "-"}}, {"g", {inbox, "c"}}, {"o", {inbox, "-"}}}));

    // The undo names the former list and parent.
    ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/tasks/c"), Json{{"list_id", home}, {"parent_id", "p"}, {"sort_order", 0}}).status, 200);
    EXPECT_EQ(places(), (Places{{"p", {home, "-"}}, {"c", {home, "p"}}, {"g", {home, "c"}}, {"o", {inbox, "-"}}}));

    // A change that keeps the list leaves the parent alone.
    ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/tasks/g"), Json{{"list_id", home}, {"title", "g2"}}).status, 200);
    EXPECT_EQ(places()["g"], (std::pair<long long, std::string>{home, "c"}));
}

// The client draws a new task from its own fold of the create before the service answers; the
// service's next read must give every list the same order, so that no row moves when it lands.
TEST_F(TaskRoutes, ANewTaskReadsWhereTheClientsFoldPutIt)
{
    const long long inbox = inboxId();
    const long long other = alice.send("POST", QStringLiteral("/api/task-lists"), Json{{"name", "Other"}, {"icon", "list"}})
                                .json()["id"]
                                .get<long long>();
    // Task x is created between b and c in another list, so the view of all tasks holds a row that
    // the Inbox view does not.
    for (const auto &[id, list] : {std::pair{"a", inbox}, {"b", inbox}, {"x", other}, {"c", inbox}})
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/tasks"), Json{{"title", id}, {"list_id", list}, {"id", id}}).status, 201);
    // Spread the places out as a reorder leaves them, above the places the creates gave.
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/tasks/reorder"), Json{{"ids", {"a", "b", "c"}}, {"scope", "list"}}).status / 100, 2);

    const QString listKey = QString::number(inbox);
    auto read = [&](const QString &key) {
        return alice.send("GET", key == QLatin1String("all") ? QStringLiteral("/api/tasks")
                                                             : QStringLiteral("/api/tasks?list_id=") + key)
            .json();
    };
    auto ids = [](const Json &rows) {
        std::vector<std::string> out;
        for (const Json &row : rows)
            out.push_back(row["id"]);
        return out;
    };
    // Read from the service once, before the creates. From here on only the fold changes these
    // rows, so a misplaced row would also carry over into the later comparisons.
    std::map<QString, Json> drawn{{listKey, read(listKey)}, {QStringLiteral("all"), read(QStringLiteral("all"))}};
    // The callback returns null, so the fold gets no read cache through this store.
    const ostrel::OpFoldStore store([]() -> ostrel::ReadCache * { return nullptr; });
    // Three quick adds, then a row added below b, then one below a task that is gone.
    const std::vector<Json> creates{
        {{"id", "n1"}, {"title", "One"}}, {{"id", "n2"}, {"title", "Two"}}, {{"id", "n3"}, {"title", "Three"}},
        {{"id", "n4"}, {"title", "Below b"}, {"insert_after", "b"}},
        {{"id", "n5"}, {"title", "Below none"}, {"insert_after", "gone"}}};
    // Taken by copy because list_id is added to it.
    for (Json body : creates) {
        const QString id = QString::fromStdString(body["id"].get<std::string>());
        body["list_id"] = inbox;
        Json fields = body;
        // The id is passed to TaskCreate on its own, so the fields go without it; list_id stays in
        // them.
        fields.erase("id");
        for (auto &[key, rows] : drawn)
            ostrel::OpFold::fold(ostrel::SyncOp::TaskCreate{id, QByteArray::fromStdString(fields.dump())},
                                 QStringLiteral("tasks"), key, rows, true, store);
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/tasks"), body).status, 201) << body.dump();
        // Compared after each create and for both views, so a failure names the create that first
        // put a row in a different place.
        for (const auto &[key, rows] : drawn)
            EXPECT_EQ(ids(read(key)), ids(rows)) << "after " << body["title"] << " in " << key.toStdString();
    }
}

// Today ends in the person's own zone, the one the client saved, so a task due this afternoon is
// on it and one due after midnight is not.
TEST(TaskRoutesToday, EndsAtMidnightInTheSavedZone)
{
    // The clock is fixed by arguments given at construction, which the fixture's service does not
    // have; that is why this is a plain TEST. Its suite has its own name because gtest does not
    // allow TEST and TEST_F in one suite.
    StandInService service({}, {QStringLiteral("--now"), QStringLiteral("2027-01-05T04:00:00.000Z")});
    DataRoutes alice{service};
    long long inbox = -1;
    for (const Json &list : alice.send("GET", QStringLiteral("/api/task-lists")).json())
        if (list["system_key"] == "inbox")
            inbox = list["id"].get<long long>();
    for (const auto &[id, due] : {std::pair{"morning", "2027-01-05T09:00:00.000Z"}, {"afternoon", "2027-01-05T14:35:00.000Z"},
                                  {"tomorrow", "2027-01-06T01:00:00.000Z"}})
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/tasks"), Json{{"id", id}, {"title", id}, {"list_id", inbox}, {"due_at", due}}).status, 201);
    // The clock stands at 04:00 UTC on 5 January. At UTC+14 that day ends at 10:00 UTC, so 09:00
    // is in and 14:35 is out. In UTC it ends at midnight and in Berlin at 23:00 UTC, which lets
    // the afternoon in but not 01:00 on the 6th. The unknown zone, saved after New York, gives the
    // UTC+14 result and not New York's.
    const std::vector<std::pair<const char *, std::set<std::string>>> cases{
        {"", {"morning"}}, // none saved: the day at UTC+14, as before
        {"UTC", {"morning", "afternoon"}},
        {"Europe/Berlin", {"morning", "afternoon"}},
        {"Pacific/Kiritimati", {"morning"}},
        {"America/New_York", {}}, // still the 4th there: its day ended at 05:00
        {"Mars/Olympus", {"morning"}},
    };
    for (const auto &[zone, expected] : cases) {
        // The empty entry saves nothing and has to come first: a saved zone stays in the service
        // for the cases after it.
        if (*zone)
            ASSERT_EQ(alice.send("PUT", QStringLiteral("/api/preferences"), Json{{"tasks_tz", zone}}).status, 200);
        // A set, because only membership in Today is checked here, not the order.
        std::set<std::string> ids;
        for (const Json &row : alice.send("GET", QStringLiteral("/api/tasks?list_id=today")).json())
            ids.insert(row["id"].get<std::string>());
        EXPECT_EQ(ids, expected) << zone;
    }
}
