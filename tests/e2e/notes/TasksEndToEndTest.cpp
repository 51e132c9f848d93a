// A person's tasks across an offline stretch and restarts: each life is this program started again
// as the application (its real window, offscreen), typed into and clicked with key and mouse
// events. The parent seeds the service, stops and starts it between lives and reads it at the end.

#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Recording/AppState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"
#include "Ostrel/CalendarBoard/Planning/WorkSessionPlanningModel.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/AppWeb/WebSectionPages.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/QuickAddField.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReminderRefresh.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/Window/UrlRouter.h"
#include "OstrelKit/Calendar/CalendarSourceChoice.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "tests/support/DBusSession.h"
#include "ScreenPointer.h"
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskReminder.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/DesktopStoreLife.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtCore/QFile>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <tuple>

namespace ostrel::test {
namespace {

// ---- one life of the program (the child) ----

// Sessions name their task by its UUID.
const char kReportID[] = "6f1c2a4e-8b3d-4c5e-9a7f-1b2c3d4e5f60";
const char kExpensesID[] = "6f1c2a4e-8b3d-4c5e-9a7f-1b2c3d4e5f61";

QListWidgetItem *itemNamed(QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole + 10).toString() == name)
            return list->item(i);
    return nullptr;
}

QListWidgetItem *itemTitled(QListWidget *list, const QString &title)
{
    // A task row keeps its title apart from the indent and details around it.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole + 5).toString() == title || list->item(i)->text().startsWith(title))
            return list->item(i);
    return nullptr;
}

// The task rows' titles in the order shown (headers have none).
QStringList shownTitles(QListWidget *list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        if (const QString title = list->item(i)->data(Qt::UserRole + 5).toString(); !title.isEmpty())
            titles << title;
    return titles;
}

QWidget *chip(TasksPage *page, const QString &id)
{
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->property("chipID").toString() == id && w->isVisible())
            return w;
    return nullptr;
}

std::optional<std::int64_t> listIDNamed(TasksPageModel &model, const QString &name)
{
    for (const TaskListOut &list : model.lists())
        if (list.name == name)
            return list.id;
    return std::nullopt;
}

// Opens the sidebar row's context menu with a right click and picks the action.
void pickFromSidebarMenu(QListWidget *sidebar, QListWidgetItem *item, const QString &action)
{
    bool picked = false;
    QTimer::singleShot(300, sidebar, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->text() == action) {
                picked = true;
                a->trigger();
            }
        }
        menu->close();
    });
    const QPoint at = sidebar->visualItemRect(item).center();
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, sidebar->viewport()->mapToGlobal(at));
    QApplication::sendEvent(sidebar->viewport(), &event);
    ASSERT_TRUE(picked) << action.toStdString();
}

// Renames the sidebar row in place: picked, Return, the new name, Return.
void renameInSidebar(QListWidget *sidebar, QListWidgetItem *item, const QString &name)
{
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(item).center());
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Return);
    QLineEdit *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QLineEdit *field : sidebar->viewport()->findChildren<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field")))
            if (field->isVisible())
                editor = field;
        return editor != nullptr;
    }, 5000));
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
}

// The window's page on screen of its kind: the Tasks section's TasksPage or the Calendar page.
template <typename Page>
Page *shownPage(app::MainWindow *window)
{
    Page *page = nullptr;
    for (Page *found : window->findChildren<Page *>())
        page = found;
    return page && page->isVisible() ? page : nullptr;
}

bool outboxSent()
{
    return OpHub::shared().queue().empty();
}

// The week beside the list is on screen and the panes around it have stopped sliding: opening
// it slides the sidebar away over a quarter of a second, far longer on a busy machine, and a place
// read on screen meanwhile is off by the distance still to go when the pointer gets there.
bool weekSettled(TasksPage *page)
{
    const auto *sections = page->findChild<app::AppSections *>();
    return page->calendarPane()->isVisible() && sections && sections->presentationAnimations() == 0;
}

QPoint onScreen(QWidget *widget, QPoint at)
{
    return widget->mapToGlobal(at);
}

// Where the checkbox of the row titled `title` is once nothing has moved it for a moment: the
// page goes on laying out after the pane beside the list opens and after a tick, and xdotool
// clicks well after the place is read when the machine is busy.
bool settledCheckbox(QListWidget *rows, const QString &title, QPoint &at)
{
    std::optional<QPoint> last;
    QElapsedTimer still;
    const bool settled = QTest::qWaitFor([&] {
        QListWidgetItem *row = itemTitled(rows, title);
        if (!row) {
            last.reset();
            return false;
        }
        const QRectF box = TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(row)), row->data(TaskRowDelegate::rowDepthRole).toInt());
        const QPoint now = onScreen(rows->viewport(), box.center().toPoint());
        if (now != last) {
            last = now;
            still.start();
            return false;
        }
        return still.elapsed() >= 500;
    }, 20000);
    if (settled)
        at = *last;
    return settled;
}

// The pane's time grid once nothing has moved it on the screen for a moment, with no read or
// write under way: a read's status line stands above the grid while it runs, in place of the
// empty week's hint, which goes once the week holds something, so the grid moves 8 to 23 px as
// they come and go - enough to turn a press on a block's edge into one on its body. xdotool
// presses well after the place is read when the machine is busy.
bool settledGrid(calendar::TasksCalendarPane *pane, QWidget *canvas)
{
    const QPoint first = canvas->mapToGlobal(QPoint());
    bool busy = false;
    std::optional<QPoint> last;
    QElapsedTimer still;
    const bool settled = QTest::qWaitFor([&] {
        if (pane->model().isLoading() || !outboxSent()) {
            busy = true;
            last.reset();
            return false;
        }
        const QPoint now = canvas->mapToGlobal(QPoint());
        if (now != last) {
            last = now;
            still.start();
            return false;
        }
        return still.elapsed() >= 500;
    }, 20000);
    if (busy || (last && *last != first))
        std::cout << "grid settled at " << (last ? last->y() - first.y() : 0) << " px from where it first stood"
                  << (busy ? ", after a read or write" : "") << std::endl;
    return settled;
}

// Where a widget stood on the screen when each press reached it, to tell a press that missed
// because the page moved under the pointer from one the program took wrongly.
class PressOrigins : public QObject {
public:
    explicit PressOrigins(QWidget *target) : m_target(target) { target->installEventFilter(this); }
    QPoint now() const { return m_target->mapToGlobal(QPoint()); }
    std::string since(QPoint aimed) const
    {
        if (!m_atPress)
            return "no press reached the grid";
        return QStringLiteral("the grid stood at %1,%2 when aimed at and at %3,%4 when pressed")
            .arg(aimed.x()).arg(aimed.y()).arg(m_atPress->x()).arg(m_atPress->y()).toStdString();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::MouseButtonPress)
            m_atPress = now();
        return false;
    }

private:
    QWidget *m_target;
    std::optional<QPoint> m_atPress;
};

// The pane's time grid scrolled to 09:00, and the middle of `slot`'s day column on it.
struct DayColumn {
    calendar::TimeGridCanvas *canvas = nullptr;
    double hour = 0;
    int x = 0;
};

void findDayColumn(calendar::TasksCalendarPane *pane, Date slot, DayColumn &column)
{
    auto *canvas = pane->findChild<calendar::TimeGridCanvas *>(QStringLiteral("calendar.timeGrid"));
    ASSERT_TRUE(canvas);
    QScrollArea *scroller = nullptr;
    for (QWidget *w = canvas->parentWidget(); w && !scroller; w = w->parentWidget())
        scroller = qobject_cast<QScrollArea *>(w);
    ASSERT_TRUE(scroller);
    const double hour = pane->model().hourHeight();
    scroller->verticalScrollBar()->setValue(int(9 * hour));
    QTest::qWait(300);
    const std::vector<Date> &days = pane->model().currentPeriod().days;
    const auto day = std::find(days.begin(), days.end(), pane->model().calendar().startOfDay(slot));
    ASSERT_NE(day, days.end());
    const double dayWidth = (canvas->width() - calendar::grid::gutter) / double(days.size());
    column = {canvas, hour, int(calendar::grid::gutter + (double(day - days.begin()) + 0.5) * dayWidth)};
}

TEST(TasksLife, Run)
{
    const QString step = lifeValue("OSTREL_TASKS_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by TasksEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_TASKS_EMAIL"), lifeValue("OSTREL_TASKS_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::tasks);
    TasksPage *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (page = shownPage<TasksPage>(window)) != nullptr; }, 20000));
    TasksPageModel &model = page->model();
    auto *sidebar = page->findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    auto *rows = page->findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *field = page->findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    auto *search = page->findChild<QLineEdit *>(QStringLiteral("tasks.search"));
    auto *error = page->findChild<QLabel *>(QStringLiteral("tasks.error"));
    ASSERT_TRUE(sidebar && rows && field && search && error);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listIDNamed(model, QStringLiteral("Work")).has_value(); }, 20000));
    const std::int64_t work = *listIDNamed(model, QStringLiteral("Work"));

    const auto typeTask = [&](const QString &line) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, line);
    };

    if (step == QLatin1String("online")) {
        // Quick add with its chips: the list and the tag as chips, the date and the priority on
        // the capture row's buttons.
        typeTask(QStringLiteral("Call Ann tomorrow 9am #Work !high @ops"));
        const auto shownChips = [&] {
            QStringList ids;
            for (const QuickAddChip &c : page->spec().chips)
                ids << c.objectName;
            return (model.quickAdd().newTaskTitle() + QStringLiteral(" | ") + field->text() + QStringLiteral(" | ") + ids.join(',')
                    + QStringLiteral(" | lists %1 expanded %2 state %3")
                          .arg(model.lists().size())
                          .arg(page->capture()->expanded())
                          .arg(int(QGuiApplication::applicationState()))).toStdString();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return chip(page, QStringLiteral("tasks.quick-add.chip.list")) != nullptr; }, 5000))
            << shownChips();
        EXPECT_TRUE(chip(page, QStringLiteral("tasks.quick-add.chip.tag.ops")));
        EXPECT_EQ(page->capture()->priorityButton()->text(), QStringLiteral("High"));
        EXPECT_NE(page->capture()->dueButton()->text(), QStringLiteral("Due date"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text().isEmpty() && outboxSent(); }, 20000));

        // A list that does not exist yet: its chip makes it.
        typeTask(QStringLiteral("Buy milk #Errands"));
        QWidget *newList = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (newList = chip(page, QStringLiteral("tasks.quick-add.chip.new-list"))) != nullptr; }, 5000));
        // Once the row has laid the chip out where a person sees it.
        QTest::qWait(300);
        ASSERT_TRUE((newList = chip(page, QStringLiteral("tasks.quick-add.chip.new-list"))) != nullptr);
        QTest::mouseClick(newList, Qt::LeftButton, {}, QPoint(newList->width() / 3, newList->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listIDNamed(model, QStringLiteral("Errands")).has_value(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return chip(page, QStringLiteral("tasks.quick-add.chip.list")) != nullptr; }, 5000))
            << shownChips();
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text().isEmpty() && outboxSent(); }, 20000));

        // The new list renamed in place, then deleted after its confirmation.
        const std::int64_t errands = *listIDNamed(model, QStringLiteral("Errands"));
        QListWidgetItem *row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(errands))) != nullptr; }, 5000));
        renameInSidebar(sidebar, row, QStringLiteral("Shopping"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listIDNamed(model, QStringLiteral("Shopping")) == errands && outboxSent(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(errands))) != nullptr; }, 5000));
        pickFromSidebarMenu(sidebar, row, QStringLiteral("Delete"));
        AppDialogPresentation *box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = page->findChild<AppDialogPresentation *>(QStringLiteral("tasks.delete-list"))) && box->isVisible(); }, 5000));
        QStringList texts;
        for (const QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("This will also delete its 1 open task."))) << texts.join('|').toStdString();
        QTest::mouseClick(box->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-list.confirm")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !listIDNamed(model, QStringLiteral("Shopping")) && outboxSent(); }, 20000));

        // The tag renamed in place, then deleted after its confirmation. The rows are busy until
        // the rename is done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.tag.ops"))) != nullptr; }, 20000));
        renameInSidebar(sidebar, row, QStringLiteral("operations"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.tag.operations"));
            return row && (row->flags() & Qt::ItemIsEnabled);
        }, 20000));
        pickFromSidebarMenu(sidebar, row, QStringLiteral("Delete"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = page->findChild<AppDialogPresentation *>(QStringLiteral("tasks.delete-tag"))) && box->isVisible(); }, 5000));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Delete tag \u201Coperations\u201D?"));
        QTest::mouseClick(box->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-tag.confirm")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !itemNamed(sidebar, QStringLiteral("tasks.sidebar.tag.operations")); }, 20000));

        // A search without the accent finds the task with its parent.
        QListWidgetItem *workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work));
        ASSERT_TRUE(workRow);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, QStringLiteral("cafe"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return itemTitled(rows, QStringLiteral("Café with Ann")) != nullptr; }, 20000));
        EXPECT_TRUE(itemTitled(rows, QStringLiteral("Weekend plans"))) << "the parent shows with its subtask";
        EXPECT_FALSE(itemTitled(rows, QStringLiteral("Call Ann")));
    } else if (step == QLatin1String("offline")) {
        // The service is gone: the last rows and lists come from the cache, with no error line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return itemTitled(rows, QStringLiteral("Call Ann")) != nullptr; }, 20000));
        QTest::qWait(1000);
        EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
        EXPECT_TRUE(itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work)));
        typeTask(QStringLiteral("Offline idea #Work"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text().isEmpty() && !OpHub::shared().queue().empty(); }, 20000));
    } else if (step == QLatin1String("calendar")) {
        // A row dragged onto Tuesday 10:00 of the calendar beside the list becomes a session of
        // 30 minutes; its block dragged to 14:00 moves it, the notice's Undo puts it back, and its
        // lower edge pulled makes it an hour long.
        const Date slot = Date::fromUnixSeconds(lifeValue("OSTREL_TASKS_SLOT").toDouble());
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());

        // A row held over another list of the sidebar lights it up; Escape ends the drag there
        // and nothing moves.
        {
            QListWidgetItem *held = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (held = itemTitled(rows, QStringLiteral("Write report"))) != nullptr; }, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return listIDNamed(model, QStringLiteral("Home")).has_value(); }, 20000));
            const std::int64_t home = *listIDNamed(model, QStringLiteral("Home"));
            const QString homeName = QStringLiteral("tasks.sidebar.list.%1").arg(home);
            QListWidgetItem *homeRow = itemNamed(sidebar, homeName);
            ASSERT_TRUE(homeRow);
            const QPoint from = onScreen(rows->viewport(), rows->visualItemRect(held).center());
            const QPoint to = onScreen(sidebar->viewport(), sidebar->visualItemRect(homeRow).center());
            // Seen from inside the drag's own loop, where the timer still runs.
            bool lit = false;
            QTimer watch;
            watch.setInterval(30);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                QListWidgetItem *row = itemNamed(sidebar, homeName);
                if (model.dropListID() == home && row && row->data(Qt::UserRole + 11).toBool())
                    lit = true;
            });
            watch.start();
            QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("sleep"),
                              QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1")};
            for (int i = 1; i <= 8; ++i) {
                const QPoint at = from + (to - from) * i / 8;
                steps << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove") << QString::number(at.x())
                      << QString::number(at.y());
            }
            steps << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("key") << QStringLiteral("Escape")
                  << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
            ASSERT_NO_FATAL_FAILURE(xdotool(steps));
            watch.stop();
            QTest::qWait(300);
            EXPECT_TRUE(lit) << "the list under the held row lights up";
            EXPECT_FALSE(model.dropListID());
            EXPECT_FALSE(model.draggedTaskID());
            const std::optional<TaskOut> still = model.commands().loadedTask(QString::fromLatin1(kReportID));
            ASSERT_TRUE(still);
            EXPECT_EQ(still->listID, work) << "Escape moves nothing";
            EXPECT_TRUE(outboxSent());
        }
        auto *week = page->findChild<QToolButton *>(QStringLiteral("tasks.week-calendar"));
        ASSERT_TRUE(week && week->isVisible()) << "the window has no calendar section of its own";
        QTest::mouseClick(week, Qt::LeftButton);
        calendar::TasksCalendarPane *pane = page->calendarPane();
        ASSERT_TRUE(QTest::qWaitFor([&] { return weekSettled(page); }, 5000));
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
        pane->model().setAnchorDate(slot);
        calendar::CalendarPlanningModel *planning = pane->model().planningSource();
        ASSERT_TRUE(planning);
        ASSERT_TRUE(QTest::qWaitFor([&] { return planning->canSchedule(); }, 20000)) << "the service plans sessions";
        QListWidgetItem *report = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (report = itemTitled(rows, QStringLiteral("Write report"))) != nullptr; }, 20000));
        const QString taskID = QString::fromLatin1(kReportID);

        DayColumn column;
        ASSERT_NO_FATAL_FAILURE(findDayColumn(pane, slot, column));
        calendar::TimeGridCanvas *canvas = column.canvas;
        const double hour = column.hour;
        const int x = column.x;
        const auto gridPoint = [&](double hours) { return onScreen(canvas, QPoint(x, int(hours * hour))); };

        PressOrigins presses(canvas);
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        QPoint aimed = presses.now();
        const QRect rowRect = rows->visualItemRect(report);
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), rowRect.center()), gridPoint(10.05)));
        const auto sessionStart = [&]() -> std::optional<Date> {
            for (const WorkSessionOut &s : planning->sessionsForTask(taskID))
                if (s.state.rawValue() == QLatin1String("planned"))
                    return s.startsAt;
            return std::nullopt;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return sessionStart() == slot; }, 20000))
            << "toast: " << page->findChild<QLabel *>(QStringLiteral("tasks.toast.text"))->text().toStdString() << "; "
            << presses.since(aimed);
        ASSERT_TRUE(QTest::qWaitFor(outboxSent, 20000));

        // The block, grabbed in its middle, moved four hours later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->isVisible(); }, 5000));
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        aimed = presses.now();
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(gridPoint(10.25), gridPoint(14.25)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sessionStart() == slot.addingSeconds(4 * 3600); }, 20000))
            << "starts " << (sessionStart() ? sessionStart()->unixSeconds() - slot.unixSeconds() : -1.0) << " s after the slot; "
            << presses.since(aimed);
        auto *undo = page->findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
        ASSERT_TRUE(undo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isVisible(); }, 5000));
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sessionStart() == slot; }, 20000));
        ASSERT_TRUE(QTest::qWaitFor(outboxSent, 20000));

        // Its lower edge, pulled from 10:30 to 11:00: the session runs an hour.
        const auto sessionEnd = [&]() -> std::optional<Date> {
            for (const WorkSessionOut &s : planning->sessionsForTask(taskID))
                if (s.state.rawValue() == QLatin1String("planned"))
                    return s.endsAt;
            return std::nullopt;
        };
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        aimed = presses.now();
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(gridPoint(10.5) - QPoint(0, 3), gridPoint(11.0) + QPoint(0, 1)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sessionStart() == slot && sessionEnd() == slot.addingSeconds(3600); }, 20000))
            << "starts " << (sessionStart() ? sessionStart()->unixSeconds() - slot.unixSeconds() : -1.0) << " s and ends "
            << (sessionEnd() ? sessionEnd()->unixSeconds() - slot.unixSeconds() : -1.0) << " s after the slot; " << presses.since(aimed);
    } else if (step == QLatin1String("calendar-plain")) {
        // An account whose service plans no work: the calendar beside the list is the plain one,
        // and an empty Tuesday 10:00 clicked, a title typed and Return make a task due then.
        const Date slot = Date::fromUnixSeconds(lifeValue("OSTREL_TASKS_SLOT").toDouble());
        auto *week = page->findChild<QToolButton *>(QStringLiteral("tasks.week-calendar"));
        ASSERT_TRUE(week && week->isVisible());
        QTest::mouseClick(week, Qt::LeftButton);
        calendar::TasksCalendarPane *pane = page->calendarPane();
        ASSERT_TRUE(QTest::qWaitFor([&] { return weekSettled(page); }, 5000));
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
        pane->model().setAnchorDate(slot);
        auto *source = qobject_cast<calendar::WorkSessionPlanningModel *>(pane->model().planningSource());
        ASSERT_TRUE(source);
        ASSERT_TRUE(QTest::qWaitFor([&] { return source->supported() && !source->isLoading(); }, 20000))
            << "the service's answer read";
        ASSERT_FALSE(source->canSchedule());
        EXPECT_EQ(pane->model().planning(), nullptr);

        DayColumn column;
        ASSERT_NO_FATAL_FAILURE(findDayColumn(pane, slot, column));
        calendar::TimeGridCanvas *canvas = column.canvas;
        const double hour = column.hour;
        const int x = column.x;
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(onScreen(canvas, QPoint(x, int(10.1 * hour)))));
        auto *card = canvas->findChild<QFrame *>(QStringLiteral("calendar.quickCreateCard"));
        ASSERT_TRUE(card);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible() && canvas->creationField()->hasFocus(); }, 5000))
            << "the card opens on the slot with its field ready";
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), QStringLiteral("Book the room")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->creationField()->text() == QStringLiteral("Book the room"); }, 5000));
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isVisible(); }, 5000));
        const auto booked = [&]() -> std::optional<TaskOut> {
            for (const TaskOut &t : model.tasks())
                if (t.title == QLatin1String("Book the room"))
                    return t;
            return std::nullopt;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return booked().has_value(); }, 20000));
        EXPECT_EQ(booked()->dueAt, slot) << "due at the slot clicked";
        ASSERT_TRUE(QTest::qWaitFor(outboxSent, 20000));

        // On this grid the task is a block of its own: dragged four hours later, it is due then.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const calendar::GridItemSpec &item : canvas->spec().items)
                if (item.task && item.task->title == QLatin1String("Book the room"))
                    return true;
            return false;
        }, 10000)) << "the new task shows on the grid";
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        const auto gridPoint = [&](double hours) { return onScreen(canvas, QPoint(x, int(hours * hour))); };
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(gridPoint(10.1), gridPoint(14.1)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return booked() && booked()->dueAt == slot.addingSeconds(4 * 3600); }, 20000))
            << "due " << (booked() && booked()->dueAt ? booked()->dueAt->unixSeconds() - slot.unixSeconds() : -1.0) << " s after the slot";
        ASSERT_TRUE(QTest::qWaitFor(outboxSent, 20000));
    } else if (step == QLatin1String("commands")) {
        // Two picked rows copied as a checklist that another program reads; a parent ticked with
        // its two open subtasks, all done on the service, and Ctrl+Z reopens them.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QListWidgetItem *alpha = nullptr;
        QListWidgetItem *beta = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            alpha = itemTitled(rows, QStringLiteral("Alpha"));
            beta = itemTitled(rows, QStringLiteral("Beta"));
            return alpha && beta && itemTitled(rows, QStringLiteral("Trip")) && itemTitled(rows, QStringLiteral("Tickets"));
        }, 20000));
        const auto rowPoint = [&](QListWidgetItem *item) {
            const QRect r = rows->visualItemRect(item);
            return onScreen(rows->viewport(), QPoint(r.left() + r.width() * 3 / 4, r.center().y()));
        };
        const QPoint a = rowPoint(alpha);
        const QPoint b = rowPoint(beta);
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(a.x()), QString::number(a.y()), QStringLiteral("click"),
                                         QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
                                         QString::number(b.x()), QString::number(b.y()), QStringLiteral("keydown"), QStringLiteral("Control_L"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("keyup"), QStringLiteral("Control_L"),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("ctrl+c")}));
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        const QString pasted = QString::fromUtf8(reader.readAllStandardOutput());
        EXPECT_EQ(pasted, QStringLiteral("- [ ] Alpha\n- [ ] Beta")) << reader.readAllStandardError().toStdString();

        // The parent's checkbox, at the row's leading edge.
        QListWidgetItem *trip = itemTitled(rows, QStringLiteral("Trip"));
        const QRectF tripBox = TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(trip)), trip->data(TaskRowDelegate::rowDepthRole).toInt());
        const QPoint box = onScreen(rows->viewport(), tripBox.center().toPoint());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(box.x()), QString::number(box.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        const auto doneOnService = [&](const QString &title) {
            const QString token = runTask(AuthClient::shared().validAccessToken());
            for (const QJsonValue &v : callService("GET", QUrl(lifeValue("OSTREL_TASKS_SERVER") + QStringLiteral("/api/tasks")), token).toArray())
                if (v.toObject().value(QStringLiteral("title")).toString() == title)
                    return v.toObject().value(QStringLiteral("done")).toBool();
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return outboxSent() && doneOnService(QStringLiteral("Trip")) && doneOnService(QStringLiteral("Tickets"))
                && doneOnService(QStringLiteral("Hotel"));
        }, 20000)) << "the parent and its two open subtasks are done";
        rows->setFocus();
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return outboxSent() && !doneOnService(QStringLiteral("Trip")) && !doneOnService(QStringLiteral("Tickets"))
                && !doneOnService(QStringLiteral("Hotel"));
        }, 20000)) << "Ctrl+Z reopens all three";

        // Deleted with its subtasks and undone within the window: nothing reaches the service;
        // deleted again: the whole subtree is gone from it.
        const auto onService = [&](const QString &title) {
            const QString token = runTask(AuthClient::shared().validAccessToken());
            for (const QJsonValue &v : callService("GET", QUrl(lifeValue("OSTREL_TASKS_SERVER") + QStringLiteral("/api/tasks")), token).toArray())
                if (v.toObject().value(QStringLiteral("title")).toString() == title)
                    return true;
            return false;
        };
        const auto pressDeleteOnTrip = [&] {
            QListWidgetItem *row = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (row = itemTitled(rows, QStringLiteral("Trip"))) != nullptr; }, 10000));
            const QPoint at = rowPoint(row);
            ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                             QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"),
                                             QStringLiteral("Delete")}));
        };
        ASSERT_NO_FATAL_FAILURE(pressDeleteOnTrip());
        auto *undo = page->findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
        ASSERT_TRUE(undo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isVisible() && !itemTitled(rows, QStringLiteral("Trip")); }, 5000));
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return itemTitled(rows, QStringLiteral("Trip")) != nullptr; }, 5000));
        QTest::qWait(6000);
        EXPECT_TRUE(outboxSent());
        EXPECT_TRUE(onService(QStringLiteral("Trip")) && onService(QStringLiteral("Tickets")) && onService(QStringLiteral("Hotel")));
        ASSERT_NO_FATAL_FAILURE(pressDeleteOnTrip());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return outboxSent() && !onService(QStringLiteral("Trip")) && !onService(QStringLiteral("Tickets")) && !onService(QStringLiteral("Hotel"));
        }, 20000)) << "the subtree goes after the undo window";
    } else if (step == QLatin1String("notes") || step == QLatin1String("notes-again")) {
        // Offline: notes typed in the detail's editor for one task, then at once another task
        // opened and typed into; the next start, still offline, shows them again.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        const auto open = [&](const QString &title) {
            QListWidgetItem *row = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (row = itemTitled(rows, title)) != nullptr; }, 20000)) << title.toStdString();
            // The row's task id (its role after the kind, list, tag roles).
            const QString id = row->data(Qt::UserRole + 4).toString();
            const QRect r = rows->visualItemRect(row);
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.width() * 3 / 4, r.center().y()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return model.selectedTaskID() == id; }, 5000)) << title.toStdString();
        };
        VeskEditor *editor = nullptr;
        ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("Alpha")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = page->findChild<VeskEditor *>(QStringLiteral("tasks.detail.notes"))) && editor->isVisible(); }, 20000))
            << "the detail's notes are the editor";
        VeskEditorCoordinator *coordinator = editor->coordinator();
        const auto pageText = [&] { return runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.markdown()"))).toString(); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->ready() && coordinator->contentDocID() == QLatin1String("A1"); }, 30000));
        if (step == QLatin1String("notes-again")) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return pageText() == QStringLiteral("Alpha plan"); }, 10000)) << pageText().toStdString();
            ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("Beta")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->contentDocID() == QLatin1String("B1") && pageText() == QStringLiteral("Beta budget"); }, 10000))
                << pageText().toStdString();
        } else {
            const auto type = [&](const QString &text) {
                // The caret at the end of the text, as after a click below it.
                runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
                QTest::qWait(200);
                QTest::keyClicks(editor->webView()->focusProxy(), text, Qt::NoModifier, 15);
            };
            ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Alpha plan")));
            ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("Beta")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->contentDocID() == QLatin1String("B1") && !coordinator->swapInFlight(); }, 10000));
            ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Beta budget")));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return SaveHub::shared().pendingContent(SaveHub::Kind::taskDetail, QStringLiteral("A1")) == QStringLiteral("Alpha plan")
                    && SaveHub::shared().pendingContent(SaveHub::Kind::taskDetail, QStringLiteral("B1")) == QStringLiteral("Beta budget");
            }, 20000)) << "both are kept, each for its own task";
        }
    } else if (step == QLatin1String("daily")) {
        // A daily task with a reminder ticked: its next occurrence shows, and the reminder moved to it.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QListWidgetItem *standUp = nullptr;
        // Both rows read and nothing in flight: a later answer that re-lays the rows would move
        // the box from under the click.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return itemTitled(rows, QStringLiteral("Stand-up")) && itemTitled(rows, QStringLiteral("Alpha")) && outboxSent();
        }, 20000));
        QTest::qWait(300);
        standUp = itemTitled(rows, QStringLiteral("Stand-up"));
        ASSERT_TRUE(standUp);
        const QString daily = QStringLiteral("D1");
        TaskReminder reminder;
        reminder.leadMinutes = 15;
        ReminderStore::shared().setReminder(reminder, daily);
        // The row's done box, where the row draws it.
        const QRectF box = TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(standUp)), standUp->data(TaskRowDelegate::rowDepthRole).toInt());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, box.center().toPoint());
        const auto doneTitles = [&] {
            QStringList titles;
            for (const TaskOut &t : model.tasks())
                if (t.done)
                    titles << t.id + QLatin1Char(' ') + t.title;
            return titles.join(QStringLiteral(", ")).toStdString();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto ticked = std::find_if(model.tasks().begin(), model.tasks().end(), [&](const TaskOut &t) { return t.id == daily; });
            return ticked == model.tasks().end() || ticked->done;
        }, 5000)) << "the tick took (done or gone from the rows); done: " << doneTitles();
        const auto nextOccurrence = [&]() -> std::optional<QString> {
            for (const TaskOut &t : model.tasks())
                if (t.title == QLatin1String("Stand-up") && t.id != daily && !t.done)
                    return t.id;
            return std::nullopt;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return nextOccurrence() && outboxSent(); }, 20000))
            << "the next occurrence shows; done: " << doneTitles() << (outboxSent() ? "" : "; the outbox still holds changes");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QListWidgetItem *row = itemTitled(rows, QStringLiteral("Stand-up"));
            return row && row->data(Qt::UserRole + 4).toString() == *nextOccurrence();
        }, 10000)) << "its row is the next occurrence's";
        EXPECT_TRUE(ReminderStore::shared().reminder(*nextOccurrence()).has_value()) << "the reminder moved";
        EXPECT_FALSE(ReminderStore::shared().reminder(daily).has_value());

        // A row renamed in place: F2, the new title, Return, which opens a new row below for the
        // next task; the row after that is left empty and goes.
        QListWidgetItem *alpha = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (alpha = itemTitled(rows, QStringLiteral("Alpha"))) != nullptr; }, 10000));
        const QRect alphaRect = rows->visualItemRect(alpha);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(alphaRect.left() + alphaRect.width() * 3 / 4, alphaRect.center().y()));
        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_F2);
        QLineEdit *editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = rows->viewport()->findChild<QLineEdit *>()) != nullptr && editor->isVisible(); }, 5000));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Alpha renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        const auto emptyEditor = [&](std::initializer_list<QLineEdit *> besides) -> QLineEdit * {
            for (QLineEdit *e : rows->viewport()->findChildren<QLineEdit *>())
                if (std::find(besides.begin(), besides.end(), e) == besides.end() && e->isVisible() && e->text().isEmpty())
                    return e;
            return nullptr;
        };
        QLineEdit *next = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (next = emptyEditor({editor})) != nullptr; }, 5000)) << "Return opens a new row below";
        QTest::keyClicks(next, QStringLiteral("Gamma"));
        QTest::keyClick(next, Qt::Key_Return);
        QLineEdit *third = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (third = emptyEditor({editor, next})) != nullptr; }, 5000));
        QTest::keyClick(third, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            bool renamed = false, gamma = false;
            for (const TaskOut &t : model.tasks()) {
                renamed = renamed || t.title == QLatin1String("Alpha renamed");
                gamma = gamma || t.title == QLatin1String("Gamma");
            }
            return renamed && gamma && outboxSent();
        }, 20000));
    } else if (step == QLatin1String("drag")) {
        // A row dragged onto the right of another's lower half goes under it; a row dragged onto
        // a sidebar list moves there with a notice, whose Undo brings it back where it was.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return itemTitled(rows, QStringLiteral("Alpha")) && itemTitled(rows, QStringLiteral("Beta")) && itemTitled(rows, QStringLiteral("Gamma"));
        }, 20000));
        const auto taskNamed = [&](const QString &title) -> std::optional<TaskOut> {
            // The rows of the list in view first: the index of all tasks catches up later.
            for (const TaskOut &t : model.tasks())
                if (t.title == title)
                    return t;
            for (const TaskOut &t : model.allTasksIndex())
                if (t.title == title)
                    return t;
            return std::nullopt;
        };
        const auto shownOrder = [&] { return shownTitles(rows); };
        const QRect gammaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Gamma")));
        const QRect alphaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Alpha")));
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), QPoint(gammaRect.left() + gammaRect.width() / 2, gammaRect.center().y())),
                                             onScreen(rows->viewport(), QPoint(alphaRect.left() + alphaRect.width() * 9 / 10,
                                                                               alphaRect.center().y() + alphaRect.height() / 4))));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const std::optional<TaskOut> gamma = taskNamed(QStringLiteral("Gamma"));
            return gamma && gamma->parentID == QStringLiteral("A1") && outboxSent();
        }, 20000)) << shownOrder().join(',').toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownOrder() == QStringList({"Alpha", "Gamma", "Beta"}); }, 5000))
            << shownOrder().join(',').toStdString();

        const std::int64_t home = *listIDNamed(model, QStringLiteral("Home"));
        QListWidgetItem *homeRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(home));
        ASSERT_TRUE(homeRow);
        const QRect betaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Beta")));
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), QPoint(betaRect.left() + betaRect.width() / 2, betaRect.center().y())),
                                             onScreen(sidebar->viewport(), sidebar->visualItemRect(homeRow).center())));
        auto *toastText = page->findChild<QLabel *>(QStringLiteral("tasks.toast.text"));
        auto *undo = page->findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
        ASSERT_TRUE(toastText && undo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isVisible() && toastText->text() == QStringLiteral("Moved to Home"); }, 10000))
            << toastText->text().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !itemTitled(rows, QStringLiteral("Beta")) && outboxSent(); }, 20000));
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const std::optional<TaskOut> beta = taskNamed(QStringLiteral("Beta"));
            return beta && beta->listID == work && shownOrder() == QStringList({"Alpha", "Gamma", "Beta"}) && outboxSent();
        }, 20000)) << shownOrder().join(',').toStdString();
    } else if (step == QLatin1String("today")) {
        // Three tasks quick-added in Today, the oldest dragged above the newest, then the notice's
        // Undo: the rows keep the order shown before the drag, also once the service's answers
        // and live notices have come in.
        QListWidgetItem *todayRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (todayRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.today"))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(todayRow).center());
        for (const char *title : {"Alpha", "Beta", "Gamma"}) {
            typeTask(QString::fromLatin1(title));
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->text().isEmpty() && outboxSent(); }, 20000));
        }
        const auto shownOrder = [&] { return shownTitles(rows); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownOrder() == QStringList({"Gamma", "Beta", "Alpha"}); }, 20000))
            << shownOrder().join(',').toStdString();
        QTest::qWait(1500); // the reads after the captures are in
        // A click on the list's empty part first, as a person leaving the quick-add field does.
        const QPoint empty = onScreen(rows->viewport(), QPoint(rows->viewport()->width() / 2, rows->viewport()->height() - 20));
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(empty.x()), QString::number(empty.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(800);
        const QRect alphaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Alpha")));
        const QRect gammaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Gamma")));
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), QPoint(alphaRect.left() + alphaRect.width() / 2, alphaRect.center().y())),
                                             onScreen(rows->viewport(), QPoint(gammaRect.left() + gammaRect.width() / 2,
                                                                               gammaRect.top() + gammaRect.height() / 6))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownOrder() == QStringList({"Alpha", "Gamma", "Beta"}); }, 5000))
            << shownOrder().join(',').toStdString();
        auto *undo = page->findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
        ASSERT_TRUE(undo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isVisible(); }, 10000));
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownOrder() == QStringList({"Gamma", "Beta", "Alpha"}); }, 5000))
            << "right after the Undo: " << shownOrder().join(',').toStdString();
        ASSERT_TRUE(QTest::qWaitFor([] { return outboxSent(); }, 20000));
        QTest::qWait(3000);
        EXPECT_EQ(shownOrder(), QStringList({"Gamma", "Beta", "Alpha"})) << "after the service's answers";
        // Shown again from the service's answer alone.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualItemRect(itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))).center());
        QTest::qWait(1000);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(itemNamed(sidebar, QStringLiteral("tasks.sidebar.today"))).center());
        QTest::qWait(2000);
        EXPECT_EQ(shownOrder(), QStringList({"Gamma", "Beta", "Alpha"})) << "read again";
    } else if (step == QLatin1String("wake")) {
        // The machine sleeps and wakes (logind on the system bus): one reminder read, though the
        // last one is recent.
        TaskReminderRefresh *reminders = TaskReminderRefresh::shared();
        ASSERT_TRUE(reminders);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reminders->lastSuccessAt() && !reminders->readInFlight(); }, 30000));
        const Date before = *reminders->lastSuccessAt();
        QDBusConnection login1 = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("fake-login1"));
        ASSERT_TRUE(login1.isConnected());
        ASSERT_TRUE(login1.registerService(QStringLiteral("org.freedesktop.login1")));
        const auto prepare = [&](bool sleeping) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            return login1.send(signal);
        };
        ASSERT_TRUE(prepare(true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reminders->sleeping(); }, 10000));
        // Asleep: a change of the tasks reads nothing.
        EXPECT_FALSE(reminders->refresh(true));
        ASSERT_TRUE(prepare(false));
        QSet<QString> reads;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (const std::optional<Uuid> read = reminders->readInFlight())
                reads.insert(read->uuidString());
            return !reminders->sleeping() && reminders->lastSuccessAt() > before && !reminders->readInFlight();
        }, 10000)) << "no read after the wake";
        QTest::qWait(1500);
        if (const std::optional<Uuid> read = reminders->readInFlight())
            reads.insert(read->uuidString());
        EXPECT_LE(reads.size(), 1) << "one read for one wake";
        EXPECT_GT(*reminders->lastSuccessAt(), before);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
    } else if (step == QLatin1String("calendar-page")) {
        // The Calendar section is the Calendar page of tasks: the board's task opens in the drawer
        // on the page's own tasks, and a title typed there reaches the service.
        window->shell()->state().applyCalendarRollout(true);
        window->shell()->state().switchSection(AppSection::calendar);
        TaskCalendarPage *calendarPage = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
        ASSERT_TRUE(calendarPage->calendarBoard());
        calendar::CalendarPage *board = calendarPage->calendarBoard();
        // The drawer opens from "Plan tasks": the page then reads its tasks and lists.
        auto *toggle = board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"));
        ASSERT_TRUE(toggle);
        if (!calendarPage->calendarState()->panelPreferred())
            QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(calendarPage->calendarState()->panelPreferred());
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->taskPanel() && board->taskPanel()->isVisible(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto &tasks = board->model().tasks();
            return std::any_of(tasks.begin(), tasks.end(), [](const TaskOut &t) { return t.id == QLatin1String("A1"); });
        }, 20000)) << "the board never had the page's tasks";
        // A task chosen on the board.
        board->model().callbacks().onSelectTask(QStringLiteral("A1"));
        auto *drawer = calendarPage->calendarDrawer();
        auto *title = drawer->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
        ASSERT_TRUE(title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->isVisible() && title->isVisible() && title->text() == QStringLiteral("Alpha"); }, 20000));
        EXPECT_TRUE(calendarPage->calendarState()->detailPresented());
        QTest::mouseClick(title, Qt::LeftButton);
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Alpha from the calendar"));
        QTest::keyClick(title, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outboxSent(); }, 20000));
        // Its back button closes the detail; "New event" opens the composer beside the board.
        QTest::mouseClick(drawer->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.back")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isVisible(); }, 5000));
        QTest::mouseClick(board->findChild<QAbstractButton *>(QStringLiteral("calendar.new-event")), Qt::LeftButton);
        ASSERT_TRUE(calendarPage->calendarState()->composerPresented());
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->eventPanel() && board->eventPanel()->isVisible(); }, 5000));
    } else if (step == QLatin1String("follow-ups")) {
        // "Plan follow-ups" on a series' page turns the window to the Calendar page, whose panel
        // lists the series' open action items; one clicked opens in the drawer and its new title reaches the
        // service. Then a click on an empty time of the board opens a new event there.
        window->resize(1380, 900);
        window->shell()->state().applyCalendarRollout(true);
        // The series chosen in the meetings page's sidebar opens on its nearest occurrence; chosen
        // again, it shows its own page, whose "Plan follow-ups" is clicked.
        window->shell()->state().switchSection(AppSection::meetings);
        const QString seriesKey = QStringLiteral("series:") + lifeValue("OSTREL_TASKS_SERIES").toUpper();
        QListWidget *sidebar = nullptr;
        QListWidgetItem *seriesRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            sidebar = window->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
            seriesRow = nullptr;
            for (int i = 0; sidebar && sidebar->isVisible() && i < sidebar->count(); ++i)
                if (sidebar->item(i)->text() == QLatin1String("Weekly sync"))
                    seriesRow = sidebar->item(i);
            return seriesRow != nullptr;
        }, 20000)) << "the sidebar lists the series";
        const auto chooseSeries = [&] {
            const QPoint at = onScreen(sidebar->viewport(), sidebar->visualItemRect(seriesRow).center());
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
                     QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")});
        };
        QTest::qWait(300);
        ASSERT_NO_FATAL_FAILURE(chooseSeries());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto place = window->shell()->state().meetingsPlace();
            return place.collection.key().compare(seriesKey, Qt::CaseInsensitive) == 0 && place.upcoming.has_value();
        }, 20000)) << "the series opens on its nearest occurrence, not " << window->shell()->state().meetingsPlace().collection.key().toStdString();
        QTest::qWait(500);
        // Its row may have been made again meanwhile.
        for (int i = 0; i < sidebar->count(); ++i)
            if (sidebar->item(i)->text() == QLatin1String("Weekly sync"))
                seriesRow = sidebar->item(i);
        ASSERT_NO_FATAL_FAILURE(chooseSeries());
        QAbstractButton *plan = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            plan = window->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.plan-followups"));
            return plan && plan->isVisible();
        }, 20000)) << "the series page offers Plan follow-ups";
        QTest::qWait(500);
        ASSERT_TRUE(plan->isVisible()) << "the series page stays";
        EXPECT_FALSE(window->shell()->state().meetingsPlace().upcoming.has_value());
        const QPoint planAt = onScreen(plan, plan->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(planAt.x()), QString::number(planAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")}));
        TaskCalendarPage *calendarPage = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000))
            << "the window turns to the Calendar page; clicked at " << planAt.x() << "," << planAt.y() << " request "
            << life.program().requests().calendarFollowUpRequest().has_value() << " context "
            << (calendarPage && calendarPage->calendarState()->followUpContext().has_value()) << " page " << (calendarPage != nullptr);
        calendar::CalendarPage *board = calendarPage->calendarBoard();
        calendar::CalendarTaskPanel *panel = board->taskPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible() && panel->visibleTaskIDs() == QStringList{QStringLiteral("F1")}; }, 20000))
            << "the panel lists " << panel->visibleTaskIDs().join(',').toStdString() << ": " << panel->summaryText().toStdString();
        EXPECT_EQ(calendarPage->calendarState()->followUpContext()->seriesID.toLower(), lifeValue("OSTREL_TASKS_SERIES"));
        EXPECT_TRUE(panel->summaryText().startsWith(calendarPage->calendarState()->followUpContext()->title)) << panel->summaryText().toStdString();
        auto *rows = panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
        ASSERT_TRUE(rows && rows->count() == 1);
        // The page lays itself out after the turn from the meetings page.
        QTest::qWait(300);
        const QPoint rowAt = onScreen(rows->viewport(), rows->visualItemRect(rows->item(0)).center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(rowAt.x()), QString::number(rowAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")}));
        auto *drawer = calendarPage->calendarDrawer();
        auto *title = drawer->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
        ASSERT_TRUE(title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible() && title->text() == QStringLiteral("Send the deck"); }, 20000))
            << "selected " << calendarPage->calendarState()->selectedTaskID().value_or(QStringLiteral("none")).toStdString() << ", detail "
            << calendarPage->calendarState()->detailPresented() << ", drawer " << drawer->isVisible() << ", title '"
            << title->text().toStdString() << "', row at " << rowAt.x() << "," << rowAt.y() << " in window at "
            << window->mapToGlobal(QPoint(0, 0)).x() << "," << window->mapToGlobal(QPoint(0, 0)).y();
        EXPECT_EQ(calendarPage->calendarState()->followUpContext()->taskID, QStringLiteral("F1"));
        QTest::mouseClick(title, Qt::LeftButton);
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Send the deck today"));
        QTest::keyClick(title, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outboxSent(); }, 20000));
        // The row clicked again takes the keys from the title field: Escape there closes the task.
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(rowAt.x()), QString::number(rowAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !calendarPage->calendarState()->detailPresented() && !drawer->isVisible(); }, 5000))
            << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
        EXPECT_TRUE(panel->isVisible());
        // A right click on the row opens its own menu, which holds only "Delete"; Escape closes it.
        // The menu runs its own loop, so it is read and closed from a timer inside that loop.
        QStringList rowMenuItems;
        bool detailWhileMenu = true;
        QTimer menuWatch;
        menuWatch.setInterval(50);
        QObject::connect(&menuWatch, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || menu->objectName() != QLatin1String("calendar.tasks.row.menu"))
                return;
            menuWatch.stop();
            for (QAction *action : menu->actions())
                rowMenuItems << action->text();
            detailWhileMenu = calendarPage->calendarState()->detailPresented();
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        });
        menuWatch.start();
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(rowAt.x()), QString::number(rowAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("3")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rowMenuItems.isEmpty() && !QApplication::activePopupWidget(); }, 8000));
        menuWatch.stop();
        EXPECT_EQ(rowMenuItems, QStringList{QStringLiteral("Delete")});
        EXPECT_FALSE(detailWhileMenu) << "a right click opens no task";
        EXPECT_EQ(panel->visibleTaskIDs(), QStringList{QStringLiteral("F1")});

        // An empty quarter hour of today, in the day view.
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::day);
        const Date today = board->model().calendar().startOfDay(Date::now());
        board->model().setAnchorDate(today);
        auto *canvas = board->findChild<calendar::TimeGridCanvas *>(QStringLiteral("calendar.timeGrid"));
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->isVisible(); }, 5000));
        const double hour = board->model().hourHeight();
        board->view()->gridScroller()->verticalScrollBar()->setValue(int(15 * hour));
        QTest::qWait(300);
        const QPoint slotAt = onScreen(canvas, QPoint(int(calendar::grid::gutter + (canvas->width() - calendar::grid::gutter) / 2),
                                                      int(16.55 * hour)));
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(slotAt.x()), QString::number(slotAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return calendarPage->calendarState()->composerPresented(); }, 10000));
        const Date expected = *board->model().calendar().dateOnDay(today, 16, 30, 0);
        EXPECT_EQ(calendarPage->calendarState()->newEventDraft().startsAt,
                  CalendarEventDraft::defaultDraft(QString(), expected, std::nullopt, calendarPage->calendarState()->newEventDraft().timeZone).startsAt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->eventPanel() && board->eventPanel()->isVisible(); }, 5000));
    } else if (step == QLatin1String("sources") || step == QLatin1String("sources-again") || step == QLatin1String("desktop-sources")
               || step == QLatin1String("desktop-sources-again")) {
        // Two seeded calendars: one hidden from the tasks page's calendar, the deadlines turned
        // off from the Calendar page; each page keeps the other's change, and so does a restart.
        // The calendars are the service's, or the desktop's own (Evolution Data Server), made
        // through libecal and switched on in the settings.
        const bool first = step == QLatin1String("sources") || step == QLatin1String("desktop-sources");
        QString hiddenSource = QStringLiteral("server:901");
        if (step.startsWith(QLatin1String("desktop"))) {
            const QString team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#e76f51"));
            const QString family = desktopstore::calendar(QStringLiteral("Family"), QStringLiteral("#264653"));
            if (first) {
                const qint64 now = QDateTime::currentSecsSinceEpoch();
                for (const auto &[calendarID, uid, title] : {std::tuple(team, "standup-1", "Standup"), std::tuple(family, "dentist-1", "Dentist")})
                    desktopstore::put(calendarID, false,
                                      QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\nDTSTART:%2\r\nDTEND:%3\r\nSUMMARY:%4\r\nEND:VEVENT\r\n")
                                          .arg(QString::fromLatin1(uid), desktopstore::icsTime(now), desktopstore::icsTime(now + 1800),
                                               QString::fromLatin1(title)));
                ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
            }
            hiddenSource = QStringLiteral("mac:") + team;
        }
        window->resize(1900, 900);
        const auto titles = [](const std::vector<calendar::TaskCalendarEvent> &events) {
            QStringList out;
            for (const calendar::TaskCalendarEvent &e : events)
                out << e.title;
            return out;
        };
        const auto hiddenShown = [&](calendar::TasksCalendarModel &m) {
            const QStringList shown = titles(m.periodEvents());
            return !shown.contains(QStringLiteral("Standup")) && shown.contains(QStringLiteral("Dentist"));
        };
        const auto box = [](QWidget *in, const QString &name) { return in->findChild<QAbstractButton *>(name); };
        const QString hiddenKey = QStringLiteral("calendar.sidebar.source.") + hiddenSource;
        const QString deadlinesKey = QStringLiteral("calendar.sidebar.deadlines");
        if (first) {
            auto *week = page->findChild<QToolButton *>(QStringLiteral("tasks.week-calendar"));
            ASSERT_TRUE(week && week->isVisible()) << "the window has no calendar section of its own";
            QTest::mouseClick(week, Qt::LeftButton);
            calendar::TasksCalendarPane *pane = page->calendarPane();
            ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isVisible(); }, 5000));
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            pane->model().setAnchorDate(Date::now());
            calendar::TasksCalendarModel &paneModel = pane->model();
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const QStringList shown = titles(paneModel.periodEvents());
                return shown.contains(QStringLiteral("Standup")) && shown.contains(QStringLiteral("Dentist"));
            }, 30000)) << titles(paneModel.periodEvents()).join(',').toStdString();
            if (!pane->sidebarShown())
                pane->toggleSidebar();
            QAbstractButton *source = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (source = box(pane->sidebar(), hiddenKey)) && source->isVisible(); }, 20000))
                << "the sidebar lists the seeded calendar";
            ASSERT_TRUE(source->isChecked());
            QTest::mouseClick(source, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return hiddenShown(paneModel); }, 10000)) << titles(paneModel.periodEvents()).join(',').toStdString();

            // The Calendar page: the hidden calendar stays hidden there; its deadlines go off.
            window->shell()->state().applyCalendarRollout(true);
            window->shell()->state().switchSection(AppSection::calendar);
            TaskCalendarPage *calendarPage = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
            calendar::TasksCalendarModel &boardModel = calendarPage->calendarBoard()->model();
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            boardModel.setAnchorDate(Date::now());
            ASSERT_TRUE(QTest::qWaitFor([&] { return hiddenShown(boardModel); }, 30000)) << titles(boardModel.periodEvents()).join(',').toStdString();
            calendar::CalendarWorkspaceSidebar *sidebar = calendarPage->calendarSidebar();
            ASSERT_TRUE(sidebar);
            if (!sidebar->isVisible())
                QTest::mouseClick(calendarPage->calendarSidebarButton(), Qt::LeftButton);
            QAbstractButton *deadlines = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (deadlines = box(sidebar, deadlinesKey)) && deadlines->isVisible(); }, 10000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return box(sidebar, hiddenKey) && !box(sidebar, hiddenKey)->isChecked(); }, 10000))
                << "the Calendar page's sidebar shows the calendar hidden";
            ASSERT_TRUE(deadlines->isChecked());
            QTest::mouseClick(deadlines, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return boardModel.preferences() && !boardModel.preferences()->showsDeadlines; }, 10000));
            EXPECT_TRUE(hiddenShown(boardModel)) << "the deadline change kept the hidden calendar";
            // And the tasks page's calendar has both.
            ASSERT_TRUE(QTest::qWaitFor([&] { return paneModel.preferences() && !paneModel.preferences()->showsDeadlines; }, 10000));
            EXPECT_TRUE(paneModel.preferences()->hiddenSources.contains(hiddenSource));
            EXPECT_TRUE(QTest::qWaitFor([&] { return box(pane->sidebar(), deadlinesKey) && !box(pane->sidebar(), deadlinesKey)->isChecked(); }, 10000));
        } else {
            // After a restart the Calendar page still leaves the calendar and the deadlines out.
            window->shell()->state().applyCalendarRollout(true);
            window->shell()->state().switchSection(AppSection::calendar);
            TaskCalendarPage *calendarPage = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
            calendar::TasksCalendarModel &boardModel = calendarPage->calendarBoard()->model();
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            boardModel.setAnchorDate(Date::now());
            // The rollout has its own test; its answer here may come late and take the section away.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                if (!calendarPage->isVisible()) {
                    window->shell()->state().applyCalendarRollout(true);
                    window->shell()->state().switchSection(AppSection::calendar);
                }
                return hiddenShown(boardModel);
            }, 30000)) << titles(boardModel.periodEvents()).join(',').toStdString() << " shown " << calendarPage->isVisible();
            ASSERT_TRUE(boardModel.preferences());
            EXPECT_FALSE(boardModel.preferences()->showsDeadlines);
            calendar::CalendarWorkspaceSidebar *sidebar = calendarPage->calendarSidebar();
            ASSERT_TRUE(sidebar);
            if (!sidebar->isVisible())
                QTest::mouseClick(calendarPage->calendarSidebarButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return box(sidebar, hiddenKey) != nullptr; }, 20000));
            EXPECT_FALSE(box(sidebar, hiddenKey)->isChecked());
            EXPECT_FALSE(box(sidebar, deadlinesKey)->isChecked());
        }
    } else if (step == QLatin1String("desktop-copy")) {
        // A desktop calendar that the service also holds as a connected calendar: both copies show
        // until the connected one is chosen for it in the calendar settings; then each event once.
        const QString team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#e76f51"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        desktopstore::put(team, false, QStringLiteral("BEGIN:VEVENT\r\nUID:standup-copy\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\n"
                                                      "SUMMARY:Standup\r\nEND:VEVENT\r\n")
                                           .arg(desktopstore::icsTime(now), desktopstore::icsTime(now + 1800)));
        ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
        const auto calendarBoard = [&]() -> calendar::TasksCalendarModel * {
            window->shell()->state().applyCalendarRollout(true);
            window->shell()->state().switchSection(AppSection::calendar);
            for (TaskCalendarPage *found : window->findChildren<TaskCalendarPage *>())
                if (found->isVisible())
                    return &found->calendarBoard()->model();
            return nullptr;
        };
        const auto standups = [&] {
            calendar::TasksCalendarModel *board = calendarBoard();
            if (!board)
                return -1;
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            board->setAnchorDate(Date::now());
            int count = 0;
            for (const calendar::TaskCalendarEvent &e : board->periodEvents())
                count += e.title == QStringLiteral("Standup");
            return count;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return standups() == 2; }, 30000)) << "both copies never showed: " << standups();
        // Settings > Calendars: the desktop calendar's copy menu, the connected calendar chosen.
        NotificationCenter::defaultCenter().post(app::UrlRouter::kOpenRoute, nullptr,
                                                 {{QStringLiteral("url"), QStringLiteral("ostrel://settings/calendars")}});
        QComboBox *menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            menu = nullptr;
            auto *settings = window->findChild<SettingsWindow *>();
            QWidget *card = settings ? settings->findChild<QWidget *>(QStringLiteral("ostrel.settings.calendar-copies")) : nullptr;
            // The copies open under their heading, as a click on it does.
            if (auto *group = card ? card->findChild<AppDisclosureGroup *>() : nullptr; group && group->isVisible() && !group->expanded())
                QTest::mouseClick(group->header(), Qt::LeftButton);
            if (settings)
                for (QComboBox *combo : settings->findChildren<QComboBox *>(QStringLiteral("ostrel.settings.calendar-copies.menu")))
                    if (combo->isVisible() && combo->property("calendarID").toString() == team && !combo->property("retired").toBool()
                        && combo->findData(QVariant::fromValue<qint64>(901)) >= 0)
                        menu = combo;
            return menu != nullptr;
        }, 30000)) << "the calendar settings never offered the connected copy" << [&] {
            std::string out;
            auto *settings = window->findChild<SettingsWindow *>();
            if (!settings)
                return std::string(" (no settings)");
            if (QWidget *card = settings->findChild<QWidget *>(QStringLiteral("ostrel.settings.calendar-copies")))
                out += std::string(" card ") + (card->isVisible() ? "shown" : "hidden");
            for (QComboBox *combo : settings->findChildren<QComboBox *>(QStringLiteral("ostrel.settings.calendar-copies.menu"))) {
                out += " menu " + combo->property("calendarID").toString().toStdString() + " items";
                for (int i = 0; i < combo->count(); ++i)
                    out += " " + combo->itemText(i).toStdString() + "=" + std::to_string(combo->itemData(i).toLongLong());
            }
            return out;
        }();
        menu->setFocus();
        while (menu->currentData().toLongLong() != 901 && menu->currentIndex() < menu->count() - 1)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return calendar::CalendarSourceChoice::shared().choices(OpHub::currentAccountScope()).count(team) == 1;
        }, 10000)) << "the choice was never kept";
        ASSERT_TRUE(QTest::qWaitFor([&] { return standups() == 1; }, 30000)) << "still shown " << standups() << " times";
        std::cout << "desktop-copy: once" << std::endl;
    } else if (step == QLatin1String("reservations")) {
        // The task's "Scheduled for" in the Calendar page's drawer names its session; "Remove
        // scheduled time" from its menu cancels the session on the service, and the notice's Undo
        // plans it again.
        window->shell()->state().applyCalendarRollout(true);
        window->shell()->state().switchSection(AppSection::calendar);
        TaskCalendarPage *calendarPage = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
        calendar::CalendarPage *board = calendarPage->calendarBoard();
        ASSERT_TRUE(board);
        auto *toggle = board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"));
        ASSERT_TRUE(toggle);
        if (!calendarPage->calendarState()->panelPreferred())
            QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto &tasks = board->model().tasks();
            return std::any_of(tasks.begin(), tasks.end(), [](const TaskOut &t) { return t.id == QLatin1String(kReportID); });
        }, 20000)) << "the board never had the page's tasks";
        board->model().callbacks().onSelectTask(QString::fromLatin1(kReportID));
        TaskCalendarDrawer *drawer = calendarPage->calendarDrawer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->isVisible(); }, 20000));
        auto *schedule = drawer->findChild<calendar::CalendarTaskReservations *>(QStringLiteral("tasks.detail.schedule"));
        ASSERT_TRUE(schedule);
        const QString sessionID = QStringLiteral("5e55a0b1-0000-4000-8000-000000000001");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return schedule->isVisible() && schedule->nextSession() && schedule->nextSession()->id == sessionID;
        }, 30000)) << "the block names the task's session";
        // The scheduling menu is the block's one command menu.
        auto *menuButton = schedule->findChild<DetailCommandMenu *>();
        ASSERT_TRUE(menuButton && menuButton->isVisible());
        // The drawer lays itself out after it opens.
        QTest::qWait(500);
        // Clicked through the X server: the menu opens under its button, and a click on the
        // removal chooses it, which runs once the menu has closed.
        const QPoint button = onScreen(menuButton, menuButton->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuButton->openMenu() && menuButton->openMenu()->isVisible(); }, 5000))
            << "the scheduling menu did not open";
        EXPECT_TRUE(menuButton->showing()) << "the button shows its menu as open";
        QMenu *menu = menuButton->openMenu();
        QAction *removal = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == Strings::App::removeScheduledTime() && a->isEnabled())
                removal = a;
        ASSERT_NE(removal, nullptr) << "the menu offers the removal";
        // Shown a moment before the click, as a person's would be.
        QTest::qWait(200);
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(removal).center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !schedule->nextSession(); }, 10000)) << "the block lets the session go";
        ASSERT_TRUE(QTest::qWaitFor(outboxSent, 20000));
        auto *undo = calendarPage->findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
        ASSERT_TRUE(undo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isVisible(); }, 5000));
        auto *notice = calendarPage->findChild<QLabel *>(QStringLiteral("tasks.toast.text"));
        EXPECT_EQ(notice->text(), Strings::App::timeRemovedFromCalendar());
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return schedule->nextSession() && schedule->nextSession()->id == sessionID; }, 10000))
            << "the undo brings the session back; the notice: " << notice->text().toStdString();
        ASSERT_TRUE(QTest::qWaitFor(outboxSent, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return schedule->status()->isEmpty(); }, 10000)) << "nothing waits or failed once sent";
    } else if (step == QLatin1String("freed-time")) {
        // Ticked once the calendar beside the list has read both sessions: the task planned later
        // frees time, the one whose session is over does not.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        auto *week = page->findChild<QToolButton *>(QStringLiteral("tasks.week-calendar"));
        ASSERT_TRUE(week && week->isVisible());
        QTest::mouseClick(week, Qt::LeftButton);
        calendar::TasksCalendarPane *pane = page->calendarPane();
        ASSERT_TRUE(QTest::qWaitFor([&] { return weekSettled(page); }, 5000));
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
        calendar::CalendarPlanningModel *planning = pane->model().planningSource();
        ASSERT_TRUE(planning);
        const auto cases = {std::pair{QString::fromLatin1(kExpensesID), "OSTREL_TASKS_ENDED"},
                            std::pair{QString::fromLatin1(kReportID), "OSTREL_TASKS_LATER"}};
        for (const auto &[taskID, key] : cases) {
            pane->model().setAnchorDate(Date::fromUnixSeconds(lifeValue(key).toDouble()));
            ASSERT_TRUE(QTest::qWaitFor([&, &taskID = taskID] { return !planning->sessionsForTask(taskID).empty(); }, 20000))
                << "the calendar read the session of " << taskID.toStdString();
        }
        auto *toastText = page->findChild<QLabel *>(QStringLiteral("tasks.toast.text"));
        ASSERT_TRUE(toastText);
        for (const auto &[title, shown] : {std::pair{QStringLiteral("File expenses"), Strings::Tasks::taskCompleted()},
                                           std::pair{QStringLiteral("Write report"), Strings::App::taskCompletedFutureTimeFreed()}}) {
            QPoint at;
            ASSERT_TRUE(settledCheckbox(rows, title, at)) << title.toStdString() << " kept moving";
            ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                             QStringLiteral("click"), QStringLiteral("1")}));
            QString seen;
            EXPECT_TRUE(QTest::qWaitFor([&, &shown = shown] {
                if (toastText->isVisible())
                    seen = toastText->text();
                return seen == shown;
            }, 10000)) << title.toStdString() << " showed \"" << seen.toStdString() << '"';
            ASSERT_TRUE(QTest::qWaitFor(outboxSent, 20000));
        }
    } else if (step == QLatin1String("open-work")) {
        // The list read once while the service answers, so that an offline start has its rows.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return itemTitled(rows, QStringLiteral("Alpha")) && itemTitled(rows, QStringLiteral("Beta")); }, 20000));
    } else if (step == QLatin1String("tick-before-renewal")) {
        // The stored session names no account, and its renewal is held back by the service: the
        // row is ticked from the cache before the account is known, and undone after.
        EXPECT_FALSE(AuthClient::shared().accountUserID().has_value()) << "the session file still names its account";
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QListWidgetItem *alpha = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (alpha = itemTitled(rows, QStringLiteral("Alpha"))) != nullptr; }, 20000));
        ASSERT_FALSE(AuthClient::shared().accountUserID().has_value()) << "the renewal came before the tick";
        const QRectF box = TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(alpha)), alpha->data(TaskRowDelegate::rowDepthRole).toInt());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, box.center().toPoint());
        auto *toastText = page->findChild<QLabel *>(QStringLiteral("tasks.toast.text"));
        auto *undo = page->findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
        ASSERT_TRUE(toastText && undo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isVisible() && toastText->text() == QStringLiteral("Task completed"); }, 5000))
            << toastText->text().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([] { return AuthClient::shared().accountUserID().has_value(); }, 20000)) << "the renewal never came";
        // The notice's Undo while it shows, else the page's Undo (the notice lasts five seconds);
        // both ask the same question of the account.
        if (undo->isVisible()) {
            std::cout << "undo through the notice" << std::endl;
            QTest::mouseClick(undo, Qt::LeftButton);
        } else {
            QAction *pageUndo = nullptr;
            for (QAction *action : page->actions())
                if (action->shortcut() == QKeySequence(QKeySequence::Undo))
                    pageUndo = action;
            ASSERT_TRUE(pageUndo && pageUndo->isEnabled());
            std::cout << "undo through the page's Undo" << std::endl;
            pageUndo->trigger();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const std::optional<TaskOut> shown = model.commands().loadedTask(QStringLiteral("A1"));
            return shown && !shown->done && outboxSent();
        }, 20000)) << "the Undo took nothing back";
    } else if (step == QLatin1String("sync")) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return listIDNamed(model, QStringLiteral("Work")).has_value(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([] {
            return !SaveHub::shared().isSaving() && SaveHub::shared().pendingIDs(SaveHub::Kind::taskDetail).isEmpty();
        }, 30000)) << "the task notes were sent";
    }
    if (step != QLatin1String("offline") && !step.startsWith(QLatin1String("notes"))) {
        ASSERT_TRUE(QTest::qWaitFor(outboxSent, 30000));
    }
    life.quit();
}

// ---- the parent ----

class TasksEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeLifeHome(home);
        service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
        ASSERT_TRUE(service->isRunning());
        serverURL = service->baseUrl().toString();
        account = StandInAccount::signUp(*service, QStringLiteral("tasks@example.com"), QStringLiteral("tasks password 1"));
        ASSERT_FALSE(account.accessToken.isEmpty());
    }

    void life(const QString &step, QProcessEnvironment env = {})
    {
        const QProcessEnvironment base = lifeEnvironment(home, serverURL);
        for (const QString &key : base.keys())
            if (!env.contains(key))
                env.insert(key, base.value(key));
        env.insert(QStringLiteral("OSTREL_TASKS_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_TASKS_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_TASKS_PASSWORD"), account.password);
        const QString out = runLife(env, QStringLiteral("TasksLife.Run"), step);
        // Told here too, as a passing life's output is not shown.
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("grid settled")))
                std::cout << step.toStdString() << ": " << line.toStdString() << std::endl;
    }

    QUrl api(const QString &path) const { return QUrl(service->baseUrl().toString() + path); }
    QJsonArray tasks() { return callService("GET", api(QStringLiteral("/api/tasks")), account.accessToken).toArray(); }
    QJsonArray lists() { return callService("GET", api(QStringLiteral("/api/task-lists")), account.accessToken).toArray(); }
    QJsonObject taskTitled(const QString &title)
    {
        for (const QJsonValue &v : tasks())
            if (v.toObject().value(QStringLiteral("title")).toString() == title)
                return v.toObject();
        return {};
    }

    void startService()
    {
        const QUrl previous(serverURL);
        service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                                   QStringList{QStringLiteral("--listen"),
                                                               QStringLiteral("127.0.0.1:%1").arg(previous.port())});
        ASSERT_TRUE(service->isRunning());
        serverURL = service->baseUrl().toString();
    }
    void stopService()
    {
        service->stop();
        service.reset();
    }

    TempFolder home{false};
    std::unique_ptr<StandInService> service;
    StandInAccount account;
    QString serverURL;
};

TEST_F(TasksEndToEnd, QuickAddListsTagsSearchAndAnOfflineTaskAcrossRestarts)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "W1"}, {"title", "Weekend plans"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "W2"}, {"title", "Café with Ann"}, {"list_id", workID}, {"parent_id", "W1"}});

    life(QStringLiteral("online"));
    const QJsonObject call = taskTitled(QStringLiteral("Call Ann"));
    ASSERT_FALSE(call.isEmpty());
    EXPECT_EQ(call.value(QStringLiteral("list_id")).toInteger(), workID);
    EXPECT_EQ(call.value(QStringLiteral("priority")).toInteger(), 3);
    EXPECT_FALSE(call.value(QStringLiteral("due_at")).toString().isEmpty());
    EXPECT_EQ(call.value(QStringLiteral("tags")).toArray(), QJsonArray()) << "the tag was renamed, then deleted";
    EXPECT_TRUE(taskTitled(QStringLiteral("Buy milk")).isEmpty()) << "it went with its list";
    for (const QJsonValue &v : lists()) {
        const QString name = v.toObject().value(QStringLiteral("name")).toString();
        EXPECT_NE(name, QStringLiteral("Errands"));
        EXPECT_NE(name, QStringLiteral("Shopping"));
    }

    stopService();
    life(QStringLiteral("offline"));
    startService();
    life(QStringLiteral("sync"));
    const QJsonObject offline = taskTitled(QStringLiteral("Offline idea"));
    ASSERT_FALSE(offline.isEmpty());
    EXPECT_EQ(offline.value(QStringLiteral("list_id")).toInteger(), workID);
}

TEST_F(TasksEndToEnd, ADailyTaskTickedShowsItsNextOccurrenceAndARenameInPlaceAddsTheNextRow)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    const QString due = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "D1"}, {"title", "Stand-up"}, {"list_id", workID}, {"recurrence", "FREQ=DAILY"}, {"due_at", due}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    life(QStringLiteral("daily"));
    EXPECT_FALSE(taskTitled(QStringLiteral("Alpha renamed")).isEmpty());
    const QJsonObject gamma = taskTitled(QStringLiteral("Gamma"));
    ASSERT_FALSE(gamma.isEmpty());
    EXPECT_EQ(gamma.value(QStringLiteral("list_id")).toInteger(), workID);
    int open = 0, done = 0;
    for (const QJsonValue &v : tasks()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("title")).toString() == QLatin1String("Stand-up"))
            (t.value(QStringLiteral("done")).toBool() ? done : open) += 1;
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(open, 1) << "the next occurrence";
}

TEST_F(TasksEndToEnd, ATickMadeBeforeTheAccountIsKnownIsUndoneAfterTheRenewal)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "B1"}, {"title", "Beta"}, {"list_id", workID}});
    life(QStringLiteral("open-work"));

    // A session kept without its account, as one stored before the account was known.
    QString sessionFile;
    for (QDirIterator it(home.file(QStringLiteral("data")), {QStringLiteral("auth.json")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        sessionFile = it.next();
    ASSERT_FALSE(sessionFile.isEmpty());
    QFile file(sessionFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sessionFile.toStdString();
    QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    ASSERT_TRUE(stored.contains(QStringLiteral("userID")));
    stored.remove(QStringLiteral("userID"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    file.close();
    service->injectFault("POST", QStringLiteral("/api/auth/refresh"), {{"delay_ms", 4000}});

    life(QStringLiteral("tick-before-renewal"));
    const QJsonObject alpha = taskTitled(QStringLiteral("Alpha"));
    ASSERT_FALSE(alpha.isEmpty());
    EXPECT_FALSE(alpha.value(QStringLiteral("done")).toBool()) << "the service kept the completion the Undo took back";
}

TEST_F(TasksEndToEnd, RowsDraggedUnderAnotherAndOntoAListWithUndo)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    const qint64 homeID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Home"}, {"icon", "house"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    ASSERT_GT(homeID, 0);
    for (const auto &[id, title] : std::vector<std::pair<const char *, const char *>>{{"A1", "Alpha"}, {"B1", "Beta"}, {"G1", "Gamma"}})
        callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", id}, {"title", title}, {"list_id", workID}});
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    life(QStringLiteral("drag"), env);
    EXPECT_EQ(taskTitled(QStringLiteral("Gamma")).value(QStringLiteral("parent_id")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(taskTitled(QStringLiteral("Beta")).value(QStringLiteral("list_id")).toInteger(), workID) << "the undo brought it back";
}

TEST_F(TasksEndToEnd, UndoAfterADragInTodayGivesBackTheOrder)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    life(QStringLiteral("today"), env);
}

TEST_F(TasksEndToEnd, NotesTypedOfflineForTwoTasksReachTheServiceAfterRestarts)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "B1"}, {"title", "Beta"}, {"list_id", workID}});
    life(QStringLiteral("open-work"));
    stopService();
    life(QStringLiteral("notes"));
    life(QStringLiteral("notes-again"));
    startService();
    life(QStringLiteral("sync"));
    EXPECT_EQ(taskTitled(QStringLiteral("Alpha")).value(QStringLiteral("detail_md")).toString(), QStringLiteral("Alpha plan"));
    EXPECT_EQ(taskTitled(QStringLiteral("Beta")).value(QStringLiteral("detail_md")).toString(), QStringLiteral("Beta budget"));
}

TEST_F(TasksEndToEnd, AWakeFromLogindForcesOneReminderRead)
{
    // A private bus stands in for the system bus, where the program listens to logind.
    DBusSession systemBus(false);
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromUtf8(systemBus.address()));
    life(QStringLiteral("wake"), env);
}

TEST_F(TasksEndToEnd, TheCalendarPageIsItsTasksAroundTheBoard)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    life(QStringLiteral("calendar-page"));
    EXPECT_EQ(taskTitled(QStringLiteral("Alpha from the calendar")).value(QStringLiteral("id")).toString(), QStringLiteral("A1"));
}

TEST_F(TasksEndToEnd, FollowUpsOfASeriesArePlannedOnTheCalendarPageAndAnEmptyTimeStartsAnEvent)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    const QString series = QStringLiteral("7d2e1c3a-4b5f-4a6e-9c8d-0f1e2d3c4b5a");
    service->seed(QStringLiteral("meetings"),
                  QJsonArray{QJsonObject{{"id", "m1"}, {"series_id", series}, {"title", "Weekly sync"}}}, account.userID);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "F1"}, {"title", "Send the deck"}, {"list_id", workID}, {"meeting_id", "m1"}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    // The series' coming occurrences on a calendar of the account: the sidebar lists it, and its
    // nearest occurrence is the row the series opens on.
    const QJsonObject occurrences{{"owner", account.userID}, {"title", "Weekly sync"}, {"series_id", series},
                                  {"first_start", QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)},
                                  {"count", 3}, {"every_days", 7}, {"source_name", "Team"}};
    ASSERT_EQ(service->request("POST", QStringLiteral("/__test__/calendar/recurring"),
                               QJsonDocument(occurrences).toJson(QJsonDocument::Compact)).status, 200);
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("OSTREL_TASKS_SERIES"), series);
    life(QStringLiteral("follow-ups"), env);
    EXPECT_EQ(taskTitled(QStringLiteral("Send the deck today")).value(QStringLiteral("id")).toString(), QStringLiteral("F1"));
}

TEST_F(TasksEndToEnd, ARowDroppedOnTheCalendarPlansASessionThatMovesComesBackAndStretches)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", kReportID}, {"title", "Write report"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Home"}, {"icon", "house"}});
    // Tuesday of next week, 10:00 UTC.
    QDateTime tuesday(Date::now().toQDateTime().date().addDays(7), QTime(10, 0), Qt::UTC);
    while (tuesday.date().dayOfWeek() != Qt::Tuesday)
        tuesday = tuesday.addDays(1);

    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("OSTREL_TASKS_SLOT"), QString::number(tuesday.toSecsSinceEpoch()));
    life(QStringLiteral("calendar"), env);

    const QString range = QStringLiteral("/api/work-sessions?start=%1&end=%2")
                              .arg(tuesday.addDays(-1).toString(Qt::ISODate), tuesday.addDays(1).toString(Qt::ISODate));
    const QJsonArray sessions = callService("GET", api(range), account.accessToken).toArray();
    ASSERT_EQ(sessions.size(), 1);
    const QJsonObject session = sessions.first().toObject();
    EXPECT_EQ(session.value(QStringLiteral("task_id")).toString(), QString::fromLatin1(kReportID));
    EXPECT_EQ(session.value(QStringLiteral("state")).toString(), QStringLiteral("planned"));
    const QString stamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    EXPECT_EQ(session.value(QStringLiteral("starts_at")).toString().left(19), tuesday.toString(stamp));
    EXPECT_EQ(session.value(QStringLiteral("ends_at")).toString().left(19), tuesday.addSecs(3600).toString(stamp)) << "its edge pulled";
    EXPECT_EQ(taskTitled(QStringLiteral("Write report")).value(QStringLiteral("list_id")).toInteger(), workID)
        << "the drag given up with Escape moved nothing";
}

TEST_F(TasksEndToEnd, AnAccountWithoutWorkPlanningMakesATaskFromAnEmptySlotAndDragsItsBlock)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    ASSERT_EQ(service->request("PUT", QStringLiteral("/__test__/features/") + account.userID, R"({"task_planning":false})").status, 204);
    QDateTime tuesday(Date::now().toQDateTime().date().addDays(7), QTime(10, 0), Qt::UTC);
    while (tuesday.date().dayOfWeek() != Qt::Tuesday)
        tuesday = tuesday.addDays(1);

    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("OSTREL_TASKS_SLOT"), QString::number(tuesday.toSecsSinceEpoch()));
    life(QStringLiteral("calendar-plain"), env);

    const QJsonObject made = taskTitled(QStringLiteral("Book the room"));
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(QDateTime::fromString(made.value(QStringLiteral("due_at")).toString(), Qt::ISODate).toSecsSinceEpoch(),
              tuesday.addSecs(4 * 3600).toSecsSinceEpoch())
        << "made at the slot clicked, then its block dragged four hours later";
    const QString range = QStringLiteral("/api/work-sessions?start=%1&end=%2")
                              .arg(tuesday.addDays(-1).toString(Qt::ISODate), tuesday.addDays(1).toString(Qt::ISODate));
    EXPECT_EQ(callService("GET", api(range), account.accessToken).toArray().size(), 0) << "no session for an account that plans none";
}

TEST_F(TasksEndToEnd, AHiddenCalendarStaysHiddenInBothPagesAndAcrossARestart)
{
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    service->seed(QStringLiteral("calendar_sources"),
                  QJsonArray{QJsonObject{{"id", 901}, {"kind", "google"}, {"name", "Team"}},
                             QJsonObject{{"id", 902}, {"kind", "google"}, {"name", "Family"}}},
                  account.userID);
    // Within the week shown at once.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    service->seed(QStringLiteral("calendar_events"),
                  QJsonArray{QJsonObject{{"id", 7001}, {"source_id", 901}, {"title", "Standup"},
                                         {"starts_at", now.toString(Qt::ISODate)}, {"ends_at", now.addSecs(1800).toString(Qt::ISODate)},
                                         {"is_all_day", false}},
                             QJsonObject{{"id", 7002}, {"source_id", 902}, {"title", "Dentist"},
                                         {"starts_at", now.toString(Qt::ISODate)}, {"ends_at", now.addSecs(1800).toString(Qt::ISODate)},
                                         {"is_all_day", false}}},
                  account.userID);
    life(QStringLiteral("sources"));
    life(QStringLiteral("sources-again"));
}

// The same with the desktop's own calendars: they are listed in the sidebar under this computer.
TEST_F(TasksEndToEnd, AHiddenDesktopCalendarStaysHiddenInBothPagesAndAcrossARestart)
{
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    DesktopStoreBus bus(home);
    const QProcessEnvironment env = bus.environment(serverURL);
    life(QStringLiteral("desktop-sources"), env);
    life(QStringLiteral("desktop-sources-again"), env);
}

// A desktop calendar that is also a connected calendar of the account: choosing the connected copy
// in the settings shows each of its events once.
TEST_F(TasksEndToEnd, ChoosingTheConnectedCopyOfADesktopCalendarShowsItsEventsOnce)
{
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    service->seed(QStringLiteral("calendar_sources"),
                  QJsonArray{QJsonObject{{"id", 901}, {"kind", "google"}, {"name", "Team"}, {"enabled", true}, {"writable", false},
                                         {"availability", "available"}}},
                  account.userID);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    service->seed(QStringLiteral("calendar_events"),
                  QJsonArray{QJsonObject{{"id", 7101}, {"source_id", 901}, {"title", "Standup"}, {"starts_at", now.toString(Qt::ISODate)},
                                         {"ends_at", now.addSecs(1800).toString(Qt::ISODate)}, {"is_all_day", false}}},
                  account.userID);
    DesktopStoreBus bus(home);
    life(QStringLiteral("desktop-copy"), bus.environment(serverURL));
}

TEST_F(TasksEndToEnd, TheScheduledForBlockRemovesItsSessionAndTheUndoPlansItAgain)
{
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
                {{"id", kReportID}, {"title", "Write report"}, {"list_id", workID}});
    const QDateTime start(Date::now().toQDateTime().date().addDays(1), QTime(10, 0), Qt::UTC);
    const QString sessionID = QStringLiteral("5e55a0b1-0000-4000-8000-000000000001");
    callService("POST", api(QStringLiteral("/api/work-sessions")), account.accessToken,
                {{"id", sessionID}, {"task_id", kReportID}, {"starts_at", start.toString(Qt::ISODate)},
                 {"ends_at", start.addSecs(3600).toString(Qt::ISODate)}});
    // The scheduling menu is opened and chosen from in the real window, through an X server.
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    life(QStringLiteral("reservations"), env);

    const QString range = QStringLiteral("/api/work-sessions?start=%1&end=%2&include_cancelled=true")
                              .arg(start.addDays(-1).toString(Qt::ISODate), start.addDays(1).toString(Qt::ISODate));
    const QJsonArray sessions = callService("GET", api(range), account.accessToken).toArray();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().toObject().value(QStringLiteral("id")).toString(), sessionID);
    EXPECT_EQ(sessions.first().toObject().value(QStringLiteral("state")).toString(), QStringLiteral("planned"));
    EXPECT_GE(sessions.first().toObject().value(QStringLiteral("version")).toInteger(), 3) << "cancelled, then planned again";
}

TEST_F(TasksEndToEnd, CompletingATaskPlannedLaterSaysItsTimeIsFreed)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime later = now.addSecs(3600);
    const QDateTime ended = now.addSecs(-3 * 3600);
    const auto plan = [&](const char *taskID, const char *title, const char *sessionID, const QDateTime &start) {
        callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", taskID}, {"title", title}, {"list_id", workID}});
        callService("POST", api(QStringLiteral("/api/work-sessions")), account.accessToken,
                    {{"id", sessionID}, {"task_id", taskID}, {"starts_at", start.toString(Qt::ISODate)},
                     {"ends_at", start.addSecs(3600).toString(Qt::ISODate)}});
    };
    plan(kReportID, "Write report", "5e55a0b1-0000-4000-8000-000000000002", later);
    plan(kExpensesID, "File expenses", "5e55a0b1-0000-4000-8000-000000000003", ended);
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("OSTREL_TASKS_LATER"), QString::number(later.toSecsSinceEpoch()));
    env.insert(QStringLiteral("OSTREL_TASKS_ENDED"), QString::number(ended.toSecsSinceEpoch()));
    life(QStringLiteral("freed-time"), env);
    EXPECT_TRUE(taskTitled(QStringLiteral("Write report")).value(QStringLiteral("done")).toBool());
    EXPECT_TRUE(taskTitled(QStringLiteral("File expenses")).value(QStringLiteral("done")).toBool());
}

TEST_F(TasksEndToEnd, PickedRowsCopyAsAChecklistAParentWithSubtasksIsCompletedUndoneAndDeleted)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xclip";
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    for (const auto &[id, title, parent] : std::vector<std::tuple<const char *, const char *, const char *>>{
             {"11111111-1111-4111-8111-111111111111", "Alpha", nullptr},
             {"22222222-2222-4222-8222-222222222222", "Beta", nullptr},
             {"33333333-3333-4333-8333-333333333333", "Trip", nullptr},
             {"44444444-4444-4444-8444-444444444444", "Tickets", "33333333-3333-4333-8333-333333333333"},
             {"55555555-5555-4555-8555-555555555555", "Hotel", "33333333-3333-4333-8333-333333333333"}}) {
        QJsonObject body{{"id", id}, {"title", title}, {"list_id", workID}};
        if (parent)
            body.insert(QStringLiteral("parent_id"), parent);
        callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, body);
    }
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("OSTREL_TASKS_SERVER"), service->baseUrl().toString());
    life(QStringLiteral("commands"), env);
    QStringList left;
    for (const QJsonValue &v : tasks())
        left << v.toObject().value(QStringLiteral("title")).toString();
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

} // namespace
} // namespace ostrel::test
