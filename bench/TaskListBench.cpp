#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WireRead.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QThreadPool>
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <malloc.h>
#include "OstrelKit/Base/Json.h"
#include <random>
#include <string>

// A list of 10,000 tasks as the service sends it (about 15 MB): Markdown bodies, six dates with
// and without fractions, tags, nulls and now and then a work session. Decoding it into records
// is measured against a plain simdjson parse of the same bytes, in wall-clock time: a list this
// long is read on several threads.

namespace {

std::string date(std::mt19937 &rng, bool fraction)
{
    char text[48];
    const int day = 1 + int(rng() % 28), hour = int(rng() % 24), minute = int(rng() % 60), second = int(rng() % 60);
    if (fraction)
        std::snprintf(text, sizeof text, "2024-05-%02dT%02d:%02d:%02d.%06uZ", day, hour, minute, second,
                      unsigned(rng() % 1000000));
    else
        std::snprintf(text, sizeof text, "2024-05-%02dT%02d:%02d:%02d+02:00", day, hour, minute, second);
    return text;
}

std::string markdown(std::mt19937 &rng)
{
    static const char *lines[] = {
        "## Context\n",
        "The rollout plan needs a second review before **Friday**; see [the doc](https://docs.example/plan).\n",
        "- [ ] collect numbers from the *quarterly* report\n",
        "- [x] ask Ana about the budget line for Q3 — she said “yes”\n",
        "> Keep the scope small. Ship the smallest useful thing first.\n",
        "1. draft\n2. review\n3. send to the team\n",
        "`make release` fails on the CI runner when the cache is cold.\n",
        "Notes from the call: Grüße an alle, bis nächste Woche. 🚀\n",
    };
    std::string out;
    const int count = 11 + int(rng() % 9);
    for (int i = 0; i < count; ++i)
        out += lines[rng() % (sizeof lines / sizeof *lines)];
    return out;
}

QByteArray makeTaskList()
{
    std::mt19937 rng(20240501);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 10000; ++i) {
        nlohmann::ordered_json t;
        char id[40];
        std::snprintf(id, sizeof id, "7d0c6a3e-1111-4a2b-9c3d-%012d", i);
        t["id"] = id;
        t["title"] = "Follow up on the rollout plan #" + std::to_string(i);
        t["detail_md"] = markdown(rng);
        t["done"] = i % 3 == 0;
        t["done_at"] = i % 3 == 0 ? nlohmann::ordered_json(date(rng, true)) : nlohmann::ordered_json(nullptr);
        t["created_at"] = date(rng, i % 2 == 0);
        t["updated_at"] = date(rng, true);
        t["due_at"] = i % 4 == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(date(rng, i % 5 == 0));
        t["defer_until"] = i % 7 == 0 ? nlohmann::ordered_json(date(rng, false)) : nlohmann::ordered_json(nullptr);
        t["meeting_started_at"] = i % 6 == 0 ? nlohmann::ordered_json(date(rng, true)) : nlohmann::ordered_json(nullptr);
        t["list_id"] = 1 + int(rng() % 12);
        t["priority"] = int(rng() % 4);
        t["sort_order"] = i;
        t["today_sort_order"] = i % 10 == 0 ? i : 0;
        t["effort_estimate_minutes"] = i % 2 ? nlohmann::ordered_json(15 * (1 + int(rng() % 8))) : nlohmann::ordered_json(nullptr);
        t["tags"] = i % 3 == 1 ? nlohmann::ordered_json::array({"work", "q2"}) : nlohmann::ordered_json::array({"home"});
        t["meeting_id"] = i % 6 == 0 ? nlohmann::ordered_json("9a1b2c3d-4444-4e5f-8a6b-000000000001") : nlohmann::ordered_json(nullptr);
        t["meeting_title"] = i % 6 == 0 ? nlohmann::ordered_json("Weekly planning") : nlohmann::ordered_json(nullptr);
        t["note_id"] = nullptr;
        t["parent_id"] = i % 9 == 0 ? nlohmann::ordered_json("7d0c6a3e-1111-4a2b-9c3d-000000000000") : nlohmann::ordered_json(nullptr);
        t["recurrence"] = i % 11 == 0 ? nlohmann::ordered_json("FREQ=WEEKLY;BYDAY=MO,WE") : nlohmann::ordered_json(nullptr);
        t["completion_lifecycle_supported"] = true;
        t["work_session_restore_skipped"] = 0;
        if (i % 25 == 0) {
            t["work_session_changes"] = nlohmann::ordered_json::array({{{"id", "5e8f0a2b-2222-4c3d-8e4f-000000000001"},
                                                                        {"task_id", id},
                                                                        {"starts_at", date(rng, true)},
                                                                        {"ends_at", date(rng, true)},
                                                                        {"state", "planned"},
                                                                        {"time_zone", "Europe/Berlin"},
                                                                        {"version", 2},
                                                                        {"conflict_overrides", nlohmann::ordered_json::array()}}});
        }
        list.push_back(std::move(t));
    }
    return QByteArray::fromStdString(list.dump());
}

const QByteArray &taskList()
{
    static const QByteArray bytes = makeTaskList();
    return bytes;
}

// Peak resident memory: reset the high-water mark, then read it back (Linux).
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

std::int64_t statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double plainParseSeconds(const QByteArray &bytes)
{
    simdjson::dom::parser parser;
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto doc = parser.parse(bytes.constData(), size_t(bytes.size()), true);
        benchmark::DoNotOptimize(doc.error());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

static void BM_TaskListSimdjsonParse(benchmark::State &state)
{
    const QByteArray &bytes = taskList();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto doc = parser.parse(bytes.constData(), size_t(bytes.size()), true);
        if (doc.error())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.value_unsafe());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
    state.counters["input_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_TaskListSimdjsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decodes the list over and over; `threads` caps the global pool (0 leaves it as it is), since a
// long list is read in parallel chunks.
static void decodeTaskList(benchmark::State &state, int threads)
{
    const QByteArray &bytes = taskList();
    const double plain = plainParseSeconds(bytes);
    QThreadPool *pool = QThreadPool::globalInstance();
    const int poolBefore = pool->maxThreadCount();
    if (threads > 0)
        pool->setMaxThreadCount(threads);

    // Memory: the peak resident growth while a decode runs and its records are held, over the
    // input's size. Free heap pages go back to the system first, so reused pages count again.
    std::size_t tasks = 0;
    {
        malloc_trim(0);
        resetPeakMemory();
        const std::int64_t before = statusKilobytes("VmRSS:");
        const auto records = ostrel::decodeWireList<ostrel::TaskOut>(bytes);
        const std::int64_t peak = statusKilobytes("VmHWM:");
        tasks = records.size();
        if (before > 0 && peak > 0)
            state.counters["peak_over_input"] = double(peak - before) * 1024.0 / double(bytes.size());
    }

    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto records = ostrel::decodeWireList<ostrel::TaskOut>(bytes);
        benchmark::DoNotOptimize(records.data());
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        records = {};  // freeing the records is not part of decoding
        state.ResumeTiming();
    }
    pool->setMaxThreadCount(poolBefore);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
    state.counters["tasks"] = double(tasks);
    state.counters["threads"] = double(threads > 0 ? threads : poolBefore);
    // Wall-clock throughput as a share of a plain DOM parse of the same bytes in this run (bar: >= 0.5).
    state.counters["vs_plain_parse"] = plain / fastest;
}

static void BM_TaskListDecode(benchmark::State &state)
{
    decodeTaskList(state, 0);
}
BENCHMARK(BM_TaskListDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread: what the record work costs beside the parse when no other core helps.
static void BM_TaskListDecodeOneThread(benchmark::State &state)
{
    decodeTaskList(state, 1);
}
BENCHMARK(BM_TaskListDecodeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader's own parse (a fresh parser and a padded copy per document), without records:
// shows how much of the decode is parsing and how much is building records.
static void BM_TaskListReaderParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = taskList();
    for (auto _ : state) {
        const ostrel::JsonDocument document(bytes);
        benchmark::DoNotOptimize(document.root().isArray());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_TaskListReaderParseOnly)->Unit(benchmark::kMillisecond);
