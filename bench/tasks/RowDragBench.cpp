#include "Ostrel/Design/RowDragPlan.h"
#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <random>

// A pointer move during a row drag: the drop-slot preview over 3,000 nested rows (walked once
// when the drag starts), against one pass that only reads every row's frame, in the same run.

namespace {

constexpr int kRows = 3000;
constexpr double kRowHeight = 28;

// Top-level rows with children down to the deepest nesting, every row 28 points tall, some
// collapsed; the dragged row sits in the middle with a small subtree.
ostrel::RowDragPlan nestedPlan()
{
    ostrel::RowDragPlan plan;
    plan.allowNesting = true;
    std::mt19937 rng(48);
    int made = 0;
    double y = 0;
    std::vector<std::pair<QString, int>> path;   // open ancestors with their depth
    while (made < kRows) {
        const QString id = QStringLiteral("task-%1").arg(made);
        int depth = path.empty() ? 0 : int(rng() % (path.back().second + 2));
        depth = std::min(depth, 3);
        while (!path.empty() && path.back().second >= depth)
            path.pop_back();
        if (path.empty())
            depth = 0;
        if (depth == 0)
            plan.candidates.push_back(id);
        else
            plan.children[path.back().first].push_back(id);
        plan.frames[id] = QRectF(depth * 20.0, y, 600, kRowHeight);
        y += kRowHeight;
        path.emplace_back(id, depth);
        ++made;
    }
    plan.draggingID = plan.candidates[plan.candidates.size() / 2];
    for (const QString &child : plan.children[plan.draggingID])
        plan.subtree.insert(child);
    plan.blockHeight = kRowHeight * double(1 + plan.subtree.size());
    return plan;
}

} // namespace

static void BM_RowDragPreview(benchmark::State &state)
{
    const ostrel::RowDragPlan plan = nestedPlan();
    const double bottom = kRowHeight * kRows;
    const QRectF start = plan.frames.at(plan.draggingID);
    // Pointer moves over the whole list, now and then sideways over the row's own place.
    std::vector<std::tuple<double, double, double>> moves;
    for (int i = 0; i < 200; ++i)
        moves.emplace_back(bottom * i / 200.0 + 3, 4, 60);
    for (int i = 0; i < 20; ++i)
        moves.emplace_back(start.center().y(), i % 2 ? 40 : -40, 5);
    const auto perMove = [&](auto &&step) {
        return ostrel::bench::fastestSeconds(5, [&] {
                   for (const auto &[y, dx, dy] : moves)
                       step(y, dx, dy);
               }) /
               double(moves.size());
    };
    const double framePass = perMove([&](double, double, double) {
        double reach = 0;
        for (const auto &[id, frame] : plan.frames)
            reach += frame.bottom() + double(id.size());
        benchmark::DoNotOptimize(reach);
    });
    // The rows are walked once when the drag starts, as the drag's coordinator does.
    const double walk = ostrel::bench::fastestSeconds(5, [&] { benchmark::DoNotOptimize(plan.layout()); });
    const ostrel::RowDragPlan::Layout layout = plan.layout();
    double preview = 0;
    std::size_t offered = 0;
    for (auto _ : state) {
        offered = 0;
        preview = perMove([&](double y, double dx, double dy) {
            const auto p = plan.preview(layout, y, dx, dy);
            offered += p ? 1 : 0;
            benchmark::DoNotOptimize(p);
        });
    }
    state.counters["walk_at_start_us"] = walk * 1e6;
    state.counters["rows"] = kRows;
    state.counters["previews"] = double(offered);
    state.counters["us_per_move"] = preview * 1e6;
    state.counters["frame_pass_us"] = framePass * 1e6;
    // A preview against one pass reading every frame (bar: <= 10).
    state.counters["vs_frame_pass"] = preview / framePass;
}
BENCHMARK(BM_RowDragPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
