#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/App/ToolbarSearchAnchor.h"
#include "Ostrel/QuickOpen/QuickOpenPalette.h"
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"

#include "bench/BenchBars.h"
#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTimer>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <random>

// Opening the palette over an account's read cache (tasks, notes and meetings as the service last
// sent them), the service answering at once. The large account (10,000 tasks, 5,000 notes, 2,000
// meetings) against the small one (1,000 / 500 / 200) in the same run.

namespace {

using namespace ostrel;

QByteArray tasksJSON(int count)
{
    std::mt19937 rng(66);
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":"T%1","title":"Task %1 review budget","list_id":%2,"done":%3,"tags":["work"],)"
                              R"("detail_md":"Some detail about task %1","sort_order":%1,"created_at":"2026-01-05T10:00:00Z",)"
                              R"("updated_at":"2026-01-05T10:00:00Z"})")
                   .arg(i)
                   .arg(1 + i % 20)
                   .arg(rng() % 5 == 0 ? QStringLiteral("true") : QStringLiteral("false"))
                   .toUtf8();
    }
    return out + "]";
}

QByteArray notesJSON(int count)
{
    QByteArray out = "[";
    const QString body = QString(QStringLiteral("Lorem ipsum dolor sit amet. ")).repeated(40);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":"n%1","title":"Note %1 planning","body_md":"%2","snippet":"Lorem ipsum",)"
                              R"("tags":[],"category_ids":["c%3"],"created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z"})")
                   .arg(i)
                   .arg(body)
                   .arg(i % 50)
                   .toUtf8();
    }
    return out + "]";
}

QByteArray meetingsJSON(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":"m%1","title":"Meeting %1 sync","status":"done","created_at":"2026-01-05T10:00:00Z"})")
                   .arg(i)
                   .toUtf8();
    }
    return out + "]";
}

struct Account {
    QTemporaryDir folder;
    ReadCache cache{folder.path() + QStringLiteral("/read-cache")};
    UserDefaults defaults{folder.path() + QStringLiteral("/defaults.json")};
    std::vector<QString> files;

    // Items of the local corpus: every note and meeting, the open tasks.
    std::size_t itemCount = 0;

    Account(int tasks, int notes, int meetings)
    {
        const QString all = QStringLiteral("all");
        cache.write(tasksJSON(tasks), ReadCache::Kind::tasks, all);
        cache.write(notesJSON(notes), ReadCache::Kind::notes, all);
        cache.write(meetingsJSON(meetings), ReadCache::Kind::meetings, all);
        for (const ReadCache::Kind kind : {ReadCache::Kind::tasks, ReadCache::Kind::notes, ReadCache::Kind::meetings})
            files.push_back(cache.path(kind, all));
        const auto open = list<TaskOut>(ReadCache::Kind::tasks);
        itemCount = std::size_t(notes + meetings)
                    + std::size_t(std::count_if(open.begin(), open.end(), [](const TaskOut &t) { return !t.done; }));
    }

    template <typename T> std::vector<T> list(ReadCache::Kind kind)
    {
        return cache.readList<T>(kind, QStringLiteral("all")).value_or(std::vector<T>{});
    }

    QuickOpenPalette::Ports ports()
    {
        QuickOpenPalette::Ports p;
        p.scope = [] { return std::optional<QString>(QStringLiteral("acct")); };
        p.updatesAvailable = [] { return false; };
        p.cachedNotes = [this] { return list<NoteOut>(ReadCache::Kind::notes); };
        p.cachedMeetings = [this] { return list<MeetingOut>(ReadCache::Kind::meetings); };
        p.cachedTasks = [this] { return list<TaskOut>(ReadCache::Kind::tasks); };
        p.cacheStamp = [this] {
            QString stamp;
            for (const ReadCache::Kind kind : {ReadCache::Kind::notes, ReadCache::Kind::meetings, ReadCache::Kind::tasks})
                stamp += QStringLiteral("%1.%2;").arg(cache.revision(kind).generation).arg(cache.revision(kind).version);
            return stamp;
        };
        // The service answers at once with what the cache holds.
        p.notes = [this]() -> QCoro::Task<std::vector<NoteOut>> { co_return list<NoteOut>(ReadCache::Kind::notes); };
        p.meetings = [this]() -> QCoro::Task<std::vector<MeetingOut>> { co_return list<MeetingOut>(ReadCache::Kind::meetings); };
        p.tasks = [this]() -> QCoro::Task<std::vector<TaskOut>> { co_return list<TaskOut>(ReadCache::Kind::tasks); };
        p.searchNotes = [](QString) -> QCoro::Task<std::vector<NoteOut>> { co_return std::vector<NoteOut>{}; };
        p.searchMeetings = [](QString) -> QCoro::Task<std::vector<MeetingOut>> { co_return std::vector<MeetingOut>{}; };
        p.searchTasks = [](QString) -> QCoro::Task<std::vector<TaskOut>> { co_return std::vector<TaskOut>{}; };
        p.calendarEvents = []() -> QCoro::Task<std::vector<calendar::TaskCalendarEvent>> {
            co_return std::vector<calendar::TaskCalendarEvent>{};
        };
        p.note = [](QString) -> QCoro::Task<NoteOut> { throw std::runtime_error("missing"); };
        p.meeting = [](QString) -> QCoro::Task<MeetingOut> { throw std::runtime_error("missing"); };
        p.tasksOfList = [](std::int64_t) -> QCoro::Task<std::vector<TaskOut>> { co_return std::vector<TaskOut>{}; };
        return p;
    }

    // The program's ports with a service that answers two letters with a handful of tasks, so the
    // next letter empties hits, after a short search pause: a letter goes in before the answer does,
    // as in the program.
    QuickOpenPalette::Ports answeringPorts()
    {
        QuickOpenPalette::Ports p = offThreadPorts();
        auto found = list<TaskOut>(ReadCache::Kind::tasks);
        found.resize(std::min<std::size_t>(found.size(), 8));
        p.searchTasks = [found](QString) -> QCoro::Task<std::vector<TaskOut>> { co_return found; };
        p.sleep = [](int) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(2)); };
        return p;
    }

    // The program's ports: the cached lists decoded on a pool thread, by a cache object of that
    // thread's own, and the service's answers decoded there too, as the program's client does.
    QuickOpenPalette::Ports offThreadPorts()
    {
        QuickOpenPalette::Ports p = ports();
        // The decoding is named before it is awaited: a temporary in an awaited call is destroyed
        // twice by this compiler.
        const auto answered = [directory = cache.directory()](ReadCache::Kind kind, auto record) {
            using Record = decltype(record);
            return [directory, kind]() -> QCoro::Task<std::vector<Record>> {
                const auto decode = [directory, kind] {
                    return ReadCache(directory).readList<Record>(kind, QStringLiteral("all")).value_or(std::vector<Record>{});
                };
                co_return co_await offThread(decode);
            };
        };
        p.notes = answered(ReadCache::Kind::notes, NoteOut{});
        p.meetings = answered(ReadCache::Kind::meetings, MeetingOut{});
        p.tasks = answered(ReadCache::Kind::tasks, TaskOut{});
        p.cachedListsOffThread = [directory = cache.directory()]() -> QCoro::Task<QuickOpenPalette::Lists> {
            const auto decode = [directory] {
                ReadCache own(directory);
                const QString all = QStringLiteral("all");
                QuickOpenPalette::Lists lists;
                lists.notes = own.readList<NoteOut>(ReadCache::Kind::notes, all).value_or(std::vector<NoteOut>{});
                lists.meetings = own.readList<MeetingOut>(ReadCache::Kind::meetings, all).value_or(std::vector<MeetingOut>{});
                lists.tasks = own.readList<TaskOut>(ReadCache::Kind::tasks, all).value_or(std::vector<TaskOut>{});
                return lists;
            };
            co_return co_await offThread(decode);
        };
        return p;
    }

    // Seconds from the press to the settled palette, the fastest of a few closes and opens.
    double openSeconds(QuickOpenPalette &palette)
    {
        return bench::fastestSeconds(5, [&] {
            palette.setPresented(false);
            palette.setPresented(true);
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(palette.items().data());
        });
    }

    void plainRead()
    {
        qsizetype bytes = 0;
        for (const QString &path : files) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
};

} // namespace

// Closing and opening the palette again as the program does, over the large account's read cache
// (10,000 tasks, 5,000 notes, 2,000 meetings): the corpus prepared off the window's thread after
// start, every opening refreshing through the program's own ports (the cached lists, the calendar
// and the service's answer decoded and built into items on a pool thread). The window's thread
// takes only the press and each landing: the most processor time one turn of its event loop takes
// from the press until the refresh has landed, against a plain read of the cache's bytes on that
// thread (bar: <= 1, an opening reads and builds nothing on the window's thread). Processor time,
// not the wall clock: under the machine's load the thread is put off for milliseconds at a time
// whatever it runs. The least of a few openings each; the wall time until the refresh landed,
// and the same opening over ports that read and build on the window's thread, beside them.
static void BM_QuickOpenOpening(benchmark::State &state)
{
    Account small(1000, 500, 200);
    Account large(10000, 5000, 2000);
    struct Opening {
        double held = 1e9, longestTurn = 1e9, refreshed = 1e9;
        std::size_t items = 0;
    };
    const auto openings = [](Account &account) {
        QuickOpenPalette palette(account.offThreadPorts(), account.defaults);
        QElapsedTimer clock;
        clock.start();
        palette.prepareCorpus();
        while (palette.corpusBuilding() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        Opening best;
        // The first opening after the prepared corpus refreshes too; it counts as any other.
        for (int i = 0; i < 5; ++i) {
            palette.setPresented(false);
            QCoreApplication::processEvents();
            clock.restart();
            double turnStart = bench::threadSeconds();
            palette.setPresented(true);
            QCoreApplication::processEvents();
            const double held = bench::threadSeconds() - turnStart;
            double longest = held;
            while (palette.refreshing() && clock.elapsed() < 20000) {
                turnStart = bench::threadSeconds();
                QCoreApplication::processEvents();
                longest = std::max(longest, bench::threadSeconds() - turnStart);
            }
            best.held = std::min(best.held, held);
            best.longestTurn = std::min(best.longestTurn, longest);
            best.refreshed = std::min(best.refreshed, double(clock.nsecsElapsed()) / 1e9);
            best.items = palette.items().size();
        }
        return best;
    };
    // The same opening on ports that read and build on the window's thread: what an item build
    // costs where nothing moves it off (no bar; the program never opens this way).
    const auto inlineOpening = [](Account &account) {
        QuickOpenPalette palette(account.ports(), account.defaults);
        palette.setPresented(true);
        QCoreApplication::processEvents();
        return account.openSeconds(palette);
    };
    Opening smallOpening, largeOpening;
    double inlineOpen = 0;
    for (auto _ : state) {
        smallOpening = openings(small);
        largeOpening = openings(large);
        inlineOpen = inlineOpening(large);
    }
    const double plain = bench::fastestThreadSeconds(5, [&] { large.plainRead(); });
    state.counters["items_10k"] = double(largeOpening.items);
    state.counters["held_ms_10k"] = largeOpening.held * 1000.0;
    state.counters["longest_turn_ms_10k"] = largeOpening.longestTurn * 1000.0;
    state.counters["plain_read_ms_10k"] = plain * 1000.0;
    state.counters["refreshed_ms_1k"] = smallOpening.refreshed * 1000.0;
    state.counters["refreshed_ms_10k"] = largeOpening.refreshed * 1000.0;
    state.counters["inline_open_ms_10k"] = inlineOpen * 1000.0;
    // The refresh landed at 10k over 1k: how the pool's work grows with the account.
    state.counters["refreshed_vs_1k"] = largeOpening.refreshed / smallOpening.refreshed;
    state.counters["longest_turn_vs_1k"] = largeOpening.longestTurn / smallOpening.longestTurn;
    if (largeOpening.items < large.itemCount)
        state.SkipWithError("the opening's items never stood");
    bench::holdAtMost(state, "vs_plain_read", largeOpening.longestTurn / plain, 1.0);
}
BENCHMARK(BM_QuickOpenOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The first opening as the program makes it, the cached lists decoded off the window's thread:
// how long the press holds the window (the palette paints after it), how long until its rows
// stand and until the corpus is settled (the calendar's and the service's passes in), and the
// longest the window is held meanwhile, at 10,000 tasks against 1,000 in the same run.
static void BM_QuickOpenFirstOpeningOffThread(benchmark::State &state)
{
    Account small(1000, 500, 200);
    Account large(10000, 5000, 2000);
    struct Opening {
        double held = 0, rows = 0, settled = 0, longestHold = 0;
    };
    const auto firstOpening = [](Account &account) {
        Opening out;
        QuickOpenPalette palette(account.answeringPorts(), account.defaults);
        QElapsedTimer clock;
        clock.start();
        palette.setPresented(true);
        QCoreApplication::processEvents();
        out.held = double(clock.nsecsElapsed()) / 1e9;
        out.longestHold = out.held;
        while (!(palette.loaded() && palette.localCalendarLoaded()) && clock.elapsed() < 20000) {
            const qint64 before = clock.nsecsElapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const double now = double(clock.nsecsElapsed()) / 1e9;
            out.longestHold = std::max(out.longestHold, now - double(before) / 1e9);
            if (out.rows == 0 && !palette.items().empty())
                out.rows = now;
        }
        out.settled = double(clock.nsecsElapsed()) / 1e9;
        if (out.rows == 0)
            out.rows = out.settled;
        return out;
    };
    // As the program opens it: the corpus built off the window's thread after start (the build
    // waited out here, and the longest the window is held meanwhile), then the first opening.
    struct Prepared {
        Opening opening;
        double build = 0, longestBuildHold = 0;
    };
    const auto preparedOpening = [](Account &account) {
        Prepared out;
        QuickOpenPalette palette(account.answeringPorts(), account.defaults);
        QElapsedTimer clock;
        clock.start();
        palette.prepareCorpus();
        while (palette.corpusBuilding() && clock.elapsed() < 20000) {
            const qint64 before = clock.nsecsElapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            out.longestBuildHold = std::max(out.longestBuildHold, double(clock.nsecsElapsed() - before) / 1e9);
        }
        out.build = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        palette.setPresented(true);
        QCoreApplication::processEvents();
        out.opening.held = double(clock.nsecsElapsed()) / 1e9;
        // Rows stand when the corpus the opening matches against holds the account's items.
        while (!(palette.items().size() >= account.itemCount && palette.localCalendarLoaded()) && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        out.opening.rows = double(clock.nsecsElapsed()) / 1e9;
        while (!palette.loaded() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        out.opening.settled = double(clock.nsecsElapsed()) / 1e9;
        return out;
    };
    Opening smallOpening, largeOpening;
    Prepared smallPrepared, largePrepared;
    for (auto _ : state) {
        smallOpening = firstOpening(small);
        largeOpening = firstOpening(large);
        smallPrepared = preparedOpening(small);
        largePrepared = preparedOpening(large);
    }
    state.counters["prepared_rows_ms_1k"] = smallPrepared.opening.rows * 1000.0;
    state.counters["prepared_rows_ms_10k"] = largePrepared.opening.rows * 1000.0;
    state.counters["prepared_held_ms_10k"] = largePrepared.opening.held * 1000.0;
    state.counters["prepared_settled_ms_10k"] = largePrepared.opening.settled * 1000.0;
    state.counters["build_ms_10k"] = largePrepared.build * 1000.0;
    state.counters["build_longest_hold_ms_10k"] = largePrepared.longestBuildHold * 1000.0;
    // The first opening's rows at 10k over 1k, the corpus prepared after start (bar: near 1, the
    // opening reads and builds nothing); and over the opening that builds it then (bar: well under 1).
    state.counters["prepared_rows_vs_1k"] = largePrepared.opening.rows / smallPrepared.opening.rows;
    state.counters["prepared_rows_vs_unprepared"] = largePrepared.opening.rows / largeOpening.rows;
    state.counters["held_ms_1k"] = smallOpening.held * 1000.0;
    state.counters["held_ms_10k"] = largeOpening.held * 1000.0;
    state.counters["rows_ms_1k"] = smallOpening.rows * 1000.0;
    state.counters["rows_ms_10k"] = largeOpening.rows * 1000.0;
    state.counters["settled_ms_10k"] = largeOpening.settled * 1000.0;
    state.counters["longest_hold_ms_1k"] = smallOpening.longestHold * 1000.0;
    state.counters["longest_hold_ms_10k"] = largeOpening.longestHold * 1000.0;
    // The window's hold at 10k over 1k (bar: near 1, the hold does not grow with the account).
    state.counters["held_vs_1k"] = largeOpening.held / smallOpening.held;
}
BENCHMARK(BM_QuickOpenFirstOpeningOffThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

// One letter typed into the open palette's field, the corpus cached: how long the key holds the
// window (the letter paints within it), how long until the panel shows the letter's rows, and
// the palette's own ranking of the local corpus for it, at 10,000 tasks and 5,000 notes against
// 1,000 and 500 in the same run. Medians over several letters, each typed into an empty field.
static void BM_QuickOpenLetter(benchmark::State &state)
{
    Account small(1000, 500, 200);
    Account large(10000, 5000, 2000);
    struct Letter {
        double held = 0, shown = 0, ranked = 0, answered = 0, afterHits = 0, afterPass = 0, sameLetters = 0;
        int mergedAfterPass = 0;
    };
    const QString letters = QStringLiteral("trpbnsmk");
    const auto typed = [&](Account &account) {
        // The service's task list can be held back, so that a reopening's refreshed pass lands while
        // the service's hits show, as a slow list answer does in the program.
        struct Held {
            bool held = false, asked = false, answered = false;
            const QuickOpenProjection::Corpora *atAnswer = nullptr;
            QuickOpenPalette *palette = nullptr;
        };
        auto gate = std::make_shared<Held>();
        QuickOpenPalette::Ports ports = account.answeringPorts();
        ports.tasks = [gate, listTasks = ports.tasks]() -> QCoro::Task<std::vector<TaskOut>> {
            gate->asked = true;
            while (gate->held)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            auto listed = listTasks();
            auto tasks = co_await std::move(listed);
            gate->atAnswer = gate->palette->projection().sharedCorpora().get();
            gate->answered = true;
            co_return tasks;
        };
        QuickOpenPalette palette(std::move(ports), account.defaults);
        gate->palette = &palette;
        QElapsedTimer clock;
        clock.start();
        palette.prepareCorpus();
        while (palette.corpusBuilding() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QuickOpenPaletteView view(palette, 240, 520, 600);
        view.resize(520, 640);
        view.show();
        palette.setPresented(true);
        while (!palette.loaded() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        std::vector<double> held, shown, ranked, answered, afterHits, afterPass, sameLetters;
        int mergedAfterPass = 0;
        for (int round = 0; round < 3; ++round) {
            for (const QChar letter : letters) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - u'a'), Qt::NoModifier, QString(letter));
                clock.restart();
                QCoreApplication::sendEvent(view.field(), &press);
                held.push_back(double(clock.nsecsElapsed()) / 1e9);
                QCoreApplication::processEvents();
                shown.push_back(double(clock.nsecsElapsed()) / 1e9);
                benchmark::DoNotOptimize(view.findChild<QuickOpenRowButton *>());
                QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                QCoreApplication::sendEvent(view.field(), &erase);
                QCoreApplication::processEvents();
                // The same letter through the palette alone: the ranking and rows, no widgets.
                clock.restart();
                palette.setQuery(QString(letter));
                ranked.push_back(double(clock.nsecsElapsed()) / 1e9);
                benchmark::DoNotOptimize(palette.visibleRows().data());
                palette.setQuery(QString());
                QCoreApplication::processEvents();
                // The letters the letter after hits makes, typed with no hits before them.
                clock.restart();
                palette.setQuery(QString(letter) + QStringLiteral("a "));
                sameLetters.push_back(double(clock.nsecsElapsed()) / 1e9);
                benchmark::DoNotOptimize(palette.visibleRows().data());
                palette.setQuery(QString());
                while (palette.searching() && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QCoreApplication::processEvents();
                // Two letters; the service answers after the pause: the longest the window is held
                // while its answer goes in.
                palette.setQuery(QString(letter) + QLatin1Char('a'));
                double longest = 0;
                QElapsedTimer waited;
                waited.start();
                while (palette.searching() && waited.elapsed() < 20000) {
                    clock.restart();
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                    longest = std::max(longest, double(clock.nsecsElapsed()) / 1e9);
                }
                answered.push_back(longest);
                // A third letter after the hits: back to the corpus without them.
                clock.restart();
                palette.setQuery(QString(letter) + QStringLiteral("a "));
                afterHits.push_back(double(clock.nsecsElapsed()) / 1e9);
                benchmark::DoNotOptimize(palette.visibleRows().data());
                palette.setQuery(QString());
                while (palette.searching() && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QCoreApplication::processEvents();
                // Opened again (every opening refreshes), two letters typed while the service's task
                // list is held, the hits in, then the list: the third letter after that pass landed.
                palette.setPresented(false);
                *gate = Held{true, false, false, nullptr, &palette};
                palette.setPresented(true);
                clock.restart();
                while (!gate->asked && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                palette.setQuery(QString(letter) + QLatin1Char('a'));
                while (palette.searching() && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                gate->held = false;
                while (!(gate->answered && palette.projection().sharedCorpora().get() != gate->atAnswer)
                       && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                const int mergedBefore = palette.corporaMergedHere();
                clock.restart();
                palette.setQuery(QString(letter) + QStringLiteral("a "));
                afterPass.push_back(double(clock.nsecsElapsed()) / 1e9);
                benchmark::DoNotOptimize(palette.visibleRows().data());
                mergedAfterPass += palette.corporaMergedHere() - mergedBefore;
                palette.setQuery(QString());
                while (palette.searching() && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QCoreApplication::processEvents();
            }
        }
        return Letter{median(held),      median(shown),     median(ranked),  median(answered),
                      median(afterHits), median(afterPass), median(sameLetters), mergedAfterPass};
    };
    Letter smallLetter, largeLetter;
    for (auto _ : state) {
        smallLetter = typed(small);
        largeLetter = typed(large);
    }
    state.counters["held_ms_1k"] = smallLetter.held * 1000.0;
    state.counters["held_ms_10k"] = largeLetter.held * 1000.0;
    state.counters["shown_ms_1k"] = smallLetter.shown * 1000.0;
    state.counters["shown_ms_10k"] = largeLetter.shown * 1000.0;
    state.counters["ranked_ms_1k"] = smallLetter.ranked * 1000.0;
    state.counters["ranked_ms_10k"] = largeLetter.ranked * 1000.0;
    // A letter's rows on screen at 10k over 1k (bar: <= 2, and under 50 ms at 10k); the ranking
    // alone likewise.
    state.counters["answered_ms_1k"] = smallLetter.answered * 1000.0;
    state.counters["answered_ms_10k"] = largeLetter.answered * 1000.0;
    state.counters["after_hits_ms_1k"] = smallLetter.afterHits * 1000.0;
    state.counters["after_hits_ms_10k"] = largeLetter.afterHits * 1000.0;
    // The letter after the service's hits (the kept corpora go back in without a copy, and the rows
    // are ranked once, over them) against the same letters typed with no hits before them, at 10k
    // (bar: <= 1.5), and over 1k; the answer's longest hold at 10k over 1k (bar: near 1, its
    // corpora are built off the window's thread). Against one letter (no bar) it also measures how
    // much more a two-letter query costs to rank than a one-letter one, which no hit changes: a
    // letter found early in most titles against two letters that most titles lack.
    state.counters["same_letters_ms_10k"] = largeLetter.sameLetters * 1000.0;
    state.counters["after_hits_vs_one_letter"] = largeLetter.afterHits / largeLetter.ranked;
    bench::holdAtMost(state, "after_hits_vs_letter", largeLetter.afterHits / largeLetter.sameLetters, 1.5);
    // The same letter once the service's list answer landed while the hits showed, against the
    // letter after hits with no pass under them (bar: <= 1.2, the pass leaves the kept corpora
    // current; nothing merged on the window's thread), and over 1k.
    state.counters["after_pass_ms_1k"] = smallLetter.afterPass * 1000.0;
    state.counters["after_pass_ms_10k"] = largeLetter.afterPass * 1000.0;
    state.counters["after_pass_vs_after_hits"] = largeLetter.afterPass / largeLetter.afterHits;
    state.counters["after_pass_vs_1k"] = largeLetter.afterPass / smallLetter.afterPass;
    state.counters["after_pass_merged_here"] = double(largeLetter.mergedAfterPass + smallLetter.mergedAfterPass);
    state.counters["after_hits_vs_1k"] = largeLetter.afterHits / smallLetter.afterHits;
    state.counters["answered_vs_1k"] = largeLetter.answered / smallLetter.answered;
    state.counters["shown_vs_1k"] = largeLetter.shown / smallLetter.shown;
    state.counters["ranked_vs_1k"] = largeLetter.ranked / smallLetter.ranked;
}
BENCHMARK(BM_QuickOpenLetter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

namespace {

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

// Heap a closed palette keeps once the program has prepared its corpus over the large account
// (10,000 tasks, 5,000 notes, 2,000 meetings, a few hundred calendar events), against the heap
// of the decoded records it was built from: `held_over_records` (the corpus and its items only,
// well under 1; the records kept beside them, over 1).
static void BM_QuickOpenHeldWhileClosed(benchmark::State &state)
{
    Account large(10000, 5000, 2000);
    std::vector<calendar::TaskCalendarEvent> events(400);
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].id = QStringLiteral("mac:%1").arg(i);
        events[i].title = QStringLiteral("Event %1 planning").arg(i);
        events[i].sourceName = QStringLiteral("Work");
        events[i].startDate = Date::now().addingSeconds(3600.0 * double(i));
        events[i].endDate = events[i].startDate.addingSeconds(1800);
    }
    QuickOpenPalette::Ports ports = large.offThreadPorts();
    ports.calendarEvents = [events]() -> QCoro::Task<std::vector<calendar::TaskCalendarEvent>> { co_return events; };
    double held = 0, records = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        malloc_trim(0);
        std::size_t before = heapInUse();
        {
            auto palette = std::make_unique<QuickOpenPalette>(ports, large.defaults);
            palette->prepareCorpus();
            QElapsedTimer clock;
            clock.start();
            while (palette->corpusBuilding() && clock.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents();
            items = palette->items().size();
            held += double(heapInUse() - before);
        }
        QCoreApplication::processEvents();
        malloc_trim(0);
        before = heapInUse();
        {
            QuickOpenPalette::Lists lists;
            lists.notes = large.list<NoteOut>(ReadCache::Kind::notes);
            lists.meetings = large.list<MeetingOut>(ReadCache::Kind::meetings);
            lists.tasks = large.list<TaskOut>(ReadCache::Kind::tasks);
            const auto kept = events;
            records += double(heapInUse() - before);
            benchmark::DoNotOptimize(lists.tasks.data());
            benchmark::DoNotOptimize(kept.data());
        }
    }
    state.counters["items"] = double(items);
    state.counters["held_mb"] = held / double(state.iterations()) / 1e6;
    state.counters["records_mb"] = records / double(state.iterations()) / 1e6;
    state.counters["held_over_records"] = held / records;
}
BENCHMARK(BM_QuickOpenHeldWhileClosed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A letter typed into the palette as the window holds it: in the toolbar's overlay over a page of
// rows, the overlay's shadow under the panel, from the key to the frame painted, at 10,000 tasks
// and 5,000 notes; against the same letters with the overlay casting no shadow, in the same run.
// `with_shadow_vs_without`: ~1.2 with the shadow's blur made once; redone on every letter it read 1.5-1.6.
static void BM_QuickOpenLetterInTheWindow(benchmark::State &state)
{
    Account large(10000, 5000, 2000);
    const QString letters = QStringLiteral("trpbnsmk");
    int pictures = 0, draws = 0;
    const auto typed = [&](bool shadow) {
        QuickOpenPalette palette(large.answeringPorts(), large.defaults);
        QElapsedTimer clock;
        clock.start();
        palette.prepareCorpus();
        while (palette.corpusBuilding() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QWidget window;
        window.resize(1200, 800);
        // The page under the panel: rows painted wherever the panel's region is painted again.
        auto *page = new QListWidget(&window);
        page->setGeometry(0, 60, 1200, 740);
        for (int row = 0; row < 400; ++row)
            page->addItem(QStringLiteral("Task %1 review budget and planning for the quarter").arg(row));
        QuickOpenPaletteView *view = nullptr;
        auto *anchor = new app::ToolbarSearchAnchor([&](int resting, int expanded, int available) -> QWidget * {
            view = new QuickOpenPaletteView(palette, resting, expanded, available);
            return view;
        }, &window);
        anchor->setContentLook([shadow](QWidget *content) {
            app::ToolbarSearchAnchor::ContentLook look;
            if (const auto *v = qobject_cast<QuickOpenPaletteView *>(content))
                look = {v->cornerRadius(), shadow ? v->shadowOpacity() : 0.0, v->reveal().isRunning(), v->paintsOpaque()};
            return look;
        });
        anchor->setGeometry(400, 14, 400, 32);
        QObject::connect(anchor, &app::ToolbarSearchAnchor::presentedChanged, &palette, &QuickOpenPalette::setPresented);
        QObject::connect(&palette, &QuickOpenPalette::presentedChanged, anchor, &app::ToolbarSearchAnchor::setPresented);
        QObject::connect(&palette, &QuickOpenPalette::stateChanged, anchor, &app::ToolbarSearchAnchor::refreshContent);
        window.show();
        QCoreApplication::processEvents();
        if (!view)
            return 0.0;
        QObject::connect(view, &QuickOpenPaletteView::revealStepped, anchor, &app::ToolbarSearchAnchor::refreshContent);
        anchor->setPresented(true);
        clock.restart();
        while ((!palette.loaded() || view->reveal().isRunning()) && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        const int picturesBefore = anchor->shadowPicturesMade();
        const int drawsBefore = anchor->shadowDraws();
        std::vector<double> shown;
        for (int round = 0; round < 3; ++round) {
            for (const QChar letter : letters) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - u'a'), Qt::NoModifier, QString(letter));
                clock.restart();
                QCoreApplication::sendEvent(view->field(), &press);
                // The queued render of the rows, then the frame it asked for.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                shown.push_back(double(clock.nsecsElapsed()) / 1e9);
                QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                QCoreApplication::sendEvent(view->field(), &erase);
                while (palette.searching() && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QCoreApplication::processEvents();
            }
        }
        pictures = anchor->shadowPicturesMade() - picturesBefore;
        draws = anchor->shadowDraws() - drawsBefore;
        return median(shown);
    };
    double with = 0, without = 0;
    int picturesWhileTyping = 0, drawsWhileTyping = 0;
    // The first pass fills the process's caches (glyphs, icon pictures, the allocator): run once
    // unmeasured, so that neither side of the ratio pays for them.
    typed(false);
    for (auto _ : state) {
        with = typed(true);
        picturesWhileTyping = pictures;
        drawsWhileTyping = draws;
        without = typed(false);
    }
    state.counters["letter_ms_10k"] = with * 1000.0;
    state.counters["letter_without_shadow_ms_10k"] = without * 1000.0;
    state.counters["with_shadow_vs_without"] = with / without;
    // The shadow's blurred pictures made over the 48 keys typed (bar: 0 once open).
    state.counters["shadow_pictures_typing"] = double(picturesWhileTyping);
    // How often the shadow drew anything over those keys: not under the rows (the panel's opaque
    // middle), but each change of the panel's height repaints the overlay around it.
    state.counters["shadow_draws_typing"] = double(drawsWhileTyping);
}
BENCHMARK(BM_QuickOpenLetterInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The palette's warm-up over a large account's cached lists (10,000 tasks, 5,000 notes, 2,000
// meetings), as the program wires it: the time the window's thread spends in the read before it
// goes away, against reading the same three files plainly, measured in the same run.
static void BM_QuickOpenWarmReadHoldsTheWindow(benchmark::State &state)
{
    QTemporaryDir home;
    qputenv("OSTREL_SUPPORT_DIR", QFile::encodeName(home.filePath(QStringLiteral("support"))));
    ReadCache &cache = ReadCache::shared();
    // Never written outside this run's own folder.
    if (!cache.directory().startsWith(home.path())) {
        state.SkipWithError("the shared read cache was made before this bench");
        return;
    }
    const QString all = QStringLiteral("all");
    cache.write(tasksJSON(10000), ReadCache::Kind::tasks, all);
    cache.write(notesJSON(5000), ReadCache::Kind::notes, all);
    cache.write(meetingsJSON(2000), ReadCache::Kind::meetings, all);
    const QuickOpenPalette::Ports ports = app::quickOpenPorts({});
    double held = 1e9, plain = 1e9;
    std::size_t tasks = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The read runs on this thread until it first waits.
        QCoro::Task<QuickOpenPalette::Lists> read = ports.cachedListsOffThread();
        held = std::min(held, clock.nsecsElapsed() / 1e9);
        tasks = runTask(std::move(read)).tasks.size();
        plain = std::min(plain, bench::fastestSeconds(1, [&] {
            for (const ReadCache::Kind kind : {ReadCache::Kind::tasks, ReadCache::Kind::notes, ReadCache::Kind::meetings}) {
                QByteArray bytes;
                readWholeFile(cache.path(kind, all), bytes);
                benchmark::DoNotOptimize(bytes.size());
            }
        }));
    }
    if (tasks != 10000)
        state.SkipWithError("the warm-up did not read the cached tasks");
    for (const ReadCache::Kind kind : {ReadCache::Kind::tasks, ReadCache::Kind::notes, ReadCache::Kind::meetings})
        cache.remove(kind, all);
    state.counters["window_held_ms"] = held * 1000.0;
    state.counters["plain_read_ms"] = plain * 1000.0;
    // The window's share over the plain read (bar: <= 0.25; about 1 with the files read on the
    // window's thread).
    bench::holdAtMost(state, "ratio", held / plain, 0.25);
}
BENCHMARK(BM_QuickOpenWarmReadHoldsTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
