#pragma once

// The stores of meetings the program makes once and the recording and the pages read: the week's
// calendar events, the desktop's own calendars and the account's past meetings (none of them
// owned; any may be missing in tests and programs that need none). Owned by the recording's state.

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace ostrel {
class UpcomingMeetingStore;
class MeetingHistoryStore;
}

namespace ostrel::calendar {
class DesktopCalendarService;
}

namespace ostrel::app {

struct CaptureNeighbours;

class MeetingStores : public QObject {
    Q_OBJECT
public:
    explicit MeetingStores(const CaptureNeighbours &neighbours) : m_n(neighbours) {}

    UpcomingMeetingStore *upcomingMeetings() const { return m_upcomingMeetings; }
    calendar::DesktopCalendarService *desktopCalendars() const { return m_desktopCalendars; }
    MeetingHistoryStore *meetingHistory() const { return m_meetingHistory; }
    void setUpcomingMeetings(UpcomingMeetingStore *store) { m_upcomingMeetings = store; }
    void setDesktopCalendars(calendar::DesktopCalendarService *service) { m_desktopCalendars = service; }
    void setMeetingHistory(MeetingHistoryStore *store) { m_meetingHistory = store; }

    // Scopes the upcoming meetings to the signed-in account and loads them; a failure to
    // identify the account is recorded as the store's failure.
    QCoro::Task<> reloadUpcomingMeetings();

private:
    const CaptureNeighbours &m_n;
    UpcomingMeetingStore *m_upcomingMeetings = nullptr;
    MeetingHistoryStore *m_meetingHistory = nullptr;
    calendar::DesktopCalendarService *m_desktopCalendars = nullptr;
};

} // namespace ostrel::app
