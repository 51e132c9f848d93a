#pragma once

// The column of tasks beside the calendar, from which tasks are dragged onto it: a list browser,
// the filter menu, the search field, a summary and the rows of the panel's projection. A press on
// a row that moves 4 points becomes a drag: the panel reports the pointer (global coordinates)
// to the shared drag context, whose page floats a card of the task under it; release drops,
// Escape cancels. It never changes tasks: its rows' checkbox, title, schedule button and menu
// call the host's actions.

#include "OstrelKit/Base/NotificationCenter.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragHandle.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPerformance.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace ostrel {
struct Command;
class DetailActionButton;
class DetailCommandMenu;
class QuietActionButton;
}

namespace ostrel {
class SessionScrollMarker;
}

namespace ostrel::calendar {

// What one row of the panel shows: the title, then a metadata line of entries (list, schedule,
// repeat, due, starts) of which the due entry is red when the task is overdue.
struct CalendarTaskRowContent {
    QString title;
    QStringList meta;
    std::optional<int> dueEntry;   // index into meta
    std::optional<Date> dueAt;
    bool overdue = false;
    bool done = false;
};
// listName: none when the panel is scoped to the task's own list; plannedTime: the label of the
// start of the task's next planned session.
CalendarTaskRowContent calendarTaskRowContent(const TaskOut &task, const std::optional<QString> &listName,
                                              const std::optional<QString> &plannedTime, Date now,
                                              const GregorianCalendar &calendar);

// The fonts and metrics a row's height needs, made once for many rows.
struct CalendarTaskRowMetrics;

class CalendarTaskPanel : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        std::function<std::optional<QString>()> owner;
        std::function<Date()> now = [] { return Date::now(); };
        std::function<GregorianCalendar()> calendar = [] { return GregorianCalendar::current(); };
        // The transfer of a task for the signed-in account; none when signed out.
        std::function<std::optional<CalendarTaskTransfer>(const QString &taskID)> transfer;
    };

    CalendarTaskPanel(Environment environment, CalendarTaskDragContext *drag, QWidget *parent = nullptr);

    void setContent(std::vector<TaskOut> tasks, std::vector<TaskListOut> lists, std::vector<WorkSessionOut> sessions);
    void setSharedContent(std::shared_ptr<const std::vector<TaskOut>> tasks, std::vector<TaskListOut> lists,
                          std::vector<WorkSessionOut> sessions);
    const std::vector<TaskListOut> &lists() const { return m_lists; }
    // The tasks and sessions only: the lists stay as the host last gave them.
    void setTasks(std::vector<TaskOut> tasks, std::vector<WorkSessionOut> sessions);
    // The board's own tasks, shared with it: the panel keeps no copy of them.
    void setTasks(std::shared_ptr<const std::vector<TaskOut>> tasks, std::vector<WorkSessionOut> sessions);
    // The tasks a series scope lists (its open action items) and the series' title.
    void setFollowUps(QSet<QString> taskIDs, std::optional<QString> title);
    // While the series' action items load the refresh control shows busy and an empty list stays
    // blank. No refresh action: the series' header offers only its close control.
    void setFollowUpLoading(bool loading, std::function<void()> onRefresh);
    bool loadingFollowUps() const { return m_loadingFollowUps; }
    const CalendarTaskScope &scope() const { return m_scope; }
    void setScope(const CalendarTaskScope &scope);
    // The list button's popover: a searchable choice of "all" or "list:<id>".
    void openListBrowser();
    void selectCollection(const QString &id);
    const CalendarTaskFilters &filters() const { return m_filters; }
    void setFilters(const CalendarTaskFilters &filters);
    QStringList visibleTaskIDs() const;
    QString summaryText() const;
    // The active filters as (id, title): "schedule" then "deadline"; each shows as a removable chip.
    std::vector<std::pair<QString, QString>> filterTokens() const;
    // Where the list's scroll place is kept: the scope, the search as typed and the filters.
    QString taskListScrollKey() const;
    // What the panel says when it lists nothing, and the one way out it offers. The headline
    // reads the trimmed search, the detail line and the button the search as typed.
    struct EmptyState {
        enum class Action { none, clearSearch, clearFilters, showAllTasks };
        QString title;
        QString detail;
        Action action = Action::none;
        QString actionTitle;
        friend bool operator==(const EmptyState &, const EmptyState &) = default;
    };
    static EmptyState emptyState(const QString &query, const CalendarTaskFilters &filters,
                                 const std::optional<QString> &listName, const GregorianCalendar &calendar);
    const CalendarTaskProjection &projection() const { return m_projection; }
    struct RowActions {
        // A row clicked (not dragged) on its title or free space opens its task.
        std::function<void(const QString &taskID)> onSelect;
        // The row's schedule button.
        std::function<void(const QString &taskID)> onSchedule;
        // The row's checkbox: complete or reopen the task.
        std::function<void(const QString &taskID)> onToggle;
        // The row's context menu "Delete".
        std::function<void(const QString &taskID)> onDelete;
        // Escape with no press in progress, while the list holds the focus its last pressed row
        // gave it.
        std::function<void()> onTitleEscape;
    };
    void setRowActions(RowActions actions);
    // The panel's row for `task`, made for a view beside the panel that lists tasks with it (the
    // day review): it acts as the panel's rows do through the row actions (open, box, schedule,
    // menu, drag to the calendar) and shows the selected task.
    QWidget *taskRow(const TaskOut &task, QWidget *parent);
    // The task whose detail is open is the selected row.
    void setSelectedTaskID(std::optional<QString> taskID);
    // Off: rows are not dragged and their schedule buttons are disabled; a click still opens.
    void setSchedulingEnabled(bool enabled);
    // Focuses the search field on the next turn of the event loop, once the field is shown.
    void requestSearchFocus();
    // A drag under way is given up, as Escape does.
    void cancelDrag();
    bool schedulingEnabled() const { return m_schedulingEnabled; }
    // The host's rows above the panel's own (its title, actions and capture); the panel takes it.
    void setHeader(QWidget *header);
    // The host's view for adding a task, placed between the summary and the list; the panel takes it.
    void setCapture(QWidget *capture);
    // The host's agenda of the day, under the host's header with a divider below it that shows
    // while the agenda does; the panel takes it.
    void setAgenda(QWidget *agenda);

Q_SIGNALS:
    void scopeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void keepTabAsDrawn();
    void refresh();
    // The list's items and their heights, for the projection as it stands.
    void rebuildRows();
    int cachedRowHeight(const CalendarTaskRowContent &content, int width, const CalendarTaskRowMetrics &metrics);
    void showScopeTitle();
    // The chips of the active filters, the count and "Clear filter", made again when they change.
    void showSummary();
    QString scopeTitle() const;
    void elideListTitle();
    // The filter menu's commands, read each time it opens.
    std::vector<Command> filterCommands();
    void showDateChooser();
    // A left press on a row: the drag handle takes it with what that row does.
    void pressRow(const QString &taskID, QPoint global);
    // What a press on a row does: a click opens its task, a drag carries it to the calendar.
    // `holder` shows the drag cursor; `contains` says whether a release is still on the row.
    CalendarTaskDragHandle::Target rowTarget(const QString &taskID, QWidget *holder, std::function<bool(QPoint)> contains);
    std::optional<QString> rowListName(const TaskOut &task, const std::optional<QString> &owner);
    void setHoveredRow(QWidget *row);
    void applyRowStates();
    bool handlePointer(QEvent *event);
    void fillVisibleRows();
    void relayoutRows();
    void showRowMenu(const QString &taskID, QPoint global);

    Environment m_env;
    QPointer<CalendarTaskDragContext> m_drag;
    std::vector<TaskListOut> m_lists;
    bool m_listsGiven = false;
    std::vector<WorkSessionOut> m_sessions;
    CalendarTaskScope m_scope;
    QSet<QString> m_followUps;
    RowActions m_actions;
    std::optional<QString> m_selectedTaskID;
    bool m_schedulingEnabled = true;
    std::optional<QString> m_followUpTitle;
    bool m_loadingFollowUps = false;
    std::function<void()> m_refreshFollowUps;
    QWidget *m_followUpHeader;
    QLabel *m_followUpIcon;
    QLabel *m_followUpLabel;
    DetailActionButton *m_followUpRefresh;
    CalendarTaskFilters m_filters;
    CalendarTaskProjection m_projection;
    CalendarTaskRowMetadata m_metadata;
    QPushButton *m_listButton;
    QLabel *m_listTitle;
    QPointer<QFrame> m_listBrowser;
    QPointer<QFrame> m_dateChooser;
    QWidget *m_summary = nullptr;
    QWidget *m_agenda = nullptr;
    QWidget *m_agendaDivider = nullptr;
    QWidget *m_searchField = nullptr;
    QPointer<QWidget> m_capture;
    std::pair<QString, QString> m_shownSummary;
    SessionScrollMarker *m_scrollMemory = nullptr;
    std::vector<std::pair<QString, QString>> m_shownTokens;
    // Another account starts on every list, no search and no filters, with no popover open.
    ScopedObserver m_authObserver;
    DetailCommandMenu *m_filterButton;
    QLineEdit *m_search;
    QListWidget *m_rows;
    QLabel *m_empty;
    QWidget *m_emptyBox = nullptr;
    QLabel *m_emptyDetail;
    QuietActionButton *m_emptyAction;
    EmptyState m_shownEmpty;
    QSize m_scheduleButtonSize;
    QPointer<QWidget> m_hoveredRow;
    std::vector<CalendarTaskRowContent> m_rowContents;
    Date m_rowsNow;
    // Rows are built only while the panel shows: a hidden panel keeps its projection and marks
    // its rows stale until it is shown.
    // The row the keyboard comes back to: the task last opened from the list.
    std::optional<QString> m_keyboardRow;
    bool m_rowsStale = false;
    // Heights by title and metadata at one width and pair of fonts; text layout is the dear part.
    QHash<QString, int> m_rowHeights;
    int m_rowHeightsWidth = -1;
    QString m_rowHeightsFonts;
    // The rows' one drag handle: the row pressed is its target.
    std::unique_ptr<CalendarTaskDragHandle> m_handle;
    // The rows handed out by taskRow, kept in step with the selection.
    std::vector<QPointer<QWidget>> m_outsideRows;
};

} // namespace ostrel::calendar
