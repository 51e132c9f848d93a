/*
 * Checks how connection and calendar records decode from JSON, in three passes that build on one
 * another. The first compares the named sections of one fixture file with records written out in
 * full, then calls the helper predicates on the decoded values. The second feeds tiny documents to
 * the decoders to pin what a missing, null or empty key becomes, which differs from record to
 * record. The third expects decoding to fail and compares the reported key path, so that a caller
 * can tell which element of a nested list was wrong.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/CalendarSyncReplies.h"
#include "OstrelKit/Models/ConnectionOut.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(CalendarRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture f("calendar.json");
    const auto connections = wire::readValue<std::vector<ConnectionOut>>(f["connections"]);
    ASSERT_EQ(connections.size(), 2u);
    // The id is the largest signed 64-bit integer, 2^63 - 1, so it survives only if the decoder
    // never goes through a double. The two timestamp styles matter as well: connectedAt and
    // lastRefreshAt are parsed dates, while lastDiscoveredAt is plain text and so may hold a word
    // such as "yesterday". The fourth capability is built from raw text, which shows that a value
    // without a named constant is kept.
    const ConnectionOut expected{
        .calendarSources = 3,
        .capabilities = {Capability::calendarRead, Capability::calendarWrite, Capability::calendarManageEvents,
                         Capability(QString("calendar_admin"))},
        .connectedAt = at("2024-03-01T12:00:00Z"),
        .discoveryLastError = std::nullopt,
        .discoveryNextAttemptAt = QString("2024-05-01T10:05:00Z"),
        .discoveryState = CalendarDiscoveryState::running,
        .displayName = "Work",
        .email = "ana@work.example",
        .eventManagementSupported = true,
        .id = 9223372036854775807LL,
        .lastDiscoveredAt = QString("yesterday"),
        .lastError = QString("token expired"),
        .lastRefreshAt = at("2024-05-01T09:59:59.999Z"),
        .loginEnabled = true,
        .provider = OAuthProvider::google,
        .providerLabel = "Google",
        .status = ConnectionState::active,
    };
    EXPECT_EQ(connections[0], expected);
    EXPECT_TRUE(connections[0].isDiscovering());
    EXPECT_TRUE(connections[0].canManageEvents());

    // Asking for renewed consent has to switch off both the reading and the event predicates, and
    // a failed discovery must not also count as a running one.
    const ConnectionOut &reconsent = connections[1];
    EXPECT_EQ(reconsent.providerLabel, "Microsoft Graph");
    EXPECT_TRUE(reconsent.needsReconsent());
    EXPECT_FALSE(reconsent.canManageEvents());
    EXPECT_FALSE(reconsent.canReadCalendars());
    EXPECT_TRUE(reconsent.discoveryFailed());
    EXPECT_FALSE(reconsent.isDiscovering());

    const auto sources = wire::readValue<std::vector<CalendarSourceOut>>(f["sources"]);
    // An ASSERT, because the lines below index both elements; going on with a shorter list would
    // read past its end.
    ASSERT_EQ(sources.size(), 2u);
    const CalendarSourceOut expectedSource{
        .availability = CalendarAvailability::available,
        .color = QString("#3366ff"),
        .connection = CalendarConnectionRef{.email = "ana@work.example", .id = 12, .provider = OAuthProvider::google,
                                            .status = ConnectionState::revoked},
        .enabled = true,
        .eventAccess = CalendarEventAccessOut{.calendarRole = QString("writer"), .canCancel = true, .canCreate = true,
                                              .canEdit = false, .canRespond = true,
                                              .checkedAt = QString("2024-05-01T10:00:00Z"),
                                              .conferenceTypes = {"hangoutsMeet", "addOn"}, .state = "ready"},
        .id = 41,
        .isPrimary = true,
        .kind = CalendarKind::google,
        .lastError = std::nullopt,
        .lastSyncedAt = at("2024-05-01T10:00:00Z"),
        .name = "Ana (work)",
        .syncState = CalendarSyncState::needsReconsent,
        .writable = true,
    };
    EXPECT_EQ(sources[0], expectedSource);
    EXPECT_TRUE(sources[0].needsReconsent());
    EXPECT_TRUE(sources[0].isProviderCalendar());
    EXPECT_EQ(sources[0].connectionID(), 12);
    EXPECT_EQ(sources[0].connectionEmail(), QString("ana@work.example"));

    // Neither "caldav" nor "throttled" stops the decoding: the raw text stays readable through
    // rawValue(). A kind outside the named ones still counts as a provider calendar, although this
    // source has no connection id.
    EXPECT_EQ(sources[1].kind.rawValue(), "caldav");
    EXPECT_TRUE(sources[1].isProviderCalendar());
    EXPECT_FALSE(sources[1].isAvailable());
    EXPECT_EQ(sources[1].syncState.rawValue(), "throttled");
    EXPECT_FALSE(sources[1].connectionID());

    // The outer parentheses around the braced record are needed because the preprocessor would
    // otherwise split the macro arguments at the commas between its fields.
    EXPECT_EQ(SourceAdded::decode(f["source_added"]),
              (SourceAdded{.error = QString("404 from feed"), .events = std::nullopt, .id = 43, .name = "Team feed",
                           .synced = false}));
    EXPECT_EQ(CalendarSyncResult::decode(f["sync_result"]),
              (CalendarSyncResult{.events = 120, .queued = false, .synced = std::nullopt}));
    // The second mirror leaves out hasEvent and retiring, so it expects the member defaults for
    // both. Its state text "retiring" therefore does not set the flag of the same name.
    EXPECT_EQ(LegacyMirrorPreview::decode(f["mirror_preview"]),
              (LegacyMirrorPreview{.mirrors = {{.calendarName = "Work", .hasEvent = true, .retiring = false,
                                                .sourceID = 41, .state = "mirrored"},
                                               {.calendarName = "Home", .sourceID = 44, .state = "retiring"}}}));
}

TEST(CalendarRecordsTest, DefaultsDifferPerRecord)
{
    const ConnectionOut empty = decodeWire<ConnectionOut>("{}");
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(empty.status, ConnectionState::active);
    EXPECT_EQ(empty.providerLabel, QString());
    // All six predicates share one expectation, so a failure here says that one of them was true
    // but not which.
    EXPECT_FALSE(empty.isDiscovering() || empty.discoveryFailed() || empty.needsReconsent() || empty.canManageEvents()
                 || empty.canWriteCalendars() || empty.canReadCalendars());

    // A null label is replaced by a name derived from the provider, but an empty string counts as
    // given and stays empty. The derived name capitalises each word, lowercases the rest and keeps
    // the white space: "mS", a tab, "gRAPH", two spaces and "x" become "Ms", the same tab,
    // "Graph", the same two spaces and "X".
    EXPECT_EQ(decodeWire<ConnectionOut>(R"({"provider":"google","provider_label":null})").providerLabel, "Google");
    EXPECT_EQ(decodeWire<ConnectionOut>(R"({"provider":"google","provider_label":""})").providerLabel, QString());
    EXPECT_EQ(decodeWire<ConnectionOut>(R"({"provider":"mS\tgRAPH  x"})").providerLabel, "Ms\tGraph  X");
    // Text that is no date leaves connectedAt empty instead of failing the record.
    EXPECT_FALSE(decodeWire<ConnectionOut>(R"({"connected_at":"March"})").connectedAt);

    // The nested reference has an empty status by default, whereas a full connection without a
    // status is active.
    EXPECT_EQ(decodeWire<CalendarConnectionRef>("{}").status.rawValue(), QString());

    const CalendarSourceOut source = decodeWire<CalendarSourceOut>("{}");
    EXPECT_EQ(source.kind, CalendarKind::ics);
    EXPECT_FALSE(source.isProviderCalendar());
    EXPECT_EQ(source.syncState, CalendarSyncState::ok);
    EXPECT_TRUE(source.isAvailable());

    const CalendarSyncResult onlySynced = decodeWire<CalendarSyncResult>(R"({"synced":false})");
    // Comparing with false, rather than using EXPECT_FALSE, makes the test fail if the key was
    // dropped, since an empty optional is not equal to false.
    EXPECT_EQ(onlySynced.synced, false);
    EXPECT_FALSE(onlySynced.queued);
    EXPECT_FALSE(onlySynced.events);
    EXPECT_EQ(decodeWire<CalendarSyncResult>("{}"), CalendarSyncResult{});
    EXPECT_TRUE(decodeWire<LegacyMirrorPreview>(R"({"mirrors":null})").mirrors.empty());
}

TEST(CalendarRecordsTest, WrongKindsFailTheWholeList)
{
    // Indexes in a path count from zero: "calendar_read" at 0 is fine and the number at 1 is
    // reported. Values are not converted between kinds, so "yes" is no boolean, 1.25 no integer
    // and "41" no number.
    EXPECT_EQ(failurePath<ConnectionOut>(R"({"capabilities":["calendar_read",1]})"), "capabilities[1]");
    EXPECT_EQ(failurePath<ConnectionOut>(R"({"provider_label":3})"), "provider_label");
    EXPECT_EQ(failurePath<ConnectionOut>(R"({"discovery_state":{}})"), "discovery_state");
    EXPECT_EQ(failurePath<CalendarSourceOut>(R"({"event_access":{"can_edit":"yes"}})"), "event_access.can_edit");
    EXPECT_EQ(failurePath<CalendarSourceOut>(R"({"connection":{"id":1.25}})"), "connection.id");
    EXPECT_EQ(failurePath<LegacyMirrorPreview>(R"({"mirrors":[{"source_id":"41"}]})"), "mirrors[0].source_id");

    try {
        decodeWireList<CalendarSourceOut>(R"([{"id":1},{"event_access":{"can_edit":"yes"}}])");
        // Without this line the test would pass silently when the list decodes, as nothing in the
        // catch block would run. The good first element does not rescue the list, and the path
        // starts with the index of the bad one.
        ADD_FAILURE() << "the list decoded";
    } catch (const JsonError &e) {
        EXPECT_EQ(e.keyPath, "[1].event_access.can_edit");
    }
}
