/*
 * Checks the rules behind the note list as plain function calls, with no window and no server.
 * Notes come from NotesFakeService, a Place describes the list being looked at, and most tests
 * walk a table of inputs and expected results. Sorting, sections, titles, cache keys, word counts,
 * paging, drag payloads, dividers and dragging are covered. Expected lists are compared by note
 * id, so their order matters as much as their content.
 */
#include "NotesFakeService.h"

#include "Ostrel/Notes/NoteListRules.h"
#include "OstrelKit/Strings/Strings.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using F = NotesFakeService;
namespace R = NoteListRules;

// Notes a and b share the time 100, so "updated" gives c (300), d (200) and then a before b by id.
// Their created times differ, and a (60) comes before b (50) because newer goes first.
TEST(NoteListRules, OrdersByTheChosenSortWithTiesByIdAndManualRanksFirst)
{
    NoteOut lower = F::note("b", "apple", 100);
    NoteOut upper = F::note("a", "Banana", 100);
    NoteOut untitled = F::note("c", "", 300);
    NoteOut sameCase = F::note("d", "BANANA", 200);
    lower.createdAt = Date::fromUnixSeconds(50);
    upper.createdAt = Date::fromUnixSeconds(60);
    const std::vector<NoteOut> notes{lower, upper, untitled, sameCase};
    struct Row {
        QString raw;
        std::optional<std::map<QString, int>> order;
        std::vector<QString> expected;
    };
    // Once a map of ranks is given, even an empty one, the chosen sort no longer counts: ranked
    // notes come first by rank and the rest follow by id. In the fifth row c (0) and d (1) lead,
    // then a and b, although by title "apple" (b) would precede "Banana" (a).
    const std::vector<Row> rows{
        {"updated", std::nullopt, {"c", "d", "a", "b"}},
        {"Title", std::nullopt, {"c", "d", "a", "b"}},   // other letter case reads as "updated"
        {"created", std::nullopt, {"c", "d", "a", "b"}},
        {"title", std::nullopt, {"b", "a", "d", "c"}},   // apple < Banana = BANANA (by id) < Untitled
        {"title", std::map<QString, int>{{"d", 1}, {"c", 0}}, {"c", "d", "a", "b"}},
        {"updated", std::map<QString, int>{}, {"a", "b", "c", "d"}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ids(R::sorted(notes, R::sortFromRaw(row.raw), row.order)), row.expected) << row.raw.toStdString();
    // Ties go by Unicode scalar values: U+FF5E before U+1F600 (whose surrogates are smaller units).
    NoteOut astral = F::note("", "Same", 100), wide = F::note("", "Same", 100);
    astral.id = QString::fromUcs4(U"\U0001F600");
    wide.id = QString::fromUcs4(U"\uFF5E");
    // Title and time are equal, so the id decides under each sort. The input is in the opposite
    // order to the expected one, so a sort that merely kept its input would fail.
    for (NoteListSort sort : {NoteListSort::updated, NoteListSort::created, NoteListSort::title})
        EXPECT_EQ(ids(R::sorted({astral, wide}, sort)), (std::vector<QString>{wide.id, astral.id}));
}

// No body gives no count, while an empty one gives 0. Markers at the start of a line are dropped,
// and what is left counts as a word only if it holds a letter or digit. "1. one" therefore adds 1,
// but "1) item" gives 2, because "1)" is not taken as a marker.
TEST(NoteListRules, WordCountLeavesLineMarkersOut)
{
    const std::vector<std::pair<std::optional<QString>, std::optional<int>>> rows{
        {std::nullopt, std::nullopt},
        {QString(), 0},
        {QStringLiteral("  \n\t "), 0},
        {QStringLiteral("# Heading\n- two words\n1. one"), 4},
        {QStringLiteral("- [ ] open box\n- [x] ticked box"), 4},
        {QStringLiteral("####### seven"), 1},      // seven hashes are no marker and no word
        {QStringLiteral("#glued"), 1},
        {QStringLiteral("1) item"), 2},
        {QStringLiteral("a - b"), 2},               // a dash alone is no word
        {QStringLiteral("pi is 3.14"), 3},
        {QStringLiteral("Grüße, 世界!"), 2},
        // Every Unicode white space separates, and a letter outside the basic plane is a letter.
        {QString::fromUtf8("one\u2003two\u3000three\u00A0four"), 4},
        {QString::fromUtf8("\u00A03.\u2003"), 0},  // an empty numbered line: its marker is no word
        {QString::fromUcs4(U"\U0001D49C \U00020000"), 2},
    };
    for (const auto &[body, expected] : rows)
        EXPECT_EQ(R::wordCount(body), expected) << body.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(NoteListRules, PlacesListTheirNotesUnderTheirTitleAndCacheKey)
{
    // A fixed present, handed to the rules through place.now, keeps the date windows independent
    // of the day on which the test runs.
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    // Work and Locked share a time, so l comes before w by id. Home and Bare are 8 days old, which
    // puts them outside the week window.
    NoteOut work = F::note("w", "Work", now.unixSeconds() - 60, false, {"work"});
    NoteOut both = F::note("b", "Both", now.unixSeconds() - 120, true, {"work", "home"});
    NoteOut home = F::note("h", "Home", now.unixSeconds() - 8 * 86400, false, {"home"});
    NoteOut bare = F::note("n", "Bare", now.unixSeconds() - 8 * 86400);
    NoteOut locked = F::note("l", "Locked", now.unixSeconds() - 60, false, {}, true);
    // Category membership goes by this list and not by tags: Both carries the tag "work", the
    // category's key, yet the "category" row lists w alone.
    work.categoryIds = {"cat-work"};
    const std::vector<NoteOut> notes{work, both, home, bare, locked};
    NoteCategoryOut category;
    category.id = QStringLiteral("cat-work");
    category.key = QStringLiteral("work");
    category.name = QStringLiteral("Work things");

    struct Row {
        const char *name;
        NoteScope scope;
        SmartScope smart;
        NoteFilter filter;
        std::optional<NoteCategoryOut> category;
        std::vector<QString> listed;   // pinned section first
        QString title;
        QString key;
    };
    const NoteScope active{NoteScope::Kind::active, {}};
    // Locked notes appear in the plain and archived lists but drop out once a tag or date filter,
    // the untagged scope or a category applies: "date window only" lists b and w, though l is just
    // as recent as w. The untagged scope ignores the tag filter but keeps the date window. Smart
    // scope and filter leave the cache key alone, so those lists share "all".
    const std::vector<Row> rows{
        {"all", active, SmartScope::all, {}, std::nullopt, {"b", "l", "w", "h", "n"}, "All notes", "all"},
        {"pinned", active, SmartScope::pinned, {}, std::nullopt, {"b"}, "Pinned", "all"},
        {"today", active, SmartScope::today, {}, std::nullopt, {"b", "l", "w"}, Strings::App::today(), "all"},
        {"any of two tags", active, SmartScope::all, {{"home", "work"}, NoteDateWindow::any, true}, std::nullopt, {"b", "w", "h"},
         "Filtered notes", "all"},
        {"all of two tags", active, SmartScope::all, {{"home", "work"}, NoteDateWindow::any, false}, std::nullopt, {"b"},
         "Filtered notes", "all"},
        {"pinned list ignores any", active, SmartScope::pinned, {{"home", "work"}, NoteDateWindow::any, true}, std::nullopt,
         {"b"}, "Pinned", "all"},
        {"date window only", active, SmartScope::all, {{}, NoteDateWindow::week, false}, std::nullopt, {"b", "w"}, "All notes", "all"},
        {"untagged", {NoteScope::Kind::untagged, {}}, SmartScope::all, {{"work"}, NoteDateWindow::any, false}, std::nullopt, {"n"},
         Strings::App::uncategorized(), "uncategorized"},
        {"untagged this week", {NoteScope::Kind::untagged, {}}, SmartScope::all, {{}, NoteDateWindow::week, false}, std::nullopt,
         {}, Strings::App::uncategorized(), "uncategorized"},
        {"category", {NoteScope::Kind::tag, "cat-work"}, SmartScope::all, {}, category, {"w"}, "Work things", "category-cat-work"},
        {"gone category", {NoteScope::Kind::tag, "cat-gone"}, SmartScope::all, {}, std::nullopt, {"b", "w", "h", "n"}, "cat-gone", "all"},
        {"deleted keeps order", {NoteScope::Kind::deleted, {}}, SmartScope::all, {{"x"}, NoteDateWindow::any, false}, std::nullopt,
         {"w", "b", "h", "n", "l"}, Strings::Notes::recentlyDeleted(), "deleted"},
        {"archived", {NoteScope::Kind::archived, {}}, SmartScope::all, {}, std::nullopt, {"b", "l", "w", "h", "n"},
         Strings::Notes::archived(), "archived"},
    };
    for (const auto &row : rows) {
        R::Place place;
        place.scope = row.scope;
        place.smart = row.smart;
        place.filter = row.filter;
        place.category = row.category;
        place.now = now;
        // The sections are joined with the pinned one in front. For deleted notes pinnedNotes()
        // must therefore be empty, or b would move ahead of w and break the stored order.
        std::vector<NoteOut> listed = R::pinnedNotes(place, notes);
        const auto rest = R::unpinnedNotes(place, notes);
        listed.insert(listed.end(), rest.begin(), rest.end());
        EXPECT_EQ(ids(listed), row.listed) << row.name;
        EXPECT_EQ(R::listTitle(place), row.title) << row.name;
        EXPECT_EQ(R::listCacheKey(place), row.key) << row.name;
    }
}

// With pinnedFirst off the pinned section is empty and its notes move to the other one instead of
// vanishing: b (20) precedes the pinned a (10) by time.
TEST(NoteListRules, PinnedFirstOffSortsPinnedNotesAmongTheOthers)
{
    const std::vector<NoteOut> notes{F::note("a", "A", 10, true), F::note("b", "B", 20)};
    R::Place place;
    place.pinnedFirst = false;
    EXPECT_TRUE(R::pinnedNotes(place, notes).empty());
    EXPECT_EQ(ids(R::unpinnedNotes(place, notes)), (std::vector<QString>{"b", "a"}));
}

// Pinned notes don't count towards a full page: 99 unpinned and 30 pinned make 129 notes, yet the
// answer is no. The hundredth unpinned note turns it to yes.
TEST(NoteListRules, APageContinuesOnlyWithAFullPageOfUnpinnedNotes)
{
    std::vector<NoteOut> page;
    for (int i = 0; i < 99; ++i)
        page.push_back(F::note(QString::number(i), "n", i));
    for (int i = 0; i < 30; ++i)
        page.push_back(F::note(QStringLiteral("p%1").arg(i), "p", i, true));
    EXPECT_FALSE(R::pageMayContinue(page));
    page.push_back(F::note("last", "n", 1));
    EXPECT_TRUE(R::pageMayContinue(page));
}

// Encoding escapes the quote but leaves the slash as it is. Decoding needs a JSON object whose
// noteID is a string: further keys are ignored, while a number, another key, an array or plain
// text gives no id.
TEST(NoteListRules, NoteReferencePayload)
{
    EXPECT_EQ(NoteListRules::encodedNoteReference(QStringLiteral("n/1\"x")), QByteArray(R"({"noteID":"n/1\"x"})"));
    struct Case {
        const char *data;
        std::optional<QString> id;
    } cases[] = {
        {R"({"noteID":"n1"})", QStringLiteral("n1")},
        {R"({"noteID":"n1","extra":true})", QStringLiteral("n1")},
        {R"({"noteID":7})", std::nullopt},
        {R"({"id":"n1"})", std::nullopt},
        {R"(["n1"])", std::nullopt},
        {"n1\nn2", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteListRules::decodedNoteReference(QByteArray(c.data)), c.id) << c.data;
}

// No rule touches a selected row, and none runs under a group's last row.
TEST(NoteListRules, DividersStayClearOfSelectedRowsAndTheLastRow)
{
    const QStringList ids{"1", "2", "3", "4", "5"};
    // Collects the answer for each row, where entry i stands for the rule under row i. Selecting
    // "3" (index 2) clears entries 1 and 2, the rules above and below it.
    const auto rules = [&](const QStringList &multi, const std::optional<QString> &selection) {
        QList<bool> out;
        for (int i = 0; i < ids.size(); ++i)
            out << R::showsDivider(i, ids, multi, selection);
        return out;
    };
    EXPECT_EQ(rules({}, std::nullopt), (QList<bool>{true, true, true, true, false}));
    EXPECT_EQ(rules({}, QStringLiteral("3")), (QList<bool>{true, false, false, true, false}));
    EXPECT_EQ(rules({}, QStringLiteral("5")), (QList<bool>{true, true, true, false, false}));
    // While several are chosen the open note no longer counts.
    EXPECT_EQ(rules({"1", "2"}, QStringLiteral("4")), (QList<bool>{false, false, true, true, false}));
    EXPECT_FALSE(R::showsDivider(0, {"only"}, {}, std::nullopt));
}

TEST(NoteListRules, OnlyUnlockedNotesOutsideTheArchiveAndTheTrashAreDragged)
{
    R::Place place;
    place.scope = {NoteScope::Kind::active, {}};
    const NoteOut open = F::note("a", "A", 10);
    const NoteOut locked = F::note("b", "B", 10, false, {}, true);
    EXPECT_TRUE(R::isDraggable(place, open));
    EXPECT_FALSE(R::isDraggable(place, locked));
    // The same unlocked note was draggable in the active scope, so here the scope alone makes the
    // difference.
    for (const auto kind : {NoteScope::Kind::archived, NoteScope::Kind::deleted}) {
        place.scope = {kind, {}};
        EXPECT_FALSE(R::isDraggable(place, open));
    }
}

} // namespace
} // namespace ostrel::test
