#pragma once

// A task of the desktop's task lists as an import candidate: a task item with its list, due
// date, completion and priority, warnings for what does not carry over (repeats, place alarms,
// an unreadable due date), and source metadata that lets a later import recognise it.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Import/ImportCandidate.h"

#include <QtCore/QTimeZone>

#include <optional>

namespace ostrel {

// A due date as the task keeps it: a day, perhaps a time of day, perhaps a zone of its own.
struct DesktopReminderDue {
    int year = 0;
    int month = 0;
    int day = 0;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<QString> timeZone; // IANA name
    bool utc = false;
    friend bool operator==(const DesktopReminderDue &, const DesktopReminderDue &) = default;
};

struct DesktopReminderSnapshot {
    QString id;
    QString title;
    QString body; // the notes, with the task's link appended
    QString list;
    QString account;
    bool completed = false;
    std::optional<Date> completionDate;
    std::optional<DesktopReminderDue> due;
    int priority = 0; // 0 none, 1-4 high, 5 medium, 6-9 low
    bool recurring = false;
    bool locationAlarm = false;
    std::optional<Date> created;
    std::optional<Date> updated;
    QString containerID;
    friend bool operator==(const DesktopReminderSnapshot &, const DesktopReminderSnapshot &) = default;
};

namespace DesktopReminderConversion {

// "yyyy-MM-ddTHH:mm:ssZ", whole seconds, UTC.
QString isoText(Date date);
// The due moment: a day without a time is 23:59 of that day, in the due date's own zone, else
// `zone`. None when the parts form no date.
std::optional<Date> dueDate(const DesktopReminderDue &due, const QTimeZone &zone);
ImportCandidate candidate(const DesktopReminderSnapshot &reminder, const QTimeZone &zone);

} // namespace DesktopReminderConversion
} // namespace ostrel
