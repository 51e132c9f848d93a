#pragma once

// Personal reminder settings of tasks (lead time, repeat, muted), kept on this computer only in
// "task-reminders.json", and the notification plans computed from the current task list.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

struct TaskReminder {
    enum class Repeat { none, daily, weekly, monthly };

    std::int64_t leadMinutes = 0;
    Repeat repeatRule = Repeat::none;
    bool muted = false;

    static QString rawValue(Repeat repeat);
    static std::optional<Repeat> repeatFromRaw(const QString &raw);
    static QString title(Repeat repeat);
    static const std::vector<std::pair<std::int64_t, QString>> &leadChoices();
    static QString leadTitle(std::int64_t minutes);
    QString summary() const;
    bool isDefault() const { return *this == TaskReminder{}; }
    friend bool operator==(const TaskReminder &, const TaskReminder &) = default;
};

class ReminderStore {
public:
    // The wall-clock components a calendar trigger matches; unused fields are absent.
    struct TriggerComponents {
        std::optional<int> year, month, day, hour, minute, weekday;
        friend bool operator==(const TriggerComponents &, const TriggerComponents &) = default;
    };

    struct TaskReminderPlan {
        QString taskID;
        QString taskTitle;
        QString title;
        QString body;
        Date dueAt;
        TriggerComponents components;
        bool repeats = false;
        // A one-off's instant: its wall-clock components come twice the night the clocks go back.
        std::optional<Date> fireAt;
        friend bool operator==(const TaskReminderPlan &, const TaskReminderPlan &) = default;
    };

    static constexpr auto identifierPrefix = "task-due-";
    static constexpr auto fileName = "task-reminders.json";

    explicit ReminderStore(QString directory);
    static ReminderStore &shared();
    static QString defaultDirectory();

    std::optional<TaskReminder> reminder(const QString &taskID);
    void setReminder(const std::optional<TaskReminder> &reminder, const QString &taskID);
    void removeReminder(const QString &taskID);
    void moveReminder(const QString &from, const QString &to);
    void prune(const std::set<QString> &keeping);
    // Forgets the table in memory; the file is neither read nor written.
    void reset();

    static std::map<QString, TaskReminderPlan> plans(const std::vector<TaskOut> &tasks,
                                                     const std::function<std::optional<TaskReminder>(const QString &)> &reminder,
                                                     Date now, const GregorianCalendar &calendar);

private:
    QHash<QString, TaskReminder> &table();
    void write(QHash<QString, TaskReminder> table);

    std::mutex m_lock;
    QString m_directory;
    std::optional<QHash<QString, TaskReminder>> m_cache;
};

} // namespace ostrel
