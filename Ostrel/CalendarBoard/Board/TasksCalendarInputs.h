#pragma once

// What the tasks calendar reads of the world and hands back to its host, shared by the model and
// the parts it owns. Main thread only.

#include "Ostrel/CalendarBoard/Board/CalendarDragStates.h"
#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace ostrel::calendar {

// What a task carried from the task panel names.
struct CalendarTaskTransfer {
    QString taskID;
    QString server;
    QString account;
    friend bool operator==(const CalendarTaskTransfer &, const CalendarTaskTransfer &) = default;
};

// Where the model reads the world; live() reads the program's services.
struct TasksCalendarEnvironment {
    std::function<Date()> now;
    std::function<GregorianCalendar()> calendar;
    std::function<std::optional<QString>()> owner;   // the current account scope key
    std::function<bool()> signedIn;
    std::function<std::optional<QString>()> accountID;
    std::function<QString()> serverURL;
    std::function<bool()> demo;
    std::function<bool()> desktopCalendarsEnabled;
    std::function<QStringList()> watchedSettingIDs;
    std::function<std::array<std::int64_t, 3>()> outboxCounters;   // generation, mutations, event revision
    // Calls the function, in `context`, whenever those counters may have moved.
    std::function<void(QObject *context, std::function<void()>)> watchOutbox;
    // The outbox's work-session revision: a session queued anywhere is read into the grid.
    std::function<std::int64_t()> workSessionRevision;
    std::function<std::map<QString, std::int64_t>(const std::optional<QString> &)> sourceChoices;
    std::function<bool()> allowsRefresh;
    // Whether the account may change its connected calendars' events from here.
    std::function<bool()> eventEditingEnabled;
    // A valid access token for the period's service reads; absent: the reads go at once.
    std::function<QCoro::Task<QString>()> accessToken;
    static TasksCalendarEnvironment live();
};

struct TasksCalendarCallbacks {
    std::function<void(const QString &)> onSelectTask;
    std::function<void(const TaskOut &, Date)> onReschedule;
    std::function<void(CalendarViewMode)> onChangeViewMode;
    std::function<void(const QString &, Date)> onCreateTask;
    std::function<void()> onDeselect;
    std::function<bool(Date)> onPlaceTask;
    std::function<bool(const CalendarTaskTransfer &, Date)> onDropTask;
    std::function<void(Date)> onCreateEvent;
    std::function<void(Date)> onStartCapture;
    std::function<void(Date)> onReviewDay;
    std::function<void()> onExit;
    std::function<void(const CalendarSessionEditIntent &)> onEditSession;
    std::function<void(const QString &)> onRemoveSession;
    std::function<void(const WorkSessionOut &)> onOpenSessionEditor;
    std::function<void(const QString &)> onCompleteTask;
    // A searched event of this account, on a calendar in use, is about to be shown.
    std::function<void()> onRevealSearchedEvent;
    // The week and day grid's top edge moved: the divider above it, in the host's coordinates.
    std::function<void(double)> onTimeGridBoundaryChange;
};

} // namespace ostrel::calendar
