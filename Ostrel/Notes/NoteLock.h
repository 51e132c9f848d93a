#pragma once

// Which locked notes are readable on this machine right now: an in-memory gate opened by the
// device owner's authentication, for 300 seconds of idle time per note, closed again at sleep,
// screen lock, sign-out and process end. It stores no content and writes nothing to disk.

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>

#include <functional>
#include <map>
#include <optional>

class QDBusConnection;

namespace ostrel {

class NoteLock : public QObject {
    Q_OBJECT
public:
    // The answer of one authentication: granted or not, and, when the owner could not be asked
    // at all (no polkit, no authentication agent), why, in words the person can act on.
    struct Verdict {
        Verdict(bool granted = false) : granted(granted) {}
        static Verdict cannotAsk(QString why)
        {
            Verdict v;
            v.problem = std::move(why);
            return v;
        }
        bool granted = false;
        QString problem;
    };
    // Asks the device owner to authenticate, showing `reason`.
    using Authenticator = std::function<QCoro::Task<Verdict>(QString reason)>;
    using Clock = std::function<QDateTime()>;

    explicit NoteLock(Authenticator authenticator, Clock clock = {}, QObject *parent = nullptr);
    // The process-wide gate: polkit authentication, relocked by logind's sleep and the session's
    // screen saver.
    static NoteLock &shared();

    static constexpr int kTimeoutSeconds = 300;

    bool isUnlocked(const QString &noteID) const;
    QCoro::Task<bool> unlock(QString noteID, QString reason);
    // Before a note is locked here: the owner proves that an unlock can ask them, so no lock is
    // set that this desktop cannot lift. None when granted; else the problem, empty when the
    // owner declined.
    QCoro::Task<std::optional<QString>> lockRefusal(QString reason);
    // Why the last authentication could not ask the owner; empty once one could.
    const QString &problem() const { return m_problem; }
    bool renew(const QString &noteID);
    void lock(const QString &noteID);
    void lockAll();
    int generation() const { return m_generation; }
    // Removes windows that ran out; scheduled one second after each window's end.
    void pruneExpired();
    // Relocks when a screen saver of `bus` reports the screen locked: each desktop names its
    // own (GNOME's, MATE's, the freedesktop one KDE and others use).
    void watchScreenLock(QDBusConnection bus);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void sessionSleeping(bool starting);
    void screenLocked(bool active);

private:
    // One question to the owner; a failing prompt counts as refused.
    QCoro::Task<Verdict> ask(QString reason) const;
    // Keeps the verdict's problem; whether it changed.
    bool takeProblem(const Verdict &verdict);
    void relockSideEffects();
    void scheduleExpiryCheck();
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    Authenticator m_authenticator;
    Clock m_clock;
    std::map<QString, QDateTime> m_unlockedAt;
    int m_generation = 0;
    QString m_problem;
};

} // namespace ostrel
