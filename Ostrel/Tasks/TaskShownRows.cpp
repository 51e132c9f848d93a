/*
 * Works out which task rows are on show, in stages. unsearchedRows turns the selection's tasks
 * into open or completed rows and caches each kind under a key of its inputs plus a span of time;
 * rows narrows them to the search matches. The meeting groups and Today's sections are then cut
 * from the open rows, so they follow the search as well. visibleRowIDs joins the pieces in display
 * order, and noSeparatorIDs reads neighbours from that order.
 */
#include "Ostrel/Tasks/TaskShownRows.h"

#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Strings/Strings.h"

#include <algorithm>
#include <map>

namespace ostrel {

namespace {

const QString kMeetingsListKey = QStringLiteral("from_meetings");

std::vector<VisibleRow> flat(const std::vector<TaskOut> &tasks)
{
    std::vector<VisibleRow> rows;
    rows.reserve(tasks.size());
    for (const TaskOut &task : tasks)
        rows.push_back({task, 0});
    return rows;
}

} // namespace

TaskShownRows::TaskShownRows(TaskReadModel &reads, TaskCommandModel &commands, GregorianCalendar calendar, Context context)
    : m_reads(reads), m_commands(commands), m_context(std::move(context)), m_calendar(calendar), m_todaySections(calendar)
{
}

void TaskShownRows::setCalendar(GregorianCalendar calendar)
{
    // The sections cache holds a calendar of its own and is given its copy first, because the next
    // line moves from `calendar`. The raised generation is part of RowsKey, so rows filtered by
    // the old zone's days are built again.
    m_todaySections.setCalendar(calendar);
    m_calendar = std::move(calendar);
    ++m_calendarGeneration;
}

// A due filter reads the clock: "overdue" changes as the next due instant passes, "today" and
// "this week" at the day's and the week's bounds.
TaskShownRows::ClockSpan TaskShownRows::dueFilterSpan(TaskDueWindow due, const std::vector<TaskOut> &listed, Date now) const
{
    switch (due) {
    case TaskDueWindow::any:
        return {};
    case TaskDueWindow::overdue: {
        // The answer changes at the earliest due instant not yet passed. With tasks due at 9:00,
        // 12:00 and 15:00 and now at 10:00, the span is [10:00, 12:00). If nothing more falls due
        // it runs to the distant future. It starts at now, so a clock set back also causes a
        // rebuild.
        Date next = Date::distantFuture();
        for (const TaskOut &task : listed)
            if (task.dueAt && !(*task.dueAt < now) && *task.dueAt < next)
                next = *task.dueAt;
        return {now, next};
    }
    case TaskDueWindow::today: {
        const Date start = m_calendar.startOfDay(now);
        // If the next day can't be computed, both ends are equal, holds() is false for any time
        // and the rows are built afresh on each call. The {now, now} returns below work the same
        // way.
        return {start, m_calendar.addingDays(start, 1).value_or(start)};
    }
    case TaskDueWindow::week:
        if (const auto week = m_calendar.weekInterval(now))
            return {week->first, week->second};
        return {now, now};
    }
    return {now, now};
}

// Text made only of spaces doesn't count as a search.
bool TaskShownRows::isSearching() const { return !m_context.searchText().trimmed().isEmpty(); }

bool TaskShownRows::isToday() const
{
    const std::optional<TaskViewSelection> selection = m_context.selection();
    return selection && selection->kind == TaskViewSelection::Kind::today;
}

QSet<QString> TaskShownRows::searchMatchIDs()
{
    if (!m_context.searchedTasks)
        return m_searchProjection.visibleIDs(m_reads.rows(), m_reads.lists(), m_context.searchText(), m_context.pinnedIDs(),
                                             m_context.owner(), m_reads.rows().revision());
    // The returned pointer may point into `storage`, so this must stay alive until visibleIDs has
    // returned. The revision has to belong to the same tasks, which is why the two come as a pair.
    std::vector<TaskOut> storage;
    const auto [tasks, revision] = m_context.searchedTasks(storage);
    return m_searchProjection.visibleIDs(*tasks, m_reads.lists(), m_context.searchText(), m_context.pinnedIDs(), m_context.owner(),
                                         revision);
}

// Returns a reference into the cache slot for `done` (0 open, 1 completed). A later call for the
// same slot may replace those rows, so callers that keep them must copy.
const std::vector<VisibleRow> &TaskShownRows::unsearchedRows(bool done)
{
    const std::optional<Filter> effective = m_context.filter();
    const QSet<QString> collapsed = m_context.collapsed();
    // Every input that can change without the tasks' revision moving needs a place in this key, or
    // stale rows would be returned. Pending deletions are here so that starting or undoing one
    // rebuilds the rows.
    RowsKey key{m_reads.rows().revision(), m_context.selection(), int(m_context.sort()), effective, collapsed,
                m_commands.deletionPending(), m_commands.pendingDeletionIDs(), m_calendarGeneration};
    const Date now = m_context.now ? m_context.now() : Date::now();
    // The key catches changed inputs, the span the mere passing of time. An empty slot has no key
    // and never matches.
    if (m_rowsKey[done] == key && m_rowsSpan[done].holds(now))
        return m_rowsCache[done];
    std::vector<TaskOut> storage;
    const std::vector<TaskOut> listed = m_context.listTasks(storage);
    m_rowsSpan[done] = effective ? dueFilterSpan(effective->second, listed, now) : ClockSpan{};
    std::vector<VisibleRow> result;
    // A filter takes precedence over the Today and tree cases: matching tasks come out flat at
    // depth 0, so a matching child shows even when its parent doesn't match, and folding has no
    // effect.
    if (effective) {
        for (const TaskOut &task : listed) {
            if (task.done == done && m_context.matchesFilter(task, effective->first, effective->second))
                result.push_back({task, 0});
        }
    } else if (!done && isToday()) {
        for (const TaskOut &task : listed) {
            if (!task.done)
                result.push_back({task, 0});
        }
    } else {
        const TaskTree &tree = m_displayTreeCache.tree(listed);
        result = done ? tree.completedRows(collapsed) : tree.openRows(collapsed);
    }
    m_rowsKey[done] = std::move(key);
    m_rowsCache[done] = std::move(result);
    return m_rowsCache[done];
}

bool TaskShownRows::showsFoldedTree(bool done) const
{
    // Today lists its open tasks flat but its completed ones as a tree, like any list.
    const bool flatToday = !done && isToday();
    // With nothing folded, the cached rows already hold the whole tree and a search can simply
    // narrow them.
    return !m_context.filter() && !flatToday && !m_context.collapsed().isEmpty();
}

std::vector<VisibleRow> TaskShownRows::rows(bool done)
{
    if (!isSearching())
        return unsearchedRows(done);
    // A search unfolds every parent; only the matching rows and their parents are copied.
    const QSet<QString> matches = searchMatchIDs();
    std::vector<VisibleRow> narrowed;
    // Cached rows lack the children of folded parents. If P is folded and its child C matches, C
    // can only be found in a tree built with an empty collapsed set.
    if (showsFoldedTree(done)) {
        std::vector<TaskOut> storage;
        const TaskTree &tree = m_displayTreeCache.tree(std::vector<TaskOut>(m_context.listTasks(storage)));
        for (VisibleRow &row : done ? tree.completedRows({}) : tree.openRows({})) {
            if (matches.contains(row.task.id))
                narrowed.push_back(std::move(row));
        }
        return narrowed;
    }
    const std::vector<VisibleRow> &all = unsearchedRows(done);
    narrowed.reserve(std::min<std::size_t>(all.size(), std::size_t(matches.size())));
    for (const VisibleRow &row : all) {
        if (matches.contains(row.task.id))
            narrowed.push_back(row);
    }
    return narrowed;
}

void TaskShownRows::appendRowIDs(bool done, std::vector<QString> &ids)
{
    if (!isSearching()) {
        for (const VisibleRow &row : unsearchedRows(done))
            ids.push_back(row.task.id);
        return;
    }
    // The folded-parents case builds its own tree; it stays on the copying path.
    if (showsFoldedTree(done)) {
        for (const VisibleRow &row : rows(done))
            ids.push_back(row.task.id);
        return;
    }
    const QSet<QString> matches = searchMatchIDs();
    for (const VisibleRow &row : unsearchedRows(done)) {
        if (matches.contains(row.task.id))
            ids.push_back(row.task.id);
    }
}

std::vector<VisibleRow> TaskShownRows::openRows()
{
    return rows(false);
}

std::vector<VisibleRow> TaskShownRows::doneRows()
{
    return rows(true);
}

std::vector<TaskShownRows::MeetingGroup> TaskShownRows::meetingGroups()
{
    // Both maps are keyed by meeting id, with the empty string for tasks that have no meeting.
    std::map<QString, MeetingGroup> groups;
    std::map<QString, Date> newest;
    QString current;
    for (const VisibleRow &row : openRows()) {
        // A child row stays in its top-level parent's group, whatever its own meeting. Depths 0
        // (meeting A), 1, 0 (no meeting) give two rows under A and one under the empty id. This
        // relies on children following their parent in openRows.
        if (row.depth == 0)
            current = row.task.meetingID.value_or(QString());
        auto it = groups.find(current);
        if (it == groups.end()) {
            MeetingGroup group{current, row.task.meetingTitle.value_or(Strings::Tasks::otherTasks()), row.task.meetingID, {}};
            it = groups.emplace(current, std::move(group)).first;
            newest.emplace(current, Date::distantPast());
        }
        it->second.rows.push_back(row);
        Date &latest = newest[current];
        if (row.task.createdAt >= latest)
            latest = row.task.createdAt;
    }
    std::vector<MeetingGroup> result;
    for (auto &entry : groups)
        result.push_back(std::move(entry.second));
    // The group with the newest createdAt among its rows, children included, comes first; equal
    // dates fall back to the id, which keeps the order stable between calls.
    std::stable_sort(result.begin(), result.end(), [&](const MeetingGroup &a, const MeetingGroup &b) {
        const Date da = newest[a.id];
        const Date db = newest[b.id];
        if (da != db)
            return da > db;
        return a.id < b.id;
    });
    return result;
}

TaskTodaySections TaskShownRows::todaySections()
{
    std::vector<TaskOut> open;
    for (const VisibleRow &row : openRows())
        open.push_back(row.task);
    // Only rows left by the search and the filter go in, so the sections shrink with them. Calls
    // in a row with the same rows are normally answered by the sections cache.
    return m_todaySections.sections(open, m_context.capturedTodayIDs(), m_context.now());
}

std::vector<VisibleRow> TaskShownRows::capturedRows()
{
    if (!isToday())
        return {};
    // The section arrives in the order of the captured ids, so the page's sort is applied here.
    // The other two sections keep the order of the open rows.
    return flat(ListSorts::sortTasks(todaySections().captured, m_context.sort()));
}

std::vector<VisibleRow> TaskShownRows::mainRows()
{
    if (!isToday())
        return openRows();
    return flat(todaySections().other);
}

std::vector<VisibleRow> TaskShownRows::overdueRows()
{
    if (!isToday())
        return {};
    return flat(todaySections().overdue);
}

std::vector<QString> TaskShownRows::visibleRowIDs()
{
    std::vector<QString> ids;
    const std::optional<TaskListOut> list = m_context.selectedList();
    if (list && list->systemKey == kMeetingsListKey) {
        const bool searching = isSearching();
        const QSet<QString> collapsedMeetings = m_context.collapsedMeetings();
        for (const MeetingGroup &group : meetingGroups()) {
            // A search opens folded groups, so that matches inside them are listed.
            if (collapsedMeetings.contains(group.id) && !searching)
                continue;
            for (const VisibleRow &row : group.rows)
                ids.push_back(row.task.id);
        }
    } else if (isToday()) {
        for (const VisibleRow &row : capturedRows())
            ids.push_back(row.task.id);
        for (const VisibleRow &row : mainRows())
            ids.push_back(row.task.id);
        if (m_context.showOverdue()) {
            for (const VisibleRow &row : overdueRows())
                ids.push_back(row.task.id);
        }
    } else {
        // Outside Today there are no captured or overdue sections and the main rows are the open rows.
        appendRowIDs(false, ids);
    }
    if (m_context.showCompleted())
        appendRowIDs(true, ids);
    return ids;
}

QSet<QString> TaskShownRows::noSeparatorIDs()
{
    const QSet<QString> selected = m_context.selectedIDs();
    if (selected.isEmpty())
        return {};
    const std::vector<QString> ids = visibleRowIDs();
    QSet<QString> result;
    for (const QString &id : selected) {
        const auto it = std::find(ids.begin(), ids.end(), id);
        // The first shown row has none above it, and a selected id that isn't shown is skipped.
        // With a, b, c, d shown and a and c selected, the result is just b.
        if (it != ids.end() && it != ids.begin())
            result.insert(*(it - 1));
    }
    return result;
}

} // namespace ostrel
