/*
 * Times two ways of answering a typed query over one generated corpus and reports the ratio
 * between them. The corpus is built and handed to the projection before any timing starts, so
 * neither figure includes that setup. The ranking is timed first, outside the benchmark loop, and
 * the row rebuild inside it. Both go through the same keystroke timer, which keeps their
 * per-keystroke figures comparable.
 */
#include "Ostrel/QuickOpen/QuickOpenProjection.h"
#include "OstrelKit/Navigation/QuickOpenMatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

// A keystroke in the palette: the projection's row rebuild over 50,000 items (10,000 of them
// calendar events), typed one character at a time, against the kit's ranking of the same items
// with the same query in the same run.

namespace {

using ostrel::QuickOpenItem;

std::vector<QuickOpenItem> corpus()
{
    static const char *words[] = {"Weekly", "report", "planning", "budget", "Q3", "review", "design", "notes",
                                  "customer", "call", "follow-up", "roadmap", "hiring", "launch", "retro",
                                  "Quarterly", "sync", "draft", "invoice", "travel", "offsite", "metrics"};
    static const char *tags[] = {"work", "home", "Q3", "finance", "Team", "personal"};
    // The fixed seed gives the same corpus on every run; adding, dropping or reordering a draw
    // changes all the text and tags after it.
    std::mt19937 rng(46);
    std::vector<QuickOpenItem> out;
    out.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        QString text;
        const int count = 3 + int(rng() % 6);
        for (int w = 0; w < count; ++w) {
            if (w)
                text += QLatin1Char(' ');
            // The modulus must equal the length of the word table, as the 6 used for tags must
            // equal theirs.
            text += QString::fromLatin1(words[rng() % 22]);
        }
        QuickOpenItem::Kind kind = QuickOpenItem::Note{};
        QString id = QStringLiteral("item-%1").arg(i);
        // The event keeps the bare id and only the item's gets the prefix, so the event is filled
        // first: for i = 10, "item-10" and "calendar:item-10". Remainders 3 and 4 stay notes.
        if (i % 5 == 0) {
            ostrel::calendar::TaskCalendarEvent event;
            event.id = id;
            event.title = text;
            kind = QuickOpenItem::Calendar{event};
            id = QStringLiteral("calendar:") + id;
        } else if (i % 5 == 1) {
            kind = QuickOpenItem::Task{std::int64_t(i % 40)};
        } else if (i % 5 == 2) {
            kind = QuickOpenItem::Meeting{};
        }
        QuickOpenItem item = QuickOpenItem::target(std::move(kind), id, text);
        item.subtitle = QStringLiteral("Updated Jan 5");
        item.isCalendarResult = i % 5 == 0;
        if (rng() % 3 == 0)
            item.tags = {QString::fromLatin1(tags[rng() % 6])};
        out.push_back(std::move(item));
    }
    return out;
}

const QString kTyped = QStringLiteral("quarterly review");

// Each round types all 16 prefixes, and the fastest of three rounds is divided by 16. The result
// is a mean over short and long queries, not the slowest keystroke.
template <typename Step>
double secondsPerKeystroke(Step step)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype n = 1; n <= kTyped.size(); ++n)
            step(kTyped.left(n));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best / double(kTyped.size());
}

} // namespace

static void BM_QuickOpenRows(benchmark::State &state)
{
    const std::vector<QuickOpenItem> items = corpus();
    ostrel::QuickOpenProjection projection;
    projection.update(std::nullopt, items, {}, {});
    const double rank = secondsPerKeystroke([&](const QString &query) {
        auto results = ostrel::QuickOpenMatch::matches(items, query, ostrel::QuickOpenProjection::kLocalLimit);
        benchmark::DoNotOptimize(results.data());
    });
    double rows = 0;
    // One iteration already runs 48 rebuilds (3 rounds of 16), so the benchmark's own time is for
    // all of them; the counters hold the per-keystroke figures.
    for (auto _ : state) {
        rows = secondsPerKeystroke([&](const QString &query) {
            projection.query = query;
            projection.rebuildRows();
            benchmark::DoNotOptimize(projection.rows().data());
        });
    }
    state.counters["items"] = double(items.size());
    state.counters["ms_per_keystroke"] = rows * 1000.0;
    state.counters["rank_ms_per_keystroke"] = rank * 1000.0;
    // A keystroke's row rebuild over the ranking alone (bar: <= 2).
    state.counters["vs_rank"] = rows / rank;
}
BENCHMARK(BM_QuickOpenRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
