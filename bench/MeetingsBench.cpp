/*
 * Builds its inputs from fixed random seeds, times a baseline and then the code under test, and
 * reports the quotient of the two fastest times as a counter. The list benchmark takes its
 * meetings from the same JSON that its baseline decodes, so both sides handle the same records.
 * The search benchmark feeds one set of turns to the search object and to the plain scan, and both
 * type the same query prefix by prefix. Inputs are prepared before the benchmark loops start.
 */
#include "bench/BenchTiming.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "OstrelKit/Meetings/TranscriptSearch.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

// The meetings list column over 5,000 meetings and 300 upcoming events against decoding the same
// meetings from the service's JSON; and a keystroke of the transcript search over 3,000 turns
// against a plain substring scan of their texts. Both baselines run in the same process.

namespace {

using ostrel::bench::fastestSeconds;

using namespace ostrel;

const GregorianCalendar &calendar()
{
    static const GregorianCalendar c(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    return c;
}

// A fixed present, so that the ages of the meetings, and the rows built from them, do not depend
// on the day the bench runs.
const Date kNow = Date::fromUnixSeconds(1797000000.0);

const QByteArray &meetingsJson()
{
    // Built on the first call and kept for the process; later calls cost only the reference.
    static const QByteArray json = [] {
        static const char *words[] = {"Weekly", "sync", "Budget", "review", "Design", "crit", "Customer", "call",
                                      "Hiring", "loop", "Roadmap", "Retro", "Planning", "1:1"};
        std::mt19937 rng(28);
        QByteArray out = "[";
        for (int i = 0; i < 5000; ++i) {
            // Newest first, with no two starts alike: meeting 0 began 0 to 2 hours before `kNow`,
            // meeting 1 began 3 to 5 hours before, and the last about 625 days before.
            const double start = kNow.unixSeconds() - 3600.0 * (i * 3 + int(rng() % 3));
            const QDateTime s = QDateTime::fromSecsSinceEpoch(qint64(start), Qt::UTC);
            // Lengths run from 600 to 4599 seconds, so 10 to about 77 minutes.
            const QDateTime e = s.addSecs(600 + int(rng() % 4000));
            QByteArray title = QByteArray(words[rng() % 14]) + ' ' + words[rng() % 14] + ' ' + QByteArray::number(i);
            if (i)
                out += ',';
            out += "{\"id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\",\"title\":\"" + title
                   + "\",\"started_at\":\"" + s.toString(Qt::ISODate).toLatin1() + "\",\"ended_at\":\""
                   + e.toString(Qt::ISODate).toLatin1() + "\",\"status\":\"complete\",\"archived\":false,\"attendees\":[\"ana@example.com\",\"bo@example.com\"],"
                   "\"client_job_id\":\"job\",\"enhanced\":true,\"had_system_audio\":true,\"has_attachments\":false,\"has_notes\":true,"
                   "\"has_transcript\":true,\"personal_preview\":\"\",\"preview\":\"A short preview of the notes\",\"series_version\":0,"
                   "\"stages\":[{\"attempt\":1,\"stage\":\"transcribe\",\"state\":\"done\"}],\"summary_stale\":false}";
        }
        return out + "]";
    }();
    return json;
}

std::vector<MeetingOut> decodeMeetings()
{
    const JsonDocument document(meetingsJson());
    return document.root().list<MeetingOut>([](const JsonNode &n) { return MeetingOut::decode(n); });
}

} // namespace

static void BM_MeetingsList(benchmark::State &state)
{
    // The first round also builds the JSON text. Taking the least of five rounds keeps that
    // one-time cost out of the baseline.
    const double decode = fastestSeconds(5, [] { benchmark::DoNotOptimize(decodeMeetings().data()); });

    MeetingsPlainList::Input in;
    in.meetings = decodeMeetings();
    in.hasLoadedMeetings = true;
    in.canLoadMore = true;
    in.now = kNow;
    for (int i = 0; i < 300; ++i) {
        // Events follow one another without a gap: the first starts half an hour after `kNow`, and
        // the last, 300 half hours after it, is 6.25 days ahead.
        const Date start = kNow.addingSeconds(1800.0 * (i + 1));
        in.events.push_back({QStringLiteral("event-%1").arg(i), QStringLiteral("Event %1").arg(i), start,
                             start.addingSeconds(1800), false, i % 17 == 0});
    }
    // The whole list is built on each run, but row details are made only for the first 40 meeting
    // rows, as many as are taken to be on screen.
    constexpr std::size_t kVisibleRows = 40;
    const auto listRows = [&] {
        const auto result = MeetingsPlainList::build(in, calendar());
        std::size_t lines = 0;
        for (const auto &row : result.rows) {
            // Rows of other kinds are passed over without counting toward the 40, and their
            // `index` is not used to look up a meeting.
            if (row.kind != MeetingsPlainList::Row::Kind::meeting)
                continue;
            benchmark::DoNotOptimize(MeetingRowDetails::of(in.meetings[row.index], kNow, calendar()).date.size());
            if (++lines == kVisibleRows)
                break;
        }
        benchmark::DoNotOptimize(result.rowOrder.size());
    };
    // The first run loads the calendar and formatting data, once per process.
    listRows();
    // Starts above any real time, so the first measured run replaces it.
    double fastest = 1e9;
    for (auto _ : state)
        fastest = std::min(fastest, fastestSeconds(1, listRows));
    state.counters["meetings"] = double(in.meetings.size());
    state.counters["ms_list"] = fastest * 1000.0;
    state.counters["ms_decode"] = decode * 1000.0;
    // The list's rows over decoding the meetings they come from (bar: <= 1).
    state.counters["vs_decode"] = fastest / decode;
}
BENCHMARK(BM_MeetingsList)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_TranscriptFilter(benchmark::State &state)
{
    static const char *words[] = {"we", "should", "ship", "the", "budget", "review", "before", "Friday", "and", "ask",
                                  "design", "about", "the", "onboarding", "flow", "numbers", "look", "good"};
    std::mt19937 rng(29);
    std::vector<TranscriptTurn> turns;
    // Turns hold 8 to 67 words with a full stop after every twelfth. Turn 125, for example, is by
    // "Speaker 5" and is stamped "2:05".
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int count = 8 + int(rng() % 60);
        for (int w = 0; w < count; ++w)
            text += QString::fromLatin1(words[rng() % 18]) + (w % 12 == 11 ? QStringLiteral(". ") : QStringLiteral(" "));
        turns.push_back({i, QStringLiteral("Speaker %1").arg(i % 6), QStringLiteral("%1:%2").arg(i / 60).arg(i % 60, 2, 10, QLatin1Char('0')),
                         text.trimmed()});
    }
    // Constructed outside the timed parts, so whatever it prepares from the turns is not charged
    // to a keystroke.
    const TranscriptSearch search(turns);
    const QString typed = QStringLiteral("onboarding numbers");
    const double plain = fastestSeconds(5, [&] {
        // Plays the query as it is typed: 18 prefixes, from "o" to the whole phrase. Dividing the
        // pass by 18 gives the mean cost of a keystroke, short and long prefixes weighing the
        // same.
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            std::size_t hits = 0;
            for (const TranscriptTurn &t : turns)
                hits += t.text.contains(typed.left(n), Qt::CaseInsensitive) ? 1 : 0;
            benchmark::DoNotOptimize(hits);
        }
    }) / double(typed.size());
    double fastest = 1e9;
    for (auto _ : state) {
        // One full pass over the prefixes is timed per iteration and divided like the baseline, so
        // the two figures can be compared directly.
        fastest = std::min(fastest, fastestSeconds(1, [&] {
            for (qsizetype n = 1; n <= typed.size(); ++n)
                benchmark::DoNotOptimize(search.matching(typed.left(n)).size());
        }) / double(typed.size()));
    }
    state.counters["turns"] = double(turns.size());
    state.counters["ms_per_keystroke"] = fastest * 1000.0;
    state.counters["plain_ms_per_keystroke"] = plain * 1000.0;
    // A keystroke's filter over the plain scan's (bar: <= 3).
    state.counters["vs_plain_scan"] = fastest / plain;
}
BENCHMARK(BM_TranscriptFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
