#pragma once

// The Tasks section: the sidebar of Today, lists and tags (TasksSidebar); the task column with its
// search, sort, quick-add field and chips; rows with their completion boxes (TaskRowList). Renders
// the page spec and hands every intent to the page model.

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarPlanning.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "Ostrel/Tasks/TasksPageSpec.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QBoxLayout;
class QVBoxLayout;
class QHBoxLayout;
class QShortcut;
class QToolButton;
class QPushButton;
class QAbstractButton;
class QUndoStack;
class QStackedWidget;

class QCheckBox;

namespace ostrel {

class WindowState;
namespace app {
class AppSections;
}
class SessionScrollMarker;
class AppSidebarHeader;

class QuickAddField;
class TaskCaptureBar;
class TaskDetailPane;
class QuietStateView;
class QuietActionButton;
class ListSelectionKeys;
class ListSelectionSummary;
class TaskCalendarColumn;
class TaskRowList;
class TasksSidebar;
class TaskInlineCapture;
class TaskToastHost;
namespace calendar {
class CalendarSessionStatus;
class TasksCalendarModel;
class TasksCalendarPane;
}

class TasksPage : public QWidget {
    Q_OBJECT
public:
    explicit TasksPage(TasksPageModel::Workspace workspace, UserDefaults *defaults, QWidget *parent = nullptr);
    ~TasksPage() override;

    TasksPageModel &model() { return *m_model; }
    TaskInlineCapture *capture() const { return m_capture; }
    TaskCaptureBar *captureBar() const { return m_captureBar; }
    const TasksPageSpec &spec() const { return m_spec; }
    // Completion steps, for the window's Edit menu; Ctrl+Z and Ctrl+Shift+Z reach it on the page.
    QUndoStack *undoStack() const { return m_undo; }
    calendar::TasksCalendarPane *calendarPane() const { return m_calendar; }
    TaskCalendarColumn *calendarPlanning() const { return m_calendarPlanning; }
    // The tasks of the selected rows, in row order.
    std::vector<TaskOut> selectedTasks() const;
    // The row actions of the picked rows, as the context menu offers them.
    std::vector<Command> rowMenuCommands();
    // Today, the lists and the tags.
    TasksSidebar *sidebar() const { return m_sidebar; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The sessions for the status under the list, read after the frame while the week is hidden.
    void reloadPlanningLate();
    // The page's parts, built in this order: the sidebar, the list column from its header down,
    // the detail column and the week calendar beside the list; then the controls' reactions.
    void buildListHeader(QWidget *column, QVBoxLayout *v);
    void buildCaptureRow(QWidget *column, QVBoxLayout *v);
    void buildListNotices(QWidget *column, QVBoxLayout *v);
    void buildRowList(QWidget *column, QVBoxLayout *v);
    void buildEmptyState(QWidget *column, QVBoxLayout *v);
    void buildDetailColumn();
    void buildWeekCalendar();
    void buildCalendarPlanning();
    void connectCalendarCallbacks();
    void connectControls();
    void scheduleRender();
    void render();
    // Refreshes only the rows of these tasks; false when the column must be rendered whole.
    bool patchRows(const QSet<QString> &ids);
    // Opens the list editor while the model has a draft for it.
    void renderListEditor();
    // The detail of the open task, or the summary of several picked rows.
    void renderSelectionSummary();
    // Follows the window's requests to show a task, once the page sits in the window.
    void followWindow();
    // The window's place holds the list chosen here; a list it went to is chosen here.
    void tellWindowList();
    // The window this page sits in, looked up each time; none outside a window.
    WindowState *windowState() const;
public:
    // A meeting group's header menu: "Open meeting"; false for any other row.
    bool showMeetingHeaderMenu(QListWidgetItem *item, const QPoint &globalAt);
Q_SIGNALS:
    // A meeting group's "Open meeting" (its header's button or menu) was chosen.
    void meetingRequested(const QString &meetingID);
private:
    // The menu's New Task while the page is in front.
    void newItemCommand();
    // Before a task row's menu opens: a row outside the pick becomes the only one.
    void prepareRowMenu(const QString &taskID);
    // The meeting whose header's "Open meeting" button is under a point of the list's viewport.
    std::optional<QString> openMeetingButtonAt(const QPoint &at) const;
    // The task under a row's disclosure chevron at `at`, and whether its subtasks show.
    std::optional<std::pair<QString, bool>> disclosureAt(const QPoint &at) const;
    // What the info button's mark under `at` says: "Priority: <name>" or "Has attachments".
    std::optional<QString> infoMarkHelpAt(const QPoint &at) const;
    // A row the keyboard stops on besides the tasks: a header that folds its section, "Load more".
    static bool isSectionStop(const QListWidgetItem *item);
    // Lays the shared "Load more" row over its item and shows whether its page is loading.
    void placeLoadMore();
    void placeHeaderAccessory();
    // The header the keyboard last went to, and the task open then.
    std::optional<std::pair<QString, std::optional<QString>>> m_sectionStop;
    // The row the keyboard goes back to at the next render (the one a discarded draft started from).
    std::optional<QString> m_keyboardRow;
    bool m_openMeetingPressed = false;
    // The rows' next change animates along this timing (a fold, a command not of the keyboard): rows
    // move to their new places, leave and come in with it. Only while the list shows the same
    // selection, search, filter and sort as before the change.
    std::optional<Motion::Timing> m_rowsMotion;
    QString m_rowsContext;
    void noteRowsChange();
    void scheduleRevealScroll();
    void focusRevealedRow();
    void renderRows();
    // The row under the last pointer position in the rows, for the separator of the row above it.
    void resolveHoveredRow();
    static void fillRowItem(QListWidgetItem *item, const TaskColumnRow &row);
    void renderChips();
    // Puts the model's quick-add title into the field when they differ.
    void showQuickAddTitle();
    void showCaptureBar();
    void renderSummary();
    void rowChanged(QListWidgetItem *item);
    void rowActivated(QListWidgetItem *item);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void renderToast();
    // The toast at the foot of the page and the page's undo stack with Ctrl+Z and Ctrl+Shift+Z.
    void buildToastAndUndo();
    void copyChecklist(const std::vector<TaskOut> &tasks);
    // Picks every shown task row, one alone included; the open task stays open.
    void selectAllRows();
    // A task typed into a slot of the calendar, or the failed one tried again.
    void createCalendarTask(const QString &title, Date due);
    // The row's panes for the list chosen: the list or the week in the middle, with their widths
    // and the name they are saved under.
    void layoutRow();
    void fitCalendarColumns();
    // The week calendar is chosen in the sidebar, so the list stands beside it.
    bool showsWeek() const;
    // A Shift-click on `clicked` picks the run from the pick's anchor; false when there is none.
    bool extendPickFromAnchor(QListWidgetItem *clicked, Qt::KeyboardModifiers modifiers);
    // The sidebar's state: the window's for the tasks section (the list's or the week's); without
    // a window the page's own, the week's sidebar giving way to an open task.
    bool sidebarCollapsed() const;
    void setSidebarCollapsed(bool collapsed);

    std::unique_ptr<TasksPageModel> m_model;
    TasksPageSpec m_spec;
    // The rows of the last render, so that a render remakes only the rows whose task changed.
    TaskRowMemo m_rowMemo;
    bool m_renderScheduled = false;
    bool m_planningReloadQueued = false;
    bool m_rendering = false;
    bool m_showingQuickAddTitle = false;
    QPointer<QDialog> m_listEditor;
    ListSelectionSummary *m_selectionSummary = nullptr;
    QStackedWidget *m_detailColumn = nullptr;
    // Beside the calendar: closes the open task (Escape too).
    QAbstractButton *m_closeCalendarDetail = nullptr;
    QShortcut *m_detailEscape = nullptr;   // the detail column's Escape beside the calendar
    SessionScrollMarker *m_rowsScroll = nullptr;
    QPointer<WindowState> m_window;
    // The window's list last taken from it or given to it (its saved key).
    QString m_windowListKey;
    bool m_sidebarCollapsed = false;
    TasksSidebar *m_sidebar = nullptr;
    QWidget *m_sidebarColumn = nullptr;   // the page's header above the sidebar
    AppSidebarHeader *m_header = nullptr;
    QLineEdit *m_search = nullptr;
    DetailCommandMenu *m_sort = nullptr;
    DetailActionButton *m_weekCalendar = nullptr;
    QToolButton *m_completed = nullptr;
    DetailCommandMenu *m_filterButton = nullptr;
    QWidget *m_summary = nullptr;
    QHBoxLayout *m_summaryLayout = nullptr;
    std::vector<TaskFilterToken> m_shownTokens;
    calendar::CalendarSessionStatus *m_sessionStatus = nullptr;
    TaskInlineCapture *m_capture = nullptr;
    QCheckBox *m_captureAccept = nullptr;
    TaskCaptureBar *m_captureBar = nullptr;
    // The length chosen in the capture bar, kept for the next capture.
    int m_captureMinutes = 30;
    QuickAddField *m_quickAdd = nullptr;
    QWidget *m_chips = nullptr;
    QLayout *m_chipsLayout = nullptr;
    std::vector<QuickAddChip> m_shownChips;
    QLabel *m_error = nullptr;
    TaskRowList *m_rows = nullptr;
    // A task opened from quick open: its row takes the keyboard once listed.
    std::optional<QString> m_focusRevealed;
    ListSelectionKeys *m_selectionKeys = nullptr;
    std::vector<TaskColumnRow> m_shownRows;  // what the row items show, index for index
    ScopedObserver m_shellCommands;
    // Where the pointer last moved in the rows; none once it left.
    std::optional<QPoint> m_rowsPointer;
    QuietStateView *m_empty = nullptr;
    QuietActionButton *m_emptyAction = nullptr;
    std::optional<TaskEmptyState> m_shownEmpty;
    TaskToastHost *m_toastHost = nullptr;
    QWidget *m_listColumn = nullptr;
    app::AppSections *m_sections = nullptr;
    // The section the list sits in: its own, or beside the week.
    QWidget *m_listSection = nullptr;
    QWidget *m_calendarSection = nullptr;
    // The list's width as last dragged beside the detail; beside the week it keeps that width.
    int m_listWidth = 300;
    QUndoStack *m_undo = nullptr;
    TaskDetailPane *m_detail = nullptr;
    // The calendar beside the list while the sidebar's Calendar is chosen.
    QWidget *m_calendarColumn = nullptr;
    QWidget *m_createFailedBanner = nullptr;
    QPushButton *m_retryCreate = nullptr;
    QWidget *m_loadFailedBanner = nullptr;
    QPushButton *m_retryLoad = nullptr;
    calendar::TasksCalendarPane *m_calendar = nullptr;
    TaskCalendarColumn *m_calendarPlanning = nullptr;
    // The overdue header's trailing button, laid over the header row's trailing end.
    QAbstractButton *m_reschedule = nullptr;
};

} // namespace ostrel
