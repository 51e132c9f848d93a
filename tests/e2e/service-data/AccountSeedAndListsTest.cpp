// The stand-in's large-account seed, and the list answers that read indexes instead of every
// record: counts and pages must say what the records say, after every kind of write.

#include "DataRoutes.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace ostrel::test;

namespace {

class AccountSeedAndLists : public ::testing::Test {
protected:
    StandInService service;
    DataRoutes alice{service};

    std::string owner() { return alice.send("GET", QStringLiteral("/api/auth/account")).json()["profile"]["id"]; }

    ControlReply seed(const Json &body)
    {
        return service.request("POST", QStringLiteral("/__test__/seed/account"), QByteArray::fromStdString(body.dump()));
    }

    std::map<std::string, long long> categoryCounts()
    {
        std::map<std::string, long long> out;
        for (const Json &category : alice.send("GET", QStringLiteral("/api/note-categories")).json())
            out[category["id"]] = category["note_count"];
        return out;
    }

    Json json(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return alice.send(method, path, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump())).json();
    }
};

TEST_F(AccountSeedAndLists, SeedsTheAccountItIsAskedFor)
{
    const Json counts{{"owner", owner()}, {"task_lists", 3}, {"tasks", 41}, {"note_categories", 4}, {"notes", 10},
                      {"meetings", 12}, {"work_sessions", 8}, {"events", 7}};
    const ControlReply reply = seed(counts);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();

    const Json tasks = json("GET", QStringLiteral("/api/tasks"));
    ASSERT_EQ(tasks.size(), 41u);
    std::map<std::string, Json> byID;
    for (const Json &task : tasks)
        byID[task["id"]] = task;
    // Three levels: a task whose parent has a parent; every parent is a task of the account.
    int deepest = 0;
    for (const Json &task : tasks) {
        int depth = 0;
        for (Json at = task; at["parent_id"].is_string(); at = byID.at(at["parent_id"]))
            ++depth;
        deepest = std::max(deepest, depth);
    }
    EXPECT_EQ(deepest, 2);
    EXPECT_TRUE(std::any_of(tasks.begin(), tasks.end(), [](const Json &t) { return t["recurrence"].is_string() || t["tags"].size() > 0; }));

    // The lists' open counts are those of the tasks answered.
    std::map<long long, long long> open;
    for (const Json &task : tasks)
        open[task["list_id"]] += !task["done"].get<bool>();
    int seededLists = 0;
    for (const Json &list : json("GET", QStringLiteral("/api/task-lists"))) {
        EXPECT_EQ(list["open_count"], open[list["id"]]) << list.dump();
        seededLists += list["system_key"].is_null();
    }
    EXPECT_EQ(seededLists, 3);

    // Notes of 1-20 KB, each filed in one of the categories, counted there.
    const Json notes = json("GET", QStringLiteral("/api/notes"));
    ASSERT_EQ(notes.size(), 10u);
    std::map<std::string, std::string> categoryKeys;
    for (const Json &category : json("GET", QStringLiteral("/api/note-categories")))
        categoryKeys[category["id"]] = category["key"];
    std::map<std::string, long long> filed;
    for (const Json &listed : notes) {
        const Json note = json("GET", QStringLiteral("/api/notes/") + QString::fromStdString(listed["id"]));
        EXPECT_GE(note["body_md"].get<std::string>().size(), 1024u);
        EXPECT_LE(note["body_md"].get<std::string>().size(), 21u * 1024);
        // The heading the editor shows as the title is the title the list shows.
        EXPECT_EQ(note["body_md"].get<std::string>().rfind("# " + note["title"].get<std::string>() + "\n", 0), 0u);
        for (const Json &c : note["category_ids"])
            ++filed[c];
        // Its category named by key among its tags too, as a note filed through the categories' route is.
        ASSERT_EQ(note["category_ids"].size(), 1u);
        EXPECT_EQ(note["tags"], Json::array({categoryKeys.at(note["category_ids"][0].get<std::string>())}));
    }
    EXPECT_EQ(categoryCounts().size(), 4u);
    for (const auto &[id, count] : categoryCounts())
        EXPECT_EQ(count, filed[id]) << id;

    // Meetings with transcripts; a tenth of them archived.
    const Json meetings = json("GET", QStringLiteral("/api/meetings"));
    const Json archived = json("GET", QStringLiteral("/api/meetings?archived=true"));
    EXPECT_EQ(meetings.size() + archived.size(), 12u);
    EXPECT_FALSE(archived.empty());
    const Json content = json("GET", QStringLiteral("/api/meetings/%1/content").arg(QString::fromStdString(meetings[0]["id"])));
    EXPECT_FALSE(content["transcript"].get<std::string>().empty());

    // Ids of the shape the service gives: the program refuses records (work sessions first) whose
    // ids are not UUIDs, which left a seeded Calendar page saying its plan could not be refreshed.
    const auto isUuid = [](const Json &id) {
        return id.is_string() && !QUuid::fromString(QString::fromStdString(id.get<std::string>())).isNull();
    };
    std::set<std::string> taskIDs;
    for (const Json &task : tasks) {
        EXPECT_TRUE(isUuid(task["id"])) << task["id"];
        taskIDs.insert(task["id"]);
    }
    for (const Json &note : notes) {
        EXPECT_TRUE(isUuid(note["id"])) << note["id"];
        for (const Json &c : note["category_ids"])
            EXPECT_TRUE(isUuid(c)) << c;
    }
    for (const Json &meeting : meetings)
        EXPECT_TRUE(isUuid(meeting["id"])) << meeting["id"];
    const Json sessions = json("GET", QStringLiteral("/api/work-sessions?start=2000-01-01T00:00:00Z&end=2100-01-01T00:00:00Z"));
    ASSERT_EQ(sessions.size(), 8u);
    for (const Json &session : sessions) {
        EXPECT_TRUE(isUuid(session["id"])) << session["id"];
        EXPECT_TRUE(taskIDs.count(session["task_id"])) << session["task_id"];
    }

    // The events read as the program reads a calendar page: an item names the calendar it is in,
    // else the whole page fails and a seeded Calendar page could not refresh its calendars.
    std::set<long long> calendars;
    for (const Json &source : json("GET", QStringLiteral("/api/calendar/sources")))
        calendars.insert(source["id"].get<long long>());
    EXPECT_EQ(calendars.size(), 1u);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DataReply browse = alice.send("GET", QStringLiteral("/api/calendar/browse?start=%1&end=%2")
                                                   .arg(now.addDays(-3).toString(Qt::ISODate), now.addDays(3).toString(Qt::ISODate)));
    ASSERT_EQ(browse.status, 200) << browse.body.toStdString();
    std::vector<ostrel::calendar::TaskCalendarEvent> events;
    EXPECT_NO_THROW(events = ostrel::calendar::calendarEvents({browse.body}, ostrel::GregorianCalendar(QStringLiteral("UTC"))));
    EXPECT_EQ(events.size(), 7u);
    for (const ostrel::calendar::TaskCalendarEvent &event : events)
        EXPECT_TRUE(event.sourceID && calendars.count(*event.sourceID)) << event.title.toStdString();
}

TEST_F(AccountSeedAndLists, RefusesCountsOutOfRange)
{
    const std::string me = owner();
    for (const Json &body : {Json{{"tasks", 5}}, Json{{"owner", me}, {"tasks", -1}}, Json{{"owner", me}, {"notes", "many"}},
                             Json{{"owner", me}, {"tasks", 5}, {"task_lists", 0}}, Json{{"owner", me}, {"meetings", 100001}}})
        EXPECT_EQ(seed(body).status, 422) << body.dump();
    EXPECT_EQ(json("GET", QStringLiteral("/api/tasks")), Json::array());
}

TEST_F(AccountSeedAndLists, CategoryCountsFollowEveryWriteOfANote)
{
    json("POST", QStringLiteral("/api/note-categories"), Json{{"id", "c1"}, {"name", "Work"}});
    json("POST", QStringLiteral("/api/note-categories"), Json{{"id", "c2"}, {"name", "Home"}});
    for (const char *id : {"n1", "n2", "n3"})
        json("POST", QStringLiteral("/api/notes"), Json{{"id", id}});
    EXPECT_EQ(categoryCounts(), (std::map<std::string, long long>{{"c1", 0}, {"c2", 0}}));

    alice.send("PUT", QStringLiteral("/api/notes/n1/categories/c1"));
    alice.send("PUT", QStringLiteral("/api/notes/n2/categories/c1"));
    const Json patched = json("PATCH", QStringLiteral("/api/notes/n3"), Json{{"category_ids", {"c1", "c2"}}});
    ASSERT_EQ(patched["category_ids"].size(), 2u);
    EXPECT_EQ(categoryCounts(), (std::map<std::string, long long>{{"c1", 3}, {"c2", 1}}));

    // Taken out, deleted, restored, and the answer of one category's change.
    alice.send("DELETE", QStringLiteral("/api/notes/n2/categories/c1"));
    EXPECT_EQ(alice.send("DELETE", QStringLiteral("/api/notes/n3")).status / 100, 2);
    EXPECT_EQ(categoryCounts(), (std::map<std::string, long long>{{"c1", 1}, {"c2", 0}}));
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/notes/n3/restore")).status, 200);
    EXPECT_EQ(categoryCounts(), (std::map<std::string, long long>{{"c1", 2}, {"c2", 1}}));
    EXPECT_EQ(json("PATCH", QStringLiteral("/api/note-categories/c1"), Json{{"name", "Office"}})["note_count"], 2);

    // Another account's notes are not counted in alice's categories.
    DataRoutes bob(service, DataRoutes::signIn(service, QStringLiteral("bob@example.test")));
    bob.send("POST", QStringLiteral("/api/note-categories"), QByteArray(R"({"id":"c1","name":"Bob's"})"));
    bob.send("POST", QStringLiteral("/api/notes"), QByteArray(R"({"id":"b1"})"));
    bob.send("PUT", QStringLiteral("/api/notes/b1/categories/c1"));
    EXPECT_EQ(categoryCounts().at("c1"), 2);
}

TEST_F(AccountSeedAndLists, MeetingPagesCoverEveryMeetingNewestFirstOnce)
{
    // 230 meetings, a few started at the same instant (their ids order them), one without a start
    // (given one when first listed: the newest), some archived.
    Json rows = Json::array();
    for (int i = 0; i < 230; ++i) {
        Json row{{"id", "m" + std::to_string(1000 + i)}, {"title", "Meeting " + std::to_string(i)}, {"archived", i % 7 == 0}};
        if (i != 111)
            row["started_at"] = "2026-03-" + std::to_string(10 + i / 20) + "T09:00:00.000000Z";
        rows.push_back(row);
    }
    const Json body{{"table", "meetings"}, {"owner", owner()}, {"rows", rows}};
    ASSERT_EQ(service.request("POST", QStringLiteral("/__test__/seed"), QByteArray::fromStdString(body.dump())).status, 204);

    for (const bool archived : {false, true}) {
        std::vector<std::pair<std::string, std::string>> seen;
        QString path = QStringLiteral("/api/meetings?archived=%1").arg(archived ? QStringLiteral("true") : QStringLiteral("false"));
        for (int page = 0; page < 10; ++page) {
            const Json list = json("GET", path);
            for (const Json &m : list) {
                EXPECT_EQ(m["archived"], archived);
                seen.emplace_back(m["started_at"], m["id"]);
            }
            if (list.size() < 100)
                break;
            const Json &last = list.back();
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("archived"), archived ? QStringLiteral("true") : QStringLiteral("false"));
            query.addQueryItem(QStringLiteral("before"), QString::fromStdString(last["started_at"]));
            query.addQueryItem(QStringLiteral("before_id"), QString::fromStdString(last["id"]));
            path = QStringLiteral("/api/meetings?") + query.toString(QUrl::FullyEncoded);
        }
        const std::size_t expected = archived ? 33 : 197;
        ASSERT_EQ(seen.size(), expected);
        EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
        EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), expected);
        if (!archived) {
            EXPECT_EQ(seen.front().second, "m1111");
        }
    }
    // A search still finds a meeting beyond the first page.
    const Json found = json("GET", QStringLiteral("/api/meetings?q=Meeting%20228"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["id"], "m1228");
}

} // namespace

namespace {

TEST_F(AccountSeedAndLists, AllTasksComeInListOrderWithEveryFieldHoweverTheyWereStored)
{
    const std::string me = owner();
    std::vector<std::string> expected;
    // Made through the task routes, in an order their sort orders reverse, two sharing one.
    long long inbox = 0;
    for (const Json &list : json("GET", QStringLiteral("/api/task-lists"))) {
        if (list["system_key"] == "inbox")
            inbox = list["id"];
    }
    for (const auto &[id, order] : std::vector<std::pair<std::string, int>>{{"a", 5}, {"b", 3}, {"c", 3}, {"d", 1}}) {
        Json task = json("POST", QStringLiteral("/api/tasks"), Json{{"id", id}, {"title", id}, {"list_id", inbox}});
        ASSERT_EQ(task["id"], id);
        json("PATCH", QStringLiteral("/api/tasks/") + QString::fromStdString(id), Json{{"sort_order", order}});
    }
    auto ids = [&] {
        std::vector<std::string> out;
        for (const Json &task : json("GET", QStringLiteral("/api/tasks")))
            out.push_back(task["id"]);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"d", "b", "c", "a"}));

    // One stored by another family, with a few fields only: answered with every field.
    const Json seed{{"table", "tasks"}, {"owner", me}, {"rows", {{{"id", "e"}, {"title", "bare"}, {"sort_order", 2}}}}};
    ASSERT_EQ(service.request("POST", QStringLiteral("/__test__/seed"), QByteArray::fromStdString(seed.dump())).status, 204);
    EXPECT_EQ(ids(), (std::vector<std::string>{"d", "e", "b", "c", "a"}));
    const Json all = json("GET", QStringLiteral("/api/tasks"));
    const Json &bare = all[1];
    const Json &made = all[0];
    for (const auto &[key, value] : made.items())
        EXPECT_TRUE(bare.contains(key)) << key;
    EXPECT_EQ(bare["done"], false);
    EXPECT_EQ(bare["tags"], Json::array());
    // Every answer, whichever way it was read, holds the same records.
    ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/tasks/e")).status / 100, 2);
    const Json direct = json("GET", QStringLiteral("/api/tasks"));
    const Json filtered = json("GET", QStringLiteral("/api/tasks?list_id=%1").arg(inbox));
    ASSERT_EQ(direct.size(), filtered.size());
    for (std::size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(direct[i].dump()), nlohmann::json::parse(filtered[i].dump())) << i;
}

} // namespace
