/*
 * Exercises the queue of pending sync operations through GoogleTest: how a `SyncOp` is stored and
 * read back, how its ids are remapped, how promotions are pruned, how it appears in logs and how a
 * new op is folded into the queue. `everyCase()` supplies the sample ops for the round-trip and
 * logging tests, while the other tests build their own small queues. Expected results are mostly
 * compared with `SyncOp` equality, which covers the raw bytes of the JSON fields, so member order
 * matters unless a test decodes the fields first. The tests share only constant helpers and no
 * mutable state, so they can run in any order.
 */
#include "OstrelKit/Sync/SyncOp.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include <gtest/gtest.h>

using namespace ostrel;
using Ops = std::vector<SyncOp>;

namespace {

// The text is copied without being parsed, so an op holds exactly these bytes, spacing and member
// order included.
QByteArray fields(const char *json)
{
    return QByteArray(json);
}

// One op of every case, with optionals both present and absent somewhere.
Ops everyCase()
{
    // The first asset has a text with quotes and a newline, which forces escaping in the stored
    // JSON. The second has no text, so an absent optional inside a nested list is covered too.
    SyncOp::ImportMutation import{QStringLiteral("s"), QStringLiteral("b1"),
                                  {{QStringLiteral("a1"), QStringLiteral("x.png"), QStringLiteral("image"),
                                    QStringLiteral("image/png"), QStringLiteral("text \"quoted\"\n")},
                                   {QStringLiteral("a2"), QStringLiteral("y.pdf"), QStringLiteral("pdf"),
                                    QStringLiteral("application/pdf"), std::nullopt}},
                                  QStringLiteral("op1"), fields("{\"a\":1}"), QStringLiteral("ab")};
    // Position matters for the second entry: the logging test reads the content import as
    // `everyCase()[1]`. New rows are best added further down, and a new kind needs a row here or
    // the kind count in the round-trip test no longer matches.
    return {
        SyncOp::InvitationEmail{QStringLiteral("s"), QStringLiteral("CODE"), QStringLiteral("a@b.c"), QStringLiteral("r1")},
        SyncOp::ContentImport{import},
        SyncOp::CalendarEvent{{QStringLiteral("s"), QStringLiteral("op2"), fields("{}"), true}},
        SyncOp::WorkSession{{QStringLiteral("s"), QStringLiteral("w"), QStringLiteral("t"), QStringLiteral("op3"), 7, fields("{}")}},
        SyncOp::WorkSession{{QStringLiteral("s"), QStringLiteral("w"), QStringLiteral("t"), QStringLiteral("w"), std::nullopt, fields("{}")}},
        SyncOp::NoteCategoryCreate{QStringLiteral("c"), QStringLiteral("Work / home")},
        SyncOp::NoteCategoryChange{QStringLiteral("c"), fields("{\"name\":\"x\"}")},
        SyncOp::NoteCategorize{QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("k"), true},
        SyncOp::PreparationCreate{QStringLiteral("p"), QStringLiteral("o"), QStringLiteral("# Agenda\t\u00e9")},
        SyncOp::MeetingChange{QStringLiteral("m"), fields("{\"action\":\"title\"}")},
        SyncOp::NoteCreate{QStringLiteral("n")},
        SyncOp::NotePatch{QStringLiteral("n"), fields("{\"title\":\"T\"}")},
        SyncOp::NoteArchive{QStringLiteral("n"), true},
        SyncOp::NoteRestore{QStringLiteral("n")},
        SyncOp::NoteDelete{QStringLiteral("n"), false},
        SyncOp::TaskCreate{QStringLiteral("t"), fields("{\"list_id\":3}")},
        SyncOp::TaskPatch{QStringLiteral("t"), fields("{\"done\":true}")},
        SyncOp::TaskTagChange{QStringLiteral("old"), std::nullopt},
        SyncOp::TaskTagChange{QStringLiteral("old"), QStringLiteral("new")},
        SyncOp::TaskDelete{QStringLiteral("t")},
        SyncOp::TaskReorder{{QStringLiteral("a"), QStringLiteral("b")}, true},
        SyncOp::NotePromote{QStringLiteral("n"), {QStringLiteral("x")}, std::nullopt},
        SyncOp::NotePromote{QStringLiteral("n"), {QStringLiteral("x")}, -12},
        SyncOp::TaskListCreate{-5, QStringLiteral("k"), QStringLiteral("L"), QStringLiteral("list"), std::nullopt},
        SyncOp::TaskListCreate{-6, QStringLiteral("k"), QStringLiteral("L"), QStringLiteral("list"), QStringLiteral("red")},
        SyncOp::TaskListPatch{9, fields("{\"name\":\"M\"}")},
        SyncOp::TaskListDelete{9},
        SyncOp::VocabTermCreate{QStringLiteral("v"), fields("{\"term\":\"x\"}")},
        SyncOp::VocabTermPatch{QStringLiteral("v"), fields("{}")},
        SyncOp::VocabTermDelete{QStringLiteral("v")},
    };
}

} // namespace

TEST(SyncOp, EveryCaseSurvivesItsStoredForm)
{
    // A set, so kinds that occur twice count once. The 30 sample ops give 26 distinct kinds,
    // because work session, tag change, promotion and list creation each appear with an optional
    // present and again with it absent.
    std::set<SyncOp::Kind> kinds;
    for (const SyncOp &op : everyCase()) {
        kinds.insert(op.kind());
        const QByteArray stored = SyncOpStorage::encode(op);
        // Compares the whole op, so a field that is dropped or altered on the way through storage
        // shows up here, with the stored text printed on failure.
        EXPECT_EQ(SyncOpStorage::decode(stored), op) << stored.toStdString();
    }
    // Ties the sample list to the enum: a kind added to `SyncOp` without a sample makes the two
    // numbers differ.
    EXPECT_EQ(kinds.size(), std::size_t(SyncOp::kKindCount));
}

TEST(SyncOp, StoredFormKeepsFieldsAsBase64AndLeavesAbsentOptionalsOut)
{
    // Compared byte for byte, which fixes the key names, their order and the lack of whitespace.
    // The fields travel as an encoded string inside the entry, not as nested JSON.
    EXPECT_EQ(SyncOpStorage::encode(SyncOp::TaskPatch{QStringLiteral("t"), fields("{\"a\":1}")}),
              QByteArray("{\"taskPatch\":{\"id\":\"t\",\"fields\":\"eyJhIjoxfQ==\"}}"));
    // The absent target produces no `to` member at all, not a null one. Reading accepts both, as
    // the table in the next test shows.
    EXPECT_EQ(SyncOpStorage::encode(SyncOp::TaskTagChange{QStringLiteral("x"), std::nullopt}),
              QByteArray("{\"taskTagChange\":{\"from\":\"x\"}}"));
}

TEST(SyncOp, ReadingEntries)
{
    struct Case {
        const char *json;
        std::optional<SyncOp> expected;   // none: refused
    };
    // An unknown key beside a known kind is ignored, but an entry needs exactly one known kind:
    // none or two are refused. Missing, null or wrongly typed required members are refused, while
    // an optional may be absent or null, and `cancelCreate` then reads as false. Integers must
    // fit: 12 is accepted, 12.5 is not, nor is 18446744073709551615, which exceeds a signed 64-bit
    // id. Fields need valid base64 only; their content may be something other than JSON.
    const Case cases[] = {
        {R"({"noteCreate":{"id":"n"},"extra":1})", SyncOp(SyncOp::NoteCreate{QStringLiteral("n")})},
        {R"({"noteCreate":{"id":"n","other":true}})", SyncOp(SyncOp::NoteCreate{QStringLiteral("n")})},
        {R"({"somethingNew":{"id":"n"}})", std::nullopt},
        {R"({"noteCreate":{"id":"n"},"noteDelete":{"id":"n","permanent":false}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"noteCreate":[]})", std::nullopt},
        {R"({"noteCreate":{}})", std::nullopt},
        {R"({"noteCreate":{"id":null}})", std::nullopt},
        {R"({"noteArchive":{"id":"n","archived":"yes"}})", std::nullopt},
        {R"({"noteCreate":{"id":true}})", std::nullopt},
        {R"({"taskTagChange":{"from":"a","to":null}})", SyncOp(SyncOp::TaskTagChange{QStringLiteral("a"), std::nullopt})},
        {R"({"calendarEvent":{"_0":{"scope":"s","operationID":"o","fields":"e30="}}})",
         SyncOp(SyncOp::CalendarEvent{{QStringLiteral("s"), QStringLiteral("o"), fields("{}"), false}})},
        {R"({"calendarEvent":{"_0":{"scope":"s","operationID":"o","fields":"e30=","cancelCreate":null}}})",
         SyncOp(SyncOp::CalendarEvent{{QStringLiteral("s"), QStringLiteral("o"), fields("{}"), false}})},
        {R"({"notePromote":{"noteID":"n","titles":[]}})", SyncOp(SyncOp::NotePromote{QStringLiteral("n"), {}, std::nullopt})},
        {R"({"notePromote":{"noteID":"n","titles":[],"listID":12}})", SyncOp(SyncOp::NotePromote{QStringLiteral("n"), {}, 12})},
        {R"({"notePromote":{"noteID":"n","titles":[],"listID":12.5}})", std::nullopt},
        {R"({"notePromote":{"noteID":"n","titles":[1]}})", std::nullopt},
        {R"({"taskListDelete":{"id":18446744073709551615}})", std::nullopt},
        {R"({"taskPatch":{"id":"t","fields":"bm90IGpzb24="}})", SyncOp(SyncOp::TaskPatch{QStringLiteral("t"), "not json"})},
        {R"({"taskPatch":{"id":"t","fields":"!!!"}})", std::nullopt},
        {R"({"contentImport":{"_0":{"scope":"s","batchID":"b","assets":[{"id":"a"}],"operationID":"o","fields":"e30="}}})",
         std::nullopt},
    };
    for (const Case &c : cases) {
        // Adds the entry's JSON to any failure inside this iteration, since the rows have no
        // names.
        SCOPED_TRACE(c.json);
        if (c.expected) {
            EXPECT_EQ(SyncOpStorage::decode(QByteArray(c.json)), *c.expected);
        } else {
            // Any exception type counts as a refusal here; the type and wording are looked at
            // separately below.
            EXPECT_ANY_THROW(SyncOpStorage::decode(QByteArray(c.json)));
        }
    }
    try {
        SyncOpStorage::decode(QByteArray(R"({"somethingNew":{}})"));
    } catch (const StoredOpError &error) {
        // The wording is matched exactly, so changing the decoder's message means changing this
        // line too. The input has one key, but it names no known kind, so the count of recognised
        // keys is zero.
        EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
    }
}

TEST(SyncOp, FieldsEncodeAndDecode)
{
    // Members come out in the order they were inserted: `title` precedes `due_at` in the expected
    // bytes, where a sorted map would put `due_at` first.
    OpFields map = OpFields::object();
    map["title"] = "x";
    // A null value is kept as an explicit null in the output, distinct from a member that was
    // never set.
    map["due_at"] = nullptr;
    EXPECT_EQ(encodeFields(map), QByteArray("{\"title\":\"x\",\"due_at\":null}"));
    EXPECT_EQ(encodeFields(OpFields::object()), QByteArray("{}"));
    // Anything but an object encodes as an empty object, so stored fields can be read back as an
    // object.
    EXPECT_EQ(encodeFields(OpFields::array()), QByteArray("{}"));
    // The byte 0xff is not valid UTF-8. Encoding must still return the empty object and not throw.
    EXPECT_EQ(encodeFields(OpFields(std::string("\xff"))), QByteArray("{}"));
    // Decoding is lenient in the same way: an array, a null, broken text and empty input all give
    // an empty result without an exception.
    for (const char *bad : {"[1]", "null", "not json", ""})
        EXPECT_TRUE(decodeFields(bad).empty()) << bad;
    // Equality looks at the bytes and not at the JSON meaning, so the same members in another
    // order make a different op.
    EXPECT_NE(SyncOp(SyncOp::TaskPatch{QStringLiteral("t"), "{\"a\":1,\"b\":2}"}),
              SyncOp(SyncOp::TaskPatch{QStringLiteral("t"), "{\"b\":2,\"a\":1}"}));
}

TEST(SyncOp, RemapsTaskListsAndCategories)
{
    // List 7 appears in every role: as a number in task fields, as the string "7", as the id of a
    // list patch and delete, as a promotion target and as the id of a list being created. Task `c`
    // belongs to list 8 as a control.
    const Ops ops = {
        SyncOp::TaskPatch{QStringLiteral("a"), "{\"list_id\":7,\"title\":\"x\"}"},
        SyncOp::TaskPatch{QStringLiteral("b"), "{\"list_id\":\"7\"}"},
        SyncOp::TaskCreate{QStringLiteral("c"), "{\"list_id\":8}"},
        SyncOp::TaskListPatch{7, "{}"},
        SyncOp::TaskListDelete{7},
        SyncOp::NotePromote{QStringLiteral("n"), {}, 7},
        SyncOp::TaskListCreate{7, QStringLiteral("k"), QStringLiteral("L"), QStringLiteral("i"), std::nullopt},
    };
    const Ops out = SyncOp::remapTaskList(ops, 7, 42);
    // Stops the test before the indexing below could run past the end of a shorter result.
    ASSERT_EQ(out.size(), ops.size());
    // Decoded before comparing, so the rewritten fields may be serialised in any member order. The
    // untouched `title` must survive the rewrite.
    const OpFields a = decodeFields(out[0].as<SyncOp::TaskPatch>()->fields);
    EXPECT_EQ(a["list_id"], 42);
    EXPECT_EQ(a["title"], "x");
    // Only a numeric `list_id` is matched, so the string "7" is left alone.
    EXPECT_EQ(out[1], ops[1]);
    EXPECT_EQ(out[2], ops[2]);
    EXPECT_EQ(out[3], SyncOp(SyncOp::TaskListPatch{42, "{}"}));
    EXPECT_EQ(out[4], SyncOp(SyncOp::TaskListDelete{42}));
    // The promotion keeps its list 7, and so does the creation op checked after it: remapping
    // covers task fields and list patches and deletes, not these two.
    EXPECT_EQ(out[5], ops[5]);
    EXPECT_EQ(out[6], ops[6]);
    // Mapping an id to itself must return the queue unchanged, down to the bytes of the fields.
    EXPECT_EQ(SyncOp::remapTaskList(ops, 7, 7), ops);

    const Ops categories = {SyncOp::NoteCategoryCreate{QStringLiteral("c1"), QStringLiteral("n")},
                            SyncOp::NoteCategorize{QStringLiteral("n"), QStringLiteral("c1"), QStringLiteral("old"), true},
                            SyncOp::NoteCategoryChange{QStringLiteral("c1"), "{}"}};
    // The categorize op takes both the new id and the new key, replacing "old" with "key2", and
    // the change op takes the new id. The create op keeps `c1`.
    const Ops remapped = SyncOp::remapCategory(categories, QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("key2"));
    EXPECT_EQ(remapped[0], categories[0]);
    EXPECT_EQ(remapped[1], SyncOp(SyncOp::NoteCategorize{QStringLiteral("n"), QStringLiteral("c2"), QStringLiteral("key2"), true}));
    EXPECT_EQ(remapped[2], SyncOp(SyncOp::NoteCategoryChange{QStringLiteral("c2"), "{}"}));
}

TEST(SyncOp, PrunesPromotions)
{
    const QString n = QStringLiteral("n");
    // Three promotions of note `n` with different lists, and one of another note with the same
    // title, to show that pruning goes by note and title and ignores the list.
    const Ops ops = {
        SyncOp::NotePromote{n, {QStringLiteral("a")}, std::nullopt},
        SyncOp::NotePromote{n, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}, 1},
        SyncOp::NotePromote{n, {QStringLiteral("a")}, 2},
        SyncOp::NotePromote{QStringLiteral("other"), {QStringLiteral("a")}, std::nullopt},
    };
    // With the flag set, the first op is left untouched although its only title is pruned. The
    // second shrinks from a, b, b to b, b, keeping its duplicate; the third loses its last title
    // and disappears; the other note is not affected.
    const Ops out = SyncOp::prunePromotions(ops, n, {QStringLiteral("a")}, true);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], ops[0]);
    EXPECT_EQ(out[1], SyncOp(SyncOp::NotePromote{n, {QStringLiteral("b"), QStringLiteral("b")}, 1}));
    EXPECT_EQ(out[2], ops[3]);
    // Without the flag the first op is emptied and dropped as well, leaving the shortened second
    // op and the other note's.
    EXPECT_EQ(SyncOp::prunePromotions(ops, n, {QStringLiteral("a")}, false).size(), 2u);
}

TEST(SyncOp, LogDescriptionCarriesNoUserContent)
{
    for (const SyncOp &op : everyCase()) {
        const QString text = op.logDescription();
        // These are substring checks over every sample, so a fixed word in a description that
        // happens to contain "old" or "new" would fail as well. The quoted forms look for JSON
        // members from the fields without matching the bare words.
        for (const char *secret : {"CODE", "a@b.c", "Work / home", "Agenda", "\"title\"", "\"term\"", "old", "new", "image/png",
                                   "quoted"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
    }
    EXPECT_EQ(SyncOp(SyncOp::InvitationEmail{"s", "c", "e", "r9"}).logDescription(),
              QStringLiteral("invitationEmail(requestID: r9)"));
    EXPECT_EQ(everyCase()[1].logDescription(), QStringLiteral("contentImport(op1)"));
    // The link joins the asset's kind and id, here "image" and "a1", with a hyphen.
    EXPECT_EQ(everyCase()[1].importMutation()->assets[0].placeholderLink(), QStringLiteral("ostrel-import://image-a1"));
}

// --- coalescing: each row is the pending list, the new op, the head flag and what must come out ---

namespace {

SyncOp notePatch(const char *id, const char *json) { return SyncOp::NotePatch{QString::fromLatin1(id), json}; }
SyncOp taskPatch(const char *id, const char *json) { return SyncOp::TaskPatch{QString::fromLatin1(id), json}; }
// The default suits rows where only the task's id matters; rows about list membership pass a
// `list_id`.
SyncOp taskCreate(const char *id, const char *json = "{}") { return SyncOp::TaskCreate{QString::fromLatin1(id), json}; }
SyncOp reorder(QStringList ids, bool today) { return SyncOp::TaskReorder{ids, today}; }
// Always promotes from note `n`; an empty `list` means no target list was chosen.
SyncOp promote(QStringList titles, std::optional<std::int64_t> list)
{
    return SyncOp::NotePromote{QStringLiteral("n"), titles, list};
}

// Rows leave out what nothing is forgotten for.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
struct CoalesceCase {
    const char *name;
    // Oldest first, so the op that may be in flight is element 0 and a new op goes to the end.
    Ops pending;
    SyncOp op;
    // When true, the first pending op is already being sent and must come out unchanged.
    bool headInFlight;
    Ops expected;
    // Rows that omit this and the task list below still assert something: that coalescing reports
    // nothing to forget.
    std::optional<QString> forgetNote = std::nullopt;
    QStringList forgetTasks = {};
};

} // namespace

TEST(SyncOp, Coalescing)
{
    // The ops below share ids on purpose: the note ops all target `n`, the list uses -5 to match
    // the `list_id` in its row, and the vocabulary ops use `v`.
    const SyncOp noteCreate = SyncOp::NoteCreate{QStringLiteral("n")};
    const SyncOp categorize = SyncOp::NoteCategorize{QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("k"), true};
    const SyncOp noteDelete = SyncOp::NoteDelete{QStringLiteral("n"), false};
    const SyncOp taskDelete = SyncOp::TaskDelete{QStringLiteral("k")};
    const SyncOp listCreate = SyncOp::TaskListCreate{-5, QStringLiteral("key"), QStringLiteral("L"), QStringLiteral("i"), std::nullopt};
    const SyncOp vocabCreate = SyncOp::VocabTermCreate{QStringLiteral("v"), "{}"};
    const SyncOp vocabPatch = SyncOp::VocabTermPatch{QStringLiteral("v"), "{\"enabled\":false}"};

    // Forgetting is separate from removal: with a create in flight, both create and delete stay
    // queued, yet the note is still forgotten. Deleting list 12 likewise forgets task `t` though
    // its create stays as the head, while `u` holds "12" as a string and does not match. Deleting
    // task `k` turns the reorder k, j into j and drops the one that held only `k`. Promotions a, b
    // and b, c into list 7 join as a, b, c, without repeating b.
    const CoalesceCase cases[] = {
        {"patches of one note merge, the newer value wins", {notePatch("n", R"({"title":"a"})")},
         notePatch("n", R"({"title":"b","body_md":"c"})"), false, {notePatch("n", R"({"title":"b","body_md":"c"})")}},
        {"never into the op in flight", {notePatch("n", R"({"title":"a"})")}, notePatch("n", R"({"title":"b"})"), true,
         {notePatch("n", R"({"title":"a"})"), notePatch("n", R"({"title":"b"})")}},
        {"only the last op is considered", {notePatch("a", "{}"), taskPatch("b", "{}")}, notePatch("a", R"({"x":1})"), false,
         {notePatch("a", "{}"), taskPatch("b", "{}"), notePatch("a", R"({"x":1})")}},
        {"a completion stays its own step", {taskPatch("t", R"({"done":true,"completion_at":"x"})")},
         taskPatch("t", R"({"title":"y"})"), false,
         {taskPatch("t", R"({"done":true,"completion_at":"x"})"), taskPatch("t", R"({"title":"y"})")}},
        {"an undo is appended", {taskPatch("t", R"({"title":"y"})")}, taskPatch("t", R"({"undo_completion_at":"x"})"), false,
         {taskPatch("t", R"({"title":"y"})"), taskPatch("t", R"({"undo_completion_at":"x"})")}},
        {"reorders of other lists both stay", {reorder({"a"}, true)}, reorder({"b"}, false), false,
         {reorder({"a"}, true), reorder({"b"}, false)}},
        {"a newer reorder replaces the older", {reorder({"a"}, true)}, reorder({"b"}, true), false, {reorder({"b"}, true)}},
        {"promotions of one note and list widen", {promote({"a", "b"}, 7)}, promote({"b", "c"}, 7), false,
         {promote({"a", "b", "c"}, 7)}},
        {"promotions into another list stay apart", {promote({"a", "b"}, 7)}, promote({"b", "c"}, std::nullopt), false,
         {promote({"a", "b"}, 7), promote({"b", "c"}, std::nullopt)}},
        {"deleting a note that never reached the service leaves nothing",
         {noteCreate, notePatch("n", "{}"), categorize}, noteDelete, false, {}, QStringLiteral("n")},
        {"deleting a patched note keeps the delete", {notePatch("n", "{}")}, noteDelete, false, {noteDelete},
         QStringLiteral("n")},
        {"a create in flight is followed by its delete", {noteCreate}, noteDelete, true, {noteCreate, noteDelete},
         QStringLiteral("n")},
        {"a task delete takes the task out of reorders",
         {taskCreate("k"), reorder({"k", "j"}, false), reorder({"k"}, true)}, taskDelete, false,
         {reorder({"j"}, false)}, std::nullopt, {QStringLiteral("k")}},
        {"deleting a list made here drops its tasks", {listCreate, taskCreate("t", R"({"list_id":-5})")},
         SyncOp::TaskListDelete{-5}, false, {}, std::nullopt, {QStringLiteral("t")}},
        {"a task of the list in flight stays but is forgotten",
         {taskCreate("t", R"({"list_id":12})"), taskCreate("u", R"({"list_id":"12"})")}, SyncOp::TaskListDelete{12}, true,
         {taskCreate("t", R"({"list_id":12})"), taskCreate("u", R"({"list_id":"12"})"), SyncOp::TaskListDelete{12}},
         std::nullopt, {QStringLiteral("t")}},
        {"a patched list keeps its delete", {SyncOp::TaskListPatch{12, "{}"}}, SyncOp::TaskListDelete{12}, false,
         {SyncOp::TaskListDelete{12}}},
        {"a term made here and deleted leaves nothing", {vocabCreate, vocabPatch}, SyncOp::VocabTermDelete{QStringLiteral("v")},
         false, {}},
    };
    for (const CoalesceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The new op comes first and the pending queue second, the reverse of the order in a table
        // row.
        const SyncOp::CoalesceResult result = SyncOp::coalesce(c.op, c.pending, c.headInFlight);
        // Must be fatal, because the loop below indexes the result by the expected length.
        ASSERT_EQ(result.queue.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // Merged fields compare as JSON: their member order is free.
            const auto *got = result.queue[i].as<SyncOp::NotePatch>();
            // Null unless the op is a note patch. If only one side is a note patch, the plain
            // comparison below runs and fails on the differing kinds.
            const auto *want = c.expected[i].as<SyncOp::NotePatch>();
            if (got && want) {
                EXPECT_EQ(decodeFields(got->fields), decodeFields(want->fields));
            } else {
                // Task patches are compared here by their bytes, so their rows must spell the
                // fields exactly as they come out.
                EXPECT_EQ(result.queue[i], c.expected[i]) << i;
            }
        }
        EXPECT_EQ(result.forgetNoteID, c.forgetNote);
        EXPECT_EQ(result.forgetTaskIDs, c.forgetTasks);
    }
}
