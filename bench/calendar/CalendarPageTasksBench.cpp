// The Calendar page shown over a read cache of 10,000 tasks against one of 1,000, in the same run:
// how long showing the page holds the window (the board paints right after) while the cached
// tasks decode off it, and how long until the page has them; against decoding the same 10,000 on
// the window's thread, as the page did before. Reports `held_vs_decode`. The service's answer of
// 10,000 tasks landing on the page over its 10,000 cached rows: the longest stretch the window is
// held while it is merged, ordered, compared and the old rows let go, against the same landing
// done on the window's thread (as the Tasks section does) and against 1,000 tasks. Reports
// `landing_vs_on_thread` and `landing_vs_1k`.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Calendar/TaskCalendarPageModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>

#include <algorithm>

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

std::vector<TaskOut> decodedTasks(const QByteArray &bytes)
{
    const JsonDocument document(bytes);
    return document.root().list<TaskOut>([](const JsonNode &row) { return TaskOut::decode(row); });
}

// The longest single turn of the event loop from the read's start until its answer is shown.
double longestTurnLandingAnswer(const std::vector<TaskOut> &cached, const std::vector<TaskOut> &answer, bool calendarPage)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    ReadCache cache(dir.filePath(QStringLiteral("cache")));
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    environment.cache = &cache;
    CalendarPageState state(std::move(environment));
    TaskReadPort port;
    port.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    port.cachedRows = [&cached](const QString &) { return std::optional<std::vector<TaskOut>>(cached); };
    // As the program's client: the answer is decoded away from the window.
    port.fetchRows = [&answer](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
        const auto copy = [&answer] { return answer; };
        co_return co_await offThread(copy);
    };
    TaskReadModel::Context context;
    context.selection = [] { return std::optional(TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}}); };
    TaskReadModel reads(std::move(port), std::move(context));
    if (calendarPage)
        reads.setCalendarPage(&state);
    reads.selectionMoved();  // the cached rows are shown, as the page shows them before it reads
    bool landed = false;
    [](TaskReadModel &reads, bool &landed) -> QCoro::Task<> {
        co_await reads.readRows(true);
        landed = true;
    }(reads, landed);
    double longest = 0;
    QElapsedTimer total;
    total.start();
    while (!landed && total.elapsed() < 20000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    }
    benchmark::DoNotOptimize(reads.rows().size());
    QThreadPool::globalInstance()->waitForDone();
    return longest;
}

void BM_CalendarPageTaskAnswerLands(benchmark::State &state)
{
    const QByteArray smallBytes = cachedTasks(1000), largeBytes = cachedTasks(10000);
    const std::vector<TaskOut> small = decodedTasks(smallBytes), large = decodedTasks(largeBytes);
    // Decoded apart from the cached rows, and different in one task, as after a change elsewhere.
    const auto changed = [](std::vector<TaskOut> tasks) {
        tasks[tasks.size() / 2].title += QStringLiteral(" (edited)");
        return tasks;
    };
    const std::vector<TaskOut> smallAnswer = changed(decodedTasks(smallBytes)), largeAnswer = changed(decodedTasks(largeBytes));
    std::vector<double> page1k, page10k, onThread10k;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            page1k.push_back(longestTurnLandingAnswer(small, smallAnswer, true));
            page10k.push_back(longestTurnLandingAnswer(large, largeAnswer, true));
            onThread10k.push_back(longestTurnLandingAnswer(large, largeAnswer, false));
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["landing_ms_1k"] = median(page1k);
    state.counters["landing_ms_10k"] = median(page10k);
    state.counters["on_thread_ms_10k"] = median(onThread10k);
    // The window's longest hold at 10k over the same landing on its thread (bar: well below 1).
    state.counters["landing_vs_on_thread"] = median(page10k) / median(onThread10k);
    state.counters["landing_vs_1k"] = median(page10k) / median(page1k);
}
BENCHMARK(BM_CalendarPageTaskAnswerLands)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
