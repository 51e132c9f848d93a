// What a screen reader hears of the task list while the keyboard is elsewhere: a task opened by a
// quick add, by a link or a refill makes its row current, and only a list with the keyboard may
// announce that row as the focus. Runs itself again under Xvfb with an accessibility bus.

#include "Ostrel/Design/QuickAddField.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "TasksPageViewBed.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include <map>

namespace ostrel::test {
namespace {

TEST(TaskListFocus, TheListAnnouncesItsRowOnlyWhileItHasTheKeyboard)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("TaskListFocus.TheListAnnouncesItsRowOnlyWhileItHasTheKeyboard");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma"))};
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.queueTask = [&service, made = workspace.queueTask](TasksPageModel::NewTask t) {
        TaskOut out = made(t);
        service.rows[QStringLiteral("1")].push_back(out);
        return out;
    };
    TasksPage page(std::move(workspace), &defaults);
    page.resize(1100, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(quickAdd && rows);
    quickAdd->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([quickAdd] { return quickAdd->hasFocus(); }));

    FocusAnnouncements heard;
    // A quick-added task opens on its own row while the keyboard stays in the field.
    QTest::keyClicks(quickAdd, QStringLiteral("Delta"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 4; }));
    settlePage();
    ASSERT_EQ(page.model().selectedTaskID(), QStringLiteral("new-1"));
    // Opened from elsewhere (a link), then the list read again.
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(TaskItemRole::title).toString(), QStringLiteral("Alpha")) << "the open task's row is current";
    EXPECT_FALSE(rows->hasFocus());
    EXPECT_EQ(heard.withoutFocus(rows), 0) << "the list announced a row while the keyboard was elsewhere";

    // With the keyboard in the list, its rows are heard as they become current.
    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->hasFocus(); }));
    heard.clear();
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(rows->currentItem()->data(TaskItemRole::title).toString(), QStringLiteral("Beta"));
    const std::vector<int> announced = heard.rowsOf(rows);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), rows->currentRow());
    EXPECT_EQ(heard.withoutFocus(rows), 0);
}

// Hears as a screen reader does: a row's name is read the first time it takes the focus and kept
// until it says that its name changed.
class CachingReader {
public:
    CachingReader() : m_previous(QAccessible::installUpdateHandler(&CachingReader::hear)) { s_reading = this; }
    ~CachingReader()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_reading = nullptr;
    }
    std::vector<QString> heard;

private:
    static void hear(QAccessibleEvent *event)
    {
        QAccessibleInterface *said = s_reading ? event->accessibleInterface() : nullptr;
        if (!said)
            return;
        const QAccessible::Id id = QAccessible::uniqueId(said);
        if (event->type() == QAccessible::NameChanged)
            s_reading->m_names[id] = said->text(QAccessible::Name);
        if (event->type() != QAccessible::Focus)
            return;
        auto known = s_reading->m_names.find(id);
        if (known == s_reading->m_names.end())
            known = s_reading->m_names.emplace(id, said->text(QAccessible::Name)).first;
        s_reading->heard.push_back(known->second);
    }
    static inline CachingReader *s_reading = nullptr;
    QAccessible::UpdateHandler m_previous;
    std::map<QAccessible::Id, QString> m_names;
};

TEST(TaskListFocus, ARowIsHeardByTheTaskItNowShowsAfterACompletion)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("TaskListFocus.ARowIsHeardByTheTaskItNowShowsAfterACompletion");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma")), task("d", QStringLiteral("Delta"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto title = [rows] { return rows->currentItem() ? rows->currentItem()->data(TaskItemRole::title).toString() : QString(); };
    const auto lastHeard = [](const CachingReader &reader) { return reader.heard.empty() ? QString() : reader.heard.back(); };
    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->hasFocus(); }));
    settlePage();
    while (title() != QStringLiteral("Alpha") && rows->currentRow() > 0)
        QTest::keyClick(rows, Qt::Key_Up);
    ASSERT_EQ(title(), QStringLiteral("Alpha"));

    CachingReader reader;
    // Every row heard once, then back to Beta.
    for (int i = 0; i < 6 && title() != QStringLiteral("Delta"); ++i)
        QTest::keyClick(rows, Qt::Key_Down);
    ASSERT_EQ(title(), QStringLiteral("Delta"));
    for (int i = 0; i < 6 && title() != QStringLiteral("Beta"); ++i)
        QTest::keyClick(rows, Qt::Key_Up);
    settlePage();
    ASSERT_EQ(title(), QStringLiteral("Beta"));
    ASSERT_TRUE(lastHeard(reader).startsWith(QStringLiteral("Beta"))) << lastHeard(reader).toStdString();

    // Beta completed: Gamma takes its place, and the rows below move up one.
    QTest::keyClick(rows, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { settlePage(); return title() == QStringLiteral("Gamma"); }, 5000));
    settlePage();
    ASSERT_TRUE(rows->hasFocus());
    EXPECT_TRUE(lastHeard(reader).startsWith(QStringLiteral("Gamma"))) << "heard " << lastHeard(reader).toStdString();
    // Each row is heard by the task it now shows, not by the one it stood for when first heard.
    for (const auto &[at, shows] : {std::pair{2, "Delta"}, std::pair{1, "Gamma"}, std::pair{2, "Delta"}}) {
        rows->setCurrentRow(at);
        settlePage();
        ASSERT_EQ(title(), QString::fromLatin1(shows));
        EXPECT_TRUE(lastHeard(reader).startsWith(QString::fromLatin1(shows))) << "heard " << lastHeard(reader).toStdString() << " on " << shows;
    }
}

// What each focus event of the rows' list resolves to as a screen reader reads it: a row's name,
// or the list's own role when the event names no row there.
class FocusTargets {
public:
    explicit FocusTargets(QObject *list) : m_previous(QAccessible::installUpdateHandler(&FocusTargets::hear))
    {
        s_list = list;
        s_targets = this;
    }
    ~FocusTargets()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_targets = nullptr;
    }
    QStringList heard;

private:
    static void hear(QAccessibleEvent *event)
    {
        if (!s_targets || event->type() != QAccessible::Focus || event->object() != s_list)
            return;
        QAccessibleInterface *said = event->accessibleInterface();
        if (!said)
            return;
        s_targets->heard << (said->role() == QAccessible::List ? QStringLiteral("list") : said->text(QAccessible::Name).section(u'\n', 0, 0));
    }
    static inline FocusTargets *s_targets = nullptr;
    static inline QObject *s_list = nullptr;
    QAccessible::UpdateHandler m_previous;
};

// Today leaves completed tasks out: a row completed with Space hands the keyboard to the next row,
// which is heard at once; the list itself is not announced in between.
TEST(TaskListFocus, ARowCompletedInTodayHandsTheFocusStraightToTheNextRow)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("TaskListFocus.ARowCompletedInTodayHandsTheFocusStraightToTheNextRow");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    std::vector<TaskOut> today = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))};
    for (TaskOut &t : today)
        t.dueAt = service.now;
    service.rows[QStringLiteral("today")] = today;
    service.rows[QStringLiteral("all")] = today;
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::today());
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto title = [rows] { return rows->currentItem() ? rows->currentItem()->data(TaskItemRole::title).toString() : QString(); };
    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->hasFocus(); }));
    settlePage();
    for (int i = 0; i < 6 && title() != QStringLiteral("Beta"); ++i)
        QTest::keyClick(rows, title().isEmpty() || title() == QStringLiteral("Alpha") ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(title(), QStringLiteral("Beta"));
    settlePage();

    FocusTargets targets(rows);
    QTest::keyClick(rows, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { settlePage(); return title() == QStringLiteral("Gamma"); }, 5000));
    QTest::qWait(100);
    settlePage();
    ASSERT_TRUE(rows->hasFocus());
    EXPECT_EQ(targets.heard, QStringList({QStringLiteral("Gamma")}));

    // Undone with the key: Beta comes back above, and the list is not announced either.
    targets.heard.clear();
    QTest::keySequence(rows, QKeySequence::Undo);
    ASSERT_TRUE(QTest::qWaitFor([&] { settlePage(); return taskRow(rows, QStringLiteral("b")) != nullptr; }, 5000));
    QTest::qWait(100);
    settlePage();
    EXPECT_FALSE(targets.heard.isEmpty());
    EXPECT_FALSE(targets.heard.contains(QStringLiteral("list"))) << targets.heard.join(u',').toStdString();
}

// The sidebar drawn again while it has the keyboard (a read brings a new list) keeps its row: the
// row is not heard again. A row that changes is heard once.
TEST(TaskListFocus, TheSidebarRedrawnUnderTheKeyboardIsNotHeardAgain)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("TaskListFocus.TheSidebarRedrawnUnderTheKeyboardIsNotHeardAgain");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar && sidebar->currentItem());
    const QString today = sidebar->currentItem()->text();
    sidebar->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([sidebar] { return sidebar->hasFocus(); }));
    settlePage();

    FocusAnnouncements heard;
    service.lists.push_back(list(2, QStringLiteral("Errands"), QStringLiteral("errands")));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    ASSERT_TRUE(sidebar->findItems(QStringLiteral("Errands"), Qt::MatchStartsWith).size() == 1) << "drawn again";
    ASSERT_EQ(sidebar->currentItem()->text(), today);
    EXPECT_EQ(heard.rowsOf(sidebar), std::vector<int>{}) << "the same row heard again";

    heard.clear();
    page.model().select(TasksPageModel::ListSelection::list(2));
    settlePage();
    ASSERT_TRUE(sidebar->currentItem() && sidebar->currentItem()->text().startsWith(QStringLiteral("Errands")));
    EXPECT_EQ(heard.rowsOf(sidebar), std::vector<int>{sidebar->currentRow()});
    EXPECT_EQ(heard.withoutFocus(sidebar), 0);
}

} // namespace
} // namespace ostrel::test
