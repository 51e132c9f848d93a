// Checklists linked to tasks: turning items into tasks (answered, queued, refused), undoing the
// link, and the pass after a save that keeps the tasks in step with the checklist.

#include "NotesPageBed.h"

#include "Ostrel/Notes/NoteChecklistTasks.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Base/Cancellation.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The tasks side in memory: creations bind the pending links as the outbox would when the
// service answers; every task operation is recorded in order.
struct TasksFake {
    explicit TasksFake(UserDefaults &d) : defaults(d) {}
    UserDefaults &defaults;
    bool online = true;
    std::optional<std::exception_ptr> refuse;
    std::map<QString, std::pair<QString, std::optional<std::int64_t>>> tasks;   // id -> title, list
    std::vector<QString> log;
    int nextID = 1;

    NoteChecklistTasks::Backend backend()
    {
        NoteChecklistTasks::Backend b;
        b.defaults = &defaults;
        b.promote = [this](QString noteID, QStringList titles,
                           std::optional<std::int64_t> listID) -> QCoro::Task<NoteChecklistTasks::Outcome> {
            PromotionLedger::reservePending(noteID, std::vector<QString>(titles.begin(), titles.end()), listID, defaults);
            if (refuse) {
                PromotionLedger::dropPending(noteID, std::vector<QString>(titles.begin(), titles.end()), defaults);
                std::rethrow_exception(*refuse);
            }
            log.push_back(QStringLiteral("promote %1 in %2").arg(titles.join(QLatin1Char(','))).arg(listID.value_or(-1)));
            if (!online)
                co_return NoteChecklistTasks::Outcome{false, 0, titles};
            std::vector<std::pair<QString, QString>> made;
            const auto linked = PromotionLedger::items(noteID, defaults);
            for (const QString &title : titles)
                if (linked.at(title).isPendingLocalID()) {
                    const QString id = QStringLiteral("t%1").arg(nextID++);
                    tasks[id] = {title, listID};
                    made.emplace_back(title, id);
                }
            PromotionLedger::bind(noteID, made, defaults);
            co_return NoteChecklistTasks::Outcome{true, std::int64_t(made.size()), {}};
        };
        b.deleteTask = [this](QString id) -> QCoro::Task<> {
            log.push_back(QStringLiteral("delete ") + tasks[id].first);
            tasks.erase(id);
            co_return;
        };
        b.renameTask = [this](QString id, QString title) -> QCoro::Task<> {
            log.push_back(QStringLiteral("rename %1 to %2").arg(tasks[id].first, title));
            tasks[id].first = title;
            co_return;
        };
        b.setTaskDone = [this](QString id, bool done) -> QCoro::Task<> {
            log.push_back(QStringLiteral("%1 %2").arg(done ? "done" : "undone", tasks[id].first));
            co_return;
        };
        b.cancelPending = [this](QString, QStringList titles) { log.push_back(QStringLiteral("cancel ") + titles.join(QLatin1Char(','))); };
        b.sleep = [](double seconds) -> QCoro::Task<> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(int(seconds * 40));   // 2.5 s becomes 100 ms
            co_await timer;
        };
        return b;
    }
};

struct ChecklistBed : PageBed {
    TasksFake fake{defaults};
    std::unique_ptr<NoteChecklistTasks> tasks;
    NotesPageModel *page = nullptr;
    NoteChecklistTasks &makeTasks()
    {
        page = &make();
        tasks = std::make_unique<NoteChecklistTasks>(*page, fake.backend());
        return *tasks;
    }
    PromotionLedger::Table links() { return PromotionLedger::items(QStringLiteral("n"), defaults); }
    QString noticeText() const { return page->notices().notice() ? page->notices().notice()->message : QString(); }
};

TEST(NoteChecklistTasks, PromotionNoticesAnsweredQueuedAndRefused)
{
    ChecklistBed bed;
    NoteChecklistTasks &tasks = bed.makeTasks();
    runTask(tasks.promoteChecklist("n", {"Milk", "Eggs"}, 7));
    EXPECT_EQ(bed.noticeText(), QStringLiteral("2 tasks created. This checklist stays linked to Tasks."));
    EXPECT_EQ(tasks.undoTick(), 1);
    EXPECT_EQ(tasks.linkedTitles("n"), (QStringList{"Eggs", "Milk"}));
    EXPECT_TRUE(tasks.pendingTitles("n").isEmpty());

    runTask(tasks.promoteChecklist("n", {"Milk"}, 7));
    EXPECT_EQ(bed.noticeText(), Strings::Notes::noNewTasksToCreate());

    bed.fake.online = false;
    runTask(tasks.promoteChecklist("n", {"A", "B", "C"}, std::nullopt));
    EXPECT_EQ(bed.noticeText(), QStringLiteral("3 tasks waiting to sync"));
    EXPECT_EQ(tasks.pendingTitles("n"), (QStringList{"A", "B", "C"}));

    // Refused: a failure notice and no pending links; a cancellation says nothing.
    const int tick = tasks.undoTick();
    bed.fake.refuse = std::make_exception_ptr(std::runtime_error("refused"));
    runTask(tasks.promoteChecklist("n", {"D"}, std::nullopt));
    ASSERT_TRUE(bed.page->notices().notice());
    EXPECT_EQ(bed.page->notices().notice()->tone, DetailNotice::Tone::failure);
    EXPECT_TRUE(bed.noticeText().startsWith(Strings::Notes::couldntCreateTasksFromThis()));
    EXPECT_FALSE(bed.links().count("D"));
    bed.page->notices().dismissNotice();
    bed.fake.refuse = std::make_exception_ptr(CancelledError());
    runTask(tasks.promoteChecklist("n", {"D"}, std::nullopt));
    EXPECT_FALSE(bed.page->notices().notice());
    EXPECT_EQ(tasks.undoTick(), tick);
}

TEST(NoteChecklistTasks, UndoDeletesRealTasksAndCancelsPendingOnes)
{
    ChecklistBed bed;
    NoteChecklistTasks &tasks = bed.makeTasks();
    runTask(tasks.promoteChecklist("n", {"Milk", "Eggs"}, 7));
    bed.fake.online = false;
    runTask(tasks.promoteChecklist("n", {"Bread"}, 7));
    bed.fake.log.clear();
    runTask(tasks.undoPromotion("n", {"Bread", "Milk", "Never linked"}));
    EXPECT_EQ(bed.fake.log, (std::vector<QString>{"delete Milk", "cancel Bread"}));
    EXPECT_EQ(tasks.linkedTitles("n"), QStringList{"Eggs"});
    EXPECT_EQ(bed.noticeText(), Strings::Notes::tasksRemovedTheChecklistItems());
}

// The pass after a save, from a checklist whose Milk and Eggs are tasks in list 7 and whose Bread
// waits to be created: what it sends, and the links it leaves.
TEST(NoteChecklistTasks, KeepsTasksInStepWithTheChecklist)
{
    struct Case {
        const char *name;
        const char *markdown;
        std::vector<QString> sent;
        QStringList linked;
    };
    const std::vector<Case> cases{
        {"nothing changed", "- [ ] Milk\n- [ ] Eggs\n- [ ] Bread", {}, {"Bread", "Eggs", "Milk"}},
        {"a new open item joins the first linked item's list; a checked one does not",
         "- [ ] Milk\n- [ ] Eggs\n- [ ] Bread\n- [ ] Jam\n- [x] Tea",
         {"promote Jam in 7"},
         {"Bread", "Eggs", "Jam", "Milk"}},
        {"one item's text changed: a rename", "- [ ] Oat milk\n- [ ] Eggs\n- [ ] Bread", {"rename Milk to Oat milk"},
         {"Bread", "Eggs", "Oat milk"}},
        {"renamed and a new item: delete and two creations", "- [ ] Oat milk\n- [ ] Eggs\n- [ ] Bread\n- [ ] Jam",
         {"delete Milk", "promote Oat milk,Jam in 7"},
         {"Bread", "Eggs", "Jam", "Oat milk"}},
        {"a deleted line deletes its task", "- [ ] Eggs\n- [ ] Bread", {"delete Milk"}, {"Bread", "Eggs"}},
        {"checked: the task is done; the waiting one only records it", "- [x] Milk\n- [ ] Eggs\n- [x] Bread",
         {"done Milk"},
         {"Bread", "Eggs", "Milk"}},
        {"the first of a repeated item counts", "- [ ] Milk\n- [ ] Eggs\n- [ ] Bread\n- [x] Milk", {}, {"Bread", "Eggs", "Milk"}},
        {"a blank line keeps one checklist", "- [ ] Milk\n\n- [ ] Eggs\n- [ ] Bread\n\n- [ ] Jam", {"promote Jam in 7"},
         {"Bread", "Eggs", "Jam", "Milk"}},
        {"a paragraph starts a checklist that is not linked", "- [ ] Milk\n- [ ] Eggs\n- [ ] Bread\nLater:\n- [ ] Jam", {},
         {"Bread", "Eggs", "Milk"}},
    };
    for (const auto &c : cases) {
        ChecklistBed bed;
        NoteChecklistTasks &tasks = bed.makeTasks();
        runTask(tasks.promoteChecklist("n", {"Milk", "Eggs"}, 7));
        bed.fake.online = false;
        runTask(tasks.promoteChecklist("n", {"Bread"}, 7));
        bed.fake.online = true;
        bed.fake.log.clear();
        runTask(tasks.syncLinkedChecklist("n", QString::fromUtf8(c.markdown)));
        EXPECT_EQ(bed.fake.log, c.sent) << c.name;
        EXPECT_EQ(tasks.linkedTitles("n"), c.linked) << c.name;
    }
}

TEST(NoteChecklistTasks, EditingTheOnlyLinkedItemIsNoRenameAndChecksFollowPendingLinks)
{
    ChecklistBed bed;
    NoteChecklistTasks &tasks = bed.makeTasks();
    runTask(tasks.promoteChecklist("n", {"Milk"}, 3));
    runTask(tasks.syncLinkedChecklist("n", "- [ ] Oat milk\n- [ ] Eggs"));
    EXPECT_EQ(bed.fake.log, (std::vector<QString>{"promote Milk in 3", "delete Milk"}));
    EXPECT_TRUE(tasks.linkedTitles("n").isEmpty());

    // Checked while waiting: nothing sent, the link remembers it.
    bed.fake.online = false;
    runTask(tasks.promoteChecklist("n", {"Tea"}, 3));
    bed.fake.log.clear();
    const int tick = tasks.undoTick();
    runTask(tasks.syncLinkedChecklist("n", "- [x] Tea"));
    EXPECT_TRUE(bed.fake.log.empty());
    EXPECT_TRUE(bed.links().at("Tea").checked);
    EXPECT_GT(tasks.undoTick(), tick);
}

// Saves within the wait lead to one pass, with the text of the last; a note without links
// schedules nothing.
TEST(NoteChecklistTasks, SavesCloseTogetherMakeOnePass)
{
    ChecklistBed bed;
    NoteChecklistTasks &tasks = bed.makeTasks();
    tasks.scheduleChecklistSync("n", "- [ ] Milk");
    runTask(tasks.promoteChecklist("n", {"Milk", "Eggs"}, 7));
    bed.fake.log.clear();
    tasks.scheduleChecklistSync("n", "- [x] Milk\n- [ ] Eggs");
    tasks.scheduleChecklistSync("n", "- [ ] Milk\n- [x] Eggs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.fake.log.empty(); }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(bed.fake.log, std::vector<QString>{"done Eggs"});
}

// A body written from outside the editor (a writing result, today's note) is committed like
// an edit, and the linked checklist's tasks follow it too.
TEST(NoteChecklistTasks, ABodyReplacedFromOutsideTheEditorSyncsItsTasks)
{
    ChecklistBed bed;
    NoteChecklistTasks &tasks = bed.makeTasks();
    runTask(tasks.promoteChecklist("n", {"Milk", "Eggs"}, 7));
    bed.fake.log.clear();
    bed.page->replaceBody(QStringLiteral("- [x] Milk\n- [ ] Eggs"), QStringLiteral("n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.fake.log.empty(); }, 3000));
    EXPECT_EQ(bed.fake.log, std::vector<QString>{"done Milk"});
}

// A refused automatic creation leaves the item unlinked in the note, so the pass after the next
// save offers it again.
TEST(NoteChecklistTasks, ARefusedAutomaticCreationIsTriedAgainByTheNextPass)
{
    ChecklistBed bed;
    NoteChecklistTasks &tasks = bed.makeTasks();
    runTask(tasks.promoteChecklist("n", {"Milk"}, 7));
    bed.fake.refuse = std::make_exception_ptr(std::runtime_error("refused"));
    runTask(tasks.syncLinkedChecklist("n", "- [ ] Milk\n- [ ] Jam"));
    EXPECT_EQ(tasks.linkedTitles("n"), QStringList{"Milk"});
    EXPECT_FALSE(bed.links().count("Jam")) << "no pending link is left behind to block the next try";
    bed.fake.refuse.reset();
    bed.fake.log.clear();
    runTask(tasks.syncLinkedChecklist("n", "- [ ] Milk\n- [ ] Jam"));
    EXPECT_EQ(bed.fake.log, std::vector<QString>{"promote Jam in 7"});
    EXPECT_EQ(tasks.linkedTitles("n"), (QStringList{"Jam", "Milk"}));
}

} // namespace
} // namespace ostrel::test
