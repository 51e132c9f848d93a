#pragma once

// The desktop's calendar store (Evolution Data Server) for the lives of this program. The parent
// makes a private session bus that starts only the store's own services, by D-Bus activation,
// with every folder they write below the life's home, and a keyring on the same bus for the
// program's sign-in; the children make calendars, task lists and entries through libecal, as the
// desktop's calendar programs do, before or while the program's window shows them.

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace ostrel::app {
class MainWindow;
}

namespace ostrel::test {

class TempFolder;

// ---- the parent ----

class DesktopStoreBus {
public:
    // The home made by makeLifeHome().
    explicit DesktopStoreBus(const TempFolder &home);
    ~DesktopStoreBus();
    QByteArray address() const { return m_address; }
    // lifeEnvironment() on this bus.
    QProcessEnvironment environment(const QString &serverURL) const;

private:
    const TempFolder &m_home;
    QTemporaryDir m_config;
    QProcess m_bus;
    QProcess m_keyring;
    QByteArray m_address;
};

// ---- the child: the store through libecal ----

namespace desktopstore {

// The calendar or task list of that title, made when there is none; its UID.
QString calendar(const QString &title, const QString &color = {});
QString taskList(const QString &title);
// Stores the VEVENT or VTODO text: a new entry, or the change of one with the same UID (a
// RECURRENCE-ID changes that one occurrence).
void put(const QString &collectionID, bool tasks, const QString &component);
void remove(const QString &collectionID, bool tasks, const QString &uid);
// "yyyyMMddTHHmmssZ" of a time given in seconds since 1970.
QString icsTime(qint64 unixSeconds);

} // namespace desktopstore

// Settings > Calendars in the window: "Show events from this computer" switched on, and, when
// `only` is given, only those calendars ticked. Use with ASSERT_NO_FATAL_FAILURE.
void showDesktopCalendars(app::MainWindow *window, const QStringList &only = {});

} // namespace ostrel::test
