// The connected calendars' saved reads: restoring a scope of 64 windows holding 40,000 events,
// against decoding the same pages with simdjson alone; and a week's lookup among 40,000 held
// events, against a plain scan. Both report `ratio`.

#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "OstrelKit/Cache/ReadCache.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

// Windows are cut in UTC and isoText writes UTC, so the page texts and the window bounds agree
// whatever the machine's zone.
const GregorianCalendar utc(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
constexpr int kWindows = 64;
constexpr int kEvents = 40000;

// Reads a steady clock, so a change of the system time during a run can't bend the sums.
double elapsed(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whole seconds only, since the cast drops any fraction; in UTC the text ends in Z, as in
// 2022-01-01T00:00:00Z.
QString isoText(Date date)
{
    return QDateTime::fromSecsSinceEpoch(qint64(date.unixSeconds()), Qt::UTC).toString(Qt::ISODate);
}

// One page per window, each with its share of the events and a synced source.
std::vector<CalendarRangeReader::Snapshot> snapshots(const CalendarRangeReader::Scope &scope)
{
    const Date from = *utc.date(2022, 1, 1);
    // The span is 64 times 28 days less one day. The loop below gives 625 events to each window
    // returned, so the total is 40,000 only when 64 come back.
    const auto windows = CalendarEventCache::windowIntervals({from, from.addingSeconds(kWindows * 28 * 86400.0 - 86400)}, utc);
    std::vector<CalendarRangeReader::Snapshot> result;
    int id = 1;
    for (const DateInterval &window : windows) {
        QByteArray page = R"({"items":[)";
        for (int i = 0; i < kEvents / kWindows; ++i, ++id) {
            // Scatters starts over 27 days of quarter hours, in no time order. Id 1 gives 7919 %
            // 2592 = 143, so 143 * 900 s, or 1 day 11:45 after the window's start. 7919 shares no
            // factor with 2592, so the 625 ids of a window get different starts.
            const Date start = window.start.addingSeconds(double((id * 7919) % (27 * 96)) * 900);
            if (i)
                page += ',';
            page += QStringLiteral(R"({"id":%1,"uid":"u%1","title":"Planning %1","source_id":1,"source_name":"Work","source_kind":"google",)"
                                   R"("starts_at":"%2","ends_at":"%3","is_all_day":false,"availability":"busy","color":"#3366cc"})")
                        .arg(id)
                        .arg(isoText(start), isoText(start.addingSeconds(1800)))
                        .toUtf8();
        }
        page += R"(],"sources":[{"id":1,"name":"Work","enabled":true,"availability":"available","sync_state":"ok",)"
                R"("last_synced_at":"2024-01-01T00:00:00Z","coverage_start":"2000-01-01T00:00:00Z","coverage_end":"2100-01-01T00:00:00Z"}],)"
                R"("connections":[],"next_cursor":null})";
        // Each snapshot is stamped one second after the one before it, and carries a single page
        // whose cursor is null.
        result.push_back({scope, window, Date::fromUnixSeconds(1.7e9 + double(result.size())), {page}});
    }
    return result;
}

// Writes the snapshots to disk once, then in each iteration times a restore against reading and
// parsing the same pages. The ratio divides the summed times, so below 1 means the restore was the
// faster.
void BM_CalendarStoreRestore(benchmark::State &state)
{
    QTemporaryDir folder;
    ReadCache disk(folder.filePath(QStringLiteral("read-cache")));
    const CalendarEventScope scope{QStringLiteral("https://ostrel.test"), QStringLiteral("bench"), QStringLiteral("gregorian:UTC")};
    // Saved under the same server and account that setScope gets below, so that the restore looks
    // where the pages were put.
    const std::vector<CalendarRangeReader::Snapshot> saved = snapshots({scope.server, scope.account});
    for (const auto &snapshot : saved)
        CalendarRangeReader::store(snapshot, disk);
    ServiceCalendarEventStore::Environment env;
    env.calendar = [] { return utc; };
    double ours = 0, plain = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        // A new store each time, built before the clock starts, so setScope can't profit from
        // events held from the last iteration.
        ServiceCalendarEventStore store(disk, env);
        auto start = std::chrono::steady_clock::now();
        store.setScope(scope);
        ours += elapsed(start);
        held = store.cache().itemCount();

        // The same saved pages through simdjson, every item's fields read.
        start = std::chrono::steady_clock::now();
        // Inside the timed part, so both sides pay for getting the pages back from disk.
        const auto again = CalendarRangeReader::snapshots({scope.server, scope.account}, disk);
        simdjson::dom::parser parser;
        std::size_t fields = 0;
        for (const auto &snapshot : again) {
            for (const QByteArray &page : snapshot.pages) {
                simdjson::dom::element root = parser.parse(page.constData(), std::size_t(page.size()));
                for (simdjson::dom::element item : root["items"].get_array())
                    for (auto field : item.get_object()) {
                        // Keeps the walk over the fields from being optimized away.
                        benchmark::DoNotOptimize(field.value.type());
                        ++fields;
                    }
            }
        }
        benchmark::DoNotOptimize(fields);
        plain += elapsed(start);
    }
    state.counters["events"] = double(held);
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_CalendarStoreRestore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CalendarCacheLookup(benchmark::State &state)
{
    CalendarEventCache cache(kWindows);
    std::vector<TaskCalendarEvent> all;
    const Date from = *utc.date(2022, 1, 1);
    const auto windows = CalendarEventCache::windowIntervals({from, from.addingSeconds(kWindows * 28 * 86400.0 - 86400)}, utc);
    int id = 0;
    for (const DateInterval &window : windows) {
        std::vector<TaskCalendarEvent> events;
        for (int i = 0; i < kEvents / kWindows; ++i, ++id) {
            TaskCalendarEvent event;
            event.id = QStringLiteral("server:1:%1").arg(id);
            event.title = QStringLiteral("Planning %1").arg(id);
            // The same scatter as in the saved pages, but ids start at 0 here, so the first event
            // falls right on its window's start.
            event.startDate = window.start.addingSeconds(double((id * 7919) % (27 * 96)) * 900);
            event.endDate = event.startDate.addingSeconds(1800);
            events.push_back(event);
        }
        all.insert(all.end(), events.begin(), events.end());
        cache.store(events, window, Date::now());
    }
    const DateInterval week{*utc.date(2023, 6, 5), *utc.date(2023, 6, 12)};
    double ours = 0, plain = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::vector<TaskCalendarEvent> events = cache.events(week);
        ours += elapsed(start);
        found = events.size();

        start = std::chrono::steady_clock::now();
        std::vector<TaskCalendarEvent> scanned;
        // Overlap with open ends: an event from 23:45 on 4 June to 00:15 counts, one that ends at
        // midnight sharp does not.
        for (const TaskCalendarEvent &event : all)
            if (event.startDate < week.end && event.endDate > week.start)
                scanned.push_back(event);
        benchmark::DoNotOptimize(scanned.size());
        plain += elapsed(start);
    }
    // The count comes from the cache's answer; the scan's count is not compared with it.
    state.counters["events"] = double(found);
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_CalendarCacheLookup)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
