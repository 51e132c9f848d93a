/*
 * Decodes tasks, task lists, daily plans, work sessions and the replies to task actions, then
 * checks the cache form of a session, equality, hashing and the handling of task notes. One
 * constant session serves both as the expected fixture value and as the input of the cache test.
 * Inline tables cover the fallback of update times, the key paths of wrong kinds and notes in many
 * spellings. Records that compare equal are also expected to hash alike, and several tests check
 * the two together.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/DailyPlanOut.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

namespace {

// Used by two tests: the fixture's task must contain exactly this session, and the cache form must
// read back to it, so an edit here affects both. It is built before main runs, so a date that at()
// can't parse would throw before any test starts. releasedByCompletionAt is kept as text, which is
// why "yesterday-ish" is a valid value for it.
const WorkSessionOut kFixtureSession{
    .calendarBlock = WorkSessionBlockOut{.availability = "busy", .enabled = true, .reason = "legacy_mirror_pending",
                                         .sourceID = 12, .state = "paused", .title = "Focus", .visibility = "private"},
    .conflictOverrides = {"before_task_start", "session_overlap"},
    .createdAt = at("2024-05-01T09:00:00Z"),
    .endsAt = at("2024-05-02T10:30:00.000001Z"),
    .id = "5e8f0a2b-2222-4c3d-8e4f-000000000001",
    .providerMirror = WorkSessionMirrorOut{.occurrenceID = "occ-1"},
    .releasedByCompletionAt = QString("yesterday-ish"),
    .startsAt = at("2024-05-02T09:00:00Z"),
    .state = WorkSessionState::released,
    .taskID = "7d0c6a3e-1111-4a2b-9c3d-000000000001",
    .timeZone = "Europe/Berlin",
    .updatedAt = at("2024-05-02T17:30:00.123457Z"),
    .updatedAtRaw = "2024-05-02T17:30:00.1234567Z",
    .version = 3,
};

} // namespace

TEST(TaskRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture fixture("tasks-work-sessions.json");
    const TaskOut task = TaskOut::decode(fixture["task"]);
    // Fields expected to be unset are spelled out as std::nullopt where the fixture makes a point
    // of them. doneAt and updatedAt are rounded to the microsecond, .123457, while their raw texts
    // keep all nine digits.
    const TaskOut expected{
        .completionLifecycleSupported = true,
        .createdAt = at("2024-05-01T09:00:00Z"),
        .deferUntil = at("2024-05-03T06:00:00.5Z"),
        .detailMD = QString("## Plan\n\n- [ ] draft\n- [x] review *carefully*"),
        .done = true,
        .doneAt = at("2024-05-02T17:30:00.123457Z"),
        .doneAtRaw = "2024-05-02T17:30:00.123456789Z",
        .dueAt = std::nullopt,  // not a date
        .effortEstimateMinutes = 45,
        .id = "7d0c6a3e-1111-4a2b-9c3d-000000000001",
        .listID = 9007199254740993LL,
        .meetingID = QString("m-1"),
        .meetingStartedAt = std::nullopt,
        .meetingTitle = QString("Weekly"),
        .meetingTopic = std::nullopt,
        .noteID = QString("n-1"),
        .noteTitle = QString(""),
        .parentID = std::nullopt,
        .priority = 2,
        .recurrence = QString("FREQ=WEEKLY;BYDAY=MO"),
        .sortOrder = -3,
        .spawnedTaskID = QString("7d0c6a3e-1111-4a2b-9c3d-000000000002"),
        .tags = {"work", QString::fromUtf8("Grüße")},
        .title = "Write the report",
        .todaySortOrder = 1,
        .updatedAt = at("2024-05-02T17:30:00.123457Z"),
        .updatedAtRaw = "2024-05-02T17:30:00.123456789Z",
        .workSessionChanges = {kFixtureSession},
        .workSessionRestoreSkipped = 1,
    };
    EXPECT_EQ(task, expected);
    EXPECT_EQ(task.listID, 9007199254740993LL);  // above 2^53, exact
    EXPECT_TRUE(task.noteTitle.has_value());     // a present empty text stays present

    const auto lists = fixture["task_lists"].list<TaskListOut>(&TaskListOut::decode);
    // Stops the test here if the count is wrong, since the next checks index both entries.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (TaskListOut{.color = QString("teal"), .icon = "tray", .id = 1, .name = "Inbox", .openCount = 4,
                                     .systemKey = QString("inbox")}));
    // INT64_MAX is the largest id a signed 64-bit field can hold, so this checks the upper end of
    // the range. The second list also has no color or system key, and both must stay unset.
    EXPECT_EQ(lists[1], (TaskListOut{.icon = "star", .id = INT64_MAX, .name = "Side", .sortOrder = 2}));

    // The second task is expected to be all defaults: an empty entry keeps its place in the list.
    EXPECT_EQ(PromoteResult::decode(fixture["promote"]),
              (PromoteResult{.created = 2, .found = 3, .skipped = 1, .taskIds = {"t-1", "t-2"},
                             .tasks = {{.id = "t-1", .title = "One"}, {}}}));
    EXPECT_EQ(ReorderResult::decode(fixture["reorder"]), (ReorderResult{.skipped = std::nullopt, .updated = 4}));

    const DailyPlanOut plan = DailyPlanOut::decode(fixture["plan"]);
    EXPECT_EQ(plan.day, "2024-05-02");
    EXPECT_EQ(plan.startsAt, at("2024-05-02T06:00:00Z"));
    EXPECT_EQ(plan.endsAt, at("2024-05-02T16:00:00Z"));
    ASSERT_EQ(plan.sessions.size(), 1u);
    EXPECT_EQ(plan.sessions[0].state.rawValue(), "paused_by_user");  // unknown value kept
    ASSERT_EQ(plan.tasks.size(), 1u);
    EXPECT_EQ(plan.tasks[0].updatedAt, at("2024-05-01T09:00:00Z"));
}

TEST(TaskRecordsTest, EmptyObjectsTakeTheDefaults)
{
    const TaskOut task = decodeWire<TaskOut>("{}");
    EXPECT_EQ(task, TaskOut{});
    // Equality with TaskOut{} holds whatever the defaults are, so the dates are also compared with
    // the distant past directly.
    EXPECT_EQ(task.createdAt, Date::distantPast());
    EXPECT_EQ(task.updatedAt, Date::distantPast());
    EXPECT_FALSE(task.doneAt);
    EXPECT_EQ(decodeWire<TaskListOut>("{}"), TaskListOut{});
    EXPECT_EQ(decodeWire<WorkSessionOut>("{}"), WorkSessionOut{});
    // A session that names no state has empty raw text, not one of the named states.
    EXPECT_EQ(decodeWire<WorkSessionOut>("{}").state.rawValue(), "");
    EXPECT_EQ(decodeWire<DailyPlanOut>("{}"), DailyPlanOut{});
    EXPECT_EQ(decodeWire<ReorderResult>(R"({"skipped":null})"), ReorderResult{});
}

// A task's update time falls back to its creation time; a work session's does not.
TEST(TaskRecordsTest, UpdateTimeFallsBackToCreationOnlyForTasks)
{
    struct Case {
        const char *json;
        const char *updatedAt;  // nullptr: the distant past
        const char *raw;
    };
    // The raw text is never filled from the creation time. With "soon" as the update time, the
    // date falls back to 09:00 but the raw text stays "soon"; with null or no key, the text is
    // empty. A readable update time is used even if the creation time is not readable, and if
    // neither can be read the date is the distant past.
    const Case cases[] = {
        {R"({"created_at":"2024-05-01T09:00:00Z"})", "2024-05-01T09:00:00Z", ""},
        {R"({"created_at":"2024-05-01T09:00:00Z","updated_at":"soon"})", "2024-05-01T09:00:00Z", "soon"},
        {R"({"created_at":"2024-05-01T09:00:00Z","updated_at":null})", "2024-05-01T09:00:00Z", ""},
        {R"({"created_at":"x","updated_at":"2024-05-01T10:00:00Z"})", "2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
        {R"({"updated_at":"soon"})", nullptr, "soon"},
    };
    for (const Case &c : cases) {
        const TaskOut task = decodeWire<TaskOut>(c.json);
        // at() needs real text, so the null pointer that marks the last row is tested before the
        // call.
        EXPECT_EQ(task.updatedAt, c.updatedAt ? at(c.updatedAt) : Date::distantPast()) << c.json;
        EXPECT_EQ(task.updatedAtRaw, c.raw) << c.json;
    }
    // The same input that gives a task an update time of 09:00 leaves a session at the distant
    // past.
    const WorkSessionOut session = decodeWire<WorkSessionOut>(R"({"created_at":"2024-05-01T09:00:00Z"})");
    EXPECT_EQ(session.updatedAt, Date::distantPast());

    // A completion time has no fallback: text that can't be read leaves the date unset, and the
    // raw text is all that remains of it.
    const TaskOut unreadableDone = decodeWire<TaskOut>(R"({"done_at":"later"})");
    EXPECT_FALSE(unreadableDone.doneAt);
    EXPECT_EQ(unreadableDone.doneAtRaw, "later");

    // Null for a number or an optional date counts as an absent key, so the result equals a
    // default task.
    const TaskOut nulls = decodeWire<TaskOut>(
        R"({"effort_estimate_minutes":null,"list_id":null,"priority":null,"today_sort_order":null,"done_at":null})");
    EXPECT_EQ(nulls, TaskOut{});
    EXPECT_EQ(decodeWire<TaskOut>(R"({"effort_estimate_minutes":0})").effortEstimateMinutes, 0);
}

TEST(TaskRecordsTest, WrongKindsFailWithTheKeyPath)
{
    // The empty first session decodes, so the failure lies in the second one, and the path says
    // index 1.
    EXPECT_EQ(failurePath<TaskOut>(R"({"work_session_changes":[{},{"version":"3"}]})"), "work_session_changes[1].version");
    EXPECT_EQ(failurePath<TaskOut>(R"({"tags":["a",2]})"), "tags[1]");
    EXPECT_EQ(failurePath<TaskOut>(R"({"tags":"a"})"), "tags");
    EXPECT_EQ(failurePath<TaskOut>(R"({"done":"true"})"), "done");
    EXPECT_EQ(failurePath<TaskOut>(R"({"created_at":5})"), "created_at");
    EXPECT_EQ(failurePath<TaskOut>(R"({"priority":1.5})"), "priority");
    EXPECT_EQ(failurePath<TaskOut>(R"({"id":7})"), "id");
    // The root itself has the wrong kind. No key had been entered, so the path is empty.
    EXPECT_EQ(failurePath<TaskOut>(R"([])"), "");
    EXPECT_EQ(failurePath<WorkSessionOut>(R"({"calendar_block":{"enabled":1}})"), "calendar_block.enabled");
    EXPECT_EQ(failurePath<WorkSessionOut>(R"({"provider_mirror":[]})"), "provider_mirror");
    EXPECT_EQ(failurePath<WorkSessionOut>(R"({"state":3})"), "state");
    EXPECT_EQ(failurePath<PromoteResult>(R"({"tasks":[{"title":false}]})"), "tasks[0].title");
    // The path grows through each nested record, here from plan to task to session, so the
    // innermost key can be found without knowing which decoder failed.
    EXPECT_EQ(failurePath<DailyPlanOut>(R"({"tasks":[{"work_session_changes":[{"ends_at":1}]}]})"),
              "tasks[0].work_session_changes[0].ends_at");
    // A number is not accepted as a boolean, and one bad task makes the whole list throw.
    EXPECT_THROW(decodeWireList<TaskOut>(R"([{}, {"done":0}])"), JsonError);
}

TEST(TaskRecordsTest, WorkSessionCacheFormReadsBack)
{
    const QByteArray written = kFixtureSession.cacheJsonData();
    const auto json = nlohmann::ordered_json::parse(written.toStdString());
    // Dates without a raw text are written with six fractional digits. That is enough to keep the
    // single microsecond in ends_at, which the equality check below depends on.
    EXPECT_EQ(json["starts_at"], "2024-05-02T09:00:00.000000Z");
    EXPECT_EQ(json["ends_at"], "2024-05-02T10:30:00.000001Z");
    EXPECT_EQ(json["created_at"], "2024-05-01T09:00:00.000000Z");
    EXPECT_EQ(json["updated_at"], "2024-05-02T17:30:00.1234567Z");  // raw, not re-formatted
    EXPECT_EQ(json["released_by_completion_at"], "yesterday-ish");
    EXPECT_EQ(json["calendar_block"].size(), 7u);
    // Equality covers updatedAtRaw too, so this holds only because the seventh fractional digit
    // was written back unchanged.
    EXPECT_EQ(decodeWire<WorkSessionOut>(written), kFixtureSession);

    // Without block, mirror and release time: the ten members that are always written. An
    // unknown state and an unreadable update time go through unchanged.
    WorkSessionOut bare = decodeWire<WorkSessionOut>(R"({"id":"s","state":"snoozed","updated_at":"soon"})");
    const auto bareJson = nlohmann::ordered_json::parse(bare.cacheJsonData().toStdString());
    // ordered_json keeps the members in the order they were written, so this compares the order as
    // well as the set of keys. The block, the mirror and the release time must be left out, not
    // written as null.
    std::vector<std::string> keys;
    for (const auto &item : bareJson.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "task_id", "starts_at", "ends_at", "time_zone", "state", "version",
                                              "conflict_overrides", "created_at", "updated_at"}));
    // An empty list of overrides is still written, as [].
    EXPECT_EQ(bareJson["conflict_overrides"], nlohmann::ordered_json::array());
    const WorkSessionOut back = decodeWire<WorkSessionOut>(bare.cacheJsonData());
    // The start, end and creation times were never sent, so they hold the distant past. They are
    // written as dates all the same, and have to parse back to exactly that value.
    EXPECT_EQ(back, bare);
    EXPECT_EQ(back.state.rawValue(), "snoozed");
    EXPECT_EQ(back.updatedAtRaw, "soon");
    EXPECT_EQ(back.startsAt, Date::distantPast());

    // 64-bit versions stay exact through the cache.
    bare.version = 9007199254740993LL;
    EXPECT_EQ(decodeWire<WorkSessionOut>(bare.cacheJsonData()).version, 9007199254740993LL);
}

TEST(TaskRecordsTest, EqualityCoversRawTextsAndIdentity)
{
    // Both texts name the same instant but are spelled differently, with and without milliseconds.
    TaskOut a = decodeWire<TaskOut>(R"({"id":"t","updated_at":"2024-05-01T10:00:00Z"})");
    TaskOut b = decodeWire<TaskOut>(R"({"id":"t","updated_at":"2024-05-01T10:00:00.000Z"})");
    EXPECT_EQ(a.updatedAt, b.updatedAt);
    // The dates agree but the raw texts don't, so the records differ. Copying the text across, as
    // done next, is enough to make them equal.
    EXPECT_NE(a, b);
    b.updatedAtRaw = a.updatedAtRaw;
    EXPECT_EQ(a, b);
    EXPECT_EQ(wireHash(a), wireHash(b));
    // One title ends in e followed by a combining accent, the other in the single character
    // U+00E9. They display alike, and both equality and the hash must treat them as one.
    b.title = QString::fromUtf8("Cafe\u0301");
    a.title = QString::fromUtf8("Caf\u00e9");
    EXPECT_EQ(a, b);  // canonical equivalence
    EXPECT_EQ(wireHash(a), wireHash(b));
    // Nested records count towards equality, so adding even a default session makes the tasks
    // differ.
    b.workSessionChanges.push_back({});
    EXPECT_NE(a, b);
    EXPECT_EQ(decodeWire<TaskListOut>(R"({"id":42})").identity(), 42);
}

// Notes come in with their escapes resolved and their non-ASCII kept, and a task read from the
// service equals one written here with the same text, hash included.
TEST(TaskRecordsTest, NotesReadAsTheTextSentAndMatchALocallyWrittenTask)
{
    struct Case {
        const char *json;
        QString text;
    };
    // The third row uses raw UTF-8 bytes instead of JSON escapes. Its literal is split after \x9f
    // because the following e is a hex digit and would otherwise be taken into the escape. Empty
    // text and null both expect an empty QString.
    const Case cases[] = {
        {R"("line\n\"quoted\" back\\slash \/ tab\t")", QStringLiteral("line\n\"quoted\" back\\slash / tab\t")},
        {R"("caf\u00e9 \ud83d\ude80 \u2014")", QString::fromUtf8("caf\u00e9 \U0001F680 \u2014")},
        {"\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x9cja\xe2\x80\x9d \xf0\x9f\x9a\x80\"", QString::fromUtf8("Gr\u00fc\u00dfe \u201cja\u201d \U0001F680")},
        {"\"Cafe\xcc\x81\"", QString::fromUtf8("Cafe\u0301")},
        {R"("")", QString()},
        {"null", QString()},
    };
    for (const Case &c : cases) {
        // The value is inserted without adding quotes, so a row can supply null as well as a
        // string.
        const TaskOut decoded = decodeWire<TaskOut>(QByteArray(R"({"id":"t","detail_md":)") + c.json + "}");
        EXPECT_EQ(decoded.detailMD.toString(), c.text) << c.json;
        EXPECT_TRUE(decoded.detailMD == c.text) << c.json;
        // Built from a QString rather than from JSON, so the comparison below sets text that came
        // through the decoder against text assigned in code.
        TaskOut local;
        local.id = QStringLiteral("t");
        local.detailMD = c.text;
        EXPECT_EQ(decoded, local) << c.json;
        // Equal records have to hash alike, or a hashed container could hold the same task twice
        // or fail to find it.
        EXPECT_EQ(wireHash(decoded), wireHash(local)) << c.json;
    }

    // Composed and decomposed notes are one text, as every other text of a record: a task read
    // in one form equals one written here in the other.
    struct Pair {
        const char *sent;  // UTF-8 as the service sends it
        const char *written;
        bool same;
    };
    // The bytes c3 a9 are the composed form of U+00E9. The third row swaps the acute accent for a
    // grave one, U+0300, so the texts really differ; the last two lack the accent or add a
    // character.
    const Pair pairs[] = {
        {"Caf\xc3\xa9", "Cafe\u0301", true},
        {"\xc3\x85ngstr\xc3\xb6m \xe2\x80\x94 ok", "A\u030angstro\u0308m \u2014 ok", true},
        {"Caf\xc3\xa9", "Cafe\u0300", false},
        {"Caf\xc3\xa9", "Cafe", false},
        {"Caf\xc3\xa9", "Caf\u00e9!", false},
    };
    for (const Pair &p : pairs) {
        // Here the quotes are added around the bytes, as each row is bare text, unlike the table
        // above.
        const TaskOut sent = decodeWire<TaskOut>(QByteArray(R"({"detail_md":")") + p.sent + "\"}");
        TaskOut written;
        written.detailMD = QString::fromUtf8(p.written);
        EXPECT_EQ(sent == written, p.same) << p.written;
        // Hashes are compared only for equal pairs, because unequal records may share a hash.
        if (p.same) {
            EXPECT_EQ(wireHash(sent), wireHash(written)) << p.written;
            // Record equality accepts both forms, but comparing the notes with a QString does not.
            // A row marked as the same text must therefore use two different spellings, or this
            // check fails.
            EXPECT_FALSE(sent.detailMD == written.detailMD.toString()) << p.written;  // as a text: exact
        }
    }
}

// Notes that are no UTF-8, or escape half a surrogate pair, refuse the whole document at the
// parse, as before; an escaped NUL is a character of the text like any other.
TEST(TaskRecordsTest, NotesThatAreNoTextRefuseTheDocument)
{
    struct Case {
        const char *value;
        const char *reason;
    };
    // The two reasons separate the two layers: bytes that aren't UTF-8, and escapes that are plain
    // ASCII but leave half of a surrogate pair alone. In the last row a high half is followed by
    // another high half, which doesn't complete a pair. The space after \xff in the first row
    // keeps the b out of the hex escape.
    const Case cases[] = {
        {"\"a\xff b\"", "The input is not valid UTF-8"},
        {"\"a\xc3\"", "The input is not valid UTF-8"},          // cut short
        {"\"\xc0\xaf\"", "The input is not valid UTF-8"},       // overlong
        {"\"\xed\xa0\x80\"", "The input is not valid UTF-8"},   // an encoded surrogate
        {"\"\xf4\x90\x80\x80\"", "The input is not valid UTF-8"},  // above U+10FFFF
        {R"("\ud800")", "Problem while parsing a string"},
        {R"("x\udc00y")", "Problem while parsing a string"},
        {R"("\ud83dz")", "Problem while parsing a string"},
        {R"("\ud800\ud800")", "Problem while parsing a string"},
    };
    for (const Case &c : cases) {
        const QByteArray json = QByteArray(R"({"id":"t","detail_md":)") + c.value + "}";
        // Written out instead of using failurePath because the reason is checked as well as the
        // path. Decoding without an exception has to be reported explicitly, or such a row would
        // pass unnoticed.
        try {
            decodeWire<TaskOut>(json);
            ADD_FAILURE() << "decoded " << c.value;
        } catch (const JsonError &e) {
            // The parse fails before any field is read, so the path is empty and doesn't name
            // detail_md.
            EXPECT_EQ(e.keyPath, QString()) << c.value;
            EXPECT_EQ(e.reason, QString::fromUtf8(c.reason)) << c.value;
        }
    }

    const TaskOut nul = decodeWire<TaskOut>(R"({"detail_md":"a\u0000b"})");
    EXPECT_EQ(nul.detailMD.toString(), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}
