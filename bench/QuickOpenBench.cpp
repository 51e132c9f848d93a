/*
 * Generates one corpus, measures the plain scan over it first, and then times the ranking on the
 * same items and the same prefixes. Both sides keep their fastest full pass and divide it by the
 * query's length, so the reported ratio compares mean costs per keystroke. The corpus is built
 * once and shared by reference, which keeps its construction out of both timings as long as it is
 * fetched before a clock starts.
 */
#include "OstrelKit/Navigation/QuickOpenMatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

// The quick-open palette over 50,000 items, the query typed one character at a time. Each
// keystroke runs the full ranking; the baseline is a plain case-insensitive substring scan of
// the same texts in the same run.

namespace {

struct Item {
    QString text;
    std::vector<QString> tags;
    // Both accessors return references, so reading an item's text or tags copies nothing.
    const QString &matchText() const { return text; }
    const std::vector<QString> &matchTags() const { return tags; }
};

const std::vector<Item> &corpus()
{
    static const std::vector<Item> items = [] {
        static const char *words[] = {"Weekly", "report", "planning", "budget", "Q3", "review", "design", "notes",
                                      "customer", "call", "follow-up", "roadmap", "hiring", "launch", "retro",
                                      "Quarterly", "sync", "draft", "invoice", "travel", "offsite", "metrics"};
        static const char *accented[] = {"Café", "Résumé", "Zürich", "Ångström", "naïve", "Überblick"};
        static const char *tags[] = {"work", "home", "Q3", "finance", "Team", "personal"};
        // The fixed seed yields the same corpus on each run, which keeps results of different runs
        // comparable.
        std::mt19937 rng(46);
        std::vector<Item> out;
        out.reserve(50000);
        for (int i = 0; i < 50000; ++i) {
            QString text;
            // Between 3 and 8 words, with about one in ten taken from the accented list.
            const int count = 3 + int(rng() % 6);
            for (int w = 0; w < count; ++w) {
                if (w)
                    text += QLatin1Char(' ');
                // The accented words are multi-byte in UTF-8; read as Latin-1, the "é" of "Café"
                // would become two wrong characters.
                text += (rng() % 10 == 0) ? QString::fromUtf8(accented[rng() % 6]) : QString::fromLatin1(words[rng() % 22]);
            }
            // The number makes each text unique even where the random words coincide.
            text += QStringLiteral(" alias-%1").arg(i);
            Item item{text, {}};
            // About a third of the items get two tags, which may be the same one twice.
            if (rng() % 3 == 0)
                item.tags = {QString::fromLatin1(tags[rng() % 6]), QString::fromLatin1(tags[rng() % 6])};
            out.push_back(std::move(item));
        }
        return out;
    }();
    return items;
}

const QString kTyped = QStringLiteral("quarterly review");

double plainScanSecondsPerKeystroke()
{
    const auto &items = corpus();
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        // The query has 16 characters, so a pass makes 16 scans, from "q" to "quarterly review".
        for (qsizetype n = 1; n <= kTyped.size(); ++n) {
            const QString q = kTyped.left(n);
            std::size_t hits = 0;
            for (const Item &item : items)
                hits += item.text.contains(q, Qt::CaseInsensitive) ? 1 : 0;
            benchmark::DoNotOptimize(hits);
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best / double(kTyped.size());
}

} // namespace

static void BM_QuickOpen(benchmark::State &state)
{
    const auto &items = corpus();
    const double plain = plainScanSecondsPerKeystroke();
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype n = 1; n <= kTyped.size(); ++n) {
            auto results = ostrel::QuickOpenMatch::matches(items, kTyped.left(n), 50);
            benchmark::DoNotOptimize(results.data());
        }
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // A fastest pass of 80 ms, for example, comes to 5 ms per keystroke.
    const double perKeystroke = fastest / double(kTyped.size());
    state.counters["items"] = double(items.size());
    state.counters["ms_per_keystroke"] = perKeystroke * 1000.0;
    state.counters["plain_ms_per_keystroke"] = plain * 1000.0;
    // Time per keystroke over the plain scan's (bar: <= 3, and under 8 ms per keystroke).
    state.counters["vs_plain_scan"] = perKeystroke / plain;
}
BENCHMARK(BM_QuickOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
