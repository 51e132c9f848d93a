/*
 * Puts task rows in display order and applies the local edits that affect it. Each sort goes
 * through one comparator, areInIncreasingOrder, which sets open before done and then picks its
 * tie-breaks by scope. sorted runs it over positions and permutes the rows, ordered adds a merge
 * that holds chosen open tasks where they were, and settingDone marks rows before sorting.
 * renumbered only writes positions and leaves the rows in their incoming order, so a caller
 * wanting them arranged must sort afterwards. Nothing is kept between calls.
 */
#include "OstrelKit/Tasks/TaskListOrdering.h"

#include "OstrelKit/Tasks/TaskDraft.h"

#include <algorithm>
#include <numeric>

namespace ostrel::TaskListOrdering {

namespace {

// Identifiers order by the scalars of their composed form; plain ids need no normalising.
int compareIDs(const QString &a, const QString &b)
{
    const auto plain = [](const QString &s) {
        for (QChar c : s) {
            if (c.unicode() >= 0x80)
                return false;
        }
        return true;
    };
    // Below 0x80 code-unit order equals scalar order, so the conversion can be skipped. Otherwise
    // UTF-32 is needed: comparing UTF-16 units would put a surrogate pair before U+E000 to U+FFFF.
    // Composing first makes an accented letter equal to its base letter plus combining mark.
    if (plain(a) && plain(b))
        return a.compare(b);
    const std::u32string ua = a.normalized(QString::NormalizationForm_C).toStdU32String();
    const std::u32string ub = b.normalized(QString::NormalizationForm_C).toStdU32String();
    return ua < ub ? -1 : (ub < ua ? 1 : 0);
}

} // namespace

QString rawValue(Scope scope)
{
    switch (scope) {
    case Scope::list: return QStringLiteral("list");
    case Scope::today: return QStringLiteral("today");
    case Scope::all: return QStringLiteral("all");
    }
    return {};
}

std::optional<Scope> scopeFromRaw(const QString &raw)
{
    for (Scope s : {Scope::list, Scope::today, Scope::all}) {
        if (raw == rawValue(s))
            return s;
    }
    return std::nullopt;
}

bool areInIncreasingOrder(const TaskOut &a, const TaskOut &b, Scope scope)
{
    if (a.done != b.done)
        return !a.done;
    switch (scope) {
    case Scope::list:
        // Both tasks have the same done state from here on, so testing one is enough.
        if (!a.done) {
            if (a.sortOrder != b.sortOrder)
                return a.sortOrder < b.sortOrder;
            if (a.createdAt != b.createdAt)
                return a.createdAt > b.createdAt;
            return compareIDs(a.id, b.id) < 0;
        } else {
            const Date da = a.doneAt.value_or(Date::distantPast()), db = b.doneAt.value_or(Date::distantPast());
            const bool ha = a.doneAt.has_value(), hb = b.doneAt.has_value();
            // Presence is compared on its own, so a done task without a completion time stays
            // behind one whose time happens to equal distantPast.
            if (ha != hb)
                return ha;
            if (da != db)
                return da > db;
            // Completed tasks run newest first, and the id tie-break is reversed to match; open
            // tasks use ascending ids.
            return compareIDs(a.id, b.id) > 0;
        }
    case Scope::today: {
        // Zero means not placed by hand, which works because renumbered starts at 1. Placed tasks
        // come first; two tasks with the same position fall through to the due date.
        const bool pa = a.todaySortOrder != 0, pb = b.todaySortOrder != 0;
        if (pa != pb)
            return pa;
        if (pa && a.todaySortOrder != b.todaySortOrder)
            return a.todaySortOrder < b.todaySortOrder;
        if (a.dueAt.has_value() != b.dueAt.has_value())
            return a.dueAt.has_value();
        // Both have a due date or neither has, after the test above, so b.dueAt can be
        // dereferenced once a.dueAt is known to be set.
        if (a.dueAt && *a.dueAt != *b.dueAt)
            return *a.dueAt < *b.dueAt;
        if (a.priority != b.priority)
            return a.priority > b.priority;
        return compareIDs(a.id, b.id) < 0;
    }
    // Done tasks use the same keys as open ones here; doneAt plays no part in this scope.
    case Scope::all:
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return compareIDs(a.id, b.id) < 0;
    }
    return false;
}

std::vector<TaskOut> sorted(std::vector<TaskOut> tasks, Scope scope)
{
    // The order is found over positions and each record moves once at most: a merge sort moving
    // whole records held the window for a large list, which mostly arrives in order already.
    std::vector<std::size_t> order(tasks.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return areInIncreasingOrder(tasks[a], tasks[b], scope); });
    bool inOrder = true;
    for (std::size_t i = 0; i < order.size() && inOrder; ++i)
        inOrder = order[i] == i;
    if (inOrder)
        return tasks;
    // Permuted in place along each cycle, one record held aside per cycle: a second vector of
    // every record was fresh memory to fault in on each completion.
    std::vector<char> placed(order.size(), 0);
    // order[i] is the old index of the row that belongs at i. With order {2, 0, 1}, row 0 is held,
    // row 2 moves to slot 0, row 1 to slot 2, and the held row ends in slot 1. Each source slot
    // has already been emptied or held, so no row is overwritten.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || order[start] == start)
            continue;
        TaskOut held = std::move(tasks[start]);
        std::size_t at = start;
        while (order[at] != start) {
            tasks[at] = std::move(tasks[order[at]]);
            placed[at] = 1;
            at = order[at];
        }
        tasks[at] = std::move(held);
        placed[at] = 1;
    }
    return tasks;
}

std::vector<TaskOut> ordered(const std::vector<TaskOut> &tasks, Scope scope, const QSet<QString> &keep)
{
    // The explicit copy is a temporary, which selects the rvalue overload; passing tasks itself
    // would call this function again without end.
    return ordered(std::vector<TaskOut>(tasks), scope, keep);
}

std::vector<TaskOut> ordered(std::vector<TaskOut> &&tasks, Scope scope, const QSet<QString> &keep)
{
    if (keep.isEmpty())
        return sorted(std::move(tasks), scope);
    // The open tasks in their order before sorting, which the kept ones follow.
    std::vector<TaskOut> current;
    // This must be copied before sorted takes the rows, since the old order is gone afterwards.
    for (const TaskOut &t : tasks) {
        if (!t.done)
            current.push_back(t);
    }
    std::vector<TaskOut> all = sorted(std::move(tasks), scope);
    std::vector<TaskOut> open, done;
    // A kept open task matches neither branch and is dropped here; its copy in current is what the
    // merge works from. A done task is placed by the sort even when its id is in keep.
    for (TaskOut &t : all) {
        if (t.done)
            done.push_back(std::move(t));
        else if (!keep.contains(t.id))
            open.push_back(std::move(t));
    }
    std::vector<TaskOut> merged = TaskDraft::mergingPending(std::move(open), current, keep);
    merged.insert(merged.end(), std::make_move_iterator(done.begin()), std::make_move_iterator(done.end()));
    return merged;
}

std::vector<TaskOut> renumbered(std::vector<TaskOut> tasks, const std::vector<QString> &order, bool today)
{
    // Maps each id to its index plus one: for {b, a, b}, b gets 1 and a gets 2.
    QHash<QString, std::int64_t> position;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!position.contains(order[i]))  // a repeated id keeps its first place
            position.insert(order[i], std::int64_t(i) + 1);
    }
    // Only the position chosen by today is written, and tasks missing from order keep the one they
    // had.
    for (TaskOut &t : tasks) {
        const auto it = position.constFind(t.id);
        if (it == position.cend())
            continue;
        (today ? t.todaySortOrder : t.sortOrder) = *it;
    }
    return tasks;
}

QString isoTimestamp(Date date)
{
    return date.toQDateTime().toUTC().toString(Qt::ISODateWithMs);
}

// The flag, the instant and its text change together, so an open task never keeps a completion
// left over from earlier.
void markDone(TaskOut &task, bool done, Date at)
{
    task.done = done;
    if (done) {
        task.doneAt = at;
        task.doneAtRaw = isoTimestamp(at);
    } else {
        task.doneAt.reset();
        task.doneAtRaw.clear();
    }
}

// All named tasks get the same instant, so in list scope those just completed tie on time and fall
// back to descending id. A task that was already done gets the new time as well.
std::vector<TaskOut> settingDone(std::vector<TaskOut> tasks, const QSet<QString> &ids, bool done, Date at, Scope scope)
{
    for (TaskOut &t : tasks) {
        if (ids.contains(t.id))
            markDone(t, done, at);
    }
    return sorted(std::move(tasks), scope);
}

} // namespace ostrel::TaskListOrdering
