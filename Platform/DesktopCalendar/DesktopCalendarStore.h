#pragma once

// The desktop's calendar store as the GUI thread sees it: a thread of its own holds the store's
// client and runs its GLib callbacks; reads are awaited, never blocking the GUI thread. Changes
// made by other programs arrive as one signal per burst.

#include "Platform/DesktopCalendar/DesktopCalendarBackend.h"

#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace ostrel::platform {

class DesktopCalendarStore : public QObject {
    Q_OBJECT
public:
    enum class State { idle, opening, open, unavailable };
    using Factory = std::function<std::unique_ptr<DesktopCalendarBackend>()>;

    // Without a factory, the module's backend.
    explicit DesktopCalendarStore(Factory factory = {}, QObject *parent = nullptr);
    ~DesktopCalendarStore() override;

    // Opens the store without waiting; stateChanged follows. Once only.
    void start();
    // After the store was unavailable (not installed, no session bus): tries again.
    void reopen();
    State state() const { return m_state; }
    QString failure() const { return m_failure; }
    // The enabled event calendars and task lists, as last read.
    const std::vector<DesktopCalendar> &calendars() const { return m_calendars; }
    const std::vector<DesktopCalendar> &taskLists() const { return m_taskLists; }

    // Empty unless open.
    QCoro::Task<std::vector<DesktopCalendarEvent>> events(QStringList calendarIDs, Date start, Date end);

Q_SIGNALS:
    void stateChanged();
    void calendarsChanged();
    // Entries of a calendar changed, or calendars came or went.
    void entriesChanged();

private:
    void open();
    void refreshCollections();

    Factory m_factory;
    QThread *m_thread = nullptr; // kept past this object when a read outlasts the program
    QObject *m_context = nullptr; // lives on m_thread
    // Created, used and destroyed on m_thread only.
    std::shared_ptr<std::unique_ptr<DesktopCalendarBackend>> m_backend;
    State m_state = State::idle;
    QString m_failure;
    std::vector<DesktopCalendar> m_calendars;
    std::vector<DesktopCalendar> m_taskLists;
    QTimer m_burst;
};

} // namespace ostrel::platform
