// The tasks section's reads alone, over a fake read port and a page of plain values: which answers
// are shown, which are dropped, and what the cache stands in for when the service fails.

#include "Ostrel/Tasks/TaskReadModel.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ServerError.h"
#include "TaskFixtures.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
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
    std::shared_ptr<QTimer> gate = std::make_shared<QTimer>();
    QStringList fetched;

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
            const auto it = cached.find(key);
            return it == cached.end() ? std::nullopt : std::optional(it->second);
        };
        p.cachedLists = [this] { return cachedLists; };
        p.fetchRows = [this](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
            const QString key = listID.value_or(QStringLiteral("all"));
            fetched << key;
            if (hold) {
                gate->start(3600 * 1000);
                co_await gate.get();
            }
            if (failure)
                std::rethrow_exception(failure);
            co_return std::vector<TaskOut>(rows[key]);
        };
        p.fetchLists = [this]() -> QCoro::Task<std::vector<TaskListOut>> {
            if (failure)
                std::rethrow_exception(failure);
            co_return std::vector<TaskListOut>(lists);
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
    int listsAnswered = 0;

    TaskReadModel::Context context()
    {
        TaskReadModel::Context c;
        c.selection = [this] { return selection; };
        c.demand = [this] { return demand; };
        c.dragging = [this] { return dragging; };
        c.editingRow = [this] { return editingRow; };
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
