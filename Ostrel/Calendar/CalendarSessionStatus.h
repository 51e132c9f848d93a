#pragma once

// Which of a task's work sessions have not reached the service yet: those waiting to be sent
// and those whose last write failed, each failure with the buttons that resolve it, plus one line
// while the task's completion waits in the outbox. Takes no space when there is nothing to say.
// Main thread.

#include "Ostrel/Calendar/CalendarSources.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QVBoxLayout;

namespace ostrel::calendar {

// "Mar 4, 9:00 AM – Mar 4, 10:00 AM, 60 min, Europe/Berlin, Waiting to sync": what a session
// holds, for assistive technology.
QString workSessionSummary(const WorkSessionOut &session, const std::optional<WorkSessionSyncState> &state,
                           const QString &timeZone, const QString &locale);

class CalendarSessionStatus : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        std::function<std::vector<WorkSessionOut>(const QString &taskID)> sessionsForTask;
        std::function<std::optional<WorkSessionSyncState>(const QString &sessionID)> sessionState;
        std::function<bool(const QString &taskID)> hasPendingCompletion;
        std::function<std::set<QString>(const QString &sessionID)> schedulingConflicts;
        // Both throw when the change cannot be queued.
        std::function<void(const QString &sessionID)> retry;
        std::function<void(const QString &sessionID, bool keepLocal)> resolve;
        std::function<void()> reload;
        std::function<bool()> isDraining;
    };

    explicit CalendarSessionStatus(Environment environment, QWidget *parent = nullptr);

    // The task's sessions in list order that still have something to say: every failure, and the
    // waiting ones unless the task's completion waits (that line stands for them).
    static std::vector<WorkSessionOut> visibleSessions(const Environment &environment, const QString &taskID);

    // Another task starts without the failure line.
    void showTask(const QString &taskID);
    void refresh();
    void retry(const QString &sessionID);
    void resolve(const QString &sessionID, bool keepLocal);
    bool failed() const { return m_failed; }
    // Nothing to show: the view is hidden and takes no space.
    bool isEmpty() const { return m_empty; }

private:
    QWidget *row(const WorkSessionOut &session, QWidget *parent);

    Environment m_env;
    QString m_taskID;
    bool m_failed = false;
    bool m_empty = true;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace ostrel::calendar
