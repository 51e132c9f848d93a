/*
 * Keeps the process's time zone in step with the system's zone link. File events and, if asked
 * for, a D-Bus property signal only restart a short timer; when it fires, check() reads the link
 * again. If the zone differs from the remembered one, the C library and ICU are updated first and
 * listeners told afterwards.
 */
#include "Platform/TimeZone/TimeZoneWatcher.h"

#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnection>

#include <unicode/timezone.h>

#include <ctime>

namespace ostrel {

TimeZoneWatcher::TimeZoneWatcher(QString zoneFile, bool systemBus, QObject *parent) : QObject(parent), m_zoneFile(std::move(zoneFile))
{
    // The starting value that check() compares with, so the first event without a real change
    // stays silent.
    m_zone = linkedZone();
    // A replaced link comes as several file events; one read after they settle.
    m_settle.setSingleShot(true);
    m_settle.setInterval(100);
    connect(&m_settle, &QTimer::timeout, this, &TimeZoneWatcher::check);
    // Each event restarts the timer, so the check runs 100 ms after the last one of a burst.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    watch();
    if (systemBus)
        QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                                             SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

TimeZoneWatcher &TimeZoneWatcher::shared()
{
    static TimeZoneWatcher *watcher = new TimeZoneWatcher();
    return *watcher;
}

void TimeZoneWatcher::watch()
{
    // The link is replaced, not written: the folder's events tell, and the file is watched anew.
    const QFileInfo info(m_zoneFile);
    if (!m_watcher.directories().contains(info.absolutePath()))
        m_watcher.addPath(info.absolutePath());
    // The file watcher drops a path whose file was removed or replaced, so it is added again on
    // each check.
    if (info.exists() && !m_watcher.files().contains(m_zoneFile))
        m_watcher.addPath(m_zoneFile);
}

QString TimeZoneWatcher::linkedZone() const
{
    const QString target = QFileInfo(m_zoneFile).symLinkTarget();
    // "/usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin", 9 being the length of
    // "zoneinfo/". A file that is no link gives an empty string.
    const qsizetype at = target.indexOf(QLatin1String("zoneinfo/"));
    return at < 0 ? QString() : target.mid(at + 9);
}

void TimeZoneWatcher::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    if (interface != QLatin1String("org.freedesktop.timedate1"))
        return;
    // The signal may carry the new value or only name the property as invalidated; either will do,
    // since the zone is read from the link.
    if (changed.contains(QStringLiteral("Timezone")) || invalidated.contains(QStringLiteral("Timezone")))
        m_settle.start();
}

void TimeZoneWatcher::check()
{
    watch();
    const QString zone = linkedZone();
    if (zone == m_zone)
        return;
    m_zone = zone;
    // The C library and ICU each keep the zone they read at start.
    tzset();
    icu::TimeZone *fresh = nullptr;
    if (!zone.isEmpty()) {
        const QByteArray id = zone.toUtf8();
        fresh = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
        // For an unknown name ICU returns its "unknown" zone rather than null, so that is compared
        // for.
        if (*fresh == icu::TimeZone::getUnknown()) {
            delete fresh;
            fresh = nullptr;
        }
    }
    // ICU takes ownership, so the zone is not deleted here. Without a usable name, ICU detects the
    // host's zone itself.
    icu::TimeZone::adoptDefault(fresh ? fresh : icu::TimeZone::detectHostTimeZone());
    Q_EMIT changed(zone);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kChangedNotification));
}

} // namespace ostrel

#include "moc_TimeZoneWatcher.cpp"
