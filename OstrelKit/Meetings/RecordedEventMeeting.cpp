#include "OstrelKit/Meetings/RecordedEventMeeting.h"

#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Server/ServerClient.h"

#include <QtCore/QHash>

#include <cmath>

namespace ostrel {

struct RecordedEventMeeting::State {
    Environment env;
    QString owner;
    // Meeting id to the capture context its content holds (none: it holds none).
    QHash<QString, std::optional<CaptureContext>> contexts;
};

RecordedEventMeeting::Environment RecordedEventMeeting::Environment::production()
{
    Environment env;
    env.page = [](QString beforeAt, QString beforeID) -> QCoro::Task<std::vector<MeetingOut>> {
        const ServerClient client;
        const std::optional<ServerClient::MeetingCursor> before = ServerClient::MeetingCursor{beforeAt, beforeID};
        // The call is made outside the co_await: GCC 12 destroys temporaries inside one twice.
        QCoro::Task<std::vector<MeetingOut>> reading = client.listMeetings(std::nullopt, false, before, std::nullopt, std::nullopt);
        co_return co_await reading;
    };
    env.content = [](QString meetingID) -> QCoro::Task<MeetingContent> {
        const ServerClient client;
        QCoro::Task<MeetingContent> reading = client.fetchContent(meetingID);
        co_return co_await reading;
    };
    return env;
}

RecordedEventMeeting::RecordedEventMeeting(Environment environment) : m_state(std::make_shared<State>())
{
    m_state->env = std::move(environment);
}

RecordedEventMeeting::~RecordedEventMeeting() = default;

bool RecordedEventMeeting::searchable(const UpcomingEvent &event)
{
    return event.localEventID && !event.localEventID->isEmpty() && !event.isAllDay;
}

bool RecordedEventMeeting::names(const CaptureContext &context, const UpcomingEvent &event)
{
    if (!searchable(event) || context.selection != QLatin1String("selected") || context.calendarEventID != event.localEventID)
        return false;
    const std::optional<Date> end = APIDate::parse(context.scheduledEndAt);
    // The recording sent the end in whole seconds.
    return end && std::floor(end->unixSeconds()) == std::floor(event.endsAt.unixSeconds());
}

QCoro::Task<std::optional<QString>> RecordedEventMeeting::find(UpcomingEvent event, QString owner)
{
    const std::shared_ptr<State> state = m_state;
    if (owner != state->owner) {
        state->owner = owner;
        state->contexts.clear();
    }
    if (owner.isEmpty() || !searchable(event) || !state->env.page || !state->env.content)
        co_return std::nullopt;
    std::optional<QString> found;
    try {
        // Meetings of the page newest first: the first one naming the event is the latest.
        const Date earliest = event.startsAt.addingSeconds(-kWindowSeconds);
        QString beforeAt = microsecondTimestamp(event.endsAt.addingSeconds(kWindowSeconds));
        QString beforeID;
        while (!found) {
            QCoro::Task<std::vector<MeetingOut>> reading = state->env.page(beforeAt, beforeID);
            const std::vector<MeetingOut> page = co_await reading;
            if (state->owner != owner)
                co_return std::nullopt;
            bool older = false;
            for (const MeetingOut &meeting : page) {
                if (meeting.startedAt < earliest) {
                    older = true;
                    break;
                }
                // A service event's recording names its occurrence; a desktop event has none.
                if (meeting.occurrenceID || meeting.id.isEmpty())
                    continue;
                if (!state->contexts.contains(meeting.id)) {
                    QCoro::Task<MeetingContent> contentReading = state->env.content(meeting.id);
                    const MeetingContent content = co_await contentReading;
                    if (state->owner != owner)
                        co_return std::nullopt;
                    state->contexts.insert(meeting.id, content.captureContext);
                }
                const std::optional<CaptureContext> context = state->contexts.value(meeting.id);
                if (context && names(*context, event)) {
                    found = meeting.id;
                    break;
                }
            }
            if (found || older || page.size() < kFullPage)
                break;
            const MeetingOut &last = page.back();
            if (last.startedAtRaw == beforeAt && last.id == beforeID)
                break;
            beforeAt = last.startedAtRaw;
            beforeID = last.id;
        }
    } catch (...) {
        // Offline or refused: the event offers what the captures stored here say.
        co_return std::nullopt;
    }
    co_return found;
}

} // namespace ostrel
