#pragma once

// Which meeting a new capture belongs to, and the notes it starts with: a given event (read
// again from the desktop calendar when it came from there), a service or desktop calendar
// reference, or the meetings happening now with the user choosing among two or more. Owned by
// the recording's state, which starts the capture with what this finds.

#include "Ostrel/Recording/CapturePorts.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace ostrel::app {

class CaptureMeetingResolver {
public:
    struct Resolution {
        // The user cancelled the choice, or the owner went meanwhile: nothing starts.
        bool cancelled = false;
        CaptureSelection selection;
        QString notes;
    };

    explicit CaptureMeetingResolver(const CaptureNeighbours &neighbours) : m_n(neighbours) {}
    ~CaptureMeetingResolver() { *m_alive = false; }
    CaptureMeetingResolver(const CaptureMeetingResolver &) = delete;
    CaptureMeetingResolver &operator=(const CaptureMeetingResolver &) = delete;

    // Throws CaptureSelectionUnavailable for a meeting that cannot be found.
    QCoro::Task<Resolution> resolve(std::optional<QString> calendarEventID, std::optional<UpcomingEvent> event);

private:
    QCoro::Task<Resolution> selectEvent(UpcomingEvent event, bool rereadLocal);
    QCoro::Task<QString> localNotesFor(UpcomingEvent event);
    Date now() const;

    const CaptureNeighbours &m_n;
    // Cleared when the resolver goes: a resolution still awaiting a calendar ends cancelled.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ostrel::app
