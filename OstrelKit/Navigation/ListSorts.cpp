/*
 * Names the list orders, turns them into raw text and back, and sorts tasks by them. The parsers
 * find a sort by comparing its raw value with the given text, so both directions share one
 * spelling. The cache calls sortTasks only when the sort or the revision differs from the last
 * sorted one.
 */
#include "OstrelKit/Navigation/ListSorts.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <numeric>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

const std::vector<TaskListSort> &ListSorts::allTaskSorts()
{
    // taskSort searches this list too, so a new task sort has to be added here as well as in
    // rawValue, or its text will not be read back.
    static const std::vector<TaskListSort> all{TaskListSort::manual, TaskListSort::createdNewest, TaskListSort::createdOldest,
                                               TaskListSort::priority};
    return all;
}

QString ListSorts::rawValue(TaskListSort sort)
{
    switch (sort) {
    case TaskListSort::manual: return QStringLiteral("manual");
    case TaskListSort::createdNewest: return QStringLiteral("createdNewest");
    case TaskListSort::createdOldest: return QStringLiteral("createdOldest");
    case TaskListSort::priority: return QStringLiteral("priority");
    }
    return {};
}

QString ListSorts::rawValue(NoteListSort sort)
{
    switch (sort) {
    case NoteListSort::updated: return QStringLiteral("updated");
    case NoteListSort::created: return QStringLiteral("created");
    case NoteListSort::title: return QStringLiteral("title");
    }
    return {};
}

QString ListSorts::rawValue(MeetingListSort sort)
{
    switch (sort) {
    case MeetingListSort::newest: return QStringLiteral("newest");
    case MeetingListSort::oldest: return QStringLiteral("oldest");
    case MeetingListSort::title: return QStringLiteral("title");
    }
    return {};
}

std::optional<TaskListSort> ListSorts::taskSort(const QString &raw)
{
    // The match is exact and case-sensitive: "priority" is found, "Priority" gives none.
    for (TaskListSort s : allTaskSorts())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

std::optional<NoteListSort> ListSorts::noteSort(const QString &raw)
{
    for (NoteListSort s : {NoteListSort::updated, NoteListSort::created, NoteListSort::title})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

std::optional<MeetingListSort> ListSorts::meetingSort(const QString &raw)
{
    for (MeetingListSort s : {MeetingListSort::newest, MeetingListSort::oldest, MeetingListSort::title})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString ListSorts::title(TaskListSort sort)
{
    // Looked up on every call, not kept.
    switch (sort) {
    case TaskListSort::manual: return Strings::TextLookup::localizedText("Manual order");
    case TaskListSort::createdNewest: return Strings::TextLookup::localizedText("Created \u00B7 newest first");
    case TaskListSort::createdOldest: return Strings::TextLookup::localizedText("Created \u00B7 oldest first");
    case TaskListSort::priority: return Strings::TextLookup::localizedText("Priority \u00B7 highest first");
    }
    return {};
}

std::vector<TaskOut> ListSorts::sortTasks(const std::vector<TaskOut> &tasks, TaskListSort sort)
{
    if (sort == TaskListSort::manual)
        return tasks;
    // Positions are sorted instead of tasks, so each task is copied just once, into the result.
    std::vector<std::size_t> order(tasks.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        const TaskOut &a = tasks[p];
        const TaskOut &b = tasks[q];
        // Equal priorities keep their incoming order because the sort is stable: priorities 2, 3,
        // 2 come out as positions 1, 0, 2.
        if (sort == TaskListSort::priority)
            return a.priority > b.priority;
        if (a.createdAt != b.createdAt)
            return sort == TaskListSort::createdNewest ? b.createdAt < a.createdAt : a.createdAt < b.createdAt;
        // Ids break ties in ascending order for both date sorts, so oldest first is not an exact
        // mirror of newest first when dates are equal.
        return scalarLess(a.id, b.id);
    });
    std::vector<TaskOut> out;
    out.reserve(tasks.size());
    for (std::size_t i : order)
        out.push_back(tasks[i]);
    return out;
}

// The result refers either to the caller's own `tasks` or to the cached copy, which the next real
// sort overwrites; take a copy to keep it longer.
const std::vector<TaskOut> &TaskListSortCache::sorted(const std::vector<TaskOut> &tasks, std::uint64_t revision,
                                                     TaskListSort sort)
{
    // The manual order is the rows' own: nothing to sort, compare or keep a copy of.
    if (sort == TaskListSort::manual)
        return tasks;
    // The tasks themselves are not compared, so a changed list must come with a new revision or
    // the earlier result is returned. Manual calls leave the cache alone, so going to manual and
    // back at the same revision sorts nothing again.
    if (m_filled && sort == m_sort && revision == m_revision)
        return m_value;
    m_revision = revision;
    m_sort = sort;
    m_value = ListSorts::sortTasks(tasks, sort);
    m_filled = true;
    ++m_sortsRun;
    return m_value;
}

} // namespace ostrel
