/*
 * Works out which tasks a panel lists and keeps the answer until the records, the question or the
 * time make it stale. Records come in through setRecords, which raises a revision only when
 * something differs; evaluate puts that revision in its cache key, narrows the tasks by scope and
 * search, then by filters, and returns a reference to rows it overwrites at the next rebuild. Two
 * smaller caches follow: list names and date labels for the rows, dropped when the owner changes,
 * and the time of the last recorded read for a collection. The current time is passed in by the
 * caller.
 */
#include "Ostrel/CalendarBoard/Board/CalendarTaskPerformance.h"

#include <tuple>

namespace ostrel::calendar {

namespace {

// Record equality with a shortcut for texts that share their storage: a panel redrawn with the
// same task list compares pointers instead of characters.
template <typename T>
bool sameValue(const T &a, const T &b);

bool sameText(const QString &a, const QString &b)
{
    // A shared buffer alone is not proof, since two strings may cover different parts of it, so
    // start and size must match too. Texts in separate buffers still get the character comparison.
    return (a.isSharedWith(b) && a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Compares the tuples from wireFields pairwise; the fold stops at the first field that differs.
template <typename Record>
bool sameRecord(const Record &a, const Record &b)
{
    const auto left = a.wireFields();
    const auto right = b.wireFields();
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (sameValue(std::get<I>(left), std::get<I>(right)) && ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(left)>>{});
}

template <typename T>
bool sameValue(const T &a, const T &b)
{
    // The order of the branches matters: a QString also has a size, begin and value_type, and
    // would otherwise be walked character by character as a container.
    if constexpr (std::is_same_v<T, QString>) {
        return sameText(a, b);
    } else if constexpr (requires { a.wireFields(); }) {
        return sameRecord(a, b);
    } else if constexpr (requires { a.has_value(); *a; }) {
        return a.has_value() == b.has_value() && (!a || sameValue(*a, *b));
    } else if constexpr (requires { a.size(); a.begin(); typename T::value_type; } && !std::is_same_v<T, QString>) {
        // Checked before the walk because `other` advances without an end check of its own.
        if (a.size() != b.size())
            return false;
        auto other = b.begin();
        for (const auto &item : a)
            if (!sameValue(item, *other++))
                return false;
        return true;
    } else {
        return a == b;
    }
}

// Order counts: the same tasks in another sequence are a change, as titles and scope results refer
// to tasks by position.
template <typename Record>
bool sameRecords(const std::vector<Record> &a, const std::vector<Record> &b)
{
    return sameValue(a, b);
}

} // namespace

bool CalendarTaskProjection::setRecords(const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions)
{
    // Compared member by member in place: copying thousands of tasks on every draw would cost
    // more than the comparison saves.
    if (m_recordsRevision != 0 && sameRecords(*m_tasks, tasks))
        return setRecords(nullptr, sessions, true);
    return setRecords(std::make_shared<const std::vector<TaskOut>>(tasks), sessions, false);
}

bool CalendarTaskProjection::setRecords(std::vector<TaskOut> &&tasks, const std::vector<WorkSessionOut> &sessions)
{
    // The vector is moved from only when it differs; on a match the stored list stays. The null
    // passed then is never read, because the last argument says the tasks are the same.
    if (m_recordsRevision != 0 && sameRecords(*m_tasks, tasks))
        return setRecords(nullptr, sessions, true);
    return setRecords(std::make_shared<const std::vector<TaskOut>>(std::move(tasks)), sessions, false);
}

bool CalendarTaskProjection::setRecords(std::shared_ptr<const std::vector<TaskOut>> tasks, const std::vector<WorkSessionOut> &sessions)
{
    // Null stands for an empty list, so the comparison below can dereference it.
    if (!tasks)
        tasks = std::make_shared<const std::vector<TaskOut>>();
    const bool sameTasks = m_recordsRevision != 0 && (tasks == m_tasks || sameRecords(*m_tasks, *tasks));
    return setRecords(std::move(tasks), sessions, sameTasks);
}

// Returns whether anything changed. The first call always stores both lists, even empty ones,
// since revision 0 matches nothing.
bool CalendarTaskProjection::setRecords(std::shared_ptr<const std::vector<TaskOut>> tasks, const std::vector<WorkSessionOut> &sessions,
                                        bool sameTasks)
{
    const bool sameSessions = m_recordsRevision != 0 && sameRecords(m_sessions, sessions);
    if (sameTasks && sameSessions)
        return false;
    if (!sameTasks) {
        m_tasks = std::move(tasks);
        // Kept index for index with m_tasks, so the two must be replaced together.
        m_foldedTitles.clear();
        m_foldedTitles.reserve(m_tasks->size());
        for (const TaskOut &task : *m_tasks)
            m_foldedTitles.push_back(foldedForSearch(task.title));
    }
    if (!sameSessions) {
        m_sessions = sessions;
        // The upcoming set was built from the old sessions; clearing its start time makes the next
        // evaluation that misses the cache rebuild it.
        m_upcomingSince.reset();
    }
    ++m_recordsRevision;
    return true;
}

const CalendarTaskRows &CalendarTaskProjection::evaluate(const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions,
                                                         const CalendarTaskScope &scope, const QString &query,
                                                         const QSet<QString> &followUps, const CalendarTaskFilters &filters,
                                                         const std::optional<QString> &owner, Date now, const GregorianCalendar &calendar)
{
    setRecords(tasks, sessions);
    return evaluate(scope, query, followUps, filters, owner, now, calendar);
}

const CalendarTaskRows &CalendarTaskProjection::evaluate(const CalendarTaskScope &scope, const QString &query,
                                                         const QSet<QString> &followUps, const CalendarTaskFilters &filters,
                                                         const std::optional<QString> &owner, Date now, const GregorianCalendar &calendar)
{
    const QString trimmed = query.trimmed();
    Key key{owner, m_recordsRevision, scope, trimmed, followUps, filters, calendar.timeZoneID(), calendar.locale(), calendar.firstWeekday()};
    // The result holds from the moment it was made up to, but not including, its expiry. A clock
    // set back before that moment also forces a rebuild.
    if (m_key == key && m_evaluatedAt <= now && now < m_expires)
        return m_result;
    m_key = std::move(key);
    const std::vector<TaskOut> &tasks = *m_tasks;
    const std::vector<WorkSessionOut> &sessions = m_sessions;

    // Places, not copies, here and in the rows.
    const std::vector<std::size_t> scoped = tasksInScopeIndices(tasks, scope, trimmed, sessions, followUps, now, calendar, &m_foldedTitles);

    // The set depends only on sessions and time, so it survives changes of scope, search or
    // filters. With planned sessions ending at 10:00 and 11:00, a set made at 9:30 holds until
    // 10:00; at 10:00 exactly it is rebuilt with the second alone.
    const bool upcomingHolds = m_upcomingSince && *m_upcomingSince <= now
                               && (!m_firstUpcomingEnd || now < *m_firstUpcomingEnd);
    if (!upcomingHolds) {
        m_upcoming.clear();
        m_firstUpcomingEnd.reset();
        for (const WorkSessionOut &session : sessions)
            if (session.state.rawValue() == QLatin1String("planned") && session.endsAt > now) {
                m_upcoming.insert(session.taskID);
                if (!m_firstUpcomingEnd || session.endsAt < *m_firstUpcomingEnd)
                    m_firstUpcomingEnd = session.endsAt;
            }
        m_upcomingSince = now;
    }
    const QSet<QString> &upcoming = m_upcoming;
    const std::optional<Date> firstUpcomingEnd = m_firstUpcomingEnd;

    using Deadline = CalendarTaskFilters::Deadline;
    // Half-open span: for "today", a task due at the first instant of tomorrow is left out. If the
    // calendar yields no span, the filter matches no task, and deadlineImpossible is tested before
    // the span is dereferenced.
    std::optional<std::pair<Date, Date>> deadlineSpan;
    bool deadlineImpossible = false;
    if (filters.deadline != Deadline::any) {
        if (filters.deadline == Deadline::week) {
            deadlineSpan = calendar.weekInterval(now);
        } else {
            const Date day = calendar.startOfDay(filters.deadline == Deadline::today ? now : filters.date);
            if (const auto next = calendar.addingDays(day, 1))
                deadlineSpan = std::make_pair(day, *next);
        }
        deadlineImpossible = !deadlineSpan;
    }

    m_result = CalendarTaskRows(m_tasks);
    for (std::size_t index : scoped) {
        const TaskOut &task = tasks[index];
        if (filters.noUpcomingTime && upcoming.contains(task.id))
            continue;
        if (filters.deadline != Deadline::any
            && (deadlineImpossible || !task.dueAt || *task.dueAt < deadlineSpan->first || !(*task.dueAt < deadlineSpan->second)))
            continue;
        m_result.append(task);
    }
    m_evaluatedAt = now;
    const Date dayStart = calendar.startOfDay(now);
    // What counts as today changes at the next day's start. If the calendar can't give it, expiry
    // equals now and the result is never reused.
    m_expires = calendar.addingDays(dayStart, 1).value_or(now);
    // A session's end alters the rows only where upcoming time decides them. Evaluated at 9:30
    // with the first end at 10:00, such a result expires at 10:00, others at the day's end.
    if ((filters.noUpcomingTime || std::holds_alternative<CalendarTaskScope::Unscheduled>(scope.value)) && firstUpcomingEnd
        && *firstUpcomingEnd < m_expires)
        m_expires = *firstUpcomingEnd;
    ++m_rebuilds;
    return m_result;
}

void CalendarTaskRowMetadata::prepare(const std::optional<QString> &owner)
{
    // Names and labels cached for one owner are never served to another. Clearing m_lists along
    // with m_names keeps the two in step.
    if (owner == m_owner)
        return;
    m_lists.clear();
    m_names.clear();
    m_labels.clear();
    m_owner = owner;
}

std::optional<QString> CalendarTaskRowMetadata::listName(std::int64_t listID, const std::vector<TaskListOut> &lists,
                                                         const std::optional<QString> &owner)
{
    prepare(owner);
    // The whole lists are compared on each call, so a renamed list is picked up without a separate
    // signal.
    if (lists != m_lists) {
        m_names.clear();
        for (const TaskListOut &list : lists)
            m_names.emplace(list.id, list.name);   // the first of a shared id wins
        ++m_listBuilds;
        m_lists = lists;
    }
    const auto found = m_names.find(listID);
    return found == m_names.end() ? std::nullopt : std::optional(found->second);
}

std::optional<QString> CalendarTaskRowMetadata::label(std::optional<Date> date, const std::optional<QString> &owner,
                                                      const GregorianCalendar &calendar)
{
    prepare(owner);
    if (!date)
        return std::nullopt;
    const QString scope = calendar.locale() + QLatin1Char(':') + calendar.timeZoneID();
    // Labels are keyed by date alone, so a change in how dates are formatted must empty them.
    if (scope != m_formatScope || calendar.firstWeekday() != m_formatFirstWeekday) {
        m_labels.clear();
        m_formatScope = scope;
        m_formatFirstWeekday = calendar.firstWeekday();
    }
    if (const auto found = m_labels.find(*date); found != m_labels.end())
        return found->second;
    // Abbreviated month, day, hour with the locale's day period where it has one, minute.
    const QString text = calendar.format(*date, QStringLiteral("MMMdjmm"));
    // Emptied before the insert, so the new label stays.
    if (m_labels.size() >= kLabelCapacity)
        m_labels.clear();
    m_labels.emplace(*date, text);
    ++m_labelBuilds;
    return text;
}

// Fresh needs the whole key to match, not just its collection. A negative age, from a clock set
// back, is stale, and so is an age of exactly kFreshFor.
bool CalendarTaskReadFreshness::isFresh(const std::optional<Key> &key, Date now) const
{
    if (!key)
        return false;
    const auto found = m_entries.find(key->collection);
    if (found == m_entries.end() || !(found->second.key == *key))
        return false;
    const double age = now.secondsSince(found->second.at);
    return age >= 0 && age < kFreshFor;
}

void CalendarTaskReadFreshness::record(const Key &key, Date now)
{
    // One entry per collection: a read under another key for the same collection replaces the
    // earlier one.
    m_entries.insert_or_assign(key.collection, Entry{key, now});
}

void CalendarTaskReadFreshness::forget(const std::optional<Key> &key)
{
    if (!key)
        return;
    const auto found = m_entries.find(key->collection);
    // Forgetting an outdated key leaves alone an entry since recorded for the same collection
    // under a different key.
    if (found != m_entries.end() && found->second.key == *key)
        m_entries.erase(found);
}

} // namespace ostrel::calendar
