/*
 * Converts calendar events into what a capture stores about its meeting, and filters a list of
 * events down to the current ones. The functions keep no state of their own; loadPreparation reads
 * through the store it is given, and its result is handed to forUpcomingEvent. Both skip the
 * occurrence of an event whose identity is in conflict, so the two tests have to stay alike.
 */
#include "Ostrel/Recording/CapturePorts.h"

#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Saves/PreparationStore.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <algorithm>


namespace ostrel::app {

CaptureSelectionUnavailable::CaptureSelectionUnavailable()
    : std::runtime_error(Strings::CaptureSelection::thisMeetingIsNoLonger().toStdString())
{
}

namespace CaptureMeetings {

QCoro::Task<std::optional<CapturePreparation>> loadPreparation(PreparationStore &store, UpcomingEvent event)
{
    if (!event.occurrenceID || event.identityResolution == QLatin1String("conflict"))
        co_return std::nullopt;
    // One spelling of the identifier serves as the store key and for the comparison below, so
    // braces or upper case here would make a matching document look foreign.
    const QString key = event.occurrenceID->toString(QUuid::WithoutBraces).toLower();
    std::optional<PreparationOut> document = store.cached(key);
    if (!document) {
        try {
            document = co_await store.load(key);
        } catch (const std::exception &) {
            document.reset();   // the capture starts without it
        }
    }
    // Only the meeting's own document, named by a document identity, goes with the capture.
    if (!document || document->occurrenceID.toLower() != key || QUuid(document->id).isNull())
        co_return std::nullopt;
    co_return CapturePreparation{document->id, document->bodyMD, document->updatedAtRaw};
}

CaptureSelection forUpcomingEvent(const UpcomingEvent &event, const std::optional<CapturePreparation> &preparation)
{
    CaptureSelection selection;
    selection.version = 1;
    selection.selection = QStringLiteral("selected");
    if (event.occurrenceID && event.identityResolution != QLatin1String("conflict"))
        selection.occurrenceID = event.occurrenceID->toString(QUuid::WithoutBraces).toLower();
    selection.title = event.title;
    selection.attendees = event.attendees;
    // The prefix tells the two origins apart when the reference is resolved again: a service event
    // 42 becomes "server:42", a desktop event keeps its bare identifier.
    selection.calendarEventID = event.localEventID ? *event.localEventID : QStringLiteral("server:") + event.id();
    // A desktop occurrence is remembered, so its recorded meeting can later join the series.
    if (event.localEventID)
        selection.localEventOccurrenceID = event.id();
    selection.localSeriesKey = event.localSeriesKey;
    // The end of an all-day event does not tell when a meeting is over, so none is recorded.
    if (!event.isAllDay)
        selection.scheduledEndAt = event.endsAt;
    selection.preparation = preparation;
    return selection;
}

std::vector<UpcomingEvent> currentMeetings(const std::vector<UpcomingEvent> &events, Date now)
{
    std::vector<UpcomingEvent> current;
    QSet<QString> seen;
    for (const UpcomingEvent &event : events) {
        // With now at 12:00, a start at 12:10 is accepted and one at 12:11 is not, and an event
        // ending exactly at 12:00 is already over. An id enters the seen set only when its event
        // is accepted, so a rejected copy does not hide a later valid one.
        if (event.isAllDay || event.startsAt > now.addingSeconds(600) || event.endsAt <= now || seen.contains(event.id()))
            continue;
        seen.insert(event.id());
        current.push_back(event);
    }
    // The result is ordered by start, then by id, so meetings starting together appear in the same
    // order whichever calendar was read first.
    std::stable_sort(current.begin(), current.end(), [](const UpcomingEvent &a, const UpcomingEvent &b) {
        if (a.startsAt != b.startsAt)
            return a.startsAt < b.startsAt;
        return a.id() < b.id();
    });
    return current;
}

} // namespace CaptureMeetings
} // namespace ostrel::app
