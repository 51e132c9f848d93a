#pragma once

// The rows the tasks page shows, a part of its model: the open and the completed rows (a tree
// with folded parents, flat for Today's open tasks and under a filter, narrowed by a search),
// Today's sections, the meeting groups of the meetings list, the shown ids in order and the rows
// whose separator a selection hides. It reads the page's choices through the context and keeps
// its own caches, so the same rows are not built twice. Main thread only.

#include "Ostrel/Tasks/TaskSearchProjection.h"
#include "Ostrel/Tasks/TaskTodaySectionsCache.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/TaskDueRules.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

class TaskCommandModel;
class TaskReadModel;
enum class TaskListSort;

class TaskShownRows {
public:
    struct MeetingGroup {
        QString id;
        QString title;
        std::optional<QString> meetingID;
        std::vector<VisibleRow> rows;
    };
    // A filter's tags (sorted) and due window.
    using Filter = std::pair<QStringList, TaskDueWindow>;

    // What the rows read of the page.
    struct Context {
        std::function<std::optional<TaskViewSelection>()> selection;
        std::function<std::optional<TaskListOut>()> selectedList;
        std::function<TaskListSort()> sort;
        // The selection's tasks in their order: the read rows themselves where the page shows
        // them, else `storage`.
        std::function<const std::vector<TaskOut> &(std::vector<TaskOut> &storage)> listTasks;
        // The page's filter with a tag selection's tag; none when nothing narrows the rows.
        std::function<std::optional<Filter>()> filter;
        std::function<bool(const TaskOut &, const QStringList &tags, TaskDueWindow due)> matchesFilter;
        std::function<QString()> searchText;
        // The tasks a search looks through: the read rows less those waiting for an undoable
        // deletion (a deleted match keeps no parent on show), with a revision that moves with them.
        std::function<std::pair<const std::vector<TaskOut> *, std::uint64_t>(std::vector<TaskOut> &storage)> searchedTasks;
        // Rows a search keeps whether or not they match (the one being edited, the one to focus).
        std::function<QSet<QString>()> pinnedIDs;
        std::function<QSet<QString>()> collapsed;
        std::function<QSet<QString>()> collapsedMeetings;
        std::function<std::vector<QString>()> capturedTodayIDs;
        std::function<bool()> showCompleted;
        std::function<bool()> showOverdue;
        // The rows picked, or the detail's task alone.
        std::function<QSet<QString>()> selectedIDs;
        std::function<std::optional<QString>()> owner;
        std::function<Date()> now;
    };

    TaskShownRows(TaskReadModel &reads, TaskCommandModel &commands, GregorianCalendar calendar, Context context);
    TaskShownRows(const TaskShownRows &) = delete;
    TaskShownRows &operator=(const TaskShownRows &) = delete;

    std::vector<VisibleRow> openRows();
    std::vector<VisibleRow> doneRows();
    // The ids of the tasks a search finds among the read rows.
    QSet<QString> searchMatchIDs();
    // The meetings list's open rows by meeting, the most recently added to first.
    std::vector<MeetingGroup> meetingGroups();
    TaskTodaySections todaySections();
    // Another zone: the days of Today are read in it from now on.
    void setCalendar(GregorianCalendar calendar);
    // Today's three sections as rows (the main rows are the open rows outside Today).
    std::vector<VisibleRow> capturedRows();
    std::vector<VisibleRow> mainRows();
    std::vector<VisibleRow> overdueRows();
    // Every shown row's id in order: folded meeting groups and overdue rows left out, completed
    // rows last when they show.
    std::vector<QString> visibleRowIDs();
    // The rows right above a selected row, whose separator the selection hides.
    QSet<QString> noSeparatorIDs();

private:
    bool isSearching() const;
    bool isToday() const;
    std::vector<VisibleRow> rows(bool done);
    const std::vector<VisibleRow> &unsearchedRows(bool done);
    // Whether rows(done) are a tree with parents folded away (which a search unfolds).
    bool showsFoldedTree(bool done) const;
    // The ids of rows(done), in order, read from the cached rows without copying their tasks.
    void appendRowIDs(bool done, std::vector<QString> &ids);

    TaskReadModel &m_reads;
    TaskCommandModel &m_commands;
    Context m_context;

    // The rows of the selection before any search, open and done, with what they were built from.
    struct RowsKey {
        std::uint64_t tasks = 0;
        std::optional<TaskViewSelection> selection;
        int sort = 0;
        std::optional<Filter> filter;
        QSet<QString> collapsed;
        bool deletionPending = false;
        QSet<QString> pendingDeletions;
        std::uint64_t calendar = 0;
        friend bool operator==(const RowsKey &, const RowsKey &) = default;
    };
    // While the clock stays in [from, before) a due filter keeps its answer (always without one).
    struct ClockSpan {
        std::optional<Date> from;
        Date before;
        bool holds(Date now) const { return !from || (*from <= now && now < before); }
    };
    ClockSpan dueFilterSpan(TaskDueWindow due, const std::vector<TaskOut> &listed, Date now) const;

    GregorianCalendar m_calendar;
    std::uint64_t m_calendarGeneration = 0;
    std::optional<RowsKey> m_rowsKey[2];
    ClockSpan m_rowsSpan[2];
    std::vector<VisibleRow> m_rowsCache[2];
    TaskSearchProjection m_searchProjection;
    TaskTodaySectionsCache m_todaySections;
    TaskTreeCache m_displayTreeCache;
};

} // namespace ostrel
