/*
 * Reads pages of calendar events from the service's JSON and turns their items into
 * TaskCalendarEvent values. Each item is first tried by a fast reader that accepts only the common
 * form; whatever it turns down is read again from the start by the full reader, which reports
 * faults. A text memo lives for one page and holds views into that page's document, so the
 * document must stay alive while items are read. The finished items are then converted by one
 * shared routine that either copies or moves their members, with dates adjusted to the display
 * calendar.
 */
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Calendar/CalendarEventText.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/WireRead.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace ostrel::calendar {

namespace {

// An absent key and an explicit JSON null are treated alike: both fail.
JsonNode required(const JsonNode &object, std::string_view key)
{
    JsonNode node = object[key];
    if (node.isNull())
        node.fail(QStringLiteral("a required value is missing"));
    return node;
}

// The readers below take a member's value (a missing node when the key is absent).
const JsonNode &present(const JsonNode &node)
{
    if (node.isNull())
        node.fail(QStringLiteral("a required value is missing"));
    return node;
}

QString requiredText(const JsonNode &value)
{
    if (!present(value).isString())
        value.fail(QStringLiteral("expected text"));
    return value.string();
}

// The dereference at the end relies on fail leaving the function rather than returning.
Date requiredDate(const JsonNode &value)
{
    if (!present(value).isString())
        value.fail(QStringLiteral("expected a date text"));
    const std::optional<Date> date = APIDate::parse(value.stringView());
    if (!date)
        value.fail(Strings::App::invalidCalendarDate());
    return *date;
}

std::optional<QUuid> optionalUuid(const JsonNode &value)
{
    const std::optional<QString> text = value.optionalString();
    if (!text)
        return std::nullopt;
    // Only the plain 36-character form, as the service writes it.
    const QUuid uuid = QUuid::fromString(*text);
    // QUuid::fromString gives a null UUID both for text it cannot read and for the all-zero UUID,
    // so the text itself is compared to tell them apart. The length test turns away forms Qt would
    // also accept, such as the 38-character one in braces.
    if (text->size() != 36 || text->startsWith(QLatin1Char('{')) || (uuid.isNull() && *text != QLatin1String("00000000-0000-0000-0000-000000000000")))
        value.fail(QStringLiteral("expected a UUID text"));
    return uuid;
}

CalendarEventAttendee readAttendee(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("expected an attendee object"));
    // Two spellings are accepted for the name and for the response. The first of each pair wins
    // whenever it is present, even if its text is empty.
    const auto displayName = node["displayName"].optionalString();
    const auto name = node["name"].optionalString();
    const auto email = node["email"].optionalString();
    const auto status = node["responseStatus"].optionalString();
    const auto response = node["response"].optionalString();
    return CalendarEventAttendee(displayName ? displayName : name, email,
                                 CalendarEventAttendee::responseFromProvider(status ? status : response));
}

// Texts that most items of a page repeat (their calendar's name and kind, the colour): each is
// made once per page and shared by the items, not decoded and allocated for every item.
class RepeatedTexts {
public:
    QString text(const JsonNode &value) { return text(value.stringView()); }
    std::optional<QString> optionalText(const JsonNode &value)
    {
        if (value.isNull())
            return std::nullopt;
        return text(value);
    }
    // The memo keeps the view itself, not a copy of the bytes, so the caller must pass bytes that
    // outlive this object. The search compares contents, so equal texts at different places in the
    // document share one QString; its implicit sharing makes the returned copies cheap.
    QString text(std::string_view bytes)
    {
        for (const auto &[seen, text] : m_texts)
            if (seen == bytes)
                return text;
        QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        // Once the memo is full, new texts are still decoded correctly but no longer remembered.
        // The limit keeps the linear search short when a page has many different values.
        if (m_texts.size() < kHeld)
            m_texts.emplace_back(bytes, text);
        return text;
    }

private:
    static constexpr std::size_t kHeld = 16;
    // The bytes point into the page's document, which outlives the memo.
    std::vector<std::pair<std::string_view, QString>> m_texts;
};

QString repeatedText(const JsonNode &value, RepeatedTexts &repeated)
{
    if (!present(value).isString())
        value.fail(QStringLiteral("expected text"));
    return repeated.text(value);
}

// The members of an item, in the order the full reader below takes them.
enum Member : std::uint8_t {
    // Each value serves both as an index into kMemberKeys and as a bit position in the fast
    // reader's seen mask. The order must therefore match the key table, and mUnknown must stay
    // last so that it equals the number of known members. There are 25 of them, which fits the
    // 32-bit mask.
    mID, mUID, mTitle, mColor, mLocation, mDescription, mOrganizer, mAttendees, mAvailability, mAttendeesDetail,
    mLinkedMeetingID, mJoinURL, mProviderURL, mCanEdit, mProviderEventID, mOccurrenceID, mSeriesID, mIdentityResolution,
    mSourceID, mSourceName, mSourceKind, mICalUID, mStartsAt, mEndsAt, mIsAllDay, mUnknown
};

struct MemberKey {
    const char *text;
    std::size_t size;
};

// N counts the terminating zero of the literal, which the size must leave out: "id" is a char[3]
// and gets size 2.
template <std::size_t N> constexpr MemberKey memberKey(const char (&text)[N]) { return {text, N - 1}; }

// Plain fields, no calls: this runs for every member of every item restored.
constexpr MemberKey kMemberKeys[] = {
    memberKey("id"), memberKey("uid"), memberKey("title"), memberKey("color"), memberKey("location"),
    memberKey("description"), memberKey("organizer"), memberKey("attendees"), memberKey("availability"),
    memberKey("attendees_detail"), memberKey("linked_meeting_id"), memberKey("join_url"), memberKey("provider_url"),
    memberKey("can_edit"), memberKey("provider_event_id"), memberKey("occurrence_id"), memberKey("series_id"),
    memberKey("identity_resolution"), memberKey("source_id"), memberKey("source_name"), memberKey("source_kind"),
    memberKey("ical_uid"), memberKey("starts_at"), memberKey("ends_at"), memberKey("is_all_day"),
};
// Catches a member added to only one of the two lists. It cannot notice two entries in a different
// order, which would send values to the wrong fields.
static_assert(std::size(kMemberKeys) == mUnknown);

// The sizes are compared first, so memcmp never reads past either text and a key that is only a
// prefix of another does not match. For "uid" the loop stops at index 1, which is mUID.
Member memberOf(const char *data, std::size_t size)
{
    for (std::size_t i = 0; i < mUnknown; ++i)
        if (kMemberKeys[i].size == size && std::memcmp(kMemberKeys[i].text, data, size) == 0)
            return Member(i);
    return mUnknown;
}

// An item restored from a saved read is read for every held event at once: the common form
// (no organizer or guests, every value of its expected kind) is read straight off the document.
// False for anything else, which the full reader then reads and reports as it always has.
bool readPlainItem(simdjson::dom::element element, RepeatedTexts &repeated, TaskCalendarEventPage::Item &item)
{
    using simdjson::dom::element_type;
    simdjson::dom::object object;
    if (element.get(object) != simdjson::SUCCESS)
        return false;
    // One bit for each known member met so far; it spots repeated keys and, at the end, missing
    // required ones.
    std::uint32_t seen = 0;
    // Each reader gives false for a value the full reader must look at.
    const auto optionalText = [](simdjson::dom::element value, std::optional<QString> &out) {
        const element_type type = value.type();
        // Null leaves the output untouched, which means none because the caller passes a freshly
        // made item.
        if (type == element_type::NULL_VALUE)
            return true;
        if (type != element_type::STRING)
            return false;
        const std::string_view text(value);
        out = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return true;
    };
    const auto optionalRepeated = [&repeated](simdjson::dom::element value, std::optional<QString> &out) {
        const element_type type = value.type();
        if (type == element_type::NULL_VALUE)
            return true;
        if (type != element_type::STRING)
            return false;
        out = repeated.text(std::string_view(value));
        return true;
    };
    const auto requiredText = [](simdjson::dom::element value, QString &out) {
        if (value.type() != element_type::STRING)
            return false;
        const std::string_view text(value);
        out = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return true;
    };
    const auto integer = [](simdjson::dom::element value, std::int64_t &out) {
        // simdjson types a number as INT64 only if it is written as an integer and fits a signed
        // 64-bit value. Something like 5.0, or a number above that range, goes to the full reader.
        if (value.type() != element_type::INT64)
            return false;
        out = std::int64_t(value);
        return true;
    };
    const auto date = [](simdjson::dom::element value, Date &out) {
        if (value.type() != element_type::STRING)
            return false;
        const std::optional<Date> parsed = APIDate::parse(std::string_view(value));
        if (!parsed)
            return false;
        out = *parsed;
        return true;
    };
    const auto uuid = [](simdjson::dom::element value, std::optional<QUuid> &out) {
        const element_type type = value.type();
        if (type == element_type::NULL_VALUE)
            return true;
        if (type != element_type::STRING)
            return false;
        const std::string_view text(value);
        const QUuid parsed = QUuid::fromString(QLatin1String(text.data(), qsizetype(text.size())));
        // The length test comes first, so front() is not reached on empty text. A null result may
        // be unreadable text or a real all-zero UUID; this reader does not decide, and leaves both
        // to optionalUuid, which accepts the second.
        if (text.size() != 36 || text.front() == '{' || parsed.isNull())
            return false;
        out = parsed;
        return true;
    };
    for (const simdjson::dom::key_value_pair member : object) {
        const Member which = memberOf(member.key.data(), member.key.size());
        if (which == mUnknown)
            continue;
        if (seen & (1u << which))
            continue;   // of a repeated key, the first counts
        seen |= 1u << which;
        const simdjson::dom::element value = member.value;
        bool read = false;
        switch (which) {
        case mID: read = integer(value, item.id); break;
        case mUID: read = requiredText(value, item.uid); break;
        case mTitle: read = requiredText(value, item.title); break;
        case mColor: read = optionalRepeated(value, item.color); break;
        case mLocation: read = optionalText(value, item.location); break;
        case mDescription: read = optionalText(value, item.description); break;
        case mOrganizer:
        case mAttendees:
        // Only null passes here. Even an empty list of attendees sends the item to the full
        // reader, which is the one that builds people and guest lists.
        case mAttendeesDetail: read = value.type() == element_type::NULL_VALUE; break;
        case mAvailability: read = optionalRepeated(value, item.availability); break;
        case mLinkedMeetingID: read = optionalText(value, item.linkedMeetingID); break;
        case mJoinURL: read = optionalText(value, item.joinURL); break;
        case mProviderURL: read = optionalText(value, item.providerURL); break;
        case mCanEdit:
            if (value.type() == element_type::BOOL)
                item.canEdit = bool(value);
            // This tests whether the optional holds a value, not the flag in it. A JSON false
            // stores false and still counts as read, while text or a number leaves the optional
            // empty and fails.
            read = item.canEdit || value.type() == element_type::NULL_VALUE;
            break;
        case mProviderEventID: read = optionalText(value, item.providerID); break;
        case mOccurrenceID: read = uuid(value, item.occurrenceID); break;
        case mSeriesID: read = uuid(value, item.seriesID); break;
        case mIdentityResolution: read = optionalRepeated(value, item.identityResolution); break;
        case mSourceID: read = integer(value, item.sourceID); break;
        case mSourceName:
        case mSourceKind:
            read = value.type() == element_type::STRING;
            if (read)
                (which == mSourceName ? item.sourceName : item.sourceKind) = repeated.text(std::string_view(value));
            break;
        case mICalUID: read = optionalText(value, item.icalUID); break;
        case mStartsAt: read = date(value, item.startsAt); break;
        case mEndsAt: read = date(value, item.endsAt); break;
        case mIsAllDay:
            read = value.type() == element_type::BOOL;
            if (read)
                item.isAllDay = bool(value);
            break;
        case mUnknown: break;
        }
        // The item may be partly filled at this point, so a caller must discard it after a false
        // result.
        if (!read)
            return false;
    }
    // An absent required key shows up only here, as a bit that was never set. A null one has
    // already failed its type check above. Either way the full reader gets to name the fault.
    constexpr std::uint32_t required = (1u << mID) | (1u << mUID) | (1u << mTitle) | (1u << mSourceID) | (1u << mSourceName)
                                       | (1u << mSourceKind) | (1u << mStartsAt) | (1u << mEndsAt) | (1u << mIsAllDay);
    return (seen & required) == required;
}

TaskCalendarEventPage::Item readItem(const JsonNode &node, RepeatedTexts &repeated)
{
    if (node.isPresent()) {
        // A separate item keeps a half-finished fast read out of the full read below. Texts the
        // failed attempt put in the memo remain usable, as they belong to the same document.
        TaskCalendarEventPage::Item plain;
        if (readPlainItem(node.element(), repeated, plain))
            return plain;
    }
    if (!node.isObject())
        node.fail(QStringLiteral("expected an item object"));
    TaskCalendarEventPage::Item item;
    // Makes a setter for one optional text. The setter refers to the item's own member, so it
    // stays valid after this lambda returns and for as long as the item lives.
    const auto text = [](std::optional<QString> &out) { return [&out](const JsonNode &value) { out = value.optionalString(); }; };
    // One pass over the item's members; of several faults the first in this order is reported.
    wire::readObject(
        node,
        wire::custom("id", [&](const JsonNode &value) { item.id = present(value).integer(); }),
        wire::custom("uid", [&](const JsonNode &value) { item.uid = requiredText(value); }),
        wire::custom("title", [&](const JsonNode &value) { item.title = requiredText(value); }),
        wire::custom("color", [&](const JsonNode &value) { item.color = repeated.optionalText(value); }),
        wire::custom("location", text(item.location)),
        wire::custom("description", text(item.description)),
        wire::custom("organizer",
                     [&](const JsonNode &organizer) {
                         if (organizer.isNull())
                             return;
                         if (!organizer.isObject())
                             organizer.fail(QStringLiteral("expected a person object"));
                         item.organizer = TaskCalendarEventPage::Person{organizer["name"].optionalString(), organizer["email"].optionalString()};
                     }),
        wire::custom("attendees",
                     [&](const JsonNode &attendees) {
                         // Null or an absent key leaves the optional empty, whereas an empty array
                         // stores an empty list.
                         if (attendees.isNull())
                             return;
                         std::vector<QString> names;
                         attendees.forEach([&](const JsonNode &entry) {
                             if (!entry.isString())
                                 entry.fail(QStringLiteral("expected text"));
                             names.push_back(entry.string());
                         });
                         item.attendees = std::move(names);
                     }),
        wire::custom("availability", [&](const JsonNode &value) { item.availability = repeated.optionalText(value); }),
        wire::custom("attendees_detail",
                     [&](const JsonNode &details) {
                         if (details.isNull())
                             return;
                         std::vector<CalendarEventAttendee> list;
                         details.forEach([&](const JsonNode &entry) { list.push_back(readAttendee(entry)); });
                         item.attendeeDetails = std::move(list);
                     }),
        wire::custom("linked_meeting_id", text(item.linkedMeetingID)),
        wire::custom("join_url", text(item.joinURL)),
        wire::custom("provider_url", text(item.providerURL)),
        wire::custom("can_edit", [&](const JsonNode &value) { item.canEdit = value.optionalBoolean(); }),
        wire::custom("provider_event_id", text(item.providerID)),
        wire::custom("occurrence_id", [&](const JsonNode &value) { item.occurrenceID = optionalUuid(value); }),
        wire::custom("series_id", [&](const JsonNode &value) { item.seriesID = optionalUuid(value); }),
        wire::custom("identity_resolution", [&](const JsonNode &value) { item.identityResolution = repeated.optionalText(value); }),
        wire::custom("source_id", [&](const JsonNode &value) { item.sourceID = present(value).integer(); }),
        wire::custom("source_name", [&](const JsonNode &value) { item.sourceName = repeatedText(value, repeated); }),
        wire::custom("source_kind", [&](const JsonNode &value) { item.sourceKind = repeatedText(value, repeated); }),
        wire::custom("ical_uid", text(item.icalUID)),
        wire::custom("starts_at", [&](const JsonNode &value) { item.startsAt = requiredDate(value); }),
        wire::custom("ends_at", [&](const JsonNode &value) { item.endsAt = requiredDate(value); }),
        wire::custom("is_all_day", [&](const JsonNode &value) { item.isAllDay = present(value).boolean(); }));
    return item;
}

// QUuid writes lower case, so the upper-casing fixes one spelling. Ids are compared as plain text,
// and the same occurrence must give the same id whatever case the service sent.
QString canonical(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The document must live until decoding ends, because the nodes and the memo's views refer to it.
// The returned items hold their own texts and do not need it.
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
    page.items.reserve(simdjson::dom::array(items.element()).size());
    RepeatedTexts repeated;
    // One faulty item refuses the whole page; there is no skipping of single items.
    items.forEach([&](const JsonNode &entry) { page.items.push_back(readItem(entry, repeated)); });
    page.nextAfter = root["next_after"].optionalInteger();
    return page;
}

// Unlike the decoders this reports no fault for a wrong shape: a root that is not an object, or
// items that are absent or not an array, count as 0. The items themselves are not checked, so a
// page can have a count and still be refused by decode.
std::size_t TaskCalendarEventPage::itemCount(const JsonNode &root)
{
    if (!root.isObject())
        return 0;
    const JsonNode items = root["items"];
    return items.isArray() ? simdjson::dom::array(items.element()).size() : 0;
}

void TaskCalendarEventPage::readItems(const JsonNode &root, const std::function<void(Item &&)> &take)
{
    if (!root.isObject())
        root.fail(QStringLiteral("expected a page object"));
    const JsonNode items = required(root, "items");
    if (!items.isArray())
        items.fail(QStringLiteral("expected an array"));
    RepeatedTexts repeated;
    // Each item is handed over as soon as it is read. If the third item is faulty, the first two
    // have already been taken, and a bad next_after is noticed only after all of them, so the
    // caller must be ready to drop what it received.
    items.forEach([&](const JsonNode &entry) { take(readItem(entry, repeated)); });
    // Read as `decode` reads it, so that a page one refuses the other refuses too.
    (void)root["next_after"].optionalInteger();
}

Date TaskCalendarEventPage::Item::displayDate(Date wire, const GregorianCalendar &calendar) const
{
    // Only all-day Google items are shifted. Their wire date stands for a calendar day in UTC, not
    // a moment, so that day is rebuilt as the same day in the display calendar. For
    // 2026-03-04T00:00Z and a zone five hours behind UTC, the unshifted value would fall on Mar 3
    // at 19:00; the result is the start of Mar 4.
    if (!isAllDay || sourceKind != QLatin1String("google"))
        return wire;
    static const GregorianCalendar utc(QStringLiteral("GMT"));
    const auto parts = utc.components(wire);
    if (!parts)
        return wire;
    return calendar.date(parts->year, parts->month, parts->day).value_or(wire);
}

namespace {

// "server:<source>:<id>", formatted in place: made for every item of every read.
QString serverEventID(std::int64_t source, std::int64_t id)
{
    // The longest result is 7 characters of prefix, two numbers of up to 20 characters and a
    // colon, 48 in all plus the terminating zero. It cannot be cut short, so length is the number
    // of characters written.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "server:%lld:%lld", static_cast<long long>(source), static_cast<long long>(id));
    return QString::fromLatin1(text, length);
}

// Shared by the copying and the moving form: `take` copies or moves a member out of the item.
// Fills a default-made `event`, so that a caller may build it in its final place.
template <typename ItemRef, typename Take>
void convert(ItemRef &item, const GregorianCalendar &calendar, Take take, TaskCalendarEvent &event)
{
    // Copies of one meeting from several sources share an occurrence id, which lets
    // mergeCalendarEvents drop the extras. An item in conflict keeps an id of its own instead, as
    // does one without an occurrence: source 3 and item 41 give "server:3:41".
    if (!item.occurrenceID || item.identityResolution == QLatin1String("conflict"))
        event.id = serverEventID(item.sourceID, item.id);
    else
        event.id = QStringLiteral("occurrence:") + canonical(*item.occurrenceID);
    // In the moving form, take empties the member, so it may be used only on members that are not
    // read again. sourceKind is needed several times below and by displayDate, and is never taken.
    event.title = take(item.title);
    event.startDate = item.displayDate(item.startsAt, calendar);
    event.endDate = item.displayDate(item.endsAt, calendar);
    event.isAllDay = item.isAllDay;
    event.sourceName = take(item.sourceName);
    // Only an "ics" item falls back on its uid; for other kinds without an iCal UID the external
    // UID stays empty.
    if (item.icalUID)
        event.externalUID = item.icalUID;
    else if (item.sourceKind == QLatin1String("ics"))
        event.externalUID = item.uid;
    event.color = calendarColor(item.color);
    event.location = take(item.location);
    event.eventDescription = take(item.description);
    if (item.organizer) {
        event.organizerEmail = item.organizer->email;
        // An empty name counts as missing here, so the email is shown in its place. With neither,
        // the organizer stays none.
        event.organizer = item.organizer->name && !item.organizer->name->isEmpty() ? item.organizer->name : item.organizer->email;
    }
    if (item.attendees)
        event.attendees = take(*item.attendees);
    if (item.attendeeDetails)
        event.attendeeDetails = take(*item.attendeeDetails);
    event.rawJoinURL = take(item.joinURL);
    event.meetingIdentity = CalendarMeetingIdentity::fromService(item.occurrenceID, item.seriesID, item.identityResolution);
    event.providerEventID = take(item.providerID);
    event.sourceID = item.sourceID;
    event.canEditTime = item.canEdit.value_or(false);
    if (item.sourceKind == QLatin1String("google"))
        event.serverID = item.id;
    if (item.providerURL) {
        const QUrl url(*item.providerURL, QUrl::StrictMode);
        // A link that does not parse strictly is left out, and the event is still made.
        if (url.isValid() && !url.isEmpty())
            event.providerURL = url;
    }
    // An absent or unfamiliar value becomes unknown. The last branch has to assign it, because a
    // default-made event starts out as busy.
    if (item.availability == QLatin1String("busy"))
        event.availability = CalendarDayPlan::Availability::busy;
    else if (item.availability == QLatin1String("free"))
        event.availability = CalendarDayPlan::Availability::free;
    else
        event.availability = CalendarDayPlan::Availability::unknown;
}

} // namespace

TaskCalendarEvent calendarEvent(const TaskCalendarEventPage::Item &item, const GregorianCalendar &calendar)
{
    TaskCalendarEvent event;
    // The auto return type yields a fresh copy of each member, so the caller's item is left as it
    // was.
    convert(item, calendar, [](const auto &member) { return member; }, event);
    return event;
}

TaskCalendarEvent calendarEvent(TaskCalendarEventPage::Item &&item, const GregorianCalendar &calendar)
{
    TaskCalendarEvent event;
    // Returning by value from std::move moves the member's contents into the result. The item is
    // left with emptied members and should not be read afterwards.
    convert(item, calendar, [](auto &member) { return std::move(member); }, event);
    return event;
}

TaskCalendarEvent &appendCalendarEvent(std::vector<TaskCalendarEvent> &events, TaskCalendarEventPage::Item &&item,
                                       const GregorianCalendar &calendar)
{
    // The event is made in its place in the vector and filled there, which spares a move of a
    // large value. The returned reference holds only until the vector next reallocates.
    TaskCalendarEvent &event = events.emplace_back();
    convert(item, calendar, [](auto &member) { return std::move(member); }, event);
    return event;
}

// Pages are joined in the order given, and neither sorting nor dropping of duplicates happens
// here. A page that decode refuses fails the whole call.
std::vector<TaskCalendarEvent> calendarEvents(const std::vector<QByteArray> &pages, const GregorianCalendar &calendar)
{
    std::vector<TaskCalendarEventPage::Item> items;
    for (const QByteArray &body : pages) {
        TaskCalendarEventPage page = TaskCalendarEventPage::decode(body);
        items.insert(items.end(), std::make_move_iterator(page.items.begin()), std::make_move_iterator(page.items.end()));
    }
    std::vector<TaskCalendarEvent> events;
    // All pages are decoded before this point so that the final count is known and the events
    // never have to be moved to a larger block.
    events.reserve(items.size());
    for (auto &item : items)
        appendCalendarEvent(events, std::move(item), calendar);
    return events;
}

} // namespace ostrel::calendar
