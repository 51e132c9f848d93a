#pragma once

// Keeps task reminders in step with the service: on request reads the user's whole task list and
// hands it on. One read at a time per scope (account, outbox revision, session); a read whose
// scope moved while it ran is dropped; unforced requests within 30 seconds of a success for the
// same scope do nothing; nothing reads while the machine sleeps. Main thread only.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class TaskReminderRefresh : public QObject {
    Q_OBJECT
public:
    struct Scope {
        QString owner;
        std::int64_t operations = 0;
        Uuid session;
        friend bool operator==(const Scope &, const Scope &) = default;
    };
    using ScopeFn = std::function<std::optional<Scope>()>;
    using Fetch = std::function<QCoro::Task<std::vector<TaskOut>>()>;
    // Handed the list to keep: at 10,000 tasks freeing it is work of its own.
    using Apply = std::function<void(std::vector<TaskOut>)>;
    using Clock = std::function<Date()>;

    static constexpr double kQuietSeconds = 30.0;

    TaskReminderRefresh(ScopeFn scope, Fetch fetch, Apply apply, Clock now = {}, QObject *parent = nullptr);
    ~TaskReminderRefresh() override;

    // The id of the read that carries the request out (a running one it joins, or a new one);
    // none when nothing is read.
    std::optional<Uuid> refresh(bool force);
    void invalidate();

    // The process's instance (owned by the application), or none.
    static TaskReminderRefresh *shared();
    static void installShared(TaskReminderRefresh *refresh);
    // Sleep and wake of the machine, and sign-in changes, from then on.
    void startObserving(QObject *sleepMonitor, NotificationCenter &center);

    // The machine is about to sleep (true) or has woken (false).
    void setSleeping(bool sleeping);
    // A sign-in, sign-out or account switch.
    void authChanged();

    bool sleeping() const { return m_sleeping; }
    std::optional<Uuid> readInFlight() const;
    std::optional<Date> lastSuccessAt() const;

private Q_SLOTS:
    void willSleep() { setSleeping(true); }
    void didWake() { setSleeping(false); }

private:
    struct Read {
        Uuid id;
        Scope scope;
        CancellationSource cancellation;
    };
    static QCoro::Task<> run(QPointer<TaskReminderRefresh> self, Uuid id, Scope scope, CancellationToken cancelled);
    bool stillWanted(const Scope &scope, const CancellationToken &cancelled) const;
    void finish(const Uuid &id);

    ScopeFn m_scope;
    Fetch m_fetch;
    Apply m_apply;
    Clock m_now;
    bool m_sleeping = false;
    std::optional<Read> m_read;
    std::optional<std::pair<Scope, Date>> m_lastSuccess;
    std::optional<NotificationCenter::Token> m_authObserver;
    NotificationCenter *m_center = nullptr;
    bool m_observing = false;
};

} // namespace ostrel
