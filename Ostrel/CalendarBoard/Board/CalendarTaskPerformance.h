#pragma once

// What keeps the calendar's task panel and its rows cheap to draw again and again: the panel's
// rows remembered with every input they depend on and the moment they go stale, the rows' list
// names and session labels, and a record of task reads that just succeeded. Memory only, main
// thread only.

#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "OstrelKit/Cache/ReadCache.h"

#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace ostrel::calendar {

// Rows of the panel: places in the held tasks, with the list they point into kept alive. The
// list is never changed (a change of the tasks is a new list), so a row reads what it read when
// the rows were made, as a copy would, without copying thousands of tasks.
class CalendarTaskRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TaskOut;
        using difference_type = std::ptrdiff_t;
        using pointer = const TaskOut *;
        using reference = const TaskOut &;
        const_iterator() = default;
        explicit const_iterator(std::vector<const TaskOut *>::const_iterator at) : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return *m_at; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        std::vector<const TaskOut *>::const_iterator m_at;
    };

    CalendarTaskRows() = default;
    explicit CalendarTaskRows(std::shared_ptr<const std::vector<TaskOut>> source) : m_source(std::move(source)) {}
    // `task` lies in the source list.
    void append(const TaskOut &task) { m_rows.push_back(&task); }
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const TaskOut &operator[](std::size_t index) const { return *m_rows[index]; }
    const_iterator begin() const { return const_iterator(m_rows.cbegin()); }
    const_iterator end() const { return const_iterator(m_rows.cend()); }

private:
    std::shared_ptr<const std::vector<TaskOut>> m_source;
    std::vector<const TaskOut *> m_rows;
};

class CalendarTaskProjection {
public:
    struct Key {
        std::optional<QString> owner;
        // Stands for the held tasks and sessions: a new one whenever either changes.
        std::uint64_t recordsRevision = 0;
        CalendarTaskScope scope;
        QString query;
        QSet<QString> followUps;
        CalendarTaskFilters filters;
        QString calendarZone;
        QString calendarLocale;
        int calendarFirstWeekday = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    // The records the rows come from, compared with the held ones once per change of content (a
    // keystroke in the search does not compare thousands of records again); true when they differ.
    bool setRecords(const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions);
    // The same, keeping the given tasks themselves when they differ: a holder that hands its
    // records over keeps no second copy of thousands of tasks.
    bool setRecords(std::vector<TaskOut> &&tasks, const std::vector<WorkSessionOut> &sessions);
    // The same, sharing the holder's tasks: the very list held already is not compared again.
    bool setRecords(std::shared_ptr<const std::vector<TaskOut>> tasks, const std::vector<WorkSessionOut> &sessions);
    // The rows of the held records.
    const CalendarTaskRows &evaluate(const CalendarTaskScope &scope, const QString &query, const QSet<QString> &followUps,
                                     const CalendarTaskFilters &filters, const std::optional<QString> &owner, Date now,
                                     const GregorianCalendar &calendar);
    // Both at once.
    const CalendarTaskRows &evaluate(const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions,
                                     const CalendarTaskScope &scope, const QString &query, const QSet<QString> &followUps,
                                     const CalendarTaskFilters &filters, const std::optional<QString> &owner, Date now,
                                     const GregorianCalendar &calendar);

    const CalendarTaskRows &result() const { return m_result; }
    Date evaluatedAt() const { return m_evaluatedAt; }
    Date expires() const { return m_expires; }
    int rebuilds() const { return m_rebuilds; }

private:
    // `tasks` is taken only when `sameTasks` is false.
    bool setRecords(std::shared_ptr<const std::vector<TaskOut>> tasks, const std::vector<WorkSessionOut> &sessions,
                    bool sameTasks);

    // Never null; shared with the board that shows the same tasks.
    std::shared_ptr<const std::vector<TaskOut>> m_tasks = std::make_shared<const std::vector<TaskOut>>();
    std::vector<WorkSessionOut> m_sessions;
    std::uint64_t m_recordsRevision = 0;
    std::optional<Key> m_key;
    CalendarTaskRows m_result;
    Date m_evaluatedAt = Date::distantPast();
    Date m_expires = Date::distantPast();
    int m_rebuilds = 0;
    // The folded titles of the held tasks: typing into the search folds only the query.
    std::vector<QString> m_foldedTitles;
    // Tasks with a planned session ending after m_upcomingSince: the same until the first of
    // those sessions ends, so a keystroke over the same sessions reads it again.
    QSet<QString> m_upcoming;
    std::optional<Date> m_firstUpcomingEnd;
    std::optional<Date> m_upcomingSince;
};

class CalendarTaskRowMetadata {
public:
    void prepare(const std::optional<QString> &owner);
    std::optional<QString> listName(std::int64_t listID, const std::vector<TaskListOut> &lists, const std::optional<QString> &owner);
    std::optional<QString> label(std::optional<Date> date, const std::optional<QString> &owner, const GregorianCalendar &calendar);

    int listBuilds() const { return m_listBuilds; }
    int labelBuilds() const { return m_labelBuilds; }
    std::size_t labelCount() const { return m_labels.size(); }

    static constexpr std::size_t kLabelCapacity = 512;

private:
    std::optional<QString> m_owner;
    std::vector<TaskListOut> m_lists;
    std::map<std::int64_t, QString> m_names;
    std::map<Date, QString> m_labels;
    QString m_formatScope;
    int m_formatFirstWeekday = -1;
    int m_listBuilds = 0;
    int m_labelBuilds = 0;
};

class CalendarTaskReadFreshness {
public:
    struct Key {
        QString owner;
        std::int64_t generation = 0;
        QString collection;
        ReadCache::Revision revision;
        std::int64_t operations = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };
    static constexpr double kFreshFor = 30;

    bool isFresh(const std::optional<Key> &key, Date now) const;
    void record(const Key &key, Date now);
    void forget(const std::optional<Key> &key);

private:
    struct Entry {
        Key key;
        Date at;
    };
    std::map<QString, Entry> m_entries;
};

} // namespace ostrel::calendar
