#pragma once

// What a tasks life (the child program of the tasks end-to-end tests) shares between its steps:
// finding rows and chips, menus and renames in the sidebar, waits for the week and its grid, and
// the window as the life found it. In a namespace of its own: other lives in the same batch keep
// helpers of the same names.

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
#include "tests/support/EventLoopWait.h"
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


namespace ostrel::test::tasks_life {

// Sessions name their task by its UUID.
inline constexpr char kReportID[] = "6f1c2a4e-8b3d-4c5e-9a7f-1b2c3d4e5f60";
inline constexpr char kExpensesID[] = "6f1c2a4e-8b3d-4c5e-9a7f-1b2c3d4e5f61";

inline QListWidgetItem *itemNamed(QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole + 10).toString() == name)
            return list->item(i);
    return nullptr;
}

inline QListWidgetItem *itemTitled(QListWidget *list, const QString &title)
{
    // A task row keeps its title apart from the indent and details around it.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole + 5).toString() == title || list->item(i)->text().startsWith(title))
            return list->item(i);
    return nullptr;
}

// The task rows' titles in the order shown (headers have none).
inline QStringList shownTitles(QListWidget *list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        if (const QString title = list->item(i)->data(Qt::UserRole + 5).toString(); !title.isEmpty())
            titles << title;
    return titles;
}

inline QWidget *chip(TasksPage *page, const QString &id)
{
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->property("chipID").toString() == id && w->isVisible())
            return w;
    return nullptr;
}

inline std::optional<std::int64_t> listIDNamed(TasksPageModel &model, const QString &name)
{
    for (const TaskListOut &list : model.lists())
        if (list.name == name)
            return list.id;
    return std::nullopt;
}

// Opens the sidebar row's context menu with a right click and picks the action.
inline void pickFromSidebarMenu(QListWidget *sidebar, QListWidgetItem *item, const QString &action)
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
inline void renameInSidebar(QListWidget *sidebar, QListWidgetItem *item, const QString &name)
{
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(item).center());
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Return);
    QLineEdit *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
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

inline bool outboxSent()
{
    return OpHub::shared().queue().empty();
}

// The week beside the list is on screen and the panes around it have stopped sliding: opening
// it slides the sidebar away over a quarter of a second, far longer on a busy machine, and a place
// read on screen meanwhile is off by the distance still to go when the pointer gets there.
inline bool weekSettled(TasksPage *page)
{
    const auto *sections = page->findChild<app::AppSections *>();
    return page->calendarPane()->isVisible() && sections && sections->presentationAnimations() == 0;
}

inline QPoint onScreen(QWidget *widget, QPoint at)
{
    return widget->mapToGlobal(at);
}

// Where the checkbox of the row titled `title` is once nothing has moved it for a moment: the
// page goes on laying out after the pane beside the list opens and after a tick, and xdotool
// clicks well after the place is read when the machine is busy.
inline bool settledCheckbox(QListWidget *rows, const QString &title, QPoint &at)
{
    std::optional<QPoint> last;
    QElapsedTimer still;
    const bool settled = waitUntil([&] {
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
inline bool settledGrid(calendar::TasksCalendarPane *pane, QWidget *canvas)
{
    const QPoint first = canvas->mapToGlobal(QPoint());
    bool busy = false;
    std::optional<QPoint> last;
    QElapsedTimer still;
    const bool settled = waitUntil([&] {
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

inline void findDayColumn(calendar::TasksCalendarPane *pane, Date slot, DayColumn &column)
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

// The window of a tasks life as the steps find it, signed in with the Tasks section shown.
struct TasksLifeWindow {
    ProgramLife *life = nullptr;
    app::MainWindow *window = nullptr;
    TasksPage *page = nullptr;
    TasksPageModel *model = nullptr;
    QListWidget *sidebar = nullptr;
    QListWidget *rows = nullptr;
    QuickAddField *field = nullptr;
    QLineEdit *search = nullptr;
    QLabel *error = nullptr;
    // The list named Work, which the parent seeds.
    std::int64_t work = 0;
};

// The steps of the week calendar beside the list, the Calendar page and their sources; nothing
// for any other step.
void calendarSteps(TasksLifeWindow &w, const QString &step);

} // namespace ostrel::test::tasks_life
