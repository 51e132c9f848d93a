// The tasks page's sidebar: its rows in the page spec (lists, then tags, in the organizer's order
// and date sorts), dragging and the move and sort commands, renaming in place, deleting tags and
// lists, the keys that choose a row, and the list editor sheet.

#include "OstrelKit/Tasks/TaskListColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPreviewSurface.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Tasks/ListEditorSheet.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Tasks/OrganizerRowRename.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/Calendar/TaskCalendarPanelHeader.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/QuickOpen/QuickOpenItem.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksSidebar.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "TasksFakeWorkspace.h"
#include "TasksPageViewBed.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "../Calendar/CalendarFakes.h"
#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTimeZone>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include "Ostrel/Window/AppSections.h"

#include <QtWidgets/QSplitter>
#include <QtWidgets/QLayout>
#include <QtWidgets/QApplication>
#include <QtTest/QSignalSpy>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QListWidget>
#include <QtGui/QUndoStack>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include "tests/Views/RealDrag.h"
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Sync/OpHub.h"

using namespace ostrel;
using namespace ostrel::test;

// Builds the page spec straight from the model, without a window, and compares the rows by object
// name. The index checks that follow lean on that order: 0 is Today, 1 the Inbox, 2 the "Lists"
// header, 3 Work, 4 the "Tags" header and 5 the tag "ops". A row added or moved in the sidebar
// shifts these numbers.
TEST(TasksPageSpec, SidebarListsThenTags)
{
    ViewBed bed;
    TaskOut tagged = task("t");
    // The fake service is given no list of tags. The tag row and its header come from a tag found
    // on a task in the "all" rows.
    tagged.tags = {QStringLiteral("ops")};
    // Work is handed over before the Inbox on purpose, so that the Inbox coming first has to be
    // the spec's doing and not the service's order.
    bed.service.lists = {list(3, QStringLiteral("Work")), list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bed.service.rows[QStringLiteral("all")] = {tagged};
    runTask(bed.model.reads().reloadAll(true));
    // The selection decides two things checked below: which row is marked selected and what the
    // page's title says.
    bed.model.select(TasksPageModel::ListSelection::list(3));

    const TasksPageSpec spec = bed.spec();
    EXPECT_EQ(objectNames(spec.sidebar),
              QStringList({"tasks.sidebar.today", "tasks.sidebar.list.1", "tasks.sidebar.lists", "tasks.sidebar.list.3",
                           "tasks.sidebar.tags", "tasks.sidebar.tag.ops"}))
        << "the system lists come before the header of the person's own";
    EXPECT_TRUE(spec.sidebar[3].selected);
    EXPECT_TRUE(spec.sidebar[3].editable);
    EXPECT_TRUE(spec.sidebar[3].reorders);
    EXPECT_TRUE(spec.sidebar[1].editable) << "the Inbox is renamed in place too";
    EXPECT_FALSE(spec.sidebar[1].reorders) << "but keeps its place";
    EXPECT_TRUE(spec.sidebar[5].editable && spec.sidebar[5].reorders) << "a tag";
    EXPECT_EQ(spec.title, QStringLiteral("Work"));

    // Each list shows its own symbol and colour: the "#RRGGBB" the list editor saves, or a
    // palette name; no colour or an unreadable one is drawn in the accent (empty).
    struct Case {
        // Here nullopt means the list has no colour at all, while in the expected value an empty
        // string means the accent is drawn.
        std::optional<QString> color;
        QString shown;
    };
    // Traced: "#b0453a" comes out in capitals as "#B0453A", and "red" is looked up in the palette.
    // "#12" has two digits instead of six, so it ends up the same as no colour.
    const Case cases[] = {{QStringLiteral("#b0453a"), QStringLiteral("#B0453A")},
                          {QStringLiteral("red"), TaskListColors::hex(TaskListColor::red)},
                          {std::nullopt, QString()},
                          {QStringLiteral("#12"), QString()}};
    // A new bed per colour keeps one case's lists and reads out of the next. With a single list of
    // the person's own and no tags the sidebar has three rows, Today, the header and the list, so
    // the list is at index 2.
    for (const Case &c : cases) {
        ViewBed colored;
        TaskListOut home = list(4, QStringLiteral("Home & Garden"));
        home.icon = QStringLiteral("house");
        home.color = c.color;
        colored.service.lists = {home};
        runTask(colored.model.reads().reloadAll(true));
        const TasksPageSpec shown = colored.spec();
        ASSERT_EQ(shown.sidebar.size(), 3u);
        EXPECT_EQ(shown.sidebar[2].icon, QStringLiteral("house"));
        EXPECT_EQ(shown.sidebar[2].listColor, c.shown) << c.color.value_or(QStringLiteral("none")).toStdString();
    }
    // Nullopt and the empty string are different answers here: a list without a colour gives the
    // empty string and takes the accent, a tag gives nullopt and takes no list colour.
    EXPECT_EQ(spec.sidebar[5].listColor, std::nullopt) << "a tag keeps the neutral tone";

    // Only the list of tasks from meetings may wrap its name onto a second line.
    ViewBed meetings;
    // The third argument is the list's system kind. Its absence makes Work one of the person's own
    // lists, so the three rows cover the Inbox, the meetings list and an ordinary list.
    meetings.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                              list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings")), list(3, QStringLiteral("Work"))};
    runTask(meetings.model.reads().reloadAll(true));
    QStringList lines;
    for (const TasksSidebarRow &row : meetings.spec().sidebar)
        if (row.kind == TasksSidebarRow::Kind::list)
            lines << row.title + QStringLiteral(":") + QString::number(row.titleLines);
    EXPECT_EQ(lines, QStringList({"Inbox:1", "From meetings:2", "Work:1"}));

    // Without lists or tags: Today and the "Lists" header, whose button makes the first list.
    ViewBed empty;
    // The two headers differ when they have nothing under them: "Tags" goes away with its last
    // tag, but "Lists" has to stay because its button is the way to a first list.
    runTask(empty.model.reads().reloadAll(true));
    EXPECT_EQ(objectNames(empty.spec().sidebar), QStringList({"tasks.sidebar.today", "tasks.sidebar.lists"}));
}

// With the page's organizer order: the person's lists and the tags alphabetically until one is
// moved, then in the order kept for the account; system lists stay first.
TEST(TasksPageSpec, SidebarListsAndTagsFollowTheOrganizerOrder)
{
    ViewBed bed;
    // The function gives the account scope, which becomes part of the storage key. Another object
    // has to return the same scope to read the same order back, as the end of this test does.
    OrganizerPreferences organizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    TaskOut tagged = task("t");
    tagged.tags = {QStringLiteral("ops"), QStringLiteral("zed"), QStringLiteral("alpha")};
    // "beta" is in lower case to show that the alphabetical order ignores case: compared by
    // character code, "Work" would come before "beta".
    bed.service.lists = {list(3, QStringLiteral("Work")), list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                         list(4, QStringLiteral("Alpha")), list(5, QStringLiteral("beta"))};
    bed.service.rows[QStringLiteral("all")] = {tagged};
    runTask(bed.model.reads().reloadAll(true));
    // Makes a new spec on each call, so it shows the organizer's order as it is at that moment.
    // Today and the two headers are left out, which leaves list names followed by tag names.
    const auto sidebar = [&] {
        QStringList names;
        for (const TasksSidebarRow &row : TasksPageSpecs::make(bed.model, bed.service.now, berlin(), &organizer).sidebar)
            if (row.kind == TasksSidebarRow::Kind::list || row.kind == TasksSidebarRow::Kind::tag)
                names << row.title;
        return names;
    };
    EXPECT_EQ(sidebar(), QStringList({"Inbox", "Alpha", "beta", "Work", "alpha", "ops", "zed"}));
    const QString lists = QString::fromLatin1(TasksPageSpecs::kListsOrganizer);
    const QString key = organizer.storageKey(lists);
    // The key is a fixed prefix with its version, then the account scope, then the section's name.
    // Stored orders are found by this exact text, so changing a part of it would leave the saved
    // ones unread.
    EXPECT_EQ(key, QStringLiteral("organizerOrder.v1.acct:1.task-lists"));
    // Work (3) is dropped on Alpha (4). The alphabetical order 4, 5, 3 becomes 3, 4, 5, and the
    // list ids travel as strings. The candidates are passed in because the first move has to turn
    // the order on screen into a stored one.
    organizer.moveDropped(QStringLiteral("3"), false, lists, key, nullptr, QStringLiteral("4"), TasksPageSpecs::listOrganizerItems(bed.model));
    const QString tags = QString::fromLatin1(TasksPageSpecs::kTagsOrganizer);
    organizer.moveDropped(QStringLiteral("zed"), false, tags, organizer.storageKey(tags), nullptr, QStringLiteral("alpha"),
                          TasksPageSpecs::tagOrganizerItems(bed.model));
    // The Inbox still leads although the stored order does not name it: it is placed by its kind,
    // and just the person's own lists follow the organizer.
    EXPECT_EQ(sidebar(), QStringList({"Inbox", "Work", "Alpha", "beta", "zed", "alpha", "ops"}));
    // A renamed tag keeps its place; a deleted one leaves the order.
    organizer.replaceID(QStringLiteral("alpha"), QStringLiteral("first"), tags);
    // A replacement id takes the slot of the old one: zed, alpha, ops becomes zed, first, ops.
    // With nullopt as the replacement, as in the next call, the slot is closed up instead.
    EXPECT_EQ(organizer.order(tags).ids, (std::vector<QString>{"zed", "first", "ops"}));
    organizer.replaceID(QStringLiteral("zed"), std::nullopt, tags);
    EXPECT_EQ(organizer.order(tags).ids, (std::vector<QString>{"first", "ops"}));
    // Kept for the account: another object over the same defaults reads it.
    OrganizerPreferences again(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    EXPECT_EQ(again.order(lists).ids, (std::vector<QString>{"3", "4", "5"}));
}

// Sorted by date, a list follows its newest task (a done one too), a tag its newest open task (a
// tag only done tasks carry goes last); an edit that makes another one newest reorders the next
// sidebar, whether it reaches the index or only the loaded rows.
TEST(TasksPageSpec, DateSortsFollowTheNewestTaskAfterAnEdit)
{
    ViewBed bed;
    OrganizerPreferences organizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    const Date now = bed.service.now;
    // The age counts seconds back from the bed's clock, so a larger age is an older task and a
    // negative one lies in the future. Created and updated get the same moment, which keeps this
    // test about one date per task.
    const auto dated = [&](const char *id, std::int64_t listID, double age, std::vector<QString> tags, bool done = false) {
        TaskOut t = task(QString::fromLatin1(id));
        t.listID = listID;
        t.createdAt = t.updatedAt = now.addingSeconds(-age);
        t.tags = std::move(tags);
        t.done = done;
        return t;
    };
    bed.service.lists = {list(3, QStringLiteral("Work")), list(4, QStringLiteral("Home"))};
    // Work's newest task is d at age 100, which counts for the list though it is done, against h
    // at 200 for Home. For tags d is passed over: ops is dated by w at 300, home by h at 200, and
    // old has no open task.
    bed.service.rows[QStringLiteral("all")] = {dated("w", 3, 300, {"ops"}), dated("h", 4, 200, {"home"}),
                                               dated("d", 3, 100, {"old", "ops"}, true)};
    runTask(bed.model.reads().reloadAll(true));
    // Both sections get the date sort with an empty list of ids, so no order of the person's own
    // stands behind the dates.
    for (const char *name : {TasksPageSpecs::kListsOrganizer, TasksPageSpecs::kTagsOrganizer})
        organizer.setOrder(OrganizerSort::updated, {}, organizer.storageKey(QString::fromLatin1(name)), false);
    const auto sidebar = [&] {
        QStringList names;
        for (const TasksSidebarRow &row : TasksPageSpecs::make(bed.model, bed.service.now, berlin(), &organizer).sidebar)
            if (row.kind == TasksSidebarRow::Kind::list || row.kind == TasksSidebarRow::Kind::tag)
                names << row.title;
        return names;
    };
    EXPECT_EQ(sidebar(), QStringList({"Work", "Home", "home", "ops", "old"}));

    // Row 1 is h. At age 0 it beats d's 100, so Home moves ahead of Work, while the tags keep
    // their order because home was already the newest of them.
    bed.service.rows[QStringLiteral("all")][1] = dated("h", 4, 0, {"home"});
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_EQ(sidebar(), QStringList({"Home", "Work", "home", "ops", "old"})) << "Home's task was edited last";

    // The loaded rows are fresher than the index.
    bed.service.rows[QStringLiteral("3")] = {dated("w", 3, -60, {"ops"})};
    // The selection comes before the reload so that the reload fetches list 3's rows as the loaded
    // ones.
    bed.model.select(TasksPageModel::ListSelection::list(3));
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_EQ(sidebar(), QStringList({"Work", "Home", "ops", "home", "old"})) << "the loaded copy of w is the newest";
}

// The dates are worked out again when the tasks' revisions, the lists or the account change, and
// only then: an edit in place of the index or of the loaded rows moves its revision.
TEST(OrganizerActivityCache, TaskDatesFollowTheRevisionsOfTheTasks)
{
    // The dates are plain seconds since the epoch, which makes the expected values below easy to
    // compare by eye.
    const auto dated = [](const char *id, std::int64_t listID, double updated, std::vector<QString> tags) {
        TaskOut t = task(QString::fromLatin1(id));
        t.listID = listID;
        t.createdAt = t.updatedAt = Date::fromUnixSeconds(updated);
        t.tags = std::move(tags);
        return t;
    };
    OrganizerActivityCache cache;
    // Both holders carry a revision next to their tasks. Assigning a new vector and calling edit()
    // each count as a change, and the cache goes by that when deciding whether its dates still
    // hold.
    RevisedTasks index, loaded;
    index = std::vector<TaskOut>{dated("w", 3, 100, {"ops"}), dated("h", 4, 200, {"home"})};
    const std::vector<TaskListOut> lists{list(3, QStringLiteral("Work")), list(4, QStringLiteral("Home"))};
    const std::optional<QString> scope = QStringLiteral("acct:1");
    EXPECT_EQ(cache.taskItems(index, loaded, lists, scope).lists[0].updated, Date::fromUnixSeconds(100));
    // A repeat with nothing changed. The count of 1 that follows covers this call and the one
    // before it.
    cache.taskItems(index, loaded, lists, scope);
    EXPECT_EQ(cache.computations(), 1);

    // The vector stays the same object with the same number of rows, so just the revision that
    // edit() moves can tell the cache about this change.
    index.edit()[0].updatedAt = Date::fromUnixSeconds(500);
    EXPECT_EQ(cache.taskItems(index, loaded, lists, scope).lists[0].updated, Date::fromUnixSeconds(500));
    loaded = std::vector<TaskOut>{dated("w", 3, 900, {"ops", "new"})};   // the loaded copy wins
    const auto &items = cache.taskItems(index, loaded, lists, scope);
    EXPECT_EQ(items.lists[0].updated, Date::fromUnixSeconds(900));
    ASSERT_EQ(items.tags.size(), 3u);
    // The tags come back sorted by name: home, new, ops. The tag "new" exists in the loaded copy
    // of w alone, so its presence shows that loaded tags are counted too.
    EXPECT_EQ(items.tags[1].id, QStringLiteral("new"));
    cache.taskItems(index, loaded, {lists[0]}, scope);
    cache.taskItems(index, loaded, {lists[0]}, std::nullopt);
    // The five are the first call, the edited index, the new loaded rows, the shorter set of lists
    // and the missing scope.
    EXPECT_EQ(cache.computations(), 5);
    cache.taskItems(index, loaded, {lists[0]}, std::nullopt);
    EXPECT_EQ(cache.computations(), 5);
}

// A loaded copy stands for its task whatever its dates, and its indexed copy counts again once the
// loaded rows are another list's; of an id the index holds twice, its last copy counts.
TEST(OrganizerActivityCache, LoadedCopiesReplaceTheirIndexedOnesAcrossSwitches)
{
    const auto dated = [](const char *id, std::int64_t listID, double updated, std::vector<QString> tags) {
        TaskOut t = task(QString::fromLatin1(id));
        t.listID = listID;
        t.createdAt = t.updatedAt = Date::fromUnixSeconds(updated);
        t.tags = std::move(tags);
        return t;
    };
    OrganizerActivityCache cache;
    RevisedTasks index, loaded;
    // The id w is in the index twice, and the later copy has the older date. The answer is then
    // 500 with the tag ops, not 800 with the tag old, so position decides and not the date.
    index = std::vector<TaskOut>{dated("w", 3, 800, {"old"}), dated("h", 4, 200, {"home"}), dated("w", 3, 500, {"ops"})};
    const std::vector<TaskListOut> lists{list(3, QStringLiteral("Work")), list(4, QStringLiteral("Home"))};
    const auto tagIDs = [](const OrganizerActivityCache::TaskItems &items) {
        QStringList out;
        for (const OrganizerItem &item : items.tags)
            out << item.id;
        return out;
    };
    const auto &first = cache.taskItems(index, loaded, lists, std::nullopt);
    EXPECT_EQ(first.lists[0].updated, Date::fromUnixSeconds(500)) << "the last copy of w";
    EXPECT_EQ(tagIDs(first), QStringList({"home", "ops"}));

    // The loaded w has an older date than both indexed copies and no tags. It still replaces them:
    // Work drops from 500 to 50, and ops disappears from the tags.
    loaded = std::vector<TaskOut>{dated("w", 3, 50, {})};
    const auto &work = cache.taskItems(index, loaded, lists, std::nullopt);
    EXPECT_EQ(work.lists[0].updated, Date::fromUnixSeconds(50)) << "the older loaded copy replaces the indexed one";
    EXPECT_EQ(tagIDs(work), QStringList({"home"}));

    // Now h is the loaded row, so w is no longer overridden and its last indexed copy is back with
    // 500 and ops. The loaded h has no tags, which removes home.
    loaded = std::vector<TaskOut>{dated("h", 4, 300, {})};
    const auto &home = cache.taskItems(index, loaded, lists, std::nullopt);
    EXPECT_EQ(home.lists[0].updated, Date::fromUnixSeconds(500)) << "w's indexed copy counts again";
    EXPECT_EQ(home.lists[1].updated, Date::fromUnixSeconds(300));
    EXPECT_EQ(tagIDs(home), QStringList({"ops"}));
}

// The dates kept across changes are the ones worked out from scratch after each of them: the
// newest task edited older, moved, done, unloaded, deleted, doubled in the index, and new ones.
TEST(OrganizerActivityCache, KeptDatesMatchFreshOnesAfterEachChange)
{
    // Created and updated are set apart here, so that a kept date of one sort cannot pass for the
    // other.
    const auto dated = [](const char *id, std::int64_t listID, double created, double updated, std::vector<QString> tags) {
        TaskOut t = task(QString::fromLatin1(id));
        t.listID = listID;
        t.createdAt = Date::fromUnixSeconds(created);
        t.updatedAt = Date::fromUnixSeconds(updated);
        t.tags = std::move(tags);
        return t;
    };
    // Goes through edit(), so the revision moves for the field the caller is about to write. The
    // search result is dereferenced without a check, so the id has to be among the rows.
    const auto at = [](RevisedTasks &tasks, const char *id) -> TaskOut & {
        auto &rows = tasks.edit();
        return *std::find_if(rows.begin(), rows.end(), [&](const TaskOut &t) { return t.id == QLatin1String(id); });
    };
    RevisedTasks index, loaded;
    // The rows hold awkward cases from the start: a carries ops twice, d has no tags, and list 5
    // has no task at all.
    index = std::vector<TaskOut>{dated("a", 3, 100, 900, {"ops", "ops"}), dated("b", 3, 200, 300, {"home"}),
                                 dated("c", 4, 50, 400, {"ops"}), dated("d", 4, 60, 100, {})};
    std::vector<TaskListOut> lists{list(3, QStringLiteral("Work")), list(4, QStringLiteral("Home")), list(5, QStringLiteral("Empty"))};
    std::optional<QString> scope = QStringLiteral("acct:1");
    // A step changes the shared index, loaded rows, lists or scope, and the next one starts from
    // what it left. The order of the steps is therefore part of the test, and moving one changes
    // what later ones work on.
    struct Step {
        const char *what;
        std::function<void()> change;
    };
    const std::vector<Step> steps{
        {"the loaded rows are list 3's", [&] { loaded = std::vector<TaskOut>{index.get()[0], index.get()[1]}; }},
        {"the newest task edited older", [&] { at(loaded, "a").updatedAt = Date::fromUnixSeconds(10); }},
        {"a quick-added task", [&] { loaded.edit().insert(loaded.edit().begin(), dated("n", 3, 950, 950, {"new"})); }},
        {"a task moved to another list", [&] { at(loaded, "b").listID = 5; }},
        {"the only task of a tag done", [&] { at(loaded, "n").done = true; }},
        {"a tag taken off", [&] { at(loaded, "a").tags = {}; }},
        {"a loaded task deleted", [&] { loaded.edit().erase(loaded.edit().begin()); }},
        {"list 4's rows loaded: a and b are their indexed copies again", [&] { loaded = std::vector<TaskOut>{index.get()[2]}; }},
        {"the index drops a task", [&] { index.edit().erase(index.edit().begin() + 1); }},
        {"the index holds an id twice", [&] { index.edit().push_back(dated("a", 4, 10, 20, {"late"})); }},
        {"a loaded row doubled", [&] { loaded.edit().push_back(dated("c", 5, 1, 2, {"twice"})); }},
        {"its first copy taken out", [&] { loaded.edit().erase(loaded.edit().begin()); }},
        {"rows added at both ends", [&] {
             // At this point one copy of c is loaded. The rows become p, c, q, so both ends change
             // at once while the middle stays.
             loaded.edit().insert(loaded.edit().begin(), dated("p", 3, 900, 990, {"front"}));
             loaded.edit().push_back(dated("q", 4, 5, 6, {"back"}));
         }},
        {"two rows swapped", [&] { std::swap(loaded.edit().front(), loaded.edit().back()); }},
        {"a row doubled in the middle, then changed", [&] {
             // The rows are q, c, p after the swap and become q, q, c, p. The second q then gets
             // its own date, which leaves two neighbours with one id and different contents.
             auto &rows = loaded.edit();
             rows.insert(rows.begin() + 1, rows.front());
             rows[1].updatedAt = Date::fromUnixSeconds(999);
         }},
        {"the double taken out again", [&] { loaded.edit().erase(loaded.edit().begin() + 1); }},
        {"an indexed task loaded among the rows", [&] { loaded.edit().insert(loaded.edit().begin() + 1, index.get()[0]); }},
        {"another index, the loaded rows gone", [&] {
             // The index is replaced and the loaded rows emptied before the cache is asked again,
             // so it has to take in two changed revisions in a single call.
             index = std::vector<TaskOut>{dated("z", 5, 70, 80, {"ops"})};
             loaded = std::vector<TaskOut>{};
         }},
        {"a list added", [&] { lists.push_back(list(6, QStringLiteral("New"))); }},
        {"another account", [&] { scope = QStringLiteral("acct:2"); }},
    };
    // This cache lives through the whole run. The call ahead of the loop fills it, so that the
    // first step is already a change to something kept rather than a first computation.
    OrganizerActivityCache kept;
    kept.taskItems(index, loaded, lists, scope);
    for (const Step &step : steps) {
        step.change();
        // A cache made for this step has nothing to carry over, so its answer serves as the
        // measure for the long-lived one.
        OrganizerActivityCache fresh;
        const OrganizerActivityCache::TaskItems expected = fresh.taskItems(index, loaded, lists, scope);
        const OrganizerActivityCache::TaskItems &got = kept.taskItems(index, loaded, lists, scope);
        // The whole vectors are compared, so a row missing, doubled or out of order fails as
        // surely as a wrong date. The step's text in the message tells which change broke it.
        EXPECT_EQ(got.lists, expected.lists) << step.what;
        EXPECT_EQ(got.tags, expected.tags) << step.what;
    }
}

// A change of one loaded row costs that task's dates, not every task's, at 1,000 indexed tasks.
TEST(OrganizerActivityCache, OneChangedRowReworksOnlyItsTask)
{
    RevisedTasks index, loaded;
    std::vector<TaskOut> all;
    // Even numbers go to list 3 and odd ones to list 4, and the date equals the number, so list
    // 4's newest task is t999 at 999. The seven tags repeat over the thousand tasks.
    for (int i = 0; i < 1000; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i));
        t.listID = 3 + i % 2;
        t.updatedAt = t.createdAt = Date::fromUnixSeconds(i);
        t.tags = {QStringLiteral("tag%1").arg(i % 7)};
        all.push_back(t);
    }
    index = all;
    loaded = std::vector<TaskOut>(all.begin(), all.begin() + 100);
    const std::vector<TaskListOut> lists{list(3, QStringLiteral("Work")), list(4, QStringLiteral("Home"))};
    OrganizerActivityCache cache;
    cache.taskItems(index, loaded, lists, std::nullopt);
    // The first call marks the whole index, so the counter is read after it and just the
    // difference is judged.
    const std::size_t before = cache.taskMarksChanged();
    // Row 5 is t5, an odd number and so a task of list 4, which is lists[1] below. This edit has
    // to come before the insertion at the front, after which row 5 would be t4. Its 5000 passes
    // the 999 of t999.
    loaded.edit()[5].updatedAt = Date::fromUnixSeconds(5000);
    // The insertion shifts the other loaded rows by one place. A comparison by position alone
    // would see about a hundred changed rows here.
    loaded.edit().insert(loaded.edit().begin(), task(QStringLiteral("new")));
    EXPECT_EQ(cache.taskItems(index, loaded, lists, std::nullopt).lists[1].updated, Date::fromUnixSeconds(5000));
    // The two are t5 with its new date and the added task.
    EXPECT_EQ(cache.taskMarksChanged() - before, 2u);
}

// A quick-added row, a row edited and a row taken out of 400 loaded ones look up those rows, not
// the 400 again (each look-up a hash of the id and an allocation on every quick add).
TEST(OrganizerActivityCache, ARowAddedOrChangedLooksUpOnlyThatRow)
{
    RevisedTasks index, loaded;
    std::vector<TaskOut> rows;
    // The date equals the number again, so t399 is the newest until a later row is added.
    for (int i = 0; i < 400; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i));
        t.listID = 3;
        t.updatedAt = t.createdAt = Date::fromUnixSeconds(i);
        t.tags = {QStringLiteral("tag%1").arg(i % 7)};
        rows.push_back(t);
    }
    // The index and the loaded rows start out equal, so each loaded row has an indexed copy that
    // it stands in for.
    index = rows;
    loaded = rows;
    const std::vector<TaskListOut> lists{list(3, QStringLiteral("Work"))};
    OrganizerActivityCache cache;
    // The first call looks up the loaded rows in full. It is made ahead of the helper so that this
    // cost stays out of the counts.
    cache.taskItems(index, loaded, lists, std::nullopt);
    // Counts the look-ups of a single call. That call also takes in the pending change, so the
    // helper is used once per change; after it a plain call can read the result.
    const auto lookUps = [&] {
        const std::size_t before = cache.loadedRowsLookedUp();
        cache.taskItems(index, loaded, lists, std::nullopt);
        return cache.loadedRowsLookedUp() - before;
    };
    TaskOut added = task(QStringLiteral("new"));
    added.listID = 3;
    added.createdAt = added.updatedAt = Date::fromUnixSeconds(9000);
    added.tags = {QStringLiteral("fresh")};
    // The row goes in at the top and moves the 400 others down one place, yet one look-up is
    // expected because their contents are unchanged.
    loaded.edit().insert(loaded.edit().begin(), added);
    EXPECT_EQ(lookUps(), 1u) << "a row added at the top";
    EXPECT_EQ(cache.taskItems(index, loaded, lists, std::nullopt).lists[0].updated, Date::fromUnixSeconds(9000));
    // With the added row at 0, row 200 is t199. Its old copy has to be withdrawn and its new one
    // entered, hence the two look-ups.
    loaded.edit()[200].done = true;
    EXPECT_EQ(lookUps(), 2u) << "a row done: its old and new copy";
    loaded.edit().erase(loaded.edit().begin());
    EXPECT_EQ(lookUps(), 1u) << "a row taken out";
    // With the row dated 9000 gone, the list falls back to t399. A cache that only ever raised its
    // newest date would still say 9000.
    EXPECT_EQ(cache.taskItems(index, loaded, lists, std::nullopt).lists[0].updated, Date::fromUnixSeconds(399));
    const auto &tags = cache.taskItems(index, loaded, lists, std::nullopt).tags;
    // The removed row was the one task with this tag, so the tag has to leave the result along
    // with it.
    EXPECT_TRUE(std::none_of(tags.begin(), tags.end(), [](const OrganizerItem &t) { return t.id == QStringLiteral("fresh"); }));
}

// The date sorts of the sidebar read a list's dates from its newest task and a tag's from its
// newest open task; what nothing dates comes last.
TEST(TasksPageSpec, SidebarDateSortsFollowTheNewestTasks)
{
    ViewBed bed;
    OrganizerPreferences organizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    // Created and updated are separate so that the two date sorts can give different answers on
    // the same tasks.
    const auto dated = [](const char *id, std::int64_t list, double created, double updated, std::vector<QString> tags, bool done = false) {
        TaskOut t = task(QString::fromLatin1(id));
        t.listID = list;
        t.createdAt = Date::fromUnixSeconds(created);
        t.updatedAt = Date::fromUnixSeconds(updated);
        t.tags = std::move(tags);
        t.done = done;
        return t;
    };
    bed.service.lists = {list(3, QStringLiteral("Work")), list(4, QStringLiteral("Alpha")), list(5, QStringLiteral("beta"))};
    // By update the lists stand at 950 for beta, through its done task d, 900 for Work and nothing
    // for Alpha. The tags stand at 900 for ops and 200 for zed, and alpha is carried by d alone.
    bed.service.rows[QStringLiteral("all")] = {dated("w", 3, 100, 900, {QStringLiteral("ops")}),
                                               dated("b", 5, 800, 200, {QStringLiteral("zed")}),
                                               dated("d", 5, 50, 950, {QStringLiteral("alpha")}, true)};
    runTask(bed.model.reads().reloadAll(true));
    const auto sidebar = [&] {
        QStringList names;
        for (const TasksSidebarRow &row : TasksPageSpecs::make(bed.model, bed.service.now, berlin(), &organizer).sidebar)
            if (row.kind == TasksSidebarRow::Kind::list || row.kind == TasksSidebarRow::Kind::tag)
                names << row.title;
        return names;
    };
    const QString lists = QString::fromLatin1(TasksPageSpecs::kListsOrganizer);
    const QString tags = QString::fromLatin1(TasksPageSpecs::kTagsOrganizer);
    organizer.chooseSort(OrganizerSort::updated, lists, organizer.storageKey(lists), nullptr);
    organizer.chooseSort(OrganizerSort::updated, tags, organizer.storageKey(tags), nullptr);
    // There are three lists and no system list, so the names from index 3 on are the tags.
    const QStringList shownTags = sidebar().mid(3);
    // beta's done task is its newest; Alpha has none. The tag only a done task carries comes last.
    EXPECT_EQ(sidebar().mid(0, 3), QStringList({"beta", "Work", "Alpha"}));
    EXPECT_EQ(shownTags, QStringList({"ops", "zed", "alpha"}));
    organizer.chooseSort(OrganizerSort::created, lists, organizer.storageKey(lists), nullptr);
    // By creation beta has 800 from b and Work has 100 from w. That is the same order as by
    // update, so this check alone could not tell the two sorts apart; the changed dates below do.
    EXPECT_EQ(sidebar().mid(0, 3), QStringList({"beta", "Work", "Alpha"}));
    // Beta's newest creation date falls to 20, below Work's 100, while the update dates would
    // still put beta first. Work leading after the reload shows that the creation dates are in
    // use.
    bed.service.rows[QStringLiteral("all")][1].createdAt = Date::fromUnixSeconds(10);
    bed.service.rows[QStringLiteral("all")][2].createdAt = Date::fromUnixSeconds(20);
    // The edits above touched the fake service's rows. The model sees them once they are read
    // again.
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_EQ(sidebar().mid(0, 3), QStringList({"Work", "beta", "Alpha"}));
}

// A list row dragged onto another in the sidebar reorders the lists, kept in the defaults and
// undone from the page's undo; a tag row cannot be dropped among the lists.
TEST(TasksPageWidget, SidebarListsAndTagsReorderByDrag)
{
    // The drags below depend on a drag session with its own event loop. On a platform without one
    // the test ends here with nothing checked.
    if (!runsWithDragSession())
        return;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Alpha")),
                     list(3, QStringLiteral("Beta"))};
    TaskOut tagged = task("a", QStringLiteral("Tagged"));
    tagged.tags = {QStringLiteral("home"), QStringLiteral("work")};
    // The same task is given twice because the page reads it in two ways: under "1" as the Inbox's
    // rows, and under "all" for the index that the tags come from.
    service.rows[QStringLiteral("1")] = {tagged};
    service.rows[QStringLiteral("all")] = {tagged};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    // Finds a row by the object name kept in its data. Rows can be made anew when the sidebar is
    // drawn, so the item is looked up at each use and not held across a change.
    const auto item = [sidebar](const QString &name) -> QListWidgetItem * {
        for (int i = 0; i < sidebar->count(); ++i)
            if (sidebar->item(i)->data(Qt::UserRole + 10).toString() == name)
                return sidebar->item(i);
        return nullptr;
    };
    const auto shown = [sidebar] {
        QStringList names;
        for (int i = 0; i < sidebar->count(); ++i) {
            const QString name = sidebar->item(i)->data(Qt::UserRole + 10).toString();
            // Headers and Today match neither prefix and are skipped. The 14 characters cut off
            // are "tasks.sidebar.", so "tasks.sidebar.list.3" is reported as "list.3".
            if (name.startsWith(QStringLiteral("tasks.sidebar.list.")) || name.startsWith(QStringLiteral("tasks.sidebar.tag.")))
                names << name.mid(14);
        }
        return names;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList({"list.1", "list.2", "list.3", "tag.home", "tag.work"}); }))
        << shown().join(',').toStdString();
    // Drags `from` onto the upper half of `onto`.
    const auto drag = [&](const QString &from, const QString &onto) {
        // The drop point is worked out before the drag starts, 2 pixels under the target's top
        // edge. It lies in the upper half of the row, which is what makes the dragged row land
        // before the target and not after it.
        const QRect target = sidebar->visualItemRect(item(onto));
        const QPoint at(target.center().x(), target.top() + 2);
        // A drag runs a nested event loop that does not return until the button is released. The
        // hover and the release are therefore handed over to be run from inside that loop; placed
        // after the call they would come too late.
        EXPECT_TRUE(dragFrom(sidebar->viewport(), sidebar->visualItemRect(item(from)).center(), [&] {
            hover(sidebar->viewport(), at);
            QTest::mouseRelease(sidebar->viewport(), Qt::LeftButton, {}, at);
        })) << "the drag's own loop ran";
        settlePage();
    };
    drag(QStringLiteral("tasks.sidebar.list.3"), QStringLiteral("tasks.sidebar.list.2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList({"list.1", "list.3", "list.2", "tag.home", "tag.work"}); }))
        << shown().join(',').toStdString();
    drag(QStringLiteral("tasks.sidebar.tag.work"), QStringLiteral("tasks.sidebar.tag.home"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList({"list.1", "list.3", "list.2", "tag.work", "tag.home"}); }))
        << shown().join(',').toStdString();
    // A tag onto a list, and a list onto the Inbox (a system list), move nothing.
    drag(QStringLiteral("tasks.sidebar.tag.home"), QStringLiteral("tasks.sidebar.list.3"));
    drag(QStringLiteral("tasks.sidebar.list.2"), QStringLiteral("tasks.sidebar.list.1"));
    // The order can be read at once here, without waiting, because the drag helper has already
    // settled the page. It has to equal the order from before the two drops.
    EXPECT_EQ(shown(), QStringList({"list.1", "list.3", "list.2", "tag.work", "tag.home"}));
    EXPECT_TRUE(service.sent.isEmpty()) << "the order is the person's own, not the service's";
    // The key is put together as the page does it, with "signed-out" in place of a missing account
    // scope.
    const QString key = QStringLiteral("organizerOrder.v1.") + OpHub::currentAccountScope().value_or(QStringLiteral("signed-out"))
        + QStringLiteral(".task-lists");
    ASSERT_TRUE(defaults.data(key));
    // The stored order names the person's own two lists and leaves out the Inbox (1), which has no
    // place of its own to keep.
    EXPECT_EQ(OrganizerOrder::decoded(*defaults.data(key)), (OrganizerOrder{OrganizerSort::custom, {"3", "2"}}));
    // A single undo brings back the tags' earlier order and leaves the lists moved. That also
    // shows that the two refused drops put no step on the stack, since one of those would have
    // been undone first.
    page.undoStack()->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList({"list.1", "list.3", "list.2", "tag.home", "tag.work"}); }))
        << shown().join(',').toStdString();
}

namespace {

// A shown page over one account's defaults, with three lists of the person's own after the
// Inbox and the tags of one task.
struct SidebarBed {
    // The members are destroyed in reverse order, so the page goes first, while the service and
    // the defaults it was given are still alive, and the directory goes last.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    std::unique_ptr<TasksPage> page;
    // Owned by the page. It is null if the page has no such list, which is why the tests assert it
    // before they use the bed.
    QListWidget *sidebar = nullptr;

    // The optional function can replace calls of the workspace, for example to hold one back or
    // make it fail. It runs before the page takes the workspace over, so the page does not see the
    // original calls.
    explicit SidebarBed(std::vector<QString> tags, std::function<void(TasksPageModel::Workspace &)> adapt = {})
    {
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Alpha")),
                         list(3, QStringLiteral("Beta")), list(4, QStringLiteral("Gamma"))};
        TaskOut tagged = task("a", QStringLiteral("Tagged"));
        tagged.tags = tags;
        service.rows[QStringLiteral("1")] = {tagged};
        service.rows[QStringLiteral("all")] = {tagged};
        auto workspace = service.workspace();
        if (adapt)
            adapt(workspace);
        page = std::make_unique<TasksPage>(std::move(workspace), &defaults);
        page->resize(900, 600);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        runTask(page->model().reads().reloadAll(true));
        settlePage();
        // Looked up after the first reload has settled, so the lists and tags given above have
        // been read by the time a test starts.
        sidebar = page->findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    }
    // Takes the name without its common prefix, such as "list.2" or "tag.home", and gives null
    // when there is no such row. The pointer is good until the rows are next drawn anew, so
    // callers ask again after a change.
    QListWidgetItem *item(const QString &name) const
    {
        for (int i = 0; i < sidebar->count(); ++i)
            if (sidebar->item(i)->data(Qt::UserRole + 10).toString() == QStringLiteral("tasks.sidebar.") + name)
                return sidebar->item(i);
        return nullptr;
    }
    QStringList shown() const
    {
        QStringList names;
        for (int i = 0; i < sidebar->count(); ++i) {
            const QString name = sidebar->item(i)->data(Qt::UserRole + 10).toString();
            if (name.startsWith(QStringLiteral("tasks.sidebar.list.")) || name.startsWith(QStringLiteral("tasks.sidebar.tag.")))
                names << name.mid(14);
        }
        return names;
    }
    // Follows the account scope at the time of the call, in the same form the page stores under.
    QString key(const char *section) const
    {
        return QStringLiteral("organizerOrder.v1.") + OpHub::currentAccountScope().value_or(QStringLiteral("signed-out"))
            + QStringLiteral(".") + QString::fromLatin1(section);
    }
    // Nullopt stands both for nothing stored and for data that cannot be decoded.
    std::optional<OrganizerOrder> stored(const char *section) const
    {
        const auto data = defaults.data(key(section));
        return data ? OrganizerOrder::decoded(*data) : std::nullopt;
    }
    // The latest drawing's: buttons of earlier ones may still wait for their deletion.
    QPointer<QToolButton> sortButton(const char *section) const
    {
        // Takes the last button of that name. The result is a guarded pointer because the next
        // drawing may delete the button, and it then reads as null instead of dangling.
        const auto buttons = sidebar->findChildren<QToolButton *>(QStringLiteral("organizer.sort.") + QString::fromLatin1(section));
        return buttons.isEmpty() ? nullptr : buttons.back();
    }
};

} // namespace

// A sidebar row's Move up and Move down and the sections' sort menus reorder lists and tags,
// kept for the account and undone step by step from the page's undo.
TEST(TasksPageWidget, SidebarMoveCommandsAndSortMenusOrderListsAndTags)
{
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work")});
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.2", "list.3", "list.4", "tag.home", "tag.work"}); }))
        << bed.shown().join(',').toStdString();
    // Fills a new menu from the row as it is now, because the moves on offer depend on the row's
    // place and the row itself may have been replaced since the last call.
    const auto menuOf = [&](const QString &row) {
        auto menu = std::make_unique<QMenu>();
        EXPECT_TRUE(bed.page->sidebar()->fillMenu(menu.get(), bed.item(row))) << row.toStdString();
        return menu;
    };
    // An entry that is missing is left out, while one that is there but disabled is marked "
    // (off)". The checks below need that difference: the first list has a disabled Move up, a
    // system list has no move at all.
    const auto moves = [](QMenu *menu) {
        QStringList entries;
        for (const char *name : {"moveUp", "moveDown"})
            if (QAction *a = menu->findChild<QAction *>(QString::fromLatin1(name)))
                entries << a->text() + (a->isEnabled() ? "" : " (off)");
        return entries;
    };
    // Alpha is the second list on screen but the first that can move, so its Move up is off. The
    // Inbox above it does not count as a place to go.
    EXPECT_EQ(moves(menuOf(QStringLiteral("list.2")).get()), QStringList({"Move up (off)", "Move down"}));
    EXPECT_EQ(moves(menuOf(QStringLiteral("list.4")).get()), QStringList({"Move up", "Move down (off)"}));
    EXPECT_EQ(moves(menuOf(QStringLiteral("list.1")).get()), QStringList()) << "a system list keeps its place";
    EXPECT_EQ(moves(menuOf(QStringLiteral("tag.home")).get()), QStringList({"Move up (off)", "Move down"}));

    // The temporary menu lives to the end of this statement, so the action is still there while it
    // is triggered.
    menuOf(QStringLiteral("list.2"))->findChild<QAction *>(QStringLiteral("moveDown"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.3", "list.2", "list.4", "tag.home", "tag.work"}); }))
        << bed.shown().join(',').toStdString();
    // The first move turns the alphabetical order 2, 3, 4 into a stored custom one with Alpha and
    // Beta exchanged.
    EXPECT_EQ(bed.stored(TasksPageSpecs::kListsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"3", "2", "4"}}));
    menuOf(QStringLiteral("tag.work"))->findChild<QAction *>(QStringLiteral("moveUp"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.3", "list.2", "list.4", "tag.work", "tag.home"}); }))
        << bed.shown().join(',').toStdString();
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"work", "home"}}));

    // The lists' sort menu: the sort in effect checked; a choice keeps the own order for Custom.
    QPointer<QToolButton> sort = bed.sortButton(TasksPageSpecs::kListsOrganizer);
    ASSERT_TRUE(sort && sort->menu());
    ASSERT_TRUE(bed.sortButton(TasksPageSpecs::kTagsOrganizer));
    // Side by side in one sidebar, each says what it sorts.
    EXPECT_EQ(sort->accessibleName(), QStringLiteral("Sort lists"));
    EXPECT_EQ(bed.sortButton(TasksPageSpecs::kTagsOrganizer)->accessibleName(), QStringLiteral("Sort tags"));
    // Custom is checked although nobody chose it from this menu: the move above switched the
    // section to it.
    EXPECT_TRUE(sort->menu()->findChild<QAction *>(QStringLiteral("custom"))->isChecked());
    sort->menu()->findChild<QAction *>(QStringLiteral("alphabetical"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.2", "list.3", "list.4", "tag.work", "tag.home"}); }))
        << bed.shown().join(',').toStdString();
    // The sort changes but the ids keep the custom order 3, 2, 4. Dropping them would leave Custom
    // with nothing to come back to.
    EXPECT_EQ(bed.stored(TasksPageSpecs::kListsOrganizer), (OrganizerOrder{OrganizerSort::alphabetical, {"3", "2", "4"}}));
    // The button is fetched anew on each try, because the choice redraws the header and the old
    // button keeps its old check mark until it is deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        sort = bed.sortButton(TasksPageSpecs::kListsOrganizer);
        return sort && sort->menu()->findChild<QAction *>(QStringLiteral("alphabetical"))->isChecked();
    })) << "the drawing after a choice checks it";
    EXPECT_EQ(sort->toolTip(), QStringLiteral("Sort · Alphabetical"));
    // The sort already in effect adds no step.
    const int steps = bed.page->undoStack()->count();
    sort->menu()->findChild<QAction *>(QStringLiteral("alphabetical"))->trigger();
    settlePage();
    EXPECT_EQ(bed.page->undoStack()->count(), steps);

    // The three undos run backwards through the alphabetical sort, the tag's move and the list's
    // move, and each is awaited on screen before the next.
    QUndoStack *undo = bed.page->undoStack();
    undo->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.3", "list.2", "list.4", "tag.work", "tag.home"}); }))
        << bed.shown().join(',').toStdString();
    undo->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.3", "list.2", "list.4", "tag.home", "tag.work"}); }))
        << bed.shown().join(',').toStdString();
    undo->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.2", "list.3", "list.4", "tag.home", "tag.work"}); }))
        << bed.shown().join(',').toStdString();
    // The fallback lets this check accept both an absent entry and one stored as alphabetical with
    // no ids, since the two mean the same order.
    EXPECT_EQ(bed.stored(TasksPageSpecs::kListsOrganizer).value_or(OrganizerOrder{}), (OrganizerOrder{OrganizerSort::alphabetical, {}}))
        << "nothing stored reads as alphabetical";
    EXPECT_TRUE(bed.service.sent.isEmpty()) << "the order is the person's own, not the service's";
}

// The "Lists" header carries the sort button and then the plus button; the button and the
// header's accessible action both open the editor on a new list.
// Shift+F10 on a list row opens that row's menu, as the menu key does.
TEST(TasksPageWidget, ShiftF10OpensTheCurrentSidebarRowsMenu)
{
    SidebarBed bed({QStringLiteral("home")});
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown().contains(QStringLiteral("list.2")); }));
    QListWidget *sidebar = bed.page->sidebar();
    sidebar->setCurrentItem(bed.item(QStringLiteral("list.2")));
    QStringList entries;
    // The timer is set before the key is pressed. A menu that runs its own event loop keeps
    // keyClick from returning until it closes, so the reading and closing have to happen from
    // inside that loop.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // The entries are collected just from the menu with the sidebar's name. Another popup
            // leaves the list empty, and the check at the end then fails.
            if (menu->objectName() == QStringLiteral("tasks.sidebar.menu"))
                for (QAction *action : menu->actions())
                    if (!action->isSeparator())
                        entries << action->text();
            // A popup is closed whatever its name, since an open one would hold up the test.
            menu->close();
        }
    });
    QTest::keyClick(sidebar, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_FALSE(entries.isEmpty()) << "the row's menu opened";
}

// Opens the editor twice, first with the header's button and then with its accessible action, and
// expects the same state both times: an empty draft in the model and a visible sheet. The sheet is
// dismissed in between, so that the second opening cannot be mistaken for the first one left
// standing.
TEST(TasksPageWidget, TheListsHeaderStartsANewListFromItsButtonAndItsAction)
{
    SidebarBed bed({});
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.2", "list.3", "list.4"}); }))
        << bed.shown().join(',').toStdString();
    // The latest drawing's, as for the sort buttons.
    const auto plus = [&]() -> DetailActionButton * {
        const auto buttons = bed.sidebar->findChildren<DetailActionButton *>(QStringLiteral("ostrel.tasks.newList"));
        return buttons.isEmpty() ? nullptr : buttons.back();
    };
    ASSERT_TRUE(plus());
    EXPECT_EQ(plus()->toolTip(), QStringLiteral("New list"));
    EXPECT_EQ(plus()->accessibleName(), QStringLiteral("New list"));
    EXPECT_EQ(bed.sidebar->findChildren<DetailActionButton *>(QStringLiteral("ostrel.tasks.newList")).size(), 1)
        << "only the lists' header has one";
    QPointer<QToolButton> sort = bed.sortButton(TasksPageSpecs::kListsOrganizer);
    ASSERT_TRUE(sort);
    // The shared parent is checked first because it puts both geometries in the same coordinates.
    // Without it the comparison of left and right edges would say nothing.
    EXPECT_EQ(sort->parentWidget(), plus()->parentWidget());
    EXPECT_LT(sort->geometry().right(), plus()->geometry().left()) << "the sort button leads, the plus button trails";

    // A long list name is cut rather than pushing the header's buttons out of the sidebar.
    bed.service.lists[2].name = QStringLiteral("A list whose name runs on well past the width of the sidebar, and on");
    runTask(bed.page->model().reads().readLists(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("list.3"))->text() == bed.service.lists[2].name; }));
    settlePage();
    QWidget *viewport = bed.sidebar->viewport();
    // A button's own position is relative to the header that holds it, so it is mapped to the
    // viewport before it is compared. Both buttons have to lie wholly inside.
    for (QWidget *button : {static_cast<QWidget *>(bed.sortButton(TasksPageSpecs::kListsOrganizer)), static_cast<QWidget *>(plus())})
        EXPECT_TRUE(viewport->rect().contains(QRect(button->mapTo(viewport, QPoint(0, 0)), button->size())))
            << button->objectName().toStdString() << " lies outside the sidebar";

    const auto sheet = [&] { return bed.page->findChild<ListEditorSheet *>(QStringLiteral("tasks.list-editor")); };
    QTest::mouseClick(plus(), Qt::LeftButton);
    settlePage();
    // The state that opens the sheet lives in the model: a draft with default values means a new
    // list, and nullopt means that nothing is being edited.
    EXPECT_EQ(bed.page->model().listEditing().editingList(), std::optional<ListDraft>(ListDraft{}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->isVisible(); }, 2000));
    sheet()->reject();
    settlePage();
    // Dismissing the sheet has to clear the draft in the model as well. Otherwise the second
    // opening below would start from a state that already looks right.
    ASSERT_FALSE(bed.page->model().listEditing().editingList().has_value());

    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(bed.sidebar);
    ASSERT_TRUE(tree);
    QAccessibleInterface *header = nullptr;
    // The header is found by the name a screen reader would say, which ties this part to the
    // accessible tree and not to the widget's object names.
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface *child = tree->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Lists"))
            header = child;
    ASSERT_TRUE(header && header->actionInterface());
    EXPECT_EQ(header->actionInterface()->actionNames(), QStringList({QStringLiteral("New list")}));
    // Collects the header's children in the order the accessible tree gives them. The sort button
    // comes before the plus button, as on screen.
    QStringList buttons;
    for (int i = 0; i < header->childCount(); ++i)
        if (QAccessibleInterface *child = header->child(i))
            buttons << child->object()->objectName();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("organizer.sort.task-lists"), QStringLiteral("ostrel.tasks.newList")}))
        << "the header holds its buttons";
    header->actionInterface()->doAction(QStringLiteral("New list"));
    settlePage();
    EXPECT_EQ(bed.page->model().listEditing().editingList(), std::optional<ListDraft>(ListDraft{}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->isVisible(); }, 2000));
    sheet()->reject();
    settlePage();
}

// The Lists and Tags headers read as headings, with nothing to choose or focus, while the buttons
// inside them stay controls a screen reader and Tab reach.
TEST(TasksPageWidget, TheSectionHeadersReadAsHeadingsHoldingTheirButtons)
{
    // One tag is needed for this bed, because without tags the sidebar has no "Tags" header to
    // look at.
    SidebarBed bed({QStringLiteral("ops")});
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown().contains(QStringLiteral("tag.ops")); })) << bed.shown().join(',').toStdString();
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(bed.sidebar);
    ASSERT_TRUE(tree);
    const struct {
        QString name;
        QStringList buttons;
    } headers[] = {
        {QStringLiteral("Lists"), {QStringLiteral("organizer.sort.task-lists"), QStringLiteral("ostrel.tasks.newList")}},
        {QStringLiteral("Tags"), {QStringLiteral("organizer.sort.task-tags")}},
    };
    for (const auto &expected : headers) {
        SCOPED_TRACE(expected.name.toStdString());
        QAccessibleInterface *header = nullptr;
        for (int i = 0; i < tree->childCount(); ++i)
            if (QAccessibleInterface *child = tree->child(i); child && child->text(QAccessible::Name) == expected.name)
                header = child;
        ASSERT_TRUE(header);
        EXPECT_EQ(header->role(), QAccessible::Heading);
        const QAccessible::State state = header->state();
        // A list item that cannot be chosen could easily be reported as disabled, which would
        // announce the heading as unavailable. The three states are checked apart so that "not
        // selectable" does not slide into "disabled".
        EXPECT_FALSE(state.disabled);
        EXPECT_FALSE(state.focusable);
        EXPECT_FALSE(state.selectable);
        QStringList buttons;
        for (int i = 0; i < header->childCount(); ++i)
            if (QAccessibleInterface *child = header->child(i)) {
                buttons << child->object()->objectName();
                // Both roles are accepted because one button opens a menu and the other simply
                // acts. The buttons stay focusable even though the heading around them is not.
                EXPECT_TRUE(child->role() == QAccessible::Button || child->role() == QAccessible::ButtonMenu);
                EXPECT_TRUE(child->state().focusable) << child->object()->objectName().toStdString();
                EXPECT_FALSE(child->state().disabled);
            }
        EXPECT_EQ(buttons, expected.buttons);
    }
}

// A list's count that changes alone (a task added to it) is taken into its row in place: the
// rows and the section headers with their buttons stay the ones on screen. A count that takes
// another number of digits, or a row that changes otherwise, draws the rows anew.
TEST(TasksPageWidget, ACountAloneIsTakenIntoItsRowInPlace)
{
    SidebarBed bed({QStringLiteral("ops")});
    ASSERT_TRUE(bed.sidebar);
    TasksSidebar *sidebar = bed.page->sidebar();
    // The rows are a copy of the page's spec, changed here and handed straight to the sidebar. The
    // model is not involved, so no reload can draw the rows in between.
    std::vector<TasksSidebarRow> rows = bed.page->spec().sidebar;
    // The iterator is kept and written through for the whole test. That holds because the vector
    // is not resized after this point.
    const auto alpha = std::find_if(rows.begin(), rows.end(), [](const TasksSidebarRow &r) { return r.objectName == QStringLiteral("tasks.sidebar.list.2"); });
    ASSERT_NE(alpha, rows.end());
    // Gives the widget drawn in the "Lists" row, or null when the row is missing. Its identity
    // stands for the buttons inside it.
    const auto header = [&]() -> QWidget * {
        QListWidgetItem *item = bed.item(QStringLiteral("lists"));
        return item ? bed.sidebar->itemWidget(item) : nullptr;
    };
    // Sets the count that the first case starts from. One digit is chosen so that the step to 4
    // keeps the width.
    alpha->count = 3;
    sidebar->render(rows);
    ASSERT_TRUE(bed.item(QStringLiteral("list.2")) && header());
    // The cases build on one another: 3 to 4 and 4 to 7 keep one digit and stay in place, 7 to 12
    // gains a digit, 12 to none loses the count, and the last case changes the title alone.
    const struct {
        const char *what;
        std::optional<int> count;
        QString title;
        bool inPlace;
    } cases[] = {
        {"a count", 4, QStringLiteral("Alpha"), true},
        {"another count", 7, QStringLiteral("Alpha"), true},
        {"a count of two digits", 12, QStringLiteral("Alpha"), false},
        {"no count", std::nullopt, QStringLiteral("Alpha"), false},
        {"another title", std::nullopt, QStringLiteral("Alpha two"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The old pointers are kept for comparing and are not followed after the render, because
        // the row and the header they point to may be gone by then.
        QListWidgetItem *was = bed.item(QStringLiteral("list.2"));
        QWidget *headerWas = header();
        alpha->count = c.count;
        alpha->title = c.title;
        sidebar->render(rows);
        QListWidgetItem *now = bed.item(QStringLiteral("list.2"));
        ASSERT_TRUE(now);
        // The row and the header have to agree: both the same objects as before, or a redraw.
        // Keeping the row but replacing the header would take the buttons away from under the
        // pointer or the keyboard.
        EXPECT_EQ(now == was && header() == headerWas, c.inPlace);
        EXPECT_EQ(now->data(SidebarRowDelegate::countRole).toString(), c.count ? QString::number(*c.count) : QString());
        // The item's text joins title and count with four spaces, so 12 gives "Alpha    12", while
        // the title role holds the bare name. Both have to be updated even when the row is kept.
        EXPECT_EQ(now->text(), c.count ? c.title + QStringLiteral("    ") + QString::number(*c.count) : c.title);
        EXPECT_EQ(now->data(SidebarRowDelegate::titleRole).toString(), c.title);
    }
}

// A tag renamed while another tag change is still under way is not renamed, and keeps its place.
TEST(TasksPageWidget, TagRenameRefusedDuringAnotherTagChangeKeepsTheOrder)
{
    // Tag changes wait until the gate's timer, running for an hour, is made to fire.
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    // An hour is far longer than the test runs, so the wait ends when the test restarts the timer
    // and not by itself. The timer is started here because there has to be a running timeout to
    // wait for.
    gate->start(3600 * 1000);
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work"), QStringLiteral("zed")},
                   [gate](TasksPageModel::Workspace &w) {
                       // The original call is copied before it is replaced, so the wrapper can
                       // still pass the change on after the wait.
                       auto change = w.changeTag;
                       w.changeTag = [gate, change](QString from, std::optional<QString> to) -> QCoro::Task<> {
                           co_await qCoro(gate.get()).waitForTimeout();
                           co_await change(from, to);
                       };
                   });
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.zed")) != nullptr; }));
    auto up = std::make_unique<QMenu>();
    ASSERT_TRUE(bed.page->sidebar()->fillMenu(up.get(), bed.item(QStringLiteral("tag.zed"))));
    up->findChild<QAction *>(QStringLiteral("moveUp"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.stored(TasksPageSpecs::kTagsOrganizer).has_value(); }));
    // Moving zed up one place turns home, work, zed into home, zed, work. This is no longer
    // alphabetical, so a lost order would show.
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"home", "zed", "work"}}));

    // Deleting "home" waits on the gate ...
    QMenu menu;
    ASSERT_TRUE(bed.page->sidebar()->fillMenu(&menu, bed.item(QStringLiteral("tag.home"))));
    // Delete is the last entry of a tag's menu, which is why the back of the list is triggered.
    menu.actions().back()->trigger();
    QPointer<AppDialogPresentation> question;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = bed.page->findChild<AppDialogPresentation *>(QStringLiteral("tasks.delete-tag"))); }));
    question->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-tag.confirm"))->click();
    settlePage();
    // The deletion has been confirmed, but the gate stands in front of the fake service, so
    // nothing is recorded there yet. The model is busy with the change at this moment, which the
    // rename below runs into.
    ASSERT_EQ(bed.service.tagChanges.size(), 0u);
    // ... while "work" is renamed in place (its row's rename, saved as the field would).
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.work")) != nullptr; }));
    bed.page->model().listEditing().setRenamingTag(QStringLiteral("work"));
    settlePage();
    auto *rename = bed.page->findChild<OrganizerRowRename *>();
    ASSERT_TRUE(rename);
    rename->edit(QStringLiteral("next"));
    // The commit is run to its end although the gate is still closed. That works because a refused
    // rename comes back without waiting for the change under way.
    runTask(rename->commit());
    settlePage();
    EXPECT_FALSE(bed.page->model().listEditing().renamingTag().has_value()) << "the refused change returns quietly";
    ASSERT_EQ(bed.service.tagChanges.size(), 0u);
    // The rename was refused, so the order must not take up its new name "next" either. The
    // organizer may change an id once the service has the change, not when it is asked for.
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"home", "zed", "work"}}));

    // Starting the timer again with no delay makes it fire on the next turn of the event loop,
    // which lets the held deletion go on.
    gate->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.tagChanges.size() == 1u; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.stored(TasksPageSpecs::kTagsOrganizer)->ids.size() == 2u; }));
    // Home's slot closes up and the other two keep their custom order. The single recorded change
    // is the deletion, given as a name with nullopt for the new one.
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"zed", "work"}}));
    EXPECT_EQ(bed.service.tagChanges.front(), (std::pair<QString, std::optional<QString>>{"home", std::nullopt}));
}

// A renamed tag takes its old place in the tags' own order as soon as the service has the change,
// before the reloads that follow it: the row never shows out of its place meanwhile.
TEST(TasksPageWidget, ARenamedTagKeepsItsPlaceWhileThePageReloads)
{
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    // Switches the delay on and off while the page is alive. It begins as false so that the bed's
    // own first load is not held up.
    auto holding = std::make_shared<bool>(false);
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work"), QStringLiteral("zed")},
                   [gate, holding](TasksPageModel::Workspace &w) {
                       auto fetch = w.fetchRows;
                       w.fetchRows = [gate, holding, fetch](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
                           if (*holding) {
                               // The timer is started for the fetch that is about to wait, so a
                               // fetch made while the switch is on stops here for up to an hour
                               // unless the test releases it.
                               gate->start(3600 * 1000);
                               co_await qCoro(gate.get()).waitForTimeout();
                           }
                           co_return co_await fetch(listID);
                       };
                   });
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.zed")) != nullptr; }));
    auto up = std::make_unique<QMenu>();
    ASSERT_TRUE(bed.page->sidebar()->fillMenu(up.get(), bed.item(QStringLiteral("tag.zed"))));
    up->findChild<QAction *>(QStringLiteral("moveUp"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.stored(TasksPageSpecs::kTagsOrganizer).has_value(); }));
    ASSERT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"home", "zed", "work"}}));

    *holding = true;
    bed.page->model().listEditing().setRenamingTag(QStringLiteral("home"));
    settlePage();
    auto *rename = bed.page->findChild<OrganizerRowRename *>();
    ASSERT_TRUE(rename);
    rename->edit(QStringLiteral("house"));
    // The commit is started but not run to its end as elsewhere. It includes the reloads, which
    // are held, so waiting for it here would stop the test.
    rename->commit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.tagChanges.size() == 1u; }));
    settlePage();
    // This proves that the check after it is made in the middle of the change. Without it the
    // order could have been put right by a finished reload.
    ASSERT_TRUE(bed.page->model().listEditing().changingTag()) << "the reloads are held";
    // The stored order already has house in home's first slot, although no reload has come
    // through. Left until later, the new name would be unknown to the order and its row would show
    // in another place.
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"house", "zed", "work"}}));

    *holding = false;
    gate->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.page->model().listEditing().changingTag(); }));
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"house", "zed", "work"}}));
}

// A tag leaves every task only once the question is answered with Delete.
TEST(TasksPageWidget, DeletingATagAsksFirst)
{
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work")});
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.home")) != nullptr; }));
    // Opens the question the way a person does, through the row's menu, and hands back the dialog
    // on screen. It is used twice, so it has to tell the new dialog from an answered one that is
    // still waiting to be deleted.
    const auto ask = [&]() -> AppDialogPresentation * {
        QMenu menu;
        EXPECT_TRUE(bed.page->sidebar()->fillMenu(&menu, bed.item(QStringLiteral("tag.home"))));
        for (QAction *a : menu.actions())
            if (a->text() == QStringLiteral("Delete"))
                a->trigger();
        // The one on screen: an answered one may still wait for its deletion.
        AppDialogPresentation *box = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (AppDialogPresentation *shown : bed.page->findChildren<AppDialogPresentation *>(QStringLiteral("tasks.delete-tag")))
                if (shown->isVisible())
                    box = shown;
            return box != nullptr;
        }));
        return box;
    };
    AppDialogPresentation *question = ask();
    ASSERT_TRUE(question);
    // The tag's name is set in curly quotation marks, written as escapes so that the expected text
    // does not depend on the file's encoding.
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Delete tag \u201Chome\u201D?"));
    QStringList texts;
    for (const QLabel *label : question->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("This removes the tag from every assigned task, including completed tasks. Your tasks will be kept.")))
        << texts.join('|').toStdString();
    // The house sheet, not a stock message box; Return does not delete.
    EXPECT_FALSE(question->keyActions().primary) << "Return takes no destructive action";
    auto *confirm = question->findChild<DialogActionButton *>(QStringLiteral("tasks.delete-tag.confirm"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->role(), ButtonRole::destructive);
    // The key goes to the dialog itself, and the dialog has to remain open after it, since the
    // Escape that follows is sent to the same one.
    QTest::keyClick(question, Qt::Key_Return);
    settlePage();
    EXPECT_TRUE(bed.service.tagChanges.empty()) << "Return deleted the tag";
    EXPECT_TRUE(bed.service.tagChanges.empty()) << "nothing before the answer";
    QTest::keyClick(question, Qt::Key_Escape);
    settlePage();
    EXPECT_TRUE(bed.service.tagChanges.empty());
    // Dismissing leaves the tag's row in the sidebar as well as the service untouched, and the
    // second question can then be asked from that row.
    ASSERT_TRUE(bed.item(QStringLiteral("tag.home")));

    question = ask();
    ASSERT_TRUE(question);
    question->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-tag.confirm"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.home")) == nullptr; }));
    ASSERT_EQ(bed.service.tagChanges.size(), 1u);
    // A deletion travels through the same call as a rename. The missing new name is what makes it
    // one.
    EXPECT_EQ(bed.service.tagChanges.front(), (std::pair<QString, std::optional<QString>>{"home", std::nullopt}));
    EXPECT_TRUE(bed.item(QStringLiteral("tag.work")));
}

// While a tag change is on its way every tag row is disabled: a click picks none, none is dragged
// or edited in place, and the menus' Rename and Delete are off. The lists stay as they are, and
// the tags come back when the change is done.
TEST(TasksPageWidget, TagRowsAreBusyWhileATagChangeIsOnItsWay)
{
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    gate->start(3600 * 1000);
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work")}, [gate](TasksPageModel::Workspace &w) {
        auto change = w.changeTag;
        w.changeTag = [gate, change](QString from, std::optional<QString> to) -> QCoro::Task<> {
            co_await qCoro(gate.get()).waitForTimeout();
            co_await change(from, to);
        };
    });
    ASSERT_TRUE(bed.sidebar);
    // The cast gives access to organizerRow, which tells whether a row can be dragged without
    // having to start a drag.
    auto *rows = qobject_cast<OrganizerDragList *>(bed.sidebar);
    ASSERT_TRUE(rows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.work")) != nullptr; }));
    // What a row offers now: picked, dragged, and its menu's commands other than the moves.
    const auto offers = [&](const QString &name) {
        // Puts what a row allows into one line of text, so that a failed comparison shows the
        // whole state at once. A missing row gives "missing", which lets the waits below go on
        // while the rows are redrawn.
        QListWidgetItem *item = bed.item(name);
        if (!item)
            return QStringLiteral("missing");
        QStringList out;
        out << ((item->flags() & Qt::ItemIsEnabled) ? "enabled" : "disabled");
        if (rows->organizerRow(item))
            out << "drags";
        // The result of fillMenu is left unchecked here because a row being renamed has no menu.
        // Its line then ends after "disabled", as the check on home expects.
        QMenu menu;
        bed.page->sidebar()->fillMenu(&menu, item);
        // The moves are left out because they depend on the row's place, which is not the subject
        // here. What remains is comparable between busy and idle.
        for (QAction *a : menu.actions())
            if (!a->isSeparator() && !a->objectName().startsWith(QStringLiteral("move")))
                out << a->text() + (a->isEnabled() ? "" : " (off)");
        return out.join(QStringLiteral(", "));
    };
    const auto click = [&](const QString &name) {
        QTest::mouseClick(bed.sidebar->viewport(), Qt::LeftButton, {}, bed.sidebar->visualItemRect(bed.item(name)).center());
        settlePage();
    };
    EXPECT_EQ(offers(QStringLiteral("tag.work")), QStringLiteral("enabled, drags, Rename, Delete"));
    // Remembered as found, so the later comparison holds whatever commands a list offers.
    const QString listBefore = offers(QStringLiteral("list.2"));

    QTest::mouseDClick(bed.sidebar->viewport(), Qt::LeftButton, {}, bed.sidebar->visualItemRect(bed.item(QStringLiteral("tag.home"))).center());
    settlePage();
    auto *field = bed.sidebar->viewport()->findChild<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field"));
    ASSERT_TRUE(field && field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("house"));
    QTest::keyClick(field, Qt::Key_Return);
    // The change becomes visible to the other tags a little after Return, so the test waits for
    // the busy state before it reads the details.
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers(QStringLiteral("tag.work")).startsWith(QStringLiteral("disabled")); }))
        << offers(QStringLiteral("tag.work")).toStdString();
    EXPECT_EQ(offers(QStringLiteral("tag.work")), QStringLiteral("disabled, Rename (off), Delete (off)"));
    EXPECT_EQ(offers(QStringLiteral("tag.home")), QStringLiteral("disabled")) << "the row in rename mode has no menu";
    EXPECT_FALSE(field->isEnabled()) << "the field waits for the save";
    EXPECT_EQ(offers(QStringLiteral("list.2")), listBefore) << "a tag change leaves the lists alone";
    click(QStringLiteral("tag.work"));
    // The click landed on the row's centre but must not have moved the selection. The same click
    // is repeated after the gate opens and does select, which rules out a click that simply
    // missed.
    EXPECT_NE(bed.page->model().selection(), TasksPageModel::ListSelection::forTag(QStringLiteral("work")));
    QTest::mouseDClick(bed.sidebar->viewport(), Qt::LeftButton, {}, bed.sidebar->visualItemRect(bed.item(QStringLiteral("tag.work"))).center());
    settlePage();
    // The tag in rename mode is still home. Had the double click on work been taken, the model
    // would have moved on to it and dropped the pending field.
    EXPECT_EQ(bed.page->model().listEditing().renamingTag(), std::optional<QString>(QStringLiteral("home"))) << "a busy tag is not edited in place";

    gate->start(0);
    // The row comes back under its new name, so waiting for "tag.house" covers both the finished
    // change and the end of the busy state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers(QStringLiteral("tag.house")).startsWith(QStringLiteral("enabled")); }))
        << offers(QStringLiteral("tag.house")).toStdString();
    EXPECT_EQ(offers(QStringLiteral("tag.work")), QStringLiteral("enabled, drags, Rename, Delete"));
    // One change reached the service: the clicks and double clicks on the busy rows sent nothing
    // of their own.
    ASSERT_EQ(bed.service.tagChanges.size(), 1u);
    click(QStringLiteral("tag.work"));
    EXPECT_EQ(bed.page->model().selection(), TasksPageModel::ListSelection::forTag(QStringLiteral("work")));
}

// The question is made by a plain function of the list, so its wording is checked without a page.
// The title depends on the name and the second line on the number of open tasks, with three forms:
// none, one and several.
TEST(TasksPageSpec, DeleteListQuestion)
{
    TaskListOut l = list(2, QStringLiteral("Work"));
    // No open count is set on this list, and the text then warns about the deletion itself without
    // speaking of tasks.
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l),
              std::make_pair(QStringLiteral("Delete \u201CWork\u201D?"), QStringLiteral("This can't be undone.")));
    l.openCount = 1;
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l).second, QStringLiteral("This will also delete its 1 open task."));
    l.openCount = 7;
    // An empty name would leave a pair of empty quotation marks, so the title switches to "this
    // list".
    l.name.clear();
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l),
              std::make_pair(QStringLiteral("Delete this list?"), QStringLiteral("This will also delete its 7 open tasks.")));
}

// a name's first letters) is the place the list shows.
TEST(TasksPageWidget, TheSidebarsKeysChooseThePlaceTheyHighlight)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work")), list(3, QStringLiteral("Travel"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    settlePage();
    // The place is chosen through the model before the sidebar has the focus. The current row must
    // have followed it, or the first arrow key would start from somewhere else.
    page.model().select(TasksPageModel::ListSelection::list(2));
    settlePage();
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    // Gives the text of the single highlighted row, or a count such as "0 rows". Two highlighted
    // rows then fail with a readable message and do not pass by showing the first.
    const auto highlighted = [sidebar] {
        const QList<QListWidgetItem *> selected = sidebar->selectedItems();
        return selected.size() == 1 ? selected.front()->text() : QString::number(selected.size()) + QStringLiteral(" rows");
    };
    sidebar->setFocus();
    settlePage();
    ASSERT_TRUE(sidebar->currentItem());
    EXPECT_EQ(sidebar->currentItem()->text(), QStringLiteral("Work"));
    EXPECT_EQ(highlighted(), QStringLiteral("Work"));

    // A step with letters types them, and one without letters presses its key. Key_unknown just
    // fills the field in the steps that type.
    struct Step { QString keys; Qt::Key key; TasksPageModel::ListSelection place; QString row; };
    const std::vector<Step> steps{
        {QStringLiteral("tr"), Qt::Key_unknown, TasksPageModel::ListSelection::list(3), QStringLiteral("Travel")},
        {QString(), Qt::Key_Down, TasksPageModel::ListSelection::list(2), QStringLiteral("Work")},   // lists go by name
        {QStringLiteral("to"), Qt::Key_unknown, TasksPageModel::ListSelection::today(), QStringLiteral("Today")},
        {QString(), Qt::Key_Down, TasksPageModel::ListSelection::list(1), QStringLiteral("Inbox")},
        {QString(), Qt::Key_Down, TasksPageModel::ListSelection::list(3), QStringLiteral("Travel")},   // over the "Lists" header
        {QString(), Qt::Key_Up, TasksPageModel::ListSelection::list(1), QStringLiteral("Inbox")},
    };
    // On screen the rows are Today, Inbox, the "Lists" header, Travel, Work. From Work the steps
    // go to Travel, Work, Today, Inbox, Travel and back to Inbox, so the header is passed over
    // once in each direction.
    for (const Step &step : steps) {
        // Qt's item views join letters typed within this interval into one search text. Without
        // the pause "to" could be added to the earlier "tr" and match nothing; the 50 ms are a
        // margin.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a new type-ahead
        if (step.keys.isEmpty())
            QTest::keyClick(sidebar, step.key);
        else
            QTest::keyClicks(sidebar, step.keys);
        settlePage();
        // The model and the highlight are both checked, because a key could move the one and leave
        // the other behind.
        EXPECT_EQ(page.model().selection(), step.place) << step.row.toStdString();
        EXPECT_EQ(highlighted(), step.row);
    }
}

// The list a dragged task would drop on takes the row card's drop look in place (the row is not
// made anew), easing in and out over 0.12 s, and at once under reduce motion.
TEST(TasksPageWidget, ASidebarListEasesItsDropLookInAndOut)
{
    // The test puts overrides on the shared appearance monitor, so this object is held for the
    // length of the test.
    AppearanceRestore restore;
    TasksPageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    bed.service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    const auto row = [sidebar](const char *name) -> QListWidgetItem * {
        for (int i = 0; i < sidebar->count(); ++i)
            if (sidebar->item(i)->data(TaskItemRole::objectName).toString() == QLatin1String(name))
                return sidebar->item(i);
        return nullptr;
    };
    // Runs from 0.0 for a row at rest to 1.0 for the full drop look, with values between while it
    // eases.
    const auto look = [](QListWidgetItem *item) { return item->data(SidebarRowDelegate::dropHighlightRole).toDouble(); };
    // Both rounds use the same page and row. Each has to end with the look back at 0, or the
    // resting colour sampled by the next one would already be tinted.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        Appearance appearance = Appearance::light();
        appearance.reduceMotion = reduced;
        AppearanceMonitor::shared().setOverride(appearance);
        QListWidgetItem *work = row("tasks.sidebar.list.2");
        ASSERT_TRUE(work);
        // A point 14 pixels in from the row's left edge at half its height, inside the card. The
        // same point is sampled before and after.
        const QPoint inside = sidebar->visualItemRect(work).topLeft() + QPoint(14, sidebar->visualItemRect(work).height() / 2);
        const QColor resting = sidebar->viewport()->grab().toImage().pixelColor(inside);
        TaskRowMoves &moves = page.model().rowMoves();
        // Stands in for a real drag: the model is told which task is carried and which list it is
        // over, in that order, and the sidebar reacts to that state.
        moves.setDraggedTaskID(QStringLiteral("a"));
        moves.setDropListID(2);
        settlePage();
        // The same item pointer shows that the row was updated and not rebuilt. A rebuilt row
        // would start its easing over and could lose the drag's target.
        ASSERT_EQ(row("tasks.sidebar.list.2"), work) << "the row stays, only its look changes";
        EXPECT_TRUE(work->data(SidebarRowDelegate::dropTargetedRole).toBool());
        EXPECT_TRUE(work->data(TaskItemRole::dropTarget).toBool());
        EXPECT_FALSE(row("tasks.sidebar.list.1")->data(SidebarRowDelegate::dropTargetedRole).toBool());
        // The look is read straight after the page has settled. With motion it must still be under
        // way at that point; under reduce motion there must be no step between.
        if (reduced)
            EXPECT_EQ(look(work), 1.0) << "shown at once";
        else
            EXPECT_LT(look(work), 1.0) << "eased in";
        // The wait allows a second for an easing of 0.12 s, so a slow machine does not fail it.
        // The pixel is compared after that, when the look is complete.
        ASSERT_TRUE(QTest::qWaitFor([&] { return look(work) == 1.0; }, 1000));
        EXPECT_NE(sidebar->viewport()->grab().toImage().pixelColor(inside).name(), resting.name()) << "drawn as taking it";
        moves.setDropListID(std::nullopt);
        settlePage();
        // The flag clears at once even when the look is still fading, so the two are checked
        // apart.
        EXPECT_FALSE(work->data(SidebarRowDelegate::dropTargetedRole).toBool());
        if (reduced)
            EXPECT_EQ(look(work), 0.0) << "gone at once";
        ASSERT_TRUE(QTest::qWaitFor([&] { return look(work) == 0.0; }, 1000));
        // Ends the carried task as well as the target, which leaves the model without a drag for
        // the next round.
        moves.endDrag();
    }
}

// The sidebar's column is headed by the page's title, "Tasks", above Today.
TEST(TasksPageWidget, TheSidebarIsHeadedByThePagesTitle)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    settlePage();
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    auto *title = page.findChild<QLabel *>(QStringLiteral("tasks.sidebar.title"));
    ASSERT_TRUE(sidebar && title);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Tasks"));
    ASSERT_GT(sidebar->count(), 0);
    // Item 0 is Today. Title and list have different parents, so both are mapped to the page
    // before their heights are compared.
    const QPoint today = sidebar->viewport()->mapTo(&page, sidebar->visualItemRect(sidebar->item(0)).topLeft());
    const QPoint titleBottom = title->mapTo(&page, title->rect().bottomLeft());
    EXPECT_LT(titleBottom.y(), today.y()) << "the title is above the entries";
    // The two left edges may differ by up to 40 pixels, which allows for different insets while
    // ruling out a title that stands over another column.
    EXPECT_LE(std::abs(title->mapTo(&page, QPoint()).x() - sidebar->mapTo(&page, QPoint()).x()), 40) << "in the sidebar's column";
}

// The Lists header's buttons stay whole inside the sidebar as the window narrows to its smallest.
TEST(TasksPageWidget, TheNewListButtonStaysInsideANarrowedSidebar)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    TasksPage page(service.workspace(), &defaults);
    // Starts wide and reads the lists first, so that the narrow width is reached by resizing a
    // sidebar already drawn and not by laying it out fresh.
    page.resize(1400, 700);
    page.show();
    runTask(page.model().reads().readLists(true));
    settlePage();
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    for (const int width : {1400, 800}) {
        SCOPED_TRACE(width);
        page.resize(width, 700);
        settlePage();
        // Looked up again at each width, since a redraw after the resize may have replaced the
        // button.
        auto *add = sidebar->findChild<QWidget *>(QStringLiteral("ostrel.tasks.newList"));
        ASSERT_TRUE(add && add->isVisible());
        const QRect shown(add->mapTo(sidebar->viewport(), QPoint(0, 0)), add->size());
        EXPECT_TRUE(sidebar->viewport()->rect().contains(shown))
            << shown.x() << "+" << shown.width() << " in " << sidebar->viewport()->width();
    }
}

// One of several choices, as assistive technology reads it: a button that is selected or not.
bool chosen(QAbstractButton *button)
{
    // A button without an accessible interface counts as not chosen, so a check for "chosen" fails
    // on it instead of crashing.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    return face && face->state().selected;
}

// Drives the sheet by itself, with no page or model behind it. What was edited leaves it through
// the saved signal alone, so the spy sees the whole result, and a dismissed sheet leaves no trace.
TEST(ListEditor, SheetEditsItsDraftOnly)
{
    ListEditorSheet sheet(ListDraft{});
    sheet.show();
    settlePage();
    auto *name = sheet.findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name"));
    auto *save = sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save"));
    ASSERT_TRUE(name && save);
    // The button's text tells a new list from an existing one: "Create" for an empty draft, "Save"
    // further down for a draft made from a list.
    EXPECT_EQ(save->text(), QStringLiteral("Create"));
    EXPECT_TRUE(name->hasFocus()) << "the name can be typed at once";
    EXPECT_TRUE(chosen(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.0"))))
        << "no colour is the accent";

    QSignalSpy saved(&sheet, &ListEditorSheet::saved);
    // Three blanks are text but no name. Save is off, and Return has to respect that too, because
    // it is a second way to the same action.
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(saved.count(), 0);
    // Typed after the three blanks, so the field now holds "   Home ". The sheet judges the name
    // without its blanks but does not change it.
    QTest::keyClicks(name, QStringLiteral("Home "));
    EXPECT_TRUE(save->isEnabled());
    sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.house"))->click();
    sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.3"))->click();
    EXPECT_TRUE(chosen(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.3"))));
    EXPECT_FALSE(chosen(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.0"))));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(saved.count(), 1);
    // The signal's argument comes through the spy as a variant and is taken out as the draft it
    // carries.
    const ListDraft out = saved[0][0].value<ListDraft>();
    EXPECT_EQ(out.name, QStringLiteral("   Home ")) << "passed on as typed";
    EXPECT_EQ(out.icon, QStringLiteral("house"));
    // The swatch numbered 3 gives this hex text, while swatch 0 stands for no colour.
    EXPECT_EQ(out.color, std::optional<QString>(QStringLiteral("#2F7A4E")));
    EXPECT_FALSE(sheet.isVisible());

    // An existing list with an icon not among the twelve: none of them is chosen; Escape closes
    // without saving.
    TaskListOut shop = list(4, QStringLiteral("Shop"));
    shop.icon = QStringLiteral("tram");
    ListEditorSheet edit(ListDraft::forList(shop));
    edit.show();
    settlePage();
    EXPECT_EQ(edit.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save"))->text(), QStringLiteral("Save"));
    for (QAbstractButton *icon : edit.findChildren<QAbstractButton *>()) {
        if (icon->objectName().startsWith(QStringLiteral("tasks.list-editor.icon."))) {
            EXPECT_FALSE(chosen(icon)) << icon->objectName().toStdString();
        }
    }
    // The spy is set up before Escape, so that a save sent on the way out would be counted.
    QSignalSpy editSaved(&edit, &ListEditorSheet::saved);
    QTest::keyClick(edit.findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name")), Qt::Key_Escape);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(editSaved.count(), 0);
}

// The chosen icon is drawn presented with an outline in the label colour at half strength, 2
// points wide in increased contrast, and Save is the filled button in the user's accent.
TEST(ListEditor, TheChosenIconIsOutlinedAndSaveIsFilledWithTheAccent)
{
    AppPrimaryColor &accent = AppPrimaryColor::shared();
    // The accent is shared by the whole process, so the previous choice is kept here and put back
    // in the last line.
    const AppPrimaryColor::Choice was = accent.selection();
    accent.setSelection(AppPrimaryColor::Choice::forest);
    // Draws the button on white and returns how dark the pixel at column x and half height is,
    // from 0 for white to 255 for black. Without the window background flag, what is seen is the
    // button's own drawing.
    const auto darkness = [](QAbstractButton *button, int x) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        button->render(&image, {}, {}, QWidget::DrawChildren);
        return 255 - qGray(image.pixel(x, image.height() / 2));
    };
    // Holds the darkness of the icon's second pixel column for each contrast setting. The
    // outline's width shows up in the comparison of the two after the loop.
    std::map<bool, int> secondColumn;
    for (const bool increased : {false, true}) {
        SCOPED_TRACE(increased ? "increased contrast" : "standard contrast");
        Appearance appearance;
        appearance.increasedContrast = increased;
        ListEditorSheet sheet(ListDraft{std::nullopt, QStringLiteral("Garden"), QStringLiteral("leaf"), std::nullopt, false});
        sheet.setAppearance(appearance);
        sheet.show();
        settlePage();
        auto *leaf = qobject_cast<StyledButton *>(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.leaf")));
        auto *other = qobject_cast<StyledButton *>(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.star")));
        ASSERT_TRUE(leaf && other);
        // The kind of look is asserted first because std::get throws when the variant holds
        // another one.
        ASSERT_TRUE(std::holds_alternative<SubtleSolidButtonStyle>(leaf->look()));
        EXPECT_TRUE(std::get<SubtleSolidButtonStyle>(leaf->look()).isPresented);
        EXPECT_FALSE(std::get<SubtleSolidButtonStyle>(other->look()).isPresented);
        // Column 0 is the outermost one, where just an outline can darken the pixel. The unchosen
        // star gives the level to beat, and the margin of 60 keeps small drawing differences from
        // counting.
        EXPECT_GT(darkness(leaf, 0), darkness(other, 0) + 60) << "the outline at the chosen icon's edge";
        // An outline one point wide leaves this column light, one two points wide darkens it.
        secondColumn[increased] = darkness(leaf, 1);

        auto *save = qobject_cast<DialogActionButton *>(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save")));
        ASSERT_TRUE(save);
        // Filled and default are separate properties: the button has the primary look without
        // being marked as the sheet's default action.
        EXPECT_TRUE(save->primary());
        EXPECT_FALSE(save->defaultAction());
        QImage drawn(save->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        save->render(&drawn, {}, {}, QWidget::DrawChildren);
        const QColor fill = SystemAppearance::readableOnWhite(Environment::appearance(save), accent.pairColor());
        // Five pixels in from the left at half height the fill is visible, clear of the rounded
        // edge and of the text in the middle.
        const QColor seen = drawn.pixelColor(5, drawn.height() / 2);
        // Adds up the differences of the three channels and allows 12 in total, which absorbs
        // rounding in the blending but not another colour.
        EXPECT_LE(std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) + std::abs(seen.blue() - fill.blue()), 12)
            << seen.name().toStdString() << " for " << fill.name().toStdString();
    }
    // Standard contrast gives the reference, so the check needs no absolute value for the second
    // column.
    EXPECT_GT(secondColumn[true], secondColumn[false] + 60) << "two points wide in increased contrast";
    accent.setSelection(was);
}

// The sheet's parts as the keyboard and assistive technology meet them: the title is a heading,
// the name is the application's field with its focus outline at the large size, and a colour
// reached with Tab shows the focus ring and is chosen with Space.
TEST(ListEditor, ThePartsAreKeyboardAndAccessibleControls)
{
    ListEditorSheet sheet(ListDraft{std::nullopt, QStringLiteral("Garden"), QStringLiteral("leaf"), std::nullopt, false});
    sheet.show();
    // The focus checks below need an active window, since a widget in an inactive one does not
    // report the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    settlePage();
    auto *title = sheet.findChild<QLabel *>(QStringLiteral("tasks.list-editor.title"));
    ASSERT_TRUE(title);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading);

    auto *field = sheet.findChild<AppTextField *>(QStringLiteral("tasks.list-editor.name.field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->lineEdit(), sheet.findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name")));
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    // Taken while the name has the focus, so that it can be compared after the focus has moved to
    // a swatch.
    const FieldChromeSpec focused = field->currentSpec();
    EXPECT_EQ(focused.padding.top(), 8) << "the large control size";
    auto *swatch = sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.2"));
    ASSERT_TRUE(swatch);
    // Draws the swatch on a transparent image and returns the opacity at the middle column, four
    // pixels from the top. That point lies on the ring and off the coloured circle, so it is 0
    // until a ring is drawn.
    const auto ringAlpha = [swatch] {
        QImage image(swatch->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        swatch->render(&image, {}, {}, QWidget::DrawChildren);
        return qAlpha(image.pixel(18, 4));
    };
    EXPECT_EQ(ringAlpha(), 0) << "no ring before the keyboard is on it";
    // The reason is given as Tab because a focus ring is meant for the keyboard. Focus set for
    // another reason might not show one.
    swatch->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(swatch->hasFocus());
    EXPECT_NE(field->currentSpec().outline, focused.outline) << "the outline follows the field's focus";
    EXPECT_GT(ringAlpha(), 128) << "the focus ring on the swatch";
    QTest::keyClick(swatch, Qt::Key_Space);
    EXPECT_TRUE(chosen(swatch));
    EXPECT_FALSE(chosen(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.0"))));
}

// The title is 19 design points bold in the house face, the section labels the contrast-aware
// body text at medium weight.
TEST(ListEditor, TheTitleAndLabelsAreInTheHouseType)
{
    ListEditorSheet sheet(ListDraft{});
    sheet.show();
    settlePage();
    // Compares family, size and weight and no more. Whole QFont objects can differ in settings
    // that do not change how the text looks here.
    const auto same = [](const QFont &shown, const QFont &wanted) {
        return shown.family() == wanted.family() && shown.pointSizeF() == wanted.pointSizeF() && shown.weight() == wanted.weight();
    };
    auto *title = sheet.findChild<QLabel *>(QStringLiteral("tasks.list-editor.title"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(same(title->font(), Typography::font(19, QFont::Bold))) << title->font().toString().toStdString();
    const QFont section = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
    for (const QString &text : {QStringLiteral("Name"), QStringLiteral("Icon"), QStringLiteral("Color")}) {
        QLabel *label = nullptr;
        // The labels are found by their text, as they are checked for nothing but their type. A
        // renamed label makes the assertion after the loop fail.
        for (QLabel *l : sheet.findChildren<QLabel *>())
            if (l->text() == text)
                label = l;
        ASSERT_TRUE(label) << text.toStdString();
        EXPECT_TRUE(same(label->font(), section)) << text.toStdString() << ": " << label->font().toString().toStdString();
    }
}

// Reads the swatches pixel by pixel in their 36-point square: (18, 18) is the middle, (1, 1) and
// (34, 34) are corners outside the circle, and (18, 1) lies on the ring at the top. The appearance
// is then switched while the sheet stays open, so the ring has to follow without the sheet being
// made anew.
TEST(ListEditor, SwatchesArePlainCirclesAndFollowAnAppearanceSwitch)
{
    ListEditorSheet sheet(ListDraft{std::nullopt, QStringLiteral("Garden"), QStringLiteral("leaf"), QStringLiteral("#B0453A"), false});
    sheet.show();
    settlePage();
    const auto drawn = [](QAbstractButton *button) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // Swatch 1 is the one that matches the draft's colour, so it starts out chosen, and swatch 2
    // serves as the plain one beside it.
    auto *red = sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.1"));
    auto *other = sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.2"));
    ASSERT_TRUE(red && other);
    ASSERT_TRUE(chosen(red));
    for (QAbstractButton *button : {red, other}) {
        const QImage image = drawn(button);
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "nothing behind the circle at the corner";
        EXPECT_EQ(qAlpha(image.pixel(34, 34)), 0);
        EXPECT_EQ(qAlpha(image.pixel(18, 18)), 255) << "the filled circle";
    }
    EXPECT_GT(qAlpha(drawn(red).pixel(18, 1)), 128) << "the chosen one's ring";
    EXPECT_EQ(qAlpha(drawn(other).pixel(18, 1)), 0);

    // A press in the square's corner, outside the 36-point circle, chooses nothing.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(chosen(red));
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(18, 2));
    EXPECT_TRUE(chosen(other));
    EXPECT_FALSE(chosen(red));

    // The ring is now on the other swatch, which was chosen by the press above, so the light and
    // dark samples are both taken from that one.
    const QRgb lightRing = drawn(other).pixel(18, 1);
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    const QRgb darkRing = drawn(other).pixel(18, 1);
    // Takes the override away again before anything is checked. The monitor is shared, and an
    // override left behind would reach later tests.
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_LT(qGray(lightRing), 80) << "a black ring in light";
    EXPECT_GT(qGray(darkRing), 175) << "a white ring once dark is switched on while open";
    EXPECT_EQ(drawn(other).pixel(18, 1), lightRing) << "and back";
}

// The sheet stands on the text background in light and dark; its icon and colour choices are
// buttons read as selected or not (one of several, not toggles), and the header's tile, which
// only pictures the list beside its title, is not read at all.
TEST(ListEditor, TheSheetIsOnTheTextBackgroundAndItsChoicesAreSelectableButtons)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = dark ? Appearance::darkAppearance() : Appearance{};
        ListEditorSheet sheet(ListDraft{std::nullopt, QStringLiteral("Garden"), QStringLiteral("leaf"), QStringLiteral("#2F7A4E"), false});
        sheet.setAppearance(appearance);
        sheet.show();
        settlePage();
        QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
        // Magenta shows through wherever the sheet paints nothing, so a missing background cannot
        // pass for a light or a dark one.
        image.fill(Qt::magenta);
        sheet.render(&image);
        // The sample is three pixels in from the lower left corner, away from the sheet's
        // controls.
        EXPECT_EQ(image.pixelColor(3, image.height() - 3).rgb(), SystemColors::color(SystemColor::textBackground, appearance).rgb());
    }

    ListEditorSheet sheet(ListDraft{std::nullopt, QStringLiteral("Garden"), QStringLiteral("leaf"), QStringLiteral("#2F7A4E"), false});
    sheet.show();
    settlePage();
    // Looks a choice up by name and gives its accessible interface, or null with a failed check
    // when there is no such button.
    const auto read = [&sheet](const QString &name) {
        auto *button = sheet.findChild<QAbstractButton *>(name);
        EXPECT_TRUE(button) << name.toStdString();
        return button ? QAccessible::queryAccessibleInterface(button) : nullptr;
    };
    struct Choice {
        QString name;
        bool selected;
    };
    // Leaf and colour 3 match the draft the sheet was opened with. Star and colour 0 are the
    // unselected counterpart from each group.
    for (const Choice &c : {Choice{QStringLiteral("tasks.list-editor.icon.leaf"), true}, Choice{QStringLiteral("tasks.list-editor.icon.star"), false},
                            Choice{QStringLiteral("tasks.list-editor.color.3"), true}, Choice{QStringLiteral("tasks.list-editor.color.0"), false}}) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface *face = read(c.name);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_FALSE(face->state().checkable);
        EXPECT_TRUE(face->state().selectable);
        EXPECT_EQ(face->state().selected, c.selected);
    }
    // Choosing another icon has to move the selected state, so both the new and the old one are
    // read again.
    sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.star"))->click();
    EXPECT_TRUE(read(QStringLiteral("tasks.list-editor.icon.star"))->state().selected);
    EXPECT_FALSE(read(QStringLiteral("tasks.list-editor.icon.leaf"))->state().selected);

    auto *tile = sheet.findChild<QLabel *>(QStringLiteral("tasks.list-editor.tile"));
    ASSERT_TRUE(tile);
    QAccessibleInterface *tileFace = QAccessible::queryAccessibleInterface(tile);
    ASSERT_TRUE(tileFace);
    // The tile stays visible on screen. Just its accessible face is reported as invisible and
    // nameless, so that the list's picture is not announced beside the title.
    EXPECT_TRUE(tileFace->state().invisible);
    EXPECT_TRUE(tileFace->text(QAccessible::Name).isEmpty());
}

// Takes the editor through the page from opening to the service in four passes: a new list saved
// from the sheet, an existing one patched through the model, a save that fails and comes back with
// its draft, and a cancelled one that stays silent.
TEST(ListEditor, SavesThroughTheOutboxAndOffersAFailedDraftAgain)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    TaskListOut inbox = list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"));
    // The Inbox starts with a colour, so that taking it away further down is a real change to
    // send.
    inbox.color = QStringLiteral("#B0453A");
    service.lists = {inbox};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    settlePage();
    runTask(page.model().reads().readLists(true));

    // Looks the sheet up on each call, since an opening may bring a new one and a pointer from an
    // earlier opening would be stale.
    const auto sheet = [&page] { return page.findChild<ListEditorSheet *>(QStringLiteral("tasks.list-editor")); };
    page.model().listEditing().beginNewList();
    settlePage();
    ASSERT_TRUE(sheet() && sheet()->isVisible());
    QTest::keyClicks(sheet()->findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name")), QStringLiteral("Errands"));
    sheet()->findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save"))->click();
    settlePage();
    ASSERT_EQ(service.lists.size(), 2u);
    EXPECT_EQ(service.lists[1].name, QStringLiteral("Errands"));
    // The icon was not touched in the sheet, so this is the one a new draft starts with.
    EXPECT_EQ(service.lists[1].icon, QStringLiteral("list.bullet"));
    EXPECT_FALSE(page.model().listEditing().editingList().has_value());

    // An existing list is patched with exactly its three fields, a system list too; no colour is
    // sent as null.
    page.model().listEditing().editList(1);
    ASSERT_EQ(page.model().listEditing().editingList()->isSystem, true);
    // A copy of the draft is changed, not the one in the model. Resetting the colour means "none",
    // which the patch has to spell out as null for the service to clear it.
    ListDraft recoloured = *page.model().listEditing().editingList();
    recoloured.color.reset();
    EXPECT_TRUE(runTask(page.model().listEditing().saveList(recoloured)));
    // The name goes along although it did not change, and the icon is an empty string because this
    // list had none.
    EXPECT_EQ(service.sent, QStringList({"patch list 1 {\"name\":\"Inbox\",\"icon\":\"\",\"color\":null}"}));
    // The save above went through the model and not through the sheet, so the editing state is
    // ended here by hand before the next pass.
    page.model().listEditing().setEditingList(std::nullopt);
    settlePage();

    // A failed save: the error line, and the editor again with what was typed.
    service.failure = pageServiceOffline();
    page.model().listEditing().beginNewList();
    settlePage();
    ASSERT_TRUE(sheet());
    QTest::keyClicks(sheet()->findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name")), QStringLiteral("Garden"));
    sheet()->findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.leaf"))->click();
    sheet()->findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save"))->click();
    settlePage();
    EXPECT_TRUE(page.model().reads().loadError().has_value());
    // The model holds the draft again, and this is what brings the sheet back. Losing it would
    // cost the person the name they typed.
    ASSERT_TRUE(page.model().listEditing().editingList().has_value());
    EXPECT_EQ(page.model().listEditing().editingList()->name, QStringLiteral("Garden"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->isVisible(); }, 2000));
    EXPECT_EQ(sheet()->findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name"))->text(), QStringLiteral("Garden"));
    // The icon is checked in the returned draft besides the name, so the draft has to come back
    // whole and not just as its text.
    EXPECT_EQ(sheet()->draft().icon, QStringLiteral("leaf"));

    // A cancelled save says nothing and offers nothing.
    sheet()->reject();
    settlePage();
    page.model().listEditing().setEditingList(std::nullopt);
    service.failure = std::make_exception_ptr(CancelledError());
    // The message of the failed save may still be standing, so the check asks for no change rather
    // than for no error.
    const std::optional<QString> before = page.model().reads().loadError();
    // The save returns false as a failure does. What sets a cancelled one apart is that neither a
    // message nor an editor follows.
    EXPECT_FALSE(runTask(page.model().listEditing().saveList(ListDraft{})));
    EXPECT_EQ(page.model().reads().loadError(), before);
    EXPECT_FALSE(page.model().listEditing().editingList().has_value());
}

// Assistive technology reaches the sidebar's rows by name: "Press" picks one (then read as the
// focused row while the sidebar has the focus), and a task list that can be renamed offers
// "Rename", which opens the editor in place; tags do not.
TEST(TasksPageWidget, ASidebarListRenamesThroughItsAccessibleAction)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    TaskOut tagged = task("a", QStringLiteral("Alpha"));
    tagged.tags = {QStringLiteral("ops")};
    service.rows[QStringLiteral("1")] = {tagged};
    service.rows[QStringLiteral("all")] = {tagged};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar);
    ASSERT_TRUE(tree);
    // Finds a row in the accessible tree by the name that is read out. It is called again after
    // each action because the rows behind the interfaces may have been redrawn.
    const auto row = [tree](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < tree->childCount(); ++i)
            if (QAccessibleInterface *child = tree->child(i); child && child->text(QAccessible::Name) == name)
                return child;
        return nullptr;
    };
    // A row that is absent or has no actions gives "missing", which can be told from a row with an
    // empty list of actions.
    const auto actions = [&](const QString &name) {
        QAccessibleInterface *r = row(name);
        return r && r->actionInterface() ? r->actionInterface()->actionNames() : QStringList{QStringLiteral("missing")};
    };
    // Qt's own name for the standard press action, taken from Qt so that the comparison does not
    // depend on how it is spelled.
    const QString press = QAccessibleActionInterface::pressAction();
    EXPECT_EQ(actions(QStringLiteral("Work")), QStringList({press, QStringLiteral("Rename")}));
    EXPECT_EQ(actions(QStringLiteral("Inbox")), QStringList({press, QStringLiteral("Rename")})) << "a system list renames too";
    EXPECT_EQ(actions(QStringLiteral("ops")), QStringList({press})) << "tags rename from their menu";

    // The press has to choose the list in the model, as a click on the row would, and not just
    // move the highlight.
    row(QStringLiteral("Work"))->actionInterface()->doAction(press);
    settlePage();
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::list(2));
    // The row the keyboard is on is the one read as focused.
    page.activateWindow();
    sidebar->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar->hasFocus(); }));
    // The tree names its focused row, and the row says the same of itself. Both are checked
    // because assistive technology may ask either way.
    EXPECT_EQ(tree->focusChild(), row(QStringLiteral("Work")));
    EXPECT_TRUE(row(QStringLiteral("Work"))->state().focused);
    EXPECT_TRUE(row(QStringLiteral("Work"))->state().selected);
    EXPECT_FALSE(row(QStringLiteral("Inbox"))->state().focused);

    row(QStringLiteral("Work"))->actionInterface()->doAction(QStringLiteral("Rename"));
    settlePage();
    auto *editor = sidebar->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor && editor->isVisible()) << "the name is edited in place";
    EXPECT_EQ(editor->text(), QStringLiteral("Work"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Job"));
    QTest::keyClick(editor, Qt::Key_Return);
    settlePage();
    // Index 1 is Work. The new name has arrived in the fake service, so the field opened by the
    // action saves like the one opened by hand.
    EXPECT_EQ(service.lists[1].name, QStringLiteral("Job"));
}

// A double click puts a list row into rename mode, its name in a focused field; a failed save
// keeps the field and shows why under it, and Escape gives up. Return renames the selected tag,
// and leaving its field saves the change.
TEST(TasksPageWidget, ASidebarRenameThatFailsStaysWithItsError)
{
    // Shared between the test and the replaced call, so the failure can be switched off later
    // without building a new page.
    auto fail = std::make_shared<bool>(true);
    SidebarBed bed({QStringLiteral("home")}, [fail](TasksPageModel::Workspace &w) {
        auto rename = w.renameList;
        // Throws before the original call is made, so the list's name in the fake service stays as
        // it was after the failed save.
        w.renameList = [fail, rename](std::int64_t id, QString name) -> QCoro::Task<> {
            if (*fail)
                throw ServerError::http(500, QStringLiteral("{}"));
            co_await rename(id, name);
        };
    });
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("list.2")) != nullptr; }));
    // The one shown: a field of an ended rename may still wait for its deletion.
    const auto shown = [&]() -> QLineEdit * {
        for (QLineEdit *f : bed.sidebar->viewport()->findChildren<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field")))
            if (f->isVisible())
                return f;
        return nullptr;
    };
    ASSERT_FALSE(shown());
    QTest::mouseDClick(bed.sidebar->viewport(), Qt::LeftButton, {}, bed.sidebar->visualItemRect(bed.item(QStringLiteral("list.2"))).center());
    settlePage();
    QLineEdit *field = shown();
    ASSERT_TRUE(field);
    EXPECT_EQ(bed.page->model().listEditing().renamingTaskListID(), std::optional<std::int64_t>(2));
    EXPECT_EQ(field->text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("List name"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("List name"));

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Errands"));
    QTest::keyClick(field, Qt::Key_Return);
    settlePage();
    // It has to be the same field and not a new one with the same text, since a replaced field
    // would lose the cursor and the focus.
    ASSERT_EQ(shown(), field) << "a failed save stays in rename mode";
    auto *error = field->parentWidget()->findChild<QLabel *>(QStringLiteral("tasks.sidebar.rename.error"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    // The expected text is made from an equal error by the same function, so this check stays
    // right if the wording changes.
    EXPECT_EQ(error->text(), FriendlyError::message(std::make_exception_ptr(ServerError::http(500, QStringLiteral("{}")))));
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->hasFocus()) << "focused again";
    EXPECT_EQ(field->text(), QStringLiteral("Errands"));
    // The service still has the old name while the field shows the new one, which is the state a
    // retry or Escape starts from.
    EXPECT_EQ(bed.service.lists[1].name, QStringLiteral("Alpha"));
    // The error line makes the row taller, and the row takes its new height a little later. Until
    // it does, the message would be cut off or lie over the next row.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return bed.sidebar->visualItemRect(bed.item(QStringLiteral("list.2"))).height() >= error->geometry().bottom();
    })) << "the row makes room for the error";

    QTest::keyClick(field, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(bed.page->model().listEditing().renamingTaskListID().has_value());
    EXPECT_EQ(bed.service.lists[1].name, QStringLiteral("Alpha"));

    *fail = false;
    bed.page->model().select(TasksPageModel::ListSelection::forTag(QStringLiteral("home")));
    settlePage();
    bed.sidebar->setFocus();
    // Return on the sidebar itself, with a tag selected, starts the rename. The same key inside
    // the field would save it.
    QTest::keyClick(bed.sidebar, Qt::Key_Return);
    settlePage();
    field = shown();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Tag name"));
    EXPECT_EQ(field->text(), QStringLiteral("home"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("house"));
    // Moving the focus to the search field is the one thing done to end the edit here. The change
    // has to be sent from losing the focus, without Return.
    bed.page->findChild<QLineEdit *>(QStringLiteral("tasks.search"))->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.tagChanges.size() == 1u; }));
    EXPECT_EQ(bed.service.tagChanges.front(), (std::pair<QString, std::optional<QString>>{"home", QStringLiteral("house")}));
    // The wait covers both ends of the rename: the row under its new name and the field gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.house")) != nullptr && !shown(); }));
}

// A tag's menu shows each command with its symbol: the moves' arrows, the pencil of Rename and
// the bin of Delete.
TEST(TasksPageWidget, ATagsMenuCommandsShowTheirSymbols)
{
    // The middle one of three tags is used, so that both moves are possible and their icons are
    // not drawn for a command that is off.
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work"), QStringLiteral("zed")});
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.work")) != nullptr; }));
    QMenu menu;
    ASSERT_TRUE(bed.page->sidebar()->fillMenu(&menu, bed.item(QStringLiteral("tag.work"))));
    // Icons cannot be compared directly, so both sides are turned into images of the same 16 by 16
    // size.
    const auto look = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    QStringList shown;
    for (QAction *a : menu.actions()) {
        if (a->isSeparator())
            continue;
        // Stays "none" when an action has no icon or one that matches none of the four, so the
        // final comparison names the command that lacks its symbol.
        QString symbol = QStringLiteral("none");
        for (const char *name : {"arrow.up", "arrow.down", "pencil", "trash"})
            if (!a->icon().isNull() && look(a->icon()) == look(*Icons::menuIconImage(QString::fromLatin1(name))))
                symbol = QString::fromLatin1(name);
        shown << a->text() + QLatin1Char(' ') + symbol;
    }
    EXPECT_EQ(shown, QStringList({QStringLiteral("Move up arrow.up"), QStringLiteral("Move down arrow.down"),
                                  QStringLiteral("Rename pencil"), QStringLiteral("Delete trash")}));
}
