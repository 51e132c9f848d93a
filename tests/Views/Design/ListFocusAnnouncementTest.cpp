// What a screen reader hears from a list whose current row moves: the focus only while the list
// has the keyboard. Runs itself again under Xvfb with an accessibility bus (the bridge is off
// elsewhere).

#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Design/OrganizerDrag.h"

#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ostrel::test {
namespace {

struct ViewCase {
    const char *name;
    std::function<QAbstractItemView *()> make;
    // Heard while the keyboard is elsewhere: Qt's own views are (the fault the guard is for).
    bool heardWithoutFocus;
    // Whether the announced child is the row itself (a tree or table counts its cells).
    bool childIsRow;
};

TEST(FocusGuardedList, AnnouncesItsCurrentRowAsTheFocusOnlyWhileItHasTheKeyboard)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("FocusGuardedList.AnnouncesItsCurrentRowAsTheFocusOnlyWhileItHasTheKeyboard");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";

    const std::vector<ViewCase> cases{
        {"guarded list view", [] { return new FocusGuardedList<QListView>; }, false, true},
        {"guarded tree view", [] { return new FocusGuardedList<QTreeView>; }, false, false},
        {"guarded table view", [] { return new FocusGuardedList<QTableView>; }, false, false},
        {"organizer list", [] { return new OrganizerDragList; }, false, true},
        {"Qt's list view", [] { return new QListView; }, true, true},
        {"Qt's tree view", [] { return new QTreeView; }, true, false},
        {"Qt's table view", [] { return new QTableView; }, true, false},
    };
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *title = new QLineEdit;
        QAbstractItemView *view = c.make();
        layout->addWidget(title);
        layout->addWidget(view);
        QStandardItemModel model;
        auto *list = qobject_cast<QListWidget *>(view);
        if (!list)
            view->setModel(&model);
        const auto fill = [&] {
            if (list)
                list->clear();
            else
                model.clear();
            for (const char *name : {"Inbox", "Work", "Home", "Errands"}) {
                if (list)
                    list->addItem(QString::fromLatin1(name));
                else
                    model.appendRow(new QStandardItem(QString::fromLatin1(name)));
            }
        };
        const auto row = [&](int at) { return view->model()->index(at, 0); };
        fill();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        title->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([title] { return title->hasFocus(); }));

        FocusAnnouncements announcements;
        int currentChanges = 0;
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, [&currentChanges] { ++currentChanges; });
        // The keyboard stays in the title field while the list is drawn anew and its row is put back.
        view->setCurrentIndex(row(1));
        fill();
        view->setCurrentIndex(row(2));
        QCoreApplication::processEvents();
        EXPECT_EQ(announcements.rowsOf(view).empty(), !c.heardWithoutFocus)
            << "heard " << announcements.rowsOf(view).size() << " focus events from a list without the keyboard";
        EXPECT_TRUE(title->hasFocus());
        // The row still becomes current and selected, and says so.
        EXPECT_EQ(view->currentIndex().row(), 2);
        EXPECT_TRUE(view->selectionModel()->isSelected(row(2)));
        EXPECT_GE(currentChanges, 2);

        // Tabbed into, the list says its current row after itself (Qt's own says only itself).
        announcements.clear();
        QTest::keyClick(title, Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->hasFocus(); }));
        QCoreApplication::processEvents();
        ASSERT_FALSE(announcements.heard().empty());
        const FocusAnnouncements::Heard last = announcements.heard().back();
        EXPECT_EQ(last.object, view);
        if (c.heardWithoutFocus)
            EXPECT_EQ(last.child, -1);
        else
            EXPECT_EQ(last.child, c.childIsRow ? 2 : currentRowAccessibleChild(view));
        EXPECT_GE(last.child, c.heardWithoutFocus ? -1 : 0);

        // With the keyboard in the list, moving the row is heard as the focus on that row.
        announcements.clear();
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(view->currentIndex().row(), 3);
        const std::vector<int> heard = announcements.rowsOf(view);
        ASSERT_FALSE(heard.empty());
        if (c.childIsRow)
            EXPECT_EQ(heard.back(), 3);
    }
}

// Tabbed into with no current row, the list makes its first row current: a screen reader hears the
// list, then that row, once (not the row, the list, and the row again).
TEST(FocusGuardedList, ARowMadeCurrentAsTheKeyboardComesInIsSaidOnceAfterTheList)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("FocusGuardedList.ARowMadeCurrentAsTheKeyboardComesInIsSaidOnceAfterTheList");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *title = new QLineEdit;
    auto *list = new FocusGuardedList<QListWidget>;
    layout->addWidget(title);
    layout->addWidget(list);
    for (const char *name : {"Inbox", "Work", "Home"})
        list->addItem(QString::fromLatin1(name));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    title->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([title] { return title->hasFocus(); }));
    ASSERT_EQ(list->currentRow(), -1);

    FocusAnnouncements announcements;
    QTest::keyClick(title, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }));
    QTest::qWait(50);
    EXPECT_EQ(list->currentRow(), 0);
    std::vector<int> heard;
    for (const FocusAnnouncements::Heard &h : announcements.heard())
        if (h.object == list)
            heard.push_back(h.child);
    EXPECT_EQ(heard, (std::vector<int>{-1, 0}));
}

struct RowsCase {
    const char *name;
    std::function<QListWidget *()> make;
    // Qt's own cell says its current row is focused whatever has the keyboard.
    bool focusedWithoutKeyboard;
};

TEST(FocusGuardedList, ItsCurrentRowSaysFocusedOnlyWhileTheListHasTheKeyboard)
{
    const std::vector<RowsCase> cases{
        {"guarded list widget", [] { return new FocusGuardedList<QListWidget>; }, false},
        {"organizer list", [] { return new OrganizerDragList; }, false},
        {"Qt's list widget", [] { return new QListWidget; }, true},
    };
    for (const RowsCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStackedWidget pages;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *field = new QLineEdit;
        QListWidget *list = c.make();
        layout->addWidget(field);
        layout->addWidget(list);
        auto *other = new QLineEdit;
        pages.addWidget(page);
        pages.addWidget(other);
        for (const char *name : {"Inbox", "Work", "Home"})
            list->addItem(QString::fromLatin1(name));
        list->item(1)->setData(Qt::AccessibleDescriptionRole, QStringLiteral("3 tasks"));
        list->setCurrentRow(1);
        pages.show();
        pages.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
        QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
        ASSERT_TRUE(rows);
        const auto current = [&] { return rows->child(1); };
        ASSERT_TRUE(current());
        EXPECT_EQ(current()->text(QAccessible::Name), QStringLiteral("Work"));
        EXPECT_EQ(current()->text(QAccessible::Description), QStringLiteral("3 tasks"));

        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }));
        EXPECT_EQ(bool(current()->state().focused), c.focusedWithoutKeyboard) << "the keyboard is in the field";

        list->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }));
        EXPECT_TRUE(current()->state().focused);
        EXPECT_EQ(rows->focusChild(), current());
        EXPECT_FALSE(rows->child(0)->state().focused);

        // Its page put away for another, whose field takes the keyboard.
        pages.setCurrentIndex(1);
        other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([other] { return other->hasFocus(); }));
        ASSERT_FALSE(list->isVisible());
        EXPECT_EQ(bool(current()->state().focused), c.focusedWithoutKeyboard) << "the list's page is hidden";
    }
}

} // namespace
} // namespace ostrel::test
