// A month of 5,000 events (4,000 from the service, 1,000 from the desktop) with 250 recorded
// writes and 250 queued operations still pending: merged and projected, against merging the
// same lists with nothing pending. Reports `ratio` (bar: <= 3).

#include "OstrelKit/Calendar/PendingEventProjection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

// Builds a month of events in two lists plus the recorded writes and queued operations, whose
// requests are JSON bytes in one common shape. Each round then times two runs back to back, a
// merge projected with those changes and a merge projected with empty lists. Both go through the
// same two calls, so the ratio shows what the pending changes add. The inputs are made once and
// serve every round.
const GregorianCalendar projectionCalendar(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Joins the JSON by hand, with the end set 30 minutes after the start. The title goes in
// unescaped, so it must hold no quote, backslash or control character; the callers pass plain
// words.
QByteArray command(std::int64_t source, std::optional<std::int64_t> eventID, Date start, const QString &title)
{
    QByteArray out = R"({"operation_id":"op","source_id":)" + QByteArray::number(source) + R"(,"action":"update")";
    // Without an ID the key is left out altogether, not written as null.
    if (eventID)
        out += R"(,"event_id":)" + QByteArray::number(*eventID);
    const QString from = utcSecondsText(start), to = utcSecondsText(start.addingSeconds(1800));
    out += R"(,"fields":{"title":")" + title.toUtf8() + R"(","starts_at":")" + from.toUtf8() + R"(","ends_at":")" + to.toUtf8()
        + R"(","time_zone":"UTC","is_all_day":false,"location":"","description":"","guests":["a@x.io","b@x.io"],)"
          R"("availability":"busy","visibility":"private","conference":"keep"}})";
    return out;
}

void BM_EventProjection(benchmark::State &state)
{
    std::mt19937 rng(7);
    const Date from = *projectionCalendar.date(2026, 6, 1);
    const DateInterval month{from, *projectionCalendar.date(2026, 7, 1)};
    std::vector<TaskCalendarEvent> server, desktop;
    for (int i = 0; i < 5000; ++i) {
        TaskCalendarEvent e;
        // 30 days of 96 quarter-hours give 2,880 possible starts. The last is 30 June 23:45, and
        // its one-hour event ends on 1 July at 00:45, past the month's end.
        e.startDate = from.addingSeconds(double(rng() % (30 * 96)) * 900);
        e.endDate = e.startDate.addingSeconds(3600);
        e.title = QStringLiteral("Event %1").arg(i);
        if (i < 4000) {
            e.id = QStringLiteral("server:%1:%2").arg(i % 8).arg(i);
            e.sourceID = i % 8;
            e.serverID = i;
            e.attendeeDetails = {CalendarEventAttendee(QStringLiteral("A"), QStringLiteral("a@x.io"), CalendarEventAttendee::Response::accepted)};
        } else {
            e.id = QStringLiteral("mac:%1:%2").arg(i).arg(e.startDate.unixSeconds());
            e.macCalendarID = QStringLiteral("cal");
        }
        (i < 4000 ? server : desktop).push_back(std::move(e));
    }
    std::vector<CalendarEventWrite> writes;
    std::vector<server::EventMutation> ops;
    for (int i = 0; i < 250; ++i) {
        CalendarEventWrite w;
        w.operationID = QStringLiteral("w-%1").arg(i);
        w.objectID = QStringLiteral("obj-%1").arg(i);
        // Indexes 0, 5, 10 and so on are synced: 50 of the 250 writes, leaving 200 pending.
        w.state = i % 5 == 0 ? QStringLiteral("synced") : QStringLiteral("pending");
        // Draws the number of an existing server event. Its source follows from the same modulo
        // used above: target 1234 gives source 2, matching the event "server:2:1234". Draws may
        // repeat, so several writes can name one event.
        const std::int64_t target = std::int64_t(rng() % 4000);
        w.request = command(target % 8, target, from.addingSeconds(double(rng() % (30 * 96)) * 900), QStringLiteral("Moved"));
        writes.push_back(std::move(w));
        server::EventMutation op;
        op.scope = QStringLiteral("scope");
        op.operationID = QStringLiteral("op-%1").arg(i);
        // No event ID here, so these requests name no existing event, unlike the writes above.
        op.fields = command(1, std::nullopt, from.addingSeconds(double(rng() % (30 * 96)) * 900), QStringLiteral("New"));
        ops.push_back(std::move(op));
    }
    double ours = 0, plain = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto merged = mergeCalendarEvents(desktop, server);
        // The merged list is moved in, so handing it over doesn't add a copy of some 5,000 events
        // to the timed part.
        auto projected = projectPendingEventWrites(writes, ops, std::move(merged), month, projectionCalendar);
        shown = projected.size();
        benchmark::DoNotOptimize(projected);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        // Both results live until the round ends, so freeing them falls outside either
        // measurement.
        auto baseline = projectPendingEventWrites({}, {}, mergeCalendarEvents(desktop, server), month, projectionCalendar);
        benchmark::DoNotOptimize(baseline);
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["events"] = double(shown);
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["plain_ms"] = 1000 * plain / double(state.iterations());
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_EventProjection)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
