#pragma once

// The system's time zone changing while the program runs: the system's time-date service says so
// on the system bus, and the zone file (/etc/localtime, a link into the zone database) is
// replaced. On a change the process reads its zone again (the C library's and ICU's default),
// then posts "ostrel.timeZoneChanged" so that calendars rebuild their days. Main thread only.

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QObject>
#include <QtCore/QTimer>

namespace ostrel {

class TimeZoneWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr auto kChangedNotification = "ostrel.timeZoneChanged";

    // `zoneFile` is the link whose target names the zone; `systemBus` listens to the time-date
    // service too.
    explicit TimeZoneWatcher(QString zoneFile = QStringLiteral("/etc/localtime"), bool systemBus = true, QObject *parent = nullptr);
    // The process's watcher, started on first use.
    static TimeZoneWatcher &shared();

    // The zone database name the zone file links to ("Europe/Berlin"); empty when it names none.
    QString linkedZone() const;
    // Reads the zone again; notifies only when it differs from the one read last.
    void check();

Q_SIGNALS:
    void changed(const QString &zone);

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void watch();

    QString m_zoneFile;
    QString m_zone;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

} // namespace ostrel
