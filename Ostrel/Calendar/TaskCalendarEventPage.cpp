/*
 * Decodes pages of calendar events from the service's JSON and turns their items into the events
 * the calendar shows. calendarEvents decodes each body, gathers the items of all pages and then
 * maps them one by one through calendarEvent. Decoding is strict about required values and types,
 * which are reported through fail on the node concerned, while the mapping is lenient and falls
 * back to unknown, none or another field.
 */
#include "Ostrel/Calendar/TaskCalendarEventPage.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Calendar/CalendarEventText.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"

namespace ostrel::calendar {

namespace {

// A null value counts as missing. The type of the node returned is left for the caller to check.
JsonNode required(const JsonNode &object, std::string_view key)
{
    JsonNode node = object[key];
    if (node.isNull())
        node.fail(QStringLiteral("a required value is missing"));
    return node;
}

// The text must be present but may be empty.
QString requiredText(const JsonNode &object, std::string_view key)
{
    const JsonNode node = required(object, key);
    if (!node.isString())
        node.fail(QStringLiteral("expected text"));
    return node.string();
}

Date requiredDate(const JsonNode &object, std::string_view key)
{
    const JsonNode node = required(object, key);
    if (!node.isString())
        node.fail(QStringLiteral("expected a date text"));
    const std::optional<Date> date = APIDate::parse(node.stringView());
    // The line after relies on fail not returning, since it dereferences the date.
    if (!date)
        node.fail(Strings::App::invalidCalendarDate());
    return *date;
}

// None when the value is absent; text that is present but malformed is an error.
std::optional<QUuid> optionalUuid(const JsonNode &object, std::string_view key)
{
    const JsonNode node = object[key];
    const std::optional<QString> text = node.optionalString();
    if (!text)
        return std::nullopt;
    // Only the plain 36-character form, as the service writes it.
    const QUuid uuid = QUuid::fromString(*text);
    // fromString gives the null UUID for text it cannot read, so a null result is accepted only
    // when the text itself is all zeros. The length test turns away the longer form with braces.
    if (text->size() != 36 || text->startsWith(QLatin1Char('{')) || (uuid.isNull() && *text != QLatin1String("00000000-0000-0000-0000-000000000000")))
        node.fail(QStringLiteral("expected a UUID text"));
    return uuid;
}

// Understands two sets of field names, with displayName and responseStatus ahead of name and
// response. Only absence leads to the second name: an empty displayName still wins.
CalendarEventAttendee readAttendee(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("expected an attendee object"));
    const auto displayName = node["displayName"].optionalString();
    const auto name = node["name"].optionalString();
    const auto email = node["email"].optionalString();
    const auto status = node["responseStatus"].optionalString();
    const auto response = node["response"].optionalString();
    return CalendarEventAttendee(displayName ? displayName : name, email,
                                 CalendarEventAttendee::responseFromProvider(status ? status : response));
}

// Reads one event. The ids, uid, title, source fields, both dates and the all-day flag must be
// there; the rest stay none when absent. An item that cannot be read fails its whole page, as no
// error is caught here.
TaskCalendarEventPage::Item readItem(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("expected an item object"));
    TaskCalendarEventPage::Item item;
    item.id = required(node, "id").integer();
    item.uid = requiredText(node, "uid");
    item.title = requiredText(node, "title");
    item.color = node["color"].optionalString();
    item.location = node["location"].optionalString();
    item.description = node["description"].optionalString();
    if (const JsonNode organizer = node["organizer"]; !organizer.isNull()) {
        if (!organizer.isObject())
            organizer.fail(QStringLiteral("expected a person object"));
        item.organizer = TaskCalendarEventPage::Person{organizer["name"].optionalString(), organizer["email"].optionalString()};
    }
    // Null leaves the list none and an empty array gives an empty list; calendarEvent later treats
    // the two alike.
    if (const JsonNode attendees = node["attendees"]; !attendees.isNull()) {
        std::vector<QString> names;
        attendees.forEach([&](const JsonNode &entry) {
            if (!entry.isString())
                entry.fail(QStringLiteral("expected text"));
            names.push_back(entry.string());
        });
        item.attendees = std::move(names);
    }
    item.availability = node["availability"].optionalString();
    if (const JsonNode details = node["attendees_detail"]; !details.isNull()) {
        std::vector<CalendarEventAttendee> list;
        details.forEach([&](const JsonNode &entry) { list.push_back(readAttendee(entry)); });
        item.attendeeDetails = std::move(list);
    }
    item.linkedMeetingID = node["linked_meeting_id"].optionalString();
    item.joinURL = node["join_url"].optionalString();
    item.providerURL = node["provider_url"].optionalString();
    item.canEdit = node["can_edit"].optionalBoolean();
    item.providerID = node["provider_event_id"].optionalString();
    item.occurrenceID = optionalUuid(node, "occurrence_id");
    item.seriesID = optionalUuid(node, "series_id");
    item.identityResolution = node["identity_resolution"].optionalString();
    item.sourceID = required(node, "source_id").integer();
    item.sourceName = requiredText(node, "source_name");
    item.sourceKind = requiredText(node, "source_kind");
    item.icalUID = node["ical_uid"].optionalString();
    item.startsAt = requiredDate(node, "starts_at");
    item.endsAt = requiredDate(node, "ends_at");
    const JsonNode allDay = required(node, "is_all_day");
    item.isAllDay = allDay.boolean();
    return item;
}

// Gives an occurrence one spelling, in upper case without braces, so that equal UUIDs always lead
// to equal event ids.
QString canonical(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

TaskCalendarEventPage TaskCalendarEventPage::decode(const QByteArray &body)
{
    const JsonDocument document(body);
    return decode(document.root());
}

TaskCalendarEventPage TaskCalendarEventPage::decode(const JsonNode &root)
{
    if (!root.isObject())
        root.fail(QStringLiteral("expected a page object"));
    const JsonNode items = required(root, "items");
    if (!items.isArray())
        items.fail(QStringLiteral("expected an array"));
    TaskCalendarEventPage page;
    items.forEach([&](const JsonNode &entry) { page.items.push_back(readItem(entry)); });
    // Passed on as read; calendarEvents does not use it.
    page.nextAfter = root["next_after"].optionalInteger();
    return page;
}

// All-day Google items mean a day and not a moment, so the GMT day is taken over into the
// calendar. 2024-03-05T00:00Z would fall on the evening of 4 March in New York; this gives 5 March
// there. Other items, and dates that cannot be converted, keep the wire date.
Date TaskCalendarEventPage::Item::displayDate(Date wire, const GregorianCalendar &calendar) const
{
    if (!isAllDay || sourceKind != QLatin1String("google"))
        return wire;
    // Built on the first call that needs it and shared by later ones.
    static const GregorianCalendar utc(QStringLiteral("GMT"));
    const auto parts = utc.components(wire);
    if (!parts)
        return wire;
    return calendar.date(parts->year, parts->month, parts->day).value_or(wire);
}

TaskCalendarEvent calendarEvent(const TaskCalendarEventPage::Item &item, const GregorianCalendar &calendar)
{
    TaskCalendarEvent event;
    // Items that resolve to the same occurrence get the same id, so mergeCalendarEvents keeps one
    // of them. Without an occurrence, or when its identity is in conflict, the id comes from
    // source and item: source 3 and item 42 give "server:3:42".
    if (!item.occurrenceID || item.identityResolution == QLatin1String("conflict"))
        event.id = QStringLiteral("server:%1:%2").arg(item.sourceID).arg(item.id);
    else
        event.id = QStringLiteral("occurrence:") + canonical(*item.occurrenceID);
    event.title = item.title;
    event.startDate = item.displayDate(item.startsAt, calendar);
    event.endDate = item.displayDate(item.endsAt, calendar);
    event.isAllDay = item.isAllDay;
    event.sourceName = item.sourceName;
    // The uid stands in for a missing iCal UID only for ics sources; for other kinds the external
    // UID then stays none.
    if (item.icalUID)
        event.externalUID = item.icalUID;
    else if (item.sourceKind == QLatin1String("ics"))
        event.externalUID = item.uid;
    event.color = calendarColor(item.color);
    event.location = item.location;
    event.eventDescription = item.description;
    if (item.organizer) {
        event.organizerEmail = item.organizer->email;
        // An organizer whose name is missing or empty is shown by email address.
        event.organizer = item.organizer->name && !item.organizer->name->isEmpty() ? item.organizer->name : item.organizer->email;
    }
    event.attendees = item.attendees.value_or(std::vector<QString>{});
    event.attendeeDetails = item.attendeeDetails.value_or(std::vector<CalendarEventAttendee>{});
    event.rawJoinURL = item.joinURL;
    // Text that names no known resolution becomes unknown instead of failing the event.
    event.meetingIdentity = CalendarMeetingIdentity{
        item.occurrenceID, item.seriesID,
        CalendarMeetingIdentity::resolutionFromRaw(item.identityResolution.value_or(QString()))
            .value_or(CalendarMeetingIdentity::Resolution::unknown)};
    event.providerEventID = item.providerID;
    event.sourceID = item.sourceID;
    // Editing needs an explicit yes from the service; a missing flag counts as no.
    event.canEditTime = item.canEdit.value_or(false);
    // Pending writes find their event by this number, so items of other kinds can be matched by
    // provider id only.
    if (item.sourceKind == QLatin1String("google"))
        event.serverID = item.id;
    if (item.providerURL) {
        // Strict mode refuses a malformed address instead of repairing it; the event is then kept
        // without the link.
        const QUrl url(*item.providerURL, QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty())
            event.providerURL = url;
    }
    // The last branch has to set unknown itself, because the field starts out as busy and a
    // missing value would otherwise block the time.
    if (item.availability == QLatin1String("busy"))
        event.availability = CalendarDayPlan::Availability::busy;
    else if (item.availability == QLatin1String("free"))
        event.availability = CalendarDayPlan::Availability::free;
    else
        event.availability = CalendarDayPlan::Availability::unknown;
    return event;
}

// Every page is decoded before any event is built, so one unreadable page means no events at all.
// Items keep the order of the pages, and repeats across pages are not removed here.
std::vector<TaskCalendarEvent> calendarEvents(const std::vector<QByteArray> &pages, const GregorianCalendar &calendar)
{
    std::vector<TaskCalendarEventPage::Item> items;
    for (const QByteArray &body : pages) {
        TaskCalendarEventPage page = TaskCalendarEventPage::decode(body);
        items.insert(items.end(), std::make_move_iterator(page.items.begin()), std::make_move_iterator(page.items.end()));
    }
    std::vector<TaskCalendarEvent> events;
    events.reserve(items.size());
    for (const auto &item : items)
        events.push_back(calendarEvent(item, calendar));
    return events;
}

} // namespace ostrel::calendar
