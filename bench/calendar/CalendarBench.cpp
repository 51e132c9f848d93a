// A week of 2,000 timed events, 400 planned sessions and 5,000 tasks: gathering, layout, the
// grid's spec and an offscreen paint of the canvas, against painting the same blocks and titles
// in a plain QPainter loop. A year of 20,000 events and 3,000 sessions: overview content and the
// year's spec, against bucketing the same records by day. Both report `ratio`. The Calendar
// page shown over 10,000 tasks against 1,000: the window's hold from showing to the painted grid
// and header, and how many changes the widgets heard. The page in a window: each turn of the
// event loop after it is brought back, and the frames of the requested day's fading flash against
// a repaint of the whole week. The Calendar page made and shown the first time, as the window
// does on the first visit: the longest turn of the event loop until it is quiet, at 10,000 tasks
// against 1,000, and the grid's layouts made before its first frame.

#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// The page keeps its choices in the program's defaults and caches: never the runner's own.
[[maybe_unused]] const bool privateFolders = [] {
    static QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8() + '/' + name);
    return true;
}();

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
    QCoro::Task<> load(const DateInterval &, const CalendarEventScope &, bool, CancellationToken = {}) override { co_return; }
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
    QCoro::Task<> loadSessions(bool) override { co_return; }
    void reset() override {}
    void refreshCapabilityInBackground(bool) override {}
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

    // Ten weeks of due dates around the week of 8 June, as a large account spreads them: a tenth
    // in the week shown.
    void fillLargeAccount(int taskCount)
    {
        const Date monday = *cal.date(2026, 6, 8);
        fill(monday.addingSeconds(-4 * 7 * 86400.0), 70, 300, 60, 0);
        std::mt19937 rng(7);
        for (int i = 0; i < taskCount; ++i) {
            TaskOut t;
            t.id = QStringLiteral("task-%1").arg(i);
            t.title = QStringLiteral("Plan the review of item %1").arg(i);
            t.dueAt = monday.addingSeconds(-4 * 7 * 86400.0 + double(rng() % 70) * 86400 + double(rng() % 96) * 900);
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
    world.fillLargeAccount(taskCount);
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

// Paints of one widget: each paint's cost and the area it was asked to cover.
struct PaintMeter : QObject {
    double seconds = 0;
    double area = 0;
    int paints = 0;
    void reset()
    {
        seconds = area = 0;
        paints = 0;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
            area += double(r.width()) * r.height();
        ++paints;
        const auto start = std::chrono::steady_clock::now();
        // Handled here, past the filters, so that the paint itself is what is timed.
        watched->event(event);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return true;
    }
};

// The Calendar page in a window beside another section, over a large account: a week of events
// and sessions and ten weeks of due tasks.
struct PageWindow {
    World world;
    std::unique_ptr<TasksCalendarModel> model;
    QStackedWidget window;
    QWidget *other = nullptr;
    TasksCalendarView *view = nullptr;

    explicit PageWindow(int taskCount)
    {
        world.fillLargeAccount(taskCount);
        world.store.announces = true;
        world.planning.announces = true;
        model = std::make_unique<TasksCalendarModel>(world.environment());
        model->setStandalone(true);
        model->setAnchorDate(*cal.date(2026, 6, 10, 12));
        model->setSources(&world.store, nullptr, &world.planning);
        model->setTasks(world.tasks);
        model->setAppActive(true);
        other = new QWidget(&window);
        view = new TasksCalendarView(*model, &window);
        view->setClock([] { return *cal.date(2026, 6, 10, 8); });
        window.addWidget(other);
        window.addWidget(view);
        window.setCurrentWidget(view);
        window.resize(1280, 820);
        window.show();
        model->setHostActive(true);
        settle();
    }
    static void settle(int ms = 150)
    {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The part of the grid in view.
    QRect shownGrid() const { return view->canvas()->visibleRegion().boundingRect(); }
};

struct Turns {
    std::vector<double> turnMs;     // per turn index, the median over the showings
    std::vector<double> maxMs;      // per turn index, the longest
    std::vector<double> gridShare;  // per turn index, the median share of the shown grid painted
    double rebuildsPerShowing = 0;
};

// Another section in front, the page's data changed meanwhile, the page brought back: the turns
// of the event loop from the switch until the page is quiet, over several showings.
Turns pageTurns(int taskCount, int showings, std::size_t turns)
{
    PageWindow page(taskCount);
    PaintMeter grid;
    page.view->canvas()->installEventFilter(&grid);
    std::vector<std::vector<double>> times(turns), shares(turns);
    const double shown = std::max(1, page.shownGrid().width() * page.shownGrid().height());
    const int rebuildsBefore = page.view->canvas()->rebuilds();
    for (int showing = 0; showing < showings; ++showing) {
        page.model->setHostActive(false);
        page.window.setCurrentWidget(page.other);
        PageWindow::settle();
        ++page.world.revision;
        // Due tasks edited elsewhere while away: one moved within the week shown.
        page.world.tasks[std::size_t(showing)].dueAt = *cal.date(2026, 6, 9 + showing % 5, 9 + showing % 8);
        page.model->setTasks(page.world.tasks);
        // The first turn counts from the switch itself.
        auto start = std::chrono::steady_clock::now();
        page.window.setCurrentWidget(page.view);
        page.model->setHostActive(true);
        for (std::size_t turn = 0; turn < turns; ++turn) {
            grid.area = 0;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const auto end = std::chrono::steady_clock::now();
            times[turn].push_back(std::chrono::duration<double, std::milli>(end - start).count());
            shares[turn].push_back(grid.area / shown);
            start = std::chrono::steady_clock::now();
        }
        PageWindow::settle();
    }
    page.view->canvas()->removeEventFilter(&grid);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Turns out;
    for (std::size_t turn = 0; turn < turns; ++turn) {
        out.turnMs.push_back(median(times[turn]));
        out.maxMs.push_back(*std::max_element(times[turn].begin(), times[turn].end()));
        out.gridShare.push_back(median(shares[turn]));
    }
    out.rebuildsPerShowing = double(page.view->canvas()->rebuilds() - rebuildsBefore) / showings;
    return out;
}

void BM_CalendarPageTurns(benchmark::State &state)
{
    Turns small, large;
    for (auto _ : state) {
        small = pageTurns(1000, 7, 4);
        large = pageTurns(10000, 7, 4);
    }
    for (std::size_t turn = 0; turn < large.turnMs.size(); ++turn) {
        const std::string n = std::to_string(turn + 1);
        state.counters["turn" + n + "_ms_10k"] = large.turnMs[turn];
        state.counters["turn" + n + "_max_ms_10k"] = large.maxMs[turn];
        // How much of the grid in view the turn painted (1: all of it).
        state.counters["turn" + n + "_grid_share"] = large.gridShare[turn];
    }
    state.counters["turn2_vs_1k"] = large.turnMs[1] / small.turnMs[1];
    // The grid's layouts for one showing; the change made while away needs one.
    state.counters["layouts_per_showing"] = large.rebuildsPerShowing;
}
BENCHMARK(BM_CalendarPageTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The requested day's flash fading on the page at 10,000 tasks: each frame's paint of the grid,
// against a repaint of the whole week in view, in the same window.
void BM_CalendarDayFlashFrames(benchmark::State &state)
{
    PageWindow page(10000);
    CalendarDayHighlight &flash = page.model->dayHighlight();
    flash.setTiming(20, 250);
    TimeGridCanvas &canvas = *page.view->canvas();
    PaintMeter grid;
    canvas.installEventFilter(&grid);
    double frameSeconds = 0, frameArea = 0, weekSeconds = 0, weekArea = 0;
    int frames = 0, weeks = 0;
    for (auto _ : state) {
        grid.reset();
        page.model->requestDayHighlight();
        PageWindow::settle(400);
        if (flash.opacity() != 0 || grid.paints == 0) {
            state.SkipWithError("the flash never faded on the grid");
            break;
        }
        frames += grid.paints;
        frameSeconds += grid.seconds;
        frameArea += grid.area;
        // The whole week in view, painted as often as the fade's frames.
        const int paints = grid.paints;
        grid.reset();
        for (int i = 0; i < paints; ++i) {
            canvas.update();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        weeks += grid.paints;
        weekSeconds += grid.seconds;
        weekArea += grid.area;
    }
    canvas.removeEventFilter(&grid);
    if (frames == 0 || weeks == 0)
        return;
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["frame_ms"] = 1000 * frameSeconds / frames;
    state.counters["week_ms"] = 1000 * weekSeconds / weeks;
    // A frame's paint over a whole week's (bar: near one day's share of the week, never near 1).
    state.counters["frame_vs_week"] = (frameSeconds / frames) / (weekSeconds / weeks);
    state.counters["frame_area_vs_week"] = (frameArea / frames) / (weekArea / weeks);
}
BENCHMARK(BM_CalendarDayFlashFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

struct FirstOpen {
    double longestMs = 0;
    int layoutsBeforeFrame = 0;
    // Layouts of the grid made for the turn in which tasks, sessions and events land together.
    int layoutsForLanding = 0;
};

// The window shows another section; the page is made and put in front in one turn, as a key
// press does; its tasks land a few turns later, as the cached rows read off the window's thread
// do. The longest turn from the key until the page has been quiet for a while.
FirstOpen firstOpen(int taskCount)
{
    World world;
    world.fillLargeAccount(taskCount);
    QStackedWidget window;
    auto *other = new QWidget(&window);
    window.addWidget(other);
    window.resize(1280, 820);
    window.show();
    PageWindow::settle();
    TasksCalendarModel::Environment environment = world.environment();
    // Nothing reaches for a service.
    environment.signedIn = [] { return false; };
    FirstOpen out;
    CalendarPage *page = nullptr;
    int layoutsAtFrame = -1;
    struct FirstFrame : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && seen)
                std::exchange(seen, nullptr)();
            return false;
        }
    } frame;
    QElapsedTimer turn;
    turn.start();
    page = new CalendarPage(std::move(environment));
    // Sessions and events that say so in the turn the tasks land, as the program's do.
    page->model().setSources(&world.store, nullptr, &world.planning);
    TimeGridCanvas *canvas = page->findChild<TimeGridCanvas *>();
    frame.seen = [&] { layoutsAtFrame = canvas->rebuilds(); };
    canvas->installEventFilter(&frame);
    window.addWidget(page);
    window.setCurrentWidget(page);
    int layoutsAtLanding = -1;
    QTimer::singleShot(30, page, [&] {
        layoutsAtLanding = canvas->rebuilds();
        page->model().setTasks(world.tasks);
        Q_EMIT world.planning.changed();
        Q_EMIT world.store.changed();
    });
    out.longestMs = double(turn.nsecsElapsed()) / 1e6;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 400) {
        turn.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = double(turn.nsecsElapsed()) / 1e6;
        out.longestMs = std::max(out.longestMs, ms);
        if (ms > 1)
            quiet.restart();
    }
    canvas->removeEventFilter(&frame);
    out.layoutsBeforeFrame = layoutsAtFrame;
    out.layoutsForLanding = layoutsAtLanding < 0 ? -1 : canvas->rebuilds() - layoutsAtLanding;
    return out;
}

void BM_CalendarPageFirstOpen(benchmark::State &state)
{
    std::vector<double> small, large;
    int layouts = 0;
    int landing = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            small.push_back(firstOpen(1000).longestMs);
            const FirstOpen opened = firstOpen(10000);
            large.push_back(opened.longestMs);
            layouts = opened.layoutsBeforeFrame;
            landing = opened.layoutsForLanding;
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["longest_turn_ms_1k"] = median(small);
    state.counters["longest_turn_ms_10k"] = median(large);
    // The window's longest hold over the same first open at 1k (bar: near 1; the page's own making
    // does not grow with the tasks).
    state.counters["longest_vs_1k"] = median(large) / median(small);
    // Layouts of the grid before its first frame (bar: 1; the page is made inactive).
    state.counters["layouts_before_first_frame"] = layouts;
    // Layouts for tasks, sessions and events landing in one turn (bar: 1, not one per change).
    state.counters["layouts_for_landing"] = landing;
}
BENCHMARK(BM_CalendarPageFirstOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
