#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/NoteOut.h"
#include "ServiceBenchAccount.h"
#include "bench/BenchBars.h"

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

// A notes search on a large account (5,000 notes of a few kilobytes each, as the account seed
// makes them): the stand-in's search and the client's decoding of its answer, against a plain scan
// of the same notes' titles and bodies in memory, measured in the same run. The phrase is a rare
// one, so that both read every note.

namespace {

using namespace ostrel::service;
using bench::median;

constexpr int kNotes = 5000;
constexpr int kPage = 100;
const QString kPhrase = QStringLiteral("hiring demo travel budget");

struct SearchAccount {
    std::unique_ptr<bench::BenchAccount> account = bench::signedInAccount(true);
    std::vector<QString> titles, bodies;

    SearchAccount()
    {
        const QByteArray seed = R"({"owner":")" + account->userID.toUtf8() + R"(","notes":)" + QByteArray::number(kNotes)
            + R"(,"tasks":0,"task_lists":0,"note_categories":0,"meetings":0,"work_sessions":0,"events":0})";
        if (account->call("POST", "/__test__/seed/account", seed).status != 200)
            throw std::runtime_error("seeding the account failed");
        QSqlQuery rows = account->app->store().exec(QStringLiteral("SELECT doc FROM notes"));
        while (rows.next()) {
            const auto note = nlohmann::json::parse(rows.value(0).toString().toStdString());
            titles.push_back(QString::fromStdString(note.value("title", std::string())));
            bodies.push_back(QString::fromStdString(note.value("body_md", std::string())));
        }
        if (titles.size() != std::size_t(kNotes))
            throw std::runtime_error("the seed made another number of notes");
    }

    // The floor: every note's title and body looked through for the phrase, up to a page of hits.
    std::size_t scan() const
    {
        std::size_t hits = 0;
        for (std::size_t i = 0; i < titles.size() && hits < std::size_t(kPage); ++i)
            if (titles[i].contains(kPhrase, Qt::CaseInsensitive) || bodies[i].contains(kPhrase, Qt::CaseInsensitive))
                ++hits;
        return hits;
    }

    std::size_t search() const
    {
        const QByteArray target = "/api/notes?q=" + QUrl::toPercentEncoding(kPhrase);
        const HttpResponse response = account->call("GET", target);
        if (response.status != 200)
            throw std::runtime_error("the search failed: " + response.body.toStdString());
        const ostrel::JsonDocument document(response.body);
        const std::vector<ostrel::NoteOut> notes =
            document.root().list<ostrel::NoteOut>([](const ostrel::JsonNode &row) { return ostrel::NoteOut::decode(row); });
        return notes.size();
    }
};

double msOf(const auto &work)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

static void BM_ServiceNoteSearch(benchmark::State &state)
{
    static const SearchAccount large;
    const std::size_t expected = large.scan();
    if (expected == 0 || large.search() != expected) {
        state.SkipWithError("the search and the plain scan found different notes");
        return;
    }
    std::vector<double> searchMs, scanMs;
    for (auto _ : state) {
        searchMs.push_back(msOf([] { return large.search(); }));
        scanMs.push_back(msOf([] { return large.scan(); }));
    }
    state.counters["hits"] = double(expected);
    state.counters["search_ms"] = median(searchMs);
    state.counters["scan_ms"] = median(scanMs);
    // The search over the plain scan (bar: <= 12; measured about 8 in the sanitized build with each
    // record lowered a word at a time, 16 byte by byte with every byte hashed for an escape;
    // parsing every note's record to look at it was 138).
    ostrel::bench::holdAtMost(state, "ratio", median(searchMs) / median(scanMs), 12);
}
BENCHMARK(BM_ServiceNoteSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
