// The tasks page's parts on their own: the sidebar over a page model, the detail's column and the
// column's title.

#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Tasks/DetailColumn.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TasksSidebar.h"
#include "OstrelKit/Strings/Strings.h"
#include "TasksPageViewBed.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

TasksSidebarRow sidebarRow(TasksSidebarRow::Kind kind, const QString &title, const QString &objectName)
{
    TasksSidebarRow row;
    row.kind = kind;
    row.title = title;
    row.objectName = objectName;
    row.editable = kind == TasksSidebarRow::Kind::list || kind == TasksSidebarRow::Kind::tag;
    return row;
}

std::vector<TasksSidebarRow> todayListAndTags()
{
    TasksSidebarRow today = sidebarRow(TasksSidebarRow::Kind::today, QStringLiteral("Today"), QStringLiteral("tasks.sidebar.today"));
    today.selected = true;
    TasksSidebarRow work = sidebarRow(TasksSidebarRow::Kind::list, QStringLiteral("Work"), QStringLiteral("tasks.sidebar.list.7"));
    work.listID = 7;
    work.reorders = true;
    TasksSidebarRow zed = sidebarRow(TasksSidebarRow::Kind::tag, QStringLiteral("zed"), QStringLiteral("tasks.sidebar.tag.zed"));
    zed.tag = QStringLiteral("zed");
    zed.reorders = true;
    TasksSidebarRow home = sidebarRow(TasksSidebarRow::Kind::tag, QStringLiteral("home"), QStringLiteral("tasks.sidebar.tag.home"));
    home.tag = QStringLiteral("home");
    home.reorders = true;
    return {today, work, zed, home};
}

QListWidgetItem *sidebarItemNamed(QListWidget &list, const QString &objectName)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->data(TaskItemRole::objectName).toString() == objectName)
            return list.item(i);
    return nullptr;
}

} // namespace

// The sidebar shows the rows it is given, keeps its items while the rows stay the same, names its
// tags in the order shown, and a click on a list picks that list in the page model.
TEST(TasksSidebarPart, ShowsItsRowsAndPicksAListInTheModel)
{
    ViewBed bed;
    TasksSidebar sidebar(&bed.model, &bed.defaults, nullptr);
    sidebar.resize(240, 400);
    sidebar.show();
    const std::vector<TasksSidebarRow> rows = todayListAndTags();
    sidebar.render(rows);
    ASSERT_EQ(sidebar.count(), 4);
    EXPECT_EQ(sidebar.tags(), QStringList({QStringLiteral("zed"), QStringLiteral("home")}));
    QListWidgetItem *today = sidebarItemNamed(sidebar, QStringLiteral("tasks.sidebar.today"));
    ASSERT_TRUE(today);
    EXPECT_TRUE(today->isSelected());
    EXPECT_EQ(sidebar.currentItem(), today) << "the keyboard starts from the place shown";

    QListWidgetItem *work = sidebarItemNamed(sidebar, QStringLiteral("tasks.sidebar.list.7"));
    sidebar.render(rows);
    EXPECT_EQ(sidebarItemNamed(sidebar, QStringLiteral("tasks.sidebar.list.7")), work) << "the same rows are not drawn anew";
    std::vector<TasksSidebarRow> renamed = rows;
    renamed[1].title = QStringLiteral("Office");
    sidebar.render(renamed);
    work = sidebarItemNamed(sidebar, QStringLiteral("tasks.sidebar.list.7"));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Office"));

    const QRect at = sidebar.visualItemRect(work);
    QTest::mouseClick(sidebar.viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_TRUE(bed.model.selection());
    EXPECT_EQ(*bed.model.selection(), TasksPageModel::ListSelection::list(7));
}

// A row without a menu (Today, a header) fills none; a tag's menu renames and deletes it.
TEST(TasksSidebarPart, OnlyListsAndTagsHaveAMenu)
{
    ViewBed bed;
    TasksSidebar sidebar(&bed.model, &bed.defaults, nullptr);
    sidebar.render(todayListAndTags());
    QMenu menu;
    EXPECT_FALSE(sidebar.fillMenu(&menu, sidebarItemNamed(sidebar, QStringLiteral("tasks.sidebar.today"))));
    EXPECT_FALSE(sidebar.fillMenu(&menu, nullptr));
    EXPECT_TRUE(menu.actions().isEmpty());
    ASSERT_TRUE(sidebar.fillMenu(&menu, sidebarItemNamed(sidebar, QStringLiteral("tasks.sidebar.tag.home"))));
    QStringList titles;
    for (QAction *action : menu.actions())
        if (!action->isSeparator())
            titles << action->text();
    EXPECT_TRUE(titles.contains(Strings::Common::rename())) << titles.join(',').toStdString();
    EXPECT_TRUE(titles.contains(Strings::App::deleteText())) << titles.join(',').toStdString();
}

// The detail's column is never narrower than its least width, nor than its content.
TEST(TasksPageParts, TheDetailColumnKeepsItsLeastWidthAndItsContents)
{
    DetailColumn column;
    auto *content = new QLabel(QStringLiteral("x"));
    content->setMinimumWidth(200);
    column.addWidget(content);
    EXPECT_EQ(column.minimumSizeHint().width(), 200);
    column.setLeastWidth(360);
    EXPECT_EQ(column.minimumSizeHint().width(), 360);
    content->setMinimumWidth(500);
    EXPECT_EQ(column.minimumSizeHint().width(), 500);
}

// However long the list's name, the title asks for no more width than a letter and an ellipsis.
TEST(TasksPageParts, TheColumnTitleGivesWayToTheColumn)
{
    AppSidebarHeader header(QStringLiteral("A list with a name far longer than any column is wide"), SidebarHeaderRole::collection,
                            false, nullptr, QStringLiteral("Back to Notes"), HeaderActionStyle::subtleSolid);
    QLabel plain(header.titleLabel()->text());
    plain.setFont(header.titleLabel()->font());
    EXPECT_LT(header.titleLabel()->minimumSizeHint().width(), plain.fontMetrics().horizontalAdvance(QStringLiteral("W…")) + 1);
    EXPECT_LT(header.minimumSizeHint().width(), plain.minimumSizeHint().width());
}
