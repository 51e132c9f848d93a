// The task list and the tasks sidebar read as their own rows even when assistive technology asked
// for the list before the page marked it (it listens from the start when it is on).

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowAccessibility.h"
#include "Ostrel/Tasks/TaskSidebarAccessibility.h"
#include "OstrelKit/Tasks/TaskColumnRow.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {

TEST(TaskListAccessibility, AListAskedForBeforeItWasMarkedReadsAsItsRows)
{
    QListWidget rows;
    auto *item = new QListWidgetItem(QStringLiteral("Alpha"), &rows);
    item->setData(TaskItemRole::kind, int(TaskColumnRow::Kind::task));
    item->setData(TaskItemRole::title, QStringLiteral("Alpha"));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    QListWidget sidebar;
    new QListWidgetItem(QStringLiteral("Inbox"), &sidebar);
    for (QListWidget *list : {&rows, &sidebar}) {
        QAccessibleInterface *early = QAccessible::queryAccessibleInterface(list);
        ASSERT_TRUE(early);
        EXPECT_FALSE(dynamic_cast<DesignAccessibility::ListRowsAccessible *>(early)) << "the plain list's, as the bridge makes it";
    }
    TaskRowAccessibility::attach(&rows, {});
    TaskSidebarAccessibility::attach(&sidebar, Qt::UserRole + 1, 0, [](QListWidgetItem *) {});

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_TRUE(dynamic_cast<DesignAccessibility::ListRowsAccessible *>(list));
    ASSERT_TRUE(list->child(0));
    ASSERT_EQ(list->child(0)->childCount(), 1);
    EXPECT_EQ(list->child(0)->child(0)->role(), QAccessible::CheckBox);
    EXPECT_EQ(list->child(0)->child(0)->text(QAccessible::Name), QStringLiteral("Complete Alpha"));
    EXPECT_TRUE(dynamic_cast<DesignAccessibility::ListRowsAccessible *>(QAccessible::queryAccessibleInterface(&sidebar)));
}

} // namespace ostrel::test
