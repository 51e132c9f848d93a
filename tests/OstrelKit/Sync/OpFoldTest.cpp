/*
 * Checks two ways of applying queued operations to cached JSON: OpFold::fold, which changes a
 * parsed value in place, and OpFold::foldTaskRows, which works on the raw bytes of a task list.
 * The first tests send an operation, a kind, a key and a JSON text through the fixture's helper
 * and compare the outcome, some of them after filling the cache that the fold reads through its
 * store. The later tests treat the parsed fold as the reference: the same operations go through
 * both ways and must end in equal JSON. The last one lists the inputs for which the row fold must
 * return no value.
 */
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Sync/OpFold.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"

#include <QtCore/QDateTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace ostrel;
using Json = OpFold::Json;

namespace {

// GoogleTest builds a new fixture for each test, so rows put into the cache by one test are never
// seen by another.
class Fold : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the folder must stand above the
    // cache, which takes its path from it, and the cache must stand above the store, whose
    // callback hands out its address.
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    OpFoldStore store{[this] { return &cache; }};

    // The text is written as it is, without a parse, and the value comes before the kind and key
    // in the call to the cache.
    void put(ReadCache::Kind kind, const QString &key, const char *json) { cache.write(QByteArray(json), kind, key); }

    // Folds `op` into `json` under the kind and key; the value afterwards, or "unchanged".
    std::string fold(const SyncOp &op, const char *kind, const char *key, const char *json, bool local = true)
    {
        // Json::parse throws on bad text, so the starting value must be valid JSON even in cases
        // that expect no change.
        Json value = Json::parse(json);
        // The fold edits the value in place, so a copy is needed to prove that a false result left
        // nothing half done.
        const Json before = value;
        const bool changed = OpFold::fold(op, QString::fromLatin1(kind), QString::fromLatin1(key), value, local, store);
        if (!changed) {
            EXPECT_EQ(value, before) << "a fold that reports no change must leave the value alone";
        }
        // The word "unchanged" is not JSON. A test that parses the result therefore also requires
        // that the fold reported a change, because the parse would throw otherwise.
        return changed ? value.dump() : std::string("unchanged");
    }
};

// The payload stays raw bytes and is not checked here, which lets a test pass text such as "not
// json" to the fold.
QByteArray fields(const char *json) { return QByteArray(json); }

// Counts from the program's clock, the past being negative: isoIn(-1) is the same time yesterday.
// Tests about the today list need such moving dates, as a fixed date would change sides as time
// passes.
std::string isoIn(qint64 days)
{
    return Date::now().toQDateTime().addDays(days).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
}

} // namespace

TEST_F(Fold, TaskRowsAndLists)
{
    // A null `after` stands for "unchanged", apart from the one case that the loop below picks out
    // by its name.
    struct Case {
        const char *name;
        SyncOp op;
        const char *kind, *key, *before, *after;
    };
    // In the reorder case b and a take positions 1 and 2 and swap slots, while x, which the
    // operation does not name, keeps its slot and its 0. In the rename case home becomes house
    // where house already stands, and one copy is left. The delete of a takes b, then c through b;
    // d and e point at each other but never reach a, so they stay, and the walk must still end.
    // List ids match by type too: the integer 7 does not match the string "7".
    const Case cases[] = {
        {"a patch moves the task out of another list's file",
         SyncOp::TaskPatch{"a", fields(R"({"list_id":9})")}, "tasks", "7", R"([{"id":"a","list_id":7},{"id":"b"}])",
         R"([{"id":"b"}])"},
        {"the same patch only patches the row in all",
         SyncOp::TaskPatch{"a", fields(R"({"list_id":9})")}, "tasks", "all", R"([{"id":"a","list_id":7}])",
         nullptr},
        {"a reorder rewrites positions and slots", SyncOp::TaskReorder{{"b", "a"}, false}, "tasks", "all",
         R"([{"id":"a","sort_order":0},{"id":"x","sort_order":0},{"id":"b","sort_order":0}])",
         R"([{"id":"b","sort_order":1},{"id":"x","sort_order":0},{"id":"a","sort_order":2}])"},
        {"a tag rename keeps no duplicates", SyncOp::TaskTagChange{"home", QString("house")}, "tasks", "all",
         R"([{"id":"a","tags":["home","house","work"]},{"id":"b","tags":["x"]}])",
         R"([{"id":"a","tags":["house","work"]},{"id":"b","tags":["x"]}])"},
        {"a tag removal", SyncOp::TaskTagChange{"home", std::nullopt}, "tasks", "all",
         R"([{"id":"a","tags":["home","house","work"]}])", R"([{"id":"a","tags":["house","work"]}])"},
        {"a delete takes subtasks to any depth, also through a cycle", SyncOp::TaskDelete{"a"}, "tasks", "all",
         R"([{"id":"a"},{"id":"b","parent_id":"a"},{"id":"c","parent_id":"b"},{"id":"d","parent_id":"e"},{"id":"e","parent_id":"d"}])",
         R"([{"id":"d","parent_id":"e"},{"id":"e","parent_id":"d"}])"},
        {"a list delete drops its tasks, not a string list id", SyncOp::TaskListDelete{7}, "tasks", "today",
         R"([{"id":"a","list_id":7},{"id":"b","list_id":"7"}])", R"([{"id":"b","list_id":"7"}])"},
        {"a list delete drops the list row by integer id", SyncOp::TaskListDelete{7}, "task-lists", "all",
         R"([{"id":7},{"id":"7"}])", R"([{"id":"7"}])"},
        {"a list made here sorts last", SyncOp::TaskListCreate{-5, "k", "L", "i", std::nullopt}, "task-lists", "all",
         R"([{"id":1}])",
         R"([{"id":1},{"id":-5,"name":"L","icon":"i","color":null,"sort_order":9223372036854775807,"system_key":null,"open_count":0}])"},
        {"a create lands after the named task", SyncOp::TaskCreate{"n", fields(R"({"list_id":7,"title":"T","created_at":"c","updated_at":"u","insert_after":"a","due_at":null,"recurrence":"FREQ=DAILY"})")},
         "tasks", "7", R"([{"id":"a"},{"id":"b"}])",
         R"([{"id":"a"},{"id":"n","list_id":7,"title":"T","detail_md":"","done":false,"priority":0,"tags":[],"sort_order":0,"today_sort_order":0,"created_at":"c","updated_at":"u","recurrence":"FREQ=DAILY"},{"id":"b"}])"},
        {"a create stays out of another list", SyncOp::TaskCreate{"n", fields(R"({"list_id":7})")}, "tasks", "8", "[]",
         nullptr},
        {"an operation of another kind changes nothing", SyncOp::TaskReorder{{"a"}, false}, "notes", "all",
         R"([{"id":"a"}])", nullptr},
        {"a work session has no fold", SyncOp::WorkSession{{"s", "w", "t", "o", std::nullopt, "{}"}}, "tasks", "all",
         R"([{"id":"a"}])", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own text, so the order of the cases does not matter.
        const std::string got = fold(c.op, c.kind, c.key, c.before);
        if (c.after) {
            EXPECT_EQ(Json::parse(got), Json::parse(c.after));
        } else if (std::string(c.name).find("only patches") != std::string::npos) {
            // This case is found by words in its name, so renaming it would send it to the
            // "unchanged" check below. Only the moved list_id is compared, not the full row.
            EXPECT_EQ(Json::parse(got)[0]["list_id"], 9);
        } else {
            EXPECT_EQ(got, "unchanged");
        }
    }
}

TEST_F(Fold, TodayMembershipFollowsDeferAndDueDates)
{
    // The due date passed a day ago, but the task is deferred for two more days. The deferral
    // wins, so the new task stays out of today.
    const std::string deferLater = R"({"defer_until":")" + isoIn(2) + R"(","due_at":")" + isoIn(-1) + R"("})";
    EXPECT_EQ(fold(SyncOp::TaskCreate{"n", QByteArray::fromStdString(deferLater)}, "tasks", "today", "[]"), "unchanged");
    // With the same due date and no deferral the task does enter the list.
    const std::string overdue = R"({"due_at":")" + isoIn(-1) + R"("})";
    EXPECT_NE(fold(SyncOp::TaskCreate{"n", QByteArray::fromStdString(overdue)}, "tasks", "today", "[]"), "unchanged");
    // Deferring a takes its subtask s out with it, though the patch names only a; z is unrelated
    // and stays.
    const std::string deferTomorrow = R"({"defer_until":")" + isoIn(1) + R"("})";
    EXPECT_EQ(Json::parse(fold(SyncOp::TaskPatch{"a", QByteArray::fromStdString(deferTomorrow)}, "tasks", "today",
                               R"([{"id":"a"},{"id":"s","parent_id":"a"},{"id":"z"}])")),
              Json::parse(R"([{"id":"z"}])"));
    // A date without a time is refused, while a time with six fractional digits is read.
    EXPECT_FALSE(OpFold::parseDate(Json("2025-03-01")));
    EXPECT_TRUE(OpFold::parseDate(Json("2025-03-01T09:30:00.123456Z")));
}

TEST_F(Fold, OpenCountsFollowTheCachedTask)
{
    // The operations below do not say which list the task was in or whether it was open. The fold
    // has to learn that from this cached list, so it must be written first.
    put(ReadCache::Kind::tasks, "all", R"([{"id":"open","list_id":7,"done":false},{"id":"closed","list_id":7,"done":true}])");
    const char *lists = R"([{"id":7,"open_count":3},{"id":9,"open_count":1}])";
    // Each call starts again from the counts 3 and 1, so results do not add up from line to line.
    // "unchanged" is mapped back to those starting counts because it cannot be parsed.
    auto counts = [&](const SyncOp &op) {
        const std::string got = fold(op, "task-lists", "all", lists);
        if (got == "unchanged")
            return std::make_pair(std::int64_t(3), std::int64_t(1));
        const Json v = Json::parse(got);
        return std::make_pair(v[0]["open_count"].get<std::int64_t>(), v[1]["open_count"].get<std::int64_t>());
    };
    // The open task leaves list 7, so 3 becomes 2, but it arrives in list 9 done and is not
    // counted there.
    EXPECT_EQ(counts(SyncOp::TaskPatch{"open", fields(R"({"done":true,"list_id":9})")}), std::make_pair(2L, 1L));
    // A done task was not part of the 3, so list 7 keeps its count. Reopened in list 9, it raises
    // that one from 1 to 2.
    EXPECT_EQ(counts(SyncOp::TaskPatch{"closed", fields(R"({"done":false,"list_id":9})")}), std::make_pair(3L, 2L));
    // Still open after the move, the task is taken from one count and added to the other.
    EXPECT_EQ(counts(SyncOp::TaskPatch{"open", fields(R"({"list_id":9})")}), std::make_pair(2L, 2L));
    // Deleting a done task leaves the counts as they are; deleting the open one takes 1 from list
    // 7.
    EXPECT_EQ(counts(SyncOp::TaskDelete{"closed"}), std::make_pair(3L, 1L));
    EXPECT_EQ(counts(SyncOp::TaskDelete{"open"}), std::make_pair(2L, 1L));
    // The count stops at 0 instead of going to -1 when the list row is already behind the cached
    // tasks.
    EXPECT_EQ(Json::parse(fold(SyncOp::TaskDelete{"open"}, "task-lists", "all", R"([{"id":7,"open_count":0}])"))[0]["open_count"], 0);
}

TEST_F(Fold, NotesAndTheirLists)
{
    // The archive and delete operations carry just an id, so the row that enters the archived or
    // deleted list must come from this cached note. The title "cached" shows that it did.
    put(ReadCache::Kind::note, "n", R"({"id":"n","title":"cached"})");
    struct Case {
        const char *name;
        SyncOp op;
        const char *kind, *key, *before, *after;
    };
    // A note patch with just body_md and base_updated_at leaves nothing to copy and so counts as
    // no change. A permanent delete takes the note out of the deleted list, where the plain delete
    // puts it.
    const Case cases[] = {
        {"archiving leaves all", SyncOp::NoteArchive{"n", true}, "notes", "all", R"([{"id":"n"},{"id":"m"}])", R"([{"id":"m"}])"},
        {"archiving puts the cached note first in archived", SyncOp::NoteArchive{"n", true}, "notes", "archived",
         R"([{"id":"m"}])", R"([{"id":"n","title":"cached"},{"id":"m"}])"},
        {"archiving leaves other lists alone", SyncOp::NoteArchive{"n", true}, "notes", "category-c", R"([{"id":"n"}])", nullptr},
        {"a delete moves the note to deleted", SyncOp::NoteDelete{"n", false}, "notes", "deleted", "[]",
         R"([{"id":"n","title":"cached"}])"},
        {"a permanent delete removes it there too", SyncOp::NoteDelete{"n", true}, "notes", "deleted", R"([{"id":"n"}])", "[]"},
        {"a patch never copies the body or base", SyncOp::NotePatch{"n", fields(R"({"body_md":"x","base_updated_at":"y"})")},
         "note", "n", R"({"id":"n"})", nullptr},
        {"a locking patch empties the snippet", SyncOp::NotePatch{"n", fields(R"({"locked":true})")}, "notes", "all",
         R"([{"id":"n","snippet":"s"}])", nullptr},
        {"a create leaves the service's note alone", SyncOp::NoteCreate{"n"}, "note", "n", R"({"id":"n","title":"t"})", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = fold(c.op, c.kind, c.key, c.before);
        // The locking patch also writes updated_at, which depends on the clock, so the case has no
        // fixed expected text. The snippet must be emptied, and has_attachments must be set to
        // false though the row did not have that field.
        if (std::string(c.name).find("locking") != std::string::npos) {
            const Json row = Json::parse(got)[0];
            EXPECT_EQ(row["snippet"], "");
            EXPECT_EQ(row["has_attachments"], false);
            EXPECT_TRUE(row.contains("updated_at"));
        } else if (c.after) {
            EXPECT_EQ(Json::parse(got), Json::parse(c.after));
        } else {
            EXPECT_EQ(got, "unchanged");
        }
    }
    // An empty object counts as no note yet, so here the create does fill in a stub, unlike the
    // case above where a note was already present.
    const Json stub = Json::parse(fold(SyncOp::NoteCreate{"new"}, "note", "new", "{}"));
    EXPECT_EQ(stub["created_at"], stub["updated_at"]);
    // A stamp such as 2031-02-03T04:05:06Z has 20 characters: whole seconds, no fraction, and Z
    // for the zone.
    EXPECT_EQ(stub["created_at"].get<std::string>().size(), 20u);
}

TEST_F(Fold, CategoriesFileNotesAndKeepTheirCounts)
{
    // The cached n has no category yet, which is what makes filing it a real addition to the count
    // of c.
    put(ReadCache::Kind::notes, "all", R"([{"id":"n","category_ids":[],"tags":["x"]},{"id":"l","locked":true}])");
    const SyncOp file = SyncOp::NoteCategorize{"n", "c", "work", true};
    EXPECT_EQ(Json::parse(fold(file, "note-categories", "all", R"([{"id":"c","note_count":0}])"))[0]["note_count"], 1);
    // The last argument is `local`. When it is false the same operation must leave the count at 0.
    EXPECT_EQ(fold(file, "note-categories", "all", R"([{"id":"c","note_count":0}])", false), "unchanged");
    // Folding twice gives what folding once gives.
    const std::string once = fold(file, "note", "n", R"({"id":"n","category_ids":[],"tags":["x"]})");
    // The second fold must return the same text and not "unchanged": it may report a change, but
    // it must not add the category or the tag twice.
    EXPECT_EQ(fold(file, "note", "n", once.c_str()), once);
    // Filing adds the category's key as a tag after those the note already had.
    EXPECT_EQ(Json::parse(once)["tags"], Json::parse(R"(["x","work"])"));
    // Filing into the category's own list brings the cached note in; the uncategorized list loses it.
    EXPECT_EQ(Json::parse(fold(file, "notes", "category-c", "[]"))[0]["id"], "n");
    // Both rows go: n has a category now, and the locked l is dropped as well.
    EXPECT_EQ(Json::parse(fold(file, "notes", "uncategorized", R"([{"id":"n"},{"id":"l","locked":true}])")), Json::array());

    // Deleting and restoring are the same operation with a different `deleted` field, and the
    // restore below is folded into the result of the delete.
    const SyncOp remove = SyncOp::NoteCategoryChange{"c", fields(R"({"deleted":true,"name":"Work","key":"work"})")};
    const std::string deleted = fold(remove, "note", "n", R"({"id":"n","category_ids":["c"],"tags":["work"]})");
    // The delete records the category's id in the note itself. The restore depends on this record
    // to know which notes belonged to the category, as seen two checks further on.
    EXPECT_EQ(Json::parse(deleted)["_removed_category_ids"], Json::parse(R"(["c"])"));
    const SyncOp restore = SyncOp::NoteCategoryChange{"c", fields(R"({"deleted":false,"name":"Work","key":"work"})")};
    const Json restored = Json::parse(fold(restore, "note", "n", deleted.c_str()));
    EXPECT_EQ(restored["category_ids"], Json::parse(R"(["c"])"));
    EXPECT_EQ(restored["tags"], Json::parse(R"(["work"])"));
    // A restore adds the category's row when the list does not have it.
    EXPECT_EQ(Json::parse(fold(restore, "note-categories", "all", "[]"))[0]["deleted"], false);
    // A create whose id is already in the list adds no second row.
    EXPECT_EQ(fold(SyncOp::NoteCategoryCreate{"c", " Work "}, "note-categories", "all", R"([{"id":"c"}])"), "unchanged");
    // The key is the name without outer spaces and in lower case: " Work " gives "work".
    EXPECT_EQ(OpFold::categoryRow("c", " Work ")["key"], "work");
}

TEST_F(Fold, MeetingsPreparationAndVocabulary)
{
    const SyncOp archive = SyncOp::MeetingChange{"m", fields(R"({"action":"archive"})")};
    // These checks compare the dumped text itself, so spacing and the order of members count here.
    EXPECT_EQ(fold(archive, "meetings", "all", R"([{"id":"m"},{"id":"k"}])"), R"([{"id":"k"}])");
    // The note lists take an archived row in, but here m is already in the archived list and
    // nothing is left to do.
    EXPECT_EQ(fold(archive, "meetings", "archived", R"([{"id":"m"}])"), "unchanged");
    // A series change that names no series clears the field to null; the member itself stays in
    // the row.
    const SyncOp series = SyncOp::MeetingChange{"m", fields(R"({"action":"series"})")};
    EXPECT_EQ(fold(series, "meetings", "all", R"([{"id":"m","series_id":"s"}])"), R"([{"id":"m","series_id":null}])");
    const SyncOp title = SyncOp::MeetingChange{"m", fields(R"({"action":"title","title":"T"})")};
    EXPECT_EQ(fold(title, "meeting-content", "m", R"({"id":"m","title":"x"})"), R"({"id":"m","title":"T"})");
    // A payload that cannot be parsed must end as no change, not as an exception.
    EXPECT_EQ(fold(SyncOp::MeetingChange{"m", fields("not json")}, "meetings", "all", R"([{"id":"m"}])"), "unchanged");

    // The body is only spaces and a line break, which does not count as content.
    const SyncOp prep = SyncOp::PreparationCreate{"p", "o", " \n "};
    EXPECT_EQ(Json::parse(fold(prep, "preparation", "o", "{}"))["has_content"], false);
    // A preparation that is already there is kept, even under another id, and the fold fills just
    // an empty object. The next check shows that the key must match the operation's "o".
    EXPECT_EQ(fold(prep, "preparation", "o", R"({"id":"server","body_md":"other"})"), "unchanged");
    EXPECT_EQ(fold(prep, "preparation", "other", "{}"), "unchanged");

    // The payload is empty, so kind, source and enabled come from defaults. The new row goes to
    // the end, hence index 1.
    const std::string term = fold(SyncOp::VocabTermCreate{"v", "{}"}, "vocabulary", "all", R"([{"id":"a"}])");
    const Json row = Json::parse(term)[1];
    EXPECT_EQ(row["kind"], "term");
    EXPECT_EQ(row["source"], "manual");
    EXPECT_EQ(row["enabled"], true);
    // Folding the create into its own result finds the id v and adds nothing.
    EXPECT_EQ(fold(SyncOp::VocabTermCreate{"v", "{}"}, "vocabulary", "all", term.c_str()), "unchanged");
}

TEST_F(Fold, RowOperations)
{
    Json list = Json::parse(R"([{"id":7},{"id":"b"}])");
    // The string "7" is not the integer 7, so this is a new row. Its anchor is missing, which puts
    // it at the front.
    EXPECT_TRUE(OpFold::insertRow(Json::parse(R"({"id":"7"})"), list, OpFold::Placement::after("missing")));
    EXPECT_EQ(list[0]["id"], "7");
    // The integer 7 is in the list already, so the insert is refused.
    EXPECT_FALSE(OpFold::insertRow(Json::parse(R"({"id":7,"x":1})"), list, OpFold::Placement::end()));
    EXPECT_FALSE(OpFold::removeRows(Json("nope"), list, false));
    // Three rows become two: the integer 7 goes and the string "7" stays.
    EXPECT_TRUE(OpFold::removeRows(Json(7), list, false));
    EXPECT_EQ(list.size(), 2u);
    Json object = Json::parse(R"({"title":"t"})");
    // The object has no id, and the patch returns false although the title differs.
    EXPECT_FALSE(OpFold::patchRow(object, Json::parse(R"({"title":"u"})"), true));
    Json notAList = Json::parse(R"({"id":"x"})");
    // Inserting into something that is not an array returns false.
    EXPECT_FALSE(OpFold::insertRow(Json::parse(R"({"id":"y"})"), notAList, OpFold::Placement::front()));
}

// The fold that parses only the rows the ops name must give what the op-by-op fold of the parsed
// list gives, over lists with odd spacing, escaped ids, repeated ids, subtasks and mixed list ids.
TEST_F(Fold, TheRowFoldOfATaskListMatchesTheParsedFold)
{
    // The last two ids are JSON text with escapes in it. The row fold has to decode an id before
    // comparing it, or it would miss these rows.
    const std::vector<std::string> ids{"a", "b", "c", "d", "e", "caf\\u00e9", "x\\\"y"};
    const std::vector<std::string> keys{"all", "7", "8", "meeting-m1"};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each round has its own generator, so a failing seed can be run alone without the rounds
        // before it.
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must not be 0.
        auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
        auto anyID = [&] { return ids[pick(ids.size())]; };
        auto space = [&] { return std::string(pick(3) == 0 ? " \n " : ""); };

        std::string list = "[" + space();
        // From 0 to 8 rows, so the empty list is covered, with and without spaces inside it.
        const std::size_t rows = pick(9);
        for (std::size_t i = 0; i < rows; ++i) {
            std::string row = "{" + space();
            std::vector<std::string> members;
            // One row in eight has an integer id, and a few have none at all; no operation can
            // name the latter.
            if (pick(8) == 0)
                members.push_back(R"("id":7)");
            else if (pick(12) != 0)
                members.push_back("\"id\":" + space() + "\"" + anyID() + "\"");
            // The same number as an integer, a string and a fraction, so that both folds must
            // agree on which of them belong to list 7.
            const char *lists[] = {"7", "8", "\"7\"", "7.0", "null"};
            if (pick(4) != 0)
                members.push_back(std::string("\"list_id\":") + lists[pick(5)]);
            if (pick(3) == 0)
                members.push_back(pick(4) == 0 ? R"("parent_id":null)" : "\"parent_id\":\"" + anyID() + "\"");
            members.push_back(R"("title":"t \u00e9 \"q\"","tags":["w", "h"],"done":false)");
            // Nested values with brackets and quotes inside strings, spaces around the colon, an
            // escaped key, and a key written twice (a parser keeps the last value, at the first place).
            const char *extras[] = {R"("meta" : {"a":[1,{"b":"}\"]"}],"c":null})", R"("caf\u00e9":1)",
                                    R"("title":"twice")", R"("priority" :2 )"};
            if (pick(2) == 0)
                members.push_back(extras[pick(4)]);
            // The members are shuffled so that the id may come last, after nested values, and so
            // that either of two titles may be the one that counts.
            std::shuffle(members.begin(), members.end(), random);
            for (std::size_t m = 0; m < members.size(); ++m)
                row += (m ? "," + space() : "") + members[m];
            list += (i ? "," + space() : "") + row + space() + "}";
        }
        list += space() + "]" + space();

        std::vector<SyncOp> ops;
        const std::size_t count = 1 + pick(8);
        // An operation carries the decoded id, while the list carries the escaped text. Reading
        // the id as a JSON string turns one into the other.
        auto plain = [](const std::string &id) { return QString::fromStdString(Json::parse("\"" + id + "\"").get<std::string>()); };
        for (std::size_t i = 0; i < count; ++i) {
            const QString id = plain(anyID());
            switch (pick(7)) {
            case 0: {
                // The object is left open here and closed when the operation is pushed. Both times
                // are given, so the clock cannot make the two folds differ.
                std::string f = R"({"title":"new","created_at":"c","updated_at":"u")";
                const char *lists[] = {R"(,"list_id":7)", R"(,"list_id":8)", R"(,"meeting_id":"m1")", ""};
                f += lists[pick(4)];
                if (pick(2))
                    f += ",\"insert_after\":\"" + anyID() + "\"";
                if (pick(3) == 0)
                    f += ",\"parent_id\":\"" + anyID() + "\"";
                // Half of the creates reuse an id that may already be in the list; the others take
                // a new one, such as n3 for the fourth operation.
                ops.push_back(SyncOp::TaskCreate{pick(2) ? id : QStringLiteral("n%1").arg(i), QByteArray::fromStdString(f + "}")});
                break;
            }
            case 1:
            case 2: {
                // The number passed to pick below must equal the number of patches here, which is
                // 12.
                const char *patches[] = {R"({"title":"p"})", R"({"list_id":8})", R"({"list_id":7,"done":true})",
                                         R"({"parent_id":"a"})", R"({"parent_id":null})", R"({"completion_at":"z"})",
                                         "{}", "not json", R"({"title":"p","locked":true,"snippet":"s"})",
                                         R"({"meta":{"x":"}{"},"tags":[],"priority":3})", R"({"caf\u00e9":2,"new":[null]})",
                                         R"({"title":"a \"q\" \u00e9","locked":false,"detail_md":"d"})"};
                ops.push_back(SyncOp::TaskPatch{id, QByteArray(patches[pick(12)])});
                break;
            }
            case 3:
                ops.push_back(SyncOp::TaskDelete{id});
                break;
            case 4:
                ops.push_back(SyncOp::TaskListDelete{pick(2) ? 7 : 8});
                break;
            case 5:
                // This operation and the next are about notes and about list rows, mixed in to see
                // that both folds treat them alike on a task list.
                ops.push_back(SyncOp::NotePatch{id, "{\"title\":\"n\"}"});
                break;
            default:
                ops.push_back(SyncOp::TaskListPatch{7, "{\"name\":\"L\"}"});
            }
        }
        const std::string key = keys[pick(keys.size())];
        const QByteArray bytes = QByteArray::fromStdString(list);

        Json value = Json::parse(list);
        bool changed = false;
        // The fold stands to the left of the ||, so it runs for each operation even after an
        // earlier one has set `changed`.
        for (const SyncOp &op : ops)
            changed = OpFold::fold(op, "tasks", QString::fromStdString(key), value, false, store) || changed;
        const auto folded = OpFold::foldTaskRows(bytes, QString::fromStdString(key), {&ops});
        // With these operations and keys the row fold must manage alone; an empty result is a
        // failure, not a way out.
        ASSERT_TRUE(folded.has_value()) << list;
        // When nothing changed the bytes must come back exactly, odd spacing included. After a
        // change just the parsed values are compared.
        if (changed)
            EXPECT_EQ(Json::parse(folded->toStdString()), value) << list;
        else
            EXPECT_EQ(*folded, bytes);
    }
}

// A long list is read in stretches cut between rows. Each list below is folded as the parsed list
// is, whether its cuts fall between rows or (rows full of "},{" in strings and nested values)
// inside them, with escaped ids, subtasks and list ids spread over every stretch.
TEST_F(Fold, ALongListFoldsAsTheParsedListWhereverItIsCut)
{
    // Long rows, so that the list is long enough to be cut while the parsed fold stays quick.
    const std::string text(480, 'x');
    const std::string plain = R"("title":"Follow up","detail_md":")" + text + R"(","done":false)";
    // The string holds what looks like the end of one row and the start of another with the id r1.
    // A cut or a search that ignores quotes would take it for a real row.
    const std::string tricky = R"("title":"a },{ b","detail_md":"x},{\"id\":\"r1\"},{)" + text + R"(","meta":[{"a":1},{"b":"}"}])";
    for (const std::string &body : {plain, tricky}) {
        SCOPED_TRACE(body.substr(0, 40));
        std::string list = "[";
        // The filler alone makes 1400 * 480 = 672000 bytes, above the 614400 asserted below. Fewer
        // rows or shorter text could bring the list under that length.
        const int rows = 1400;
        for (int i = 0; i < rows; ++i) {
            const std::string id = (i % 97 == 0 ? "\\u0072" : "r") + std::to_string(i);
            list += (i ? ",\n " : "") + std::string("{\"id\":\"") + id + "\",\"list_id\":" + std::to_string(1 + i % 3)
                    + (i % 10 == 5 ? ",\"parent_id\":\"r" + std::to_string(i - 5) + "\"" : std::string()) + "," + body + "}";
        }
        list += "]";
        ASSERT_GT(list.size(), 600u * 1024);   // well past the length that is read in stretches

        std::vector<SyncOp> ops;
        // The same step of 97 as above, so these patches land on just the rows with escaped ids.
        for (int i = 0; i < rows; i += 97)
            ops.push_back(SyncOp::TaskPatch{QStringLiteral("r%1").arg(i), fields(R"({"title":"p","priority":2})")});
        // Deletes r250, r650 and r1050. Rows ending in 5 are subtasks of the row five before, so
        // r255, r655 and r1055 must go too.
        for (int i = 250; i < rows; i += 400)
            ops.push_back(SyncOp::TaskDelete{QStringLiteral("r%1").arg(i)});
        // The anchor r701 is in list 1 + 701 % 3 = 3, which the next operation deletes. The create
        // has to be folded first, to find its place while the anchor is there, and n1 must outlive
        // it because it is in list 2.
        ops.push_back(SyncOp::TaskCreate{QStringLiteral("n1"), fields(R"({"title":"new","list_id":2,"insert_after":"r701","created_at":"c","updated_at":"u"})")});
        ops.push_back(SyncOp::TaskListDelete{3});
        // The last row of the text, in list 2 and therefore still there after the list delete.
        ops.push_back(SyncOp::TaskPatch{QStringLiteral("r1399"), fields(R"({"locked":true})")});

        // Under the key "1" the new task of list 2 has to stay out, while "all" takes it in.
        for (const char *key : {"all", "1"}) {
            Json value = Json::parse(list);
            for (const SyncOp &op : ops)
                OpFold::fold(op, "tasks", QString::fromLatin1(key), value, false, store);
            const auto folded = OpFold::foldTaskRows(QByteArray::fromStdString(list), QString::fromLatin1(key), {&ops});
            ASSERT_TRUE(folded.has_value()) << key;
            // Compared with == inside EXPECT_TRUE, so a failure does not print two values of
            // several hundred kilobytes.
            EXPECT_TRUE(Json::parse(folded->toStdString()) == value) << key;
        }
    }
}

// Rows joined by bare commas are copied in long pieces, cut to a bounded size: a list whose one
// long run of unchanged rows spans many pieces folds as the parsed list does.
TEST_F(Fold, ALongRunOfUnchangedRowsIsCopiedWhole)
{
    std::string list = "[";
    const int rows = 1200;
    // No space follows the commas, unlike in the test above. The filler letter changes from row to
    // row, so a piece copied twice or from the wrong place would show.
    for (int i = 0; i < rows; ++i)
        list += (i ? "," : "") + std::string(R"({"id":"r)") + std::to_string(i) + R"(","title":"Follow up","detail_md":")"
                + std::string(480, char('a' + i % 26)) + R"("})";
    list += "]";
    // The operations touch r3, the place after r1100, and r1199. Between them r4 to r1100 stay as
    // they are: 1097 rows, over 500 KB in one run.
    const std::vector<SyncOp> ops{SyncOp::TaskPatch{QStringLiteral("r3"), fields(R"({"title":"p"})")},
                                  SyncOp::TaskCreate{QStringLiteral("n1"), fields(R"({"title":"new","insert_after":"r1100","created_at":"c","updated_at":"u"})")},
                                  SyncOp::TaskPatch{QStringLiteral("r1199"), fields(R"({"priority":2})")}};
    Json value = Json::parse(list);
    for (const SyncOp &op : ops)
        OpFold::fold(op, "tasks", QStringLiteral("all"), value, false, store);
    const auto folded = OpFold::foldTaskRows(QByteArray::fromStdString(list), QStringLiteral("all"), {&ops});
    ASSERT_TRUE(folded.has_value());
    EXPECT_TRUE(Json::parse(folded->toStdString()) == value);
}

// A created task without times takes the time of each fold, also when its op was folded before.
TEST_F(Fold, ACreatedRowWithoutTimesTakesTheTimeOfTheFold)
{
    const QByteArray list(R"([{"id":"a","title":"t"}])");
    // The first create has no times and the second lacks just updated_at, so each missing time
    // must be filled by itself.
    const std::vector<SyncOp> ops{SyncOp::TaskCreate{QStringLiteral("n1"), fields(R"({"title":"new","list_id":7})")},
                                  SyncOp::TaskCreate{QStringLiteral("n2"), fields(R"({"title":"late","created_at":"c"})")}};
    // The second pass folds the same operation objects again, to show that no time is kept in them
    // from the first.
    for (int fold = 0; fold < 2; ++fold) {
        SCOPED_TRACE(fold);
        // Both folds within one second stamp alike: tried again when a second turned meanwhile.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string before = OpFold::nowStamp();
            Json value = Json::parse(list.toStdString());
            for (const SyncOp &op : ops)
                OpFold::fold(op, "tasks", QStringLiteral("all"), value, false, store);
            const auto folded = OpFold::foldTaskRows(list, QStringLiteral("all"), {&ops});
            // The two folds run one after the other and may fall in different seconds. An equal
            // stamp before and after means that both used `before`, so the checks must come after
            // this test.
            if (OpFold::nowStamp() != before)
                continue;
            ASSERT_TRUE(folded.has_value());
            const Json rows = Json::parse(folded->toStdString());
            EXPECT_TRUE(rows == value) << folded->toStdString();
            ASSERT_EQ(rows.size(), 3u);   // created rows go first, the latest at the top
            // Each create without an anchor goes to the front: n1 first, then n2 above it, with
            // the old row a at index 2.
            EXPECT_EQ(rows[1]["id"], "n1");
            EXPECT_EQ(rows[1]["created_at"], before);
            EXPECT_EQ(rows[1]["updated_at"], before);
            // A time that the operation does give is kept as it is, even one that is not a date.
            EXPECT_EQ(rows[0]["created_at"], "c");
            EXPECT_EQ(rows[0]["updated_at"], before);
            break;
        }
    }
}

// Rows made here are stamped by the program's clock, as every other date it shows: a set clock
// far from the system's gives stamps of its own day.
TEST_F(Fold, LocalStampsReadTheProgramsClock)
{
    const Date instant = *test::TestClock::parse(QStringLiteral("2031-02-03T04:05:06Z"));
    // Declared before the folds and kept to the end of the test, so that the stamps below are
    // taken from the set time.
    const test::TestClock clock(instant);
    // Allows less than a minute of difference instead of asking for the exact second. A stamp that
    // cannot be read as a date gives false.
    const auto near = [&](const Json &stamp) {
        const QDateTime t = QDateTime::fromString(QString::fromStdString(stamp.get<std::string>()), Qt::ISODate);
        return t.isValid() && std::abs(t.toSecsSinceEpoch() - qint64(instant.unixSeconds())) < 60;
    };
    const Json note = Json::parse(fold(SyncOp::NoteCreate{"new"}, "note", "new", "{}"));
    EXPECT_TRUE(near(note["created_at"])) << note.dump();
    EXPECT_TRUE(near(note["updated_at"])) << note.dump();
    const Json tasks = Json::parse(fold(SyncOp::TaskCreate{"n1", fields(R"({"title":"new","list_id":7})")}, "tasks", "all", "[]"));
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_TRUE(near(tasks[0]["created_at"])) << tasks.dump();
    // The patch gives no time itself, so updated_at can only come from the fold.
    const Json patched = Json::parse(fold(SyncOp::NotePatch{"n", fields(R"({"locked":true})")}, "notes", "all", R"([{"id":"n"}])"));
    EXPECT_TRUE(near(patched[0]["updated_at"])) << patched.dump();
}

// An empty result tells the caller to parse the list and fold it the long way, which is different
// from returning the bytes unchanged.
TEST_F(Fold, TheRowFoldLeavesToTheParsedFoldWhatItCannotDoAlone)
{
    const std::vector<SyncOp> patch{SyncOp::TaskPatch{"a", "{\"title\":\"p\"}"}};
    struct Case {
        const char *name, *list, *key;
        std::vector<SyncOp> ops;
    };
    // Row a is named by the patch, so it has to be parsed and its broken value is found. In the
    // last case 18446744073709551615 is 2^64 - 1, which turns into -1 when forced into a signed
    // 64-bit number. It would then match the deleted list -1 and lose a row that belongs to
    // another list, so the fold must decline.
    const Case cases[] = {
        {"the today list is rebuilt whole", R"([{"id":"a"}])", "today", patch},
        {"a reorder looks at every row", R"([{"id":"a"}])", "all", {SyncOp::TaskReorder{{"a"}, false}}},
        {"a tag change looks at every row", R"([{"id":"a","tags":["x"]}])", "all", {SyncOp::TaskTagChange{"x", std::nullopt}}},
        {"a patch that renames the row", R"([{"id":"a"}])", "all", {SyncOp::TaskPatch{"a", "{\"id\":\"b\"}"}}},
        {"not a list of objects", R"([{"id":"a"},3])", "all", patch},
        {"an object", R"({"id":"a"})", "all", patch},
        {"a second value after the list", R"([{"id":"a"}] [])", "all", patch},
        {"not JSON", R"([{"id":"a"},)", "all", patch},
        {"a named row that is not JSON", R"([{"id":"a","x":tru}])", "all", patch},
        {"a list id past the signed range", R"([{"id":"a","list_id":18446744073709551615}])", "all",
         {SyncOp::TaskListDelete{-1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Just the absence of a value is checked here; what the parsed fold makes of these inputs
        // is not.
        EXPECT_FALSE(OpFold::foldTaskRows(QByteArray(c.list), QString::fromLatin1(c.key), {&c.ops}).has_value());
    }
}
