#pragma once

// The sending half of the outbox: one pass at a time sends the head operation, settles it by how
// the service answered, and goes on until the queue is empty. Operations that must wait are set
// aside into the deferred list and come back first in the next pass. A head the service keeps
// refusing (sign-in, policy, outage) backs off instead of being resent on every trigger, and can
// be discarded by the user. Main thread only.

#include "OstrelKit/Sync/DispatchRules.h"
#include "OstrelKit/Sync/OpDispatchHost.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace ostrel {

class OpDispatcher : public QObject {
    Q_OBJECT
public:
    // A head operation the service keeps refusing with a passing status.
    struct Blocked {
        QString operation;      // log text of the operation (kinds and ids only)
        QString reason;         // the friendly text of the last refusal
        int attempts = 0;
        std::int64_t retryAtMs = 0;   // wall clock (ms since the epoch) of the next automatic attempt
        friend bool operator==(const Blocked &, const Blocked &) = default;
    };

    explicit OpDispatcher(OpDispatchHost &host, QObject *parent = nullptr);
    ~OpDispatcher() override;

    // One pass over the queue, started by the hub's startDrain() with its generation. A pass
    // that finds the blocked head still backing off stops at once, leaving everything parked.
    QCoro::Task<> drain(std::int64_t generation);
    // The user's retry: forgets the back-off and starts a pass.
    void retryNow();
    // Removes the blocked head from the outbox. False when nothing is blocked, the head is being
    // sent or the outbox cannot be written (nothing changes then).
    bool discardBlockedHead();

    // The hub was reset (sign-out, another account): forgets the back-off.
    void reset();
    // Signed out: passes end at the next operation boundary and send nothing, keeping every
    // operation queued for the account's return. Resuming starts a pass.
    void setSuspended(bool suspended);
    bool suspended() const { return m_suspended; }

    const std::optional<Blocked> &blocked() const { return m_blocked; }

    // Sets an operation aside when it is still the head.
    void deferHead(const SyncOp &op);
    // Drops the queued work-session changes of a task that is gone, with their records.
    void forgetWorkSessions(const QString &taskID);

    // Back-off after the n-th refusal in a row: 30 s doubling up to 30 minutes.
    static std::chrono::milliseconds backoff(int attempts);
    // Tests move the clock.
    void setClock(std::function<std::int64_t()> nowMs) { m_nowMs = std::move(nowMs); }

Q_SIGNALS:
    void blockedChanged();

private:
    struct Pass {
        bool delivered = false;
        std::set<QString> heldOperationIDs;
        std::set<QString> heldSessionKeys;
        std::set<QString> heldTaskIDs;
    };
    enum class Settle { next, stop, end };

    bool heldBack(const SyncOp &head, Pass &pass);
    Settle settleDelivered(const SyncOp &head, Pass &pass);
    Settle settleRefused(const SyncOp &head, const std::exception_ptr &error, Pass &pass);
    void stopPass();
    void endPass(const Pass &pass);
    void keep(const SyncOp &head, const QString &key, const std::exception_ptr &error);
    void drop(const SyncOp &head, const std::exception_ptr &error);
    void followUps(const SyncOp &op);
    void removeHead();
    void noteRefusal(const std::exception_ptr &error, const SyncOp &head);
    void clearBlocked();

    // Delivery of one operation; returns when delivered, throws OpPark to keep it, anything else
    // when refused.
    QCoro::Task<> deliver(SyncOp op);
    QCoro::Task<> send(const SyncOp &op, std::int64_t generation);
    QCoro::Task<> patchDocument(server::SaveKind kind, QString id, QByteArray fields, std::int64_t generation,
                                std::optional<QString> scope);
    QCoro::Task<> awaitDocumentSave(server::SaveKind kind, QString id);
    QCoro::Task<> deliverCalendarEvent(SyncOp::EventMutation mutation, std::int64_t generation);
    QCoro::Task<> deliverWorkSession(SyncOp::SessionMutation mutation, std::int64_t generation);
    QCoro::Task<> deliverContentImport(SyncOp::ImportMutation mutation, std::int64_t generation);
    void remapTaskList(std::int64_t from, std::int64_t to);
    void checkScope(const QString &scope) const;
    void checkGeneration(std::int64_t generation) const;

    OpDispatchHost &m_host;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::exception_ptr m_parkCause;
    std::optional<Blocked> m_blocked;
    std::function<std::int64_t()> m_nowMs;
    bool m_suspended = false;
};

// Notification names the drain posts on the default centre.
namespace OpNotifications {
QString opsDrained();
QString taskListRemapped();
} // namespace OpNotifications

} // namespace ostrel
