// Quick add on a large account: Return to the new row in the page's rows, through the real
// outbox over a read cache of 10,000 tasks, with a service that takes a second to answer and a disk
// that takes 50 ms to flush the outbox or to rename a cached file over its old copy (as on a busy
// machine), against a bare insert of the same row into the same rows, measured in the same run.

#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddSubmit.h"
#include "Ostrel/CalendarBoard/Tasks/TasksWorkspace.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/TaskPlanningCommands.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"
#include "bench/BenchBars.h"
#include "bench/BenchTiming.h"
#include "tests/support/UnusedTransport.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QThread>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace {

using namespace ostrel;

constexpr int kTasks = 10000;
constexpr int kLists = 20;
// Long beside the whole quick add: a Return that waits for the answer is far past the bar.
constexpr int kHoldMs = 1000;
// A Return that waits for the outbox's flush is past the bar too.
constexpr int kFlushMs = 50;
// A cached file renamed over its old copy waits as long (a disk that discards the old blocks).
constexpr int kRenameMs = 50;

// The service: a create answers after a hold; nothing else is asked of it here.
class SlowService : public test::UnusedTransport {
public:
    QCoro::Task<TaskOut> createTask(QString title, std::int64_t listID, std::optional<Date>, std::optional<Date>,
                                    std::optional<QString>, std::optional<std::int64_t>, std::optional<QString>,
                                    std::optional<QStringList>, std::optional<QString> id, std::optional<QString>,
                                    std::optional<QString>) const override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(kHoldMs));
        TaskOut out;
        out.id = id.value_or(QString());
        out.title = title;
        out.listID = listID;
        co_return out;
    }
};

nlohmann::ordered_json row(int i)
{
    nlohmann::ordered_json t;
    t["id"] = "task-" + std::to_string(i);
    t["title"] = "Follow up on the rollout plan " + std::to_string(i);
    t["list_id"] = 1 + i % kLists;
    t["detail_md"] = "## Context\nThe rollout plan needs a second review before **Friday**.\n- [ ] collect numbers\n";
    t["due_at"] = i % 3 ? nlohmann::ordered_json("2026-03-1" + std::to_string(i % 10) + "T09:00:00Z") : nlohmann::ordered_json();
    t["defer_until"] = nullptr;
    t["parent_id"] = nullptr;
    t["priority"] = i % 4;
    t["tags"] = nlohmann::ordered_json::array({i % 3 ? "work" : "home"});
    t["recurrence"] = nullptr;
    t["sort_order"] = i;
    t["done"] = false;
    t["created_at"] = "2026-01-05T10:00:00Z";
    t["updated_at"] = "2026-01-05T10:00:00Z";
    return t;
}

// The cached entries of a large account: every task, the Inbox's, today's, and the lists.
struct LargeCache {
    std::map<QString, QByteArray> entries;
    QByteArray lists;
    LargeCache()
    {
        nlohmann::ordered_json all = nlohmann::ordered_json::array(), inbox = nlohmann::ordered_json::array(),
                               today = nlohmann::ordered_json::array();
        for (int i = 0; i < kTasks; ++i) {
            const nlohmann::ordered_json t = row(i);
            all.push_back(t);
            if (t["list_id"] == 1)
                inbox.push_back(t);
            if (i % 100 == 0)
                today.push_back(t);
        }
        entries[QStringLiteral("all")] = QByteArray::fromStdString(all.dump());
        entries[QStringLiteral("1")] = QByteArray::fromStdString(inbox.dump());
        entries[QStringLiteral("today")] = QByteArray::fromStdString(today.dump());
        nlohmann::ordered_json counts = nlohmann::ordered_json::array();
        for (int id = 1; id <= kLists; ++id)
            counts.push_back({{"id", id}, {"name", "List " + std::to_string(id)}, {"open_count", kTasks / kLists}});
        lists = QByteArray::fromStdString(counts.dump());
    }
    void writeInto(ReadCache &cache) const
    {
        for (const auto &[key, bytes] : entries)
            cache.write(bytes, ReadCache::Kind::tasks, key);
        cache.write(lists, ReadCache::Kind::taskLists, QStringLiteral("all"));
    }
};

TaskReadModel::Context listContext()
{
    TaskReadModel::Context c;
    c.selection = [] { return std::optional(TaskViewSelection::list(1)); };
    c.demand = [] { return TaskWorkspaceReadDemand{true, true, false}; };
    c.dragging = [] { return false; };
    c.editingRow = [] { return false; };
    return c;
}

std::vector<TaskOut> inboxRows()
{
    std::vector<TaskOut> rows;
    for (int i = 0; i < kTasks; i += kLists) {
        TaskOut t;
        t.id = QStringLiteral("task-%1").arg(i);
        t.title = QStringLiteral("Follow up on the rollout plan %1").arg(i);
        t.listID = 1;
        t.sortOrder = i;
        rows.push_back(std::move(t));
    }
    return rows;
}

} // namespace

static void BM_QuickAddToRow(benchmark::State &state)
{
    QTemporaryDir dir;
    ReadCache cache(dir.filePath(QStringLiteral("read-cache")));
    static const LargeCache large;
    const SlowService service;
    OpHub::Environment env;
    env.directory = dir.path();
    env.readCache = [&cache] { return &cache; };
    env.transport = [&service]() -> const SyncTransport * { return &service; };
    env.sessionScope = [] { return std::optional<QString>(QStringLiteral("bench")); };
    OpHub hub(std::move(env));

    const std::vector<TaskOut> rows = inboxRows();
    TaskListOut inbox;
    inbox.id = 1;
    inbox.name = QStringLiteral("Inbox");
    inbox.systemKey = QStringLiteral("inbox");
    TaskWorkspacePort workspace;
    workspace.owner = [] { return std::optional<QString>(QStringLiteral("bench")); };
    workspace.fetchLists = [inbox]() -> QCoro::Task<std::vector<TaskListOut>> { co_return std::vector<TaskListOut>{inbox}; };
    static_cast<TaskWritePort &>(workspace) = TasksWorkspace::liveWrites(nullptr, hub);
    const GregorianCalendar calendar(QStringLiteral("UTC"));
    TaskReadModel reads(workspace, listContext());
    TaskQuickAddModel quickAdd(TaskQuickAddModel::Context{
        [] { return std::vector<QuickAddParser::ListRef>{{1, QStringLiteral("Inbox"), false}}; },
        [] { return Date::now(); }, calendar.timeZoneID()});
    TaskQuickAddSubmit submit(workspace, reads, quickAdd, calendar);
    reads.setLists({inbox});

    const QString cacheFolder = dir.filePath(QStringLiteral("read-cache"));
    AtomicFileFaults::set([cacheFolder](const char *step, const QString &tempPath) {
        if (std::string_view(step) == "flush" && !tempPath.startsWith(cacheFolder))
            QThread::msleep(kFlushMs);
        if (std::string_view(step) == "rename" && tempPath.startsWith(cacheFolder))
            QThread::msleep(kRenameMs);
        return false;
    });
    // The floor: a row put among the same rows, in the list's order.
    const auto bareInsert = [&](const QString &title, int made) {
        TaskOut task;
        task.id = QStringLiteral("bare-%1").arg(made);
        task.title = title;
        task.listID = 1;
        std::vector<TaskOut> next = rows;
        next.insert(next.begin(), task);
        reads.rows() = reads.ordered(std::move(next));
        benchmark::DoNotOptimize(reads.rows().size());
    };
    bareInsert(QStringLiteral("warm"), 0);
    double quick = 0, quickWall = 0, bare = 1e9, ratio = 0;
    int made = 0;
    for (auto _ : state) {
        // Every round starts from the same account: the cached lists, the rows, an empty outbox.
        large.writeInto(cache);
        hub.setQueue({});
        hub.setDeferred({});
        hub.persist();
        const QString title = QStringLiteral("Call Ann about the plan %1").arg(++made);
        // The floor of this round, just before its Return: a busy machine that slows the one
        // slows the other.
        const double floor = bench::fastestUnqueuedSeconds(3, [&] { bareInsert(title, made); });
        bare = std::min(bare, floor);
        reads.setRows(rows);
        quickAdd.setNewTaskTitle(title + QStringLiteral(" tomorrow !high"));

        QElapsedTimer clock;
        clock.start();
        const bench::UnqueuedStopwatch watch;
        QCoro::Task<std::optional<TaskOut>> sending = submit.send({1, std::nullopt, false, false});
        const auto shown = [&] {
            return std::any_of(reads.rows().begin(), reads.rows().end(), [&](const TaskOut &t) { return t.title == title; });
        };
        while (!shown() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Every Return counts, the slowest most: its wall time, less the time this thread stood
        // ready while others held the cores (a wait for the answer or the flush is sleep, and stays in).
        const double seconds = watch.seconds();
        if (seconds > quick) {
            quick = seconds;
            quickWall = watch.wallSeconds();
        }
        ratio = std::max(ratio, seconds / floor);
        if (!shown())
            state.SkipWithError("the quick-added row never showed");
        while (!sending.isReady())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    hub.finishOutboxWrites();
    AtomicFileFaults::clear();
    state.counters["cached_tasks"] = kTasks;
    state.counters["service_hold_ms"] = kHoldMs;
    state.counters["flush_ms"] = kFlushMs;
    state.counters["rename_ms"] = kRenameMs;
    state.counters["quick_add_ms"] = quick * 1000.0;
    state.counters["quick_add_wall_ms"] = quickWall * 1000.0;
    state.counters["bare_insert_ms"] = bare * 1000.0;
    // The slowest Return to the row over its round's bare insert (bar: <= 10). Over the fastest
    // bare insert of all rounds, bursts of other work on the cores took it from 4 to 5.3 in the
    // sanitized build (the first Return costs twice the others). With the cached lists read,
    // folded and written on this thread it measured 45-70 in the sanitized build (about 150 in a
    // release one); with them on the cache's writer thread and the outbox flushed here, 25-30 with
    // this disk; with the outbox flushed on its own thread, 2-4. Waiting for the answer is over 400.
    // With the lists' counts renamed over their old file on this thread, 30; on the writer, 4-5.
    bench::holdAtMost(state, "ratio", ratio, 10);
}
BENCHMARK(BM_QuickAddToRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A task's check on the same account: the completion queued into the outbox, folded into the
// cached lists holding the task and their counts, and today's list planned again, against the
// same bare insert, with the same slow renames of cached files.
static void BM_TaskCompletedHoldsTheWindow(benchmark::State &state)
{
    QTemporaryDir dir;
    ReadCache cache(dir.filePath(QStringLiteral("read-cache")));
    static const LargeCache large;
    OpHub::Environment env;
    env.directory = dir.path();
    env.readCache = [&cache] { return &cache; };
    env.sessionScope = [] { return std::optional<QString>(QStringLiteral("bench")); };
    OpHub hub(std::move(env));
    OpHubDispatch dispatch(hub);
    TaskPlanningCommands planning(hub, dispatch);
    planning.setCalendar(GregorianCalendar(QStringLiteral("UTC")));
    planning.installTodayRebuild();
    TaskReadModel reads(TaskReadPort{}, listContext());
    const std::vector<TaskOut> rows = inboxRows();

    const QString cacheFolder = dir.filePath(QStringLiteral("read-cache"));
    // Only the cache's renames wait: the queued path flushes the outbox here by design.
    AtomicFileFaults::set([cacheFolder](const char *step, const QString &tempPath) {
        if (std::string_view(step) == "rename" && tempPath.startsWith(cacheFolder))
            QThread::msleep(kRenameMs);
        return false;
    });
    std::vector<double> holds;
    double bare = 1e9;
    int round = 0;
    for (auto _ : state) {
        cache.finishWrites();
        large.writeInto(cache);
        hub.setQueue({});
        hub.setDeferred({});
        hub.persist();
        // A task of the Inbox that today's list holds too.
        const QString id = QStringLiteral("task-%1").arg(100 * kLists * (round++ % 5));
        QElapsedTimer clock;
        clock.start();
        hub.queueOp(SyncOp::TaskPatch{id, encodeFields(OpFields{{"done", true}})});
        holds.push_back(clock.nsecsElapsed() / 1e9);

        TaskOut task;
        task.id = QStringLiteral("bare-%1").arg(round);
        task.listID = 1;
        bare = std::min(bare, bench::fastestSeconds(1, [&] {
            std::vector<TaskOut> next = rows;
            next.insert(next.begin(), task);
            reads.rows() = reads.ordered(std::move(next));
            benchmark::DoNotOptimize(reads.rows().size());
        }));
    }
    cache.finishWrites();
    hub.finishOutboxWrites();
    AtomicFileFaults::clear();
    // The middle hold: a write here shows in every round, a busy machine's hiccup in one.
    std::sort(holds.begin(), holds.end());
    const double held = holds.empty() ? 0 : holds[holds.size() / 2];
    hub.setTodayRebuilder({});
    hub.setTodayPruner({});
    state.counters["cached_tasks"] = kTasks;
    state.counters["rename_ms"] = kRenameMs;
    state.counters["held_ms"] = held * 1000.0;
    state.counters["bare_insert_ms"] = bare * 1000.0;
    // The middle completion's hold of this thread over the bare insert (bar: <= 10). With the
    // cached lists and counts folded and written here it measured about 1000 in the sanitized
    // build; on the cache's writer thread, 3-4.
    bench::holdAtMost(state, "ratio", held / bare, 10);
}
BENCHMARK(BM_TaskCompletedHoldsTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
