// The task panel widget: what it lists for a search and a list, what one row shows and how it
// answers the pointer, and a row dragged out of it that reaches the drop owner with the task's
// transfer, or is cancelled with Escape.

#include "CalendarFakes.h"
#include "Ostrel/Calendar/CalendarTaskPanel.h"
#include "Ostrel/Design/RowChrome.h"

#include "Ostrel/Design/ActionButtons.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>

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

TEST(CalendarTaskPanel, RowContentFollowsTheTask)
{
    const Date now = at(cal, 2026, 6, 10, 12);
    struct Case {
        const char *name;
        std::optional<Date> due;
        bool done;
        std::optional<Date> deferUntil;
        std::optional<QString> recurrence;
        std::optional<QString> listName;
        std::optional<QString> planned;
        QStringList meta;
        std::optional<int> dueEntry;
        bool overdue;
    };
    const std::vector<Case> cases = {
        {"bare task: only the schedule entry", {}, false, {}, {}, {}, {}, {QStringLiteral("Unscheduled")}, {}, false},
        {"list and planned time", {}, false, {}, {}, QStringLiteral("Work"), QStringLiteral("Tomorrow, 9:00 AM"),
         {QStringLiteral("Work"), QStringLiteral("Scheduled Tomorrow, 9:00 AM")}, {}, false},
        {"overdue, date only", at(cal, 2026, 6, 9, 23, 59), false, {}, {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Due Yesterday")}, 1, true},
        {"past due but done is not overdue", at(cal, 2026, 6, 9, 23, 59), true, {}, {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Due Yesterday")}, 1, false},
        {"due later today with its time", at(cal, 2026, 6, 10, 15), false, {}, {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Due Today, 3:00 PM")}, 1, false},
        {"put off to a later day", {}, false, at(cal, 2026, 6, 12), {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Starts Jun 12")}, {}, false},
        {"put off to later today: no starts entry", {}, false, at(cal, 2026, 6, 10, 18), {}, {}, {},
         {QStringLiteral("Unscheduled")}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskOut t = task(QStringLiteral("t"), c.due, c.done);
        t.title = QStringLiteral("Plan trip");
        t.deferUntil = c.deferUntil;
        t.recurrence = c.recurrence;
        const CalendarTaskRowContent content = calendarTaskRowContent(t, c.listName, c.planned, now, cal);
        EXPECT_EQ(content.title, QStringLiteral("Plan trip"));
        // The locale may put a narrow no-break space before "PM".
        QStringList meta = content.meta;
        for (QString &entry : meta)
            entry.replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(meta, c.meta);
        EXPECT_EQ(content.dueEntry, c.dueEntry);
        EXPECT_EQ(content.overdue, c.overdue);
    }
}

TEST(CalendarTaskPanel, RowsShowTitleMetadataAndHover)
{
    Fixture f;
    TaskOut a = task(QStringLiteral("a"), at(cal, 2026, 6, 9, 23, 59));
    a.title = QStringLiteral("Write report");
    a.listID = 1;
    TaskOut b = task(QStringLiteral("b"), std::nullopt);
    b.title = QStringLiteral("Call bank");
    b.listID = 2;
    TaskListOut work, home;
    work.id = 1;
    work.name = QStringLiteral("Work");
    home.id = 2;
    home.name = QStringLiteral("Home");
    f.panel->setContent({a, b}, {work, home},
                        {session(QStringLiteral("s"), QStringLiteral("b"), at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10))});
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    // Through the list: rows of an earlier rendering may not be deleted yet.
    auto rowOf = [rows](const QString &id) -> RowPillWidget * {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole).toString() == id)
                return qobject_cast<RowPillWidget *>(rows->itemWidget(rows->item(i)));
        return nullptr;
    };
    auto textOf = [&](const QString &id, const char *part) {
        const auto *label = rowOf(id)->findChild<QLabel *>(QLatin1String("calendar.tasks.row.") + QLatin1String(part));
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(rowOf(QStringLiteral("a")));
    ASSERT_TRUE(rowOf(QStringLiteral("b")));
    EXPECT_EQ(textOf(QStringLiteral("a"), "title"), QStringLiteral("Write report"));
    const QString metaA = textOf(QStringLiteral("a"), "meta");
    EXPECT_TRUE(metaA.contains(QStringLiteral("Work"))) << metaA.toStdString();
    EXPECT_TRUE(metaA.contains(QStringLiteral("Unscheduled"))) << metaA.toStdString();
    EXPECT_TRUE(metaA.contains(QStringLiteral("Due Yesterday"))) << metaA.toStdString();
    const QString metaB = textOf(QStringLiteral("b"), "meta");
    EXPECT_TRUE(metaB.contains(QStringLiteral("Home"))) << metaB.toStdString();
    EXPECT_TRUE(metaB.contains(QStringLiteral("Scheduled "))) << metaB.toStdString();
    EXPECT_FALSE(metaB.contains(QStringLiteral("Unscheduled"))) << metaB.toStdString();

    // Scoped to its own list, a row does not name the list.
    f.panel->setScope({CalendarTaskScope::List{2}});
    EXPECT_FALSE(textOf(QStringLiteral("b"), "meta").contains(QStringLiteral("Home")));
    f.panel->setScope({CalendarTaskScope::All{}});

    // The pointer over a row lights its pill; leaving the list puts it out.
    EXPECT_TRUE(rowOf(QStringLiteral("a"))->currentSpec().clearFill);
    QTest::mouseMove(rows->viewport(), rows->visualItemRect(rows->item(1)).center());
    EXPECT_FALSE(rowOf(QStringLiteral("b"))->currentSpec().clearFill);
    EXPECT_TRUE(rowOf(QStringLiteral("a"))->currentSpec().clearFill);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows->viewport(), &leave);
    EXPECT_TRUE(rowOf(QStringLiteral("b"))->currentSpec().clearFill);
}

TEST(CalendarTaskPanel, RowsAreMadeAsTheyScrollIntoView)
{
    Fixture f;
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 300; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i), std::nullopt);
        t.title = QStringLiteral("Task %1").arg(i);
        tasks.push_back(t);
    }
    f.panel->setContent(tasks, {}, {});
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_EQ(rows->count(), 300);
    EXPECT_TRUE(rows->itemWidget(rows->item(0)));
    EXPECT_FALSE(rows->itemWidget(rows->item(299)));
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    ASSERT_TRUE(rows->itemWidget(rows->item(299)));
    // Each row is as tall as the widget that fills it, so nothing is cut or overlaps.
    EXPECT_EQ(rows->visualItemRect(rows->item(299)).height(), rows->itemWidget(rows->item(299))->height());
    EXPECT_GE(rows->itemWidget(rows->item(299))->height(), rows->itemWidget(rows->item(299))->sizeHint().height());
}

} // namespace task_panel_test
