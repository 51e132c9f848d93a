/*
 * Fills the capture's source callbacks from the desktop calendar service, passes its
 * meeting-starting callback on to the notification manager, and feeds the tray menu's event
 * titles. The installed lambdas hold the service through a QPointer and answer with false, an
 * empty list or no event once it is gone. The tray is refreshed when the service's snapshots
 * change.
 */
#include "Ostrel/App/DesktopCalendarWiring.h"

#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/Capture/MenuBarExtra.h"
#include "Ostrel/Notifications/NotificationManager.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/MeetingListSection.h"

#include <QtCore/QPointer>

namespace ostrel::app {

using calendar::DesktopCalendarService;
using platform::DesktopCalendarEvent;

void installDesktopCalendarSources(MeetingSources &sources, DesktopCalendarService &service)
{
    QPointer<DesktopCalendarService> desktop(&service);
    sources.canReadLocalCalendars = [desktop] { return desktop && desktop->canReadCalendars(); };
    sources.localEvents = [desktop](Date from, Date to) {
        std::vector<UpcomingEvent> events;
        if (!desktop)
            return events;
        // Occurrences that upcomingEvent() does not turn into an entry are left out.
        for (const DesktopCalendarEvent &e : desktop->occurrences(from, to))
            if (std::optional<UpcomingEvent> upcoming = desktop->upcomingEvent(e))
                events.push_back(std::move(*upcoming));
        return events;
    };
    // A nudge or a capture names its occurrence; it is looked up among the held ones around now.
    sources.localEvent = [desktop](const QString &identifier) -> std::optional<LocalCalendarEvent> {
        if (!desktop)
            return std::nullopt;
        const Date now = Date::now();
        // Looks from two days back to thirty days ahead. The first occurrence with this identifier
        // and a start wins, so one outside that span is not found.
        for (const DesktopCalendarEvent &e : desktop->occurrences(now.addingSeconds(-2 * 86400), now.addingSeconds(30 * 86400))) {
            if (e.itemID != identifier || !e.start)
                continue;
            const auto context = calendar::DesktopCalendarConversion::meetingContext(e);
            LocalCalendarEvent event;
            event.identifier = e.itemID;
            event.title = context.title;
            event.attendees = context.attendees;
            event.startsAt = *e.start;
            event.endsAt = e.end;
            event.isAllDay = e.isAllDay;
            event.upcoming = desktop->upcomingEvent(e);
            return event;
        }
        return std::nullopt;
    };
    service.onMeetingStarting = [desktop](const DesktopCalendarEvent &e) {
        if (!desktop || !e.start || !e.end)
            return;
        const std::optional<UpcomingEvent> upcoming = desktop->upcomingEvent(e);
        // An all-day event gets no time text; for the others both ends are needed, which the check
        // above ensures.
        const std::optional<QString> timing =
            e.isAllDay ? std::nullopt : std::optional<QString>(MeetingTimeRange::text(*e.start, *e.end, GregorianCalendar::current()));
        NotificationManager::shared().nudgeMeetingStarting(upcoming ? upcoming->title : QStringLiteral("Meeting"), timing, e.itemID,
                                                           upcoming ? upcoming->joinURL() : std::nullopt);
    };
}

void fillMenuCalendarLines(MenuBarExtraInput &input, const DesktopCalendarService &service)
{
    // An untitled event writes an empty string, while no event leaves the field as the caller
    // passed it.
    if (const auto &now = service.currentEvent())
        input.currentEvent = now->title.value_or(QString());
    if (const auto &next = service.nextEvent())
        input.nextEvent = next->title.value_or(QString());
}

void followDesktopCalendarInMenu(MenuBarExtra &tray, DesktopCalendarService &service)
{
    // The tray is the context object, so the connection ends when either side is destroyed.
    QObject::connect(&service, &DesktopCalendarService::snapshotsChanged, &tray, [tray = &tray] { tray->refresh(); });
}

} // namespace ostrel::app
