#include "OstrelKit/Calendar/PendingEventProjection.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/WireRead.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <bitset>
#include <limits>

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
// the two day texts required, guests a list of texts, the all-day flag a Boolean. One pass over
// the members; the texts nothing here shows are only checked.
std::optional<CalendarEventDraft> readDraft(const JsonNode &fields)
{
    if (!fields.isObject())
        return std::nullopt;
    CalendarEventDraft draft;
    const auto checkedText = [](const JsonNode &value) {
        if (!value.isString())
            value.fail(QStringLiteral("expected text"));
    };
    try {
        wire::readObject(fields,
                         wire::required("title", draft.title),
                         wire::required("location", draft.location),
                         wire::required("description", draft.description),
                         wire::required("availability", draft.availability),
                         wire::custom("visibility", checkedText),
                         wire::custom("conference", checkedText),
                         wire::required("starts_at", draft.startsAt),
                         wire::required("ends_at", draft.endsAt),
                         wire::custom("time_zone", checkedText),
                         wire::field("start_date", draft.startDate),
                         wire::field("end_date", draft.endDate),
                         wire::required("guests", draft.guests),
                         wire::required("is_all_day", draft.isAllDay));
    } catch (const JsonError &) {
        return std::nullopt;
    }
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

// The list being projected, with a lookup by server event number (a hash of chains in list
// order, appended events included: sorting the list's keys cost more than the projection's
// reads) and a sorted one by provider id (appended events are searched directly, they are few).
// Appended events are held apart, so that the list is moved once, into the result. Removed
// events are only marked until the end, so that no entry moves the others; a removal by id notes
// how many events there were, since an id is removed far less often than the list is long.
class Projection {
public:
    Projection(std::vector<TaskCalendarEvent> events, std::size_t additions) : m_events(std::move(events)), m_indexed(m_events.size())
    {
        m_added.reserve(additions);
        m_removed.assign(m_events.size(), false);
        std::size_t withServerID = 0;
        for (std::size_t i = 0; i < m_indexed; ++i) {
            const TaskCalendarEvent &e = m_events[i];
            if (e.sourceID && e.serverID)
                ++withServerID;
            if (e.sourceID && e.providerEventID)
                m_byProvider.push_back(i);
        }
        // Room for every appended event's key too, at most half full.
        std::size_t slotCount = 16;
        while (slotCount < 2 * (withServerID + additions))
            slotCount *= 2;
        m_serverSlots.assign(slotCount, ServerSlot{});
        m_nextSameServerKey.assign(m_indexed, kNone);
        for (std::size_t i = 0; i < m_indexed; ++i)
            link(i);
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
            for (std::size_t i = findServerSlot(sourceID, *eventID).first; i != kNone; i = m_nextSameServerKey[i]) {
                if (!isRemoved(i)) {
                    offer(i);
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
        // Appended events with the server key are in its chain.
        if (providerID) {
            for (std::size_t k = 0; k < m_added.size(); ++k) {
                const TaskCalendarEvent &e = m_added[k];
                if (e.sourceID == sourceID && e.providerEventID == providerID)
                    offer(m_indexed + k);
            }
        }
        return best;
    }

    const TaskCalendarEvent &at(std::size_t i) const { return i < m_indexed ? m_events[i] : m_added[i - m_indexed]; }

    // Every event there is now with this id; one appended later with it stays.
    void removeID(const QString &id)
    {
        std::size_t &before = m_removedIDs[id];
        before = std::max(before, size());
        m_removedIDFilter.set(idFilterBit(id));
    }

    // Only events settled as occurrences of the series are its members.
    void removeSeries(std::int64_t sourceID, const QUuid &series)
    {
        for (std::size_t i = 0; i < size(); ++i) {
            const TaskCalendarEvent &e = at(i);
            if (e.sourceID == sourceID && e.meetingIdentity && e.meetingIdentity->resolvedSeriesID() == series)
                m_removed[i] = true;
        }
    }

    void append(TaskCalendarEvent event)
    {
        m_added.push_back(std::move(event));
        m_removed.push_back(false);
        m_nextSameServerKey.push_back(kNone);
        link(size() - 1);
    }

    // The events left, in list order, then those appended; each is looked at and moved once.
    std::vector<TaskCalendarEvent> result() &&
    {
        // Each id removed takes off at least the event it was removed from.
        const std::size_t keptAtMost = size() - std::min(size(), std::size_t(m_removedIDs.size()));
        if (keptAtMost > m_events.capacity()) {
            std::vector<TaskCalendarEvent> out;
            out.reserve(keptAtMost);
            for (std::size_t i = 0; i < size(); ++i) {
                if (!isRemoved(i))
                    out.push_back(std::move(i < m_indexed ? m_events[i] : m_added[i - m_indexed]));
            }
            return out;
        }
        std::size_t next = 0;
        for (std::size_t i = 0; i < m_indexed; ++i) {
            if (isRemoved(i))
                continue;
            if (next != i)
                m_events[next] = std::move(m_events[i]);
            ++next;
        }
        m_events.resize(next);
        for (std::size_t k = 0; k < m_added.size(); ++k) {
            if (!isRemoved(m_indexed + k))
                m_events.push_back(std::move(m_added[k]));
        }
        return std::move(m_events);
    }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    struct ServerSlot {
        std::int64_t source = 0;
        std::int64_t event = 0;
        std::size_t first = kNone;  // the first event with the key, kNone for a free slot
        std::size_t last = kNone;
    };

    // Puts event i, the last so far with its key, at the end of its key's chain.
    void link(std::size_t i)
    {
        const TaskCalendarEvent &e = at(i);
        if (!e.sourceID || !e.serverID)
            return;
        ServerSlot &slot = serverSlot(*e.sourceID, *e.serverID);
        if (slot.first == kNone) {
            slot.source = *e.sourceID;
            slot.event = *e.serverID;
            slot.first = i;
        } else {
            m_nextSameServerKey[slot.last] = i;
        }
        slot.last = i;
    }

    std::size_t size() const { return m_indexed + m_added.size(); }

    static std::size_t serverKeyHash(std::int64_t source, std::int64_t event)
    {
        const std::uint64_t h = (std::uint64_t(event) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(source) * 0xC2B2AE3D27D4EB4Full);
        return std::size_t(h ^ (h >> 29));
    }
    // The slot of the key, or the free slot where it would go.
    std::size_t slotIndex(std::int64_t source, std::int64_t event) const
    {
        const std::size_t mask = m_serverSlots.size() - 1;
        std::size_t at = serverKeyHash(source, event) & mask;
        while (m_serverSlots[at].first != kNone && (m_serverSlots[at].source != source || m_serverSlots[at].event != event))
            at = (at + 1) & mask;
        return at;
    }
    ServerSlot &serverSlot(std::int64_t source, std::int64_t event) { return m_serverSlots[slotIndex(source, event)]; }
    const ServerSlot &findServerSlot(std::int64_t source, std::int64_t event) const
    {
        return m_serverSlots[slotIndex(source, event)];
    }

    // A cheap fingerprint of an id (its length and last characters) that rules most events out
    // before the removed ids are looked up.
    static constexpr std::size_t kIDFilterBits = 8192;
    static std::size_t idFilterBit(const QString &id)
    {
        const qsizetype n = id.size();
        std::uint64_t h = std::uint64_t(n) * 0x9E3779B97F4A7C15ull;
        for (qsizetype k = std::max<qsizetype>(0, n - 6); k < n; ++k)
            h = (h ^ id.at(k).unicode()) * 0x100000001B3ull;
        return std::size_t(h ^ (h >> 32)) & (kIDFilterBits - 1);
    }

    bool isRemoved(std::size_t i) const
    {
        if (m_removed[i])
            return true;
        if (m_removedIDs.isEmpty())
            return false;
        const QString &id = at(i).id;
        if (!m_removedIDFilter.test(idFilterBit(id)))
            return false;
        const auto it = m_removedIDs.constFind(id);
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
    std::vector<TaskCalendarEvent> m_added;
    std::vector<bool> m_removed;
    QHash<QString, std::size_t> m_removedIDs;  // id: events before this index with it are removed
    std::bitset<kIDFilterBits> m_removedIDFilter;
    std::vector<ServerSlot> m_serverSlots;
    std::vector<std::size_t> m_nextSameServerKey;  // the next event with the same server key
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
