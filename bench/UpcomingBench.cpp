/*
 * Builds JSON text in memory, times how long decoding it takes, then feeds the decoded lists to
 * the code being measured and divides the two times. The helpers make the text for events and
 * meetings, and each benchmark decodes that text twice over: once under the clock for the
 * baseline, and once outside it for the working input. Both then run their workload once untimed,
 * keep the smallest time seen over the benchmark's iterations and publish it beside the decode
 * time. No state passes between the two benchmarks except the fixed present moment.
 */
#include "bench/BenchTiming.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Meetings/MeetingRecurringTimeline.h"
#include "OstrelKit/Meetings/MeetingTimelineEvents.h"

#include <QtCore/QUuid>
#include <benchmark/benchmark.h>

#include <limits>
#include <random>

// A series' timeline (2,000 occurrences, 1,000 recorded meetings: both sections trimmed and
// grouped by day) and the week's merged list (3,000 service events over 2,000 desktop ones),
// each against decoding its input from the service's JSON in the same run.

namespace {

using ostrel::bench::fastestSeconds;
using namespace ostrel;

// A fixed present keeps the dates and the split between past and future the same whatever day the
// benchmark runs; only the UUIDs differ between runs.
const Date kNow = Date::fromUnixSeconds(1797000000.0);

// Titles repeat every 40 events while id and uid stay distinct: events 1 and 41 are both "Weekly
// planning 1". Each event lasts 1,800 seconds. The values are spliced in unescaped, so a series
// text holding a quote or backslash would break the JSON.
QByteArray eventJson(int i, double start, const QString &series, bool withOccurrence)
{
    QByteArray out = "{\"id\":" + QByteArray::number(i) + ",\"source_id\":3,\"uid\":\"uid-" + QByteArray::number(i) +
                     "@calendar.example\",\"title\":\"Weekly planning " + QByteArray::number(i % 40) + "\",\"starts_at\":\"" +
                     UpcomingEvent::wireDate(Date::fromUnixSeconds(start)).toLatin1() + "\",\"ends_at\":\"" +
                     UpcomingEvent::wireDate(Date::fromUnixSeconds(start + 1800)).toLatin1() +
                     "\",\"attendees\":[\"ana@example.com\",\"bo@example.com\",\"cy@example.com\"],"
                     "\"organizer\":{\"name\":\"Ana\",\"email\":\"ana@example.com\"},\"location\":\"Room 4\","
                     "\"join_url\":\"https://zoom.us/j/123456\",\"is_all_day\":false";
    if (withOccurrence)
        out += ",\"occurrence_id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "\",\"series_id\":\"" +
               series.toLatin1() + "\",\"identity_resolution\":\"resolved\"";
    return out + "}";
}

QByteArray page(int count, double firstStart, double step, bool withOccurrence)
{
    // Drawn once per page, so all its events share one series, while eventJson draws a new
    // occurrence id for each.
    const QString series = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QByteArray out = "{\"items\":[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + eventJson(i, firstStart + step * i, series, withOccurrence);
    return out + "],\"sources\":[],\"connections\":[]}";
}

QByteArray meetingsJson(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        // Meeting i starts two minutes before an occurrence of the timeline's page: meeting 0 at
        // now - 604,920 s, beside event 999 at now - 604,800 s. The occurrence ids below are fresh
        // UUIDs that repeat none of the events' ids, so the two lists correspond by time and not
        // by id.
        const Date start = kNow.addingSeconds(-604800.0 * (i + 1) - 120);
        // The explicit QByteArray is needed: the separator is a plain char pointer, and two of
        // those cannot be added.
        out += (i ? "," : "") + QByteArray("{\"id\":\"") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() +
               "\",\"title\":\"Weekly planning\",\"started_at\":\"" + UpcomingEvent::wireDate(start).toLatin1() +
               "\",\"status\":\"complete\",\"archived\":false,\"attendees\":[\"ana@example.com\"],\"client_job_id\":\"job\","
               "\"enhanced\":true,\"had_system_audio\":true,\"has_attachments\":false,\"personal_preview\":\"\","
               "\"preview\":\"Notes\",\"series_version\":0,\"stages\":[],\"summary_stale\":false,\"occurrence_id\":\"" +
               QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "\"}";
    }
    return out + "]";
}

std::vector<MeetingOut> decodeMeetings(const QByteArray &json)
{
    const JsonDocument document(json);
    return document.root().list<MeetingOut>([](const JsonNode &n) { return MeetingOut::decode(n); });
}

} // namespace

static void BM_RecurringTimeline(benchmark::State &state)
{
    // Weekly occurrences, half of them past, and a recorded meeting for most past weeks.
    const QByteArray events = page(2000, kNow.unixSeconds() - 604800.0 * 1000, 604800.0, true);
    const QByteArray meetings = meetingsJson(1000);
    // Each pass parses the text again, so the baseline covers parsing as well as building the
    // typed lists.
    const double decode = fastestSeconds(5, [&] {
        benchmark::DoNotOptimize(CalendarBrowsePage::decode(events).items.data());
        benchmark::DoNotOptimize(decodeMeetings(meetings).data());
    });
    MeetingRecurringTimeline::Key key;
    key.events = CalendarBrowsePage::decode(events).items;
    key.sessions = decodeMeetings(meetings);
    key.now = kNow;
    const GregorianCalendar calendar(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    const auto build = [&] {
        // Both sections' occurrences, as the series stores publish them, then the timeline.
        for (const MeetingTimelineSection section : {MeetingTimelineSection::upcoming, MeetingTimelineSection::past})
            benchmark::DoNotOptimize(
                timelineEvents(key.events, kNow, std::numeric_limits<std::size_t>::max(), std::nullopt, section, calendar).size());
        const MeetingRecurringTimeline timeline(key);
        // Only the trimmed copy is grouped by day below; the initial row is asked of the full
        // timeline.
        const MeetingRecurringTimeline shown = timeline.limited(15, 15);
        for (const auto *rows : {&shown.upcoming, &shown.inProgress, &shown.past}) {
            const auto byDay = MeetingRecurringTimeline::rowsByDay(*rows, false, calendar);
            benchmark::DoNotOptimize(MeetingRecurringTimeline::dayStartRowIDs(byDay, calendar).size());
        }
        benchmark::DoNotOptimize(timeline.initialRowID());
    };
    // This run is outside the clock, which keeps one-time setup costs out of the figures.
    build();
    double fastest = 1e9;
    for (auto _ : state)
        fastest = std::min(fastest, fastestSeconds(1, build));
    state.counters["ms_timeline"] = fastest * 1000.0;
    state.counters["ms_decode"] = decode * 1000.0;
    // The timeline over decoding its events and meetings (bar: <= 0.5).
    state.counters["vs_decode"] = fastest / decode;
}
// With no fixed iteration count, the library may call the whole function several times while it
// settles on one, repeating the setup and the decode baseline too.
BENCHMARK(BM_RecurringTimeline)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_UpcomingMerge(benchmark::State &state)
{
    // 3,000 service events over the week, 2,000 desktop events, some of both already over.
    const QByteArray service = page(3000, kNow.unixSeconds() - 3600, 200, true);
    // Events start 200 s apart from an hour before now, so event 9 ends exactly at now (-3,600 +
    // 1,800 + 1,800) and event 10 is still running. The last one starts 596,200 s ahead, inside
    // the 604,800 s week.
    const double decode = fastestSeconds(5, [&] { benchmark::DoNotOptimize(CalendarBrowsePage::decode(service).items.data()); });
    const std::vector<UpcomingEvent> items = CalendarBrowsePage::decode(service).items;
    std::vector<UpcomingEvent> local;
    // The constant seed gives the same start times on every run.
    std::mt19937 rng(31);
    for (int i = 0; i < 2000; ++i) {
        UpcomingEvent e;
        e.localEventID = QStringLiteral("EDS-%1").arg(i);
        // This uid form never equals one from eventJson, so no desktop event shares a uid with a
        // service event.
        e.uid = QStringLiteral("local-%1@desktop").arg(i);
        e.title = QStringLiteral("Desktop event %1").arg(i);
        e.startsAt = kNow.addingSeconds(double(rng() % 604800));
        e.endsAt = e.startsAt.addingSeconds(1800);
        local.push_back(std::move(e));
    }
    // As the store does: the decoded page's events are taken over, and the window keeps the
    // service list's keys for the merge.
    const auto merge = [&](std::vector<UpcomingEvent> fresh) {
        std::vector<QString> keys;
        // Has to come before the merge, which reads the keys this call is handed to fill.
        const std::vector<UpcomingEvent> remote = UpcomingMeetingStore::windowedEvents(std::move(fresh), kNow, &keys);
        benchmark::DoNotOptimize(UpcomingMeetingStore::mergedEvents(remote, keys, local).data());
    };
    merge(items);
    double fastest = 1e9;
    for (auto _ : state) {
        // Copied before the clock starts, so the copy is not counted. Each iteration needs its
        // own, and the pass count below must stay 1: the move leaves the list empty, and a second
        // pass would merge no service events.
        std::vector<UpcomingEvent> fresh = items;
        fastest = std::min(fastest, fastestSeconds(1, [&] { merge(std::move(fresh)); }));
    }
    state.counters["ms_merge"] = fastest * 1000.0;
    state.counters["ms_decode"] = decode * 1000.0;
    // Window filter and merge over decoding the service's page (bar: <= 0.5).
    state.counters["vs_decode"] = fastest / decode;
}
BENCHMARK(BM_UpcomingMerge)->Unit(benchmark::kMillisecond)->UseRealTime();
