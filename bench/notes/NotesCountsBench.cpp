#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Base/Coro.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

// One redraw of the notes sidebar and the tag picker: the counts of all, pinned, today and
// uncategorized notes and the notes per tag, over the all-notes index of 5,000 notes with bodies
// (read page by page as the page does), against one plain pass reading the same fields of the
// same notes, and against an account of 500 notes, in the same run.

namespace {

using namespace ostrel;

std::vector<NoteOut> account(int count)
{
    std::mt19937 rng(68);
    const QString body = QString(QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing. ")).repeated(60);
    std::vector<NoteOut> notes;
    for (int i = 0; i < count; ++i) {
        NoteOut n;
        n.id = QStringLiteral("note-%1").arg(i, 5, 10, QLatin1Char('0'));
        n.title = QStringLiteral("Planning note %1").arg(i);
        n.bodyMD = body + QString::number(i);
        n.snippet = body.left(120);
        n.pinned = i % 50 == 0;
        if (rng() % 4) {
            const QString category = QStringLiteral("c%1").arg(rng() % 50);
            n.categoryIds = {category};
            n.tags = {category, QStringLiteral("t%1").arg(rng() % 20)};
        }
        n.createdAt = Date::fromUnixSeconds(1.7e9 - 3600.0 * i);
        n.updatedAt = n.createdAt;
        n.updatedAtRaw = QStringLiteral("2026-01-01T00:00:00.%1Z").arg(99999 - i, 5, 10, QLatin1Char('0'));
        notes.push_back(std::move(n));
    }
    return notes;
}

// The model over a service in memory that pages the notes by their cursor, its index read.
std::unique_ptr<NotesPageModel> modelOver(const std::vector<NoteOut> &notes)
{
    NotesBackend backend;
    backend.listNotes = [&notes](NotesListQuery query) -> QCoro::Task<std::vector<NoteOut>> {
        // The pinned notes come with the first page, beside 100 others.
        std::vector<NoteOut> page;
        for (const NoteOut &n : notes)
            if (!query.before && n.pinned)
                page.push_back(n);
        int unpinned = 0;
        for (const NoteOut &n : notes) {
            if (n.pinned || (query.before && !(n.updatedAtRaw < query.before->at)))
                continue;
            page.push_back(n);
            if (++unpinned == 100)
                break;
        }
        co_return page;
    };
    backend.accountScope = [] { return std::optional<QString>(QStringLiteral("account:0")); };
    auto model = std::make_unique<NotesPageModel>(std::move(backend));
    runTask(model->notesIndex().refresh());
    return model;
}

double redrawSeconds(NotesPageModel &model)
{
    return bench::fastestSeconds(20, [&] {
        benchmark::DoNotOptimize(model.notesIndex().sidebarCounts());
        benchmark::DoNotOptimize(model.notesIndex().tagCounts());
    });
}

} // namespace

static void BM_NotesSidebarCounts(benchmark::State &state)
{
    const std::vector<NoteOut> large = account(5000);
    const std::vector<NoteOut> small = account(500);
    const auto largeModel = modelOver(large);
    const auto smallModel = modelOver(small);
    if (largeModel->notesIndex().notes().size() != large.size() || smallModel->notesIndex().notes().size() != small.size()) {
        state.SkipWithError("the index was not read whole");
        return;
    }
    const std::vector<NoteOut> &index = largeModel->notesIndex().notes();
    const double plain = bench::fastestSeconds(20, [&] {
        int all = 0, pinned = 0, uncategorized = 0;
        std::map<QString, int> tags;
        for (const NoteOut &n : index) {
            ++all;
            pinned += n.pinned ? 1 : 0;
            uncategorized += n.categoryIds.empty() && !n.locked ? 1 : 0;
            for (const QString &tag : n.tags)
                ++tags[tag];
        }
        benchmark::DoNotOptimize(all + pinned + uncategorized);
        benchmark::DoNotOptimize(tags);
    });
    double largeRedraw = 0;
    double smallRedraw = 0;
    for (auto _ : state) {
        largeRedraw = redrawSeconds(*largeModel);
        smallRedraw = redrawSeconds(*smallModel);
    }
    state.counters["notes"] = double(index.size());
    state.counters["redraw_us"] = largeRedraw * 1e6;
    state.counters["plain_pass_us"] = plain * 1e6;
    state.counters["small_redraw_us"] = smallRedraw * 1e6;
    // One redraw's counts against a plain pass over the same notes.
    state.counters["vs_plain"] = largeRedraw / plain;
    // 5,000 notes against 500: 10 when the cost only grows with the notes.
    state.counters["vs_small"] = largeRedraw / smallRedraw;
}
BENCHMARK(BM_NotesSidebarCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
