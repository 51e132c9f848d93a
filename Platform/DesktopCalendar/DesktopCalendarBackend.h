#pragma once

// The store's client (libecal, with GIO and the libraries it pulls in) lives in a module beside
// the program, loaded on first use, so that the window's start maps none of it.

#include "Platform/DesktopCalendar/DesktopCalendarRecords.h"

#include <functional>
#include <memory>

namespace ostrel::platform {

// One connection to the store. Every call blocks on D-Bus: call it from one thread that is not
// the GUI thread, the same thread for the life of the object.
class DesktopCalendarBackend {
public:
    virtual ~DesktopCalendarBackend() = default;
    // Reaches the store's registry. False, with the reason, when no store answers.
    virtual bool open(QString *error) = 0;
    // The enabled calendars or task lists, in the registry's order.
    virtual std::vector<DesktopCalendar> collections(DesktopCollectionKind kind) = 0;
    // The occurrences of the calendars' events overlapping [start, end), each calendar's in its
    // start order. A calendar that cannot be opened contributes nothing.
    virtual std::vector<DesktopCalendarEvent> events(const QStringList &calendarIDs, Date start, Date end) = 0;
    // The tasks of the lists; none when a list cannot be read (`ok` false).
    virtual std::vector<DesktopTask> tasks(const QStringList &listIDs, bool *ok) = 0;
    // The list holding the task, when any list does.
    virtual std::optional<QString> listOfTask(const QString &taskID) = 0;
    // From now on `changed` runs, on this thread, when calendars come, go or change, or when
    // entries of an event calendar change: from the thread's own event loop, or from within
    // dispatch() when needsDispatch().
    virtual void watch(std::function<void()> changed) = 0;
    // False when the thread that made the backend runs its callbacks from its own event loop (a
    // QThread's GLib loop), as they arrive; true when only dispatch() runs them.
    virtual bool needsDispatch() const = 0;
    // Runs the store's callbacks that are due; never waits.
    virtual void dispatch() = 0;
};

namespace DesktopCalendarModule {

inline constexpr auto kEntry = "ostrelDesktopCalendarBackend";
using Entry = DesktopCalendarBackend *(*)();

// "libostrel-desktop-calendar.so" in the running program's folder.
QString defaultPath();
// A new backend: the process's own code when it links it (the tests), else the module's,
// loaded on the first call. Null when it does not load; `error` then tells why.
std::unique_ptr<DesktopCalendarBackend> create(QString *error = nullptr);

} // namespace DesktopCalendarModule
} // namespace ostrel::platform
