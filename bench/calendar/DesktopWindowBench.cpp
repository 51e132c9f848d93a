// The desktop calendars' window read, which runs on the GUI thread whenever the calendar refreshes:
// a year view forced to read again over 20,000 held events of ten calendars (the store's own read
// is awaited off that thread and is not part of this). Against picking the same records for the
// same windows and copying their times and titles in a plain loop; reports `ratio` and the
// milliseconds one refresh holds the window.

#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Platform/DesktopCalendar/DesktopCalendarStore.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "tests/support/FakeDesktopCalendar.h"

#include "bench/BenchTiming.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

// Puts a settings-backed service over a fake desktop store, waits until it can read and has
// announced its events, then plugs it into a board model as its only source. Each round times one
// forced refresh of that model, then a plain loop over the same windows. The fake's shared record
// feeds both sides: the store reads it through its factory and the loop walks it directly. One
// fixed moment, 10 June 2026 08:00 UTC, serves as the clock of service and model alike, so the
// period on show doesn't depend on the day of the run.
const GregorianCalendar deskCal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Runs the event loop in slices of at most 20 ms until the condition holds or the time is up. A
// slice with nothing pending returns at once, so this spins rather than sleeps.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met during the very last slice still counts
    // as success.
    return done();
}

void BM_CalendarDesktopWindowRead(benchmark::State &state)
{
    const Date now = *deskCal.date(2026, 6, 10, 8);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    QStringList ids;
    for (int c = 0; c < 10; ++c) {
        const QString id = QStringLiteral("calendar-%1").arg(c);
        ids << id;
        shared->calendars.push_back({id, QStringLiteral("Calendar %1").arg(c), QString(), QStringLiteral("#336699")});
    }
    // What the service holds: from half a year back to a year ahead, with notes and guests.
    std::mt19937 rng(20260610);
    // 170 days before 10 June 2026 is 22 December 2025, 08:00. The offsets below reach 529 days
    // and 23:45 further, so the latest start lies just under 360 days after `now`, and the events
    // spill over both ends of 2026.
    const Date from = now.addingSeconds(-170 * 86400.0);
    for (int i = 0; i < 20000; ++i) {
        platform::DesktopCalendarEvent e;
        e.itemID = QStringLiteral("uid-%1@example.com").arg(i);
        e.externalID = e.itemID;
        e.title = QStringLiteral("Review of topic %1 with the team").arg(i);
        e.start = from.addingSeconds(double(rng() % 530) * 86400 + double(rng() % 96) * 900);
        // One to eight quarter-hours, so 15 minutes to 2 hours. Start and end are both set on
        // every event, which the plain loop relies on when it dereferences them unchecked.
        e.end = e.start->addingSeconds(900.0 * (1 + rng() % 8));
        e.location = QStringLiteral("Room %1").arg(i % 40);
        e.notes = QStringLiteral("Agenda: numbers, plans and questions for item %1.").arg(i);
        e.calendarID = ids[int(rng() % 10)];
        for (int a = 0; a < 4; ++a) {
            platform::DesktopParticipant p;
            p.name = QStringLiteral("Person %1").arg(a);
            p.url = QStringLiteral("mailto:person%1@example.com").arg(a);
            e.attendees.push_back(p);
        }
        shared->events.push_back(std::move(e));
    }

    // Declared ahead of the defaults whose file lies in it, so it is destroyed, and the directory
    // removed, after them.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    SettingsStore settings(defaults);
    settings.setMacCalendarsEnabled(true);
    settings.setWatchedCalendarIDs(ids);
    // The factory holds its own reference to the shared record, so the backend it makes serves the
    // very events that the plain loop reads below.
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    DesktopCalendarService service(store, settings, defaults, [now] { return now; });
    bool held = false;
    // Connected before the start, so that a change announced while the service starts isn't
    // missed.
    QObject::connect(&service, &CalendarService::storeChanged, [&] { held = true; });
    service.start();
    if (!waitFor([&] { return service.canReadCalendars() && held; }, 20000)) {
        state.SkipWithError("the desktop store never answered");
        return;
    }

    TasksCalendarModel::Environment env;
    env.now = [now] { return now; };
    env.calendar = [] { return deskCal; };
    env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.signedIn = [] { return false; };
    env.accountID = [] { return std::optional<QString>(); };
    env.serverURL = [] { return QString(); };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return true; };
    env.watchedSettingIDs = [ids] { return ids; };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
    env.allowsRefresh = [] { return false; };
    TasksCalendarModel model(env);
    model.setViewMode(CalendarViewMode::year);
    model.setAnchorDate(now);
    model.setSources(nullptr, &service, nullptr);
    // Read only after the mode and anchor are set, since the windows of the plain loop are cut
    // from this range.
    const DateInterval range = model.currentPeriod().range;
    const std::vector<DateInterval> windows = CalendarEventCache::windowIntervals(range, deskCal);

    double ours = 0, plain = 0;
    std::size_t read = 0;
    for (auto _ : state) {
        ours += bench::fastestSeconds(1, [&] { model.requestRefresh(true); });
        // Counted outside the timed call, so reading the result adds nothing to the refresh.
        read = model.periodEvents().size();

        plain += bench::fastestSeconds(1, [&] {
            // Built inside the timed part, so the plain side pays for its lookup set each round.
            const QSet<QString> watched(ids.begin(), ids.end());
            std::size_t copied = 0;
            for (const DateInterval &window : windows) {
                std::vector<TaskCalendarEvent> events;
                for (const platform::DesktopCalendarEvent &e : shared->events) {
                    // Half-open overlap: an event ending exactly when a window starts, or starting
                    // exactly when it ends, is left out, while one lying across a boundary shared
                    // by two windows is copied for both. Each window walks all 20,000 events.
                    if (!(*e.start < window.end && *e.end > window.start) || !watched.contains(e.calendarID))
                        continue;
                    TaskCalendarEvent copy;
                    copy.id = QStringLiteral("mac:") + e.itemID;
                    copy.title = e.title.value_or(QString());
                    copy.startDate = *e.start;
                    copy.endDate = *e.end;
                    copy.macCalendarID = e.calendarID;
                    events.push_back(std::move(copy));
                }
                copied += events.size();
            }
            benchmark::DoNotOptimize(copied);
        });
    }
    state.counters["events"] = double(read);
    state.counters["windows"] = double(windows.size());
    // The sum is in seconds over all rounds: 0.1 s over 5 rounds would show as 20 ms. The ratio
    // below needs no such division, as both sums cover the same rounds.
    state.counters["refresh_ms"] = 1000 * ours / double(state.iterations());
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_CalendarDesktopWindowRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
