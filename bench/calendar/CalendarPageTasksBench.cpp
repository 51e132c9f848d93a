// The Calendar page shown over a read cache of 10,000 tasks against one of 1,000, in the same run:
// how long showing the page holds the window (the board paints right after) while the cached
// tasks decode off it, and how long until the page has them; against decoding the same 10,000 on
// the window's thread, as the page did before. Reports `held_vs_decode`.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Tasks/TaskCalendarPageModel.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

using namespace ostrel;

namespace {

QByteArray cachedTasks(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":"%1-4a2b-8c3d-9e4f-%2","title":"Plan the %1 review","list_id":%3,"done":%4,)"
                              R"("due_at":"2026-06-%5T09:00:00Z","tags":["work"],"detail_md":"Notes for %1",)"
                              R"("sort_order":%1,"updated_at":"2026-06-01T10:00:00Z"})")
                   .arg(i)
                   .arg(i, 12, 10, QLatin1Char('0'))
                   .arg(1 + i % 20)
                   .arg(i % 5 == 0 ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    return out + "]";
}

struct Shown {
    double heldSeconds = 0;
    double tasksSeconds = 0;
};

Shown showPage(const QByteArray &bytes, std::size_t expected)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    ReadCache cache(dir.filePath(QStringLiteral("cache")));
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    environment.cache = &cache;
    CalendarPageState state(std::move(environment));
    TaskCalendarPageModel::Workspace workspace;
    workspace.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    // As the program's port: the bytes are at hand, their decoding goes to a pool thread.
    workspace.cachedRowsOffThread = [&bytes](QString) -> QCoro::Task<std::optional<std::vector<TaskOut>>> {
        const auto decode = [copy = bytes] {
            const JsonDocument document(copy);
            return std::optional(document.root().list<TaskOut>([](const JsonNode &row) { return TaskOut::decode(row); }));
        };
        co_return co_await offThread(decode);
    };
    TaskCalendarPageModel page(std::move(workspace), &state, [] { return true; });
    QElapsedTimer clock;
    clock.start();
    page.setShown(true);
    QCoreApplication::processEvents();
    Shown shown;
    shown.heldSeconds = double(clock.nsecsElapsed()) / 1e9;
    while (page.tasks().size() < expected && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    shown.tasksSeconds = double(clock.nsecsElapsed()) / 1e9;
    return shown;
}

void BM_CalendarPageShownOverCachedTasks(benchmark::State &state)
{
    const QByteArray small = cachedTasks(1000);
    const QByteArray large = cachedTasks(10000);
    Shown smallShown, largeShown;
    double decode = 0;
    for (auto _ : state) {
        smallShown = showPage(small, 1000);
        largeShown = showPage(large, 10000);
        QElapsedTimer clock;
        clock.start();
        const JsonDocument document(large);
        benchmark::DoNotOptimize(document.root().list<TaskOut>([](const JsonNode &row) { return TaskOut::decode(row); }).size());
        decode = double(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["held_ms_1k"] = smallShown.heldSeconds * 1000.0;
    state.counters["held_ms_10k"] = largeShown.heldSeconds * 1000.0;
    state.counters["tasks_ms_1k"] = smallShown.tasksSeconds * 1000.0;
    state.counters["tasks_ms_10k"] = largeShown.tasksSeconds * 1000.0;
    state.counters["decode_on_thread_ms_10k"] = decode * 1000.0;
    state.counters["held_vs_1k"] = largeShown.heldSeconds / smallShown.heldSeconds;
    // The window's hold at 10k over the decoding it no longer does (bar: well below 1).
    state.counters["held_vs_decode"] = largeShown.heldSeconds / decode;
}
BENCHMARK(BM_CalendarPageShownOverCachedTasks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
