#pragma once

// An event's people and text made ready for the event details panel: the attendee list in
// display order, the organizer line, the name of a join link's meeting service and the location
// without conference links and meeting boilerplate. Pure; any thread.

#include "OstrelKit/Calendar/CalendarSourceStatus.h"
#include "OstrelKit/Import/ImportHTML.h"
#include "OstrelKit/Models/CalendarEventAttendee.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace ostrel::calendar {

// The detailed list, else the plain names as attendees of unknown reply; sorted by first word,
// whole display name and address (a stable sort in the locale's natural order).
std::vector<CalendarEventAttendee> displayAttendees(const std::vector<CalendarEventAttendee> &details,
                                                    const std::vector<QString> &names);
bool attendeeDisplayOrder(const CalendarEventAttendee &a, const CalendarEventAttendee &b);

// "Name (address)", or whichever of the two there is; the address alone when the name only
// repeats it.
std::optional<QString> organizerLabel(const std::optional<QString> &name, const std::optional<QString> &email);

// "Google Meet", "Zoom", "Microsoft Teams" or "Webex" by the link's host alone.
std::optional<QString> meetingServiceName(const QUrl &url);

// The trimmed text; with removal on, without conference links and lines that only say "join" or
// name a meeting service, each remaining line trimmed of bullets and punctuation.
std::optional<QString> meetingLocationText(const std::optional<QString> &text, bool removingMeetingLinks);

// Link targets a description may open: the same rule as imported notes' links.
using ImportHTML::safeLinkTarget;

// An event description as Markdown for display: the trimmed text, or for HTML the Markdown the
// import's converter makes of it (images left out); none when nothing readable is left.

std::optional<QString> descriptionMarkdown(const std::optional<QString> &description);

// The event's page in the provider's web calendar, only over https to Google Calendar's own
// hosts and without credentials; none otherwise.
std::optional<QUrl> providerCalendarLink(const std::optional<QUrl> &link);

} // namespace ostrel::calendar
