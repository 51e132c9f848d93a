/*
 * Decides whether notifications may be shown by asking the session bus whether a notification
 * service replies. Both public coroutines go through serviceAnswers: refresh turns the reply into
 * a status, and requestAuthorization wraps a check and a refresh in the busy flag. The setters
 * emit changed() after storing a different value, so listeners read the new state from the
 * getters.
 */
#include "Ostrel/Notifications/NotificationPermissionModel.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>

#include <memory>

namespace ostrel {

NotificationPermissionModel &NotificationPermissionModel::shared()
{
    // Never deleted, so no destructor runs during static teardown at exit.
    static auto *model = new NotificationPermissionModel(QDBusConnection::sessionBus());
    return *model;
}

NotificationPermissionModel::NotificationPermissionModel(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
}

QString NotificationPermissionModel::requestFailedText()
{
    return QStringLiteral("Notification access couldn\u2019t be requested. Try again.");
}

QCoro::Task<bool> NotificationPermissionModel::serviceAnswers()
{
    if (!m_bus.isConnected())
        co_return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetServerInformation"));
    const QDBusPendingCall pending = m_bus.asyncCall(call, 5000);
    // From here on only locals are used, so the model may go away during the wait. No reply within
    // 5000 ms counts as an error, and so as no service.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(pending);
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return !watcher->isError();
}

QCoro::Task<> NotificationPermissionModel::refresh()
{
    QPointer<NotificationPermissionModel> self(this);
    // The model can be destroyed while this waits; the guarded pointer is checked before any
    // member is touched.
    const bool answers = co_await serviceAnswers();
    if (!self)
        co_return;
    setStatus(answers ? kAuthorized : kDenied);
    if (m_status == kAuthorized || m_status == kProvisional)
        setError(std::nullopt);
}

QCoro::Task<> NotificationPermissionModel::requestAuthorization()
{
    // A second request during a running one returns at once and leaves the first one's state
    // alone.
    if (m_busy)
        co_return;
    QPointer<NotificationPermissionModel> self(this);
    setBusy(true);
    setError(std::nullopt);
    const bool answers = co_await serviceAnswers();
    if (!self)
        co_return;
    if (!answers)
        setError(requestFailedText());
    // Asks the bus again; a reply this time clears the error set just above.
    co_await refresh();
    if (self)
        setBusy(false);
}

void NotificationPermissionModel::setStatus(int status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT changed();
}

void NotificationPermissionModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void NotificationPermissionModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

} // namespace ostrel

#include "moc_NotificationPermissionModel.cpp"
