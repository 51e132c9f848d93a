#include "OstrelKit/Calendar/PendingEventProjection.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace ostrel::calendar {

namespace {

struct Entry {
    const QString *key;
    const std::optional<QString> *providerEventID;
    const QByteArray *command;
    // Whether a cancellation of this entry takes its events off: the service carried it out.
    bool cancelDone;
    // Whether a change of fields of this entry is laid over its event.
    bool changeShows;
};

const std::optional<QString> kNoProviderID;

bool isOpen(const QString &state)
{
    return state == QLatin1String("pending") || state == QLatin1String("failed") || state == QLatin1String("paused");
}

// A cancellation the service has carried out: its events are gone from the calendar, also
// while the windows read before still hold them. Until then they stay, as the cancellation
// sheet tells the person.
bool cancelDone(const QString &state)
{
    return state == QLatin1String("deleted") || state == QLatin1String("synced");
}

bool hasText(const JsonNode &object, std::string_view key, std::string_view value)
{
    const JsonNode node = object[key];
    return node.isString() && node.stringView() == value;
}

// The draft under "fields", read by the same rules as the draft's own JSON form: every text but
// the two day texts required, guests a list of texts, the all-day flag a Boolean.
std::optional<CalendarEventDraft> readDraft(const JsonNode &fields)
{
    if (!fields.isObject())
        return std::nullopt;
    CalendarEventDraft draft;
    const auto text = [&](std::string_view key, QString &into) {
        const JsonNode node = fields[key];
        if (!node.isString())
            return false;
        into = node.string();
        return true;
    };
    const auto optionalText = [&](std::string_view key, std::optional<QString> &into) {
        const JsonNode node = fields[key];
        if (node.isNull())
            return true;
        if (!node.isString())
            return false;
        into = node.string();
        return true;
    };
    if (!text("title", draft.title) || !text("location", draft.location) || !text("description", draft.description)
        || !text("availability", draft.availability) || !text("visibility", draft.visibility) || !text("conference", draft.conference)
        || !text("starts_at", draft.startsAt) || !text("ends_at", draft.endsAt) || !text("time_zone", draft.timeZone)
        || !optionalText("start_date", draft.startDate) || !optionalText("end_date", draft.endDate))
        return std::nullopt;
    const JsonNode guests = fields["guests"];
    if (!guests.isArray())
        return std::nullopt;
    bool guestsOK = true;
    guests.forEach([&](const JsonNode &guest) {
        if (guest.isString())
            draft.guests.push_back(guest.string());
        else
            guestsOK = false;
    });
    const JsonNode allDay = fields["is_all_day"];
    if (!guestsOK || !allDay.isPresent() || allDay.isNull() || !allDay.element().is_bool())
        return std::nullopt;
    draft.isAllDay = allDay.boolean();
    return draft;
}

std::optional<std::int64_t> integerAt(const JsonNode &object, std::string_view key)
{
    const JsonNode node = object[key];
    if (!node.isPresent() || !(node.element().is_int64() || node.element().is_uint64()))
        return std::nullopt;
    return node.integer();
}

std::vector<CalendarEventAttendee> projectedAttendees(const std::vector<QString> &guests, const TaskCalendarEvent *target)
{
    std::vector<CalendarEventAttendee> out;
    out.reserve(guests.size());
    for (const QString &guest : guests) {
        const CalendarEventAttendee *known = nullptr;
        if (target) {
            for (const CalendarEventAttendee &attendee : target->attendeeDetails) {
                if (attendee.email && attendee.email->compare(guest, Qt::CaseInsensitive) == 0) {
                    known = &attendee;
                    break;
                }
            }
        }
        out.push_back(known ? *known : CalendarEventAttendee(std::nullopt, guest, CalendarEventAttendee::Response::unknown));
    }
    return out;
}

// The list being projected, with sorted lookups by server event number and by provider id (one
// allocation each; events appended by entries are searched directly, they are few). Removed
// events are only marked until the end, so that no entry moves the others; a removal by id
// notes how many events there were, since an id is removed far less often than the list is
// long and sorting every id for it cost more than the projection itself.
class Projection {
public:
    Projection(std::vector<TaskCalendarEvent> events, std::size_t additions) : m_events(std::move(events)), m_indexed(m_events.size())
    {
        m_events.reserve(m_events.size() + additions);
        m_removed.assign(m_events.size(), false);
        for (std::size_t i = 0; i < m_indexed; ++i) {
            const TaskCalendarEvent &e = m_events[i];
            if (e.sourceID && e.serverID)
                m_byServer.push_back({*e.sourceID, *e.serverID, i});
            if (e.sourceID && e.providerEventID)
                m_byProvider.push_back(i);
        }
        std::sort(m_byServer.begin(), m_byServer.end());
        std::sort(m_byProvider.begin(), m_byProvider.end(), [this](std::size_t a, std::size_t b) { return providerLess(a, b); });
    }

    std::optional<std::size_t> target(std::int64_t sourceID, std::optional<std::int64_t> eventID, const std::optional<QString> &providerID) const
    {
        std::optional<std::size_t> best;
        const auto offer = [&](std::size_t i) {
            if (!isRemoved(i) && (!best || i < *best))
                best = i;
        };
        if (eventID) {
            const ServerKey low{sourceID, *eventID, 0};
            for (auto it = std::lower_bound(m_byServer.begin(), m_byServer.end(), low);
                 it != m_byServer.end() && it->source == sourceID && it->event == *eventID; ++it) {
                if (!isRemoved(it->index)) {
                    offer(it->index);
                    break;
                }
            }
        }
        if (providerID) {
            const auto less = [this](std::size_t i, const std::pair<std::int64_t, const QString *> &key) {
                const TaskCalendarEvent &e = m_events[i];
                return *e.sourceID != key.first ? *e.sourceID < key.first : QString::compare(*e.providerEventID, *key.second) < 0;
            };
            const std::pair<std::int64_t, const QString *> key{sourceID, &*providerID};
            for (auto it = std::lower_bound(m_byProvider.begin(), m_byProvider.end(), key, less); it != m_byProvider.end(); ++it) {
                const TaskCalendarEvent &e = m_events[*it];
                if (*e.sourceID != sourceID || *e.providerEventID != *providerID)
                    break;
                if (!isRemoved(*it)) {
                    offer(*it);
                    break;
                }
            }
        }
        for (std::size_t i = m_indexed; i < m_events.size(); ++i) {
            const TaskCalendarEvent &e = m_events[i];
            if (e.sourceID == sourceID && ((eventID && e.serverID == eventID) || (providerID && e.providerEventID == providerID)))
                offer(i);
        }
        return best;
    }

    const TaskCalendarEvent &at(std::size_t i) const { return m_events[i]; }

    // Every event there is now with this id; one appended later with it stays.
    void removeID(const QString &id)
    {
        std::size_t &before = m_removedIDs[id];
        before = std::max(before, m_events.size());
    }

    // Only events settled as occurrences of the series are its members.
    void removeSeries(std::int64_t sourceID, const QUuid &series)
    {
        for (std::size_t i = 0; i < m_events.size(); ++i) {
            const TaskCalendarEvent &e = m_events[i];
            if (e.sourceID == sourceID && e.meetingIdentity && e.meetingIdentity->resolvedSeriesID() == series)
                m_removed[i] = true;
        }
    }

    void append(TaskCalendarEvent event)
    {
        m_events.push_back(std::move(event));
        m_removed.push_back(false);
    }

    std::vector<TaskCalendarEvent> result() &&
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_events.size(); ++i) {
            if (isRemoved(i))
                continue;
            if (kept != i)
                m_events[kept] = std::move(m_events[i]);
            ++kept;
        }
        m_events.resize(kept);
        return std::move(m_events);
    }

private:
    struct ServerKey {
        std::int64_t source;
        std::int64_t event;
        std::size_t index;
        friend auto operator<=>(const ServerKey &, const ServerKey &) = default;
    };

    bool isRemoved(std::size_t i) const
    {
        if (m_removed[i])
            return true;
        if (m_removedIDs.isEmpty())
            return false;
        const auto it = m_removedIDs.constFind(m_events[i].id);
        return it != m_removedIDs.cend() && i < *it;
    }

    bool providerLess(std::size_t a, std::size_t b) const
    {
        const TaskCalendarEvent &x = m_events[a], &y = m_events[b];
        if (*x.sourceID != *y.sourceID)
            return *x.sourceID < *y.sourceID;
        const int c = QString::compare(*x.providerEventID, *y.providerEventID);
        return c != 0 ? c < 0 : a < b;
    }

    std::vector<TaskCalendarEvent> m_events;
    std::size_t m_indexed;
    std::vector<bool> m_removed;
    QHash<QString, std::size_t> m_removedIDs;  // id: events before this index with it are removed
    std::vector<ServerKey> m_byServer;
    std::vector<std::size_t> m_byProvider;
};

void apply(const Entry &entry, Projection &result, const DateInterval &interval, const GregorianCalendar &calendar)
{
    std::optional<CalendarEventDraft> draft;
    std::optional<std::int64_t> sourceID;
    std::optional<std::int64_t> eventID;
    bool cancel = false;
    std::optional<QUuid> series;
    try {
        const JsonDocument document(*entry.command);
        const JsonNode command = document.root();
        if (!command.isObject() || hasText(command, "action", "respond"))
            return;
        sourceID = integerAt(command, "source_id");
        eventID = integerAt(command, "event_id");
        cancel = hasText(command, "action", "cancel");
        if (cancel) {
            if (hasText(command, "scope", "series") && command["series_id"].isString()) {
                const QUuid id = QUuid::fromString(command["series_id"].string());
                if (!id.isNull())
                    series = id;
            }
        } else {
            if (hasText(command, "scope", "series"))
                return;
            draft = readDraft(command["fields"]);
        }
    } catch (const JsonError &) {
        return;
    }
    if (!sourceID)
        return;
    if (cancel) {
        if (!entry.cancelDone)
            return;
        // The occurrence it was asked from, and with a series every occurrence of it.
        if (const std::optional<std::size_t> targetIndex = result.target(*sourceID, eventID, *entry.providerEventID))
            result.removeID(result.at(*targetIndex).id);
        if (series)
            result.removeSeries(*sourceID, *series);
        return;
    }
    if (!draft || !entry.changeShows)
        return;

    const std::optional<std::size_t> targetIndex = result.target(*sourceID, eventID, *entry.providerEventID);
    const std::optional<Date> start = projectedDate(*draft, false, calendar);
    const std::optional<Date> end = projectedDate(*draft, true, calendar);
    if (!start || !end || !(*start < *end))
        return;
    std::optional<TaskCalendarEvent> target;
    if (targetIndex) {
        target = result.at(*targetIndex);
        result.removeID(target->id);
    }
    if (!(*end > interval.start && *start < interval.end))
        return;

    TaskCalendarEvent projected;
    projected.id = target ? target->id : QStringLiteral("event-write:") + *entry.key;
    projected.title = draft->title;
    projected.startDate = *start;
    projected.endDate = *end;
    projected.isAllDay = draft->isAllDay;
    projected.sourceName = target ? target->sourceName : Strings::App::waitingToSync();
    if (target) {
        projected.externalUID = target->externalUID;
        projected.color = target->color;
        projected.organizer = target->organizer;
        projected.organizerEmail = target->organizerEmail;
        projected.rawJoinURL = target->rawJoinURL;
        projected.meetingIdentity = target->meetingIdentity;
        projected.serverID = target->serverID;
        projected.providerURL = target->providerURL;
    }
    projected.location = draft->location;
    projected.eventDescription = draft->description;
    projected.attendees = draft->guests;
    projected.attendeeDetails = projectedAttendees(draft->guests, target ? &*target : nullptr);
    projected.providerEventID = *entry.providerEventID;
    projected.sourceID = *sourceID;
    projected.canEditTime = false;
    projected.availability = draft->availability == QLatin1String("free") ? CalendarDayPlan::Availability::free
                                                                         : CalendarDayPlan::Availability::busy;
    result.append(std::move(projected));
}

} // namespace

std::optional<Date> projectedDate(const CalendarEventDraft &draft, bool end, const GregorianCalendar &calendar)
{
    const std::optional<QString> &day = end ? draft.endDate : draft.startDate;
    if (draft.isAllDay && day) {
        std::vector<int> numbers;
        for (const QString &piece : day->split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = piece.toInt(&ok, 10);
            if (ok)
                numbers.push_back(n);
        }
        if (numbers.size() != 3)
            return std::nullopt;
        return calendar.date(numbers[0], numbers[1], numbers[2]);
    }
    return APIDate::parse(end ? draft.endsAt : draft.startsAt);
}

std::vector<TaskCalendarEvent> projectPendingEventWrites(const std::vector<CalendarEventWrite> &writes,
                                                         const std::vector<server::EventMutation> &ops,
                                                         std::vector<TaskCalendarEvent> events, const DateInterval &interval,
                                                         const GregorianCalendar &calendar)
{
    if (writes.empty() && ops.empty())
        return events;
    QSet<QString> written;
    written.reserve(qsizetype(writes.size()));
    for (const CalendarEventWrite &write : writes)
        written.insert(write.operationID);
    QSet<QString> withdrawn;
    for (const server::EventMutation &op : ops) {
        if (op.cancelCreate)
            withdrawn.insert(op.operationID);
    }

    std::vector<Entry> entries;
    entries.reserve(writes.size() + ops.size());
    for (const CalendarEventWrite &write : writes) {
        // Finished writes are many and only their cancellations still count: the bytes tell
        // the rest apart without reading them.
        const bool shows = isOpen(write.state);
        const bool done = cancelDone(write.state) && write.request.contains(R"("cancel")");
        if ((shows || done) && !withdrawn.contains(write.operationID))
            entries.push_back({&write.objectID, &write.providerEventID, &write.request, done, shows});
    }
    for (const server::EventMutation &op : ops) {
        if (!op.cancelCreate && !written.contains(op.operationID) && !withdrawn.contains(op.operationID))
            entries.push_back({&op.operationID, &kNoProviderID, &op.fields, false, true});
    }
    if (entries.empty())
        return events;
    Projection projection(std::move(events), entries.size());
    for (const Entry &entry : entries)
        apply(entry, projection, interval, calendar);
    return std::move(projection).result();
}

} // namespace ostrel::calendar
