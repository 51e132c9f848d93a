#pragma once

// The user's recent schedule edits (due, start, repeat, done) laid over every task list the page
// is about to show, so that a read which started before the service saw a change cannot put the
// old schedule back on screen. Each edited field carries the revision of its patch and whether
// the patch is still being handed over. A plain value owned by the page; main thread only.

#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

// Outside the class: Clang 14 mishandles a member template instantiated inside its own class.
template <typename T> struct TaskScheduleField {
    T value;
    std::int64_t revision = 0;
    bool pending = true;
};

class TaskScheduleDisplay {
public:
    template <typename T> using Field = TaskScheduleField<T>;
    // None clears the field.
    using DateEdit = std::optional<Date>;
    using RuleEdit = std::optional<QString>;
    struct Completion {
        bool done = false;
        Date at;
    };
    struct Edit {
        std::optional<Field<DateEdit>> due;
        std::optional<Field<DateEdit>> start;
        std::optional<Field<RuleEdit>> recurrence;
        std::optional<Field<Completion>> done;
    };
    struct ReadMark {
        std::int64_t revision = 0;
        QSet<std::int64_t> pending;
    };

    // The patch's fields under their wire keys (null for a cleared value); none when it edits no
    // schedule field, which takes no revision.
    std::optional<std::int64_t> record(const QString &taskID, const OpFields &fields, Date now);
    ReadMark readMark() const;
    std::vector<TaskOut> applied(std::vector<TaskOut> tasks, const std::optional<ReadMark> &since) const;
    void settle(const QString &taskID, std::int64_t revision);
    // The wire keys of the fields that revision had set, now forgotten.
    QSet<QString> rollback(const QString &taskID, std::int64_t revision);
    static std::vector<TaskOut> restore(std::vector<TaskOut> tasks, const TaskOut &from, const QSet<QString> &keys);

    std::int64_t revision() const { return m_revision; }
    const QHash<QString, Edit> &edits() const { return m_edits; }

private:
    QHash<QString, Edit> m_edits;
    std::int64_t m_revision = 0;
};

} // namespace ostrel
