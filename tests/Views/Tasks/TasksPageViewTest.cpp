// The page spec (sidebar, chips, empty states, the deletion question) and the widgets' wiring:
// typing and Return in the quick-add field, clicks in the sidebar, editing a list in place.

#include "OstrelKit/Tasks/TaskListColor.h"
#include "Ostrel/Design/Environment.h"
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
#include "Ostrel/Tasks/TaskRowRoom.h"
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/QuickOpen/QuickOpenItem.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksSidebar.h"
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

namespace {

struct ViewBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    TasksPageModel model{service.workspace(), &defaults, berlin()};

    TasksPageSpec spec() { return TasksPageSpecs::make(model, service.now, berlin()); }
};

QStringList objectNames(const std::vector<TasksSidebarRow> &rows)
{
    QStringList out;
    for (const TasksSidebarRow &row : rows)
        out << row.objectName;
    return out;
}

std::exception_ptr pageServiceOffline()
{
    return std::make_exception_ptr(ServerError::connectivity(std::make_exception_ptr(URLError(URLError::timedOut))));
}

void settlePage()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The mean colour of an icon's painted pixels.
QColor iconTint(const QIcon &icon)
{
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF() * c.alphaF();
            g += c.greenF() * c.alphaF();
            b += c.blueF() * c.alphaF();
            weight += c.alphaF();
        }
    return weight > 0 ? QColor::fromRgbF(float(r / weight), float(g / weight), float(b / weight)) : QColor();
}

} // namespace

TEST(TasksPageSpec, SidebarListsThenTags)
{
    ViewBed bed;
    TaskOut tagged = task("t");
    tagged.tags = {QStringLiteral("ops")};
    bed.service.lists = {list(3, QStringLiteral("Work")), list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bed.service.rows[QStringLiteral("all")] = {tagged};
    runTask(bed.model.reads().reloadAll(true));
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
        std::optional<QString> color;
        QString shown;
    };
    const Case cases[] = {{QStringLiteral("#b0453a"), QStringLiteral("#B0453A")},
                          {QStringLiteral("red"), TaskListColors::hex(TaskListColor::red)},
                          {std::nullopt, QString()},
                          {QStringLiteral("#12"), QString()}};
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
    EXPECT_EQ(spec.sidebar[5].listColor, std::nullopt) << "a tag keeps the neutral tone";

    // Only the list of tasks from meetings may wrap its name onto a second line.
    ViewBed meetings;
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
    runTask(empty.model.reads().reloadAll(true));
    EXPECT_EQ(objectNames(empty.spec().sidebar), QStringList({"tasks.sidebar.today", "tasks.sidebar.lists"}));
}

// With the page's organizer order: the person's lists and the tags alphabetically until one is
// moved, then in the order kept for the account; system lists stay first.
TEST(TasksPageSpec, SidebarListsAndTagsFollowTheOrganizerOrder)
{
    ViewBed bed;
    OrganizerPreferences organizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    TaskOut tagged = task("t");
    tagged.tags = {QStringLiteral("ops"), QStringLiteral("zed"), QStringLiteral("alpha")};
    bed.service.lists = {list(3, QStringLiteral("Work")), list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                         list(4, QStringLiteral("Alpha")), list(5, QStringLiteral("beta"))};
    bed.service.rows[QStringLiteral("all")] = {tagged};
    runTask(bed.model.reads().reloadAll(true));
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
    EXPECT_EQ(key, QStringLiteral("organizerOrder.v1.acct:1.task-lists"));
    organizer.moveDropped(QStringLiteral("3"), false, lists, key, nullptr, QStringLiteral("4"), TasksPageSpecs::listOrganizerItems(bed.model));
    const QString tags = QString::fromLatin1(TasksPageSpecs::kTagsOrganizer);
    organizer.moveDropped(QStringLiteral("zed"), false, tags, organizer.storageKey(tags), nullptr, QStringLiteral("alpha"),
                          TasksPageSpecs::tagOrganizerItems(bed.model));
    EXPECT_EQ(sidebar(), QStringList({"Inbox", "Work", "Alpha", "beta", "zed", "alpha", "ops"}));
    // A renamed tag keeps its place; a deleted one leaves the order.
    organizer.replaceID(QStringLiteral("alpha"), QStringLiteral("first"), tags);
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
    const auto dated = [&](const char *id, std::int64_t listID, double age, std::vector<QString> tags, bool done = false) {
        TaskOut t = task(QString::fromLatin1(id));
        t.listID = listID;
        t.createdAt = t.updatedAt = now.addingSeconds(-age);
        t.tags = std::move(tags);
        t.done = done;
        return t;
    };
    bed.service.lists = {list(3, QStringLiteral("Work")), list(4, QStringLiteral("Home"))};
    bed.service.rows[QStringLiteral("all")] = {dated("w", 3, 300, {"ops"}), dated("h", 4, 200, {"home"}),
                                               dated("d", 3, 100, {"old", "ops"}, true)};
    runTask(bed.model.reads().reloadAll(true));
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

    bed.service.rows[QStringLiteral("all")][1] = dated("h", 4, 0, {"home"});
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_EQ(sidebar(), QStringList({"Home", "Work", "home", "ops", "old"})) << "Home's task was edited last";

    // The loaded rows are fresher than the index.
    bed.service.rows[QStringLiteral("3")] = {dated("w", 3, -60, {"ops"})};
    bed.model.select(TasksPageModel::ListSelection::list(3));
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_EQ(sidebar(), QStringList({"Work", "Home", "ops", "home", "old"})) << "the loaded copy of w is the newest";
}

// The dates are worked out again when the tasks' revisions, the lists or the account change, and
// only then: an edit in place of the index or of the loaded rows moves its revision.
TEST(OrganizerActivityCache, TaskDatesFollowTheRevisionsOfTheTasks)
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
    index = std::vector<TaskOut>{dated("w", 3, 100, {"ops"}), dated("h", 4, 200, {"home"})};
    const std::vector<TaskListOut> lists{list(3, QStringLiteral("Work")), list(4, QStringLiteral("Home"))};
    const std::optional<QString> scope = QStringLiteral("acct:1");
    EXPECT_EQ(cache.taskItems(index, loaded, lists, scope).lists[0].updated, Date::fromUnixSeconds(100));
    cache.taskItems(index, loaded, lists, scope);
    EXPECT_EQ(cache.computations(), 1);

    index.edit()[0].updatedAt = Date::fromUnixSeconds(500);
    EXPECT_EQ(cache.taskItems(index, loaded, lists, scope).lists[0].updated, Date::fromUnixSeconds(500));
    loaded = std::vector<TaskOut>{dated("w", 3, 900, {"ops", "new"})};   // the loaded copy wins
    const auto &items = cache.taskItems(index, loaded, lists, scope);
    EXPECT_EQ(items.lists[0].updated, Date::fromUnixSeconds(900));
    ASSERT_EQ(items.tags.size(), 3u);
    EXPECT_EQ(items.tags[1].id, QStringLiteral("new"));
    cache.taskItems(index, loaded, {lists[0]}, scope);
    cache.taskItems(index, loaded, {lists[0]}, std::nullopt);
    EXPECT_EQ(cache.computations(), 5);
    cache.taskItems(index, loaded, {lists[0]}, std::nullopt);
    EXPECT_EQ(cache.computations(), 5);
}

// The date sorts of the sidebar read a list's dates from its newest task and a tag's from its
// newest open task; what nothing dates comes last.
TEST(TasksPageSpec, SidebarDateSortsFollowTheNewestTasks)
{
    ViewBed bed;
    OrganizerPreferences organizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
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
    const QStringList shownTags = sidebar().mid(3);
    // beta's done task is its newest; Alpha has none. The tag only a done task carries comes last.
    EXPECT_EQ(sidebar().mid(0, 3), QStringList({"beta", "Work", "Alpha"}));
    EXPECT_EQ(shownTags, QStringList({"ops", "zed", "alpha"}));
    organizer.chooseSort(OrganizerSort::created, lists, organizer.storageKey(lists), nullptr);
    EXPECT_EQ(sidebar().mid(0, 3), QStringList({"beta", "Work", "Alpha"}));
    bed.service.rows[QStringLiteral("all")][1].createdAt = Date::fromUnixSeconds(10);
    bed.service.rows[QStringLiteral("all")][2].createdAt = Date::fromUnixSeconds(20);
    runTask(bed.model.reads().reloadAll(true));
    EXPECT_EQ(sidebar().mid(0, 3), QStringList({"Work", "beta", "Alpha"}));
}

// A list row dragged onto another in the sidebar reorders the lists, kept in the defaults and
// undone from the page's undo; a tag row cannot be dropped among the lists.
TEST(TasksPageWidget, SidebarListsAndTagsReorderByDrag)
{
    if (!runsWithDragSession())
        return;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Alpha")),
                     list(3, QStringLiteral("Beta"))};
    TaskOut tagged = task("a", QStringLiteral("Tagged"));
    tagged.tags = {QStringLiteral("home"), QStringLiteral("work")};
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
            if (name.startsWith(QStringLiteral("tasks.sidebar.list.")) || name.startsWith(QStringLiteral("tasks.sidebar.tag.")))
                names << name.mid(14);
        }
        return names;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList({"list.1", "list.2", "list.3", "tag.home", "tag.work"}); }))
        << shown().join(',').toStdString();
    // Drags `from` onto the upper half of `onto`.
    const auto drag = [&](const QString &from, const QString &onto) {
        const QRect target = sidebar->visualItemRect(item(onto));
        const QPoint at(target.center().x(), target.top() + 2);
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
    EXPECT_EQ(shown(), QStringList({"list.1", "list.3", "list.2", "tag.work", "tag.home"}));
    EXPECT_TRUE(service.sent.isEmpty()) << "the order is the person's own, not the service's";
    const QString key = QStringLiteral("organizerOrder.v1.") + OpHub::currentAccountScope().value_or(QStringLiteral("signed-out"))
        + QStringLiteral(".task-lists");
    ASSERT_TRUE(defaults.data(key));
    EXPECT_EQ(OrganizerOrder::decoded(*defaults.data(key)), (OrganizerOrder{OrganizerSort::custom, {"3", "2"}}));
    page.undoStack()->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList({"list.1", "list.3", "list.2", "tag.home", "tag.work"}); }))
        << shown().join(',').toStdString();
}

namespace {

// A shown page over one account's defaults, with three lists of the person's own after the
// Inbox and the tags of one task.
struct SidebarBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    std::unique_ptr<TasksPage> page;
    QListWidget *sidebar = nullptr;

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
        sidebar = page->findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    }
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
    QString key(const char *section) const
    {
        return QStringLiteral("organizerOrder.v1.") + OpHub::currentAccountScope().value_or(QStringLiteral("signed-out"))
            + QStringLiteral(".") + QString::fromLatin1(section);
    }
    std::optional<OrganizerOrder> stored(const char *section) const
    {
        const auto data = defaults.data(key(section));
        return data ? OrganizerOrder::decoded(*data) : std::nullopt;
    }
    // The latest drawing's: buttons of earlier ones may still wait for their deletion.
    QPointer<QToolButton> sortButton(const char *section) const
    {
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
    const auto menuOf = [&](const QString &row) {
        auto menu = std::make_unique<QMenu>();
        EXPECT_TRUE(bed.page->sidebar()->fillMenu(menu.get(), bed.item(row))) << row.toStdString();
        return menu;
    };
    const auto moves = [](QMenu *menu) {
        QStringList entries;
        for (const char *name : {"moveUp", "moveDown"})
            if (QAction *a = menu->findChild<QAction *>(QString::fromLatin1(name)))
                entries << a->text() + (a->isEnabled() ? "" : " (off)");
        return entries;
    };
    EXPECT_EQ(moves(menuOf(QStringLiteral("list.2")).get()), QStringList({"Move up (off)", "Move down"}));
    EXPECT_EQ(moves(menuOf(QStringLiteral("list.4")).get()), QStringList({"Move up", "Move down (off)"}));
    EXPECT_EQ(moves(menuOf(QStringLiteral("list.1")).get()), QStringList()) << "a system list keeps its place";
    EXPECT_EQ(moves(menuOf(QStringLiteral("tag.home")).get()), QStringList({"Move up (off)", "Move down"}));

    menuOf(QStringLiteral("list.2"))->findChild<QAction *>(QStringLiteral("moveDown"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.3", "list.2", "list.4", "tag.home", "tag.work"}); }))
        << bed.shown().join(',').toStdString();
    EXPECT_EQ(bed.stored(TasksPageSpecs::kListsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"3", "2", "4"}}));
    menuOf(QStringLiteral("tag.work"))->findChild<QAction *>(QStringLiteral("moveUp"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.3", "list.2", "list.4", "tag.work", "tag.home"}); }))
        << bed.shown().join(',').toStdString();
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"work", "home"}}));

    // The lists' sort menu: the sort in effect checked; a choice keeps the own order for Custom.
    QPointer<QToolButton> sort = bed.sortButton(TasksPageSpecs::kListsOrganizer);
    ASSERT_TRUE(sort && sort->menu());
    ASSERT_TRUE(bed.sortButton(TasksPageSpecs::kTagsOrganizer));
    EXPECT_TRUE(sort->menu()->findChild<QAction *>(QStringLiteral("custom"))->isChecked());
    sort->menu()->findChild<QAction *>(QStringLiteral("alphabetical"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.shown() == QStringList({"list.1", "list.2", "list.3", "list.4", "tag.work", "tag.home"}); }))
        << bed.shown().join(',').toStdString();
    EXPECT_EQ(bed.stored(TasksPageSpecs::kListsOrganizer), (OrganizerOrder{OrganizerSort::alphabetical, {"3", "2", "4"}}));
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
    EXPECT_EQ(bed.stored(TasksPageSpecs::kListsOrganizer).value_or(OrganizerOrder{}), (OrganizerOrder{OrganizerSort::alphabetical, {}}))
        << "nothing stored reads as alphabetical";
    EXPECT_TRUE(bed.service.sent.isEmpty()) << "the order is the person's own, not the service's";
}

// The "Lists" header carries the sort button and then the plus button; the button and the
// header's accessible action both open the editor on a new list.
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
    EXPECT_EQ(sort->parentWidget(), plus()->parentWidget());
    EXPECT_LT(sort->geometry().right(), plus()->geometry().left()) << "the sort button leads, the plus button trails";

    // A long list name is cut rather than pushing the header's buttons out of the sidebar.
    bed.service.lists[2].name = QStringLiteral("A list whose name runs on well past the width of the sidebar, and on");
    runTask(bed.page->model().reads().readLists(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("list.3"))->text() == bed.service.lists[2].name; }));
    settlePage();
    QWidget *viewport = bed.sidebar->viewport();
    for (QWidget *button : {static_cast<QWidget *>(bed.sortButton(TasksPageSpecs::kListsOrganizer)), static_cast<QWidget *>(plus())})
        EXPECT_TRUE(viewport->rect().contains(QRect(button->mapTo(viewport, QPoint(0, 0)), button->size())))
            << button->objectName().toStdString() << " lies outside the sidebar";

    const auto sheet = [&] { return bed.page->findChild<ListEditorSheet *>(QStringLiteral("tasks.list-editor")); };
    QTest::mouseClick(plus(), Qt::LeftButton);
    settlePage();
    EXPECT_EQ(bed.page->model().listEditing().editingList(), std::optional<ListDraft>(ListDraft{}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->isVisible(); }, 2000));
    sheet()->reject();
    settlePage();
    ASSERT_FALSE(bed.page->model().listEditing().editingList().has_value());

    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(bed.sidebar);
    ASSERT_TRUE(tree);
    QAccessibleInterface *header = nullptr;
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface *child = tree->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Lists"))
            header = child;
    ASSERT_TRUE(header && header->actionInterface());
    EXPECT_EQ(header->actionInterface()->actionNames(), QStringList({QStringLiteral("New list")}));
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

// A tag renamed while another tag change is still under way is not renamed, and keeps its place.
TEST(TasksPageWidget, TagRenameRefusedDuringAnotherTagChangeKeepsTheOrder)
{
    // Tag changes wait until the gate's timer, running for an hour, is made to fire.
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    gate->start(3600 * 1000);
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work"), QStringLiteral("zed")},
                   [gate](TasksPageModel::Workspace &w) {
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
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"home", "zed", "work"}}));

    // Deleting "home" waits on the gate ...
    QMenu menu;
    ASSERT_TRUE(bed.page->sidebar()->fillMenu(&menu, bed.item(QStringLiteral("tag.home"))));
    menu.actions().back()->trigger();
    QPointer<AppDialogPresentation> question;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = bed.page->findChild<AppDialogPresentation *>(QStringLiteral("tasks.delete-tag"))); }));
    question->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-tag.confirm"))->click();
    settlePage();
    ASSERT_EQ(bed.service.tagChanges.size(), 0u);
    // ... while "work" is renamed in place (its row's rename, saved as the field would).
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.work")) != nullptr; }));
    bed.page->model().listEditing().setRenamingTag(QStringLiteral("work"));
    settlePage();
    auto *rename = bed.page->findChild<OrganizerRowRename *>();
    ASSERT_TRUE(rename);
    rename->edit(QStringLiteral("next"));
    runTask(rename->commit());
    settlePage();
    EXPECT_FALSE(bed.page->model().listEditing().renamingTag().has_value()) << "the refused change returns quietly";
    ASSERT_EQ(bed.service.tagChanges.size(), 0u);
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"home", "zed", "work"}}));

    gate->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.tagChanges.size() == 1u; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.stored(TasksPageSpecs::kTagsOrganizer)->ids.size() == 2u; }));
    EXPECT_EQ(bed.stored(TasksPageSpecs::kTagsOrganizer), (OrganizerOrder{OrganizerSort::custom, {"zed", "work"}}));
    EXPECT_EQ(bed.service.tagChanges.front(), (std::pair<QString, std::optional<QString>>{"home", std::nullopt}));
}

// A tag leaves every task only once the question is answered with Delete.
TEST(TasksPageWidget, DeletingATagAsksFirst)
{
    SidebarBed bed({QStringLiteral("home"), QStringLiteral("work")});
    ASSERT_TRUE(bed.sidebar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.home")) != nullptr; }));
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
    QTest::keyClick(question, Qt::Key_Return);
    settlePage();
    EXPECT_TRUE(bed.service.tagChanges.empty()) << "Return deleted the tag";
    EXPECT_TRUE(bed.service.tagChanges.empty()) << "nothing before the answer";
    QTest::keyClick(question, Qt::Key_Escape);
    settlePage();
    EXPECT_TRUE(bed.service.tagChanges.empty());
    ASSERT_TRUE(bed.item(QStringLiteral("tag.home")));

    question = ask();
    ASSERT_TRUE(question);
    question->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-tag.confirm"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.home")) == nullptr; }));
    ASSERT_EQ(bed.service.tagChanges.size(), 1u);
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
    auto *rows = qobject_cast<OrganizerDragList *>(bed.sidebar);
    ASSERT_TRUE(rows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.work")) != nullptr; }));
    // What a row offers now: picked, dragged, and its menu's commands other than the moves.
    const auto offers = [&](const QString &name) {
        QListWidgetItem *item = bed.item(name);
        if (!item)
            return QStringLiteral("missing");
        QStringList out;
        out << ((item->flags() & Qt::ItemIsEnabled) ? "enabled" : "disabled");
        if (rows->organizerRow(item))
            out << "drags";
        QMenu menu;
        bed.page->sidebar()->fillMenu(&menu, item);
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
    const QString listBefore = offers(QStringLiteral("list.2"));

    QTest::mouseDClick(bed.sidebar->viewport(), Qt::LeftButton, {}, bed.sidebar->visualItemRect(bed.item(QStringLiteral("tag.home"))).center());
    settlePage();
    auto *field = bed.sidebar->viewport()->findChild<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field"));
    ASSERT_TRUE(field && field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("house"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers(QStringLiteral("tag.work")).startsWith(QStringLiteral("disabled")); }))
        << offers(QStringLiteral("tag.work")).toStdString();
    EXPECT_EQ(offers(QStringLiteral("tag.work")), QStringLiteral("disabled, Rename (off), Delete (off)"));
    EXPECT_EQ(offers(QStringLiteral("tag.home")), QStringLiteral("disabled")) << "the row in rename mode has no menu";
    EXPECT_FALSE(field->isEnabled()) << "the field waits for the save";
    EXPECT_EQ(offers(QStringLiteral("list.2")), listBefore) << "a tag change leaves the lists alone";
    click(QStringLiteral("tag.work"));
    EXPECT_NE(bed.page->model().selection(), TasksPageModel::ListSelection::forTag(QStringLiteral("work")));
    QTest::mouseDClick(bed.sidebar->viewport(), Qt::LeftButton, {}, bed.sidebar->visualItemRect(bed.item(QStringLiteral("tag.work"))).center());
    settlePage();
    EXPECT_EQ(bed.page->model().listEditing().renamingTag(), std::optional<QString>(QStringLiteral("home"))) << "a busy tag is not edited in place";

    gate->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers(QStringLiteral("tag.house")).startsWith(QStringLiteral("enabled")); }))
        << offers(QStringLiteral("tag.house")).toStdString();
    EXPECT_EQ(offers(QStringLiteral("tag.work")), QStringLiteral("enabled, drags, Rename, Delete"));
    ASSERT_EQ(bed.service.tagChanges.size(), 1u);
    click(QStringLiteral("tag.work"));
    EXPECT_EQ(bed.page->model().selection(), TasksPageModel::ListSelection::forTag(QStringLiteral("work")));
}

TEST(TasksPageSpec, EmptyStatesAndChips)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work")),
                         list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.reads().readLists(true));
    using Action = TaskEmptyState::Action;
    // A list not read yet is loading; each empty view then says why it is empty.
    bed.model.select(TasksPageModel::ListSelection::list(2));
    ASSERT_TRUE(bed.spec().empty);
    EXPECT_EQ(bed.spec().empty->content.title, QStringLiteral("Loading tasks\u2026"));
    EXPECT_TRUE(bed.spec().empty->loading);
    struct Case {
        std::optional<TasksPageModel::ListSelection> selection;
        QString search;
        TaskDueWindow due;
        QString title;
        QString body;
        QString symbol;
        Action action;
    };
    const std::vector<Case> cases = {
        {TasksPageModel::ListSelection::today(), {}, TaskDueWindow::any, "Today is clear", "Nothing else is due today.",
         "checklist", Action::none},
        {TasksPageModel::ListSelection::list(2), {}, TaskDueWindow::any, "What needs doing?", "Add the first task to this list.",
         "checklist", Action::none},
        {TasksPageModel::ListSelection::list(5), {}, TaskDueWindow::any, "No meeting follow-ups yet",
         "Action items from your meetings will appear here.", "checklist", Action::none},
        {TasksPageModel::ListSelection::list(2), QStringLiteral("x"), TaskDueWindow::any, "No matching tasks",
         "Try another word or clear your search.", "magnifyingglass", Action::clearSearch},
        {TasksPageModel::ListSelection::forTag(QStringLiteral("ops")), {}, TaskDueWindow::any, "No tasks tagged @ops",
         "Add @ops to a task to include it here.", "checklist", Action::none},
        {TasksPageModel::ListSelection::forTag(QStringLiteral("ops")), QStringLiteral("x"), TaskDueWindow::any,
         "No matching tasks", "Try another word or clear your search.", "magnifyingglass", Action::clearSearch},
        {TasksPageModel::ListSelection::today(), {}, TaskDueWindow::week, "No tasks match these filters",
         "Clear the filters to see all tasks in this view.", "checklist", Action::clearFilters},
        {std::nullopt, {}, TaskDueWindow::any, "What needs doing?", "Add the first task to this list.", "checklist", Action::none},
    };
    for (const Case &c : cases) {
        bed.model.select(c.selection);
        runTask(bed.model.reads().reloadAll(true));
        bed.model.setSearchText(c.search);
        bed.model.setDueWindow(c.due);
        const std::optional<TaskEmptyState> empty = bed.spec().empty;
        ASSERT_TRUE(empty) << c.title.toStdString();
        EXPECT_EQ(empty->content.title, c.title);
        EXPECT_EQ(empty->content.body, c.body) << c.title.toStdString();
        EXPECT_EQ(empty->symbol, c.symbol) << c.title.toStdString();
        EXPECT_EQ(empty->action, c.action) << c.title.toStdString();
        EXPECT_FALSE(empty->loading);
        bed.model.clearFilter();
    }
    // A failed read wins over everything, a search too, and offers to read again.
    bed.service.failure = pageServiceOffline();
    bed.model.select(TasksPageModel::ListSelection::list(2));
    runTask(bed.model.reads().reloadAll(true));
    bed.model.setSearchText(QStringLiteral("x"));
    ASSERT_TRUE(bed.spec().empty && bed.model.reads().loadError());
    EXPECT_EQ(bed.spec().empty->content.title, QStringLiteral("Couldn't load these tasks"));
    EXPECT_EQ(bed.spec().empty->action, Action::tryAgain);
    EXPECT_EQ(bed.spec().empty->actionTitle, QStringLiteral("Try again"));
    bed.service.failure.reset();
    bed.model.clearSearch();
    bed.model.clearSearch();
    bed.model.select(TasksPageModel::ListSelection::list(5));
    EXPECT_FALSE(bed.spec().quickAddEnabled) << "no adding in the meetings list";

    bed.model.select(TasksPageModel::ListSelection::today());
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Call Ann tomorrow 9am #Work !high @ops"));
    const auto chipNames = [&] {
        QStringList chips;
        for (const QuickAddChip &chip : bed.spec().chips)
            chips << chip.objectName + QLatin1Char('=') + chip.text;
        return chips;
    };
    // The date and the priority have the capture row's own buttons, not chips.
    EXPECT_EQ(chipNames(), QStringList({"tasks.quick-add.chip.list=Work", "tasks.quick-add.chip.tag.ops=ops"}));
    EXPECT_EQ(bed.spec().priorityChipText, QStringLiteral("High"));
    EXPECT_EQ(bed.spec().priorityChipLabel, QStringLiteral("Priority: High"));
    EXPECT_TRUE(bed.spec().dueChipLabel.startsWith(QStringLiteral("Due "))) << bed.spec().dueChipLabel.toStdString();
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Milk #Errands"));
    EXPECT_EQ(chipNames(), QStringList({QStringLiteral("tasks.quick-add.chip.new-list=New list \u201CErrands\u201D")}));
    EXPECT_EQ(bed.spec().dueChipText, QStringLiteral("Due date"));
    EXPECT_EQ(bed.spec().priorityChipText, QStringLiteral("Priority"));
    // Removing the new-list chip turns the list words into plain title text.
    bed.model.quickAdd().disableQuickAddCategory(QuickAddParser::Category::list);
    EXPECT_TRUE(bed.spec().chips.empty());
    EXPECT_EQ(bed.model.quickAdd().quickAddParse().title, QStringLiteral("Milk #Errands"));
    EXPECT_EQ(bed.model.quickAdd().quickAddDisabledText(QuickAddParser::Category::list), QStringLiteral("Errands"));

    // A tag view implies its tag unless the text names it or its chip was removed.
    bed.model.select(TasksPageModel::ListSelection::forTag(QStringLiteral("ops")));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Deploy @a @b"));
    EXPECT_EQ(chipNames(), QStringList({"tasks.quick-add.chip.tag.a=a", "tasks.quick-add.chip.tag.b=b",
                                        "tasks.quick-add.chip.implied-tag=ops"}));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Deploy @ops"));
    EXPECT_EQ(chipNames(), QStringList({"tasks.quick-add.chip.tag.ops=ops"}));
}

// The completed header shows whenever a list has completed tasks and folds them; "Load more" never
// shows under a filter; a list holding only completed tasks is not empty.
TEST(TasksPageSpec, CompletedHeaderFoldsItsRowsAndLoadMoreWaitsForNoFilter)
{
    ViewBed bed;
    std::vector<TaskOut> done;
    for (int i = 0; i < TasksPageModel::kCompletedPage; ++i) {
        TaskOut t = task(QStringLiteral("done%1").arg(i));
        t.done = true;
        t.dueAt = bed.service.now.addingSeconds(3600);
        done.push_back(t);
    }
    bed.service.rows[QStringLiteral("2")] = done;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(TasksPageModel::ListSelection::list(2));
    runTask(bed.model.reads().reloadAll(true));
    ASSERT_TRUE(bed.model.reads().canLoadMoreDone());

    const auto shown = [&] {
        QStringList out;
        for (const TaskColumnRow &row : bed.spec().rows)
            if (row.kind != TaskColumnRow::Kind::task)
                out << row.objectName;
        return out;
    };
    const auto taskRows = [&] {
        const auto rows = bed.spec().rows;
        return std::count_if(rows.begin(), rows.end(), [](const TaskColumnRow &r) { return r.kind == TaskColumnRow::Kind::task; });
    };
    const auto expanded = [&] { return bed.spec().rows.front().expanded; };
    bed.model.setShowCompleted(false);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("tasks.section.completed")});
    EXPECT_EQ(taskRows(), 0);
    EXPECT_EQ(bed.spec().empty, std::nullopt) << "only completed tasks are no empty list";
    EXPECT_EQ(expanded(), std::optional<bool>(false)) << "the chevron points to the side";

    bed.model.setShowCompleted(true);
    EXPECT_EQ(shown(), QStringList({QStringLiteral("tasks.section.completed"), QStringLiteral("tasks.load-more")}));
    EXPECT_EQ(taskRows(), TasksPageModel::kCompletedPage);
    EXPECT_EQ(expanded(), std::optional<bool>(true));

    bed.model.setDueWindow(TaskDueWindow::today);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("tasks.section.completed")}) << "the rows read so far, no more pages";
    bed.model.clearFilter();
    EXPECT_TRUE(shown().contains(QStringLiteral("tasks.load-more")));
}

// The capture row's pickers win over the parsed date and priority, and a submit resets them.
TEST(TasksPageQuickAddPickers, OverridesWinAndResetAfterSubmit)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(TasksPageModel::ListSelection::list(1));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Pay rent tomorrow !low"));
    const Date picked = bed.service.now.addingSeconds(5 * 86400);
    bed.model.quickAdd().setQuickAddDue(picked);
    bed.model.quickAdd().setQuickAddPriority(3);
    EXPECT_EQ(bed.model.quickAdd().quickAddDue(), picked);
    EXPECT_EQ(bed.model.quickAdd().quickAddPriority(), 3);
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 1u);
    EXPECT_EQ(bed.service.created[0].dueAt, picked);
    EXPECT_EQ(bed.service.created[0].priority, std::optional<std::int64_t>(3));
    EXPECT_EQ(bed.service.created[0].title, QStringLiteral("Pay rent"));
    // The next task starts without the picks.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Water plants"));
    EXPECT_FALSE(bed.model.quickAdd().quickAddDue());
    EXPECT_EQ(bed.model.quickAdd().quickAddPriority(), 0);
    // Removing the due date rejects the parsed one: its words stay in the title.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Water plants tomorrow"));
    bed.model.quickAdd().setQuickAddDue(std::nullopt);
    EXPECT_FALSE(bed.model.quickAdd().quickAddDue());
    EXPECT_EQ(bed.model.quickAdd().quickAddParse().title, QStringLiteral("Water plants tomorrow"));
}

TEST(TasksPageSpec, DeleteListQuestion)
{
    TaskListOut l = list(2, QStringLiteral("Work"));
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l),
              std::make_pair(QStringLiteral("Delete \u201CWork\u201D?"), QStringLiteral("This can't be undone.")));
    l.openCount = 1;
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l).second, QStringLiteral("This will also delete its 1 open task."));
    l.openCount = 7;
    l.name.clear();
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l),
              std::make_pair(QStringLiteral("Delete this list?"), QStringLiteral("This will also delete its 7 open tasks.")));
}

TEST(TasksPageWidget, QuickAddSidebarAndRenameInPlace)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    settlePage();

    auto *quickAdd = page.findChild<QLineEdit *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    QTest::keyClicks(quickAdd, QStringLiteral("Call Ann #Work"));
    settlePage();
    const auto chip = [&page](const QString &id) -> QWidget * {
        for (QWidget *w : page.findChildren<QWidget *>())
            if (w->property("chipID").toString() == id && w->isVisible())
                return w;
        return nullptr;
    };
    EXPECT_TRUE(chip(QStringLiteral("tasks.quick-add.chip.list")));
    EXPECT_TRUE(page.capture()->expanded()) << "typed text unfolds the second line";
    QTest::keyClick(quickAdd, Qt::Key_Return);
    settlePage();
    ASSERT_EQ(service.created.size(), 1u);
    EXPECT_EQ(service.created[0].listID, 2);
    EXPECT_TRUE(quickAdd->text().isEmpty());

    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    auto find = [sidebar](const QString &text) -> QListWidgetItem * {
        for (int i = 0; i < sidebar->count(); ++i) {
            if (sidebar->item(i)->text() == text)
                return sidebar->item(i);
        }
        return nullptr;
    };
    QListWidgetItem *work = find(QStringLiteral("Work"));
    ASSERT_TRUE(work);
    const QRect rect = sidebar->visualItemRect(work);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, rect.center());
    settlePage();
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::list(2));

    work = find(QStringLiteral("Work"));  // the sidebar was rebuilt for the new selection
    ASSERT_TRUE(work);
    QTest::mouseDClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(work).center());
    settlePage();
    auto *field = sidebar->viewport()->findChild<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field"));
    ASSERT_TRUE(field && field->isVisible());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Job"));
    QTest::keyClick(field, Qt::Key_Return);
    settlePage();
    EXPECT_EQ(service.lists[1].name, QStringLiteral("Job"));
    EXPECT_EQ(page.spec().title, QStringLiteral("Job"));
}

// The keyboard in the sidebar starts from the place shown, and the row it lands on (arrows, typing
// Titles typed straight after Return, with no turn of the event loop between the keys, each
// become their own task, whole; a create that is slow or fails loses and doubles nothing.
TEST(TasksPageWidget, QuickAddKeepsEveryLetterTypedRightAfterReturn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bool held = false;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.createTask = [made = workspace.createTask, &held](TasksPageModel::NewTask t) -> QCoro::Task<TaskOut> {
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return co_await made(t);
    };
    TasksPage page(std::move(workspace), &defaults);
    page.resize(900, 600);
    page.show();
    settlePage();
    auto *quickAdd = page.findChild<QLineEdit *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    const auto titles = [&service] {
        QStringList out;
        for (const TasksPageModel::NewTask &t : service.created)
            out << t.title;
        return out;
    };

    QTest::keyClicks(quickAdd, QStringLiteral("Write the plan !high"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    QTest::keyClicks(quickAdd, QStringLiteral("Call the venue"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    QTest::keyClicks(quickAdd, QStringLiteral("Book"));
    settlePage();
    EXPECT_EQ(titles(), QStringList({"Write the plan", "Call the venue"}));
    EXPECT_EQ(service.created.front().priority, std::optional<std::int64_t>(3));
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Book"));
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Book"));

    // Typed while a slow create runs: the new words stay, alone.
    held = true;
    QTest::keyClick(quickAdd, Qt::Key_Return);
    QTest::keyClicks(quickAdd, QStringLiteral("Pay rent"));
    settlePage();
    held = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.created.size() == 3; }));
    settlePage();
    EXPECT_EQ(titles().back(), QStringLiteral("Book"));
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Pay rent"));

    // A create that fails gives the sent text back once, and only while nothing new was typed.
    service.failure = std::make_exception_ptr(std::runtime_error("outbox unwritable"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    settlePage();
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Pay rent"));
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Pay rent"));
    EXPECT_TRUE(page.model().reads().loadError().has_value());
    held = true;
    QTest::keyClick(quickAdd, Qt::Key_Return);
    QTest::keyClicks(quickAdd, QStringLiteral("Water"));
    held = false;
    QTest::qWait(100);
    settlePage();
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Water"));
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Water"));
    EXPECT_EQ(service.created.size(), 3u);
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
    page.model().select(TasksPageModel::ListSelection::list(2));
    settlePage();
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    const auto highlighted = [sidebar] {
        const QList<QListWidgetItem *> selected = sidebar->selectedItems();
        return selected.size() == 1 ? selected.front()->text() : QString::number(selected.size()) + QStringLiteral(" rows");
    };
    sidebar->setFocus();
    settlePage();
    ASSERT_TRUE(sidebar->currentItem());
    EXPECT_EQ(sidebar->currentItem()->text(), QStringLiteral("Work"));
    EXPECT_EQ(highlighted(), QStringLiteral("Work"));

    struct Step { QString keys; Qt::Key key; TasksPageModel::ListSelection place; QString row; };
    const std::vector<Step> steps{
        {QStringLiteral("tr"), Qt::Key_unknown, TasksPageModel::ListSelection::list(3), QStringLiteral("Travel")},
        {QString(), Qt::Key_Down, TasksPageModel::ListSelection::list(2), QStringLiteral("Work")},   // lists go by name
        {QStringLiteral("to"), Qt::Key_unknown, TasksPageModel::ListSelection::today(), QStringLiteral("Today")},
    };
    for (const Step &step : steps) {
        QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a new type-ahead
        if (step.keys.isEmpty())
            QTest::keyClick(sidebar, step.key);
        else
            QTest::keyClicks(sidebar, step.keys);
        settlePage();
        EXPECT_EQ(page.model().selection(), step.place) << step.row.toStdString();
        EXPECT_EQ(highlighted(), step.row);
    }
}

TEST(TasksPageWidget, APressOnARowFoldsTheQuickAddBoxOnlyWhenItEnds)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *quickAdd = page.findChild<QLineEdit *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(rows && quickAdd);
    QTest::keyClicks(quickAdd, QStringLiteral("Half typed"));
    settlePage();
    ASSERT_TRUE(page.capture()->expanded());
    // The rows' places once the second line has unfolded: the unfolding itself moves them.
    page.capture()->expansion().finish();
    settlePage();
    QListWidgetItem *beta = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QStringLiteral("b"))
            beta = rows->item(i);
    ASSERT_TRUE(beta);
    const QPoint at = rows->visualItemRect(beta).center();
    const QPoint onScreen = rows->viewport()->mapToGlobal(at);

    // While the button is down nothing moves: the row pressed stays under the pointer.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, at);
    settlePage();
    EXPECT_TRUE(page.capture()->expanded());
    EXPECT_EQ(rows->itemAt(rows->viewport()->mapFromGlobal(onScreen)), beta);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, at);
    settlePage();
    EXPECT_FALSE(page.capture()->expanded()) << "the box folds once the press ends";
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Half typed"));
}

// A drag that starts on a row chooses no task: once it ends, wherever it was dropped, the list
// marks the task the detail shows again, not the row that was pressed.
TEST(TasksPageWidget, AfterARowDragTheListMarksTheOpenTask)
{
    if (!runsWithDragSession())
        return;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return rows->item(i);
        return nullptr;
    };
    const auto marked = [rows] {
        QStringList ids;
        for (QListWidgetItem *item : rows->selectedItems())
            ids << item->data(Qt::UserRole + 4).toString();
        return ids;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(QStringLiteral("a")) && row(QStringLiteral("c")); }));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(row(QStringLiteral("a"))).center());
    settlePage();
    ASSERT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
    ASSERT_EQ(marked(), QStringList({"a"}));
    // Gamma is dragged and let go outside the list (as over the week, which takes it elsewhere).
    const QPoint outside(rows->viewport()->width() / 2, rows->viewport()->height() - 4);
    EXPECT_TRUE(dragFrom(rows->viewport(), rows->visualItemRect(row(QStringLiteral("c"))).center(), [&] {
        hover(rows->viewport(), outside);
        QTest::keyClick(rows, Qt::Key_Escape);
    })) << "the drag's own loop ran";
    settlePage();
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
    EXPECT_EQ(marked(), QStringList({"a"})) << "the list and the detail show the same task";
}

// Three tasks quick-added in Today, the oldest dragged above the newest, then Undo: the rows
// go back to the order they showed, and the open task stays marked.
TEST(TasksPageWidget, TodayDragOfCapturedTasksUndoes)
{
    if (!runsWithDragSession())
        return;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("today")] = {};
    TasksPageModel::Workspace workspace = service.workspace();
    // As the service does: a new task is in the next reads.
    workspace.createTask = [&service, made = workspace.createTask](TasksPageModel::NewTask t) -> QCoro::Task<TaskOut> {
        TaskOut out = co_await made(t);
        // Ids as the service makes them: their order is not the order of making.
        static const std::map<QString, QString> ids = {{"Alpha", "t-c"}, {"Beta", "t-a"}, {"Gamma", "t-b"}};
        out.id = ids.at(out.title);
        out.sortOrder = 0;
        out.deferUntil = service.now;
        out.createdAt = service.now;
        service.now = service.now.addingSeconds(60);
        for (const char *key : {"today", "all"})
            service.rows[QString::fromLatin1(key)].push_back(out);
        co_return out;
    };
    TasksPage page(std::move(workspace), &defaults);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::today());
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *quickAdd = page.findChild<QLineEdit *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    for (const char *title : {"Alpha", "Beta", "Gamma"}) {
        quickAdd->setFocus();
        QTest::keyClicks(quickAdd, QString::fromLatin1(title));
        QTest::keyClick(quickAdd, Qt::Key_Return);
        settlePage();
    }
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto shown = [rows] {
        QStringList titles;
        for (int i = 0; i < rows->count(); ++i)
            titles << rows->item(i)->data(Qt::UserRole + 5).toString();
        return titles;
    };
    const auto marked = [rows] {
        QStringList titles;
        for (QListWidgetItem *item : rows->selectedItems())
            titles << item->data(Qt::UserRole + 5).toString();
        return titles;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 3; }));
    ASSERT_EQ(shown(), QStringList({"Gamma", "Beta", "Alpha"})) << "the newest capture first";
    ASSERT_EQ(marked(), QStringList({"Gamma"})) << "the last one added is open";
    const auto at = [rows](int row, double y) {
        const QRect rect = rows->visualItemRect(rows->item(row));
        return QPoint(rect.center().x(), rect.top() + int(y * rect.height()));
    };
    EXPECT_TRUE(dragFrom(rows->viewport(), at(2, 0.5), [&] {
        hover(rows->viewport(), at(0, 0.15));
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, at(0, 0.15));
    })) << "the drag's own loop ran";
    settlePage();
    ASSERT_EQ(shown(), QStringList({"Alpha", "Gamma", "Beta"}));
    auto *undo = page.findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
    ASSERT_TRUE(undo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isVisible(); }));
    EXPECT_EQ(page.spec().toastText, QStringLiteral("Task moved"));
    QTest::mouseClick(undo, Qt::LeftButton);
    settlePage();
    EXPECT_EQ(shown(), QStringList({"Gamma", "Beta", "Alpha"})) << "Undo gives back the order shown before";
    EXPECT_EQ(marked(), QStringList({"Gamma"})) << "and the open task is still marked";
}

TEST(TasksPageWidget, TheDetailSaysChooseATaskUntilOneIsOpen)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("p", QStringLiteral("Plan"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *empty = page.findChild<QuietStateView *>(QStringLiteral("tasks.detail.empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisibleTo(&page));
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("Choose a task"));
    EXPECT_EQ(empty->bodyLabel()->text(), QStringLiteral("Select one from the list to see its details."));
    EXPECT_EQ(empty->symbol(), QStringLiteral("checklist"));
    EXPECT_EQ(empty->placement(), QuietStateView::Placement::detail);

    page.model().setSelectedTaskID(QStringLiteral("p"));
    settlePage();
    EXPECT_FALSE(empty->isVisibleTo(&page)) << "an open task takes its place";
}

// The page's widths below are the window's less the 76-point rail: 1180 and the 920 minimum.
TEST(TasksPageWidget, TheDetailTakesTheExtraWidthAndTheListKeepsItsOwn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1104, 700);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("s"));
    settlePage();
    auto *row = page.findChild<app::AppSections *>();
    ASSERT_TRUE(row);
    QSplitter *split = row->splitter();
    const auto widths = [split] {
        QList<int> shown;
        for (int i = 0; i < split->count(); ++i) {
            if (split->widget(i)->isVisible())
                shown << split->widget(i)->width();
        }
        return shown;
    };
    const int room = split->width() - 2 * split->handleWidth();

    EXPECT_EQ(widths(), (QList<int>{220, 300, room - 520}));

    page.resize(844, 700);
    settlePage();
    const QList<int> narrow = widths();
    ASSERT_EQ(narrow.size(), 3);
    EXPECT_GE(narrow[0], 188);
    EXPECT_GE(narrow[1], 240);
    EXPECT_GE(narrow[2], 360) << "the detail's title needs its room";
    EXPECT_EQ(narrow[0] + narrow[1] + narrow[2], split->width() - 2 * split->handleWidth()) << "nothing cut off";

    page.resize(1104, 700);
    settlePage();
    EXPECT_EQ(widths(), (QList<int>{220, 300, room - 520})) << "wider again, only the detail grows";

    // A dragged divider is kept: the list then holds the width it was given.
    QList<int> dragged = split->sizes();
    dragged[1] = 360;
    dragged[2] -= 60;
    split->setSizes(dragged);
    emit split->splitterMoved(dragged[0] + dragged[1], 2);
    page.resize(1204, 700);
    settlePage();
    EXPECT_EQ(widths().value(1), 360);
    EXPECT_EQ(widths().value(0), 220);
}

// A page built before an appearance switch is first laid out when it is shown: nothing paints
// onto a picture of no size meanwhile.
TEST(TasksPageWidget, AnAppearanceSwitchBeforeThePageIsShownPaintsNothingEmpty)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    QWidget window;
    window.resize(1104, 700);
    auto *page = new TasksPage(service.workspace(), &defaults, &window);
    page->hide();
    window.show();
    page->model().select(TasksPageModel::ListSelection::list(1));
    runTask(page->model().reads().reloadAll(true));
    page->model().setSelectedTaskID(QStringLiteral("s"));
    settlePage();

    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg && text.contains(QLatin1String("QPainter")))
            warnings << text;
    });
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    qApp->setPalette(DesignSystem::palette(Appearance::darkAppearance()));
    settlePage();
    page->setGeometry(window.rect());
    page->show();
    settlePage();
    qInstallMessageHandler(previous);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    qApp->setPalette(DesignSystem::palette(AppearanceMonitor::shared().current()));

    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('|')).toStdString();
}

TEST(TasksPageWidget, RowKeysNoticeAndUndo)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("p", QStringLiteral("Plan")), task("k", QStringLiteral("Kick off"), QStringLiteral("p")),
                                        task("o", QStringLiteral("Order"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    auto row = [rows](const QString &id) -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return rows->item(i);
        }
        return nullptr;
    };
    ASSERT_TRUE(row(QStringLiteral("p")));
    rows->setCurrentItem(row(QStringLiteral("p")));
    QTest::keyClick(rows, Qt::Key_Delete);
    settlePage();
    EXPECT_FALSE(row(QStringLiteral("p")));
    EXPECT_FALSE(row(QStringLiteral("k"))) << "the subtask goes with it";
    auto *toast = page.findChild<QWidget *>(QStringLiteral("tasks.toast"));
    auto *undo = page.findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
    ASSERT_TRUE(toast && undo);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(page.spec().toastText, QStringLiteral("2 tasks deleted"));
    QTest::mouseClick(undo, Qt::LeftButton);
    settlePage();
    EXPECT_TRUE(row(QStringLiteral("p")) && row(QStringLiteral("k")));
    service.endDeletionWindow();
    EXPECT_TRUE(service.sent.isEmpty());

    // Ticking a row completes it; the page's undo stack takes it back.
    row(QStringLiteral("o"))->setCheckState(Qt::Checked);
    settlePage();
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch o {\"done\":true")));
    ASSERT_TRUE(page.undoStack()->canUndo());
    EXPECT_EQ(page.undoStack()->undoText(), QStringLiteral("Complete Task"));
    page.undoStack()->undo();
    settlePage();
    ASSERT_EQ(service.sent.size(), 2);
    EXPECT_TRUE(service.sent[1].startsWith(QStringLiteral("patch o {\"done\":false,\"undo_completion_at\"")));

    // Tab makes the selected row a subtask of the one above.
    service.sent.clear();
    rows->setCurrentItem(row(QStringLiteral("o")));
    QTest::keyClick(rows, Qt::Key_Tab);
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent[0], QStringLiteral("patch o {\"parent_id\":\"p\"}"));

    // Return on a selected row opens a new row below it for its title; typed and returned, it is
    // created, and Tab then makes it a subtask.
    rows->setCurrentItem(row(QStringLiteral("p")));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Return);
    settlePage();
    ASSERT_TRUE(page.model().selectedTaskID());
    const QString draft = *page.model().selectedTaskID();
    ASSERT_TRUE(page.model().isDraft(draft)) << "a new row, not the selected one";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && qobject_cast<QLineEdit *>(QApplication::focusWidget()); }, 2000))
        << "its title is being edited";
    int at = -1, anchor = -1;
    for (int i = 0; i < rows->count(); ++i) {
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == draft)
            at = i;
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QStringLiteral("p"))
            anchor = i;
    }
    EXPECT_GT(at, anchor) << "below the selected row";
}

// The Lists header's buttons stay whole inside the sidebar as the window narrows to its smallest.
TEST(TasksPageWidget, TheNewListButtonStaysInsideANarrowedSidebar)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    TasksPage page(service.workspace(), &defaults);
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
        auto *add = sidebar->findChild<QWidget *>(QStringLiteral("ostrel.tasks.newList"));
        ASSERT_TRUE(add && add->isVisible());
        const QRect shown(add->mapTo(sidebar->viewport(), QPoint(0, 0)), add->size());
        EXPECT_TRUE(sidebar->viewport()->rect().contains(shown))
            << shown.x() << "+" << shown.width() << " in " << sidebar->viewport()->width();
    }
}

// Choosing another list while a row's title is edited in place ends the edit first and keeps it.
TEST(TasksPageWidget, ChoosingAnotherListEndsARowTitleEditAndKeepsIt)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QListWidgetItem *alpha = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 5).toString() == QStringLiteral("Alpha"))
            alpha = rows->item(i);
    ASSERT_TRUE(alpha);
    rows->editItem(alpha);
    settlePage();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Alpha two"));
    // While the title is edited the page knows it, and a read that answers meanwhile waits.
    EXPECT_EQ(page.model().editingRowTaskID(), QStringLiteral("a"));
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("c", QStringLiteral("Gamma"))};
    runTask(page.model().reads().readRows(true));
    EXPECT_TRUE(page.model().commands().loadedTask(QStringLiteral("b")).has_value()) << "the rows under the edit stay";

    page.model().select(TasksPageModel::ListSelection::list(2));
    settlePage();
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::list(2));
    EXPECT_EQ(service.sent, QStringList({"patch a {\"title\":\"Alpha two\"}"}));
    EXPECT_EQ(page.model().editingRowTaskID(), std::nullopt);
}

// Up and Down move the open task along the shown rows, and let go of rows picked together.
TEST(TasksPageWidget, ArrowKeysMoveTheOpenTask)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    rows->setFocus();

    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a")) << "nothing open: the first row";
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("b"));
    page.model().setRowSelection({QStringLiteral("a"), QStringLiteral("c")}, true);
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a")) << "the top keeps its place";
    settlePage();
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(Qt::UserRole + 4).toString(), QStringLiteral("a"));

    // After a click on a row, as a person goes: the key moves the open task, it picks no second row.
    QListWidgetItem *beta = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QStringLiteral("b"))
            beta = rows->item(i);
    ASSERT_TRUE(beta);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(beta).center());
    settlePage();
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("b"));
    QTest::keyClick(rows, Qt::Key_Down);
    settlePage();
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("c"));
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    EXPECT_EQ(rows->selectedItems().size(), 1);
}

// Beside the calendar the detail column's corner button and Escape close the open task; with a
// list shown there is no button and Escape there leaves the task open.
TEST(TasksPageWidget, TheCalendarsDetailClosesFromItsCornerAndWithEscape)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1300, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto *close = page.findChild<QToolButton *>(QStringLiteral("tasks.calendar.detail.close"));
    ASSERT_TRUE(close);
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);

    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    EXPECT_FALSE(close->isVisible());
    detail->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));

    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    ASSERT_TRUE(close->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close (Esc)"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(page.model().selectedTaskID(), std::nullopt);

    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    detail->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(page.model().selectedTaskID(), std::nullopt);
}

// The list keeps one scroll place per selection, search and filter while the program runs: back
// on a list it is where it was left, and a new search starts at the top.
TEST(TasksPageWidget, TheListRemembersWhereEachSelectionWasScrolled)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("acct:0")); });
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    std::vector<TaskOut> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(task(QStringLiteral("t%1").arg(i).toUtf8().constData(), QStringLiteral("Task %1").arg(i)));
    service.rows[QStringLiteral("1")] = many;
    service.rows[QStringLiteral("2")] = many;
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto choose = [&](std::int64_t id) {
        page.model().select(TasksPageModel::ListSelection::list(id));
        runTask(page.model().reads().reloadAll(true));
        settlePage();
    };
    choose(1);
    ASSERT_GT(rows->verticalScrollBar()->maximum(), 200);
    // As the user scrolls: a page down, twice.
    rows->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    rows->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    settlePage();
    const int left = rows->verticalScrollBar()->value();
    ASSERT_GT(left, 0);
    choose(2);
    EXPECT_EQ(rows->verticalScrollBar()->value(), 0) << "another list starts at the top";
    choose(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->verticalScrollBar()->value() == left; }))
        << rows->verticalScrollBar()->value() << " for " << left;
    page.model().setSearchText(QStringLiteral("Task"));
    settlePage();
    EXPECT_EQ(rows->verticalScrollBar()->value(), 0) << "a search has its own place";
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

TEST(TasksPageWidget, DetailCommitsTypedTextToItsOwnTask)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    QStringList notes;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&notes](QString id, QString text) {
        notes << id + QStringLiteral(": ") + text;
        return true;
    };
    TasksPage page(workspace, &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();

    auto *title = page.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    auto *body = page.findChild<QPlainTextEdit *>(QStringLiteral("tasks.detail.notes"));
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->text(), QStringLiteral("Alpha"));
    title->setFocus();
    title->setText(QStringLiteral("Alpha two"));
    // Another task is shown from elsewhere (a notification, a toast) before the field loses focus.
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settlePage();
    EXPECT_EQ(service.sent, QStringList({"patch a {\"title\":\"Alpha two\"}"}));
    EXPECT_EQ(title->text(), QStringLiteral("Beta"));

    body->setPlainText(QStringLiteral("call first"));
    EXPECT_EQ(notes.value(notes.size() - 1), QStringLiteral("b: call first"));

    // A priority that fails to send goes back, with the error on the page.
    service.failPatchAt = service.patches;
    service.patchFailure = std::make_exception_ptr(std::runtime_error("disk full"));
    auto *priority = page.findChild<QToolButton *>(QStringLiteral("tasks.detail.priority"));
    ASSERT_TRUE(priority);
    priority->click();
    auto *high = page.findChild<QAbstractButton *>(QStringLiteral("tasks.capture.priority.3"));
    ASSERT_TRUE(high);
    high->click();
    settlePage();
    EXPECT_TRUE(page.model().reads().loadError().has_value());

    // The completion box before the title completes the shown task and is named for what it does.
    auto *done = page.findChild<QAbstractButton *>(QStringLiteral("tasks.detail.done"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->accessibleName(), QStringLiteral("Complete Beta"));
    service.sent.clear();
    done->click();
    settlePage();
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch b {\"done\":true"))) << service.sent[0].toStdString();
    EXPECT_EQ(done->accessibleName(), QStringLiteral("Reopen Beta"));
}

// A row dragged out of the list with the mouse: the sidebar list under the pointer lights up and
// takes the task on release; Escape ends the drag with nothing moved; a list refuses its own task.
TEST(TasksPageWidget, RowDraggedOverASidebarList)
{
    // The offscreen platform runs no drag session: the case runs again under Xvfb.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "needs xvfb-run";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(xvfb, {QStringLiteral("-a"), QStringLiteral("env"), QStringLiteral("QT_QPA_PLATFORM=xcb"),
                           QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=TasksPageWidget.RowDraggedOverASidebarList")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
        return;
    }
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(rows && sidebar);
    const auto rowPoint = [rows](const QString &id) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return rows->visualItemRect(rows->item(i)).center();
        return QPoint(-1, -1);
    };
    const auto sidebarItem = [sidebar](const QString &name) -> QListWidgetItem * {
        for (int i = 0; i < sidebar->count(); ++i)
            if (sidebar->item(i)->data(Qt::UserRole + 10).toString() == name)
                return sidebar->item(i);
        return nullptr;
    };
    struct Seen {
        bool ran = false;
        std::optional<std::int64_t> dropListID;
        bool highlighted = false;
    };
    // Presses a row, pulls it out, and, inside the drag's own loop, moves over the sidebar entry
    // and ends with `finish`.
    const auto dragTo = [&](const QString &taskID, const QString &entry, std::function<void(QPoint)> finish) {
        auto seen = std::make_shared<Seen>();
        const QPoint start = rowPoint(taskID);
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(rows->viewport(), start + QPoint(4, 0));
        QTimer::singleShot(50, &page, [&page, &sidebarItem, sidebar, seen, entry, finish] {
            seen->ran = true;
            QListWidgetItem *item = sidebarItem(entry);
            const QPoint over = item ? sidebar->visualItemRect(item).center() : QPoint(5, 5);
            QTest::mouseMove(sidebar->viewport(), over);
            QTest::qWait(50);
            QTest::mouseMove(sidebar->viewport(), over + QPoint(1, 0));
            QTest::qWait(50);
            seen->dropListID = page.model().dropListID();
            if (QListWidgetItem *now = sidebarItem(entry))
                seen->highlighted = now->data(Qt::UserRole + 11).toBool();
            finish(over);
        });
        QTest::mouseMove(rows->viewport(), start + QPoint(4, QApplication::startDragDistance() * 4));
        const bool ranInside = seen->ran;
        QTest::qWait(200);
        settlePage();
        EXPECT_TRUE(ranInside) << "the drag's own loop ran the moves";
        return *seen;
    };

    Seen seen = dragTo(QStringLiteral("a"), QStringLiteral("tasks.sidebar.list.2"),
                       [&](QPoint) { QTest::keyClick(sidebar, Qt::Key_Escape); });
    EXPECT_EQ(seen.dropListID, std::optional<std::int64_t>(2));
    EXPECT_TRUE(seen.highlighted);
    EXPECT_TRUE(service.sent.isEmpty()) << "Escape moves nothing";
    EXPECT_FALSE(page.model().draggedTaskID());
    EXPECT_FALSE(page.model().dropListID());

    seen = dragTo(QStringLiteral("a"), QStringLiteral("tasks.sidebar.list.1"),
                  [&](QPoint at) { QTest::mouseRelease(sidebar->viewport(), Qt::LeftButton, {}, at); });
    EXPECT_FALSE(seen.dropListID) << "the task's own list takes no drop";
    EXPECT_FALSE(seen.highlighted);
    EXPECT_TRUE(service.sent.isEmpty());

    seen = dragTo(QStringLiteral("b"), QStringLiteral("tasks.sidebar.list.2"),
                  [&](QPoint at) { QTest::mouseRelease(sidebar->viewport(), Qt::LeftButton, {}, at); });
    EXPECT_TRUE(seen.highlighted);
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch b {\"list_id\":2"))) << service.sent[0].toStdString();
    EXPECT_FALSE(page.model().dropListID());

    // Within the list: the second row released over the upper half of the first goes before it.
    service.sent.clear();
    page.model().commands().dismissToast();
    settlePage();
    ASSERT_NE(rowPoint(QStringLiteral("b")), QPoint(-1, -1));
    const QPoint start = rowPoint(QStringLiteral("b"));
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(rows->viewport(), start + QPoint(4, 0));
    bool ran = false;
    // How many colours a row's rectangle shows: a row with its title has many, an empty slot few.
    const auto colours = [rows](const QRect &rect) {
        const QImage image = rows->viewport()->grab(rect).toImage();
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                seen.insert(image.pixel(x, y));
        return seen.size();
    };
    const auto rowRect = [rows](const QString &id) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return rows->visualItemRect(rows->item(i));
        return QRect();
    };
    // Inside the slot's rounded edges.
    const QRect alphaRect = rowRect(QStringLiteral("a")).adjusted(10, 4, -10, -4);
    const qsizetype alphaColours = colours(alphaRect);
    qsizetype slotColours = 0;
    QTimer::singleShot(50, &page, [&] {
        ran = true;
        const QPoint over = rowPoint(QStringLiteral("a")) - QPoint(0, 4);
        QTest::mouseMove(rows->viewport(), over);
        QTest::qWait(50);
        QTest::mouseMove(rows->viewport(), over + QPoint(1, 0));
        QTest::qWait(50);
        // The first row has slid down to make room: its old place is the empty slot.
        slotColours = colours(alphaRect);
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, over + QPoint(1, 0));
    });
    QTest::mouseMove(rows->viewport(), start + QPoint(4, QApplication::startDragDistance() * 4));
    QTest::qWait(200);
    settlePage();
    EXPECT_TRUE(ran);
    EXPECT_GT(alphaColours, 4) << "a row with its title";
    EXPECT_LE(slotColours, 2) << "the slot the dragged row would land in";
    EXPECT_EQ(service.sent, QStringList({"reorder list b,a"}));
    EXPECT_FALSE(page.model().draggedTaskID());
}

// The summary's tokens (tags in order, then the due window) and the menus' presence.
// A row starts to move only 12 points, measured straight, from where it was pressed: 11
// points sideways is still a click, and 12 on the slant is a drag.
TEST(TasksPageWidget, ARowDragStartsTwelvePointsFromThePress)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QPoint start(-1, -1);
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QLatin1String("a"))
            start = rows->visualItemRect(rows->item(i)).center();
    ASSERT_GE(start.x(), 0);
    QStringList dragged;
    QObject::connect(&page.model(), &TasksPageModel::changed, &page, [&] {
        if (const auto id = page.model().draggedTaskID(); id && (dragged.isEmpty() || dragged.last() != *id))
            dragged << *id;
    });

    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(rows->viewport(), start + QPoint(4, 0));
    QTest::mouseMove(rows->viewport(), start + QPoint(11, 0));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(11, 0));
    settlePage();
    EXPECT_TRUE(dragged.isEmpty()) << "11 points is a click";
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("a")));

    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(rows->viewport(), start + QPoint(4, 4));
    QTest::mouseMove(rows->viewport(), start + QPoint(8, 8));
    EXPECT_TRUE(dragged.isEmpty()) << "about 11.3 points on the slant";
    QTest::mouseMove(rows->viewport(), start + QPoint(9, 8));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(9, 8));
    settlePage();
    EXPECT_EQ(dragged, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(page.model().draggedTaskID());
}

TEST(TasksPageSpec, FilterTokensAndMenus)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                         list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(TasksPageModel::ListSelection::list(1));
    EXPECT_TRUE(bed.spec().filterTokens.empty());
    EXPECT_FALSE(bed.spec().filterActive);
    bed.model.setDueWindow(TaskDueWindow::today);
    EXPECT_EQ(bed.spec().filterTokens, (std::vector<TaskFilterToken>{{QStringLiteral("due"), QStringLiteral("Due today")}}));
    EXPECT_TRUE(bed.spec().filterActive);
    bed.model.setDueWindow(TaskDueWindow::overdue);
    EXPECT_TRUE(bed.model.showOverdue()) << "choosing Overdue unfolds the overdue section";
    bed.model.clearFilter();
    EXPECT_TRUE(bed.spec().filterTokens.empty());
    EXPECT_TRUE(bed.spec().showsSortAndFilter);
    bed.model.select(TasksPageModel::ListSelection::list(5));
    EXPECT_FALSE(bed.spec().showsSortAndFilter);
}

// The calendar page's drawer: a task chosen on the board is read from the task index and shown
// with its detail; an edit there goes out as on the Tasks section; Close asks the page to hide it.
TEST(TaskCalendarDrawerWidget, ShowsTheChosenTaskAndSendsItsEdits)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPageModel model(service.workspace(), &defaults);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    CalendarPageState state(std::move(environment));
    TaskCalendarDrawer drawer(&model, &state);
    drawer.resize(420, 600);
    drawer.show();
    drawer.showTask(QStringLiteral("b"));
    auto *title = drawer.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible() && title->text() == QStringLiteral("Beta"); }, 2000));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Better"));
    QTest::keyClick(title, Qt::Key_Return);
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch b {\"title\":\"Better\"}"));
    QSignalSpy closed(&drawer, &TaskCalendarDrawer::closeRequested);
    QTest::mouseClick(drawer.findChild<QToolButton *>(QStringLiteral("calendar.drawer.close")), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    // The way back names the summary while a day is under review; "Open in Tasks" needs a host.
    auto *back = drawer.findChild<QToolButton *>(QStringLiteral("calendar.drawer.back"));
    auto *open = drawer.findChild<QToolButton *>(QStringLiteral("calendar.task.open-in-tasks"));
    EXPECT_EQ(back->text(), QStringLiteral("Back to tasks"));
    EXPECT_FALSE(open->isVisible());
    std::optional<QString> opened;
    drawer.setOpenTask([&](const TaskOut &t) { opened = t.id; });
    EXPECT_TRUE(open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, QStringLiteral("b"));
    state.showDaySummary(Date::now());
    EXPECT_EQ(back->text(), QStringLiteral("Back to summary"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to review"));
    drawer.showTask(std::nullopt);
    EXPECT_FALSE(title->isVisible());
}

TEST(TasksPageWidget, ATitlePatchRefreshesOnlyItsRow)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", "Alpha"), task("b", "Beta"), task("c", "Gamma")};
    // The sends stay in flight: only what the page shows at once is looked at.
    QTimer gate;
    gate.setSingleShot(true);
    gate.start(3600 * 1000);
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.patchTask = [&gate](QString, nlohmann::ordered_json) -> QCoro::Task<std::optional<TaskOut>> {
        co_await &gate;
        co_return std::nullopt;
    };
    TasksPage page(std::move(workspace), &defaults);
    page.resize(900, 600);
    page.model().select(TasksPageModel::ListSelection::list(1));
    page.show();
    settlePage();
    runTask(page.model().reads().readRows(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 3);
    const QListWidgetItem *first = rows->item(0);
    const QListWidgetItem *second = rows->item(1);

    page.model().commands().patchTaskFields(QStringLiteral("b"), {{"title", "Beta renamed"}});
    settlePage();
    EXPECT_EQ(rows->item(0), first);
    EXPECT_EQ(rows->item(1), second) << "the row's item is refreshed, not replaced";
    EXPECT_EQ(rows->item(1)->data(Qt::UserRole + 5).toString(), QStringLiteral("Beta renamed"));
    // What the patched column shows is what a whole render would show.
    EXPECT_EQ(page.spec().rows, TasksPageSpecs::make(page.model(), Date::now(), GregorianCalendar::current()).rows);

    // Anything besides content patches since the last render asks for a whole render; so does a
    // title change while searching (the matches may change), which here hides the row.
    page.model().commands().patchTaskFields(QStringLiteral("a"), {{"title", "Alpha 2"}});
    page.model().setCollapsed(QStringLiteral("a"), true);
    EXPECT_FALSE(page.model().takeRowPatch().has_value());
    page.model().setSearchText(QStringLiteral("Gamma"));
    settlePage();
    ASSERT_EQ(rows->count(), 1);
    page.model().commands().patchTaskFields(QStringLiteral("c"), {{"title", "Delta"}});
    EXPECT_FALSE(page.model().takeRowPatch().has_value());
    page.model().commands().patchTaskFields(QStringLiteral("c"), {{"title", "Gamma again"}});
    settlePage();
    EXPECT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->data(Qt::UserRole + 5).toString(), QStringLiteral("Gamma again"));
    page.model().clearSearch();
    settlePage();
    gate.start(0);
    settlePage();
}

TEST(ListEditor, SheetEditsItsDraftOnly)
{
    ListEditorSheet sheet(ListDraft{});
    sheet.show();
    settlePage();
    auto *name = sheet.findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name"));
    auto *save = sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save"));
    ASSERT_TRUE(name && save);
    EXPECT_EQ(save->text(), QStringLiteral("Create"));
    EXPECT_TRUE(name->hasFocus()) << "the name can be typed at once";
    EXPECT_TRUE(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.0"))->isChecked())
        << "no colour is the accent";

    QSignalSpy saved(&sheet, &ListEditorSheet::saved);
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(saved.count(), 0);
    QTest::keyClicks(name, QStringLiteral("Home "));
    EXPECT_TRUE(save->isEnabled());
    sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.house"))->click();
    sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.3"))->click();
    EXPECT_TRUE(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.3"))->isChecked());
    EXPECT_FALSE(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.0"))->isChecked());
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(saved.count(), 1);
    const ListDraft out = saved[0][0].value<ListDraft>();
    EXPECT_EQ(out.name, QStringLiteral("   Home ")) << "passed on as typed";
    EXPECT_EQ(out.icon, QStringLiteral("house"));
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
            EXPECT_FALSE(icon->isChecked()) << icon->objectName().toStdString();
        }
    }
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
    const AppPrimaryColor::Choice was = accent.selection();
    accent.setSelection(AppPrimaryColor::Choice::forest);
    const auto darkness = [](QAbstractButton *button, int x) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        button->render(&image, {}, {}, QWidget::DrawChildren);
        return 255 - qGray(image.pixel(x, image.height() / 2));
    };
    std::map<bool, int> secondColumn;
    for (const bool increased : {false, true}) {
        SCOPED_TRACE(increased ? "increased contrast" : "standard contrast");
        Appearance appearance;
        appearance.increasedContrast = increased;
        ListEditorSheet sheet(ListDraft{std::nullopt, QStringLiteral("Garden"), QStringLiteral("leaf"), std::nullopt, false});
        sheet.setAppearance(appearance);
        sheet.show();
        settlePage();
        auto *chosen = qobject_cast<StyledButton *>(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.leaf")));
        auto *other = qobject_cast<StyledButton *>(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.icon.star")));
        ASSERT_TRUE(chosen && other);
        ASSERT_TRUE(std::holds_alternative<SubtleSolidButtonStyle>(chosen->look()));
        EXPECT_TRUE(std::get<SubtleSolidButtonStyle>(chosen->look()).isPresented);
        EXPECT_FALSE(std::get<SubtleSolidButtonStyle>(other->look()).isPresented);
        EXPECT_GT(darkness(chosen, 0), darkness(other, 0) + 60) << "the outline at the chosen icon's edge";
        secondColumn[increased] = darkness(chosen, 1);

        auto *save = qobject_cast<DialogActionButton *>(sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save")));
        ASSERT_TRUE(save);
        EXPECT_TRUE(save->primary());
        EXPECT_FALSE(save->defaultAction());
        QImage drawn(save->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        save->render(&drawn, {}, {}, QWidget::DrawChildren);
        const QColor fill = SystemAppearance::readableOnWhite(Environment::appearance(save), accent.pairColor());
        const QColor seen = drawn.pixelColor(5, drawn.height() / 2);
        EXPECT_LE(std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) + std::abs(seen.blue() - fill.blue()), 12)
            << seen.name().toStdString() << " for " << fill.name().toStdString();
    }
    EXPECT_GT(secondColumn[true], secondColumn[false] + 60) << "two points wide in increased contrast";
    accent.setSelection(was);
}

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
    auto *chosen = sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.1"));
    auto *other = sheet.findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.color.2"));
    ASSERT_TRUE(chosen && other);
    ASSERT_TRUE(chosen->isChecked());
    for (QAbstractButton *button : {chosen, other}) {
        const QImage image = drawn(button);
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "nothing behind the circle at the corner";
        EXPECT_EQ(qAlpha(image.pixel(34, 34)), 0);
        EXPECT_EQ(qAlpha(image.pixel(18, 18)), 255) << "the filled circle";
    }
    EXPECT_GT(qAlpha(drawn(chosen).pixel(18, 1)), 128) << "the chosen one's ring";
    EXPECT_EQ(qAlpha(drawn(other).pixel(18, 1)), 0);

    // A press in the square's corner, outside the 36-point circle, chooses nothing.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(chosen->isChecked());
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(18, 2));
    EXPECT_TRUE(other->isChecked());
    EXPECT_FALSE(chosen->isChecked());

    const QRgb lightRing = drawn(other).pixel(18, 1);
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    const QRgb darkRing = drawn(other).pixel(18, 1);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_LT(qGray(lightRing), 80) << "a black ring in light";
    EXPECT_GT(qGray(darkRing), 175) << "a white ring once dark is switched on while open";
    EXPECT_EQ(drawn(other).pixel(18, 1), lightRing) << "and back";
}

TEST(ListEditor, SavesThroughTheOutboxAndOffersAFailedDraftAgain)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    TaskListOut inbox = list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"));
    inbox.color = QStringLiteral("#B0453A");
    service.lists = {inbox};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    settlePage();
    runTask(page.model().reads().readLists(true));

    const auto sheet = [&page] { return page.findChild<ListEditorSheet *>(QStringLiteral("tasks.list-editor")); };
    page.model().listEditing().beginNewList();
    settlePage();
    ASSERT_TRUE(sheet() && sheet()->isVisible());
    QTest::keyClicks(sheet()->findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name")), QStringLiteral("Errands"));
    sheet()->findChild<QAbstractButton *>(QStringLiteral("tasks.list-editor.save"))->click();
    settlePage();
    ASSERT_EQ(service.lists.size(), 2u);
    EXPECT_EQ(service.lists[1].name, QStringLiteral("Errands"));
    EXPECT_EQ(service.lists[1].icon, QStringLiteral("list.bullet"));
    EXPECT_FALSE(page.model().listEditing().editingList().has_value());

    // An existing list is patched with exactly its three fields, a system list too; no colour is
    // sent as null.
    page.model().listEditing().editList(1);
    ASSERT_EQ(page.model().listEditing().editingList()->isSystem, true);
    ListDraft recoloured = *page.model().listEditing().editingList();
    recoloured.color.reset();
    EXPECT_TRUE(runTask(page.model().listEditing().saveList(recoloured)));
    EXPECT_EQ(service.sent, QStringList({"patch list 1 {\"name\":\"Inbox\",\"icon\":\"\",\"color\":null}"}));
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
    ASSERT_TRUE(page.model().listEditing().editingList().has_value());
    EXPECT_EQ(page.model().listEditing().editingList()->name, QStringLiteral("Garden"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->isVisible(); }, 2000));
    EXPECT_EQ(sheet()->findChild<QLineEdit *>(QStringLiteral("tasks.list-editor.name"))->text(), QStringLiteral("Garden"));
    EXPECT_EQ(sheet()->draft().icon, QStringLiteral("leaf"));

    // A cancelled save says nothing and offers nothing.
    sheet()->reject();
    settlePage();
    page.model().listEditing().setEditingList(std::nullopt);
    service.failure = std::make_exception_ptr(CancelledError());
    const std::optional<QString> before = page.model().reads().loadError();
    EXPECT_FALSE(runTask(page.model().listEditing().saveList(ListDraft{})));
    EXPECT_EQ(page.model().reads().loadError(), before);
    EXPECT_FALSE(page.model().listEditing().editingList().has_value());
}

TEST(TasksPageWidget, PickedRowsAreSummedUpInTheDetailColumn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", "Alpha"), task("b", "Beta"), task("c", "Gamma")};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.model().select(TasksPageModel::ListSelection::list(1));
    page.show();
    settlePage();
    runTask(page.model().reads().readRows(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *summary = page.findChild<QWidget *>(QStringLiteral("tasks.selection-summary"));
    ASSERT_TRUE(rows && summary);
    EXPECT_FALSE(summary->isVisible());

    // Ctrl+A picks every row; Escape lets go of them.
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    settlePage();
    EXPECT_TRUE(summary->isVisible());
    QTest::keyClick(rows, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(summary->isVisible());
    EXPECT_TRUE(rows->selectedItems().isEmpty());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ShiftModifier, rows->visualItemRect(rows->item(2)).center());
    settlePage();
    ASSERT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->findChild<QLabel *>(QStringLiteral("tasks.selection-summary.title"))->text(), QStringLiteral("3 tasks selected"));
    ASSERT_TRUE(summary->findChild<QToolButton *>(QStringLiteral("tasks.selection-summary.delete")));
    summary->findChild<QPushButton *>(QStringLiteral("tasks.selection-summary.clear"))->click();
    settlePage();
    EXPECT_FALSE(summary->isVisible());
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    // Letting go of the pick keeps the open task (the plain click's; a Shift-click only picks).
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>("a"));
    ASSERT_EQ(rows->selectedItems().size(), 1);
    EXPECT_EQ(rows->selectedItems().front()->data(Qt::UserRole + 4).toString(), QStringLiteral("a"));

    // The page draws the first row as the open task before the Ctrl-click, which keeps it picked.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    settlePage();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(rows->item(1)).center());
    settlePage();
    ASSERT_TRUE(summary->isVisible());
    EXPECT_EQ(rows->selectedItems().size(), 2);
    summary->findChild<QToolButton *>(QStringLiteral("tasks.selection-summary.complete"))->click();
    settlePage();
    EXPECT_EQ(service.sent.size(), 2) << service.sent.join('\n').toStdString();
}

TEST(TaskDetailActions, RepeatOnlyWhereATaskMayRepeatAndDelete)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    TaskOut parent = task("p", QStringLiteral("Parent"));
    TaskOut child = task("c", QStringLiteral("Child"), QStringLiteral("p"));
    TaskOut repeatingChild = task("r", QStringLiteral("Repeating child"), QStringLiteral("p"));
    repeatingChild.recurrence = QStringLiteral("FREQ=DAILY");
    TaskOut meeting = task("m", QStringLiteral("From a call"));
    meeting.listID = 2;
    TaskOut elsewhere = task("x", QStringLiteral("Unknown list"));
    elsewhere.listID = 99;
    EXPECT_EQ(TaskDetailPane::repeatBlocker(parent, service.lists), std::nullopt);
    EXPECT_EQ(TaskDetailPane::repeatBlocker(child, service.lists),
              std::optional<QString>(QStringLiteral("Subtasks don't repeat. Repeat the parent task instead.")));
    EXPECT_EQ(TaskDetailPane::repeatBlocker(meeting, service.lists),
              std::optional<QString>(QStringLiteral("Move this task to another list to repeat it.")));
    EXPECT_EQ(TaskDetailPane::repeatBlocker(elsewhere, service.lists), std::nullopt);

    service.rows[QStringLiteral("1")] = {parent, child, repeatingChild};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    // The menu's entries: "Repeat task" (enabled?), then what its submenu holds.
    const auto entries = [&](const QString &taskID, std::vector<Command> &top) {
        page.model().setSelectedTaskID(taskID);
        settlePage();
        top = detail->actionsMenu()->commands();
        QStringList out;
        out << top[0].title + (top[0].enabled ? QString() : QStringLiteral(" (off)")) + (top[0].help ? QStringLiteral(" ?") : QString());
        for (const Command &command : top[0].children) {
            if (!command.separator)
                out << command.title + (command.enabled ? QString() : QStringLiteral(" (off)")) + (command.checked ? QStringLiteral(" (on)") : QString());
        }
        out << (top[1].separator ? QStringLiteral("-") : top[1].title) << top.back().title;
        return out;
    };
    std::vector<Command> forChild, forRepeating, forParent;
    EXPECT_EQ(entries(QStringLiteral("c"), forChild),
              QStringList({"Repeat task (off) ?", "Daily (off)", "Weekly (off)", "Every 2 weeks (off)", "Monthly (off)", "-", "Delete"}));
    EXPECT_EQ(forChild[0].help, std::optional<QString>(QStringLiteral("Subtasks don't repeat. Repeat the parent task instead.")));
    EXPECT_EQ(entries(QStringLiteral("r"), forRepeating),
              QStringList({"Repeat task ?", "daily (off) (on)", "Daily (off)", "Weekly (off)", "Every 2 weeks (off)", "Monthly (off)",
                           "Remove repeat", "-", "Delete"}))
        << "a subtask's rule can still be removed";
    EXPECT_EQ(forRepeating[0].children.front().id, QStringLiteral("current"));
    forRepeating[0].children.back().action();
    settlePage();
    EXPECT_TRUE(service.sent.contains(QStringLiteral("patch r {\"recurrence\":null}"))) << service.sent.join('\n').toStdString();

    EXPECT_EQ(entries(QStringLiteral("p"), forParent).at(0), QStringLiteral("Repeat task"));
    for (const Command &command : forParent[0].children) {
        if (command.title == QStringLiteral("Every 2 weeks")) {
            EXPECT_EQ(command.id, QStringLiteral("FREQ=WEEKLY;INTERVAL=2"));
            command.action();
        }
    }
    settlePage();
    EXPECT_TRUE(service.sent.contains(QStringLiteral("patch p {\"recurrence\":\"FREQ=WEEKLY;INTERVAL=2\"}")))
        << service.sent.join('\n').toStdString();
    // A copy runs: the deletion builds the menu's commands again.
    const std::function<void()> remove = detail->actionsMenu()->commands().back().action;
    remove();
    settlePage();
    EXPECT_EQ(page.model().commands().toast() ? page.model().commands().toast()->text : QString(), QStringLiteral("3 tasks deleted"))
        << "the parent goes with its subtasks, through the undo window";
    service.endDeletionWindow();
    EXPECT_TRUE(service.sent.contains(QStringLiteral("delete p")));
}

namespace {

// A notes editor standing where the web editor does: it keeps the field so a test can use the
// tag row's controls as the page would call them.
class TagRowNotesEditor : public TaskNotesEditor {
public:
    using TaskNotesEditor::TaskNotesEditor;
    void setField(const MarkdownDetailField &field) override { shown = field; }
    void reportNow() override {}
    MarkdownDetailField shown;
};

} // namespace

// The editor's tag row opens the tag picker: it lists the tags in use, ticks the task's own, adds
// or removes one per click and creates a typed tag in its normal form; the row's remove control
// takes a tag off.
TEST(TaskDetailActions, TheTagRowAndItsPickerEditTheShownTasksTags)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut first = task("a", QStringLiteral("Alpha"));
    first.tags = {QStringLiteral("work")};
    TaskOut second = task("b", QStringLiteral("Beta"));
    second.tags = {QStringLiteral("home")};
    service.rows[QStringLiteral("1")] = {first, second};
    TagRowNotesEditor *editor = nullptr;
    TaskNotesEditor::setMaker([&editor](QWidget *parent) -> TaskNotesEditor * { return editor = new TagRowNotesEditor(parent); });
    TasksPage page(service.workspace(), &defaults);
    TaskNotesEditor::setMaker(nullptr);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail && editor);
    EXPECT_EQ(editor->shown.tags, QStringList{QStringLiteral("work")});
    ASSERT_TRUE(editor->shown.onEditTags && editor->shown.onRemoveTag);
    EXPECT_FALSE(detail->findChild<QLineEdit *>()) << "tags are edited in the editor's row only";
    editor->shown.onEditTags(QRectF(12, 30, 60, 18));
    settlePage();
    NoteTagPicker *picker = detail->tagPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->window()->pos(), editor->mapToGlobal(QPoint(12, 48))) << "under the row's add control";
    // The search field starts unfocused; the picker itself holds the keyboard.
    QWidget *keys = picker->window()->focusWidget();
    EXPECT_FALSE(keys && (keys == picker->search() || picker->search()->isAncestorOf(keys))) << "the search field took the keyboard";
    EXPECT_EQ(keys, picker);
    const NoteTagPicker::Input input = detail->tagPickerInput(QStringLiteral("a"));
    EXPECT_EQ(input.title, QStringLiteral("Tags on this task"));
    EXPECT_EQ(input.searchPrompt, QStringLiteral("Search tags"));
    EXPECT_EQ(input.tags, QStringList({"home", "work"}));
    EXPECT_EQ(input.selection, QSet<QString>({"work"}));
    EXPECT_FALSE(input.favorites);   // no pins, no counts, no filters
    EXPECT_FALSE(input.updatedDate);

    auto rowFor = [&](const QString &tag) {
        QFrame *plate = picker->findChild<QFrame *>(QStringLiteral("ostrel.note-filter.tag.") + tag);
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    ASSERT_TRUE(rowFor(QStringLiteral("home")));
    rowFor(QStringLiteral("home"))->click();
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"work\",\"home\"]}"));

    picker->search()->setText(QStringLiteral("  #Errands@ "));
    settlePage();
    auto *create = picker->findChild<QAbstractButton *>(QStringLiteral("ostrel.note-filter.create"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->text(), QStringLiteral("Create #errands"));
    create->click();
    settlePage();
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"work\",\"home\",\"errands\"]}"));

    ASSERT_TRUE(rowFor(QStringLiteral("work")));
    rowFor(QStringLiteral("work"))->click();
    settlePage();
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"home\",\"errands\"]}"));
    EXPECT_EQ(editor->shown.tags, QStringList({"home", "errands"})) << "the row follows the task";

    editor->shown.onRemoveTag(QStringLiteral("home"));
    settlePage();
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"errands\"]}"));

    // Escape closes it, from the picker and from its search field, though the detail column
    // has an Escape shortcut of its own.
    for (const bool inSearch : {false, true}) {
        const QPointer<NoteTagPicker> shown(detail->tagPicker());
        ASSERT_TRUE(shown && shown->isVisible());
        if (inSearch)
            shown->search()->focusInput();
        QWidget *keys = shown->window()->focusWidget();
        QTest::keyClick(keys ? keys : shown.data(), Qt::Key_Escape);
        settlePage();
        EXPECT_TRUE(!shown || !shown->isVisible()) << (inSearch ? "from the search field" : "from the picker");
        editor->shown.onEditTags(QRectF(12, 30, 60, 18));
        settlePage();
    }
    picker = detail->tagPicker();
    ASSERT_TRUE(picker);

    // Another task shown closes the picker and the template sheet opened for the last one.
    const QPointer<NoteTagPicker> open(picker);
    ASSERT_TRUE(open->isVisible());
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settlePage();
    EXPECT_TRUE(!open || !open->isVisible()) << "the tag picker of the last task";
    ASSERT_FALSE(detail->insertMenu()->commands().empty());
    const std::function<void()> generate = detail->insertMenu()->commands().back().action;
    generate();
    settlePage();
    QPointer<QWidget> sheet = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.template"));
    ASSERT_TRUE(sheet && sheet->isVisible());
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the template sheet of the last task";
}

// While a row is dragged the rows between its place and the drop place slide by the height of the
// dragged block (the row and the subtree below it), and the slot opens where it lands.
TEST(TaskRowRoom, RowsSlideByTheDraggedBlock)
{
    // a, b (with its child b1), heading, c; 20 pixels a row, the heading 30.
    const std::vector<TaskRowRoom::Row> rows = {
        {QStringLiteral("a"), 0, 0, 20},  {QStringLiteral("b"), 0, 20, 20}, {QStringLiteral("b1"), 1, 40, 20},
        {QString(), 0, 60, 30},           {QStringLiteral("c"), 0, 90, 20}, {QStringLiteral("d"), 0, 110, 20},
    };
    struct Case {
        const char *name;
        QString dragged;
        int insertAt;
        std::vector<int> offsets;
        std::vector<bool> lifted;
        int slotTop;
        int slotHeight;
    };
    const std::vector<Case> cases = {
        {"b with its child above a", QStringLiteral("b"), 0, {40, 0, 0, 0, 0, 0}, {false, true, true, false, false, false}, 0, 40},
        {"b below c", QStringLiteral("b"), 5, {0, 0, 0, -40, -40, 0}, {false, true, true, false, false, false}, 70, 40},
        {"b to the end", QStringLiteral("b"), 6, {0, 0, 0, -40, -40, -40}, {false, true, true, false, false, false}, 90, 40},
        {"b in its own place", QStringLiteral("b"), 3, {0, 0, 0, 0, 0, 0}, {false, true, true, false, false, false}, 20, 40},
        {"a child alone", QStringLiteral("b1"), 1, {0, 20, 0, 0, 0, 0}, {false, false, true, false, false, false}, 20, 20},
        {"d above the heading", QStringLiteral("d"), 3, {0, 0, 0, 20, 20, 0}, {false, false, false, false, false, true}, 60, 20},
        {"a past the end is clamped", QStringLiteral("a"), 99, {0, -20, -20, -20, -20, -20}, {true, false, false, false, false, false}, 110, 20},
    };
    for (const Case &c : cases) {
        const std::optional<TaskRowRoom> room = TaskRowRoom::make(rows, c.dragged, c.insertAt);
        ASSERT_TRUE(room) << c.name;
        EXPECT_EQ(room->offsets, c.offsets) << c.name;
        EXPECT_EQ(room->lifted, c.lifted) << c.name;
        EXPECT_EQ(room->slotTop, c.slotTop) << c.name;
        EXPECT_EQ(room->slotHeight, c.slotHeight) << c.name;
    }
    EXPECT_FALSE(TaskRowRoom::make(rows, QStringLiteral("gone"), 0)) << "a task not shown makes no room";
    EXPECT_FALSE(TaskRowRoom::make(rows, QString(), 0)) << "the heading is no task";
}

// With the week beside the list the page still fits a window of 1,100 pixels, with a task open
// too; the calendar gets at least the width its own contents need, so nothing of it is cut.
// Wide, and at the page's width in the narrowest window (920 less the rail).
class CalendarBesideTheList : public ::testing::TestWithParam<int> {};

TEST_P(CalendarBesideTheList, FitsTheWindow)
{
    const int pageWidth = GetParam();
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(pageWidth, 720);
    page.show();
    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    QWidget *calendar = page.calendarPane();
    auto *detail = page.findChild<TaskDetailPane *>();
    auto *row = page.findChild<app::AppSections *>();
    ASSERT_TRUE(calendar && detail && row);
    // Side panes slide in and out; the layout is judged once they are where they stay.
    const auto settleRow = [row] {
        settlePage();
        EXPECT_TRUE(QTest::qWaitFor([row] { return row->presentationAnimations() == 0; }, 1000));
        settlePage();
    };
    const auto fits = [&](const char *when) {
        settleRow();
        EXPECT_LE(page.minimumSizeHint().width(), pageWidth) << when;
        EXPECT_LE(page.width(), pageWidth) << when;
        EXPECT_TRUE(calendar->isVisible()) << when;
        EXPECT_GE(calendar->width(), calendar->minimumSizeHint().width()) << when;
        EXPECT_LE(calendar->mapTo(&page, QPoint(calendar->width(), 0)).x(), page.width()) << when;
    };
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    fits("no task open");
    EXPECT_FALSE(detail->isVisible()) << "no empty detail column beside the calendar";
    EXPECT_TRUE(sidebar->isVisible());
    // A task open: the week and the detail keep their least widths in the narrowest window too;
    // the list stays beside them where the room holds all three.
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    page.model().setSelectedTaskID(QStringLiteral("a"));
    fits("a task open");
    EXPECT_TRUE(detail->isVisible());
    EXPECT_GE(detail->width(), 360);
    EXPECT_LE(detail->mapTo(&page, QPoint(detail->width(), 0)).x(), page.width());
    EXPECT_FALSE(sidebar->isVisible()) << "the sidebar steps aside for the detail";
    EXPECT_EQ(rows->isVisible(), pageWidth >= 1100);
    page.model().setSelectedTaskID(std::nullopt);
    settleRow();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(detail->isVisible());

    // A placement floats over the week: the grid keeps its width and the bar stays in sight.
    TaskCalendarColumn *column = page.calendarPlanning();
    ASSERT_TRUE(column);
    QWidget *week = page.calendarPane()->view();
    const int weekWidth = week->width();
    WorkSessionOut session;
    session.id = QStringLiteral("session");
    session.taskID = QStringLiteral("a");
    session.startsAt = Date::now();
    session.endsAt = session.startsAt.addingSeconds(2700);
    session.timeZone = QStringLiteral("UTC");
    column->commands().openPlacementEditor(
        calendar::CalendarSessionEditIntent{session, {session.startsAt, session.endsAt, session.timeZone, {}}, QStringLiteral("scope")}, false);
    fits("a placement open");
    auto *bar = page.findChild<calendar::CalendarPlacementBar *>();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(week->width(), weekWidth);
    EXPECT_TRUE(calendar->rect().contains(QRect(bar->mapTo(calendar, QPoint(0, 0)), bar->size()))) << "the bar lies over the week";
    column->commands().cancelPlacement();
    settlePage();

    page.model().select(TasksPageModel::ListSelection::list(1));
    settleRow();
    EXPECT_TRUE(detail->isVisible()) << "beside a list the detail column is always there";
    EXPECT_FALSE(calendar->isVisible());
}

INSTANTIATE_TEST_SUITE_P(TasksPageWidget, CalendarBesideTheList, ::testing::Values(1100, 850));

// Assistive technology reaches the sidebar's rows by name: "Press" picks one, and a task list
// that can be renamed offers "Rename", which opens the editor in place; the Inbox and tags do not.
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
    const auto row = [tree](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < tree->childCount(); ++i)
            if (QAccessibleInterface *child = tree->child(i); child && child->text(QAccessible::Name) == name)
                return child;
        return nullptr;
    };
    const auto actions = [&](const QString &name) {
        QAccessibleInterface *r = row(name);
        return r && r->actionInterface() ? r->actionInterface()->actionNames() : QStringList{QStringLiteral("missing")};
    };
    const QString press = QAccessibleActionInterface::pressAction();
    EXPECT_EQ(actions(QStringLiteral("Work")), QStringList({press, QStringLiteral("Rename")}));
    EXPECT_EQ(actions(QStringLiteral("Inbox")), QStringList({press, QStringLiteral("Rename")})) << "a system list renames too";
    EXPECT_EQ(actions(QStringLiteral("ops")), QStringList({press})) << "tags rename from their menu";

    row(QStringLiteral("Work"))->actionInterface()->doAction(press);
    settlePage();
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::list(2));

    row(QStringLiteral("Work"))->actionInterface()->doAction(QStringLiteral("Rename"));
    settlePage();
    auto *editor = sidebar->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor && editor->isVisible()) << "the name is edited in place";
    EXPECT_EQ(editor->text(), QStringLiteral("Work"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Job"));
    QTest::keyClick(editor, Qt::Key_Return);
    settlePage();
    EXPECT_EQ(service.lists[1].name, QStringLiteral("Job"));
}

// A double click puts a list row into rename mode, its name in a focused field; a failed save
// keeps the field and shows why under it, and Escape gives up. Return renames the selected tag,
// and leaving its field saves the change.
TEST(TasksPageWidget, ASidebarRenameThatFailsStaysWithItsError)
{
    auto fail = std::make_shared<bool>(true);
    SidebarBed bed({QStringLiteral("home")}, [fail](TasksPageModel::Workspace &w) {
        auto rename = w.renameList;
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
    ASSERT_EQ(shown(), field) << "a failed save stays in rename mode";
    auto *error = field->parentWidget()->findChild<QLabel *>(QStringLiteral("tasks.sidebar.rename.error"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), FriendlyError::message(std::make_exception_ptr(ServerError::http(500, QStringLiteral("{}")))));
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->hasFocus()) << "focused again";
    EXPECT_EQ(field->text(), QStringLiteral("Errands"));
    EXPECT_EQ(bed.service.lists[1].name, QStringLiteral("Alpha"));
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
    QTest::keyClick(bed.sidebar, Qt::Key_Return);
    settlePage();
    field = shown();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Tag name"));
    EXPECT_EQ(field->text(), QStringLiteral("home"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("house"));
    bed.page->findChild<QLineEdit *>(QStringLiteral("tasks.search"))->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.tagChanges.size() == 1u; }));
    EXPECT_EQ(bed.service.tagChanges.front(), (std::pair<QString, std::optional<QString>>{"home", QStringLiteral("house")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.item(QStringLiteral("tag.house")) != nullptr && !shown(); }));
}

// Picked rows that a search hides leave the pick; when none is left the pick lets go. A Ctrl-click
// picks without opening, and another task opened from elsewhere lets go of the pick.
TEST(TasksPageWidget, PickedRowsThatLeaveTheListLeaveThePick)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", "Alpha"), task("b", "Beta"), task("c", "Gamma")};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.model().select(TasksPageModel::ListSelection::list(1));
    page.show();
    settlePage();
    runTask(page.model().reads().readRows(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->count() >= 3);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(rows->item(1)).center());
    settlePage();
    ASSERT_EQ(page.model().rowSelection(), QSet<QString>({"a", "b"}));
    ASSERT_TRUE(page.model().rowSelectionEngaged());
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>("a")) << "the Ctrl-click only picks";
    auto *summary = page.findChild<QWidget *>(QStringLiteral("tasks.selection-summary"));
    ASSERT_TRUE(summary && summary->isVisible());

    // The calendar (or a reveal) opens another task: the pick goes, the detail shows that task.
    page.model().setSelectedTaskID(QStringLiteral("c"));
    settlePage();
    EXPECT_TRUE(page.model().rowSelection().isEmpty());
    EXPECT_FALSE(summary->isVisible());
    QStringList marked;
    for (QListWidgetItem *item : rows->selectedItems())
        marked << item->data(Qt::UserRole + 4).toString();
    EXPECT_EQ(marked, QStringList({"c"}));

    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(rows->item(1)).center());
    settlePage();
    ASSERT_EQ(page.model().rowSelection(), QSet<QString>({"a", "b"}));
    page.model().setSearchText(QStringLiteral("Alpha"));
    settlePage();
    EXPECT_EQ(page.model().rowSelection(), QSet<QString>({"a"}));
    // Ctrl+A over the one row left picks it, open task or not.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    settlePage();
    ASSERT_FALSE(page.model().rowSelectionEngaged());
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    settlePage();
    EXPECT_EQ(page.model().rowSelection(), QSet<QString>({"a"}));
    EXPECT_TRUE(page.model().rowSelectionEngaged());
    EXPECT_TRUE(summary->isVisible());
    page.model().setSearchText(QStringLiteral("Gamma"));
    settlePage();
    EXPECT_TRUE(page.model().rowSelection().isEmpty());
    EXPECT_FALSE(page.model().rowSelectionEngaged());
}

// Over the week: a banner for a task the calendar could not add, whose Try again adds it (one
// creation at a time), and one for tasks that could not load, whose Try again reads the lists.
TEST(TasksPageWidget, CalendarBannersTryAgain)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 720);
    page.show();
    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *createFailed = page.findChild<QWidget *>(QStringLiteral("tasks.calendar.create-failed"));
    auto *loadFailed = page.findChild<QWidget *>(QStringLiteral("tasks.calendar.load-failed"));
    ASSERT_TRUE(createFailed && loadFailed);
    EXPECT_FALSE(createFailed->isVisible());
    EXPECT_FALSE(loadFailed->isVisible());

    // The service refuses the new task: the banner offers it again.
    service.failure = std::make_exception_ptr(ServerError::http(500, {}));
    runTask(page.model().createTaskAtCalendarTime(QStringLiteral("Dentist"), service.now, [](bool) {}));
    settlePage();
    EXPECT_TRUE(createFailed->isVisible());
    EXPECT_TRUE(service.created.empty());
    // Meanwhile the lists fail to load too: both banners, the failed task's on top.
    runTask(page.model().reads().readLists(true));
    settlePage();
    EXPECT_TRUE(loadFailed->isVisible());
    EXPECT_LT(createFailed->y(), loadFailed->y());

    service.failure.reset();
    auto *retry = createFailed->findChild<QPushButton *>(QStringLiteral("tasks.calendar.create-failed.retry"));
    ASSERT_TRUE(retry && retry->isEnabled());
    retry->click();
    retry->click();  // a second press while the first runs starts nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !createFailed->isVisible(); }, 2000));
    ASSERT_EQ(service.created.size(), 1u);
    EXPECT_EQ(service.created[0].title, QStringLiteral("Dentist"));

    loadFailed->findChild<QPushButton *>(QStringLiteral("tasks.calendar.load-failed.retry"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadFailed->isVisible(); }, 2000));
    EXPECT_FALSE(page.model().reads().loadError());
}

namespace {

calendar::TasksCalendarModel::Environment boardEnvironment(const bool *signedIn = nullptr)
{
    calendar::TasksCalendarModel::Environment env;
    env.now = [] { return Date::now(); };
    env.calendar = [] { return berlin(); };
    env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.signedIn = [signedIn] { return !signedIn || *signedIn; };
    env.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
    env.serverURL = [] { return QStringLiteral("http://127.0.0.1:9"); };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return false; };
    env.watchedSettingIDs = [] { return QStringList(); };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
    env.allowsRefresh = [] { return false; };
    env.eventEditingEnabled = [] { return false; };
    return env;
}

} // namespace

// The Calendar page is the tasks page around the board: the board shows the page's tasks, a task
// chosen there opens in the drawer on the page's model, "New event" opens the composer, and the
// calendar sidebar moves into its popover where it does not fit.
TEST(TaskCalendarPage, TheBoardTheDrawerTheComposerAndTheSidebarPopover)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), false);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    ASSERT_EQ(page.calendarBoard(), board);
    EXPECT_EQ(page.model().selection()->kind, TasksPageModel::ListSelection::Kind::calendar);
    // With the drawer closed the board still shows planned tasks and deadlines: the rows are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->model().tasks().size() == 2; }, 2000));
    EXPECT_FALSE(page.model().readDemand().lists);

    // "Plan tasks" in the header opens the drawer through the page.
    board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"))->click();
    EXPECT_TRUE(page.calendarState()->panelPreferred());
    EXPECT_TRUE(page.model().readDemand().lists);

    // A task chosen on the board: its detail in the drawer, on the page's own model.
    board->model().callbacks().onSelectTask(QStringLiteral("b"));
    auto *title = page.calendarDrawer()->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible() && title->text() == QStringLiteral("Beta"); }, 2000));
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("b"));
    EXPECT_TRUE(page.calendarState()->detailPresented());
    // The drawer's detail is the planning form: its schedule button and "Scheduled for" block,
    // no header row and no date or priority buttons.
    {
        TaskDetailPane *detail = page.calendarDrawer()->detail();
        EXPECT_TRUE(detail->form().planningDetail);
        auto *schedule = detail->findChild<QAbstractButton *>(QStringLiteral("calendar.task.schedule"));
        ASSERT_TRUE(schedule);
        EXPECT_TRUE(schedule->isVisible());
        EXPECT_EQ(schedule->isEnabled(), board->model().planning() && board->model().planning()->canSchedule());
        // The block reads the board's planning; this board plans nothing.
        ASSERT_FALSE(board->planningServices());
        EXPECT_FALSE(detail->scheduleBlock());
        EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("tasks.detail.header"))->isVisible());
        EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("ostrel.task.date.button"))->isVisible());
    }
    page.calendarDrawer()->findChild<QToolButton *>(QStringLiteral("calendar.drawer.back"))->click();
    settlePage();
    EXPECT_FALSE(page.calendarDrawer()->isVisible());

    // Escape that nothing else took steps the drawer back: here, with nothing open in it, it closes.
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(page.calendarState()->panelPreferred());
    board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"))->click();
    ASSERT_TRUE(page.calendarState()->panelPreferred());

    // "New event": the composer beside the board; its close ends it.
    board->findChild<QAbstractButton *>(QStringLiteral("calendar.new-event"))->click();
    ASSERT_TRUE(page.calendarState()->composerPresented());
    ASSERT_TRUE(board->eventPanel() && board->eventPanel()->isVisible());
    page.calendarState()->closeEventComposer(page.calendarState()->composerID());
    settlePage();
    EXPECT_FALSE(board->eventPanel());

    // Wide: the sidebar beside the board (with room for the task panel). Narrow: a button opens it in its popover, which
    // steps aside while the application is inactive and comes back after.
    EXPECT_TRUE(page.calendarSidebar()->isVisible());
    EXPECT_FALSE(page.calendarSidebarButton()->isVisible());
    page.resize(900, 800);
    settlePage();
    EXPECT_FALSE(page.calendarState()->canInline());
    ASSERT_TRUE(page.calendarSidebarButton()->isVisible());
    page.calendarSidebarButton()->click();
    settlePage();
    EXPECT_TRUE(page.calendarSidebarPopover()->isVisible());
    EXPECT_EQ(page.calendarSidebar()->parentWidget(), page.calendarSidebarPopover());
    EXPECT_EQ(page.calendarSidebarPopover()->size(), QSize(280, 560));
    page.calendarState()->setAppActive(false);
    settlePage();
    EXPECT_FALSE(page.calendarSidebarPopover()->isVisible());
    EXPECT_TRUE(page.calendarState()->compactPresentedValue());
    page.calendarState()->setAppActive(true);
    settlePage();
    EXPECT_TRUE(page.calendarSidebarPopover()->isVisible());
    page.resize(1700, 800);
    settlePage();
    EXPECT_FALSE(page.calendarSidebarPopover()->isVisible());
    EXPECT_EQ(page.calendarSidebar()->parentWidget(), &page);
    EXPECT_TRUE(page.calendarSidebar()->isVisible());
}

// The Calendar page plans with the Tasks section's placement: a task let go on the week's grid
// becomes a session with the page's "Task scheduled" notice, one let go on a month day opens the
// placement bar over the board, and a capture started on the board closes it.
// The Calendar page's notices carry their symbol as the tasks page's do.
TEST(TaskCalendarPage, ANoticeShowsItsSymbolBesideItsText)
{
    UserDefaults &defaults = UserDefaults::standard();
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1400, 800);
    page.show();
    ASSERT_EQ(page.calendarBoard(), board);
    TasksPageModel::TaskToast toast;
    toast.text = Strings::App::timeRemovedFromCalendar();
    toast.actionLabel = Strings::Common::undo();
    toast.action = [] {};
    page.model().commands().showToast(toast);
    settlePage();
    auto *text = page.findChild<QLabel *>(QStringLiteral("tasks.toast.text"));
    auto *icon = page.findChild<QLabel *>(QStringLiteral("tasks.toast.icon"));
    ASSERT_TRUE(text && icon);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), Strings::App::timeRemovedFromCalendar());
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(icon->pixmap().isNull());
    // Over the Calendar page's bottom-trailing corner too, its Undo inside the card.
    const QWidget *card = page.findChild<QWidget *>(QStringLiteral("tasks.toast"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->geometry().right() + 1, page.width() - 20);
    EXPECT_EQ(card->geometry().bottom() + 1, page.height() - 18);
    auto *undo = page.findChild<QAbstractButton *>(QStringLiteral("tasks.toast.action"));
    ASSERT_TRUE(undo && undo->isVisible());
    EXPECT_TRUE(card->rect().contains(QRect(undo->mapTo(card, QPoint(0, 0)), undo->size())));
    page.model().commands().dismissToast();
    settlePage();
    EXPECT_FALSE(icon->isVisible());
    EXPECT_FALSE(text->isVisible());
}

TEST(TaskCalendarPage, ThePlacementBarOverTheBoardIsTheTasksSections)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    auto *planning = new calendar::testing::FakePlanning;
    std::vector<WorkSessionDraft> created;
    calendar::CalendarPlanningServices services;
    services.planning = planning;
    services.editing.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    services.create = [&](const QString &taskID, const WorkSessionDraft &timing) {
        created.push_back(timing);
        WorkSessionOut made;
        made.id = QStringLiteral("new-%1").arg(created.size());
        made.taskID = taskID;
        made.startsAt = timing.startsAt;
        made.endsAt = timing.endsAt;
        made.state = WorkSessionState::planned;
        return made;
    };
    board->setPlanning(std::move(services));
    planning->setParent(board);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->model().tasks().size() == 2; }, 2000));
    TaskCalendarColumn *column = page.calendarPlanning();
    ASSERT_TRUE(column);

    const calendar::CalendarTaskTransfer alpha{QStringLiteral("a"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("acct")};
    const Date slot = Date::now().addingSeconds(2 * 86400.0);
    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
    ASSERT_TRUE(board->model().callbacks().onDropTask(alpha, slot));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].startsAt, slot);
    EXPECT_EQ(created[0].endsAt, slot.addingSeconds(1800.0));
    ASSERT_TRUE(page.model().commands().toast());
    EXPECT_EQ(page.model().commands().toast()->text, Strings::App::taskScheduled());
    EXPECT_EQ(page.model().commands().toast()->actionLabel, std::optional(Strings::Common::undo()));
    EXPECT_FALSE(column->bar());
    const calendar::CalendarTaskTransfer elsewhere{QStringLiteral("b"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("other")};
    EXPECT_FALSE(board->model().callbacks().onDropTask(elsewhere, slot)) << "another account's task is not taken";

    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::month);
    settlePage();
    const int boardHeight = board->view()->height();
    const calendar::CalendarTaskTransfer beta{QStringLiteral("b"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("acct")};
    ASSERT_TRUE(board->model().callbacks().onDropTask(beta, slot));
    EXPECT_EQ(created.size(), 1u) << "a day without a time asks in the bar";
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->bar() && column->bar()->isVisible(); }, 2000));
    EXPECT_TRUE(board->isAncestorOf(column->bar())) << "over the board";
    settlePage();
    EXPECT_EQ(board->view()->height(), boardHeight) << "the grid keeps its height under the bar";
    EXPECT_TRUE(board->rect().contains(column->bar()->geometry())) << "the whole bar in sight";
    EXPECT_FALSE(board->planner()->bar()) << "the board's own bar stays closed";

    board->model().callbacks().onStartCapture(slot.addingSeconds(3600.0));
    EXPECT_FALSE(column->commands().placement()) << "a capture closes the placement";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->bar(); }, 2000));
    calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);

    // The drawer's detail plans its task: the "Scheduled for" block over the notes, and the
    // schedule button that opens the task's placement.
    board->model().callbacks().onSelectTask(QStringLiteral("a"));
    settlePage();
    TaskDetailPane *detail = page.calendarDrawer()->detail();
    ASSERT_TRUE(detail->scheduleBlock());
    EXPECT_TRUE(detail->isAncestorOf(detail->scheduleBlock()));
    EXPECT_TRUE(detail->scheduleBlock()->isVisibleTo(detail));
    auto *schedule = detail->findChild<QAbstractButton *>(QStringLiteral("calendar.task.schedule"));
    ASSERT_TRUE(schedule && schedule->isVisible());
    ASSERT_TRUE(planning->canSchedule());
    ASSERT_TRUE(schedule->isEnabled());
    ASSERT_FALSE(page.calendarState()->placement());
    QTest::mouseClick(schedule, Qt::LeftButton);
    ASSERT_TRUE(page.calendarState()->placement()) << "the button plans the shown task";
    EXPECT_EQ(page.calendarState()->placement()->taskID, QStringLiteral("a"));
}

// The detail's one line of dates: which labels carry a time, the start beside the due date, and
// the overdue count of whole days that only an open task shows.
TEST(TaskDetailSummary, DatesTimesAndWholeDaysOverdue)
{
    using ostrel::test::at;
    const GregorianCalendar cal = ostrel::test::berlin();
    const Date now = at(2026, 3, 12, 8);
    const auto label = [&](Date d, bool time) { return taskDateLabel(d, time, now, cal); };
    const QString dot = QStringLiteral(" \u00B7 ");
    struct Case {
        const char *what;
        std::optional<Date> due;
        std::optional<Date> start;
        bool done;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"no dates", std::nullopt, std::nullopt, false, Strings::Tasks::dueDate()},
        {"start at 09:30 shows its time", std::nullopt, at(2026, 3, 14, 9, 30), false, QStringLiteral("Starts ") + label(at(2026, 3, 14, 9, 30), true)},
        {"start at midnight shows none", std::nullopt, at(2026, 3, 14, 0), false, QStringLiteral("Starts ") + label(at(2026, 3, 14, 0), false)},
        {"due at 23:59 is a day", at(2026, 3, 12, 23, 59), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 12, 23, 59), false)},
        {"due at midnight shows it", at(2026, 3, 13, 0), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 13, 0), true)},
        {"due with a start", at(2026, 3, 13, 17), at(2026, 3, 13, 9, 30), false,
         QStringLiteral("Due ") + label(at(2026, 3, 13, 17), true) + dot + QStringLiteral("starts ") + label(at(2026, 3, 13, 9, 30), true)},
        {"late last night is no day overdue", at(2026, 3, 11, 23, 59), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 11, 23, 59), false)},
        {"three days overdue", at(2026, 3, 9, 7), std::nullopt, false,
         QStringLiteral("Due ") + label(at(2026, 3, 9, 7), true) + dot + QStringLiteral("3 days overdue")},
        {"one day overdue", at(2026, 3, 11, 7), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 11, 7), true) + dot + QStringLiteral("1 day overdue")},
        {"done: no count", at(2026, 3, 9, 7), std::nullopt, true, QStringLiteral("Due ") + label(at(2026, 3, 9, 7), true)},
    };
    for (const Case &c : cases) {
        TaskOut t = ostrel::test::task(QStringLiteral("t"));
        t.dueAt = c.due;
        t.deferUntil = c.start;
        t.done = c.done;
        EXPECT_EQ(TaskDetailPane::scheduleSummary(t, now, cal), c.expected) << c.what;
    }
}

// A time picked on the calendar over something: "Schedule at this time" shows beside the quick
// add only then, and ticking it is the agreement the next quick add carries.
TEST(TasksPageWidget, ACapturedTimeOverACollisionAsksToScheduleAnyway)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 720);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *accept = page.findChild<QCheckBox *>(QStringLiteral("tasks.capture.accept"));
    ASSERT_TRUE(accept);
    EXPECT_FALSE(accept->isVisible());

    std::set<QString> collisions;
    TasksPageModel::CaptureBlock block;
    block.start = service.now;
    block.conflicts = [&](const TasksPageModel::CaptureBlock &, std::optional<Date>) { return collisions; };
    page.model().quickAdd().setCaptureBlock(block);
    settlePage();
    EXPECT_FALSE(accept->isVisible()) << "a free time asks nothing";

    collisions = {QStringLiteral("calendar_overlap")};
    page.model().quickAdd().setCaptureBlock(block);
    settlePage();
    ASSERT_TRUE(accept->isVisible());
    EXPECT_EQ(accept->text(), Strings::App::scheduleAtThisTime());
    EXPECT_FALSE(accept->isChecked());
    QTest::mouseClick(accept, Qt::LeftButton, {}, QPoint(4, accept->height() / 2));
    settlePage();
    EXPECT_TRUE(page.model().quickAdd().captureAccepted());
    EXPECT_TRUE(accept->isChecked());

    collisions.insert(QStringLiteral("session_overlap"));
    page.model().quickAdd().setNewTaskTitle(QStringLiteral("Dentist"));
    settlePage();
    EXPECT_FALSE(accept->isChecked()) << "another collision takes the agreement back";
}

// The task panel's own rows: "Add task" opens the capture row (a series scope gives way to all
// tasks), what is typed there is added as a task, a chosen time that collides asks through its
// checkbox, "Day summary" shows the anchor day's review and Close shuts the drawer.
TEST(TaskCalendarPage, ThePanelHeaderAddsTasksAndOpensTheDaySummary)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    auto *planning = new calendar::testing::FakePlanning;
    calendar::CalendarPlanningServices services;
    services.planning = planning;
    board->setPlanning(std::move(services));
    planning->setParent(board);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TasksPageModel::Workspace workspace = service.workspace();
    std::vector<std::pair<QString, WorkSessionDraft>> queued;
    workspace.queueTaskWithSession = [&](TasksPageModel::NewTask t, WorkSessionDraft session) {
        queued.emplace_back(t.title, session);
        return task(QStringLiteral("q%1").arg(queued.size()), t.title);
    };
    TaskCalendarPage page(std::move(workspace), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    settlePage();
    TaskCalendarPanelHeader *header = page.calendarPanelHeader();
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->isVisible());
    auto *capture = header->findChild<QWidget *>(QStringLiteral("calendar.tasks.capture"));
    EXPECT_FALSE(capture->isVisible());

    page.calendarState()->setTaskScope({calendar::CalendarTaskScope::Series{QStringLiteral("s1")}});
    header->findChild<QToolButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    EXPECT_EQ(page.calendarState()->taskScope(), calendar::CalendarTaskScope{});
    ASSERT_TRUE(capture->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->capture()->field()->hasFocus(); }, 1000));
    EXPECT_FALSE(header->captureDateLabel()->isVisible());
    // The box's chips name what they set, on screen and when read out.
    EXPECT_EQ(header->capture()->dueButton()->text(), QStringLiteral("Due date"));
    EXPECT_EQ(header->capture()->dueButton()->accessibleName(), QStringLiteral("Due date"));
    EXPECT_EQ(header->capture()->priorityButton()->text(), QStringLiteral("Priority"));
    EXPECT_EQ(header->capture()->priorityButton()->accessibleName(), QStringLiteral("Priority: None"));
    page.model().quickAdd().setQuickAddPriority(3);
    page.model().quickAdd().setQuickAddDue(GregorianCalendar::current().dateOnDay(Date::now(), 23, 59, 0));
    settlePage();
    EXPECT_EQ(header->capture()->priorityButton()->text(), QStringLiteral("High"));
    EXPECT_EQ(header->capture()->dueButton()->text(), QStringLiteral("Today")) << "a date without a time shows none";
    EXPECT_EQ(header->capture()->dueButton()->accessibleName(), QStringLiteral("Due Today"));
    page.model().quickAdd().setQuickAddPriority(0);

    // A chosen time after the typed task's due date collides: the checkbox asks, a change of time asks again.
    const Date at = Date::now().addingSeconds(86400.0);
    page.calendarState()->setCaptureDate(at);
    page.model().quickAdd().setQuickAddDue(at.addingSeconds(-3600.0));
    settlePage();
    ASSERT_TRUE(header->captureDateLabel()->isVisible());
    ASSERT_TRUE(header->acceptConflicts()->isVisible());
    header->acceptConflicts()->click();
    EXPECT_TRUE(page.calendarState()->captureAccepted());
    // The capture bar's durations, 15 to 120 minutes; a new length asks again.
    QComboBox *minutes = header->captureMinutes();
    ASSERT_TRUE(minutes && minutes->isVisible());
    QStringList lengths;
    for (int i = 0; i < minutes->count(); ++i)
        lengths << minutes->itemText(i);
    EXPECT_EQ(lengths, (QStringList{QStringLiteral("15 min"), QStringLiteral("30 min"), QStringLiteral("45 min"),
                                    QStringLiteral("60 min"), QStringLiteral("90 min"), QStringLiteral("120 min")}));
    EXPECT_EQ(minutes->currentText(), QStringLiteral("30 min"));
    minutes->setCurrentIndex(minutes->findData(45));
    settlePage();
    EXPECT_EQ(page.calendarState()->captureMinutes(), 45);
    EXPECT_FALSE(page.calendarState()->captureAccepted());
    EXPECT_FALSE(header->acceptConflicts()->isChecked());
    page.model().quickAdd().setQuickAddDue(at.addingSeconds(86400.0));
    settlePage();
    EXPECT_FALSE(header->acceptConflicts()->isVisible());

    // What is typed there becomes a task.
    page.calendarState()->setCaptureDate(std::nullopt);
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Call Ann"));
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Call Ann"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.created.size() == 1; }, 2000));
    EXPECT_EQ(service.created.front().title, QStringLiteral("Call Ann"));

    // An empty time picked on the board: the capture row opens on it and the task is queued with a
    // session there; while it collides, only once the checkbox accepts it.
    const Date slot = Date::now().addingSeconds(3 * 86400.0);
    planning->all = {WorkSessionOut{}};
    planning->all.front().id = QStringLiteral("s1");
    planning->all.front().taskID = QStringLiteral("a");
    planning->all.front().state = WorkSessionState::planned;
    planning->all.front().startsAt = slot.addingSeconds(-600.0);
    planning->all.front().endsAt = slot.addingSeconds(1200.0);
    board->model().callbacks().onStartCapture(slot);
    settlePage();
    EXPECT_EQ(page.calendarState()->captureDate(), slot);
    ASSERT_TRUE(header->acceptConflicts()->isVisible());
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Review notes"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    settlePage();
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Review notes"));
    header->acceptConflicts()->click();
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queued.size() == 1; }, 2000));
    EXPECT_EQ(queued.front().first, QStringLiteral("Review notes"));
    EXPECT_EQ(queued.front().second.startsAt, slot);
    EXPECT_EQ(queued.front().second.endsAt, slot.addingSeconds(45 * 60.0));
    EXPECT_EQ(queued.front().second.conflictOverrides, std::set<QString>{QStringLiteral("session_overlap")});
    settlePage();
    EXPECT_FALSE(page.calendarState()->captureDate());
    EXPECT_FALSE(page.model().quickAdd().captureBlock());

    // A capture time given up by "Add task" leaves the next quick add a plain task.
    board->model().callbacks().onStartCapture(slot);
    header->findChild<QToolButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    EXPECT_FALSE(page.model().quickAdd().captureBlock());

    // The bar's length moves the board's block; its cancel ends the capture and keeps the length.
    board->model().callbacks().onStartCapture(slot);
    settlePage();
    ASSERT_TRUE(header->cancelCapture()->isVisible());
    EXPECT_EQ(board->model().captureMinutes(), 45);
    header->captureMinutes()->setCurrentIndex(header->captureMinutes()->findData(90));
    settlePage();
    EXPECT_EQ(board->model().captureDate(), slot);
    EXPECT_EQ(board->model().captureMinutes(), 90) << "the board's block follows the chosen length";
    header->cancelCapture()->click();
    settlePage();
    EXPECT_FALSE(page.calendarState()->captureDate());
    EXPECT_FALSE(page.model().quickAdd().captureBlock());
    EXPECT_FALSE(board->model().captureDate());
    EXPECT_EQ(page.calendarState()->captureMinutes(), 90);
    EXPECT_FALSE(header->captureDateLabel()->isVisible());

    // "More planning actions" → "Day summary": the anchor day's review in the drawer.
    auto *more = header->findChild<QToolButton *>(QStringLiteral("calendar.tasks.more"));
    ASSERT_TRUE(more->menu());
    // Its symbol follows an appearance switch (it was tinted once, when made).
    {
        AppearanceMonitor &monitor = AppearanceMonitor::shared();
        const Appearance before = monitor.current();
        const QImage shown = more->icon().pixmap(16).toImage();
        monitor.setOverride(before.dark ? Appearance::light() : Appearance::darkAppearance());
        EXPECT_NE(more->icon().pixmap(16).toImage(), shown);
        monitor.setOverride(before);
        EXPECT_EQ(more->icon().pixmap(16).toImage(), shown);
        monitor.setOverride(std::nullopt);
    }
    QAction *summary = more->menu()->findChild<QAction *>(QStringLiteral("Day summary"));
    ASSERT_TRUE(summary);
    summary->trigger();
    settlePage();
    ASSERT_TRUE(page.calendarState()->reviewDate());
    EXPECT_EQ(*page.calendarState()->reviewDate(), board->model().anchorDate());
    EXPECT_TRUE(board->dayReview()->isVisible());

    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(page.calendarState()->reviewDate());

    // A series' follow-ups asked for elsewhere: the panel narrows to the series and captures nothing there.
    calendar::CalendarFollowUpContext followUp;
    followUp.seriesID = QStringLiteral("6f1c2a3e-1b2c-4d5e-8f90-123456789abc");
    followUp.title = QStringLiteral("Weekly");
    followUp.scope = QStringLiteral("scope");
    ASSERT_TRUE(page.calendarState()->openFollowUp(followUp));
    settlePage();
    EXPECT_EQ(board->taskPanel()->scope(), (calendar::CalendarTaskScope{calendar::CalendarTaskScope::Series{followUp.seriesID}}));
    EXPECT_FALSE(capture->isVisible());
    header->findChild<QToolButton *>(QStringLiteral("calendar.drawer.close"))->click();
    settlePage();
    EXPECT_FALSE(page.calendarState()->panelPreferred());
    EXPECT_FALSE(board->taskPanel()->isVisible());
}

// The capture row's chips in the panel at its narrowest: each stays whole inside the box, the
// priority chip going under the due chip when the line is too short for both, and a due date too
// long for a line of its own shortens its label, not the chip.
TEST(TaskCalendarPage, TheCaptureChipsFitThePanelAtItsNarrowest)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("calendarPlanTasksVisible"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    auto *board = new calendar::CalendarPage(boardEnvironment());
    auto *planning = new calendar::testing::FakePlanning;
    calendar::CalendarPlanningServices services;
    services.planning = planning;
    board->setPlanning(std::move(services));
    planning->setParent(board);
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1400, 800);
    page.show();
    settlePage();
    TaskCalendarPanelHeader *header = page.calendarPanelHeader();
    ASSERT_TRUE(header);
    header->findChild<QToolButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    TaskInlineCapture *box = header->capture();
    QTest::keyClicks(box->field(), QStringLiteral("Call Ann"));
    // The chips' places once the line has unfolded.
    box->expansion().finish();
    page.model().quickAdd().setQuickAddPriority(2);
    const GregorianCalendar calendar = GregorianCalendar::current();
    struct Case {
        const char *name;
        Date due;
    };
    const Date now = Date::now();
    for (const Case &c : {Case{"a date and time", *calendar.dateOnDay(now.addingSeconds(3 * 86400.0), 9, 30, 0)},
                          Case{"a long label", *calendar.dateOnDay(now.addingSeconds(400 * 86400.0), 9, 30, 0)}}) {
        SCOPED_TRACE(c.name);
        page.model().quickAdd().setQuickAddDue(c.due);
        settlePage();
        QAbstractButton *due = box->dueButton();
        QAbstractButton *priority = box->priorityButton();
        ASSERT_TRUE(due->isVisible() && priority->isVisible());
        QWidget *panel = box->window();
        for (QWidget *w = box; w; w = w->parentWidget())
            if (w->inherits("ostrel::calendar::CalendarTaskPanel"))
                panel = w;
        const QRect inner = QRect(box->mapTo(panel, QPoint(0, 0)), box->size()).adjusted(10, 10, -10, -10);
        ASSERT_LE(inner.right(), panel->width()) << "the box inside the panel";
        for (QAbstractButton *chip : {due, priority}) {
            const QRect at(chip->mapTo(panel, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(inner.contains(at)) << chip->objectName().toStdString() << " at " << at.x() << "," << at.y() << " "
                                            << at.width() << "x" << at.height() << " in " << inner.x() << "," << inner.y()
                                            << " " << inner.width() << "x" << inner.height();
            EXPECT_GE(chip->width(), chip->minimumSizeHint().width()) << "the glyph and the chevron show";
        }
        EXPECT_FALSE(QRect(due->pos(), due->size()).intersects(QRect(priority->pos(), priority->size())));
        auto *chip = qobject_cast<TaskCaptureChip *>(due);
        ASSERT_TRUE(chip);
        if (due->width() < due->sizeHint().width())
            EXPECT_TRUE(chip->shownTitle().endsWith(QChar(0x2026))) << chip->shownTitle().toStdString();
        else
            EXPECT_EQ(chip->shownTitle(), due->text());
    }
}

namespace {

struct CalendarOnlyBed {
    bool signedIn = true;
    FakeService service;
    calendar::testing::FakePlanning *planning = new calendar::testing::FakePlanning;
    calendar::CalendarPage *board = new calendar::CalendarPage(boardEnvironment(&signedIn));
    std::vector<std::pair<QString, WorkSessionDraft>> queued;
    std::unique_ptr<TaskCalendarPage> page;

    explicit CalendarOnlyBed(std::optional<MeetingSeriesStore::Environment> series = std::nullopt,
                             std::function<QCoro::Task<QString>()> accessToken = {})
    {
        UserDefaults::standard().set(QStringLiteral("calendarPlanTasksVisible"), true);
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
        calendar::CalendarPlanningServices services;
        services.planning = planning;
        board->setPlanning(std::move(services));
        planning->setParent(board);
        CalendarPageState::Environment environment;
        environment.defaults = &UserDefaults::standard();
        environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        environment.accessToken = std::move(accessToken);
        TasksPageModel::Workspace workspace = service.workspace();
        workspace.followUpSeries = std::move(series);
        workspace.accountUserID = [] { return std::optional<QString>(QStringLiteral("acct")); };
        workspace.queueTaskWithSession = [this](TasksPageModel::NewTask t, WorkSessionDraft session) {
            queued.emplace_back(t.title, session);
            return task(QStringLiteral("q%1").arg(queued.size()), t.title);
        };
        page = std::make_unique<TaskCalendarPage>(std::move(workspace), board, std::move(environment));
        page->resize(1700, 800);
        page->show();
        settlePage();
    }
    CalendarPageState &state() const { return *page->calendarState(); }
};

} // namespace

// A quick add on the Calendar page makes its task and closes the capture row, but leaves the
// page's selection (the drawer's task) alone: the model and the page state keep agreeing on it.
TEST(TaskCalendarPage, AQuickAddLeavesTheDrawersTaskSelected)
{
    CalendarOnlyBed bed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->model().tasks().size() == 2; }, 2000));
    bed.board->model().callbacks().onSelectTask(QStringLiteral("b"));
    settlePage();
    ASSERT_EQ(bed.state().selectedTaskID(), QStringLiteral("b"));
    TaskCalendarPanelHeader *header = bed.page->calendarPanelHeader();

    header->findChild<QToolButton *>(QStringLiteral("calendar.tasks.add"))->click();
    settlePage();
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Call Ann"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.created.size() == 1; }, 2000));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), bed.state().selectedTaskID());
    EXPECT_EQ(bed.page->model().selectedTaskID(), QStringLiteral("b"));
    EXPECT_FALSE(bed.state().capturePresented());

    // The same with a time picked on the board: the task is queued with its session there.
    bed.board->model().callbacks().onStartCapture(Date::now().addingSeconds(2 * 86400.0));
    settlePage();
    ASSERT_TRUE(bed.state().capturePresented());
    QTest::keyClicks(header->capture()->field(), QStringLiteral("Review notes"));
    QTest::keyClick(header->capture()->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.queued.size() == 1; }, 2000));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), bed.state().selectedTaskID());
    EXPECT_EQ(bed.page->model().selectedTaskID(), QStringLiteral("b"));
    EXPECT_FALSE(bed.state().captureDate());
    EXPECT_FALSE(bed.state().capturePresented());
}

// "Schedule" in the day review plans the task through the page: the placement bar opens on the
// page's draft (30 minutes at 09:00 of the reviewed day, which lies ahead), Escape takes it back;
// a click on a panel row opens its task in the drawer; a done task is not planned.
TEST(TaskCalendarPage, TheReviewsScheduleOpensThePagesPlacement)
{
    CalendarOnlyBed bed;
    const Date day = GregorianCalendar::current().startOfDay(Date::now().addingSeconds(3 * 86400.0));
    bed.service.rows[QStringLiteral("all")][0].dueAt = day.addingSeconds(17 * 3600.0);
    bed.service.rows[QStringLiteral("all")].push_back(task("d", QStringLiteral("Done one")));
    bed.service.rows[QStringLiteral("all")].back().done = true;
    runTask(bed.page->model().reads().readRows(true));
    settlePage();
    bed.board->model().setAnchorDate(day);
    bed.state().showDaySummary(day);
    bed.board->reviewDay(day);
    settlePage();

    const Command *schedule = nullptr;
    for (DetailCommandMenu *menu : bed.board->dayReview()->findChildren<DetailCommandMenu *>())
        for (const Command &c : menu->commands())
            if (c.title == Strings::App::schedule())
                schedule = &c;
    ASSERT_TRUE(schedule);
    schedule->action();
    settlePage();
    const std::optional<calendar::CalendarPlacementDraft> &draft = bed.state().placement();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->taskID, QStringLiteral("a"));
    EXPECT_EQ(draft->start, CalendarPageState::defaultPlacementStart(day, Date::now(), GregorianCalendar::current()));
    EXPECT_EQ(draft->minutes, 30);
    ASSERT_TRUE(bed.board->planner()->bar());
    EXPECT_TRUE(bed.board->planner()->bar()->isVisible());
    EXPECT_EQ(bed.board->planner()->barModel()->draft().start, draft->start);

    // A new event waits while the placement is open.
    bed.board->model().callbacks().onCreateEvent(day.addingSeconds(11 * 3600.0));
    EXPECT_FALSE(bed.state().composerPresented());

    QTest::keyClick(bed.page.get(), Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(bed.state().placement());
    EXPECT_FALSE(bed.board->planner()->bar());

    // Without a placement an empty time opens the composer there, through the page.
    const Date eleven = day.addingSeconds(11 * 3600.0);
    bed.board->model().callbacks().onCreateEvent(eleven);
    settlePage();
    ASSERT_TRUE(bed.state().composerPresented());
    EXPECT_EQ(bed.state().newEventDraft().startsAt, CalendarEventDraft::defaultDraft(QString(), eleven, std::nullopt, QString::fromUtf8(QTimeZone::systemTimeZoneId())).startsAt);
    bed.state().closeEventComposer(bed.state().composerID());
    settlePage();

    bed.page->planCalendarTask(QStringLiteral("d"));
    EXPECT_FALSE(bed.state().placement()) << "a done task is not planned";

    // A panel row's title clicked, not dragged: its task in the drawer, and its row selected.
    bed.state().setReviewDate(std::nullopt);
    settlePage();
    calendar::CalendarTaskPanel *panel = bed.board->taskPanel();
    auto *rows = panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows && rows->count() > 0);
    const QString first = rows->item(0)->data(Qt::UserRole).toString();
    const auto row = [&] { return qobject_cast<RowPillWidget *>(rows->itemWidget(rows->item(0))); };
    ASSERT_TRUE(row());
    QTest::mouseClick(row()->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title")), Qt::LeftButton);
    settlePage();
    EXPECT_EQ(bed.state().selectedTaskID(), first);
    EXPECT_TRUE(bed.state().detailPresented());
    EXPECT_TRUE(row()->selected());

    // Its schedule button plans it the same way.
    row()->findChild<DetailActionButton *>(QStringLiteral("calendar.task.schedule"))->click();
    settlePage();
    ASSERT_TRUE(bed.state().placement());
    EXPECT_EQ(bed.state().placement()->taskID, first);
    EXPECT_TRUE(bed.board->planner()->bar());
    QTest::keyClick(bed.page.get(), Qt::Key_Escape);
    settlePage();

    // Its checkbox completes it through the task commands: the service is told, the row goes.
    const int sentBefore = int(bed.service.sent.size());
    QTest::mouseClick(row()->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.row.complete")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(bed.service.sent.size()) > sentBefore; }, 2000));
    EXPECT_TRUE(bed.service.sent.last().startsWith(QStringLiteral("patch ") + first)) << bed.service.sent.last().toStdString();
    EXPECT_TRUE(bed.service.sent.last().contains(QStringLiteral("\"done\":true"))) << bed.service.sent.last().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->visibleTaskIDs().contains(first); }, 2000));

    // Escape after a click on a row's title steps back as the page's Escape does: the detail
    // closes, the drawer stays.
    settlePage();
    ASSERT_TRUE(rows->count() > 0 && row());
    const QString next = rows->item(0)->data(Qt::UserRole).toString();
    QTest::mouseClick(row()->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title")), Qt::LeftButton);
    settlePage();
    ASSERT_TRUE(bed.state().detailPresented());
    QTest::keyClick(rows, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(bed.state().detailPresented());
    EXPECT_TRUE(bed.state().panelPreferred());

    // Its menu's "Delete" deletes it as the task list does: gone from the panel at once, with Undo.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (!menu->actions().isEmpty())
                menu->actions().last()->trigger();
            menu->close();
        }
    });
    const QPoint inside(row()->width() / 2, row()->height() / 2);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, row()->mapToGlobal(inside));
    QApplication::sendEvent(row(), &menuEvent);
    settlePage();
    EXPECT_TRUE(bed.page->model().commands().pendingDeletionIDs().contains(next));
    EXPECT_FALSE(panel->visibleTaskIDs().contains(next));
    // The window ends and the one delete goes, so no send is left waiting when the page closes.
    bed.service.endDeletionWindow();
    EXPECT_TRUE(bed.service.sent.contains(QStringLiteral("delete ") + next)) << bed.service.sent.join(u'|').toStdString();
}

// A series whose action items cannot be read: the panel says so with "Try again", which reads
// them again and is off while that read runs; once read, the line goes and the panel lists them
// under the series' title.
TEST(TaskCalendarPage, ASeriesThatCouldNotBeReadOffersTryAgain)
{
    QTemporaryDir dir;
    ReadCache cache(dir.filePath(QStringLiteral("cache")));
    bool offline = true;
    bool hold = false;
    MeetingSeriesStore::Environment series;
    series.server = [] { return QStringLiteral("http://127.0.0.1:9"); };
    series.cache = &cache;
    series.fetch = [&](QString, std::optional<QString>) -> QCoro::Task<QByteArray> {
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (offline)
            throw ServerError::connectivity(nullptr);
        co_return QByteArray(R"([{"id":"a","title":"Alpha","meeting_id":"m1"}])");
    };
    CalendarOnlyBed bed(series);
    calendar::CalendarFollowUpContext followUp;
    followUp.seriesID = QStringLiteral("6f1c2a3e-1b2c-4d5e-8f90-123456789abc");
    followUp.title = QStringLiteral("Weekly");
    followUp.scope = QStringLiteral("scope");
    ASSERT_TRUE(bed.state().openFollowUp(followUp));
    TaskCalendarPanelHeader *header = bed.page->calendarPanelHeader();
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->followUpBanner()->isVisible(); }, 2000));
    auto *retry = header->findChild<QPushButton *>(QStringLiteral("calendar.tasks.followups.retry"));
    ASSERT_TRUE(retry && retry->isEnabled());
    EXPECT_TRUE(bed.board->taskPanel()->visibleTaskIDs().isEmpty());

    offline = false;
    hold = true;
    retry->click();
    settlePage();
    EXPECT_FALSE(retry->isEnabled()) << "off while the read runs";
    auto *refresh = bed.board->taskPanel()->findChild<DetailActionButton *>(QStringLiteral("calendar.tasks.followups.refresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    EXPECT_TRUE(bed.board->taskPanel()->loadingFollowUps());
    EXPECT_TRUE(refresh->busy());
    EXPECT_FALSE(bed.board->taskPanel()->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty"))->isVisible());
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !header->followUpBanner()->isVisible(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->taskPanel()->visibleTaskIDs() == QStringList{QStringLiteral("a")}; }, 2000));
    EXPECT_TRUE(bed.board->taskPanel()->summaryText().startsWith(QStringLiteral("Weekly"))) << bed.board->taskPanel()->summaryText().toStdString();
    EXPECT_FALSE(refresh->busy());

    // The panel's own refresh reads the series again.
    offline = true;
    refresh->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->followUpBanner()->isVisible(); }, 2000));
}

// The board's own reads (which fail here, unsigned) settled and forgotten, then the drawer covers
// the board as a narrow window lets it.
void coverBoard(CalendarOnlyBed &bed)
{
    const DateInterval range = bed.board->model().currentPeriod().range;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.board->events()->isLoading(range); }, 2000));
    bed.board->events()->reset();
    bed.state().setBoardVisible(false);
    settlePage();
}

// With the drawer covering the board, the plan is read only once a token is had. None to be had
// for the account still signed in: the note says the data may be incomplete though no range read
// failed, and nothing is read. Signed out meanwhile, the note is left as it was.
TEST(TaskCalendarPage, NoAccessTokenReachesTheReviewsCoverageNote)
{
    bool hold = true;
    int asked = 0;
    const auto token = [&]() -> QCoro::Task<QString> {
        ++asked;
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        throw std::runtime_error("refresh failed");
    };
    CalendarOnlyBed bed(std::nullopt, token);
    coverBoard(bed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 2000));
    calendar::CalendarDayReviewModel *review = bed.board->dayReviewModel();
    const QUuid refreshID = bed.board->model().refreshID();
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->coverage() == Strings::App::calendarDataMayBeIncomplete(); }, 2000))
        << review->coverage().value_or(QString()).toStdString();
    EXPECT_FALSE(bed.board->events()->hasFailed(bed.board->model().currentPeriod().range));
    EXPECT_EQ(bed.board->model().refreshID(), refreshID) << "nothing read without a token";
    // Later refreshes of the review keep the note until a load has its token.
    Q_EMIT bed.board->model().changed();
    settlePage();
    EXPECT_EQ(review->coverage(), Strings::App::calendarDataMayBeIncomplete());
}

TEST(TaskCalendarPage, SigningOutWhileALoadWaitsForItsTokenLeavesTheNote)
{
    bool hold = true;
    bool *signedIn = nullptr;
    int asked = 0;
    const auto token = [&]() -> QCoro::Task<QString> {
        ++asked;
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        *signedIn = false;
        throw std::runtime_error("signed out");
    };
    CalendarOnlyBed bed(std::nullopt, token);
    signedIn = &bed.signedIn;
    coverBoard(bed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 2000));
    settlePage();
    const std::optional<QString> before = bed.board->dayReviewModel()->coverage();
    ASSERT_NE(before, Strings::App::calendarDataMayBeIncomplete());
    hold = false;
    QTest::qWait(100);
    EXPECT_EQ(bed.board->dayReviewModel()->coverage(), before);
}

// A panel row carried over the board: the page floats the task's card under the pointer and lifts
// the row; Escape puts both away.
TEST(TaskCalendarPage, ACarriedPanelRowFloatsItsCardOverThePage)
{
    CalendarOnlyBed bed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.board->taskPanel()->visibleTaskIDs().size() == 2; }, 2000));
    auto *rows = bed.board->taskPanel()->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows && rows->itemWidget(rows->item(0)));
    const QString id = rows->item(0)->data(Qt::UserRole).toString();
    const QString title = id == QStringLiteral("a") ? QStringLiteral("Alpha") : QStringLiteral("Beta");
    calendar::CalendarTaskPreviewSurface *preview = bed.board->taskPreview();
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->cardVisible());

    const QPoint start = rows->visualItemRect(rows->item(0)).center();
    const QPoint over = rows->viewport()->mapFrom(bed.board, QPoint(bed.board->width() / 2, bed.board->height() / 2));
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(over), rows->viewport()->mapToGlobal(QPointF(over)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows->viewport(), &move);
    ASSERT_TRUE(preview->cardVisible());
    EXPECT_TRUE(preview->imageKey().startsWith(title + QStringLiteral("|320.0|"))) << preview->imageKey().toStdString();
    const QPoint pointer = preview->mapFromGlobal(rows->viewport()->mapToGlobal(over));
    EXPECT_EQ(preview->cardGeometry().topLeft(), pointer + QPoint(12, 12));
    EXPECT_TRUE(rows->itemWidget(rows->item(0))->graphicsEffect()) << "the carried row is lifted";

    QTest::keyClick(rows->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(preview->cardVisible());
    EXPECT_FALSE(rows->itemWidget(rows->item(0))->graphicsEffect());
}

namespace ostrel::test {
namespace {

// A window whose tasks section is a tasks page over the fake service, shown at 1100 by 700.
struct TasksWindowBed {
    TasksPage *page = nullptr;
    std::unique_ptr<WindowContent> window;

    TasksWindowBed(FakeService &service, UserDefaults &defaults, NotificationCenter &center)
    {
        WindowContent::Options options;
        options.environment.signedIn = [] { return true; };
        options.environment.defaults = &defaults;
        options.center = &center;
        options.makePage = [this, &service, &defaults](AppSection section) -> QWidget * {
            if (section != AppSection::tasks)
                return nullptr;
            page = new TasksPage(service.workspace(), &defaults);
            return page;
        };
        window = std::make_unique<WindowContent>(options);
        window->resize(1100, 700);
        window->show();
    }
};

// A finished import's list link, through the window: the tasks page shows that list, whether it
// was already on screen with another list or is made by the link.
TEST(TasksPageWidget, AnImportsListLinkOpensThatList)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("Groceries"))};
    service.rows[QStringLiteral("today")] = {};
    service.rows[QStringLiteral("3")] = {task("g", QStringLiteral("Milk"))};
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "the page was on screen" : "the page is made by the link");
        TasksWindowBed bed(service, defaults, center);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
        WindowContent &window = *bed.window;
        TasksPage *&page = bed.page;
        if (shownFirst) {
            window.state().switchSection(AppSection::tasks);
            settlePage();
            ASSERT_TRUE(page);
            page->model().select(TasksPageModel::ListSelection::today());
            settlePage();
            window.state().switchSection(AppSection::meetings);
            settlePage();
        }
        WindowState::ImportDestination destination;
        destination.kind = WindowState::ImportDestination::Kind::taskList;
        destination.listID = 3;
        window.state().openImportDestination(destination);
        settlePage();
        ASSERT_TRUE(page);
        EXPECT_EQ(window.state().displayedAppSection(), AppSection::tasks);
        ASSERT_TRUE(page->model().selection());
        EXPECT_EQ(*page->model().selection(), TasksPageModel::ListSelection::list(3));
        // Taken once: going to Today afterwards is not undone by the link.
        page->model().select(TasksPageModel::ListSelection::today());
        window.state().switchSection(AppSection::meetings);
        window.state().switchSection(AppSection::tasks);
        settlePage();
        EXPECT_EQ(*page->model().selection(), TasksPageModel::ListSelection::today());
    }
}

// Through the window: the list and the week each open first at the page's own widths, and
// afterwards at the widths last dragged there, across section switches and the next launch.
TEST(TasksPageWidget, TheListAndTheWeekEachKeepTheWidthsDraggedThere)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    const auto calendar = TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}};
    const QString listKey = QStringLiteral("ostrel-split-tasks-organizer-v3");
    const QString weekKey = QStringLiteral("ostrel-split-tasks-calendar-v3");
    const auto sizes = [](TasksPage *page) {
        auto *row = page->findChild<app::AppSections *>();
        return row ? row->splitter()->sizes() : QList<int>();
    };
    const auto drag = [](TasksPage *page, int sidebar, int middle) {
        QSplitter *split = page->findChild<app::AppSections *>()->splitter();
        QList<int> moved = split->sizes();
        moved[2] += moved[0] + moved[1] - sidebar - middle;
        moved[0] = sidebar;
        moved[1] = middle;
        split->setSizes(moved);
        emit split->splitterMoved(sidebar + middle, 2);
    };
    // Once the side panes stopped sliding.
    const auto settled = [](TasksPage *page, auto &&done) {
        return QTest::qWaitFor([&] {
            settlePage();
            auto *row = page->findChild<app::AppSections *>();
            return row && row->presentationAnimations() == 0 && done();
        }, 2000);
    };
    {
        TasksWindowBed bed(service, defaults, center);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
        bed.window->state().switchSection(AppSection::tasks);
        settlePage();
        ASSERT_TRUE(bed.page);
        bed.page->model().select(TasksPageModel::ListSelection::list(1));
        ASSERT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 220; })) << "first seen at the page's widths";
        EXPECT_EQ(sizes(bed.page).value(1), 300);
        drag(bed.page, 260, 380);
        EXPECT_TRUE(defaults.data(listKey).has_value());

        // The week's layout is new: the page's sidebar width, not the list's dragged one (its
        // sidebar starts hidden).
        bed.page->model().select(calendar);
        ASSERT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 0; })) << sizes(bed.page).value(0);
        bed.window->state().toggleSidebar();
        ASSERT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 220; })) << sizes(bed.page).value(0);
        drag(bed.page, 240, sizes(bed.page).value(1));
        EXPECT_TRUE(defaults.data(weekKey).has_value());

        // Another section and back: each layout comes back as it was left.
        bed.window->state().switchSection(AppSection::meetings);
        settlePage();
        bed.window->state().switchSection(AppSection::tasks);
        bed.page->model().select(TasksPageModel::ListSelection::list(1));
        EXPECT_TRUE(settled(bed.page, [&] { return sizes(bed.page).mid(0, 2) == QList<int>({260, 380}); })) << sizes(bed.page).value(0);
        bed.page->model().select(calendar);
        EXPECT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 240; })) << sizes(bed.page).value(0);
        bed.page->model().select(TasksPageModel::ListSelection::list(1));
        settlePage();
    }
    // The next launch opens the list where it was dragged, not at the first widths.
    TasksWindowBed again(service, defaults, center);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window.get()));
    again.window->state().switchSection(AppSection::tasks);
    settlePage();
    ASSERT_TRUE(again.page);
    again.page->model().select(TasksPageModel::ListSelection::list(1));
    EXPECT_TRUE(settled(again.page, [&] { return sizes(again.page).mid(0, 2) == QList<int>({260, 380}); }))
        << sizes(again.page).value(0) << " " << sizes(again.page).value(1);
}

// The window's sidebar command (F9, the toolbar's button) slides the page's sidebar away and
// back, and a sidebar dragged shut is the window's state too. The week keeps a state of its own,
// hidden at first, and shows an open task's detail beside it only while its sidebar is hidden.
TEST(TasksPageWidget, TheWindowsSidebarCommandHidesAndShowsTheSidebarOfTheListAndOfTheWeek)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    const auto calendar = TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}};
    TasksWindowBed bed(service, defaults, center);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
    WindowState &state = bed.window->state();
    state.switchSection(AppSection::tasks);
    settlePage();
    ASSERT_TRUE(bed.page);
    TasksPage &page = *bed.page;
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    const std::size_t entries = state.history().stack().size();
    auto *row = page.findChild<app::AppSections *>();
    ASSERT_TRUE(row);
    const auto settled = [row] {
        return QTest::qWaitFor([row] {
            settlePage();
            return row->presentationAnimations() == 0;
        }, 2000);
    };
    const auto dragShut = [row](int pane) {
        QList<int> moved = row->splitter()->sizes();
        moved[1] += moved[pane];
        moved[pane] = 0;
        row->splitter()->setSizes(moved);
        emit row->splitter()->splitterMoved(pane == 0 ? 0 : moved[0] + moved[1], pane == 0 ? 1 : 2);
        settlePage();
    };
    // A pane is out when it is neither hidden nor dragged to nothing.
    const auto shown = [row](int pane) {
        return (pane == 0 ? row->sidebarShown() : row->inspectorShown()) && row->splitter()->sizes().value(pane) > 0;
    };
    ASSERT_TRUE(settled());
    ASSERT_TRUE(shown(0));

    state.toggleSidebar();
    EXPECT_GT(row->presentationAnimations(), 0) << "the sidebar slides away";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::tasks));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));

    dragShut(0);
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::tasks)) << "dragged shut";
    bed.window->resize(1150, 700);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0)) << "and kept shut when the row is laid out again";
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(shown(0));

    // The week: its own state, hidden at first; no detail without an open task.
    page.model().select(calendar);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(2));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));
    // A task opened there: the sidebar gives way to its detail.
    page.model().setSelectedTaskID(QStringLiteral("s"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(2));
    // The command brings the sidebar back in place of the detail; the task stays open.
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(2));
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("s")));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(2));
    // The detail dragged shut closes the task; the sidebar stays as the person left it.
    dragShut(2);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page.model().selectedTaskID());
    EXPECT_FALSE(shown(2));
    EXPECT_FALSE(shown(0));

    // The list's sidebar is where it was left, whatever the week's did; neither entered the history.
    page.model().select(TasksPageModel::ListSelection::list(1));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(state.history().stack().size(), entries);
}

// The window's show/hide command reaches the Calendar page's sources sidebar: beside the board it
// is hidden and shown (and kept so), without room the popover opens; the window's reading follows
// where the page can place it.
TEST(CalendarSectionPage, TheWindowsSidebarCommandShowsAndHidesTheSourcesSidebar)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(QStringLiteral("calendarSourcesSidebarVisible"));
    app::WindowRequests requests;
    NotificationCenter center;
    TaskCalendarPage *page = nullptr;
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    options.center = &center;
    options.makePage = [&](AppSection section) -> QWidget * {
        if (section != AppSection::calendar)
            return nullptr;
        page = qobject_cast<TaskCalendarPage *>(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
        return page;
    };
    WindowContent window(options);
    window.resize(1800, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WindowState &state = window.state();
    state.setCalendarAppEnabled(true);
    state.switchSection(AppSection::calendar);
    QTest::qWait(50);
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->calendarState()->canInline(); }, 3000));
    EXPECT_TRUE(state.calendarSidebarCanInline());
    ASSERT_TRUE(page->calendarSidebar()->isVisible());
    EXPECT_FALSE(state.sectionSidebarCollapsed(AppSection::calendar));

    state.toggleSidebar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->calendarSidebar()->isVisible(); }, 3000)) << "hidden beside the board";
    EXPECT_EQ(defaults.boolValue(QStringLiteral("calendarSourcesSidebarVisible")), false);
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::calendar));
    state.toggleSidebar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->calendarSidebar()->isVisible(); }, 3000));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("calendarSourcesSidebarVisible")), true);

    // Without room beside the board the command opens the popover.
    window.resize(1000, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->calendarState()->canInline(); }, 3000));
    EXPECT_FALSE(state.calendarSidebarCanInline());
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::calendar)) << "the popover starts closed";
    state.toggleSidebar();
    EXPECT_TRUE(page->calendarState()->compactPresentedValue());
    EXPECT_FALSE(state.sectionSidebarCollapsed(AppSection::calendar));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("calendarSourcesSidebarVisible")), true) << "the stored visibility is left alone";
}

// An event picked in quick open for an account without the Calendar section opens on the tasks
// page's calendar: the page is made by the pick, or was on screen with a list.
TEST(TasksPageWidget, AnEventPickedInQuickOpenWaitsOnTheTasksCalendar)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("today")] = {};
    OpHub::setCurrentAccountScopeProvider([] { return std::optional<QString>(QStringLiteral("server|user")); });
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "the page was on screen" : "the page is made by the pick");
        TasksWindowBed bed(service, defaults, center);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
        WindowContent &window = *bed.window;
        TasksPage *&page = bed.page;
        if (shownFirst) {
            window.state().switchSection(AppSection::tasks);
            settlePage();
        }
        QuickOpenItem item;
        item.id = QStringLiteral("srv:42");
        calendar::TaskCalendarEvent event;
        event.id = item.id;
        event.title = QStringLiteral("Design review");
        event.startDate = service.now.addingSeconds(86400);
        event.endDate = event.startDate.addingSeconds(1800);
        item.kind = QuickOpenItem::Calendar{event};
        app::openQuickOpenChoice(window.state(), item, nullptr);
        settlePage();
        ASSERT_TRUE(page);
        EXPECT_EQ(window.state().displayedAppSection(), AppSection::tasks);
        EXPECT_TRUE(window.state().tasksShowsCalendar());
        // Shown at once when the calendar is active, else waiting for it.
        const calendar::TasksCalendarModel &board = page->calendarPane()->model();
        const auto &waiting = board.searchSelection();
        EXPECT_TRUE(board.hasSearchSnapshot() || (waiting && waiting->event.id == item.id))
            << "the pick reached the tasks page's calendar";
        if (board.hasSearchSnapshot())
            EXPECT_EQ(board.anchorDate(), event.startDate);
    }
    OpHub::setCurrentAccountScopeProvider({});
}

// With the capture row open over a long list the rows still fill the column to its foot: nothing
// below them holds part of the height.
TEST(TasksPageWidget, TheRowsFillTheColumnWhileTheCaptureRowIsOpen)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("tasksShowCompleted"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("List 3"))};
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 5000; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i));
        t.listID = 3;
        if (i % 4 == 1)
            t.parentID = QStringLiteral("t%1").arg(i - 1);
        t.done = i % 13 == 0;
        tasks.push_back(t);
    }
    service.rows[QStringLiteral("3")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 720);
    page.show();
    // Shown, then the list picked and read with no pause between: the loading state gives way to rows.
    page.model().select(TasksPageModel::ListSelection::list(3));
    runTask(page.model().reads().reloadAll(true));
    page.model().quickAdd().setNewTaskTitle(QStringLiteral("Call Ann tomorrow 9am"));
    page.capture()->expand();
    QTest::qWait(100);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->isVisible());
    const int foot = rows->mapTo(&page, QPoint(0, rows->height())).y();
    EXPECT_GE(foot, page.height() - 24) << "the rows end at " << foot << " of " << page.height();
}

} // namespace
} // namespace ostrel::test

// The row menu offers the one Today entry that applies (none for a completed task) and folds a
// parent's subtasks; the fold is the only way the window has to hide them.
TEST(TasksPageWidget, RowMenuTodayEntriesAndTheSubtaskFold)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut dueSoon = task("d", QStringLiteral("Due soon"));
    dueSoon.dueAt = service.now.addingSeconds(3600);
    TaskOut finished = task("f", QStringLiteral("Finished"));
    finished.done = true;
    finished.doneAt = service.now;
    const std::vector<TaskOut> tasks = {task("p", QStringLiteral("Plan")), task("k", QStringLiteral("Kick off"), QStringLiteral("p")),
                                        dueSoon, finished};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    page.model().setShowCompleted(true);
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return rows->item(i);
        }
        return nullptr;
    };
    // The menu's entries for one row; `pick` is triggered when given.
    const auto menuOf = [&](const QString &id, const QString &pick = {}) {
        rows->clearSelection();
        rows->setCurrentItem(row(id));
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->menu() && action->isVisible())
                    texts << QStringLiteral("submenu:") + action->text()
                                 + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
                if (action->isSeparator())
                    continue;
                if (action->icon().isNull())
                    texts << QStringLiteral("no icon:") + action->text();
                if (action->menu())
                    continue;
                texts << action->text();
                if (!action->isEnabled())
                    texts << action->text() + QStringLiteral(" (off)");
                if (action->text() == Strings::App::deleteText())
                    texts << QStringLiteral("delete tint:") + iconTint(action->icon()).name();
                if (action->text() == pick)
                    chosen = action;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        const QPoint at = rows->visualItemRect(row(id)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &event);
        settlePage();
        return texts;
    };
    const QString today = Strings::Tasks::addToToday();
    const QString postpone = Strings::Tasks::postponeToTomorrow();
    const QString collapse = Strings::Tasks::collapseSubtasks();
    const QString expand = Strings::Tasks::expandSubtasks();

    const QStringList plain = menuOf(QStringLiteral("k"));
    EXPECT_TRUE(plain.contains(today) && !plain.contains(postpone)) << plain.join('|').toStdString();
    const QStringList soon = menuOf(QStringLiteral("d"));
    EXPECT_TRUE(soon.contains(postpone) && !soon.contains(today)) << soon.join('|').toStdString();
    const QStringList done = menuOf(QStringLiteral("f"));
    EXPECT_FALSE(done.contains(today) || done.contains(postpone)) << done.join('|').toStdString();
    EXPECT_FALSE(plain.contains(collapse) || plain.contains(expand)) << "a task without subtasks has nothing to fold";
    EXPECT_TRUE(plain.contains(Strings::Tasks::moveToList() + QStringLiteral(" (off)")))
        << "the only list is the task's own: " << plain.join('|').toStdString();
    // Then the commands of a pick of one, under the catalogue's titles.
    for (const QString &title : {Strings::App::markAsComplete(), Strings::App::duplicate(), Strings::App::deleteText(),
                                 Strings::App::copyTasksTitle(1)})
        EXPECT_TRUE(plain.contains(title)) << title.toStdString() << " in " << plain.join('|').toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("submenu:") + Strings::App::scheduleEllipsis()));
    EXPECT_TRUE(plain.contains(QStringLiteral("submenu:") + Strings::App::setPriority()));
    EXPECT_TRUE(done.contains(Strings::App::markAsIncomplete()));
    // Every entry has its icon, and Delete's is the destructive red.
    for (const QStringList &entries : {plain, soon, done}) {
        for (const QString &entry : entries) {
            EXPECT_FALSE(entry.startsWith(QStringLiteral("no icon:"))) << entry.toStdString();
            if (entry.startsWith(QStringLiteral("delete tint:"))) {
                const QColor tint(entry.mid(QStringLiteral("delete tint:").size()));
                EXPECT_GT(tint.red(), tint.green() + 60) << entry.toStdString();
                EXPECT_GT(tint.red(), tint.blue() + 60) << entry.toStdString();
            }
        }
        EXPECT_EQ(entries.filter(QStringLiteral("delete tint:")).size(), 1) << entries.join('|').toStdString();
    }

    ASSERT_TRUE(menuOf(QStringLiteral("p"), collapse).contains(collapse));
    EXPECT_TRUE(row(QStringLiteral("p")));
    EXPECT_FALSE(row(QStringLiteral("k"))) << "the subtask is folded away";
    ASSERT_TRUE(menuOf(QStringLiteral("p"), expand).contains(expand));
    EXPECT_TRUE(row(QStringLiteral("k")));

    // A pick of two: a right-click on one of them acts on both and keeps the pick; on another row
    // the pick becomes that row alone.
    const auto pickedMenuOf = [&](const QString &id) {
        QStringList texts;
        QTimer::singleShot(0, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    texts << action->text();
                menu->close();
            }
        });
        const QPoint at = rows->visualItemRect(row(id)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &event);
        settlePage();
        return texts;
    };
    rows->clearSelection();
    row(QStringLiteral("d"))->setSelected(true);
    row(QStringLiteral("f"))->setSelected(true);
    const QStringList both = pickedMenuOf(QStringLiteral("f"));
    EXPECT_TRUE(both.contains(Strings::App::copyTasksTitle(2))) << both.join('|').toStdString();
    EXPECT_FALSE(both.contains(today) || both.contains(postpone)) << "no single row's own entries";
    EXPECT_TRUE(row(QStringLiteral("d"))->isSelected() && row(QStringLiteral("f"))->isSelected());
    const QStringList alone = pickedMenuOf(QStringLiteral("p"));
    EXPECT_TRUE(alone.contains(Strings::App::copyTasksTitle(1))) << alone.join('|').toStdString();
    EXPECT_TRUE(row(QStringLiteral("p"))->isSelected());
    EXPECT_FALSE(row(QStringLiteral("d"))->isSelected() || row(QStringLiteral("f"))->isSelected());

    // A search unfolds everything and offers no fold.
    page.model().setCollapsed(QStringLiteral("p"), true);
    page.model().setSearchText(QStringLiteral("Plan"));
    settlePage();
    EXPECT_FALSE(page.model().offersSubtaskFold(QStringLiteral("p")));
}

// Section headers: the overdue one counts its tasks; a meeting's says what a click does.
TEST(TasksPageSpec, SectionHeadersCountAndExplain)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                         list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.reads().readLists(true));
    std::vector<TaskOut> today;
    for (const char *id : {"o1", "o2"}) {
        TaskOut t = task(QString::fromLatin1(id));
        t.dueAt = bed.service.now.addingSeconds(-3 * 86400);
        today.push_back(t);
    }
    bed.service.rows[QStringLiteral("today")] = today;
    bed.model.select(TasksPageModel::ListSelection::today());
    runTask(bed.model.reads().reloadAll(true));
    const auto headerTitle = [&](const QString &name) -> std::optional<TaskColumnRow> {
        for (const TaskColumnRow &row : bed.spec().rows)
            if (row.objectName == name)
                return row;
        return std::nullopt;
    };
    EXPECT_EQ(bed.spec().sortHelp, QStringLiteral("Sort tasks \u00B7 Manual order"));
    bed.model.setSort(TaskListSort::priority);
    EXPECT_EQ(bed.spec().sortHelp, QStringLiteral("Sort tasks \u00B7 Priority \u00B7 highest first"));
    bed.model.setSort(TaskListSort::manual);
    ASSERT_TRUE(headerTitle(QStringLiteral("tasks.section.overdue")));
    EXPECT_EQ(headerTitle(QStringLiteral("tasks.section.overdue"))->title, QStringLiteral("Overdue \u00B7 2"));

    TaskOut item = task("m1", QStringLiteral("Send notes"));
    item.listID = 2;
    item.meetingID = QStringLiteral("meet");
    item.meetingTitle = QStringLiteral("Standup");
    bed.service.rows[QStringLiteral("2")] = {item};
    bed.model.select(TasksPageModel::ListSelection::list(2));
    runTask(bed.model.reads().reloadAll(true));
    const QString name = QStringLiteral("tasks.section.meeting.meet");
    ASSERT_TRUE(headerTitle(name));
    EXPECT_EQ(headerTitle(name)->help, Strings::Tasks::hideThisMeetingsTasks());
    EXPECT_EQ(headerTitle(name)->meetingID, std::optional<QString>(QStringLiteral("meet")));
    bed.model.setMeetingCollapsed(QStringLiteral("meet"), true);
    EXPECT_EQ(headerTitle(name)->help, Strings::Tasks::showThisMeetingsTasks());
    bed.model.setSearchText(QStringLiteral("Send"));
    EXPECT_EQ(headerTitle(name)->help, Strings::Tasks::hideThisMeetingsTasks()) << "a search unfolds the group";
}

// A list row's second line: list, repeat, due, starts in that order, no schedule entry (the list
// offers none) and no tags; only the due entry is the one an overdue task colours, from its due moment.
TEST(TasksPageSpec, ARowsSecondLineHoldsRepeatDueAndStartsInTurn)
{
    const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
    const Date now = calendar::testing::at(cal, 2026, 6, 10, 12);
    struct Case {
        const char *what;
        std::optional<Date> due;
        bool done;
        std::optional<Date> deferUntil;
        bool daily;
        QStringList meta;  // with "~" for the repeat entry's description
        std::optional<int> repeatEntry, dueEntry;
        bool overdue;
    };
    using calendar::testing::at;
    const std::vector<Case> cases = {
        {"nothing to say: no line", {}, false, {}, false, {}, {}, {}, false},
        {"due yesterday, open", at(cal, 2026, 6, 9, 23, 59), false, {}, false, {QStringLiteral("Due Yesterday")}, {}, 0, true},
        {"due at a time, done", at(cal, 2026, 6, 9, 10), true, {}, false, {QStringLiteral("Due Yesterday, 10:00 AM")}, {}, 0, false},
        // Red as soon as the due moment has passed, as the detail shows it, not only from tomorrow.
        {"due six hours ago, open", at(cal, 2026, 6, 10, 6), false, {}, false, {QStringLiteral("Due Today, 6:00 AM")}, {}, 0, true},
        {"due later today, open", at(cal, 2026, 6, 10, 18), false, {}, false, {QStringLiteral("Due Today, 6:00 PM")}, {}, 0, false},
        {"repeating and due", at(cal, 2026, 6, 12, 23, 59), false, {}, true,
         {QStringLiteral("~"), QStringLiteral("Due Jun 12")}, 0, 1, false},
        {"put off to later today", {}, false, at(cal, 2026, 6, 10, 16), false, {}, {}, {}, false},
        {"put off to a day", {}, false, at(cal, 2026, 6, 15), false, {QStringLiteral("Starts Jun 15")}, {}, {}, false},
        {"put off to a time", at(cal, 2026, 6, 20, 23, 59), false, at(cal, 2026, 6, 15, 9, 30), false,
         {QStringLiteral("Due Jun 20"), QStringLiteral("Starts Jun 15, 9:30 AM")}, {}, 0, false},
        {"done and put off", {}, true, at(cal, 2026, 6, 15), false, {}, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaskOut t = task("t", QStringLiteral("Water plants"));
        t.dueAt = c.due;
        t.done = c.done;
        t.deferUntil = c.deferUntil;
        t.tags = {QStringLiteral("green")};
        if (c.daily)
            t.recurrence = QStringLiteral("FREQ=DAILY");
        const TaskColumnRow row = TaskRowMaker(now, cal).make(VisibleRow{t, 0}, true);
        QStringList meta = row.meta;
        for (QString &entry : meta)
            entry.replace(QChar(0x202F), QLatin1Char(' '));
        QStringList expected = c.meta;
        if (c.repeatEntry)
            expected[*c.repeatEntry] = QuickAddParser::describe(QStringLiteral("FREQ=DAILY"));
        EXPECT_EQ(meta, expected);
        EXPECT_EQ(row.repeatEntry, c.repeatEntry);
        EXPECT_EQ(row.dueEntry, c.dueEntry);
        EXPECT_EQ(row.overdue, c.overdue);
    }
}

// A row names its list only where tasks of several lists meet: Today and under a filter.
TEST(TasksPageSpec, RowsNameTheirListUnderTodayAndFiltersOnly)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))};
    runTask(bed.model.reads().readLists(true));
    TaskOut t = task("t", QStringLiteral("Water plants"));
    t.dueAt = bed.service.now.addingSeconds(3600);
    t.tags = {QStringLiteral("green")};
    bed.service.rows[QStringLiteral("1")] = {t};
    bed.service.rows[QStringLiteral("today")] = {t};
    bed.service.rows[QStringLiteral("all")] = {t};
    const auto meta = [&] {
        for (const TaskColumnRow &row : bed.spec().rows)
            if (row.taskID == QStringLiteral("t"))
                return row.meta;
        return QStringList{QStringLiteral("<no row>")};
    };
    struct Case {
        const char *what;
        TasksPageModel::ListSelection selection;
        TaskDueWindow due;
        bool named;
    };
    const Case cases[] = {
        {"the list itself", TasksPageModel::ListSelection::list(1), TaskDueWindow::any, false},
        {"the list under a due filter", TasksPageModel::ListSelection::list(1), TaskDueWindow::today, true},
        {"Today", TasksPageModel::ListSelection::today(), TaskDueWindow::any, true},
        {"a tag", TasksPageModel::ListSelection::forTag(QStringLiteral("green")), TaskDueWindow::any, true},
        {"the calendar", TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}},
         TaskDueWindow::any, false},
    };
    for (const Case &c : cases) {
        bed.model.select(c.selection);
        runTask(bed.model.reads().reloadAll(true));
        bed.model.setDueWindow(c.due);
        EXPECT_EQ(meta().contains(QStringLiteral("Work")), c.named) << c.what << ": " << meta().join(u'|').toStdString();
    }
}

// The detail's footer links to the meeting and the note a task came from, meeting first, and a
// click asks to open that source; a task from neither has no footer.
TEST(TaskDetailActions, OriginLinksOpenTheSource)
{
    TaskOut both = task("b", QStringLiteral("Both"));
    both.meetingID = QStringLiteral("meet");
    both.noteID = QStringLiteral("note");
    both.noteTitle = QStringLiteral("Plans");
    const auto meeting = TaskDetailPane::meetingLink(both);
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->text, QStringLiteral("From Source meeting")) << "no meeting title";
    EXPECT_EQ(meeting->help, QStringLiteral("Open the meeting this task came from"));
    EXPECT_EQ(meeting->id, QStringLiteral("meet"));
    ASSERT_TRUE(TaskDetailPane::noteLink(both));
    EXPECT_EQ(TaskDetailPane::noteLink(both)->text, QStringLiteral("From Plans"));
    TaskOut titled = task("t");
    titled.meetingTitle = QStringLiteral("Standup");
    EXPECT_FALSE(TaskDetailPane::meetingLink(titled)) << "a title without an id links nowhere";

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut longTitle = task("long", QStringLiteral("Long"));
    longTitle.meetingID = QStringLiteral("meet2");
    longTitle.meetingTitle = QStringLiteral("Quarterly planning review with every department head and the regional offices");
    service.rows[QStringLiteral("1")] = {both, task("plain"), longTitle};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    auto *meetingButton = detail->findChild<QAbstractButton *>(QStringLiteral("tasks.detail.origin.meeting"));
    auto *noteButton = detail->findChild<QAbstractButton *>(QStringLiteral("tasks.detail.origin.note"));
    ASSERT_TRUE(meetingButton && noteButton);
    EXPECT_TRUE(meetingButton->isVisible() && noteButton->isVisible());
    EXPECT_EQ(noteButton->text(), QStringLiteral("From Plans"));
    QSignalSpy meetings(detail, &TaskDetailPane::openMeetingRequested);
    QSignalSpy notes(detail, &TaskDetailPane::openNoteRequested);
    QTest::mouseClick(noteButton, Qt::LeftButton);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0][0].toString(), QStringLiteral("note"));
    EXPECT_EQ(meetings.size(), 0);
    QTest::mouseClick(meetingButton, Qt::LeftButton);
    ASSERT_EQ(meetings.size(), 1);
    EXPECT_EQ(meetings[0][0].toString(), QStringLiteral("meet"));

    // A long title wraps onto a second line and is cut after it; the link is drawn in the link
    // colour.
    page.model().setSelectedTaskID(QStringLiteral("long"));
    settlePage();
    const int line = QFontMetrics(meetingButton->font()).lineSpacing();
    ASSERT_TRUE(meetingButton->hasHeightForWidth());
    EXPECT_EQ(meetingButton->heightForWidth(160), 2 * line);
    EXPECT_EQ(meetingButton->heightForWidth(4000), line);
    EXPECT_TRUE(meetingButton->text().endsWith(QStringLiteral("regional offices")));
    meetingButton->resize(160, 2 * line);
    const QImage drawn = meetingButton->grab().toImage();
    const QColor link = SystemColors::color(SystemColor::link, Environment::appearance(meetingButton));
    bool inked = false;
    for (int y = 0; y < drawn.height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            inked = c.alpha() > 200 && std::abs(c.red() - link.red()) < 12 && std::abs(c.green() - link.green()) < 12
                    && std::abs(c.blue() - link.blue()) < 12;
        }
    EXPECT_TRUE(inked) << "no pixel in the link colour";

    page.model().setSelectedTaskID(QStringLiteral("plain"));
    settlePage();
    EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("ostrel.task.context.footer"))->isVisible());
}

// The column's quiet state shows why it is empty, and its button does what it says.
TEST(TasksPageWidget, TheEmptyColumnsButtonClearsTheSearch)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *empty = page.findChild<QuietStateView *>(QStringLiteral("tasks.empty"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("tasks.search"));
    ASSERT_TRUE(empty && search);
    EXPECT_FALSE(empty->isVisible());
    search->setText(QStringLiteral("zz"));
    QTest::qWait(50);
    settlePage();
    ASSERT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No matching tasks"));
    EXPECT_LT(empty->geometry().top(), empty->parentWidget()->height() / 2) << "the quiet state sits at the column's top";
    auto *action = empty->findChild<StyledButton *>(QStringLiteral("tasks.empty.action"));
    ASSERT_TRUE(action && action->isVisible());
    EXPECT_EQ(action->title(), QStringLiteral("Clear search"));
    EXPECT_GT(action->width(), 20) << "a button one can click";
    QTest::mouseClick(action, Qt::LeftButton);
    QTest::qWait(50);
    settlePage();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(empty->isVisible());
}

// The notice is a card over the page's bottom-trailing corner (20 points in, 18 up): the rows
// fill their column under it, and a widget shown or hidden in the column does not move it. Its
// close control dismisses it.
TEST(TasksPageWidget, TheNoticeIsACardInThePagesBottomTrailingCorner)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    TasksPageModel::TaskToast toast;
    toast.text = QStringLiteral("Done");
    toast.symbol = QStringLiteral("checkmark.circle.fill");
    page.model().commands().showToast(toast);
    settlePage();
    auto *notice = page.findChild<QWidget *>(QStringLiteral("tasks.toast"));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(notice && rows && notice->isVisible() && rows->isVisible());
    EXPECT_EQ(notice->parentWidget(), &page);
    const QRect card = notice->geometry();
    EXPECT_EQ(card.right() + 1, page.width() - 20) << "20 points from the trailing edge";
    EXPECT_EQ(card.bottom() + 1, page.height() - 18) << "18 points above the foot";
    EXPECT_LE(card.width(), NotificationCard::kWidth);
    EXPECT_LT(card.width(), page.width() / 2) << "a card, not a bar across the page";
    const QWidget *column = rows->parentWidget();
    const int margin = column->layout()->contentsMargins().bottom();
    EXPECT_GE(rows->geometry().bottom(), column->height() - margin - 2) << "the rows reach the column's foot";
    auto *icon = page.findChild<QLabel *>(QStringLiteral("tasks.toast.icon"));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isVisible() && !icon->pixmap().isNull()) << "the notice shows its symbol before the text";
    auto *status = page.findChild<QWidget *>(QStringLiteral("tasks.list.sessionStatus"));
    ASSERT_TRUE(status);
    status->show();
    settlePage();
    EXPECT_EQ(notice->geometry(), card);
    status->hide();
    settlePage();
    EXPECT_EQ(notice->geometry(), card);
    // The page grows: the card keeps its corner.
    page.resize(1100, 700);
    settlePage();
    EXPECT_EQ(notice->geometry().right() + 1, page.width() - 20);
    EXPECT_EQ(notice->geometry().bottom() + 1, page.height() - 18);
    auto *close = page.findChild<QAbstractButton *>(QStringLiteral("tasks.toast.close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    settlePage();
    EXPECT_FALSE(page.model().commands().toast());
    EXPECT_FALSE(notice->isVisible());
}

// A sign-out or sign-in while another section is on screen: the notice of the account before does
// not come back with the page.
TEST(TasksPageWidget, AnAccountChangeTakesTheNoticeOfThePreviousAccountAway)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    TasksPageModel::TaskToast toast;
    toast.text = QStringLiteral("Added to Work");
    toast.taskID = QStringLiteral("a");
    page.model().commands().showToast(toast);
    settlePage();
    auto *notice = page.findChild<QWidget *>(QStringLiteral("tasks.toast"));
    ASSERT_TRUE(notice && notice->isVisible());
    page.hide();
    settlePage();
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"), nullptr, {});
    settlePage();
    page.show();
    settlePage();
    EXPECT_FALSE(page.model().commands().toast());
    EXPECT_FALSE(notice->isVisible());
    // Another notice after the change shows as ever.
    page.model().commands().showToast(toast);
    settlePage();
    EXPECT_TRUE(notice->isVisible());
}

// Completing the last task of Today empties it: its quiet state shows at the top and the notice,
// with the Undo a person is about to click, stays in the page's corner.
TEST(TasksPageWidget, TheNoticeStaysInItsCornerWhenCompletingEmptiesTheList)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut due = task("a", QStringLiteral("Alpha"));
    due.dueAt = service.now;
    service.rows[QStringLiteral("today")] = {due};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::today());
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *notice = page.findChild<QWidget *>(QStringLiteral("tasks.toast"));
    auto *empty = page.findChild<QuietStateView *>(QStringLiteral("tasks.empty"));
    ASSERT_TRUE(rows && notice && empty);
    ASSERT_EQ(rows->count(), 1);
    // As the service answers once the completion reached it.
    service.rows[QStringLiteral("today")].clear();
    rows->item(0)->setCheckState(Qt::Checked);
    settlePage();
    ASSERT_TRUE(notice->isVisible()) << "the completion's notice";
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty->isVisible(); }, 3000)) << "the emptied list's quiet state";
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->geometry().bottom() + 1, page.height() - 18) << "the notice is still in the page's corner";
    EXPECT_EQ(notice->geometry().right() + 1, page.width() - 20);
    const QRect quiet(empty->mapTo(&page, QPoint(0, 0)), empty->size());
    EXPECT_LT(quiet.top(), page.height() / 2) << "the quiet state at the top";
}

// A row's "Move to list" offers the Inbox and the other lists, not its own list or From Meetings.
TEST(TasksPageWidget, ARowsMoveToListOffersTheInboxButNotItsOwnList)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                     list(2, QStringLiteral("From Meetings"), QStringLiteral("from_meetings")), list(3, QStringLiteral("Work")),
                     list(4, QStringLiteral("Home"))};
    TaskOut work = task("w", QStringLiteral("Write"));
    work.listID = 3;
    service.rows[QStringLiteral("3")] = {work};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(3));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->count() == 1);
    rows->setCurrentItem(rows->item(0));
    QStringList targets;
    bool found = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            if (action->menu() && action->text() == Strings::Tasks::moveToList()) {
                found = true;
                for (QAction *item : action->menu()->actions())
                    targets << item->text();
            }
        menu->close();
    });
    const QPoint at = rows->visualItemRect(rows->item(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
    QApplication::sendEvent(rows->viewport(), &event);
    settlePage();
    ASSERT_TRUE(found);
    EXPECT_EQ(targets, (QStringList{QStringLiteral("Inbox"), QStringLiteral("Home")}));
}

// Return in the detail's title sends the trimmed title once and goes on to the notes.
TEST(TaskDetailActions, ReturnInTheTitleSendsItAndMovesToTheNotes)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("t", QStringLiteral("Old"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("t"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    auto *title = detail->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    title->setFocus();
    title->setText(QStringLiteral("  New name  "));
    QTest::keyClick(title, Qt::Key_Return);
    settlePage();
    EXPECT_EQ(service.sent.count(QStringLiteral("patch t {\"title\":\"New name\"}")), 1) << service.sent.join('\n').toStdString();
    EXPECT_FALSE(title->hasFocus());
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && (focused == detail->notesEditor() || detail->notesEditor()->isAncestorOf(focused)))
        << (focused ? focused->metaObject()->className() : "no focus");
}

// The detail's insert menu offers the editor's block tools, then a template; each choice is a
// new one-shot command, so the same tool chosen twice inserts twice.
TEST(TaskDetailActions, TheInsertMenuSendsBlockCommands)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("t", QStringLiteral("Write up")), task("u", QStringLiteral("Other"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("t"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    const std::vector<Command> commands = detail->insertMenu()->commands();
    QStringList titles, ids;
    const Command *table = nullptr;
    for (const Command &command : commands) {
        titles << (command.separator ? QStringLiteral("-") : command.title);
        ids << command.id;
        if (command.title == Strings::Notes::table())
            table = &command;
    }
    ASSERT_EQ(titles.size(), 13) << titles.join('|').toStdString();
    EXPECT_EQ(titles.first(), Strings::Notes::heading());
    EXPECT_EQ(ids.mid(0, 11), QStringList({"heading", "bulletList", "numberedList", "checklist", "quote", "code", "divider", "table",
                                           "image", "pdf", "audio"}));
    EXPECT_EQ(titles.mid(11), QStringList({QStringLiteral("-"), QStringLiteral("Generate a template\u2026")}));
    EXPECT_EQ(ids.last(), QStringLiteral("Generate a template\u2026"));
    ASSERT_TRUE(table);
    EXPECT_FALSE(detail->editorCommand());
    table->action();
    ASSERT_TRUE(detail->editorCommand());
    EXPECT_EQ(detail->editorCommand()->name, QStringLiteral("table"));
    const QUuid first = detail->editorCommand()->id;
    table->action();
    EXPECT_NE(detail->editorCommand()->id, first);
    EXPECT_TRUE(service.sent.isEmpty()) << "inserting changes no task by itself";
    page.model().setSelectedTaskID(QStringLiteral("u"));
    settlePage();
    EXPECT_FALSE(detail->editorCommand()) << "another task's editor gets no old command";
}

// An event's details on the Calendar page take notes for a recordable event, open the meeting
// the service has tied to it among the upcoming meetings and plan its series' follow-ups; each
// closes the details first.
TEST(TaskCalendarPage, EventDetailsTakeNotesAndPlanFollowUps)
{
    auto *board = new calendar::CalendarPage(boardEnvironment());
    UserDefaults &defaults = UserDefaults::standard();
    FakeService service;
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    std::vector<QString> notesFor;
    std::vector<std::pair<QString, QString>> followUps;
    bool canTake = false;
    calendar::CalendarPage::EventMeetingActions meeting;
    meeting.takeNotes = [&](const calendar::TaskCalendarEvent &event) { notesFor.push_back(event.id); };
    meeting.canTakeNotes = [&] { return canTake; };
    meeting.planFollowUps = [&](const QString &series, const QString &title) { followUps.emplace_back(series, title); };
    std::vector<UpcomingEvent> opened;
    meeting.openScheduledMeeting = [&](const UpcomingEvent &event) { opened.push_back(event); };
    board->setEventMeetingActions(meeting);

    calendar::TaskCalendarEvent local;
    local.id = QStringLiteral("mac:1:0.0");
    local.macEventID = QStringLiteral("1");
    local.title = QStringLiteral("Standup");
    local.startDate = Date::now().addingSeconds(3600);
    local.endDate = local.startDate.addingSeconds(1800);
    // A replaced or closed panel is deleted later: only a live one counts.
    const auto details = [&]() -> QWidget * {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return board->findChild<calendar::TaskCalendarEventDetails *>();
    };
    board->openEvent(local);
    settlePage();
    ASSERT_TRUE(details());
    auto *take = details()->findChild<QAbstractButton *>(QStringLiteral("calendar.event.take-notes"));
    ASSERT_TRUE(take);
    EXPECT_FALSE(take->isEnabled()) << "a capture that may not start now";
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.plan-followups")))
        << "no meeting is known for it";
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings")));
    canTake = true;
    board->openEvent(local);
    settlePage();
    ASSERT_TRUE(details());
    take = details()->findChild<QAbstractButton *>(QStringLiteral("calendar.event.take-notes"));
    ASSERT_TRUE(take && take->isEnabled());
    take->click();
    QTest::qWait(20);
    settlePage();
    EXPECT_EQ(notesFor, std::vector<QString>{QStringLiteral("mac:1:0.0")});
    EXPECT_FALSE(details()) << "the details closed first";

    calendar::TaskCalendarEvent tied = local;
    tied.id = QStringLiteral("svc:9");
    tied.macEventID.reset();
    tied.title = QStringLiteral("Review");
    const QUuid series = QUuid::createUuid();
    const QUuid occurrence = QUuid::createUuid();
    tied.meetingIdentity = CalendarMeetingIdentity{occurrence, series, CalendarMeetingIdentity::Resolution::resolved};
    board->openEvent(tied);
    settlePage();
    ASSERT_TRUE(details());
    auto *open = details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings"));
    ASSERT_TRUE(open) << "a meeting is scheduled for it";
    open->click();
    QTest::qWait(20);
    settlePage();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].occurrenceID, occurrence);
    EXPECT_EQ(opened[0].title, QStringLiteral("Review"));
    EXPECT_FALSE(details()) << "the details closed first";
    board->openEvent(tied);
    settlePage();
    ASSERT_TRUE(details());
    auto *plan = details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.plan-followups"));
    ASSERT_TRUE(plan);
    plan->click();
    QTest::qWait(20);
    settlePage();
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_EQ(followUps[0], std::make_pair(series.toString(QUuid::WithoutBraces), QStringLiteral("Review")));

    tied.meetingIdentity->resolution = CalendarMeetingIdentity::Resolution::provisional;
    board->openEvent(tied);
    settlePage();
    ASSERT_TRUE(details());
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.plan-followups")))
        << "a tie the service has not settled plans nothing";
    EXPECT_FALSE(details()->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings")));
}

// A search hit of the signed-in account on the day the calendar shows opens its details without a
// click; closing them ends the hit, and a hit of another account opens nothing.
TEST(TaskCalendarPage, ASearchHitOnTheShownDayOpensItsDetails)
{
    auto *board = new calendar::CalendarPage(boardEnvironment());
    UserDefaults &defaults = UserDefaults::standard();
    FakeService service;
    CalendarPageState::Environment environment;
    environment.defaults = &defaults;
    environment.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    TaskCalendarPage page(service.workspace(), board, std::move(environment));
    page.resize(1700, 800);
    page.show();
    settlePage();
    const auto details = [&]() -> QWidget * {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return board->findChild<calendar::TaskCalendarEventDetails *>();
    };
    calendar::TaskCalendarEvent found;
    found.id = QStringLiteral("svc:12");
    found.title = QStringLiteral("Budget review");
    found.startDate = Date::now().addingSeconds(2 * 86400);
    found.endDate = found.startDate.addingSeconds(3600);
    calendar::TasksCalendarModel &model = board->model();
    model.setHostActive(true);
    model.setAppActive(true);
    model.setAnchorDate(found.startDate);

    model.setSearchSnapshot(calendar::CalendarSearchSelection{QUuid::createUuid(), found, QStringLiteral("another")});
    settlePage();
    EXPECT_FALSE(details()) << "another account's hit";

    model.setSearchSnapshot(calendar::CalendarSearchSelection{QUuid::createUuid(), found, QStringLiteral("scope")});
    settlePage();
    ASSERT_TRUE(details());
    EXPECT_EQ(details()->findChild<QLabel *>(QStringLiteral("calendar.event.title"))->text(), QStringLiteral("Budget review"));
    details()->findChild<QAbstractButton *>(QStringLiteral("calendar.event.close"))->click();
    settlePage();
    EXPECT_FALSE(details());
    EXPECT_FALSE(model.hasSearchSnapshot()) << "closing the details ends the hit";
}

// A meeting group's header offers "Open meeting" in its menu and as a button at its trailing
// end; a task row keeps its own menu, and a group without a meeting has no button.
TEST(TasksPageWidget, AMeetingHeaderOffersToOpenItsMeeting)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    TaskOut item = task("m1", QStringLiteral("Send notes"));
    item.listID = 2;
    item.meetingID = QStringLiteral("meet");
    item.meetingTitle = QStringLiteral("Standup");
    service.rows[QStringLiteral("2")] = {item};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(2));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->count() == 2);
    QStringList texts;
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                texts << action->text();
            menu->close();
        }
    });
    QSignalSpy opened(&page, &TasksPage::meetingRequested);
    EXPECT_TRUE(page.showMeetingHeaderMenu(rows->item(0), rows->mapToGlobal(QPoint(10, 10))));
    EXPECT_EQ(texts, QStringList{Strings::Tasks::openMeeting()});
    EXPECT_FALSE(page.showMeetingHeaderMenu(rows->item(1), rows->mapToGlobal(QPoint(10, 10)))) << "a task row";

    // The header's button opens the meeting and leaves the group open, twice over.
    opened.clear();
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerMeetingRole).toInt(), 2);
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerExpandedRole), QVariant(true));
    const QPoint button = TaskRowDelegate::openMeetingRect(QRectF(rows->visualItemRect(rows->item(0)))).center().toPoint();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, button);
        settlePage();
    }
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("meet"));
    EXPECT_EQ(rows->count(), 2) << "the group stays open";

    // Elsewhere on the header a click folds the group; its chevron follows.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).topLeft() + QPoint(40, 20));
    settlePage();
    EXPECT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerExpandedRole), QVariant(false));
    EXPECT_EQ(opened.size(), 2);

    // Tasks with no meeting gather under "Other tasks", whose header has no button.
    TaskOut loose = task("m2", QStringLiteral("Loose end"));
    loose.listID = 2;
    service.rows[QStringLiteral("2")] = {loose};
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    ASSERT_GE(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->text(), Strings::Tasks::otherTasks());
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerMeetingRole).toInt(), 1);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      TaskRowDelegate::openMeetingRect(QRectF(rows->visualItemRect(rows->item(0)))).center().toPoint());
    settlePage();
    EXPECT_EQ(opened.size(), 2);
}
