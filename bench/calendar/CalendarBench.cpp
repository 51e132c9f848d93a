// A week of 2,000 timed events, 400 planned sessions and 5,000 tasks: gathering, layout, the
// grid's spec and an offscreen paint of the canvas, against painting the same blocks and titles
// in a plain QPainter loop. A year of 20,000 events and 3,000 sessions: overview content and the
// year's spec, against bucketing the same records by day. Both report `ratio`. The Calendar
// page shown over 10,000 tasks against 1,000: the window's hold from showing to the painted grid
// and header, and how many changes the widgets heard.

#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

class BenchStore : public CalendarEventStore {
public:
    // As the program's store: a refresh of the pending writes announces itself.
    bool announces = false;
    std::vector<TaskCalendarEvent> stored;
    std::optional<CalendarEventScope> currentScope;
    std::optional<CalendarEventScope> scope() const override { return currentScope; }
    QUuid projectionRevision() const override { return {}; }
    std::vector<TaskCalendarEvent> events(const DateInterval &range, const CalendarEventScope &) const override
    {
        std::vector<TaskCalendarEvent> out;
        for (const TaskCalendarEvent &e : stored)
            if (e.startDate < range.end && e.endDate > range.start)
                out.push_back(e);
        return out;
    }
    std::vector<TaskCalendarEvent> projectPendingWrites(std::vector<TaskCalendarEvent> events, const DateInterval &) const override
    {
        return events;
    }
    bool isLoading(const DateInterval &) const override { return false; }
    bool hasFailed(const DateInterval &) const override { return false; }
    bool isFresh(const DateInterval &) const override { return true; }
    bool needsSourceRefresh() const override { return false; }
    std::optional<QString> statusMessage() const override { return std::nullopt; }
    bool cacheHolds(Date) const override { return true; }
    QSet<std::int64_t> coveredSources(const DateInterval &, const CalendarEventScope &, const GregorianCalendar &) const override { return {}; }
    void setScope(const CalendarEventScope &scope) override { currentScope = scope; }
    void reset() override {}
    void forgetStoredRanges(const CalendarEventScope &) override {}
    void refreshEventWrites(bool, bool) override
    {
        if (announces)
            Q_EMIT changed();
    }
    void load(const DateInterval &, const CalendarEventScope &, bool) override {}
};

class BenchPlanning : public CalendarPlanningModel {
public:
    // As the program's planning model: a reload that read the sessions announces itself.
    bool announces = false;
    std::vector<WorkSessionOut> all;
    std::vector<WorkSessionOut> sessions() const override { return all; }
    bool isLoading() const override { return false; }
    std::optional<QString> error() const override { return std::nullopt; }
    bool canSchedule() const override { return true; }
    std::vector<WorkSessionOut> taskSessions() const override { return all; }
    std::vector<WorkSessionOut> sessionsForTask(const QString &) const override { return {}; }
    std::optional<WorkSessionSyncState> sessionState(const QString &) const override { return std::nullopt; }
    std::vector<TaskCalendarEvent> eventsExcludingPlannedSessionCopies(std::vector<TaskCalendarEvent> events) const override { return events; }
    void setRange(const DateInterval &) override {}
    void reload() override
    {
        if (announces)
            Q_EMIT changed();
    }
    void loadSessions(bool) override {}
    void reset() override {}
};

struct World {
    std::int64_t revision = 0;
    BenchStore store;
    BenchPlanning planning;
    std::vector<TaskOut> tasks;

    TasksCalendarModel::Environment environment()
    {
        TasksCalendarModel::Environment env;
        env.now = [] { return *cal.date(2026, 6, 10, 8); };
        env.calendar = [] { return cal; };
        env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
        env.signedIn = [] { return true; };
        env.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
        env.serverURL = [] { return QStringLiteral("http://127.0.0.1:1"); };
        env.demo = [] { return false; };
        env.desktopCalendarsEnabled = [] { return false; };
        env.watchedSettingIDs = [] { return QStringList(); };
        // A new revision each round makes every memo recompute.
        env.outboxCounters = [this] { return std::array<std::int64_t, 3>{0, revision, 0}; };
        env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
        env.allowsRefresh = [] { return false; };
        return env;
    }

    void fill(Date from, int days, int events, int sessions, int taskCount)
    {
        std::mt19937 rng(20260610);
        for (int i = 0; i < events; ++i) {
            TaskCalendarEvent e;
            e.id = QStringLiteral("event-%1").arg(i);
            e.title = QStringLiteral("Meeting about topic %1 with the team").arg(i);
            e.sourceName = QStringLiteral("Work");
            e.startDate = from.addingSeconds(double(rng() % unsigned(days)) * 86400 + double(rng() % 96) * 900);
            e.endDate = e.startDate.addingSeconds(900.0 * (1 + rng() % 8));
            e.serverID = i;
            e.sourceID = 1;
            store.stored.push_back(e);
        }
        for (int i = 0; i < sessions; ++i) {
            WorkSessionOut s;
            s.id = QStringLiteral("session-%1").arg(i);
            s.taskID = QStringLiteral("task-%1").arg(i);
            s.startsAt = from.addingSeconds(double(rng() % unsigned(days)) * 86400 + double(rng() % 96) * 900);
            s.endsAt = s.startsAt.addingSeconds(1800);
            s.state = WorkSessionState::planned;
            planning.all.push_back(s);
        }
        for (int i = 0; i < taskCount; ++i) {
            TaskOut t;
            t.id = QStringLiteral("task-%1").arg(i);
            t.title = QStringLiteral("Task %1").arg(i);
            if (i % 3 == 0)
                t.dueAt = from.addingSeconds(double(rng() % unsigned(days)) * 86400 + double(rng() % 96) * 900);
            tasks.push_back(t);
        }
    }
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CalendarWeekGrid(benchmark::State &state)
{
    World world;
    const Date monday = *cal.date(2026, 6, 8);
    world.fill(monday, 7, 2000, 400, 5000);
    TasksCalendarModel model(world.environment());
    model.setAnchorDate(*cal.date(2026, 6, 10, 12));
    model.setSources(&world.store, nullptr, &world.planning);
    model.setTasks(world.tasks);
    TimeGridCanvas canvas(model);
    canvas.now = [] { return *cal.date(2026, 6, 10, 8); };
    canvas.resize(54 + 7 * 160, 1152);
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    double ours = 0, plain = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        ++world.revision;
        auto start = std::chrono::steady_clock::now();
        canvas.rebuild();
        canvas.render(&image);
        ours += seconds(start);
        items = canvas.spec().items.size();

        // The same blocks and titles in a plain loop.
        start = std::chrono::steady_clock::now();
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            for (const GridItemSpec &item : canvas.spec().items) {
                QPainterPath shape;
                shape.addRoundedRect(item.frame, 6, 6);
                p.fillPath(shape, item.fill);
                p.drawText(item.frame.adjusted(6, 3, -6, -3), Qt::AlignLeft | Qt::AlignTop, item.title);
            }
        }
        plain += seconds(start);
    }
    state.counters["items"] = double(items);
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_CalendarWeekGrid)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CalendarYearOverview(benchmark::State &state)
{
    World world;
    const Date january = *cal.date(2026, 1, 1);
    world.fill(january, 365, 20000, 3000, 0);
    TasksCalendarModel model(world.environment());
    model.setViewMode(CalendarViewMode::year);
    model.setAnchorDate(*cal.date(2026, 6, 10, 12));
    model.setSources(&world.store, nullptr, &world.planning);
    const Date now = *cal.date(2026, 6, 10, 8);
    double ours = 0, plain = 0;
    std::size_t days = 0;
    for (auto _ : state) {
        ++world.revision;
        auto start = std::chrono::steady_clock::now();
        const YearSpec spec = yearSpec(model, 1000, Appearance::light(), now);
        benchmark::DoNotOptimize(spec.months.size());
        ours += seconds(start);
        days = model.overviewContent().size();

        // Bucketing the same records by day.
        start = std::chrono::steady_clock::now();
        const std::vector<TaskCalendarEvent> events = world.store.events(yearInterval(now, cal), CalendarEventScope{});
        std::map<Date, std::vector<const void *>> buckets;
        for (const TaskCalendarEvent &e : events)
            for (Date day : calendarDays({cal.startOfDay(e.startDate), e.endDate}, cal))
                buckets[day].push_back(&e);
        for (const WorkSessionOut &s : world.planning.all)
            for (Date day : calendarDays({cal.startOfDay(s.startsAt), s.endsAt}, cal))
                buckets[day].push_back(&s);
        benchmark::DoNotOptimize(buckets.size());
        plain += seconds(start);
    }
    state.counters["days"] = double(days);
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_CalendarYearOverview)->Unit(benchmark::kMillisecond)->Iterations(5);

struct PageShowing {
    double seconds = 0;
    double changes = 0;
};

// The page hidden, then shown: its reload, the changes the widgets hear and the first paint of
// the grid and of the header's visible part (a scroll area shows the header's top). The median
// of several showings.
PageShowing showCalendarPage(int taskCount)
{
    World world;
    const Date monday = *cal.date(2026, 6, 8);
    // Ten weeks of due dates, as a large account spreads them: a tenth in the week shown.
    world.fill(monday.addingSeconds(-4 * 7 * 86400.0), 70, 300, 60, 0);
    std::mt19937 rng(7);
    for (int i = 0; i < taskCount; ++i) {
        TaskOut t;
        t.id = QStringLiteral("task-%1").arg(i);
        t.title = QStringLiteral("Plan the review of item %1").arg(i);
        t.dueAt = monday.addingSeconds(-4 * 7 * 86400.0 + double(rng() % 70) * 86400 + double(rng() % 96) * 900);
        world.tasks.push_back(t);
    }
    world.store.announces = true;
    world.planning.announces = true;
    int changes = 0;
    TasksCalendarModel model(world.environment());
    model.setStandalone(true);
    model.setAnchorDate(*cal.date(2026, 6, 10, 12));
    model.setSources(&world.store, nullptr, &world.planning);
    model.setTasks(world.tasks);
    TimeGridCanvas canvas(model);
    canvas.now = [] { return *cal.date(2026, 6, 10, 8); };
    canvas.resize(54 + 7 * 160, 1152);
    TimeGridHeader header(model, canvas);
    header.resize(54 + 7 * 160, header.sizeHint().height());
    QImage grid(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    const QRect headerShown(0, 0, header.width(), std::min(header.height(), 300));
    QImage top(headerShown.size(), QImage::Format_ARGB32_Premultiplied);
    QObject::connect(&model, &TasksCalendarModel::changed, [&] { ++changes; });
    std::vector<double> times;
    int heard = 0;
    for (int round = 0; round < 5; ++round) {
        model.setHostActive(false);
        ++world.revision;
        changes = 0;
        const auto start = std::chrono::steady_clock::now();
        model.setHostActive(true);
        canvas.render(&grid);
        header.render(&top, QPoint(), QRegion(headerShown));
        times.push_back(seconds(start));
        heard = changes;
    }
    std::sort(times.begin(), times.end());
    return PageShowing{times[times.size() / 2], double(heard)};
}

void BM_CalendarPageShown(benchmark::State &state)
{
    PageShowing small, large;
    for (auto _ : state) {
        small = showCalendarPage(1000);
        large = showCalendarPage(10000);
    }
    state.counters["shown_ms_1k"] = small.seconds * 1000;
    state.counters["shown_ms_10k"] = large.seconds * 1000;
    // The hold grows with the week's due tasks, which the grid lists; bar: under 50 ms at 10k.
    state.counters["shown_vs_1k"] = large.seconds / small.seconds;
    // Changes the widgets heard for one showing (bar: 1; each rebuilds the grid).
    state.counters["changes_heard"] = large.changes;
}
BENCHMARK(BM_CalendarPageShown)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
