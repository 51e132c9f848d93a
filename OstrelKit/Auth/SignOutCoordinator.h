#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace ostrel {

class AuthClient;

// The sign-out card's state machine: confirm, send what is unsent (within a time limit), offer
// to sign out anyway, revoke the session, sign out locally and purge; a failed purge can be
// retried. Lives on the main thread; its tasks are never cancelled.
class SignOutCoordinator : public QObject {
    Q_OBJECT
public:
    enum class Kind { SignOut, SignOutEverywhere };

    struct Phase {
        enum class Case { ConfirmingIntent, Confirming, Idle, Draining, Finishing, CleanupFailed };
        Case value = Case::Idle;
        Kind kind = Kind::SignOut;   // ConfirmingIntent only
        int count = 0;               // Confirming only
        static Phase idle() { return {}; }
        static Phase confirmingIntent(Kind k) { return {Case::ConfirmingIntent, k, 0}; }
        static Phase confirming(int n) { return {Case::Confirming, Kind::SignOut, n}; }
        static Phase of(Case c) { return {c, Kind::SignOut, 0}; }
        friend bool operator==(const Phase &, const Phase &) = default;
    };

    struct Progress {
        int remaining = 0;
        int total = 0;
        friend bool operator==(const Progress &, const Progress &) = default;
    };

    // What the coordinator does; the program wires them to the authentication client, the
    // outbox, the document saves, the upload queue and the purge routine.
    struct Operations {
        std::function<QCoro::Task<void>()> performPurge;
        std::function<QCoro::Task<void>()> revokeCurrentSession;
        std::function<QCoro::Task<void>()> revokeAllSessions;
        std::function<void()> finalizeSignOut;
        std::function<void()> cleanupSucceeded;
        std::function<int()> pendingCount;
        // Starts the outbox drain, the document flushes and the upload queue.
        std::function<void()> startSenders;
    };

    SignOutCoordinator(std::chrono::milliseconds drainTimeout, Operations operations, QObject *parent = nullptr);

    // The four operations that come from the authentication client.
    static void wireAuthClient(Operations &operations, AuthClient &client);

    Phase phase() const { return m_phase; }
    std::optional<Progress> drainProgress() const { return m_progress; }
    Kind pendingKind() const { return m_pendingKind; }

    void request(Kind kind);
    void confirmIntent();
    void signOutAnyway();
    void cancel();
    void retryCleanup();

    static constexpr std::chrono::milliseconds kPollInterval{200};

Q_SIGNALS:
    void phaseChanged();
    void drainProgressChanged();
    void pendingKindChanged();

private:
    void setPhase(const Phase &phase);
    void setProgress(const std::optional<Progress> &progress);
    QCoro::Task<bool> drain();
    QCoro::Task<void> drainAndFinish();
    QCoro::Task<void> revokeAndFinish();
    QCoro::Task<void> finish();

    std::chrono::milliseconds m_drainTimeout;
    Operations m_ops;
    Phase m_phase;
    std::optional<Progress> m_progress;
    Kind m_pendingKind = Kind::SignOut;
};

} // namespace ostrel
