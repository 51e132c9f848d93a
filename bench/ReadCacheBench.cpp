/*
 * Writes a generated task list through a cache, then takes heap readings around a read to see what
 * the cache holds on to. While that cache is alive it also times repeated reads against fetching
 * the raw bytes. A second cache over the same folder then reads the file the first one wrote and
 * is reset, leaving the decoded list as the yardstick. The two parts must run in this order, since
 * the second writes nothing itself.
 */
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include "OstrelKit/Base/Json.h"

// What the read cache keeps once a large account's task list (10,000 tasks, about 13 MB) has been
// read through it: the heap it holds over the heap of the decoded records alone
// (`held_over_records`: the records and a few bytes for each file, about 1; the file's bytes kept
// beside them, well over 1), and what an unchanged read costs over reading the file's bytes
// (`hit_over_file_read`).

namespace {

QByteArray makeTasks()
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const std::string body = "## Context\nThe rollout plan needs a second review before **Friday**; see "
                             "[the doc](https://docs.example/plan).\n- [ ] collect numbers from the report\n";
    for (int i = 0; i < 10000; ++i) {
        nlohmann::ordered_json t;
        char id[40];
        // The fixed part has 24 characters and the padded number 12, so the 36 characters and the
        // closing zero fit in the 40 bytes.
        std::snprintf(id, sizeof id, "7d0c6a3e-1111-4a2b-9c3d-%012d", i);
        t["id"] = id;
        t["title"] = "Follow up on the rollout plan #" + std::to_string(i);
        std::string detail;
        // Gives 8 to 16 copies of the body, so the records differ in size.
        for (int line = 0; line < 8 + i % 9; ++line)
            detail += body;
        t["detail_md"] = detail;
        t["done"] = i % 3 == 0;
        t["created_at"] = "2024-05-01T10:00:00.000000Z";
        t["updated_at"] = "2024-05-02T10:00:00.000000Z";
        t["due_at"] = i % 4 == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json("2024-05-09T17:00:00+02:00");
        t["list_id"] = 1 + i % 12;
        t["priority"] = i % 4;
        t["sort_order"] = i;
        t["tags"] = nlohmann::ordered_json::array({"work", "q2"});
        list.push_back(std::move(t));
    }
    return QByteArray::fromStdString(list.dump());
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and are missing from `uordblks`; without `hblkhd` a
    // buffer of several megabytes would go uncounted.
    return info.uordblks + info.hblkhd;
}

} // namespace

static void BM_ReadCacheHeldAfterAListRead(benchmark::State &state)
{
    const QByteArray bytes = makeTasks();
    QTemporaryDir folder;
    const QString all = QStringLiteral("all");
    double held = 0, records = 0, hit = 1e9, plain = 1e9;
    for (auto _ : state) {
        {
            ostrel::ReadCache cache(folder.filePath(QStringLiteral("read-cache")));
            cache.write(bytes, ostrel::ReadCache::Kind::tasks, all);
            malloc_trim(0);
            const std::size_t before = heapInUse();
            // The returned list is dropped at once, so the growth measured next is what the cache
            // itself keeps.
            cache.readList<ostrel::TaskOut>(ostrel::ReadCache::Kind::tasks, all);
            held += double(heapInUse() - before);

            // The read above has already decoded the file, so these are repeat reads. Each is
            // paired with a raw read, and the fastest of either kind counts.
            for (int i = 0; i < 3; ++i) {
                auto start = std::chrono::steady_clock::now();
                const auto read = cache.readList<ostrel::TaskOut>(ostrel::ReadCache::Kind::tasks, all);
                hit = std::min(hit, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                benchmark::DoNotOptimize(read->data());
                start = std::chrono::steady_clock::now();
                const auto file = cache.data(ostrel::ReadCache::Kind::tasks, all);
                plain = std::min(plain, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                benchmark::DoNotOptimize(file->constData());
            }
        }
        malloc_trim(0);
        // Taken after the first cache is gone, so its memory is not part of this starting point.
        const std::size_t before = heapInUse();
        {
            ostrel::ReadCache cache(folder.filePath(QStringLiteral("read-cache")));
            auto list = cache.readList<ostrel::TaskOut>(ostrel::ReadCache::Kind::tasks, all);
            // `list` stays alive past the reset and is used after the reading, so its records are
            // still counted in the heap.
            cache.reset();
            malloc_trim(0);
            records += double(heapInUse() - before);
            benchmark::DoNotOptimize(list->data());
        }
    }
    state.counters["file_mb"] = double(bytes.size()) / 1e6;
    state.counters["held_mb"] = held / double(state.iterations()) / 1e6;
    state.counters["records_mb"] = records / double(state.iterations()) / 1e6;
    // Both sums cover the same iterations, so their quotient needs no averaging.
    state.counters["held_over_records"] = held / records;
    state.counters["hit_over_file_read"] = hit / plain;
}
BENCHMARK(BM_ReadCacheHeldAfterAListRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
