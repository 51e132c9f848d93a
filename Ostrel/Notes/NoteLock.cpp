#include "Ostrel/Notes/NoteLock.h"

#include "Platform/Sleep/SystemSleepMonitor.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "OstrelKit/Media/MediaAccess.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Strings/Strings.h"

#include <QCoro/QCoroProcess>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>

namespace ostrel {

namespace {

// The device owner proves presence through polkit's agent (password or whatever the desktop
// offers). No agent or no polkit: the note stays closed, and the answer says which is missing.
QCoro::Task<NoteLock::Verdict> polkitAuthenticate(QString reason)
{
    Q_UNUSED(reason);
    const QString pkcheck = QStandardPaths::findExecutable(QStringLiteral("pkcheck"));
    if (pkcheck.isEmpty())
        co_return NoteLock::Verdict::cannotAsk(Strings::Notes::lockedNotesNeedPolkit());
    QProcess process;
    process.setProgram(pkcheck);
    process.setArguments({QStringLiteral("--action-id"), QStringLiteral("org.freedesktop.policykit.exec"),
                          QStringLiteral("--process"), QString::number(QCoreApplication::applicationPid()),
                          QStringLiteral("--allow-user-interaction")});
    auto wrapped = qCoro(process);
    if (!co_await wrapped.start())
        co_return NoteLock::Verdict::cannotAsk(Strings::Notes::lockedNotesNeedPolkit());
    co_await wrapped.waitForFinished(120000);
    if (process.exitStatus() != QProcess::NormalExit)
        co_return false;
    // pkcheck: 0 authorized, 1 refused, 2 authentication needed but nobody asked (no agent
    // in this session), 3 dismissed by the person, anything else polkit itself failed.
    switch (process.exitCode()) {
    case 0: co_return true;
    case 1:
    case 3: co_return false;
    case 2:
        qCWarning(Log::app()).noquote() << "note unlock: no polkit authentication agent in this session";
        co_return NoteLock::Verdict::cannotAsk(Strings::Notes::lockedNotesNeedAPassword());
    default:
        qCWarning(Log::app()).noquote() << "note unlock: pkcheck failed:" << process.readAllStandardError().trimmed();
        co_return NoteLock::Verdict::cannotAsk(Strings::Notes::lockedNotesNeedPolkit());
    }
}

} // namespace

NoteLock::NoteLock(Authenticator authenticator, Clock clock, QObject *parent)
    : QObject(parent)
    , m_authenticator(std::move(authenticator))
    , m_clock(std::move(clock))
{
}

NoteLock &NoteLock::shared()
{
    static NoteLock *lock = [] {
        auto *l = new NoteLock(polkitAuthenticate, {}, qApp);
        QObject::connect(&app::SystemSleepMonitor::shared(), &app::SystemSleepMonitor::willSleep, l,
                         [l] { l->sessionSleeping(true); });
        l->watchScreenLock(QDBusConnection::sessionBus());
        return l;
    }();
    return *lock;
}

void NoteLock::watchScreenLock(QDBusConnection bus)
{
    for (const char *name : {"org.gnome.ScreenSaver", "org.mate.ScreenSaver", "org.freedesktop.ScreenSaver"}) {
        const QString interface = QString::fromLatin1(name);
        const QString path = QLatin1Char('/') + QString(interface).replace(QLatin1Char('.'), QLatin1Char('/'));
        bus.connect({}, path, interface, QStringLiteral("ActiveChanged"), this, SLOT(screenLocked(bool)));
    }
}

bool NoteLock::isUnlocked(const QString &noteID) const
{
    const auto it = m_unlockedAt.find(noteID);
    if (it == m_unlockedAt.end())
        return false;
    // Milliseconds: whole seconds would keep a note open for most of a second past its window.
    return it->second.msecsTo(now()) <= qint64(kTimeoutSeconds) * 1000;
}

QCoro::Task<NoteLock::Verdict> NoteLock::ask(QString reason) const
{
    // Copied first: the lock may be gone once the prompt answers.
    const Authenticator authenticator = m_authenticator;
    if (!authenticator)
        co_return Verdict(false);
    try {
        co_return co_await authenticator(std::move(reason));
    } catch (const std::exception &) {
        co_return Verdict(false);
    }
}

bool NoteLock::takeProblem(const Verdict &verdict)
{
    if (m_problem == verdict.problem)
        return false;
    m_problem = verdict.problem;
    return true;
}

QCoro::Task<bool> NoteLock::unlock(QString noteID, QString reason)
{
    if (isUnlocked(noteID))
        co_return true;
    QPointer<NoteLock> self(this);
    const Verdict verdict = co_await ask(std::move(reason));
    if (!self)
        co_return false;
    const bool problemChanged = takeProblem(verdict);
    if (!verdict.granted) {
        if (problemChanged)
            Q_EMIT changed();
        co_return false;
    }
    m_unlockedAt[noteID] = now();
    ++m_generation;
    scheduleExpiryCheck();
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<std::optional<QString>> NoteLock::lockRefusal(QString reason)
{
    QPointer<NoteLock> self(this);
    const Verdict verdict = co_await ask(std::move(reason));
    if (!self)
        co_return QString();
    if (takeProblem(verdict))
        Q_EMIT changed();
    if (verdict.granted)
        co_return std::nullopt;
    const QString problem = verdict.problem;
    co_return std::optional<QString>(problem);
}

bool NoteLock::renew(const QString &noteID)
{
    if (!isUnlocked(noteID))
        return false;
    m_unlockedAt[noteID] = now();
    scheduleExpiryCheck();
    Q_EMIT changed();
    return true;
}

void NoteLock::relockSideEffects()
{
    MediaAccess::invalidate();
    MediaPreviewModel::shared().dismiss();
}

void NoteLock::lock(const QString &noteID)
{
    relockSideEffects();
    m_unlockedAt.erase(noteID);
    ++m_generation;
    Q_EMIT changed();
}

void NoteLock::lockAll()
{
    relockSideEffects();
    if (m_unlockedAt.empty())
        return;
    m_unlockedAt.clear();
    ++m_generation;
    Q_EMIT changed();
}

void NoteLock::sessionSleeping(bool starting)
{
    if (starting)
        lockAll();
}

void NoteLock::screenLocked(bool active)
{
    if (active)
        lockAll();
}

void NoteLock::scheduleExpiryCheck()
{
    QTimer::singleShot((kTimeoutSeconds + 1) * 1000, this, [this] { pruneExpired(); });
}

void NoteLock::pruneExpired()
{
    const QDateTime at = now();
    std::vector<QString> expired;
    for (const auto &[id, when] : m_unlockedAt)
        if (when.msecsTo(at) > qint64(kTimeoutSeconds) * 1000)
            expired.push_back(id);
    if (expired.empty())
        return;
    relockSideEffects();
    for (const auto &id : expired)
        m_unlockedAt.erase(id);
    ++m_generation;
    Q_EMIT changed();
}

} // namespace ostrel


#include "moc_NoteLock.cpp"
