#pragma once

// Which of a task's work sessions have not reached the service: those still waiting to be sent
// and those the service refused, each refusal with its message and the buttons that settle it;
// "Waiting to sync" once while the task's completion waits in the outbox. Empty (and taking no
// room) when there is nothing to say. Main thread.

#include "OstrelKit/Calendar/WorkSessionStore.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QVBoxLayout;

namespace ostrel::calendar {

class CalendarSessionStatus : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        std::function<std::vector<WorkSessionOut>(const QString &taskID)> sessionsForTask;   // by start, then id
        std::function<std::optional<ostrel::WorkSessionSyncState>(const QString &sessionID)> state;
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
    };

    // The sessions shown: refused ones always, waiting ones unless the completion waits too.
    static std::vector<WorkSessionOut> visibleSessions(const QString &taskID, const Environment &env);
    static Spec spec(const QString &taskID, const Environment &env, bool failed);

    explicit CalendarSessionStatus(Environment environment, QWidget *parent = nullptr);

    // Another task starts with no failure message.
    void showTask(const QString &taskID);
    void refresh();
    void perform(const QString &sessionID, Action action);
    const Spec &current() const { return m_spec; }
    bool failed() const { return m_failed; }

private:
    void rebuild();

    Environment m_env;
    QString m_taskID;
    bool m_failed = false;
    Spec m_spec;
    QVBoxLayout *m_stack = nullptr;
};

} // namespace ostrel::calendar
