/*
 * Settles which meeting a capture is recorded for and the notes it opens with. A reference
 * starting with "server:" is first turned into an event, an event goes through selectEvent,
 * another reference is read from the desktop calendar, and with neither given the meetings of the
 * moment are offered for choice. A meeting that was asked for but not found throws, while a
 * dismissed choice or a destroyed resolver yields a cancelled resolution. Calendar, preparation
 * and notes reads go through callbacks in the shared neighbours, and each optional callback is
 * tested before its call. After an await that is followed by member access, the shared alive flag
 * has to be read first.
 */
#include "Ostrel/Recording/CaptureMeetingResolver.h"

namespace ostrel::app {

Date CaptureMeetingResolver::now() const { return m_n.now ? m_n.now() : Date::now(); }

// When both arguments are given the event wins and the identifier is not looked at, because the
// prefix lookup below runs only without an event.
QCoro::Task<CaptureMeetingResolver::Resolution> CaptureMeetingResolver::resolve(std::optional<QString> calendarEventID,
                                                                               std::optional<UpcomingEvent> event)
{
    const MeetingSources &sources = m_n.meetings;
    // Service events come before those of the service calendar. The order matters: the lookup
    // below takes the first match, and currentMeetings keeps the first of two events with the same
    // id.
    const auto remote = [&sources] {
        std::vector<UpcomingEvent> events = sources.remoteEvents ? sources.remoteEvents() : std::vector<UpcomingEvent>();
        if (sources.serverCalendarUpcoming)
            for (UpcomingEvent &e : sources.serverCalendarUpcoming())
                events.push_back(std::move(e));
        return events;
    };
    // The same prefix that forUpcomingEvent puts before a service event's id, so a stored
    // reference leads back to its event: "server:abc" is searched as "abc".
    const QString serverPrefix = QStringLiteral("server:");
    if (!event && calendarEventID && calendarEventID->startsWith(serverPrefix)) {
        const QString id = calendarEventID->mid(serverPrefix.size());
        for (const UpcomingEvent &candidate : remote()) {
            if (candidate.id() == id) {
                event = candidate;
                break;
            }
        }
        if (!event)
            throw CaptureSelectionUnavailable();
    }
    if (event) {
        QCoro::Task<Resolution> selecting = selectEvent(*event, true);
        co_return co_await selecting;
    }

    if (calendarEventID) {
        // An event of this computer's calendars, by its identifier.
        const bool readable = sources.canReadLocalCalendars && sources.canReadLocalCalendars();
        // Without calendar access or a reader the event counts as not found, and the request
        // throws instead of starting a capture without its meeting.
        const std::optional<LocalCalendarEvent> local =
            readable && sources.localEvent ? sources.localEvent(*calendarEventID) : std::nullopt;
        if (!local)
            throw CaptureSelectionUnavailable();
        // Filled by hand, not by forUpcomingEvent, so this selection carries no occurrence,
        // preparation or series key. An event that does not convert to an upcoming meeting still
        // resolves, with empty notes.
        Resolution resolved;
        resolved.selection.version = 1;
        resolved.selection.selection = QStringLiteral("selected");
        resolved.selection.title = local->title;
        resolved.selection.attendees = local->attendees;
        resolved.selection.calendarEventID = local->identifier;
        if (!local->isAllDay)
            resolved.selection.scheduledEndAt = local->endsAt;
        const Date startsAt = local->startsAt;
        if (local->upcoming) {
            // The coroutine keeps its own share of the flag, since the resolver may be destroyed
            // during the await and reading m_alive through it would then be invalid.
            const std::shared_ptr<bool> alive = m_alive;
            QCoro::Task<QString> reading = localNotesFor(*local->upcoming);
            resolved.notes = co_await reading;
            if (!*alive)
                co_return Resolution{true, {}, {}};
        }
        // Reached once the meeting is settled, so a lookup that throws or is cancelled does not
        // silence the later nudge.
        if (m_n.meetings.recordMeetingNudge)
            m_n.meetings.recordMeetingNudge(*calendarEventID, startsAt);
        co_return resolved;
    }

    // Nothing given: the meetings happening now; with two or more the user chooses.
    const Date at = now();
    std::vector<UpcomingEvent> candidates = remote();
    // Asks from four hours back to ten minutes ahead: at 12:00 that is 08:00 to 12:10. The upper
    // bound equals the limit in currentMeetings, so widening one without the other has no effect.
    if (sources.canReadLocalCalendars && sources.canReadLocalCalendars() && sources.localEvents)
        for (UpcomingEvent &e : sources.localEvents(at.addingSeconds(-14400), at.addingSeconds(600)))
            candidates.push_back(std::move(e));
    const std::vector<UpcomingEvent> current = CaptureMeetings::currentMeetings(candidates, at);
    // A single current meeting is not attached by itself: zero or one gives the default
    // resolution, which is not cancelled and has a "manual" selection.
    if (current.size() < 2 || !sources.chooseMeeting)
        co_return Resolution{};
    const MeetingChoice choice = sources.chooseMeeting(current);
    if (choice.kind == MeetingChoice::Kind::cancelled)
        co_return Resolution{true, {}, {}};
    // Declining a meeting still lets the capture start, unlike cancelling above. A chosen answer
    // that carries no event is treated the same way.
    if (choice.kind == MeetingChoice::Kind::noMeeting || !choice.event)
        co_return Resolution{};
    QCoro::Task<Resolution> selecting = selectEvent(*choice.event, false);
    co_return co_await selecting;
}

QCoro::Task<CaptureMeetingResolver::Resolution> CaptureMeetingResolver::selectEvent(UpcomingEvent event, bool rereadLocal)
{
    const MeetingSources &sources = m_n.meetings;
    // Desktop events are searched one day around their known times, so a meeting of Tuesday 10:00
    // to 11:00 is looked for from Monday 10:00 to Wednesday 11:00. One moved out of that range, or
    // whose id changed, counts as gone.
    if (rereadLocal && event.localEventID) {
        // The desktop calendar may have moved or removed it since the caller saw it.
        std::optional<UpcomingEvent> fresh;
        if (sources.localEvents) {
            for (const UpcomingEvent &e : sources.localEvents(event.startsAt.addingSeconds(-86400), event.endsAt.addingSeconds(86400))) {
                if (e.id() == event.id()) {
                    fresh = e;
                    break;
                }
            }
        }
        if (!fresh)
            throw CaptureSelectionUnavailable();
        event = *fresh;
    }
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<CapturePreparation> preparation;
    // An event whose identity is in conflict gets no preparation, as the document could belong to
    // another meeting; forUpcomingEvent leaves out its occurrence for the same reason.
    if (sources.loadPreparation && event.occurrenceID && event.identityResolution != QLatin1String("conflict")) {
        QCoro::Task<std::optional<CapturePreparation>> loading = sources.loadPreparation(event);
        preparation = co_await loading;
        if (!*alive)
            co_return Resolution{true, {}, {}};
    }
    Resolution resolved;
    resolved.selection = CaptureMeetings::forUpcomingEvent(event, preparation);
    QCoro::Task<QString> reading = localNotesFor(event);
    resolved.notes = co_await reading;
    if (!*alive)
        co_return Resolution{true, {}, {}};
    if (m_n.meetings.recordMeetingNudge)
        m_n.meetings.recordMeetingNudge(event.id(), event.startsAt);
    co_return resolved;
}

// Drafts are kept per account, so without a user id there is nothing to read and the notes are
// empty. An error from the reader is not caught here and leaves resolve as well.
QCoro::Task<QString> CaptureMeetingResolver::localNotesFor(UpcomingEvent event)
{
    if (!event.localEventID || !m_n.meetings.localNotes)
        co_return QString();
    const std::optional<QString> account = m_n.accountUserID ? m_n.accountUserID() : std::nullopt;
    if (!account)
        co_return QString();
    QCoro::Task<QString> reading = m_n.meetings.localNotes(event, *account);
    co_return co_await reading;
}

} // namespace ostrel::app
