/*
 * Decodes calendar event commands and separates what may be missing from what stops decoding.
 * Plain fields fall back to defaults, the display and fields objects must be there, and a value of
 * the wrong JSON kind fails with its path. Dates have a middle way: text that is no timestamp
 * reads like a missing date, but a number is refused. The fixture holds a timed and an all-day
 * command.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/CalendarEventCommand.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(CalendarEventCommandTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture f("calendar-event-command.json");
    // In a timed event the instants carry the span and both day texts in fields are empty. The
    // event id is odd and above 2^53, so it would not survive a double, and the quotation marks of
    // the etag belong to its value.
    const CalendarEventCommand expected{
        .action = "update",
        .display = {.calendar = "Work", .startDate = "2024-05-01", .startsAt = at("2024-05-01T10:00:00Z"),
                    .title = "Standup"},
        .eventID = 9007199254740995LL,
        .expectedEtag = "\"3381\"",
        .fields = {.availability = "busy", .conference = "hangoutsMeet", .description = "Daily", .endDate = "",
                   .endsAt = at("2024-05-01T10:15:00.000001Z"), .guests = {"bo@example.com", "cy@example.com"},
                   .isAllDay = false, .location = "Room 4", .startDate = "",
                   .startsAt = at("2024-05-01T10:00:00Z"), .timeZone = "Europe/Berlin", .title = "Standup",
                   .visibility = "default"},
        .notifyGuests = true,
        .occurrenceID = "occ-1",
        .operationID = "op-7",
        .response = "",
        .scope = "this",
        .seriesID = "ser-1",
        .sourceID = 41,
    };
    EXPECT_EQ(CalendarEventCommand::decode(f["timed"]), expected);

    // An all-day event is the reverse: the day texts carry the span, and all three instants stay
    // at distantPast.
    const CalendarEventCommand allDay = CalendarEventCommand::decode(f["all_day"]);
    EXPECT_TRUE(allDay.fields.isAllDay);
    EXPECT_EQ(allDay.fields.startDate, "2024-05-03");
    EXPECT_EQ(allDay.fields.endDate, "2024-05-05");
    EXPECT_EQ(allDay.fields.startsAt, Date::distantPast());
    EXPECT_EQ(allDay.fields.endsAt, Date::distantPast());
    EXPECT_EQ(allDay.display.startsAt, Date::distantPast());
    EXPECT_TRUE(allDay.fields.guests.empty());
}

TEST(CalendarEventCommandTest, DisplayAndFieldsAreRequired)
{
    // The smallest accepted command, equal to a default-constructed one. It also serves as the
    // yardstick for unreadable dates at the end.
    const CalendarEventCommand bare = decodeWire<CalendarEventCommand>(R"({"display":{},"fields":{}})");
    EXPECT_EQ(bare, CalendarEventCommand{});
    EXPECT_EQ(bare.eventID, 0);
    EXPECT_EQ(bare.fields.startsAt, Date::distantPast());

    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"display":{}})"), "fields");
    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"display":{},"fields":null})"), "fields");
    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"fields":{}})"), "display");
    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"display":[],"fields":{}})"), "display");
    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"display":{},"fields":{"guests":3}})"), "fields.guests");
    // Digits in quotes are still text and are not read as a number.
    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"display":{},"fields":{},"event_id":"12"})"), "event_id");
    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"display":{},"fields":{},"notify_guests":"no"})"),
              "notify_guests");
    EXPECT_EQ(failurePath<CalendarEventCommand>(R"({"display":{"starts_at":17},"fields":{}})"), "display.starts_at");

    // Compare the number 17 above, which fails: "soon" and "later" are of the right kind, so they
    // decode to distantPast and leave no trace of having been sent.
    const CalendarEventCommand unparsable =
        decodeWire<CalendarEventCommand>(R"({"display":{"starts_at":"soon"},"fields":{"starts_at":"later"}})");
    EXPECT_EQ(unparsable, bare);
}
