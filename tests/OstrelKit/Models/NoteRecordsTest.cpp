/*
 * Decodes notes, categories, revisions, backlinks and preparations from JSON and checks the few
 * values they derive, such as a display title or a backlink's id. The fixture test compares
 * complete records, and the inline cases cover defaults, nulls and wrong kinds by key path. The
 * last test follows a preparation through jsonData() and back, where the creation time is
 * deliberately not expected to survive unchanged. Dates are checked together with the raw text
 * they came from.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/BacklinkOut.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/RevisionOut.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(NoteRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture fixture("notes.json");
    const auto notes = fixture["notes"].list<NoteOut>(&NoteOut::decode);
    // An ASSERT, because the lines below index into the list and must not run if it is shorter.
    ASSERT_EQ(notes.size(), 2u);
    // Category ids are expected as "c-2", "c-1", so the order sent is kept and not sorted. The
    // update time shows the precision of dates: .123456789 in the raw text equals .123457 as a
    // date, rounded to the microsecond.
    EXPECT_EQ(notes[0], (NoteOut{.backlinkCount = 3,
                                 .bodyMD = QString("# Kickoff\n\n- [ ] agenda\n\n![img](upload://u/1.png)"),
                                 .categoryIds = {"c-2", "c-1"},
                                 .createdAt = at("2024-04-30T08:00:00Z"),
                                 .hasAttachments = true,
                                 .id = "0b7e5f3a-3333-4d4e-9f5a-000000000001",
                                 .locked = true,
                                 .meetingID = QString("m-1"),
                                 .pinned = true,
                                 .snippet = "Kickoff agenda",
                                 .tags = {"project", "q2"},
                                 .title = "Kickoff",
                                 .updatedAt = at("2024-05-01T10:00:00.123457Z"),
                                 .updatedAtRaw = "2024-05-01T10:00:00.123456789Z"}));
    // An empty body is present and empty, which is different from no body. Fields not named here
    // must have stayed at their defaults.
    EXPECT_EQ(notes[1], (NoteOut{.bodyMD = QString(""), .id = "n-2", .updatedAtRaw = "yesterday"}));
    // The comparison above would accept whatever default updatedAt happens to have; this pins it
    // to the distant past for text that is no date.
    EXPECT_EQ(notes[1].updatedAt, Date::distantPast());

    // The offset is applied to the date and kept in the text: 10:00 at +02:00 is 08:00 UTC.
    EXPECT_EQ(NoteCategoryOut::decode(fixture["category"]),
              (NoteCategoryOut{.createdAt = at("2024-01-01T00:00:00Z"), .deleted = true, .id = "c-1", .key = "work",
                               .name = "Work", .noteCount = 0, .updatedAt = at("2024-05-01T08:00:00Z"),
                               .updatedAtRaw = "2024-05-01T10:00:00+02:00"}));
    const RevisionOut revision = RevisionOut::decode(fixture["revision"]);
    // A count of 0 is a real value here, since a revision without chars leaves the field unset.
    EXPECT_EQ(revision, (RevisionOut{.bodyMD = QString("old body"), .chars = 0, .createdAt = at("2024-04-01T12:00:00.5Z"),
                                     .id = 9007199254740993LL, .noteLocked = true, .title = "Kickoff (draft)"}));
    EXPECT_EQ(revision.identity(), 9007199254740993LL);

    const BacklinkOut backlink = BacklinkOut::decode(fixture["backlink"]);
    EXPECT_EQ(backlink, (BacklinkOut{.position = 3, .snippet = "see [[Kickoff]]", .sourceID = "abc",
                                     .sourceKind = DocumentKind::note, .title = "Retro",
                                     .updatedAt = at("2024-05-02T09:00:00Z"), .updatedAtRaw = "2024-05-02T09:00:00Z"}));

    // The creation time, 07:00, and the initial version, 07:30:00.250, differ in this record. The
    // cache test below relies on that difference to tell which of them is written.
    EXPECT_EQ(PreparationOut::decode(fixture["preparation"]),
              (PreparationOut{.bodyMD = "Agenda:\n1. Intro", .createdAt = at("2024-05-01T07:00:00Z"), .hasContent = true,
                              .id = "p-1", .initialVersion = "2024-05-01T07:30:00.250Z", .occurrenceID = "occ-1",
                              .title = "Prep", .updatedAt = at("2024-05-01T08:00:00.123457Z"),
                              .updatedAtRaw = "2024-05-01T08:00:00.1234567Z"}));
}

TEST(NoteRecordsTest, EmptyObjectsAndNullsTakeTheDefaults)
{
    EXPECT_EQ(decodeWire<NoteOut>("{}"), NoteOut{});
    // A null body is unset, while the fixture's empty body is present.
    EXPECT_FALSE(decodeWire<NoteOut>(R"({"body_md":null})").bodyMD);
    EXPECT_EQ(decodeWire<NoteCategoryOut>("{}"), NoteCategoryOut{});
    EXPECT_EQ(decodeWire<RevisionOut>("{}"), RevisionOut{});
    EXPECT_FALSE(decodeWire<RevisionOut>("{}").chars);
    EXPECT_EQ(decodeWire<BacklinkOut>("{}"), BacklinkOut{});
    EXPECT_EQ(decodeWire<PreparationOut>("{}"), PreparationOut{});
}

TEST(NoteRecordsTest, WrongKindsFailWithTheKeyPath)
{
    EXPECT_EQ(failurePath<NoteOut>(R"({"locked":"yes"})"), "locked");
    // A null is accepted as the value of a key, where it means the default, but not as an element
    // of a text list.
    EXPECT_EQ(failurePath<NoteOut>(R"({"category_ids":[null]})"), "category_ids[0]");
    EXPECT_EQ(failurePath<NoteOut>(R"({"body_md":false})"), "body_md");
    EXPECT_EQ(failurePath<NoteCategoryOut>(R"({"note_count":"3"})"), "note_count");
    // A number with a fraction is refused for an integer field rather than cut to 1.
    EXPECT_EQ(failurePath<RevisionOut>(R"({"id":1.25})"), "id");
    EXPECT_EQ(failurePath<BacklinkOut>(R"({"source_kind":1})"), "source_kind");
    EXPECT_EQ(failurePath<PreparationOut>(R"({"has_content":"true"})"), "has_content");
    // One bad element fails the whole list; the good entry before it is not returned.
    EXPECT_THROW(decodeWireList<NoteOut>(R"([{"id":"a"},{"locked":"yes"}])"), JsonError);
}

TEST(NoteRecordsTest, DisplayTitleAndBacklinkIdentity)
{
    // Only a truly empty title is replaced. A single space is not trimmed and is shown as it is.
    EXPECT_EQ(decodeWire<NoteOut>(R"({"title":""})").displayTitle(), "Untitled");
    EXPECT_EQ(decodeWire<NoteOut>(R"({"title":" "})").displayTitle(), " ");
    EXPECT_EQ(decodeWire<NoteOut>(R"({"title":"Plan"})").displayTitle(), "Plan");

    // The id is kind, slash, source id, hash sign, position. An absent kind leaves its part empty,
    // giving "/abc#3", and a negative position keeps its sign.
    EXPECT_EQ(decodeWire<BacklinkOut>(R"({"source_kind":"note","source_id":"abc","position":3})").id(), "note/abc#3");
    EXPECT_EQ(decodeWire<BacklinkOut>(R"({"source_id":"abc","position":3})").id(), "/abc#3");
    EXPECT_EQ(decodeWire<BacklinkOut>(R"({"source_kind":"note","source_id":"abc","position":-2})").id(), "note/abc#-2");
    const BacklinkOut unknown = decodeWire<BacklinkOut>(R"({"source_kind":"whiteboard"})");
    EXPECT_EQ(unknown.sourceKind.rawValue(), "whiteboard");
    EXPECT_FALSE(unknown.sourceKind.isKnown());
}

TEST(NoteRecordsTest, PreparationCacheFormKeepsRawTextsAndReadsBack)
{
    const ModelFixture fixture("notes.json");
    const PreparationOut preparation = PreparationOut::decode(fixture["preparation"]);
    const auto json = nlohmann::ordered_json::parse(preparation.jsonData().toStdString());
    // The record has nine fields but eight members are written, because updatedAt and updatedAtRaw
    // share updated_at.
    EXPECT_EQ(json.size(), 8u);
    // created_at carries the initial version's text, 07:30:00.250, and not the record's own
    // creation time of 07:00.
    EXPECT_EQ(json["created_at"], "2024-05-01T07:30:00.250Z");
    EXPECT_EQ(json["initial_version"], "2024-05-01T07:30:00.250Z");
    EXPECT_EQ(json["updated_at"], "2024-05-01T08:00:00.1234567Z");
    EXPECT_EQ(json["has_content"], true);

    // The record read back therefore can't equal the one written. Its creation time moves from
    // 07:00 to 07:30:00.25, and everything else must match.
    PreparationOut expected = preparation;
    expected.createdAt = at("2024-05-01T07:30:00.25Z");  // created at its initial version's time
    EXPECT_EQ(decodeWire<PreparationOut>(preparation.jsonData()), expected);

    // With no initial version there is no creation text to write, so the time reads back as the
    // distant past and the original 07:00 is lost.
    PreparationOut noVersion = preparation;
    noVersion.initialVersion.clear();
    EXPECT_EQ(decodeWire<PreparationOut>(noVersion.jsonData()).createdAt, Date::distantPast());
}
