// The tasks section's reads alone, over a fake read port and a page of plain values: which answers
// are shown, which are dropped, and what the cache stands in for when the service fails.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskRecordPool.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadRefresh.h"
#include "Ostrel/Design/SmallViews.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ServerError.h"
#include "TaskFixtures.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

using namespace ostrel;
using namespace ostrel::test;

namespace {

std::exception_ptr readSeamOffline()
{
    return std::make_exception_ptr(ServerError::connectivity(std::make_exception_ptr(URLError(URLError::timedOut))));
}

// The read cache and the service over memory; a held fetch waits until `release()`.
struct ReadSeamService {
    std::map<QString, std::vector<TaskOut>> cached;
    std::optional<std::vector<TaskListOut>> cachedLists;
    std::map<QString, std::vector<TaskOut>> rows;
    std::vector<TaskListOut> lists;
    std::exception_ptr failure;
    bool hold = false;
    // Each answer is stored as the service's client stores it.
    bool storesAnswers = false;
    std::shared_ptr<QTimer> gate = std::make_shared<QTimer>();
    QStringList fetched;
    int listFetches = 0;
    // The client's own cancellation of a row read: `staleReads` of them after a local change
    // (the outbox's revision moves), `plainCancels` with nothing changed.
    int staleReads = 0;
    int plainCancels = 0;
    std::int64_t revision = 0;
    // Answers of list reads during which the outbox's revision moved, first to last.
    std::vector<std::vector<TaskListOut>> listsWhileDelivering;
    std::map<QString, int> cachedReads;
    // The waits for a task's notes to be saved, and a wait held until `releaseSave()`.
    QStringList saveWaits;
    bool holdSave = false;
    std::shared_ptr<QTimer> saveGate = std::make_shared<QTimer>();

    void releaseSave()
    {
        saveGate->start(0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    void release()
    {
        gate->start(0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    TaskReadPort port()
    {
        gate->setSingleShot(true);
        TaskReadPort p;
        p.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        p.now = [] { return at(2026, 3, 10, 12); };
        p.cachedRows = [this](const QString &key) -> std::optional<std::vector<TaskOut>> {
            ++cachedReads[key];
            const auto it = cached.find(key);
            return it == cached.end() ? std::nullopt : std::optional(it->second);
        };
        p.cachedLists = [this] { return cachedLists; };
        p.mutationRevision = [this] { return revision; };
        p.fetchRows = [this](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
            const QString key = listID.value_or(QStringLiteral("all"));
            fetched << key;
            if (hold) {
                gate->start(3600 * 1000);
                co_await gate.get();
            }
            if (staleReads > 0) {
                --staleReads;
                ++revision;
                throw CancelledError();
            }
            if (plainCancels > 0) {
                --plainCancels;
                throw CancelledError();
            }
            if (failure)
                std::rethrow_exception(failure);
            if (storesAnswers)
                cached[key] = rows[key];
            co_return std::vector<TaskOut>(rows[key]);
        };
        saveGate->setSingleShot(true);
        p.waitForDetailSave = [this](QString taskID, int timeoutMs) -> QCoro::Task<> {
            saveWaits << taskID + u':' + QString::number(timeoutMs);
            if (holdSave) {
                saveGate->start(3600 * 1000);
                co_await saveGate.get();
            }
        };
        p.fetchLists = [this]() -> QCoro::Task<std::vector<TaskListOut>> {
            ++listFetches;
            if (failure)
                std::rethrow_exception(failure);
            std::vector<TaskListOut> answer = lists;
            if (!listsWhileDelivering.empty()) {
                // Answered as the list was before a change that left the outbox meanwhile.
                answer = listsWhileDelivering.front();
                listsWhileDelivering.erase(listsWhileDelivering.begin());
                ++revision;
            }
            co_return answer;
        };
        return p;
    }
};

// What the page answers, as plain values the test changes.
struct ReadSeamPage {
    std::optional<TaskViewSelection> selection = TaskViewSelection::list(1);
    TaskWorkspaceReadDemand demand{true, true, true};
    bool dragging = false;
    bool editingRow = false;
    std::optional<QString> openTask;
    int listsAnswered = 0;

    TaskReadModel::Context context()
    {
        TaskReadModel::Context c;
        c.selection = [this] { return selection; };
        c.demand = [this] { return demand; };
        c.dragging = [this] { return dragging; };
        c.editingRow = [this] { return editingRow; };
        c.openTaskID = [this] { return openTask; };
        c.listsAnswered = [this] { ++listsAnswered; };
        return c;
    }
};

struct ReadSeamBed {
    ReadSeamService service;
    ReadSeamPage page;
    TaskReadModel reads{service.port(), page.context()};
};

QStringList readSeamIDs(const std::vector<TaskOut> &tasks)
{
    QStringList out;
    for (const TaskOut &t : tasks)
        out << t.id;
    return out;
}

} // namespace

// While a row read is out, whatever the page did meanwhile decides whether its answer is shown:
// another selection, a drag, a title being edited or the rows no longer being needed drop it.
TEST(TaskReads, AnAnswerIsDroppedWhenThePageMovedOnMeanwhile)
{
    struct Case {
        const char *name;
        std::function<void(ReadSeamBed &)> meanwhile;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](ReadSeamBed &) {}, {"fresh"}},
        {"another list", [](ReadSeamBed &bed) {
             bed.page.selection = TaskViewSelection::list(2);
             bed.reads.selectionMoved();
         }, {}},
        {"the same list chosen again", [](ReadSeamBed &bed) { bed.reads.selectionMoved(); }, {"cached"}},
        {"a drag", [](ReadSeamBed &bed) { bed.page.dragging = true; }, {"cached"}},
        {"a title edit", [](ReadSeamBed &bed) { bed.page.editingRow = true; }, {"cached"}},
        {"rows no longer needed", [](ReadSeamBed &bed) { bed.page.demand.rows = false; }, {"cached"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadSeamBed bed;
        bed.service.cached[QStringLiteral("1")] = {task("cached")};
        bed.service.rows[QStringLiteral("1")] = {task("fresh")};
        bed.service.hold = true;
        bool done = false;
        [](ReadSeamBed &bed, bool &done) -> QCoro::Task<> {
            co_await bed.reads.readRows(false);
            done = true;
        }(bed, done);
        EXPECT_EQ(readSeamIDs(bed.reads.rows()), QStringList({"cached"})) << "the cache shows while the service is asked";
        c.meanwhile(bed);
        bed.service.release();
        ASSERT_TRUE(done);
        EXPECT_EQ(readSeamIDs(bed.reads.rows()), c.shown);
        EXPECT_FALSE(bed.reads.loadError());
    }
}

// A row read the client gave up because a local change came in meanwhile (as at a first sign-in)
// is made again, a few times at most; one cancelled with nothing changed is not.
TEST(TaskReads, AReadGivenUpUnderALocalChangeIsMadeAgain)
{
    struct Case {
        const char *name;
        int staleReads;
        int plainCancels;
        int fetches;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"stale once", 1, 0, 2, {"fresh"}},
        {"stale three times", 3, 0, 4, {"fresh"}},
        {"stale every time", 10, 0, 4, {"cached"}},
        {"cancelled, nothing changed", 0, 1, 1, {"cached"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadSeamBed bed;
        bed.page.selection = TaskViewSelection::today();
        bed.service.cached[QStringLiteral("today")] = {task("cached")};
        bed.service.rows[QStringLiteral("today")] = {task("fresh")};
        bed.service.staleReads = c.staleReads;
        bed.service.plainCancels = c.plainCancels;
        bool done = false;
        [](ReadSeamBed &bed, bool &done) -> QCoro::Task<> {
            co_await bed.reads.readRows(false);
            done = true;
        }(bed, done);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(done);
        EXPECT_EQ(bed.service.fetched.size(), c.fetches);
        EXPECT_EQ(readSeamIDs(bed.reads.rows()), c.shown);
        EXPECT_FALSE(bed.reads.loadError());
    }
}

// A list read during which the outbox changed (a completion delivered) is not shown: its count
// may be the one before the change, which the next read takes away again. It is read again.
TEST(TaskReads, AListsAnswerFromBeforeAnOutboxChangeIsReadAgain)
{
    struct Case {
        const char *name;
        int staleAnswers;
        int fetches;
        std::int64_t shownCount;
    };
    const std::vector<Case> cases = {
        {"nothing moved", 0, 1, 4},
        {"moved once", 1, 2, 4},
        {"moved every time", 10, 4, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadSeamBed bed;
        TaskListOut before = list(1, QStringLiteral("Work"));
        before.openCount = 5;
        TaskListOut after = before;
        after.openCount = 4;
        bed.service.lists = {after};
        for (int i = 0; i < c.staleAnswers; ++i)
            bed.service.listsWhileDelivering.push_back({before});
        bool done = false;
        [](ReadSeamBed &bed, bool &done) -> QCoro::Task<> {
            co_await bed.reads.readLists(true);
            done = true;
        }(bed, done);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(done);
        EXPECT_EQ(bed.service.listFetches, c.fetches);
        ASSERT_EQ(bed.reads.lists().size(), 1u);
        EXPECT_EQ(bed.reads.lists().front().openCount, c.shownCount);
    }
}

// Today's copy is made with the tasks planned for today, which come from the list of all tasks:
// once that list has been read after Today, Today shows them without another read.
TEST(TaskReads, TodayTakesItsPlannedTasksOnceTheIndexIsRead)
{
    ReadSeamBed bed;
    bed.page.selection = TaskViewSelection::today();
    bed.service.rows[QStringLiteral("today")] = {task("due")};
    bed.service.rows[QStringLiteral("all")] = {task("due"), task("planned")};
    bool done = false;
    [](ReadSeamBed &bed, bool &done) -> QCoro::Task<> {
        co_await bed.reads.readRows(false);
        EXPECT_EQ(readSeamIDs(bed.reads.rows()), QStringList({"due"}));
        // What the outbox's fold of Today's copy gives once the list of all tasks is there.
        bed.service.cached[QStringLiteral("today")] = {task("due"), task("planned")};
        co_await bed.reads.readAllTasks();
        EXPECT_EQ(readSeamIDs(bed.reads.rows()), QStringList({"due", "planned"}));
        // Later reads of all tasks leave Today's rows to Today's own reads: a copy that lags
        // them takes nothing away.
        bed.service.cached[QStringLiteral("today")] = {task("due")};
        co_await bed.reads.readAllTasks();
        done = true;
    }(bed, done);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(done);
    EXPECT_EQ(readSeamIDs(bed.reads.rows()), QStringList({"due", "planned"}));
    EXPECT_EQ(bed.service.fetched, QStringList({"today", "all", "all"})) << "no second read of Today";
}

// With a task open, its notes are saved (for two seconds at most) before the service is asked
// for the rows, so the answer carries the saved version; with none open nothing waits. Rows no
// longer needed once the save is done are not read.
TEST(TaskReads, TheOpenTasksNotesAreSavedBeforeTheRowsAreRead)
{
    {
        ReadSeamBed bed;
        bed.service.rows[QStringLiteral("1")] = {task("fresh")};
        runTask(bed.reads.readRows(false));
        EXPECT_TRUE(bed.service.saveWaits.isEmpty());
        EXPECT_EQ(bed.service.fetched, QStringList({"1"}));
    }
    for (const bool neededAfter : {true, false}) {
        SCOPED_TRACE(neededAfter ? "still needed" : "no longer needed");
        ReadSeamBed bed;
        bed.service.rows[QStringLiteral("1")] = {task("fresh")};
        bed.page.openTask = QStringLiteral("a");
        bed.service.holdSave = true;
        bool done = false;
        [](ReadSeamBed &bed, bool &done) -> QCoro::Task<> {
            co_await bed.reads.readRows(false);
            done = true;
        }(bed, done);
        EXPECT_EQ(bed.service.saveWaits, QStringList({"a:2000"}));
        EXPECT_TRUE(bed.service.fetched.isEmpty()) << "not asked while the notes are saved";
        bed.page.demand.rows = neededAfter;
        bed.service.releaseSave();
        ASSERT_TRUE(done);
        EXPECT_EQ(bed.service.fetched, neededAfter ? QStringList({"1"}) : QStringList());
        EXPECT_EQ(readSeamIDs(bed.reads.rows()), neededAfter ? QStringList({"fresh"}) : QStringList());
    }
}

// Every thread of the pool waits until `release()`: work handed to the pool meanwhile waits
// behind them, so what the window does next happens before that work lands.
struct PoolHold {
    struct Gate {
        QSemaphore started, go;
    };
    // The jobs share the gate, so one still waking after the hold is gone touches nothing freed.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    QThreadPool *pool = QThreadPool::globalInstance();
    int threads = pool->maxThreadCount();
    int expiry = pool->expiryTimeout();
    bool held = false;
    bool released = false;
    PoolHold()
    {
        // No pool thread retires while the hold is handed out and taken back.
        pool->setExpiryTimeout(-1);
        for (int i = 0; i < threads; ++i)
            pool->start([gate = gate] {
                gate->started.release();
                gate->go.acquire();
            });
        // Held once every thread runs a hold, or once no thread is free (the rest queue before anything else).
        QElapsedTimer clock;
        clock.start();
        while (!held && clock.elapsed() < 60000) {
            held = gate->started.tryAcquire(threads, 100);
            if (!held && clock.elapsed() > 2000 && pool->activeThreadCount() >= pool->maxThreadCount())
                held = true;
        }
        if (!held)
            ADD_FAILURE() << "the pool never filled: " << gate->started.available() << " of " << threads << " started";
    }
    void release()
    {
        if (!released)
            gate->go.release(threads);
        released = true;
    }
    ~PoolHold()
    {
        release();
        pool->setExpiryTimeout(expiry);
    }
};

// On the Calendar page the service's answer is merged and ordered on the pool, over a copy of the
// rows as they were: what the window changed meanwhile (a task queued for creation, a schedule
// edit) is laid under and over it again, as the Tasks section's answer, which lands at once, does.
TEST(TaskReads, TheCalendarPagesAnswerLandsOverWhatTheWindowChangedMeanwhile)
{
    struct Case {
        const char *name;
        std::function<void(TaskReadModel &, QSet<QString> &)> meanwhile;
        QStringList ids;
        QStringList done;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TaskReadModel &, QSet<QString> &) {}, {"a", "b"}, {}},
        {"a task queued for creation",
         [](TaskReadModel &reads, QSet<QString> &pending) {
             reads.rows().edit().push_back(task("new"));
             pending.insert(QStringLiteral("new"));
         },
         {"a", "b", "new"}, {}},
        {"a task marked done",
         [](TaskReadModel &reads, QSet<QString> &) {
             reads.scheduleDisplay().record(QStringLiteral("b"), OpFields{{"done", true}}, at(2026, 3, 10, 12));
         },
         {"a", "b"}, {"b"}},
    };
    const auto shown = [](const TaskReadModel &reads) {
        QStringList ids, done;
        for (const TaskOut &t : reads.rows().get()) {
            ids << t.id;
            if (t.done)
                done << t.id;
        }
        ids.sort();
        return std::make_pair(ids, done);
    };
    for (const Case &c : cases) {
        for (const bool calendarPage : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (calendarPage ? ", the Calendar page" : ", the Tasks section"));
            QTemporaryDir dir;
            UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
            ReadCache cache(dir.filePath(QStringLiteral("cache")));
            CalendarPageState::Environment environment;
            environment.defaults = &defaults;
            environment.scope = [] { return std::optional<QString>(QStringLiteral("acct")); };
            environment.cache = &cache;
            CalendarPageState state(std::move(environment));
            ReadSeamService service;
            service.cached[QStringLiteral("all")] = {task("a")};
            service.rows[QStringLiteral("all")] = {task("a"), task("b")};
            service.hold = true;
            QSet<QString> pending;
            TaskReadPort port = service.port();
            port.pendingTaskIDs = [&pending] { return pending; };
            ReadSeamPage page;
            page.selection = TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}};
            TaskReadModel reads{std::move(port), page.context()};
            if (calendarPage)
                reads.setCalendarPage(&state);
            bool done = false;
            [](TaskReadModel &reads, bool &done) -> QCoro::Task<> {
                co_await reads.readRows(false);
                done = true;
            }(reads, done);
            ASSERT_EQ(readSeamIDs(reads.rows()), QStringList({"a"}));
            if (calendarPage) {
                // The answer reaches the pool and waits there while the window changes the rows.
                PoolHold hold;
                ASSERT_TRUE(hold.held);
                service.release();
                ASSERT_FALSE(done);
                c.meanwhile(reads, pending);
                hold.release();
                QElapsedTimer clock;
                clock.start();
                while (!done && clock.elapsed() < 5000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            } else {
                c.meanwhile(reads, pending);
                service.release();
            }
            ASSERT_TRUE(done);
            EXPECT_EQ(shown(reads).first, c.ids);
            EXPECT_EQ(shown(reads).second, c.done);
        }
    }
}

// A failed read: offline, the cache (or the rows already shown) stands in without a word; any
// other failure, or nothing to show, says why.
TEST(TaskReads, AFailedReadFallsBackToTheCacheOrSaysWhy)
{
    struct Case {
        const char *name;
        bool cached;
        bool shownBefore;
        bool connectivity;
        QStringList shown;
        bool error;
    };
    const std::vector<Case> cases = {
        {"offline with a cache", true, false, true, {"cached"}, false},
        {"offline with rows on screen", false, true, true, {"before"}, false},
        {"offline with nothing", false, false, true, {}, true},
        {"the service refused", true, false, false, {"cached"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadSeamBed bed;
        if (c.shownBefore) {
            bed.service.rows[QStringLiteral("1")] = {task("before")};
            runTask(bed.reads.readRows(true));
            ASSERT_EQ(readSeamIDs(bed.reads.rows()), QStringList({"before"}));
        }
        if (c.cached)
            bed.service.cached[QStringLiteral("1")] = {task("cached")};
        bed.service.failure = c.connectivity ? readSeamOffline() : std::make_exception_ptr(std::runtime_error("refused"));
        runTask(bed.reads.readRows(true));
        EXPECT_EQ(readSeamIDs(bed.reads.rows()), c.shown);
        EXPECT_EQ(bed.reads.loadError().has_value(), c.error);
        EXPECT_TRUE(bed.reads.loadedFetchIDs().contains(QStringLiteral("1"))) << "the read is over either way";
    }
}

// A read of a list not yet shown decodes its cached copy once (the today list's copy folds the
// whole task list in): whether the cache or the outbox stands in until the service answers.
TEST(TaskReads, TheCachedCopyIsReadOnceBeforeTheServiceIsAsked)
{
    struct Case {
        const char *name;
        TaskViewSelection selection;
        QString key;
        bool cached;
        QStringList shownMeanwhile;
    };
    const std::vector<Case> cases = {
        {"today from the cache", TaskViewSelection::today(), QStringLiteral("today"), true, {"cached"}},
        {"today from the outbox", TaskViewSelection::today(), QStringLiteral("today"), false, {"queued"}},
        {"a list from the cache", TaskViewSelection::list(1), QStringLiteral("1"), true, {"cached"}},
        {"a list from the outbox", TaskViewSelection::list(1), QStringLiteral("1"), false, {"queued"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadSeamService service;
        if (c.cached)
            service.cached[c.key] = {task("cached")};
        service.rows[c.key] = {task("fresh")};
        service.hold = true;
        TaskReadPort port = service.port();
        port.fromOutbox = [](const QString &) { return std::vector<TaskOut>{task("queued")}; };
        ReadSeamPage page;
        page.selection = c.selection;
        TaskReadModel reads{std::move(port), page.context()};
        bool done = false;
        [](TaskReadModel &reads, bool &done) -> QCoro::Task<> {
            co_await reads.readRows(false);
            done = true;
        }(reads, done);
        EXPECT_EQ(readSeamIDs(reads.rows()), c.shownMeanwhile);
        EXPECT_EQ(service.cachedReads[c.key], 1);
        service.release();
        ASSERT_TRUE(done);
        EXPECT_EQ(readSeamIDs(reads.rows()), QStringList({"fresh"}));
    }
}

// The page hears that the lists were answered only from the service, never from a cache that
// stood in for it; the index of all tasks falls back to its cache the same way.
TEST(TaskReads, ListsAndTheIndexFallBackToTheCache)
{
    ReadSeamBed bed;
    bed.service.cachedLists = std::vector<TaskListOut>{list(1, QStringLiteral("Cached"))};
    bed.service.cached[QStringLiteral("all")] = {task("indexed")};
    bed.service.failure = readSeamOffline();
    runTask(bed.reads.readLists(true));
    runTask(bed.reads.readAllTasks());
    ASSERT_EQ(bed.reads.lists().size(), 1u);
    EXPECT_EQ(bed.reads.lists()[0].name, QStringLiteral("Cached"));
    EXPECT_EQ(readSeamIDs(bed.reads.index()), QStringList({"indexed"}));
    EXPECT_EQ(bed.page.listsAnswered, 0);
    EXPECT_FALSE(bed.reads.loadError());

    bed.service.failure = nullptr;
    bed.service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))};
    bed.service.rows[QStringLiteral("all")] = {task("a"), task("b")};
    runTask(bed.reads.readLists(true));
    runTask(bed.reads.readAllTasks());
    EXPECT_EQ(bed.reads.lists().size(), 2u);
    EXPECT_EQ(readSeamIDs(bed.reads.index()), QStringList({"a", "b"}));
    EXPECT_EQ(bed.page.listsAnswered, 1);

    // Tags not needed (the Calendar page): the index is not read at all.
    bed.page.demand.tags = false;
    bed.service.fetched.clear();
    runTask(bed.reads.readAllTasks());
    EXPECT_TRUE(bed.service.fetched.isEmpty());
}

// A list never read yet shows the tasks the index of all tasks holds for it at once, in the
// list's order, while the service is asked; never once a change was queued since the index was
// read, for another account, or without a way to tell; the answer then lands over them.
TEST(TaskReads, AListNeverReadShowsTheIndexsTasksOnlyWhileTheIndexIsCurrent)
{
    struct Case {
        const char *name;
        bool knowsQueuedChanges;
        std::function<void(std::int64_t &revision, QString &owner)> meanwhile;
        QStringList shownAtOnce;
    };
    const std::vector<Case> cases = {
        {"nothing queued since", true, [](std::int64_t &, QString &) {}, {"b1", "b2"}},
        {"a change queued since", true, [](std::int64_t &revision, QString &) { ++revision; }, {}},
        {"another account", true, [](std::int64_t &, QString &owner) { owner = QStringLiteral("other"); }, {}},
        {"no queued changes known", false, [](std::int64_t &, QString &) {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t revision = 7;
        QString owner = QStringLiteral("acct");
        ReadSeamService service;
        ReadSeamPage page;
        TaskReadPort port = service.port();
        port.owner = [&owner] { return std::optional<QString>(owner); };
        port.mutationRevision = nullptr;
        if (c.knowsQueuedChanges)
            port.mutationRevision = [&revision] { return revision; };
        TaskReadModel reads(port, page.context());
        TaskOut b2 = task("b2");
        TaskOut a1 = task("a1");
        TaskOut b1 = task("b1");
        b1.sortOrder = 0;
        b1.listID = b2.listID = 2;
        service.rows[QStringLiteral("all")] = {b2, a1, b1};
        runTask(reads.readAllTasks());
        ASSERT_EQ(reads.index().size(), 3u);

        c.meanwhile(revision, owner);
        TaskOut fresh = task("b3");
        fresh.listID = 2;
        service.rows[QStringLiteral("2")] = {b1, b2, fresh};
        service.hold = true;
        page.selection = TaskViewSelection::list(2);
        reads.selectionMoved();
        bool done = false;
        [](TaskReadModel &reads, bool &done) -> QCoro::Task<> {
            co_await reads.readRows(false);
            done = true;
        }(reads, done);
        EXPECT_EQ(readSeamIDs(reads.rows()), c.shownAtOnce) << "before the service answers";
        service.release();
        ASSERT_TRUE(done);
        EXPECT_EQ(readSeamIDs(reads.rows()), QStringList({"b1", "b2", "b3"}));
    }
}

// A list shown once from the index whose own answer never came before the program ended: the
// next start, offline, shows its tasks from the stored copy of all tasks, with no error.
TEST(TaskReads, AListShownFromTheIndexOnceIsShownInAnOfflineStart)
{
    ReadSeamService service;
    service.storesAnswers = true;
    TaskOut a1 = task("a1");
    TaskOut b1 = task("b1");
    TaskOut b2 = task("b2");
    b1.listID = b2.listID = 2;
    service.rows[QStringLiteral("all")] = {b2, a1, b1};
    service.rows[QStringLiteral("2")] = {b1, b2};
    {
        ReadSeamPage page;
        TaskReadPort port = service.port();
        port.mutationRevision = [] { return std::int64_t(1); };
        TaskReadModel reads(port, page.context());
        runTask(reads.readAllTasks());
        page.selection = TaskViewSelection::list(2);
        reads.selectionMoved();
        ASSERT_EQ(readSeamIDs(reads.rows()), QStringList({"b1", "b2"})) << "shown from the index";
        service.hold = true;
        [](TaskReadModel &reads) -> QCoro::Task<> { co_await reads.readRows(false); }(reads);
        // The program ends here, the list's own read still waiting.
    }
    service.failure = readSeamOffline();
    service.release();
    service.hold = false;
    ASSERT_FALSE(service.cached.count(QStringLiteral("2")));
    for (const bool offThread : {false, true}) {
        SCOPED_TRACE(offThread ? "read off the window's thread" : "read on the window's thread");
        ReadSeamPage page;
        page.selection = TaskViewSelection::list(2);
        TaskReadPort port = service.port();
        if (offThread) {
            port.cachedRowsOffThread = [inner = port.cachedRows](QString key) -> QCoro::Task<std::optional<std::vector<TaskOut>>> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                co_return inner(key);
            };
        }
        TaskReadModel reads(port, page.context());
        reads.selectionMoved();
        runTask(reads.readRows(false));
        EXPECT_EQ(readSeamIDs(reads.rows()), QStringList({"b1", "b2"}));
        EXPECT_FALSE(reads.loadError().has_value());
    }
}

namespace {

// Each read of the service decodes its own texts, as a real answer does.
std::vector<TaskOut> decodedAgain(std::vector<TaskOut> tasks)
{
    for (TaskOut &t : tasks) {
        t.id = QString(t.id.constData(), t.id.size());
        t.title = QString(t.title.constData(), t.title.size());
    }
    return tasks;
}

} // namespace

// The Tasks section's index of all tasks and the Calendar page's rows are one list when they
// hold the same tasks; when they differ, the tasks they share keep one copy of their texts. An
// edit through one copies the list first, so the other reader never sees it change under it.
TEST(TaskReads, TheTasksSectionAndTheCalendarPageHoldOneListOfAllTasks)
{
    struct Case {
        const char *name;
        bool pooled;
        bool calendarHasMore;
        bool oneList;
        bool sharedTexts;
    };
    const std::vector<Case> cases = {
        {"the same tasks", true, false, true, true},
        {"the Calendar page holds one more", true, true, false, true},
        {"no pool", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        ReadCache cache(dir.filePath(QStringLiteral("cache")));
        CalendarPageState::Environment environment;
        environment.defaults = &defaults;
        environment.scope = [] { return std::optional<QString>(QStringLiteral("acct")); };
        environment.cache = &cache;
        CalendarPageState state(std::move(environment));

        const std::vector<TaskOut> all = {task("a"), task("b"), task("c")};
        const auto records = c.pooled ? std::make_shared<TaskRecordPool>() : nullptr;
        ReadSeamService tasksService, calendarService;
        tasksService.rows[QStringLiteral("all")] = all;
        calendarService.rows[QStringLiteral("all")] = all;
        if (c.calendarHasMore)
            calendarService.rows[QStringLiteral("all")].push_back(task("d"));
        const auto decodingPort = [&records](ReadSeamService &service) {
            TaskReadPort port = service.port();
            port.fetchRows = [inner = port.fetchRows](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
                co_return decodedAgain(co_await inner(listID));
            };
            port.records = records;
            return port;
        };
        ReadSeamPage tasksPage;
        tasksPage.selection = TaskViewSelection::today();
        TaskReadModel tasks{decodingPort(tasksService), tasksPage.context()};
        ReadSeamPage calendarPage;
        calendarPage.selection = TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}};
        calendarPage.demand = {true, true, false};
        TaskReadModel calendar{decodingPort(calendarService), calendarPage.context()};
        calendar.setCalendarPage(&state);

        runTask(tasks.readAllTasks());
        bool done = false;
        [](TaskReadModel &reads, bool &done) -> QCoro::Task<> {
            co_await reads.readRows(true);
            done = true;
        }(calendar, done);
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(done);

        ASSERT_EQ(readSeamIDs(tasks.index()), QStringList({"a", "b", "c"}));
        ASSERT_EQ(readSeamIDs(calendar.rows()), c.calendarHasMore ? QStringList({"a", "b", "c", "d"}) : QStringList({"a", "b", "c"}));
        EXPECT_EQ(&tasks.index().get() == &calendar.rows().get(), c.oneList);
        EXPECT_EQ(tasks.index().get()[1].title.constData() == calendar.rows().get()[1].title.constData(), c.sharedTexts);

        tasks.index().edit()[1].title = QStringLiteral("renamed");
        EXPECT_EQ(tasks.index().get()[1].title, QStringLiteral("renamed"));
        EXPECT_EQ(calendar.rows().get()[1].title, QStringLiteral("b"));
    }
}

// An answer equal to the cached index keeps the list held: what is derived from it stays.
TEST(TaskReads, AnAnswerEqualToTheCachedIndexKeepsIt)
{
    ReadSeamBed bed;
    bed.service.cached[QStringLiteral("all")] = {task("a"), task("b")};
    bed.service.rows[QStringLiteral("all")] = bed.service.cached[QStringLiteral("all")];
    bed.service.hold = true;
    bool done = false;
    [](ReadSeamBed &bed, bool &done) -> QCoro::Task<> {
        co_await bed.reads.readAllTasks();
        done = true;
    }(bed, done);
    ASSERT_EQ(readSeamIDs(bed.reads.index()), QStringList({"a", "b"}));
    const std::uint64_t cachedRevision = bed.reads.index().revision();
    const std::vector<TaskOut> *cachedList = &bed.reads.index().get();
    bed.service.release();
    ASSERT_TRUE(done);
    EXPECT_EQ(bed.reads.index().revision(), cachedRevision);
    EXPECT_EQ(&bed.reads.index().get(), cachedList);

    bed.service.rows[QStringLiteral("all")].push_back(task("c"));
    bed.service.hold = false;
    runTask(bed.reads.readAllTasks());
    EXPECT_EQ(readSeamIDs(bed.reads.index()), QStringList({"a", "b", "c"}));
    EXPECT_NE(bed.reads.index().revision(), cachedRevision);
}

namespace {

// The read seam under a refresh, with the page's answers as plain values.
struct ReadRefreshBed {
    ReadSeamBed read;
    bool appActive = true;
    std::vector<TaskViewSelection> selected;
    ForegroundReadActivity gate;
    TaskReadRefresh refresh{read.reads, context()};

    TaskReadRefresh::Context context()
    {
        TaskReadRefresh::Context c;
        c.selection = [this] { return read.page.selection; };
        c.select = [this](const TaskViewSelection &s) { selected.push_back(s); };
        c.demand = [this] { return read.page.demand; };
        c.appActive = [this] { return appActive; };
        c.gate = &gate;
        return c;
    }

    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    void clear()
    {
        read.service.fetched.clear();
        read.service.listFetches = 0;
    }
};

} // namespace

// The page's reads and its refresh run only while it is shown and needs something; a need that
// goes away, or the page hiding, stops the refresh.
TEST(TaskReadRefresh, ReadsAndRefreshesOnlyWhileShownAndNeeded)
{
    struct Case {
        const char *name;
        bool shown;
        TaskWorkspaceReadDemand demand;
        QStringList fetched;
        bool refreshing;
    };
    const std::vector<Case> cases = {
        {"hidden", false, {true, true, true}, {}, false},
        {"shown, nothing needed", true, {}, {}, false},
        {"shown, rows lists and tags", true, {true, true, true}, {"1", "all"}, true},
        {"shown, the Calendar page's rows and lists", true, {true, true, false}, {"1"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadRefreshBed bed;
        bed.read.page.demand = c.demand;
        bed.refresh.setShown(c.shown);
        bed.settle();
        EXPECT_EQ(bed.read.service.fetched, c.fetched);
        EXPECT_EQ(bed.read.service.listFetches, c.fetched.isEmpty() ? 0 : 1);
        EXPECT_EQ(bed.refresh.refreshing(), c.refreshing);
    }

    ReadRefreshBed bed;
    bed.refresh.setShown(true);
    bed.settle();
    ASSERT_TRUE(bed.refresh.refreshing());
    bed.read.page.demand = {};
    bed.clear();
    bed.refresh.restart();
    EXPECT_FALSE(bed.refresh.refreshing()) << "nothing needed any more";
    EXPECT_TRUE(bed.read.service.fetched.isEmpty());
    bed.read.page.demand = {true, true, true};
    bed.refresh.restart();
    bed.settle();
    EXPECT_TRUE(bed.refresh.refreshing());
    EXPECT_EQ(bed.read.service.fetched, QStringList({"1", "all"})) << "needed again, read again";
    bed.refresh.setShown(false);
    EXPECT_FALSE(bed.refresh.refreshing());
}

// A refresh tick reads everything again while the application is active; an inactive one stops
// the refresh instead.
TEST(TaskReadRefresh, ATickReadsAgainOnlyWhileTheAppIsActive)
{
    const auto tick = [](ReadRefreshBed &bed) {
        QTimer *timer = bed.refresh.findChild<QTimer *>();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), TaskReadRefresh::kRefreshSeconds * 1000);
        timer->setInterval(1);
        timer->start();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        timer->stop();
    };
    ReadRefreshBed bed;
    bed.refresh.setShown(true);
    bed.settle();
    bed.clear();
    tick(bed);
    EXPECT_TRUE(bed.read.service.fetched.contains(QStringLiteral("1")));
    EXPECT_GE(bed.read.service.listFetches, 1);

    bed.appActive = false;
    bed.refresh.restart();
    bed.settle();
    bed.clear();
    QTimer *timer = bed.refresh.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    timer->setInterval(1);
    timer->start();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 50 && timer->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(bed.refresh.refreshing()) << "the first tick of an inactive app stops the refresh";
    EXPECT_TRUE(bed.read.service.fetched.isEmpty());
    EXPECT_EQ(bed.read.service.listFetches, 0);
}

// Nobody at the program (in the background, or untouched for a minute): the refresh stops and
// its ticks read nothing; back at it, the refresh runs again from a full interval, reading
// nothing at once.
TEST(TaskReadRefresh, TheRefreshWaitsWhileNobodyIsAtTheProgram)
{
    ReadRefreshBed bed;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    bed.gate.now = [&clock] { return clock; };
    bed.gate.recordInteraction(clock);
    bed.gate.refreshAllowance();
    ASSERT_TRUE(bed.gate.allowsRefresh());
    bed.refresh.setShown(true);
    bed.settle();
    ASSERT_TRUE(bed.refresh.refreshing());

    clock = clock.addSecs(61);
    bed.gate.refreshAllowance();
    ASSERT_FALSE(bed.gate.allowsRefresh());
    EXPECT_FALSE(bed.refresh.refreshing()) << "untouched for a minute";
    bed.clear();
    bed.refresh.restart();
    bed.settle();
    EXPECT_FALSE(bed.refresh.refreshing()) << "a restart keeps it stopped";

    bed.clear();
    bed.gate.recordInteraction(clock);
    bed.gate.refreshAllowance();
    ASSERT_TRUE(bed.gate.allowsRefresh());
    EXPECT_TRUE(bed.refresh.refreshing());
    QTimer *timer = bed.refresh.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    EXPECT_GT(timer->remainingTime(), (TaskReadRefresh::kRefreshSeconds - 1) * 1000) << "a full interval first";
    bed.settle();
    EXPECT_TRUE(bed.read.service.fetched.isEmpty()) << "nothing read at once";

    bed.gate.setForeground(false);
    EXPECT_FALSE(bed.refresh.refreshing()) << "in the background";
}

// The notices heard while the page is shown: each reads what it may have changed, a drained
// outbox only while the application is active, a remap of the selected list moves the
// selection, and a task made into the list on screen is put among the rows without a read.
TEST(TaskReadRefresh, NoticesReadWhatTheyMayHaveChanged)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    TaskOut here = task("here");
    here.listID = 1;
    TaskOut there = task("there");
    there.listID = 2;
    struct Case {
        const char *name;
        bool appActive;
        QString notice;
        QVariantMap info;
        QStringList fetched;
        int listFetches;
    };
    const std::vector<Case> cases = {
        {"a drained outbox", true, QStringLiteral("ostrel.opsDrained"), {}, {"1", "all"}, 1},
        {"a drained outbox, app inactive", false, QStringLiteral("ostrel.opsDrained"), {}, {}, 0},
        {"a task detail's conflict", true, QStringLiteral("ostrel.documentConflicted"),
         {{QStringLiteral("kind"), QStringLiteral("taskDetail")}}, {"1"}, 1},
        {"a note's conflict", true, QStringLiteral("ostrel.documentConflicted"), {{QStringLiteral("kind"), QStringLiteral("note")}}, {}, 0},
        {"a list remapped", true, QStringLiteral("ostrel.taskListRemapped"),
         {{QStringLiteral("temp"), QVariant::fromValue<qint64>(1)}, {QStringLiteral("real"), QVariant::fromValue<qint64>(9)}}, {}, 1},
        {"a task made into another list", true, QStringLiteral("ostrel.taskCreated"),
         {{QStringLiteral("task"), QVariant::fromValue(there)}}, {"1"}, 1},
        {"a task made into the list on screen", true, QStringLiteral("ostrel.taskCreated"),
         {{QStringLiteral("task"), QVariant::fromValue(here)}}, {}, 0},
        {"a created notice without its task", true, QStringLiteral("ostrel.taskCreated"), {}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadRefreshBed bed;
        bed.refresh.setShown(true);
        bed.settle();
        bed.appActive = c.appActive;
        bed.clear();
        int rowsChanged = 0;
        QObject::connect(&bed.refresh, &TaskReadRefresh::rowsChanged, [&] { ++rowsChanged; });
        center.post(c.notice, nullptr, c.info);
        bed.settle();
        EXPECT_EQ(bed.read.service.fetched, c.fetched);
        EXPECT_EQ(bed.read.service.listFetches, c.listFetches);
        const bool inserted = c.info.value(QStringLiteral("task")).value<TaskOut>().id == QStringLiteral("here");
        EXPECT_EQ(rowsChanged, inserted ? 1 : 0);
        if (inserted) {
            EXPECT_EQ(readSeamIDs(bed.read.reads.rows()).value(0), QStringLiteral("here"));
        }
        const bool remapped = c.notice == QStringLiteral("ostrel.taskListRemapped");
        EXPECT_EQ(bed.selected, remapped ? std::vector<TaskViewSelection>{TaskViewSelection::list(9)} : std::vector<TaskViewSelection>{});

        // Hidden, the page hears none of it.
        bed.refresh.setShown(false);
        bed.appActive = true;
        bed.clear();
        bed.selected.clear();
        center.post(c.notice, nullptr, c.info);
        bed.settle();
        EXPECT_TRUE(bed.read.service.fetched.isEmpty());
        EXPECT_EQ(bed.read.service.listFetches, 0);
        EXPECT_TRUE(bed.selected.empty());
    }
}
