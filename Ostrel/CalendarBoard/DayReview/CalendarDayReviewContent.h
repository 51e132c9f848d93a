#pragma once

// What the day review lists for its day: the calendar lines (events, then planned sessions, by
// start), the tasks due that day, the day's other unfinished tasks, the summary notices and each
// task's planning commands. Plain values, recomputed from the model and the page's inputs.

#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"

#include <QtCore/QStringList>

namespace ostrel::calendar {

struct DayReviewItem {
    QString id;   // the event's id, or "session:" + the session's id
    QString title;
    Date start;
    Date end;
    bool allDay = false;
    QString timeLabel;   // "All-day" or the start time
    friend bool operator==(const DayReviewItem &, const DayReviewItem &) = default;
};

struct DayReviewConflict {
    QString first;
    QString second;
    friend bool operator==(const DayReviewConflict &, const DayReviewConflict &) = default;
};

struct DayReviewTaskCommands {
    TaskOut task;
    QString scheduleTitle;   // "Schedule", or "Reschedule" with a planned session
    bool enabled = true;
};

struct DayReviewContent {
    std::optional<DateInterval> day;
    QString dateButtonTitle;            // "Dec 15, 2026"; today without a day
    std::optional<QString> dateLine;    // "Tuesday, December 15"
    std::optional<QString> unknownNotice;
    std::vector<DayReviewConflict> conflicts;
    std::vector<DayReviewItem> items;
    std::vector<DayReviewTaskCommands> dueTasks;
    std::vector<DayReviewTaskCommands> unfinishedTasks;
    std::optional<QString> error;

    bool showsSummary() const { return unknownNotice || !conflicts.empty(); }
};

struct DayReviewInputs {
    const CalendarDayReviewModel *model = nullptr;
    std::vector<TaskOut> tasks;
    std::vector<WorkSessionOut> sessions;
    bool canSchedule = false;
    GregorianCalendar calendar;
    Date now;
};

DayReviewContent dayReviewContent(const DayReviewInputs &in);
// The reviewed instant moved by whole calendar days, keeping its time; none without a day.
std::optional<Date> steppedReviewDay(const CalendarDayReviewModel &model, int days, const GregorianCalendar &calendar);

} // namespace ostrel::calendar
