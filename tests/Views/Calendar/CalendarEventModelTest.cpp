/*
 * Runs handwritten JSON pages, calendar events and pending writes through the calendar code and
 * compares the results with literal values. Pages go to the page decoder directly, or through the
 * conversion that turns page bodies into events. The event tests then check ids, dates, join links
 * and merging on converted or hand-built events, and the projection tests lay pending writes over
 * an event list for one week. The text tests cover what is shown of guests, organizers, places and
 * descriptions. Apart from two local Tokyo and translator set-ups, the tests share nothing but a
 * Berlin calendar and the JSON builders, so they can run in any order.
 */
#include "OstrelKit/Calendar/CalendarEventText.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Calendar/PendingEventProjection.h"
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "tests/support/TableTranslator.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

// The static is built on the first call and handed out by const reference, so the tests share one
// calendar. On the March dates used here Berlin is one hour ahead of UTC: a JSON time of 08:00Z is
// compared with 09:00 from this calendar.
const GregorianCalendar &modelBerlin()
{
    static const GregorianCalendar calendar(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    return calendar;
}

// The extra text goes in straight after the is_all_day value, so it must begin with a comma. Being
// last, it can also repeat an earlier key, which is how a second title gets into an item. Tests
// that need a broken or missing member replace the exact text written here, so a change to the
// spacing or the values would turn those replacements into no-ops.
QByteArray pageItem(const QByteArray &extra = {}, const QByteArray &allDay = "false")
{
    return R"({"id":42,"uid":"u-1","title":"Review","source_id":7,"source_name":"Work","source_kind":"google",)"
           R"("starts_at":"2026-03-04T09:00:00Z","ends_at":"2026-03-04T10:00:00.250Z","is_all_day":)"
        + allDay + extra + "}";
}

// Takes the items as raw JSON joined by commas, not as an array; an empty argument gives a page
// with no items.
QByteArray pageBody(const QByteArray &items)
{
    return R"({"next_cursor":"abc","sources":[],"connections":[],"items":[)" + items + "]}";
}

// Decodes and converts in one go, with Berlin as the calendar. The size check is an EXPECT because
// a gtest ASSERT can't be used in a function that returns a value. The empty case therefore needs
// its own way out: calling front() on an empty vector is undefined, while a default event just
// makes the caller's comparisons fail.
TaskCalendarEvent firstPageEvent(const QByteArray &body)
{
    const auto events = calendarEvents({body}, modelBerlin());
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? TaskCalendarEvent{} : events.front();
}

// Turns the outcome into text: the error's reason, or the word "decoded" when nothing was thrown.
// Comparing with EXPECT_NE against "decoded" thus means "refused, for whatever reason". Only
// JsonError is caught, so an exception of another type leaves the helper and fails the test.
QString pageFailure(const QByteArray &body)
{
    try {
        TaskCalendarEventPage::decode(body);
    } catch (const JsonError &error) {
        return error.reason;
    }
    return QStringLiteral("decoded");
}

} // namespace

TEST(CalendarEventPage, DecodesMinimalAndFullItems)
{
    const auto empty = TaskCalendarEventPage::decode(R"({"items":[],"next_after":null})");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_FALSE(empty.nextAfter);

    const auto minimal = TaskCalendarEventPage::decode(pageBody(pageItem()));
    ASSERT_EQ(minimal.items.size(), 1u);
    const auto &i = minimal.items.front();
    // Members missing from the JSON come out as empty optionals. For canEdit this asks whether a
    // value is present, not whether it is true.
    EXPECT_FALSE(i.color || i.location || i.organizer || i.attendees || i.attendeeDetails || i.occurrenceID || i.canEdit);

    const auto full = TaskCalendarEventPage::decode(pageBody(pageItem(
        R"(,"color":"#1A2b3C","organizer":{},"attendees":["Ann"],"attendees_detail":[{"displayName":"Bo","email":"bo@x.io","responseStatus":"tentativelyAccepted"}],)"
        R"("attendeeDetails":[{"name":"ignored"}],"occurrence_id":"0a1b2c3d-0000-4000-8000-00000000abcd","can_edit":true,"provider_event_id":"p1")")));
    const auto &f = full.items.front();
    // An empty organizer object is still an organizer, with neither name nor email; it is not
    // folded into "no organizer".
    ASSERT_TRUE(f.organizer);
    EXPECT_FALSE(f.organizer->name || f.organizer->email);
    ASSERT_TRUE(f.attendeeDetails);
    // The item carries guests under two spellings of the key. One entry with a tentative response
    // shows that attendees_detail was taken, since the entry under attendeeDetails has a name and
    // no response.
    ASSERT_EQ(f.attendeeDetails->size(), 1u);
    EXPECT_EQ(f.attendeeDetails->front().response, CalendarEventAttendee::Response::tentative);
    EXPECT_EQ(f.providerID, QStringLiteral("p1"));
}

// Restored reads take most items through a direct reader; every member it takes must come out
// as the full reader gives it, and what it does not take must still be read.
TEST(CalendarEventPage, EveryPlainMemberReadsAsTheFullReaderReadsIt)
{
    const auto plain = TaskCalendarEventPage::decode(pageBody(pageItem(
        R"(,"color":"#1A2b3C","location":"Room 4","description":"Notes","availability":"free","linked_meeting_id":"m-1",)"
        R"("join_url":"https://meet.example/x","provider_url":"https://cal.example/e/1","can_edit":false,"provider_event_id":"p1",)"
        R"("occurrence_id":"0a1b2c3d-0000-4000-8000-00000000abcd","series_id":"1a1b2c3d-0000-4000-8000-00000000abcd",)"
        R"("identity_resolution":"resolved","ical_uid":"ical-1","organizer":null,"attendees":null,"extra":[1,2],"title":"Second")")));
    ASSERT_EQ(plain.items.size(), 1u);
    const TaskCalendarEventPage::Item &i = plain.items.front();
    EXPECT_EQ(i.id, 42);
    EXPECT_EQ(i.uid, "u-1");
    EXPECT_EQ(i.title, "Review") << "of a repeated key the first counts";
    EXPECT_EQ(i.sourceID, 7);
    EXPECT_EQ(i.sourceName, "Work");
    EXPECT_EQ(i.sourceKind, "google");
    EXPECT_EQ(i.startsAt, *APIDate::parse(QStringLiteral("2026-03-04T09:00:00Z")));
    EXPECT_EQ(i.endsAt, *APIDate::parse(QStringLiteral("2026-03-04T10:00:00.250Z")));
    EXPECT_FALSE(i.isAllDay);
    EXPECT_EQ(i.color, "#1A2b3C");
    EXPECT_EQ(i.location, "Room 4");
    EXPECT_EQ(i.description, "Notes");
    EXPECT_EQ(i.availability, "free");
    EXPECT_EQ(i.linkedMeetingID, "m-1");
    EXPECT_EQ(i.joinURL, "https://meet.example/x");
    EXPECT_EQ(i.providerURL, "https://cal.example/e/1");
    // canEdit is an optional, so this holds only for a value that is present and false; an absent
    // one would compare unequal.
    EXPECT_EQ(i.canEdit, false);
    EXPECT_EQ(i.providerID, "p1");
    EXPECT_EQ(i.occurrenceID, QUuid::fromString(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd")));
    EXPECT_EQ(i.seriesID, QUuid::fromString(QStringLiteral("1a1b2c3d-0000-4000-8000-00000000abcd")));
    EXPECT_EQ(i.identityResolution, "resolved");
    EXPECT_EQ(i.icalUID, "ical-1");
    // An explicit null for organizer and attendees reads the same as leaving the key out.
    EXPECT_FALSE(i.organizer || i.attendees || i.attendeeDetails);

    // Forms only the full reader takes: a whole number written as a decimal, the nil UUID, guests.
    const auto others = TaskCalendarEventPage::decode(pageBody(pageItem(
        R"(,"occurrence_id":"00000000-0000-0000-0000-000000000000","attendees":["Ann"])").replace(R"("id":42)", R"("id":42.0)")));
    const TaskCalendarEventPage::Item &o = others.items.front();
    EXPECT_EQ(o.id, 42);
    // Comparing the optional with a nil QUuid fails if the optional is empty, so the nil id has to
    // arrive as a value and not be dropped as "none".
    EXPECT_EQ(o.occurrenceID, QUuid());
    EXPECT_EQ(o.attendees, std::vector<QString>{QStringLiteral("Ann")});
    EXPECT_EQ(o.title, "Review");
    // The brace stands in place of the first hex digit, so the text is still 36 characters long
    // with its dashes where they belong. A reader that looked just at length and dashes would let
    // it through.
    EXPECT_NE(pageFailure(pageBody(pageItem(R"(,"occurrence_id":"{a1b2c3d-0000-4000-8000-00000000abcd")"))), "decoded");
    // A member that may be absent must still have the right type when it is there: a number for
    // the color is an error, not a missing color.
    EXPECT_NE(pageFailure(pageBody(pageItem(R"(,"color":7)"))), "decoded");
}

TEST(CalendarEventPage, OneBadValueFailsTheWholePage)
{
    // The replace call binds tighter than the plus signs, so it changes the second item alone. The
    // first item is good, and the page must still fail as a whole instead of giving back the part
    // that was read. The date lacks its time, and this is the one case here where the exact reason
    // is checked.
    EXPECT_EQ(pageFailure(pageBody(pageItem() + "," + pageItem(R"(,"x":1)").replace("2026-03-04T09:00:00Z", "2026-03-04"))), "Invalid calendar date");
    EXPECT_NE(pageFailure(pageBody(pageItem().replace(R"("starts_at":"2026-03-04T09:00:00Z")", R"("starts_at":12)"))), "decoded");
    // Cutting out the key and its leading comma leaves valid JSON, so what fails is the missing
    // source_kind and not the syntax. The next check does the same for null: a required flag can't
    // be null.
    EXPECT_NE(pageFailure(pageBody(pageItem().replace(R"(,"source_kind":"google")", ""))), "decoded");
    EXPECT_NE(pageFailure(pageBody(pageItem().replace(R"("is_all_day":false)", R"("is_all_day":null)"))), "decoded");
    EXPECT_NE(pageFailure(pageBody(pageItem(R"(,"occurrence_id":"not-a-uuid")"))), "decoded");
    EXPECT_NE(pageFailure(pageBody(pageItem(R"(,"attendees_detail":[{"email":5}])"))), "decoded");
    EXPECT_NE(pageFailure(R"({"next_after":3})"), "decoded");
}

TEST(CalendarEventModel, IdsFollowTheMeetingIdentity)
{
    const QByteArray occurrence = R"(,"occurrence_id":"0a1b2c3d-0000-4000-8000-00000000abcd")";
    // Without an occurrence the id is built from the source and the item number, here 7 and 42.
    EXPECT_EQ(firstPageEvent(pageBody(pageItem())).id, "server:7:42");
    // The UUID is lower case in the JSON and upper case in the id. Anything that compares or
    // stores these ids depends on that one spelling.
    EXPECT_EQ(firstPageEvent(pageBody(pageItem(occurrence))).id, "occurrence:0A1B2C3D-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(firstPageEvent(pageBody(pageItem(occurrence + R"(,"identity_resolution":"provisional")"))).id,
              "occurrence:0A1B2C3D-0000-4000-8000-00000000ABCD");
    // An occurrence in conflict doesn't name the event; the id falls back to source and number,
    // while a provisional one above still counts.
    EXPECT_EQ(firstPageEvent(pageBody(pageItem(occurrence + R"(,"identity_resolution":"conflict")"))).id, "server:7:42");

    // Words the converter doesn't know become "unknown" and leave the rest of the event intact, so
    // a new value from the service costs neither the event nor its page. "tentative" is such a
    // word for availability.
    const TaskCalendarEvent e = firstPageEvent(pageBody(pageItem(occurrence + R"(,"identity_resolution":"weird","availability":"tentative")")));
    ASSERT_TRUE(e.meetingIdentity);
    EXPECT_EQ(e.meetingIdentity->resolution, CalendarMeetingIdentity::Resolution::unknown);
    EXPECT_EQ(e.availability, CalendarDayPlan::Availability::unknown);
    EXPECT_EQ(e.serverID, 42);
}

TEST(CalendarEventModel, ConversionFieldRules)
{
    // All-day Google items show on their UTC day; other kinds keep the instant.
    const QByteArray allDay = pageItem({}, "true").replace("2026-03-04T09:00:00Z", "2026-03-04T00:00:00Z").replace("2026-03-04T10:00:00.250Z", "2026-03-05T00:00:00Z");
    // Tokyo is nine hours ahead of UTC, which sets the two rules apart. Midnight UTC on March 4 is
    // 09:00 in Tokyo; the Google event must start at Tokyo's own midnight instead, which is 15:00Z
    // on March 3, or the day would be shown shifted.
    const GregorianCalendar tokyo(QStringLiteral("Asia/Tokyo"), 2, QStringLiteral("en_US"));
    const auto google = calendarEvents({pageBody(allDay)}, tokyo).front();
    EXPECT_EQ(google.startDate, *tokyo.date(2026, 3, 4));
    EXPECT_EQ(google.endDate, *tokyo.date(2026, 3, 5));
    // Works on a copy because replace changes the array in place.
    QByteArray ics = allDay;
    ics.replace(R"("source_kind":"google")", R"("source_kind":"ics")");
    const auto feed = calendarEvents({pageBody(ics)}, tokyo).front();
    EXPECT_EQ(feed.startDate, *APIDate::parse(QStringLiteral("2026-03-04T00:00:00Z")));
    // The kind also decides which identifier the event carries: the feed item keeps its uid as
    // externalUID and has no serverID, and the Google item has no externalUID.
    EXPECT_EQ(feed.externalUID, QStringLiteral("u-1"));
    EXPECT_FALSE(feed.serverID);
    EXPECT_FALSE(google.externalUID);

    // Two fallbacks at once. An empty organizer name counts as none, so the address is used in its
    // place. The color has the right length but G is no hex digit, so the event simply has no
    // color; the page still decodes, as the value is a string.
    const auto withOrganizer = firstPageEvent(pageBody(pageItem(R"(,"organizer":{"name":"","email":"o@x.io"},"color":"#12345G","provider_url":"https://cal.example/e/1")")));
    EXPECT_EQ(withOrganizer.organizer, QStringLiteral("o@x.io"));
    EXPECT_EQ(withOrganizer.organizerEmail, QStringLiteral("o@x.io"));
    EXPECT_FALSE(withOrganizer.color);
    EXPECT_EQ(withOrganizer.providerURL, QUrl(QStringLiteral("https://cal.example/e/1")));
}

TEST(CalendarEventModel, JoinLinkRefusesCredentials)
{
    TaskCalendarEvent e;
    e.location = QStringLiteral("Room 4 https://zoom.us/j/123456789");
    ASSERT_TRUE(e.joinURL());
    EXPECT_EQ(e.joinURL()->host(), QStringLiteral("zoom.us"));
    // The location has to go first: its link is a good one and could answer for the refused raw
    // link.
    e.location.reset();
    // Same host and path as the accepted link above, so the user name and password in front of the
    // host are what makes it refused.
    e.rawJoinURL = QStringLiteral("https://user:pw@zoom.us/j/123456789");
    EXPECT_FALSE(e.joinURL());
}

// A picked search result carries its join link found once: the texts it was found in are not
// kept for a second look.
TEST(CalendarEventModel, APickedEventSettlesItsDeferredJoinLink)
{
    TaskCalendarEvent e;
    e.id = QStringLiteral("server:7:42");
    e.joinNotes = QStringLiteral("Dial in: https://zoom.us/j/123456789");
    e.joinDetectionDeferred = true;
    const CalendarSearchSelection picked = CalendarSearchSelection::picked(e, QStringLiteral("scope"));
    EXPECT_EQ(picked.event.rawJoinURL, QStringLiteral("https://zoom.us/j/123456789"));
    EXPECT_FALSE(picked.event.joinNotes);
    EXPECT_FALSE(picked.event.joinDetectionDeferred);
    EXPECT_EQ(picked.owner, QStringLiteral("scope"));
    EXPECT_NE(picked.id, CalendarSearchSelection::picked(e, QStringLiteral("scope")).id) << "every pick is new";

    // With no link in the notes the pick still succeeds and its raw link stays empty.
    e.joinNotes = QStringLiteral("no link here");
    EXPECT_FALSE(CalendarSearchSelection::picked(e, std::nullopt).event.rawJoinURL);
    // Found already: the event goes as it is.
    e.joinDetectionDeferred = false;
    // The whole event is compared, so its notes must survive too. They are cleared only when the
    // search for a link was still outstanding.
    EXPECT_EQ(CalendarSearchSelection::picked(e, std::nullopt).event, e);
}

TEST(CalendarEventModel, DayLabelsAndMinuteSpans)
{
    const GregorianCalendar &c = modelBerlin();
    TaskCalendarEvent e;
    e.isAllDay = true;
    e.startDate = *c.date(2026, 3, 4);
    // The end of an all-day event is the day after its last one. March 4 to March 5 is therefore a
    // single day, labelled with its weekday, and moving the end to March 6 gives a range that
    // closes on March 5.
    e.endDate = *c.date(2026, 3, 5);
    EXPECT_EQ(e.dateLabel(c), QStringLiteral("Wednesday, Mar 4, 2026"));
    e.endDate = *c.date(2026, 3, 6);
    EXPECT_EQ(e.dateLabel(c), QStringLiteral("Mar 4, 2026 \u2013 Mar 5, 2026"));
    EXPECT_EQ(e.timeRangeText(c), QStringLiteral("All-day"));
    // All-day events have no minutes, even on a day they cover.
    EXPECT_FALSE(e.dayMinuteRange(*c.date(2026, 3, 4), c));

    e.isAllDay = false;
    // The event crosses midnight and is cut to the day asked for. 23:30 is 23 × 60 + 30 = 1410,
    // and the part on March 4 stops at 1440; on March 5 it runs from 0 to 15. The day is passed as
    // noon, so any moment inside it has to be enough to pick it out.
    e.startDate = *c.date(2026, 3, 4, 23, 30);
    e.endDate = *c.date(2026, 3, 5, 0, 15);
    EXPECT_EQ(e.dayMinuteRange(*c.date(2026, 3, 4, 12), c), std::make_pair(1410, 1440));
    EXPECT_EQ(e.dayMinuteRange(*c.date(2026, 3, 5, 12), c), std::make_pair(0, 15));
    // An event without length is widened to one minute, 540 to 541, so the range is never empty
    // here.
    e.startDate = e.endDate = *c.date(2026, 3, 4, 9);
    EXPECT_EQ(e.dayMinuteRange(*c.date(2026, 3, 4), c), std::make_pair(540, 541));
}

TEST(CalendarEventModel, MergeKeepsPreferredCopiesAndMergesOnlyResolvedOccurrences)
{
    // One occurrence is shared by the events that carry an identity, so whether two of them merge
    // depends on their resolution alone. Passing {} as the resolution gives an event with no
    // identity, which can match by id only.
    const QUuid occurrence = QUuid::createUuid();
    const auto ev = [&](QString id, double start, std::optional<CalendarMeetingIdentity::Resolution> resolution) {
        TaskCalendarEvent e;
        e.id = std::move(id);
        e.startDate = Date::fromUnixSeconds(start);
        if (resolution)
            e.meetingIdentity = CalendarMeetingIdentity{occurrence, std::nullopt, *resolution};
        return e;
    };
    using R = CalendarMeetingIdentity::Resolution;
    const auto ids = [](const std::vector<TaskCalendarEvent> &events) {
        QStringList out;
        for (const auto &e : events)
            out << e.id;
        return out.join(QLatin1Char(' '));
    };
    EXPECT_TRUE(mergeCalendarEvents({}, {}).empty());
    // Of two events with one id the first in the list is kept: "b" with start 2, not the one with
    // start 0. Sorting by start then puts "a" first; had the later copy won, the result would read
    // "b a".
    EXPECT_EQ(ids(mergeCalendarEvents({}, {ev("b", 2, {}), ev("a", 1, {}), ev("b", 0, {})})), "a b");
    // For the same resolved occurrence the copy from the second argument wins, even though the ids
    // differ. In the next check both are provisional, which is not enough to call them the same
    // meeting, so both stay.
    EXPECT_EQ(ids(mergeCalendarEvents({ev("mac:1", 5, R::resolved)}, {ev("server:1", 5, R::resolved)})), "server:1");
    EXPECT_EQ(ids(mergeCalendarEvents({ev("mac:1", 5, R::provisional)}, {ev("server:1", 5, R::provisional)})), "mac:1 server:1");
    // An event dropped for its occurrence still claims its id.
    EXPECT_EQ(ids(mergeCalendarEvents({ev("x", 9, {})}, {ev("s", 1, R::resolved), ev("x", 2, R::resolved)})), "s");

    TaskCalendarEvent a = ev("a", 1, {}), b = a;
    // Equality takes in the color, so two events alike in id and start still differ when one has a
    // color.
    b.color = 0xFF000000u;
    EXPECT_NE(a, b);
}

TEST(PendingEventProjection, LaysOpenWritesAndQueuedOpsOverTheEvents)
{
    const GregorianCalendar &c = modelBerlin();
    const DateInterval week{*c.date(2026, 3, 2), *c.date(2026, 3, 9)};
    TaskCalendarEvent existing;
    existing.id = QStringLiteral("server:7:42");
    // Source and number together are what a write names its event by; the commands below carry
    // source 7 and event 42 to hit this one.
    existing.sourceID = 7;
    existing.serverID = 42;
    existing.sourceName = QStringLiteral("Work");
    existing.startDate = *c.date(2026, 3, 4, 9);
    existing.endDate = *c.date(2026, 3, 4, 10);
    existing.attendeeDetails = {CalendarEventAttendee(QStringLiteral("Ann Lee"), QStringLiteral("ann@x.io"), CalendarEventAttendee::Response::accepted)};

    // The extra text sits beside "fields", not inside it, and must begin with a comma. Leaving out
    // event_id gives a command with no event to lay over, which the projection shows as a new
    // event whatever its action says.
    const auto command = [](QByteArray extra, QByteArray start, QByteArray end, QByteArray guests = "[]") {
        return R"({"operation_id":"op","source_id":7,"action":"update")" + extra + R"(,"fields":{"title":"Moved","starts_at":")" + start
            + R"(","ends_at":")" + end + R"(","time_zone":"UTC","is_all_day":false,"location":"","description":"","guests":)" + guests
            + R"(,"availability":"free","visibility":"private","conference":"keep"}})";
    };
    CalendarEventWrite moved;
    moved.operationID = QStringLiteral("w1");
    moved.objectID = QStringLiteral("obj-1");
    moved.state = QStringLiteral("pending");
    // The first guest differs from the known one in letter case only and must pick up the name Ann
    // Lee from the event. The second ends in a space, which has to be trimmed off the address.
    moved.request = command(R"(,"event_id":42)", "2026-03-05T08:00:00Z", "2026-03-05T09:00:00Z", R"(["ANN@x.io","new@x.io "])");

    auto result = projectPendingEventWrites({moved}, {}, {existing}, week, c);
    ASSERT_EQ(result.size(), 1u);
    // The projected event keeps the id and source name of the event it covers and takes title,
    // time, availability and guests from the write.
    EXPECT_EQ(result[0].id, existing.id);
    EXPECT_EQ(result[0].title, QStringLiteral("Moved"));
    EXPECT_EQ(result[0].sourceName, QStringLiteral("Work"));
    EXPECT_EQ(result[0].availability, CalendarDayPlan::Availability::free);
    ASSERT_EQ(result[0].attendeeDetails.size(), 2u);
    EXPECT_EQ(result[0].attendeeDetails[0].name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(result[0].attendeeDetails[1].email, QStringLiteral("new@x.io"));

    // Out of the interval: gone. A finished write: ignored.
    CalendarEventWrite away = moved;
    away.request = command(R"(,"event_id":42)", "2026-04-05T08:00:00Z", "2026-04-05T09:00:00Z");
    EXPECT_TRUE(projectPendingEventWrites({away}, {}, {existing}, week, c).empty());
    away.state = QStringLiteral("synced");
    // The same write that emptied the week while pending leaves the event as it was once it is
    // synced: for an update that is done, the list itself is believed.
    EXPECT_EQ(projectPendingEventWrites({away}, {}, {existing}, week, c), std::vector<TaskCalendarEvent>{existing});

    // A queued create shows once, under its write when the service has one.
    server::EventMutation op{QStringLiteral("scope"), QStringLiteral("w1"), command({}, "2026-03-06T08:00:00Z", "2026-03-06T09:00:00Z")};
    // The write copies operation id "w1" from the one above, and the queued op is built with "w1"
    // too. That shared id makes them one event. The shown id then comes from the write's objectID,
    // or from "w1" when there is no write; the "op" inside the request is not used for it.
    CalendarEventWrite created = moved;
    created.request = op.fields;
    result = projectPendingEventWrites({created}, {op}, {}, week, c);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, QStringLiteral("event-write:obj-1"));
    // The list of events is empty here, so the name is a fixed waiting text, and the event has no
    // color and can't be moved.
    EXPECT_EQ(result[0].sourceName, QStringLiteral("Waiting to sync"));
    EXPECT_FALSE(result[0].color);
    EXPECT_FALSE(result[0].canEditTime);
    result = projectPendingEventWrites({}, {op}, {}, week, c);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, QStringLiteral("event-write:w1"));

    // A withdrawal hides the op and the write of its id.
    server::EventMutation cancel = op;
    // The copy keeps id "w1", and through it the one withdrawal takes off both the queued op and
    // the write already made for it.
    cancel.cancelCreate = true;
    EXPECT_TRUE(projectPendingEventWrites({created}, {op, cancel}, {}, week, c).empty());

    // Replies and series changes are never projected; nor is bad JSON.
    CalendarEventWrite reply = moved;
    // Each of the three aims at the existing event, and the first two would move it to March 5.
    // Getting the event back unchanged shows they were skipped, and that unreadable JSON is passed
    // over without an exception.
    reply.request = command(R"(,"event_id":42)", "2026-03-05T08:00:00Z", "2026-03-05T09:00:00Z").replace(R"("action":"update")", R"("action":"respond")");
    CalendarEventWrite series = moved;
    series.request = command(R"(,"event_id":42,"scope":"series")", "2026-03-05T08:00:00Z", "2026-03-05T09:00:00Z");
    CalendarEventWrite junk = moved;
    junk.request = "{not json";
    EXPECT_EQ(projectPendingEventWrites({reply, series, junk}, {}, {existing}, week, c), std::vector<TaskCalendarEvent>{existing});

    // Writes on one event lay over each other: the last one shows, once, under the event's id;
    // a carried-out cancellation after them takes it off.
    CalendarEventWrite again = moved;
    again.operationID = QStringLiteral("w2");
    again.request = command(R"(,"event_id":42)", "2026-03-06T08:00:00Z", "2026-03-06T09:00:00Z");
    again.request.replace(R"("title":"Moved")", R"("title":"Moved again")");
    result = projectPendingEventWrites({moved, again}, {}, {existing}, week, c);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, existing.id);
    EXPECT_EQ(result[0].title, QStringLiteral("Moved again"));
    // 08:00Z on March 6 is 09:00 in Berlin, the time of the second write and not of the first.
    EXPECT_EQ(result[0].startDate, *c.date(2026, 3, 6, 9));
    CalendarEventWrite cancelled = moved;
    cancelled.operationID = QStringLiteral("w3");
    // Unlike an update, a cancellation still counts when it is synced. It carries no "fields", and
    // it removes the projected copy as well, so the event doesn't fall back to its original form.
    cancelled.state = QStringLiteral("synced");
    cancelled.request = R"({"source_id":7,"event_id":42,"action":"cancel"})";
    EXPECT_TRUE(projectPendingEventWrites({moved, again, cancelled}, {}, {existing}, week, c).empty());
}

// Several writes on one event number: each lays over the first copy still shown, sources with the
// same number stay apart, and the result keeps the list's order with the projected events after it.
TEST(PendingEventProjection, WritesOnOneEventNumberFollowEachOtherInListOrder)
{
    const GregorianCalendar &c = modelBerlin();
    const DateInterval week{*c.date(2026, 3, 2), *c.date(2026, 3, 9)};
    // Ids are passed apart from source and number so that two events can share source 7 and number
    // 42 under different ids.
    const auto event = [&](const char *id, std::int64_t source, std::int64_t number) {
        TaskCalendarEvent e;
        e.id = QString::fromLatin1(id);
        e.title = QStringLiteral("Original");
        e.sourceID = source;
        e.serverID = number;
        e.startDate = *c.date(2026, 3, 4, 9);
        e.endDate = *c.date(2026, 3, 4, 10);
        return e;
    };
    const std::vector<TaskCalendarEvent> events = {event("server:7:42", 7, 42), event("server:8:42", 8, 42),
                                                   event("copy:7:42", 7, 42), event("server:7:43", 7, 43)};
    // The counter gives each write its own operation and object id. A braced list is evaluated
    // from left to right, so the ids follow the order in which the writes are listed.
    int written = 0;
    const auto write = [&](std::int64_t source, std::int64_t number, const char *title) {
        CalendarEventWrite w;
        w.operationID = QStringLiteral("w%1").arg(++written);
        w.objectID = QStringLiteral("obj-%1").arg(written);
        w.state = QStringLiteral("pending");
        w.request = R"({"source_id":)" + QByteArray::number(source) + R"(,"event_id":)" + QByteArray::number(number)
            + R"(,"action":"update","fields":{"title":")" + title
            + R"(","starts_at":"2026-03-05T08:00:00Z","ends_at":"2026-03-05T09:00:00Z","time_zone":"UTC","is_all_day":false,)"
              R"("location":"","description":"","guests":[],"availability":"busy","visibility":"private","conference":"keep"}})";
        return w;
    };
    // A covered event leaves its place and goes to the end. "First" takes server:7:42 there, so
    // the first 7/42 left in line is the copy, which "Second" takes. "Third" takes 8/42. By then
    // First's event stands before the copy again, so "Fourth" covers it. The untouched 7/43 stays
    // in front.
    std::vector<CalendarEventWrite> writes = {write(7, 42, "First"), write(7, 42, "Second"), write(8, 42, "Third"),
                                              write(7, 42, "Fourth")};
    // Reads the writes by reference and projects anew on each call, so the cancellation added
    // below shows up in the next one.
    const auto shown = [&] {
        QStringList out;
        for (const TaskCalendarEvent &e : projectPendingEventWrites(writes, {}, events, week, c))
            out << e.id + QLatin1Char('=') + e.title;
        return out;
    };
    // "Second" lays over the copy, "Fourth" over "First"'s event, which came after both copies.
    EXPECT_EQ(shown(), QStringList({"server:7:43=Original", "copy:7:42=Second", "server:8:42=Third", "server:7:42=Fourth"}));

    CalendarEventWrite cancelled;
    cancelled.operationID = QStringLiteral("c1");
    cancelled.state = QStringLiteral("synced");
    cancelled.request = R"({"source_id":7,"event_id":43,"action":"cancel"})";
    // This one names an event no write has touched; it goes, and the order of the others doesn't
    // change.
    writes.push_back(cancelled);
    EXPECT_EQ(shown(), QStringList({"copy:7:42=Second", "server:8:42=Third", "server:7:42=Fourth"}));
}

TEST(PendingEventProjection, ACarriedOutSeriesCancellationTakesOffOnlyTheSeriesSettledOccurrences)
{
    using R = CalendarMeetingIdentity::Resolution;
    const GregorianCalendar &c = modelBerlin();
    const DateInterval week{*c.date(2026, 3, 2), *c.date(2026, 3, 9)};
    const QUuid series = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    // No server number is set, so event_id 99 in the cancellation matches nothing and the series
    // is the only link. The three events share that series and differ in occurrence and
    // resolution, which makes those two the deciding fields.
    const auto event = [&](const char *id, int day, std::optional<QUuid> occurrence, R resolution) {
        TaskCalendarEvent e;
        e.id = QString::fromLatin1(id);
        e.sourceID = 7;
        e.startDate = *c.date(2026, 3, day, 9);
        e.endDate = *c.date(2026, 3, day, 10);
        e.meetingIdentity = CalendarMeetingIdentity{occurrence, series, resolution};
        return e;
    };
    const std::vector<TaskCalendarEvent> events = {
        event("member", 3, QUuid::createUuid(), R::resolved),
        event("no-occurrence", 4, std::nullopt, R::resolved),
        event("provisional", 5, QUuid::createUuid(), R::provisional),
    };
    CalendarEventWrite cancelled;
    cancelled.operationID = QStringLiteral("w1");
    cancelled.objectID = QStringLiteral("obj-1");
    cancelled.state = QStringLiteral("synced");
    // QUuid writes braces around its text by default; they are left off to give the plain form
    // that the page items use.
    cancelled.request = R"({"source_id":7,"event_id":99,"action":"cancel","scope":"series","series_id":")"
        + series.toString(QUuid::WithoutBraces).toUtf8() + R"("})";
    QStringList kept;
    for (const TaskCalendarEvent &e : projectPendingEventWrites({cancelled}, {}, events, week, c))
        kept << e.id;
    // Being in the series is not enough: an event goes only if it has an occurrence and is
    // resolved. One without an occurrence and one still provisional both stay.
    EXPECT_EQ(kept, QStringList({"no-occurrence", "provisional"}));
}

TEST(PendingEventProjection, AllDayDraftDates)
{
    const GregorianCalendar &c = modelBerlin();
    CalendarEventDraft draft;
    draft.isAllDay = true;
    draft.startDate = QStringLiteral("2026-03-04");
    // Doubled and trailing dashes are skipped, which leaves the three parts 2026, 03 and 05. The
    // end comes back as that very day, with no day added or taken off.
    draft.endDate = QStringLiteral("2026--03-05-");
    EXPECT_EQ(projectedDate(draft, false, c), c.date(2026, 3, 4));
    EXPECT_EQ(projectedDate(draft, true, c), c.date(2026, 3, 5));
    // Two parts make no date, so there is no value instead of a guess at the day.
    draft.endDate = QStringLiteral("2026-03");
    EXPECT_FALSE(projectedDate(draft, true, c));
    draft.isAllDay = false;
    // endDate still holds the unusable "2026-03", so a result here proves that a timed draft reads
    // endsAt.
    draft.endsAt = QStringLiteral("2026-03-05T10:00:00Z");
    EXPECT_TRUE(projectedDate(draft, true, c));
}

TEST(CalendarEventText, AttendeesOrganizerServiceAndLocation)
{
    const auto names = [](const std::vector<CalendarEventAttendee> &list) {
        QStringList out;
        for (const auto &a : list)
            out << a.label();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(names(displayAttendees({}, {"Zed Moss", "Ann Lee", "Bo Ray", "Ann Adams"})), "Ann Adams,Ann Lee,Bo Ray,Zed Moss");
    // Digit runs by their value, case aside.
    EXPECT_EQ(names(displayAttendees({}, {"Team 10", "team 2", "Team 1"})), "Team 1,team 2,Team 10");
    // With detailed guests present the plain names are ignored, so "Ann" doesn't appear. An empty
    // name makes the label fall back to the address.
    const CalendarEventAttendee detailed(QStringLiteral(""), QStringLiteral("c@x.io"), CalendarEventAttendee::Response::accepted);
    EXPECT_EQ(names(displayAttendees({detailed}, {"Ann"})), "c@x.io");

    EXPECT_EQ(organizerLabel(QStringLiteral("Ann"), std::nullopt), QStringLiteral("Ann"));
    EXPECT_EQ(organizerLabel(QStringLiteral("  "), QStringLiteral("a@x.io")), QStringLiteral("a@x.io"));
    // The name is the address again, with a mailto prefix and other letter case, so it is shown
    // once and not as "address (address)".
    EXPECT_EQ(organizerLabel(QStringLiteral("MAILTO:A@x.io"), QStringLiteral("a@x.io")), QStringLiteral("a@x.io"));
    EXPECT_EQ(organizerLabel(QStringLiteral("Ann"), QStringLiteral("a@x.io")), QStringLiteral("Ann (a@x.io)"));
    EXPECT_FALSE(organizerLabel(std::nullopt, std::nullopt));
    {
        // The name and address are put together by the catalogue, so a language may order them.
        const test::TableTranslator translator({{"%@ (%@)", QStringLiteral("%2$@ \u2013 %1$@")}});
        // The entry asks for argument 2, the address, before argument 1, the name. Code that
        // joined the two itself would ignore this order.
        EXPECT_EQ(organizerLabel(QStringLiteral("Ann"), QStringLiteral("a@x.io")), QStringLiteral("a@x.io \u2013 Ann"));
    }

    EXPECT_EQ(meetingServiceName(QUrl("https://us02web.zoom.us/j/1")), QStringLiteral("Zoom"));
    // A host in front of zoom.us is accepted above, but one in front of teams.microsoft.com is
    // not, so subdomains don't count for each service. The next host merely ends in the letters
    // "webex.com"; without a dot before them it is a different domain.
    EXPECT_FALSE(meetingServiceName(QUrl("https://x.teams.microsoft.com/l/1")));
    EXPECT_FALSE(meetingServiceName(QUrl("https://notwebex.com/m")));
    EXPECT_EQ(meetingServiceName(QUrl("https://meet.google.com/abc-defg-hij")), QStringLiteral("Google Meet"));

    const QString zoom = QStringLiteral("https://zoom.us/j/123456789");
    // Removing the link leaves its line empty, and that line must vanish too, or a blank one would
    // stand between the remaining two.
    EXPECT_EQ(meetingLocationText(QStringLiteral("  Join Zoom Meeting\n") + zoom + QStringLiteral("\nAgenda: budget "), true),
              QStringLiteral("Join Zoom Meeting\nAgenda: budget"));
    // Lines that only announce a meeting are dropped, even with dashes around the words.
    EXPECT_EQ(meetingLocationText(QStringLiteral("Join:\n- Microsoft Teams meeting -\nRoom 1"), true), QStringLiteral("Room 1"));
    // When nothing but link and announcement was there, the result is no value at all, not an
    // empty string.
    EXPECT_FALSE(meetingLocationText(zoom + QStringLiteral("\nMicrosoft Teams Meeting"), true));
    EXPECT_EQ(meetingLocationText(QStringLiteral("Doc https://docs.example.com/a"), true), QStringLiteral("Doc https://docs.example.com/a"));
    // With false as the second argument just the outer white space is trimmed; the link and the
    // "Join:" line stay.
    EXPECT_EQ(meetingLocationText(QStringLiteral(" Join:\n") + zoom + QStringLiteral(" "), false), QStringLiteral("Join:\n") + zoom);
    // Brackets and commas that held the removed links go with them; otherwise "( , ) Room" would
    // be left.
    EXPECT_EQ(meetingLocationText(QStringLiteral("(") + zoom + QStringLiteral(" , ") + zoom + QStringLiteral(") Room"), true), QStringLiteral("Room"));
}

TEST(CalendarEventText, DescriptionsReadAsMarkdownWithOnlySafeLinks)
{
    EXPECT_FALSE(descriptionMarkdown(std::nullopt));
    EXPECT_FALSE(descriptionMarkdown(QStringLiteral(" \n ")));
    // A bare & and < in plain text must not be taken for markup, or the words after the < could be
    // lost.
    EXPECT_EQ(descriptionMarkdown(QStringLiteral("  Bring notes & a < b \n")), QStringLiteral("Bring notes & a < b"));
    const auto html = descriptionMarkdown(QStringLiteral(
        "<p>Agenda &amp; notes</p><ul><li>Budget</li></ul><a href=\"https://example.com/doc\">Doc</a>"
        "<a href=\"javascript:alert(1)\">Bad</a><img src=\"https://tracker.example/x.png\">"));
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->contains(QStringLiteral("Agenda & notes"))) << html->toStdString();
    EXPECT_TRUE(html->contains(QStringLiteral("Budget"))) << html->toStdString();
    EXPECT_TRUE(html->contains(QStringLiteral("[Doc](https://example.com/doc)"))) << html->toStdString();
    // Only the address is checked: the script link must leave no trace of its scheme, and the
    // image below none of its host. Whether the word "Bad" stays is left open.
    EXPECT_FALSE(html->contains(QStringLiteral("javascript"))) << html->toStdString();
    EXPECT_FALSE(html->contains(QStringLiteral("tracker"))) << html->toStdString();
    // Markup with no visible text counts as no description, just like blank plain text.
    EXPECT_FALSE(descriptionMarkdown(QStringLiteral("<p> </p><br>")));
}
