// The task panel widget: what it lists for a search and a list, and a row dragged out of it that
// reaches the drop owner with the task's transfer, or is cancelled with Escape.

#include "CalendarFakes.h"
#include "Ostrel/Calendar/CalendarTaskPanel.h"

#include "Ostrel/Design/ActionButtons.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace task_panel_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

struct Fixture {
    CalendarTaskDragContext drag;
    std::unique_ptr<CalendarTaskPanel> panel;
    Fixture()
    {
        CalendarTaskPanel::Environment env;
        env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
        env.now = [] { return at(cal, 2026, 6, 10, 12); };
        env.calendar = [] { return cal; };
        env.transfer = [](const QString &id) {
            return std::optional(CalendarTaskTransfer{id, QStringLiteral("http://127.0.0.1"), QStringLiteral("acct")});
        };
        panel = std::make_unique<CalendarTaskPanel>(env, &drag);
        TaskOut a = task(QStringLiteral("a"), std::nullopt);
        a.title = QStringLiteral("Write report");
        a.listID = 1;
        TaskOut b = task(QStringLiteral("b"), std::nullopt);
        b.title = QStringLiteral("Call bank");
        b.listID = 2;
        TaskOut done = task(QStringLiteral("c"), std::nullopt, true);
        TaskListOut work, home;
        work.id = 1;
        work.name = QStringLiteral("Work");
        home.id = 2;
        home.name = QStringLiteral("Home");
        panel->setContent({a, b, done}, {work, home}, {});
        panel->resize(300, 500);
        panel->show();
    }
};

TEST(CalendarTaskPanel, SearchAndListScope)
{
    Fixture f;
    EXPECT_EQ(f.panel->visibleTaskIDs(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.summary"))->text(), QStringLiteral("All lists \u00B7 2 tasks"));
    QTest::keyClicks(f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search")), QStringLiteral("REPORT"));
    EXPECT_EQ(f.panel->visibleTaskIDs(), QStringList{QStringLiteral("a")});
    f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"))->clear();
    f.panel->setScope({CalendarTaskScope::List{2}});
    EXPECT_EQ(f.panel->visibleTaskIDs(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(f.panel->summaryText(), QStringLiteral("Home \u00B7 1 task"));
    // The scoped list goes away: every list again.
    f.panel->setContent({}, {}, {});
    EXPECT_TRUE(std::holds_alternative<CalendarTaskScope::All>(f.panel->scope().value));
    EXPECT_TRUE(f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty"))->isVisible());
}

TEST(CalendarTaskPanel, SeriesHeaderRefreshesAndLoadingKeepsTheListBlank)
{
    Fixture f;
    f.panel->setFollowUps({}, QStringLiteral("Weekly sync"));
    f.panel->setScope({CalendarTaskScope::Series{QStringLiteral("s1")}});
    int refreshes = 0;
    f.panel->setFollowUpLoading(true, [&] { ++refreshes; });
    auto *header = f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.followups"));
    auto *refresh = f.panel->findChild<DetailActionButton *>(QStringLiteral("calendar.tasks.followups.refresh"));
    auto *empty = f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty"));
    ASSERT_TRUE(header && refresh && empty);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.followups.title"))->text(), QStringLiteral("Weekly sync"));
    // Still loading: no task is visible, yet that is not "no tasks".
    EXPECT_TRUE(f.panel->visibleTaskIDs().isEmpty());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(refresh->isVisible());
    EXPECT_TRUE(refresh->busy());

    f.panel->setFollowUpLoading(false, [&] { ++refreshes; });
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(refresh->busy());
    refresh->click();
    EXPECT_EQ(refreshes, 1);

    // No refresh action: only the close control; it shows every task.
    f.panel->setFollowUpLoading(false, {});
    EXPECT_FALSE(refresh->isVisible());
    f.panel->findChild<DetailActionButton *>(QStringLiteral("calendar.tasks.followups.close"))->click();
    EXPECT_TRUE(std::holds_alternative<CalendarTaskScope::All>(f.panel->scope().value));
    EXPECT_FALSE(header->isVisible());
}

TEST(CalendarTaskPanel, DraggedRowReachesTheDropOwner)
{
    Fixture f;
    std::vector<CalendarTaskTransfer> dropped;
    f.drag.claimDrop(QUuid::createUuid(), [&](const CalendarTaskTransfer &t, QPointF) { dropped.push_back(t); });
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    const QPoint start = rows->visualItemRect(rows->item(0)).center();
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 30)), rows->viewport()->mapToGlobal(QPointF(start + QPoint(40, 30))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows->viewport(), &move);
    ASSERT_TRUE(f.drag.transfer());
    EXPECT_EQ(f.drag.transfer()->taskID, QStringLiteral("a"));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(40, 30));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].taskID, QStringLiteral("a"));
    EXPECT_FALSE(f.drag.transfer());

    // Escape cancels: nothing dropped.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QApplication::sendEvent(rows->viewport(), &move);
    QTest::keyClick(rows->viewport(), Qt::Key_Escape);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(40, 30));
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_FALSE(f.drag.transfer());
}

} // namespace task_panel_test
