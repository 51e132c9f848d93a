/*
 * Lays calendar changes that are still open over a list of events. projectPendingEventWrites
 * gathers writes and mutations into one list of entries and hands each to apply, which parses the
 * JSON command, gets the start and end from projectedDate, and replaces the event addressed or
 * adds a new one. Projection holds the list and its lookups across all entries, so a later entry
 * can find what an earlier one appended. Entries point into the caller's vectors, which must stay
 * unchanged until the last one is applied.
 */
#include "Ostrel/Calendar/PendingEventProjection.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QSet>

#include <algorithm>
#include <unordered_map>

namespace ostrel::calendar {

namespace {

// One change to project, from either list. The pointers are borrowed, so an entry must not outlive
// the write or mutation it was made from.
struct Entry {
    const QString *key;
    const std::optional<QString> *providerEventID;
    const QByteArray *command;
};

// Entries made from mutations are projected without a provider id and point here; the address of a
// temporary would dangle before apply reads it.
const std::optional<QString> kNoProviderID;

// The comparison is exact, and a write in any other state is not projected.
bool isOpen(const QString &state)
{
    return state == QLatin1String("pending") || state == QLatin1String("failed") || state == QLatin1String("paused");
}

bool isText(const nlohmann::ordered_json &object, const char *key, const char *value)
{
    // is_string has to come before get_ref, which throws when the value has another type.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && it->get_ref<const std::string &>() == value;
}

// Yields one attendee per guest, in the draft's order. A guest whose address matches an attendee
// of the replaced event, ignoring case, takes over that whole record with its name and reply; a
// new guest gets an unknown reply.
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

// The list being projected, with the lookups the entries need: events by id, by server event
// number and by provider id, each in list order. Removed events are only marked until the end, so
// that no entry moves the others.
class Projection {
public:
    explicit Projection(std::vector<TaskCalendarEvent> events) : m_events(std::move(events))
    {
        m_removed.assign(m_events.size(), false);
        for (std::size_t i = 0; i < m_events.size(); ++i)
            index(i);
    }

    // Searches by server number and by provider id, both within the source, and takes the earlier
    // position when they disagree: hits at 5 and 2 give 2. None when no match is left unremoved.
    std::optional<std::size_t> target(std::int64_t sourceID, std::optional<std::int64_t> eventID, const std::optional<QString> &providerID) const
    {
        std::optional<std::size_t> best;
        const auto consider = [&](const std::vector<std::size_t> *list) {
            if (!list)
                return;
            // Positions are indexed in ascending order, so the first one not removed is the
            // smallest in this list.
            for (std::size_t i : *list) {
                if (!m_removed[i]) {
                    if (!best || i < *best)
                        best = i;
                    return;
                }
            }
        };
        if (eventID)
            consider(find(m_byServer, std::make_pair(sourceID, *eventID)));
        if (providerID)
            consider(find(m_byProvider, std::make_pair(sourceID, *providerID)));
        return best;
    }

    const TaskCalendarEvent &at(std::size_t i) const { return m_events[i]; }

    // Marks every event with the id, so duplicates of a replaced event go with it.
    void removeID(const QString &id)
    {
        if (const auto *list = find(m_byID, id))
            for (std::size_t i : *list)
                m_removed[i] = true;
    }

    // Indexes the new event for later entries. The list may reallocate, so a reference from at
    // does not survive this call.
    void append(TaskCalendarEvent event)
    {
        m_events.push_back(std::move(event));
        m_removed.push_back(false);
        index(m_events.size() - 1);
    }

    // Needs a Projection given up with std::move, because the kept events are moved out of it.
    std::vector<TaskCalendarEvent> result() &&
    {
        std::vector<TaskCalendarEvent> out;
        out.reserve(m_events.size());
        for (std::size_t i = 0; i < m_events.size(); ++i)
            if (!m_removed[i])
                out.push_back(std::move(m_events[i]));
        return out;
    }

private:
    template <typename Map, typename Key> static const std::vector<std::size_t> *find(const Map &map, const Key &key)
    {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }

    // An event without a source can be found by id only, as the other two lookups are keyed by
    // source.
    void index(std::size_t i)
    {
        const TaskCalendarEvent &e = m_events[i];
        m_byID[e.id].push_back(i);
        if (e.sourceID && e.serverID)
            m_byServer[std::make_pair(*e.sourceID, *e.serverID)].push_back(i);
        if (e.sourceID && e.providerEventID)
            m_byProvider[std::make_pair(*e.sourceID, *e.providerEventID)].push_back(i);
    }

    // The factor 31 makes the order count: a plain xor would hash (1, 2) like (2, 1) and each
    // number pair with equal halves to 0.
    struct PairHash {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t> &p) const
        {
            return std::hash<std::int64_t>{}(p.first) ^ (std::hash<std::int64_t>{}(p.second) * 31u);
        }
        std::size_t operator()(const std::pair<std::int64_t, QString> &p) const
        {
            return std::hash<std::int64_t>{}(p.first) ^ (::qHash(p.second) * 31u);
        }
    };
    struct TextHash {
        std::size_t operator()(const QString &s) const { return ::qHash(s); }
    };

    std::vector<TaskCalendarEvent> m_events;
    // Has the same length and positions as m_events; a mark, once set, stays.
    std::vector<bool> m_removed;
    std::unordered_map<QString, std::vector<std::size_t>, TextHash> m_byID;
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>, PairHash> m_byServer;
    std::unordered_map<std::pair<std::int64_t, QString>, std::vector<std::size_t>, PairHash> m_byProvider;
};

// Projects one entry. Replies, changes to a whole series and commands without readable fields, an
// integer source or a start before the end are skipped, and these checks all come before the first
// change to the result.
void apply(const Entry &entry, Projection &result, const DateInterval &interval, const GregorianCalendar &calendar)
{
    // The last argument turns exceptions off, so text that does not parse comes back as a
    // discarded value.
    const auto command = nlohmann::ordered_json::parse(entry.command->constBegin(), entry.command->constEnd(), nullptr, false);
    if (command.is_discarded() || !command.is_object())
        return;
    if (isText(command, "action", "respond") || isText(command, "scope", "series"))
        return;
    const auto fields = command.find("fields");
    if (fields == command.end() || !fields->is_object())
        return;
    CalendarEventDraft draft;
    try {
        draft = CalendarEventDraft::fromJson(*fields);
    } catch (const std::exception &) {
        return;
    }
    const auto source = command.find("source_id");
    if (source == command.end() || !source->is_number_integer())
        return;
    const std::int64_t sourceID = source->get<std::int64_t>();
    std::optional<std::int64_t> eventID;
    // Without an integer event_id the target may still be found by provider id; failing that, the
    // entry counts as a new event.
    if (const auto event = command.find("event_id"); event != command.end() && event->is_number_integer())
        eventID = event->get<std::int64_t>();

    const std::optional<std::size_t> targetIndex = result.target(sourceID, eventID, *entry.providerEventID);
    const std::optional<Date> start = projectedDate(draft, false, calendar);
    const std::optional<Date> end = projectedDate(draft, true, calendar);
    if (!start || !end || !(*start < *end))
        return;
    std::optional<TaskCalendarEvent> target;
    if (targetIndex) {
        target = result.at(*targetIndex);
        // The old event goes before the interval is tested, so one moved out of the interval
        // disappears instead of staying at its old time.
        result.removeID(target->id);
    }
    // Touching is not overlapping: for 9:00 to 17:00, an event from 8:00 to 9:00 is dropped and
    // one from 8:30 to 9:30 is kept.
    if (!(*end > interval.start && *start < interval.end))
        return;

    TaskCalendarEvent projected;
    // A replacement keeps the id of the event it stands for; a new event takes one from the
    // entry's key.
    projected.id = target ? target->id : QStringLiteral("event-write:") + *entry.key;
    projected.title = draft.title;
    projected.startDate = *start;
    projected.endDate = *end;
    projected.isAllDay = draft.isAllDay;
    projected.sourceName = target ? target->sourceName : QStringLiteral("Waiting to sync");
    // Carried over from the replaced event. The serverID also lets a later entry with the same
    // event_id find this projection.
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
    projected.location = draft.location;
    projected.eventDescription = draft.description;
    projected.attendees = draft.guests;
    projected.attendeeDetails = projectedAttendees(draft.guests, target ? &*target : nullptr);
    projected.providerEventID = *entry.providerEventID;
    projected.sourceID = sourceID;
    projected.canEditTime = false;
    projected.availability = draft.availability == QLatin1String("free") ? CalendarDayPlan::Availability::free
                                                                         : CalendarDayPlan::Availability::busy;
    result.append(std::move(projected));
}

} // namespace

// An all-day draft with a day is read as year, month and day in the calendar; any other draft is
// read from its timestamp. None makes apply skip the entry.
std::optional<Date> projectedDate(const CalendarEventDraft &draft, bool end, const GregorianCalendar &calendar)
{
    const std::optional<QString> &day = end ? draft.endDate : draft.startDate;
    if (draft.isAllDay && day) {
        std::vector<int> numbers;
        // Pieces that are not numbers are dropped and the count decides: "2024-03-05" gives three,
        // while "2024-03-xx" gives two and so no date.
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
    // Includes writes that are no longer open, so that a mutation whose write has finished is not
    // projected again.
    QSet<QString> written;
    written.reserve(qsizetype(writes.size()));
    for (const CalendarEventWrite &write : writes)
        written.insert(write.operationID);
    // Collected before any entry is built, because a cancelCreate withdraws its operation wherever
    // it stands in the list.
    QSet<QString> withdrawn;
    for (const server::EventMutation &op : ops) {
        if (op.cancelCreate)
            withdrawn.insert(op.operationID);
    }

    // Writes come before mutations, so a mutation can replace the projection of a write to the
    // same event.
    std::vector<Entry> entries;
    entries.reserve(writes.size() + ops.size());
    for (const CalendarEventWrite &write : writes) {
        if (isOpen(write.state) && !withdrawn.contains(write.operationID))
            entries.push_back({&write.objectID, &write.providerEventID, &write.request});
    }
    for (const server::EventMutation &op : ops) {
        if (!op.cancelCreate && !written.contains(op.operationID) && !withdrawn.contains(op.operationID))
            entries.push_back({&op.operationID, &kNoProviderID, &op.fields});
    }
    if (entries.empty())
        return events;
    Projection projection(std::move(events));
    for (const Entry &entry : entries)
        apply(entry, projection, interval, calendar);
    return std::move(projection).result();
}

} // namespace ostrel::calendar
