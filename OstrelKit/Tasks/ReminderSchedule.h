#pragma once

// The desktop has no scheduling notification server: the program keeps its own table of
// pending notices (task reminders and their snoozes) in "pending-notices.json" (0600), fires
// them while it runs and keeps repeats and snoozes across restarts.

#include "OstrelKit/Tasks/TaskReminder.h"

#include <QtCore/QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

// One pending notice. A calendar trigger (components) fires at each matching wall-clock minute
// (once unless it repeats); without components it fires once at `fireAt` (a snooze).
struct PendingNotice {
    QString identifier;
    QString title;
    QString body;
    QString category;
    std::map<QString, QString> userInfo;
    std::optional<ReminderStore::TriggerComponents> components;
    bool repeats = false;
    // The next time it fires; absent when it never fires again.
    std::optional<Date> fireAt;

    friend bool operator==(const PendingNotice &, const PendingNotice &) = default;
};

inline constexpr auto kTaskSnoozePrefix = "task-snooze-";
inline constexpr double kTaskSnoozeSeconds = 600.0;

// The first moment after `after` that the components match (to the minute), or none.
std::optional<Date> nextFireDate(const ReminderStore::TriggerComponents &components, Date after,
                                 const GregorianCalendar &calendar);

// A task's reminder notice made from its plan.
PendingNotice reminderNotice(const ReminderStore::TaskReminderPlan &plan, Date now, const GregorianCalendar &calendar);

// What one run of the task reminders changes in the pending table: the identifiers to withdraw
// and the notices to add (each replacing a pending one of its identifier). An unchanged reminder
// (same title, body and repeat, next fire within a minute) is left as it is, so a repeat keeps
// its schedule; snoozes are only kept (task still active) or withdrawn; other notices are never
// touched.
struct ReminderChanges {
    std::vector<QString> withdraw;
    std::vector<PendingNotice> add;
};
ReminderChanges reconcileTaskReminders(const std::vector<PendingNotice> &pending,
                                       const std::map<QString, ReminderStore::TaskReminderPlan> &plans,
                                       const std::set<QString> &activeTasks, Date now, const GregorianCalendar &calendar);

// The pending table, kept in a file of its own. Main thread only.
class NoticeSchedule {
public:
    static constexpr auto fileName = "pending-notices.json";
    static constexpr int kFormat = 1;

    // Reads the table from `directory`; a file that does not read is kept aside.
    explicit NoticeSchedule(QString directory);

    const std::vector<PendingNotice> &pending() const { return m_pending; }
    // Adds or replaces (by identifier). False when the table could not be written.
    bool add(std::vector<PendingNotice> notices);
    bool remove(const std::set<QString> &identifiers);
    // Removes every notice whose identifier starts with one of `prefixes`; answers their ids.
    std::vector<QString> removeWithPrefixes(const std::vector<QString> &prefixes);
    // Takes what is due at `now`: one-off notices leave the table, repeating ones move on to
    // their next fire date. A notice missed while the program did not run fires once.
    std::vector<PendingNotice> takeDue(Date now, const GregorianCalendar &calendar);
    std::optional<Date> nextFire() const;

private:
    bool write() const;

    QString m_path;
    std::vector<PendingNotice> m_pending;
};

} // namespace ostrel
