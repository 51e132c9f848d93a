// The upcoming event record: its JSON form read leniently and written back, the identity key in
// its four forms (they name stored files, so they are compared byte for byte), equality, the
// join link and the availability-marker rules, and the series choices.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The document is a named local, so it is still alive while decode works on its root. Whatever the
// parsing or the decoding throws passes straight through to the caller, which the test for a
// non-object root depends on.
UpcomingEvent readEvent(const char *json)
{
    const JsonDocument document{QByteArray(json)};
    return UpcomingEvent::decode(document.root());
}

// Written in lower case on purpose: the expected keys are upper case, so a key that merely copied
// its input text would fail.
const char *kEventOccurrence = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";

} // namespace

TEST(UpcomingEvent, EmptyObjectReadsDefaultsAndLegacyKey)
{
    const UpcomingEvent e = readEvent("{}");
    EXPECT_TRUE(e.uid.isEmpty());
    EXPECT_EQ(e.startsAt, Date::distantPast());
    EXPECT_EQ(e.endsAt, Date::distantFuture());
    EXPECT_TRUE(e.attendees.isEmpty());
    EXPECT_FALSE(e.isAllDay);
    EXPECT_FALSE(e.cacheID || e.occurrenceID || e.sourceID || e.organizer || e.location);
    // With no source the key begins with the word "legacy", and the empty uid leaves two bars side
    // by side. The last part is the default start, distantPast, as Unix seconds with one decimal.
    EXPECT_EQ(e.id(), QStringLiteral("legacy||-62135769600.0"));
    // Leniency covers the members, not the root: a root that is no object throws and does not give
    // a default event.
    EXPECT_THROW(readEvent("[]"), JsonError);
}

// id() takes the first form that applies: the desktop event's own ID, the occurrence, the cache
// ID, then source, uid and start. Each event below is a copy of an earlier one with little
// changed, so a wrong key points at the step that went wrong.
TEST(UpcomingEvent, IdentityKeysAreByteExact)
{
    struct Case {
        const char *name;
        UpcomingEvent event;
        QString key;
    };
    UpcomingEvent desktop;
    desktop.localEventID = QStringLiteral("E1");
    // A whole number of seconds must still print a decimal, "90.0", while 90.5 prints as "90.5". A
    // number format that drops ".0" would change the keys and so the names of stored files.
    desktop.startsAt = Date::fromUnixSeconds(90);
    desktop.cacheID = 5;
    desktop.occurrenceID = QUuid(QString::fromLatin1(kEventOccurrence));
    UpcomingEvent occurrence = desktop;
    occurrence.localEventID.reset();
    UpcomingEvent conflict = occurrence;
    conflict.identityResolution = QStringLiteral("conflict");
    conflict.sourceID = 12;
    conflict.cacheID = 345;
    // Differs from the previous event by one capital letter. The occurrence is passed over for the
    // exact text "conflict" alone, so this one keeps its occurrence key although cache and source
    // IDs are present.
    UpcomingEvent capitalConflict = conflict;
    capitalConflict.identityResolution = QStringLiteral("Conflict");
    // The cache form needs only the cache ID; "legacy" stands in the place of the absent source.
    UpcomingEvent cacheNoSource = conflict;
    cacheNoSource.sourceID.reset();
    UpcomingEvent legacy;
    legacy.uid = QStringLiteral("abc@host");
    legacy.startsAt = Date::fromUnixSeconds(90.5);
    UpcomingEvent sourced = legacy;
    // A source ID replaces "legacy" at the front, and both the source and a start before 1970 keep
    // their minus signs.
    sourced.sourceID = -7;
    sourced.startsAt = Date::fromUnixSeconds(-90);
    const std::vector<Case> cases{
        {"desktop wins over occurrence and cache", desktop, QStringLiteral("mac:E1:90.0")},
        {"occurrence upper-case", occurrence, QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")},
        {"conflict falls to cache", conflict, QStringLiteral("cache:12:345")},
        {"only lower-case conflict counts", capitalConflict, QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")},
        {"cache without source", cacheNoSource, QStringLiteral("cache:legacy:345")},
        {"legacy with fraction", legacy, QStringLiteral("legacy|abc@host|90.5")},
        {"negative source and start", sourced, QStringLiteral("-7|abc@host|-90.0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.event.id(), c.key) << c.name;
}

TEST(UpcomingEvent, MembersReadLenientlyAndWriteBack)
{
    // One input mixes good members with ill-typed ones. Each bad member falls back to its default
    // without throwing or touching its neighbours: the series ID stays unset and "yes" is not
    // true, while 2.0 is accepted as the whole number 2.
    const UpcomingEvent e = readEvent(R"({"uid":"u1","title":"Review","starts_at":"2026-03-04T10:00:00.750Z",
        "ends_at":"2026-03-04T11:00:00Z","attendees":[{"name":"x"}],"organizer":{"name":"  \tAda ","email":"a@x"},
        "id":7,"occurrence_id":"3F2504E0-4f89-11d3-9a0c-0305e82c3301","series_id":"not-a-uuid","source_id":2.0,
        "identity_resolution":"resolved","join_url":"https://zoom.us/j/1","my_response":"accepted","is_all_day":"yes"})");
    EXPECT_EQ(e.title, QStringLiteral("Review"));
    EXPECT_TRUE(e.attendees.isEmpty());   // an array of objects is no list of names
    // In the raw string \t is left for the JSON parser, so the name really holds a tab; white
    // space is trimmed at both ends.
    EXPECT_EQ(e.organizer, QStringLiteral("Ada"));
    EXPECT_EQ(e.cacheID, 7);
    EXPECT_EQ(e.sourceID, 2);
    EXPECT_TRUE(e.occurrenceID);
    EXPECT_FALSE(e.seriesID);
    EXPECT_FALSE(e.isAllDay);
    // Decoding the same text twice must give equal events, fraction of a second included. Without
    // this, the inequality expected after writing back would prove nothing.
    EXPECT_EQ(e, readEvent(R"({"uid":"u1","title":"Review","starts_at":"2026-03-04T10:00:00.750Z",
        "ends_at":"2026-03-04T11:00:00Z","attendees":[{"name":"x"}],"organizer":{"name":"  \tAda ","email":"a@x"},
        "id":7,"occurrence_id":"3F2504E0-4f89-11d3-9a0c-0305e82c3301","series_id":"not-a-uuid","source_id":2.0,
        "identity_resolution":"resolved","join_url":"https://zoom.us/j/1","my_response":"accepted","is_all_day":"yes"})"));

    const QByteArray written = e.encode();
    // The fraction is cut off, not rounded: 10:00:00.750 is written as 10:00:00, where rounding
    // would give 10:00:01.
    EXPECT_TRUE(written.contains(R"("starts_at":"2026-03-04T10:00:00Z")")) << written.constData();
    // The event holds one organizer text, so the e-mail address that came with the name is not
    // written back.
    EXPECT_TRUE(written.contains(R"("organizer":{"name":"Ada"})"));
    EXPECT_TRUE(written.contains(R"("occurrence_id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301")"));
    const JsonDocument back(written);
    const UpcomingEvent reread = UpcomingEvent::decode(back.root());
    EXPECT_NE(reread, e);   // the sub-second start is gone
    // Taking over just the reread start makes the two events equal, which proves that the start
    // was the sole loss.
    UpcomingEvent whole = e;
    whole.startsAt = reread.startsAt;
    EXPECT_EQ(reread, whole);
    UpcomingEvent desktop = whole;
    // The desktop's series key is not carried through the JSON form, so an event that has one does
    // not survive the round trip unchanged.
    desktop.localSeriesKey = QStringLiteral("cal:uid");
    EXPECT_NE(UpcomingEvent::decode(JsonDocument(desktop.encode()).root()), desktop);

    // The organizer must be an object. A blank name falls back to the address, but a name of the
    // wrong type gives no organizer at all, even with an address beside it.
    EXPECT_EQ(readEvent(R"({"organizer":"Ada"})").organizer, std::nullopt);
    EXPECT_EQ(readEvent(R"({"organizer":{"name":"  ","email":"a@x"}})").organizer, QStringLiteral("a@x"));
    EXPECT_EQ(readEvent(R"({"organizer":{"name":5,"email":"a@x"}})").organizer, std::nullopt);
    EXPECT_EQ(readEvent(R"({"attendees":["A","B"]})").attendees, QStringList({"A", "B"}));
}

TEST(UpcomingEvent, EqualityComparesTextsCanonically)
{
    UpcomingEvent a;
    // Both spellings show the same word from different code units, so a plain string comparison
    // would call them unequal. The plain "Cafe" below shows that accents still count.
    a.title = QString::fromUtf8("Caf\xc3\xa9");      // precomposed
    UpcomingEvent b;
    b.title = QString::fromUtf8("Cafe\xcc\x81");     // combining accent
    EXPECT_EQ(a, b);
    b.title = QStringLiteral("Cafe");
    EXPECT_NE(a, b);
}

TEST(UpcomingEvent, MarkersAndJoinLinks)
{
    // A keyword counts in either case and only as a whole word: "Vacation!" matches, "vacations"
    // does not, and hyphens serve as spaces. An all-day event is a marker whatever its title,
    // unless it has a recognised meeting link; an ordinary page or an http address is no such
    // link.
    struct Case {
        const char *title;
        bool allDay;
        const char *join;
        bool marker;
    };
    const Case cases[] = {
        {"WFH", false, nullptr, true},
        {"wfh - home", false, nullptr, true},
        {"Team PTO", false, nullptr, true},
        {"Vacation!", false, nullptr, true},
        {"Out of office: back Monday", false, nullptr, true},
        {"On annual leave (half day)", false, nullptr, true},
        {"Out-of-Office", false, nullptr, true},
        {"wfhx", false, nullptr, false},
        {"photo", false, nullptr, false},
        {"poo", false, nullptr, false},
        {"vacations", false, nullptr, false},
        {"Offsite", true, nullptr, true},
        {"Offsite", true, "https://example.com/page", true},
        {"Offsite", true, "https://zoom.us/j/123", false},
        {"Offsite", true, "http://zoom.us/j/123", true},
        {"Standup", false, nullptr, false},
    };
    for (const Case &c : cases) {
        UpcomingEvent e;
        e.title = QString::fromUtf8(c.title);
        e.isAllDay = c.allDay;
        if (c.join)
            e.rawJoinURL = QString::fromLatin1(c.join);
        EXPECT_EQ(e.isAvailabilityMarker(), c.marker) << c.title << " " << (c.join ? c.join : "");
    }
    UpcomingEvent e;
    e.rawJoinURL = QStringLiteral("see https://zoom.us/j/1");
    EXPECT_FALSE(e.joinURL());   // free text is no link
    e.rawJoinURL = QStringLiteral("https://zoom.us/j/1");
    EXPECT_EQ(e.joinURL(), QUrl(QStringLiteral("https://zoom.us/j/1")));
}

TEST(MeetingSeriesChoice, KeepsChoicesWithAMeeting)
{
    EXPECT_TRUE(MeetingSeriesChoice::meetingChoices("[]").empty());
    // A choice is dropped only if its event list is present and holds no real meeting: "b" is
    // empty and "c" has just a marker. An absent list ("a") and a null one ("e") say nothing about
    // the events, so those choices stay.
    const auto choices = MeetingSeriesChoice::meetingChoices(R"([
        {"id":"a","title":"No events"},
        {"id":"b","title":"Empty","calendar_events":[]},
        {"id":"c","title":"Markers","calendar_events":[{"title":"OOO"}]},
        {"id":"d","title":"Meeting","calendar_events":[{"title":"OOO"},{"title":"Sync"}]},
        {"id":"e","title":"Null","calendar_events":null}])");
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].id, QStringLiteral("a"));
    EXPECT_EQ(choices[1].id, QStringLiteral("d"));
    EXPECT_EQ(choices[2].id, QStringLiteral("e"));
    // Unlike the members of an event, the list is read strictly: a missing title, an event that is
    // no object or a root that is no array fails the whole call, not just the one entry.
    EXPECT_THROW(MeetingSeriesChoice::meetingChoices(R"([{"id":"a"}])"), JsonError);
    EXPECT_THROW(MeetingSeriesChoice::meetingChoices(R"([{"id":"a","title":"t","calendar_events":[1]}])"), JsonError);
    EXPECT_THROW(MeetingSeriesChoice::meetingChoices(R"({"id":"a"})"), JsonError);
}
