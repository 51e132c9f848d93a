#pragma once

// Makes the task rows of a column from the visible rows of its tree: title, depth, the second
// line, whether it is overdue or selected.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Tasks/TaskColumnRow.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel {

// The rows a maker made last time, by task: a row is made again only when its task, depth, list
// name, day or pending start changed, so a quick add on a long list formats one row's dates, not
// every row's. Rows not asked for in the last pass are let go. Main thread only.
class TaskRowMemo {
public:
    std::size_t size() const { return std::size_t(m_rows.size()); }
    // Rows made afresh since the memo was made (a hit makes none).
    std::uint64_t made() const { return m_made; }

private:
    friend class TaskRowMaker;
    struct Entry {
        TaskOut task;
        int depth = 0;
        std::optional<QString> listName;
        bool startsLater = false;
        TaskColumnRow row;
        std::uint64_t pass = 0;
    };
    QHash<QString, Entry> m_rows;
    // What a row's texts read of the moment and the calendar besides the task.
    struct Day {
        Date start;
        QString zone;
        QString locale;
        int firstWeekday = 0;
        friend bool operator==(const Day &, const Day &) = default;
    };
    std::optional<Day> m_day;
    std::uint64_t m_pass = 0;
    std::uint64_t m_made = 0;
};

class TaskRowMaker {
public:
    // `listNames`: set where the rows name their task's list (tasks of several lists meet there).
    // `memo`: rows made before, reused where nothing they show changed.
    TaskRowMaker(Date now, const GregorianCalendar &calendar, std::optional<QString> selectedTaskID = std::nullopt,
                 std::optional<QHash<std::int64_t, QString>> listNames = std::nullopt, TaskRowMemo *memo = nullptr);
    TaskColumnRow make(const VisibleRow &visible, bool separator) const;
    // A row outside a list page (a meeting's action items): no list name, nothing selected.
    static TaskColumnRow plain(const VisibleRow &visible, Date now, const GregorianCalendar &calendar);

private:
    TaskColumnRow fresh(const TaskOut &task, int depth, const std::optional<QString> &listName) const;

    Date m_now;
    GregorianCalendar m_calendar;
    std::optional<QString> m_selectedTaskID;
    std::optional<QHash<std::int64_t, QString>> m_listNames;
    TaskRowMemo *m_memo = nullptr;
};

} // namespace ostrel
