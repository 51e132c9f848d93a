#pragma once

// The detail column for one upcoming calendar event: its title, day and times, place, people,
// a note when the details come from a saved copy, the join link and "Take notes", which starts
// a capture for this event. A thin widget over an UpcomingEvent value.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace ostrel {

class UpcomingMeetingDetail : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const UpcomingEvent &)> takeNotes;
        std::function<bool()> canTakeNotes;
        std::function<void(const QUrl &)> join;
    };
    explicit UpcomingMeetingDetail(Actions actions, QWidget *parent = nullptr);

    // `saved`: the event was not confirmed by the service since it was restored.
    void show(const UpcomingEvent &event, bool saved, Date now);
    const std::optional<UpcomingEvent> &event() const { return m_event; }

private:
    Actions m_actions;
    GregorianCalendar m_calendar = GregorianCalendar::current();
    std::optional<UpcomingEvent> m_event;
    QLabel *m_title = nullptr;
    QLabel *m_when = nullptr;
    QLabel *m_where = nullptr;
    QLabel *m_people = nullptr;
    QLabel *m_saved = nullptr;
    QPushButton *m_takeNotes = nullptr;
    QPushButton *m_join = nullptr;
};

} // namespace ostrel
