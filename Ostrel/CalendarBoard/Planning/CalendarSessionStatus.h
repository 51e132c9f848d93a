#pragma once

// Which of a task's work sessions have not reached the service: those still waiting to be sent
// and those the service refused, each refusal with its message and the buttons that settle it;
// "Waiting to sync" once while the task's completion waits in the outbox. Empty (and taking no
// room) when there is nothing to say. Main thread.

#include "OstrelKit/Calendar/CalendarSources.h"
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
        std::function<std::vector<WorkSessionOut>(const QString &taskID)> sessionsForTask;   // by start, then id
        std::function<std::optional<WorkSessionSyncState>(const QString &sessionID)> sessionState;
        std::function<bool(const QString &taskID)> hasPendingCompletion;
        std::function<std::set<QString>(const QString &sessionID)> schedulingConflicts;
        // Both throw when the change cannot be queued.
        std::function<void(const QString &sessionID)> retry;
        std::function<void(const QString &sessionID, bool keepLocal)> resolve;
        std::function<void()> reload;
        std::function<bool()> isDraining;
    };

    enum class Action { retry, keepLocal, dropLocal };
    struct Button {
        QString title;
        Action action = Action::retry;
        friend bool operator==(const Button &, const Button &) = default;
    };
    struct Row {
        QString sessionID;
        QString start;
        QString message;
        std::vector<Button> buttons;   // none while the session waits
        friend bool operator==(const Row &, const Row &) = default;
    };
    struct Spec {
        bool waitingCompletion = false;
        std::vector<Row> rows;
        bool failed = false;
        bool buttonsEnabled = true;
        bool empty() const { return !waitingCompletion && rows.empty(); }
        friend bool operator==(const Spec &, const Spec &) = default;
    };

    // The sessions shown, in list order: refused ones always, waiting ones unless the task's
    // completion waits too (its line stands for them).
    static std::vector<WorkSessionOut> visibleSessions(const Environment &env, const QString &taskID);
    static Spec spec(const Environment &env, const QString &taskID, bool failed);

    explicit CalendarSessionStatus(Environment environment, QWidget *parent = nullptr);

    // Another task starts with no failure message.
    void showTask(const QString &taskID);
    // Rebuilt only when what it says changed, so the outbox's many signals cost nothing.
    void refresh();
    void perform(const QString &sessionID, Action action);
    const Spec &current() const { return m_spec; }
    bool failed() const { return m_failed; }
    // Nothing to show: the view is hidden and takes no space.
    bool isEmpty() const { return m_spec.empty(); }

private:
    void rebuild();

    Environment m_env;
    QString m_taskID;
    bool m_failed = false;
    bool m_built = false;
    Spec m_spec;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace ostrel::calendar
