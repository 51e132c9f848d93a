#include "OstrelKit/Meetings/MeetingsPollRhythm.h"

namespace ostrel {

double MeetingsPollRhythm::beginWait(bool selectedInFlight, bool allowsRefresh, double now)
{
    m_wasInFlight = selectedInFlight;
    if (!selectedInFlight) {
        m_since.reset();
        return kIdleSeconds;
    }
    if (allowsRefresh)
        m_since.reset();
    else if (!m_since)
        m_since = now;
    return kInFlightSeconds;
}

bool MeetingsPollRhythm::readDue(bool meetingsShown, bool allowsRefresh, double now) const
{
    const bool urgent = m_wasInFlight && (!m_since || now - *m_since < kUrgentWithoutReadsSeconds);
    return meetingsShown ? (urgent || allowsRefresh) : urgent;
}

} // namespace ostrel
