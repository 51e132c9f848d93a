#pragma once

// The desktop calendar store for tests: Evolution Data Server started by D-Bus activation on a
// private session bus, with its data, configuration and cache in a temporary folder. GIO keeps
// its session bus for the life of the process, so a test program uses one session: shared().
// Calendars, task lists and entries are made through libecal, as another program would.

#include "tests/support/DBusSession.h"

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

typedef struct _ESourceRegistry ESourceRegistry;

namespace ostrel::test {

class DesktopCalendarSession {
public:
    static DesktopCalendarSession &shared();
    ~DesktopCalendarSession();

    // A new local calendar or task list; gives its UID.
    QString addCalendar(const QString &title, const QString &color = {});
    QString addTaskList(const QString &title);
    // Adds an iCalendar component (VEVENT or VTODO text) to the collection.
    void add(const QString &collectionID, bool tasks, const QString &component);
    void removeCollection(const QString &id);

private:
    DesktopCalendarSession();
    struct Environment {
        Environment();
        QTemporaryDir home;
    };
    Environment m_environment;
    DBusSession m_bus{true};
    ESourceRegistry *m_registry = nullptr;
};

} // namespace ostrel::test
