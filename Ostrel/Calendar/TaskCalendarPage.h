#pragma once

// The Calendar page: the calendar board (header, grid, task panel, day review and event pages),
// which it takes over, with the calendar sidebar beside it or in its popover, the task drawer and
// the panel's title row, the placement bar, the banner of a task the board could not add and the
// tasks' toast with its undo stack. Renders its page state (CalendarPageState) and its tasks
// (TaskCalendarPageModel, which it makes); every task edit goes through the task commands.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Calendar/TaskCalendarPageModel.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtCore/QUuid>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QUndoStack;
class QVBoxLayout;

namespace ostrel {

class TaskCalendarColumn;
class WindowState;
class TaskCalendarCommands;
class TaskCalendarDrawer;
class TaskCalendarPanelHeader;
class TaskToastHost;
namespace calendar {
class CalendarPage;
class CalendarWorkspacePreferenceFollower;
class CalendarWorkspaceSidebar;
}

class TaskCalendarPage : public QWidget {
    Q_OBJECT
public:
    TaskCalendarPage(TaskCalendarPageModel::Workspace workspace, calendar::CalendarPage *board, CalendarPageState::Environment environment,
                     QWidget *parent = nullptr);
    ~TaskCalendarPage() override;

    TaskCalendarPageModel &model() { return *m_model; }
    CalendarPageState *calendarState() const { return m_calendarState; }
    calendar::CalendarPage *calendarBoard() const { return m_board; }
    TaskCalendarDrawer *calendarDrawer() const { return m_calendarDrawer; }
    TaskCalendarPanelHeader *calendarPanelHeader() const { return m_calendarPanelHeader; }
    TaskCalendarColumn *calendarPlanning() const { return m_calendarPlanning; }
    // Completion steps, for the window's Edit menu; Ctrl+Z and Ctrl+Shift+Z reach it on the page.
    QUndoStack *undoStack() const;
    // Opens a task of the drawer on the Tasks section.
    void setOpenTask(std::function<void(const TaskOut &)> open);
    // What the drawer's links open in the window's other sections: the meeting or note a task
    // came from, and a tag (the Tasks section on it, with the task chosen here selected).
    struct OpenLinks {
        std::function<void(const QString &meetingID)> openMeeting;
        std::function<void(const QString &noteID)> openNote;
        std::function<void(const QString &tag, std::optional<QString> selectedTaskID)> openTaskTag;
    };
    void setOpenLinks(OpenLinks links);
    // The "schedule" of a task (its panel row, the day review): the placement bar on a move of its
    // next planned session, else on 30 minutes at the default start.
    void planCalendarTask(const QString &taskID);
    // Escape: an open escape-dismissal of the window closes first; else the placement, the
    // detail, the day under review, then the drawer itself, one per press.
    void handleCalendarEscape();
    // The board let go of its task (a click on an empty time, Escape on a session): the topmost
    // layer closes as on Escape, unless a text field of the window is being typed in.
    void dismissCalendarLayer();

    // The calendar sidebar's width beside the board, and the popover's size when it does not fit.
    static constexpr int kCalendarSidebarWidth = 220;
    static constexpr int kCalendarSidebarPopoverWidth = 280;
    static constexpr int kCalendarSidebarPopoverHeight = 560;
    // How long a popover closed by anything but the person waits for this program to go inactive.
    static constexpr int kPopoverLeaveGraceMs = 1000;
    calendar::CalendarWorkspaceSidebar *calendarSidebar() const { return m_calendarSidebar; }
    QWidget *calendarSidebarPopover() const { return m_sidebarPopover; }
    // Where the calendar sources' accounts are read from: the service unless a test hands its own.
    void setSourceReader(calendar::ServiceCalendarEventStore::SourceReader reader) { m_sourceReader = std::move(reader); }
    QToolButton *calendarSidebarButton() const { return m_sidebarButton; }
    // The new-event composer's sheet while it is presented, else none.
    QDialog *composerSheet() const { return m_composerSheet; }
    // The placement bar's sheet while a placement is open, else none.
    QDialog *placementSheet() const { return m_placementSheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The board's and task panel's task intents, over the task commands.
    TaskCalendarCommands calendarCommands() const;
    // A task typed into a slot of the board, or the failed one tried again.
    void createCalendarTask(const QString &title, Date due);
    // The page's parts: the banner of a task the board could not add, the board's callbacks, the
    // placement bar and the drawer, the page state's flows, the task panel, the page's reactions.
    void buildCalendarCreateBanner(QVBoxLayout *layout);
    void connectBoardCallbacks();
    // The placement, else the detail, else the day under review, else the drawer.
    void closeTopLayer();
    void buildCalendarPlanningAndDrawer();
    void connectCalendarState();
    void buildCalendarTaskPanel();
    void connectCalendarOnlyControls();
    void scheduleRender();
    void render();
    // The board's task panel takes the board's tasks with the lists this page read.
    void feedCalendarTaskPanel();
    void applyCalendarState();
    void calendarsChanged(const Notification &note);
    // The day review's events of the visible range, its range and its coverage note, from what
    // the calendar holds now; queued to run once after a burst of changes.
    void refreshDayReview();
    void queueDayReviewRefresh();
    QCoro::Task<> loadCalendarPlan(std::uint64_t generation);
    void openComposerFromState();
    void closeComposerSheet();
    void closePlacementSheet();
    // The menu's New: the composer over the calendar, else the quick-add field.
    void newItemCommand();
    void calendarAccountChanged();
    // The calendar sidebar beside the board when it fits, else in its popover.
    void buildCalendarSidebar(QHBoxLayout *row);
    void placeCalendarSidebar();
    QCoro::Task<> refreshCalendarSources(bool force = true);

    calendar::CalendarPage *m_board = nullptr;
    CalendarPageState *m_calendarState = nullptr;
    OpenLinks m_links;
    std::unique_ptr<TaskCalendarPageModel> m_model;
    bool m_renderScheduled = false;
    bool m_rendering = false;
    TaskToastHost *m_toastHost = nullptr;
    QWidget *m_createFailedBanner = nullptr;
    QPushButton *m_retryCreate = nullptr;
    TaskCalendarColumn *m_calendarPlanning = nullptr;
    TaskCalendarDrawer *m_calendarDrawer = nullptr;
    // The drawer's tag picker offers the tags in the tasks sidebar's stored order.
    OrganizerPreferences *m_tagOrder = nullptr;
    OrganizerActivityCache m_tagActivity;
    TaskCalendarPanelHeader *m_calendarPanelHeader = nullptr;
    QUuid m_shownComposerID;
    // The new-event composer's sheet while the page's composer is presented.
    QPointer<QDialog> m_composerSheet;
    // The placement bar's sheet while a placement is open.
    QPointer<QDialog> m_placementSheet;
    bool m_claimedDraft = false;
    // The window this page is shown in: its show/hide command reaches the calendar sidebar.
    void followWindow();
    QPointer<WindowState> m_window;
    std::vector<ScopedObserver> m_calendarObservers;
    calendar::CalendarWorkspacePreferenceFollower *m_calendarPreferences = nullptr;
    calendar::CalendarWorkspaceSidebar *m_calendarSidebar = nullptr;
    // The calendar plan's read over a hidden board: its key, and the token a reload renews.
    QString m_calendarLoadKey;
    std::uint64_t m_calendarLoadGeneration = 0;
    bool m_reviewTokenMissing = false;
    bool m_reviewRefreshQueued = false;
    QUuid m_calendarRefreshID = QUuid::createUuid();
    QWidget *m_sidebarStrip = nullptr;
    QToolButton *m_sidebarButton = nullptr;
    QWidget *m_sidebarPopover = nullptr;
    // The person's last input to the popover closes it for good (a press on this program, Escape).
    bool m_popoverDismissedHere = false;
    QHash<std::int64_t, QString> m_sourceAccounts;
    calendar::ServiceCalendarEventStore::SourceReader m_sourceReader;
    QHash<std::int64_t, QColor> m_sourceColors;
};

} // namespace ostrel
