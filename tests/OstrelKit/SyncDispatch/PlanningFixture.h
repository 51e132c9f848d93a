/*
 * Builds the planning objects afresh for each test, along with builders for the JSON rows they
 * read. A test writes task lists and sessions into the cache, acts through the hub or the planning
 * commands, then checks the queue, the cached rows or the kind of failure. SetUp creates the hub
 * first because the other two objects are constructed from references to it.
 */
#pragma once

// A real outbox and read cache for the planning tests: the hub, the drain's view of it (no
// transport: nothing is sent), a fixed clock and a UTC calendar.

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Calendar/TaskPlanningCommands.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ostrel;
using Json = nlohmann::ordered_json;
using Kind = WorkSessionStoreFailure::Kind;

namespace planning_test {

const QString kScope = QStringLiteral("scopeA");
const QString kTask = QStringLiteral("0b4c2f6e-8a31-4d7c-9a1e-2f3b4c5d6e7f");
const QString kOtherTask = QStringLiteral("7c6b5a49-3827-4160-9f8e-7d6c5b4a3928");
const QString kSession = QStringLiteral("9d8c7b6a-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
const QString kEarlier = QStringLiteral("2b3c4d5e-6f70-4a81-9b2c-3d4e5f607182");
const QString kBlocker = QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");

// The parse result is dereferenced unchecked, so the text must be a date that APIDate can read.
inline Date at(const char *text) { return *APIDate::parse(QString::fromLatin1(text)); }

// A key in extra replaces the default in its place, and a new key goes at the end. Comparing two
// ordered_json objects depends on that order.
inline Json task(const QString &id, Json extra = Json::object())
{
    Json row{{"id", id.toStdString()}, {"list_id", 1}, {"title", "t"}, {"done", false}, {"updated_at", "2029-01-01T00:00:00Z"}};
    for (const auto &[key, value] : extra.items())
        row[key] = value;
    return row;
}

inline Json session(const QString &id, const QString &taskID, const char *start, const char *end, const char *state = "planned",
             int version = 1)
{
    return Json{{"id", id.toStdString()}, {"task_id", taskID.toStdString()}, {"starts_at", start}, {"ends_at", end},
                {"time_zone", "UTC"}, {"state", state}, {"version", version}, {"conflict_overrides", Json::array()},
                {"created_at", "2029-01-01T00:00:00.000000Z"}, {"updated_at", "2029-01-01T00:00:00.000000Z"}};
}

inline QStringList ids(const std::vector<TaskOut> &tasks)
{
    QStringList out;
    for (const TaskOut &t : tasks)
        out << t.id;
    return out;
}

// A row without an id shows up as "?", and a null document gives an empty list.
inline QStringList ids(const Json &rows)
{
    QStringList out;
    for (const Json &row : rows)
        out << QString::fromStdString(row.value("id", std::string("?")));
    return out;
}

// A failed ASSERT returns from the test at once; the destructor still removes the hook then.
struct FaultGuard {
    ~FaultGuard() { AtomicFileFaults::clear(); }
};

struct PlanningFixture : ::testing::Test {
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    // Read through a lambda, so resetting it signs the running test out.
    std::optional<QString> scope = kScope;
    std::unique_ptr<OpHub> hub;
    std::unique_ptr<OpHubDispatch> dispatch;
    std::unique_ptr<TaskPlanningCommands> planning;
    Date now = at("2030-03-10T12:00:00Z");
    DateInterval day{at("2030-03-10T00:00:00Z"), at("2030-03-11T00:00:00Z")};

    void SetUp() override
    {
        OpHub::Environment env;
        env.directory = folder.path();
        env.readCache = [this] { return &cache; };
        env.sessionScope = [this] { return scope; };
        hub = std::make_unique<OpHub>(std::move(env));
        dispatch = std::make_unique<OpHubDispatch>(*hub);
        planning = std::make_unique<TaskPlanningCommands>(*hub, *dispatch);
        planning->setNow([this] { return now; });
        planning->setCalendar(GregorianCalendar(QStringLiteral("UTC")));
        planning->installTodayRebuild();
    }
    // Members are destroyed in reverse order, so the hub outlives planning. Its today hooks are
    // emptied while both still exist.
    void TearDown() override
    {
        hub->setTodayRebuilder({});
        hub->setTodayPruner({});
    }

    void writeList(const QString &id, const Json &rows) { cache.write(QByteArray::fromStdString(rows.dump()), ReadCache::Kind::tasks, id); }
    // Storing the same id again writes to the same key, which is how tests change a session
    // midway.
    void storeSession(const Json &record)
    {
        cache.write(QByteArray::fromStdString(record.dump()), ReadCache::Kind::workSession,
                    WorkSessionRecords::recordID(kScope, QString::fromStdString(record["id"])));
    }
    std::optional<WorkSessionOut> projected(const QString &id) { return WorkSessionCommands(*dispatch).workSession(kScope, id); }
    // Gives nullopt when the call succeeds; an exception of another type passes through and fails
    // the test.
    template <typename F> std::optional<Kind> failureOf(F &&call)
    {
        try {
            call();
        } catch (const WorkSessionStoreFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    }
};

} // namespace planning_test

using namespace planning_test;
