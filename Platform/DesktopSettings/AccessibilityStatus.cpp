/*
 * Follows two accessibility flags over D-Bus without waiting for replies. The constructor
 * subscribes to property changes and then asks for the current values. Replies and signals both
 * end in settle(), which stores the flags and emits changed() when there is news.
 */
#include "Platform/DesktopSettings/AccessibilityStatus.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

namespace ostrel::platform {

namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kIsEnabled = QStringLiteral("IsEnabled");
const QString kScreenReader = QStringLiteral("ScreenReaderEnabled");

bool isTrue(const QVariant &value)
{
    // Takes off one QDBusVariant layer if present. A missing key gives an invalid QVariant, which
    // counts as false, as does a non-bool such as the integer 1.
    const QVariant inner = value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    return inner.typeId() == QMetaType::Bool && inner.toBool();
}

} // namespace

AccessibilityStatus::AccessibilityStatus(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected()) {
        m_answered = true;
        return;
    }
    // No service named: naming one makes Qt look its owner up with a blocking call.
    m_bus.connect(QString(), kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // Asked after subscribing, so a change made while the call is under way still arrives as a
    // signal.
    refresh();
}

AccessibilityStatus &AccessibilityStatus::session()
{
    // The application object becomes the parent and deletes this one, so it must exist before the
    // first call.
    static auto *status = new AccessibilityStatus(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *status;
}

bool AccessibilityStatus::assistiveTechnologyRequested() const
{
    // Any non-empty value but "0" forces true, whatever the flags say.
    const QByteArray alwaysOn = qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    if (!alwaysOn.isEmpty() && alwaysOn != "0")
        return true;
    return m_desktopEnabled || m_screenReaderEnabled;
}

void AccessibilityStatus::refresh()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("GetAll"));
    call << kStatus;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &AccessibilityStatus::answer);
}

void AccessibilityStatus::answer(QDBusPendingCallWatcher *watcher)
{
    // Deferred because the watcher is still emitting the signal that led here.
    watcher->deleteLater();
    const QDBusPendingReply<QVariantMap> reply = *watcher;
    // Nothing answering is the switch off.
    if (reply.isError()) {
        settle(false, false);
        return;
    }
    const QVariantMap values = reply.value();
    settle(isTrue(values.value(kIsEnabled)), isTrue(values.value(kScreenReader)));
}

void AccessibilityStatus::propertiesChanged(const QString &interface, const QVariantMap &values, const QStringList &invalidated)
{
    if (interface != kStatus)
        return;
    // Invalidated names come without values, so both flags are fetched again.
    if (invalidated.contains(kIsEnabled) || invalidated.contains(kScreenReader)) {
        refresh();
        return;
    }
    if (!values.contains(kIsEnabled) && !values.contains(kScreenReader))
        return;
    // A flag the signal leaves out keeps its value: with true and false stored,
    // ScreenReaderEnabled=true alone gives settle(true, true).
    settle(values.contains(kIsEnabled) ? isTrue(values.value(kIsEnabled)) : m_desktopEnabled,
           values.contains(kScreenReader) ? isTrue(values.value(kScreenReader)) : m_screenReaderEnabled);
}

void AccessibilityStatus::settle(bool desktop, bool screenReader)
{
    // The first answer is announced even when it is false, false; a repeat of it is silent.
    const bool first = !m_answered;
    m_answered = true;
    if (!first && desktop == m_desktopEnabled && screenReader == m_screenReaderEnabled)
        return;
    m_desktopEnabled = desktop;
    m_screenReaderEnabled = screenReader;
    Q_EMIT changed();
}

} // namespace ostrel::platform

#include "moc_AccessibilityStatus.cpp"
