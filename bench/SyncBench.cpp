#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include "OstrelKit/Base/Json.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// The write path's two hot spots: queueing one change while 1,000 wait (the whole outbox is
// written, fsynced, on every change) against writing the same bytes once; and laying 1,000
// pending changes over a fresh 10,000-row task list against decoding that list.

namespace {

QString taskID(int i)
{
    return QStringLiteral("7d0c6a3e-1111-4a2b-9c3d-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// 1,000 pending changes of the kinds a busy offline session piles up.
std::vector<ostrel::SyncOp> pendingOps()
{
    std::vector<ostrel::SyncOp> ops;
    for (int i = 0; i < 1000; ++i) {
        const QString id = taskID((i * 7) % 10000);
        switch (i % 4) {
        case 0:
            ops.push_back(ostrel::SyncOp::TaskPatch{id, QByteArray(R"({"title":"Renamed while offline","priority":2})")});
            break;
        case 1:
            ops.push_back(ostrel::SyncOp::TaskPatch{id, QByteArray(R"({"done":true,"completion_at":"2025-03-01T09:30:00.123456Z"})")});
            break;
        case 2:
            ops.push_back(ostrel::SyncOp::NotePatch{id, QByteArray(R"({"title":"A note title","pinned":true})")});
            break;
        default:
            ops.push_back(ostrel::SyncOp::TaskCreate{
                QStringLiteral("new-%1").arg(i),
                QByteArray(R"({"title":"Captured","list_id":3,"due_at":null,"defer_until":null,"parent_id":null})")});
        }
    }
    return ops;
}

QByteArray taskList()
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 10000; ++i) {
        nlohmann::ordered_json t;
        t["id"] = taskID(i).toStdString();
        t["list_id"] = 1 + i % 12;
        t["title"] = "Follow up on the rollout plan #" + std::to_string(i);
        t["detail_md"] = "## Context\nThe rollout plan needs a second review before **Friday**.\n- [ ] collect numbers\n";
        t["done"] = i % 3 == 0;
        t["priority"] = i % 4;
        t["tags"] = nlohmann::ordered_json::array({"work", "q2"});
        t["sort_order"] = i;
        t["today_sort_order"] = 0;
        t["created_at"] = "2024-05-01T09:30:00Z";
        t["updated_at"] = "2024-05-02T10:00:00.123456Z";
        t["due_at"] = i % 4 == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json("2024-06-01T09:00:00Z");
        list.push_back(std::move(t));
    }
    return QByteArray::fromStdString(list.dump());
}

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(p * double(samples.size())))];
}

struct Hub {
    QTemporaryDir dir;
    ostrel::ReadCache cache{dir.path() + QStringLiteral("/read-cache")};
    std::unique_ptr<ostrel::OpHub> hub;
    Hub()
    {
        ostrel::OpHub::Environment env;
        env.directory = dir.path();
        env.readCache = [this] { return &cache; };
        hub = std::make_unique<ostrel::OpHub>(std::move(env));
    }
};

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of a few runs: a baseline taken beside the measured work in the same run.
double fastestOf(int runs, const std::function<void()> &work)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i)
        fastest = std::min(fastest, secondsOf(work));
    return fastest;
}

// The fastest fold of the answer over the bench's iterations.
double fastestFold(benchmark::State &state, Hub &h, const QByteArray &bytes)
{
    double fastest = 1e9;
    for (auto _ : state)
        fastest = std::min(fastest, secondsOf([&] {
            const QByteArray folded = h.hub->foldPending(bytes, ostrel::ReadCache::Kind::tasks, QStringLiteral("all"));
            benchmark::DoNotOptimize(folded.constData());
        }));
    return fastest;
}

} // namespace

// Writing the bytes of a 1,000-op outbox once, atomically, with fsync: the floor of a durable enqueue.
static void BM_OutboxWriteOnly(benchmark::State &state)
{
    Hub h;
    const QByteArray bytes = ostrel::SyncOpStorage::encodeList(pendingOps());
    const QString path = h.dir.path() + QStringLiteral("/plain.json");
    std::vector<double> samples;
    for (auto _ : state)
        samples.push_back(secondsOf([&] { ostrel::writeFileAtomically(path, bytes); }));
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1e3;
    state.counters["p99_ms"] = percentile(samples, 0.99) * 1e3;
    state.counters["outbox_KB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_OutboxWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(1000);

// One enqueue with 1,000 ops pending, including the durable write of the whole outbox. The plain
// write of the same bytes is timed between the enqueues, so both meet the disk in the same state
// (its write-back and journal stalls come and go within a run).
static void BM_Enqueue(benchmark::State &state)
{
    Hub h;
    const std::vector<ostrel::SyncOp> pending = pendingOps();
    const QByteArray bytes = ostrel::SyncOpStorage::encodeList(pending);
    // Back to the same 1,000 pending, in a queue with room for one more, as a grown queue has
    // (it doubles, so at this length it moves to a larger block once in about a thousand ops).
    auto refill = [&] {
        std::vector<ostrel::SyncOp> ops;
        ops.reserve(pending.size() + 1);
        ops.insert(ops.end(), pending.begin(), pending.end());
        h.hub->setQueue(std::move(ops));
    };
    refill();
    const QString plainPath = h.dir.path() + QStringLiteral("/plain.json");
    std::vector<double> samples;
    std::vector<double> plain;
    // Two rounds of each untimed first, as a warm-up: a hub's first enqueues and persists pay once
    // for making the outbox file and the hub's first allocations (about 5-8 ms, then 1-2 ms).
    for (int round = 0; round < 2; ++round) {
        h.hub->enqueue(ostrel::SyncOp::TaskPatch{taskID(10001 + round), QByteArray(R"({"title":"x"})")});
        h.hub->persist();
        refill();
        ostrel::writeFileAtomically(plainPath, bytes);
    }
    int i = 0;
    for (auto _ : state) {
        const ostrel::SyncOp op = ostrel::SyncOp::TaskPatch{taskID(i++ % 10000), QByteArray(R"({"title":"x"})")};
        samples.push_back(secondsOf([&] {
            h.hub->enqueue(op);
            if (!h.hub->persist())
                state.SkipWithError("the outbox could not be written");
        }));
        state.PauseTiming();
        refill();
        plain.push_back(secondsOf([&] { ostrel::writeFileAtomically(plainPath, bytes); }));
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1e3;
    state.counters["p99_ms"] = percentile(samples, 0.99) * 1e3;
    state.counters["plain_p99_ms"] = percentile(plain, 0.99) * 1e3;
    // Enqueue p99 over the plain write's p99 in this run (target: at most 1.5).
    state.counters["vs_plain_write"] = percentile(samples, 0.99) / percentile(plain, 0.99);
}
BENCHMARK(BM_Enqueue)->Unit(benchmark::kMillisecond)->Iterations(1000);

// Decoding the 10,000-row list into records: the baseline of the fold.
static void BM_TaskListDecodeForFold(benchmark::State &state)
{
    const QByteArray bytes = taskList();
    for (auto _ : state) {
        auto records = ostrel::decodeWireList<ostrel::TaskOut>(bytes);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_TaskListDecodeForFold)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 pending ops laid over a fresh 10,000-row task list before it is cached.
static void BM_FoldPending(benchmark::State &state)
{
    Hub h;
    h.hub->setQueue(pendingOps());
    const QByteArray bytes = taskList();
    const double decode = fastestOf(3, [&] {
        auto records = ostrel::decodeWireList<ostrel::TaskOut>(bytes);
        benchmark::DoNotOptimize(records.data());
    });
    const double fastest = fastestFold(state, h, bytes);
    // The fold's time over the decode's in this run (target: at most 0.5).
    state.counters["vs_decode"] = fastest / decode;
}
BENCHMARK(BM_FoldPending)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing pending, as right after a sign-in: the 10,000-row answer is handed on, not walked.
static void BM_FoldNothingPending(benchmark::State &state)
{
    Hub h;
    const QByteArray bytes = taskList();
    const double copy = fastestOf(3, [&] {
        QByteArray copied(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(copied.data());
    });
    const double fastest = fastestFold(state, h, bytes);
    // The fold's time over one copy of the answer's bytes in this run (target: at most 1).
    state.counters["vs_copy"] = fastest / copy;
}
BENCHMARK(BM_FoldNothingPending)->Unit(benchmark::kMillisecond)->UseRealTime();
