// List and tag editing alone, over fake ports, a bare read model and a selection held as a plain
// value: no tasks page is made.

#include "Ostrel/Tasks/TaskListEditing.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Tasks/TaskTagName.h"
#include "TaskFixtures.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ostrel;
using namespace ostrel::test;

namespace {

struct ListEditingBed {
    std::vector<TaskListOut> serviceLists;
    std::vector<TaskOut> serviceRows;
    std::exception_ptr deleteFailure;
    std::vector<std::int64_t> deleted;
    std::vector<std::pair<QString, std::optional<QString>>> tagChanges;
    // Holds the reads that follow a tag change until release().
    bool holdReads = false;
    std::shared_ptr<QTimer> gate = std::make_shared<QTimer>();

    std::optional<TaskViewSelection> selection = TaskViewSelection::list(1);
    std::vector<TaskViewSelection> selected;
    int changes = 0;

    TaskReadModel reads{readPort(), {}};
    TaskListEditing editing{writePort(), reads, context()};

    ListEditingBed()
    {
        QObject::connect(&editing, &TaskListEditing::changed, [this] { ++changes; });
    }

    TaskReadPort readPort()
    {
        gate->setSingleShot(true);
        TaskReadPort p;
        p.owner = [] { return std::optional<QString>(QStringLiteral("acct")); };
        p.now = [] { return at(2026, 3, 10, 12); };
        p.fetchLists = [this]() -> QCoro::Task<std::vector<TaskListOut>> { co_return std::vector<TaskListOut>(serviceLists); };
        p.fetchRows = [this](std::optional<QString>) -> QCoro::Task<std::vector<TaskOut>> {
            if (holdReads) {
                gate->start(3600 * 1000);
                co_await gate.get();
            }
            co_return std::vector<TaskOut>(serviceRows);
        };
        return p;
    }

    TaskWritePort writePort()
    {
        TaskWritePort p;
        p.deleteList = [this](std::int64_t id) -> QCoro::Task<> {
            deleted.push_back(id);
            if (deleteFailure)
                std::rethrow_exception(deleteFailure);
            co_return;
        };
        p.changeTag = [this](QString from, std::optional<QString> to) -> QCoro::Task<> {
            tagChanges.emplace_back(from, to);
            co_return;
        };
        return p;
    }

    TaskListEditing::Context context()
    {
        TaskListEditing::Context c;
        c.selection = [this] { return selection; };
        c.select = [this](const TaskViewSelection &s) {
            selected.push_back(s);
            selection = s;
        };
        return c;
    }

    void release()
    {
        holdReads = false;
        gate->start(0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
};

TaskOut tagged(const QString &id, std::vector<QString> tags)
{
    TaskOut t = task(id);
    t.tags = std::move(tags);
    return t;
}

} // namespace

// A deletion that fails says why on the reads' error line and leaves the lists and the selection;
// one that goes through leaves the deleted list's selection for Today.
TEST(TaskListEditing, DeletingTheSelectedListFallsBackToTodayOnlyOnceItIsGone)
{
    ListEditingBed bed;
    bed.reads.setLists({list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))});
    bed.deleteFailure = std::make_exception_ptr(ServerError::connectivity(std::make_exception_ptr(URLError(URLError::timedOut))));

    EXPECT_FALSE(runTask(bed.editing.deleteList(1)));
    EXPECT_TRUE(bed.reads.loadError());
    EXPECT_EQ(bed.reads.lists().size(), 2u);
    EXPECT_TRUE(bed.selected.empty());

    bed.deleteFailure = nullptr;
    bed.serviceLists = {list(2, QStringLiteral("Home"))};
    EXPECT_TRUE(runTask(bed.editing.deleteList(1)));
    EXPECT_EQ(bed.deleted, (std::vector<std::int64_t>{1, 1}));
    ASSERT_EQ(bed.selected.size(), 1u);
    EXPECT_EQ(bed.selected[0], TaskViewSelection::today());
    ASSERT_EQ(bed.reads.lists().size(), 1u);
    EXPECT_EQ(bed.reads.lists()[0].id, 2);

    // Another list's deletion keeps the selection where it is.
    bed.selection = TaskViewSelection::list(2);
    bed.selected.clear();
    bed.serviceLists = {};
    EXPECT_TRUE(runTask(bed.editing.deleteList(7)));
    EXPECT_TRUE(bed.selected.empty());
}

// A renamed tag is rewritten in the loaded rows and index before the service's copies are read
// again, a selected tag follows it, and the tag rows stay busy until those reads answer.
TEST(TaskListEditing, ARenamedTagRewritesTheLoadedTasksAndMovesItsSelection)
{
    ListEditingBed bed;
    bed.selection = TaskViewSelection::forTag(QStringLiteral("ops"));
    bed.reads.setRows({tagged(QStringLiteral("a"), {QStringLiteral("ops"), QStringLiteral("home")})});
    bed.reads.index().edit() = {tagged(QStringLiteral("a"), {QStringLiteral("ops"), QStringLiteral("home")}),
                                tagged(QStringLiteral("b"), {QStringLiteral("ops")})};

    // A name another tag already has is refused before anything is sent.
    EXPECT_THROW(runTask(bed.editing.changeTag(QStringLiteral("ops"), QStringLiteral("home"))), TaskTagName::ValidationError);
    EXPECT_TRUE(bed.tagChanges.empty());
    EXPECT_FALSE(bed.editing.changingTag());

    bed.holdReads = true;
    bed.serviceRows = {tagged(QStringLiteral("a"), {QStringLiteral("team")})};
    QCoro::Task<bool> change = bed.editing.changeTag(QStringLiteral("ops"), QStringLiteral("team"));
    ASSERT_EQ(bed.tagChanges.size(), 1u);
    EXPECT_EQ(bed.tagChanges[0].second, QStringLiteral("team"));
    EXPECT_EQ(bed.reads.rows().get()[0].tags, (std::vector<QString>{QStringLiteral("team"), QStringLiteral("home")}));
    EXPECT_EQ(bed.reads.index().get()[1].tags, (std::vector<QString>{QStringLiteral("team")}));
    ASSERT_EQ(bed.selected.size(), 1u);
    EXPECT_EQ(bed.selected[0], TaskViewSelection::forTag(QStringLiteral("team")));
    EXPECT_TRUE(bed.editing.changingTag());
    // A second change while one runs is not sent.
    EXPECT_FALSE(runTask(bed.editing.changeTag(QStringLiteral("home"), std::nullopt)));
    EXPECT_EQ(bed.tagChanges.size(), 1u);

    const int before = bed.changes;
    bed.release();
    EXPECT_TRUE(runTask(std::move(change)));
    EXPECT_FALSE(bed.editing.changingTag());
    EXPECT_EQ(bed.changes, before + 1) << "the busy flag's end is told once";
}
