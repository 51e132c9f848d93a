#include "bench/BenchTiming.h"
#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCollator>

#include <algorithm>
#include <random>

// The vocabulary page drawn afresh: its view spec over 3,000 terms of three kinds and a ledger of
// 5,000 corrected terms (every one corrected at least twice), against one case-insensitive
// collator sort of the 3,000 terms in the same run.

namespace {

using ostrel::VocabTermOut;

QString word(std::mt19937 &rng, bool capital)
{
    static const char *syllables[] = {"ka", "lo", "mi", "ne", "ru", "sta", "ven", "dor", "pel", "qui", "zan", "tho", "bre", "ix"};
    QString w;
    const int n = 2 + int(rng() % 3);
    for (int i = 0; i < n; ++i)
        w += QString::fromLatin1(syllables[rng() % 14]);
    if (capital)
        w[0] = w[0].toUpper();
    return w;
}

std::vector<VocabTermOut> terms()
{
    std::mt19937 rng(55);
    std::vector<VocabTermOut> out;
    for (int i = 0; i < 3000; ++i) {
        VocabTermOut t;
        t.id = QStringLiteral("t%1").arg(i);
        if (i % 3 == 0) {
            t.term = word(rng, true) + QLatin1Char(' ') + word(rng, true);
            t.kind = ostrel::VocabKind(QStringLiteral("person"));
        } else if (i % 3 == 1) {
            t.term = word(rng, false).toUpper().left(5) + QString::number(i % 10);
            t.kind = ostrel::VocabKind(QStringLiteral("acronym"));
        } else {
            t.term = word(rng, false) + QString::number(i);
            t.kind = ostrel::VocabKind(QStringLiteral("term"));
        }
        out.push_back(t);
    }
    return out;
}

ostrel::VocabCorrections::Ledger ledger()
{
    std::mt19937 rng(56);
    ostrel::VocabCorrections::Ledger l;
    for (int i = 0; i < 5000; ++i) {
        const QString right = word(rng, true) + QString::number(i);
        for (int k = 0; k < 2 + int(rng() % 3); ++k)
            l.record(word(rng, false), right, ostrel::Date(double(i)));
    }
    return l;
}

} // namespace

static void BM_VocabularyPane(benchmark::State &state)
{
    const std::vector<VocabTermOut> list = terms();
    const ostrel::VocabCorrections::Ledger corrections = ledger();
    const QHash<QString, QString> edits;
    const double sortOnly = ostrel::bench::fastestSeconds(5, [&] {
        std::vector<const VocabTermOut *> sorted;
        for (const VocabTermOut &t : list)
            sorted.push_back(&t);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(sorted.begin(), sorted.end(), [&](const VocabTermOut *a, const VocabTermOut *b) { return collator.compare(a->term, b->term) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    });
    double spec = 0;
    for (auto _ : state) {
        spec = ostrel::bench::fastestSeconds(5, [&] {
            ostrel::VocabularyPaneInput input;
            input.terms = &list;
            input.ledger = &corrections;
            input.edits = &edits;
            input.draft = QStringLiteral("Jane");
            auto result = ostrel::VocabularyPane::spec(input);
            benchmark::DoNotOptimize(result.sections.data());
        });
    }
    // The two halves apart: the term sections alone, the suggestions alone.
    const double termsOnly = ostrel::bench::fastestSeconds(3, [&] {
        ostrel::VocabularyPaneInput input;
        input.terms = &list;
        auto result = ostrel::VocabularyPane::spec(input);
        benchmark::DoNotOptimize(result.sections.data());
    });
    const double suggestionsOnly = ostrel::bench::fastestSeconds(3, [&] {
        auto result = corrections.suggestions(2, {});
        benchmark::DoNotOptimize(result.data());
    });
    state.counters["terms_ms"] = termsOnly * 1000.0;
    state.counters["suggestions_ms"] = suggestionsOnly * 1000.0;
    state.counters["terms"] = double(list.size());
    state.counters["ledger_entries"] = double(corrections.entries.size());
    state.counters["spec_ms"] = spec * 1000.0;
    state.counters["sort_ms"] = sortOnly * 1000.0;
    // The whole page's spec over one sort of its terms (bar: <= 5).
    state.counters["ratio"] = spec / sortOnly;
}
BENCHMARK(BM_VocabularyPane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
