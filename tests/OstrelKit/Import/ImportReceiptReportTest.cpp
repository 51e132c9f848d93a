/*
 * Checks the texts and groupings that ImportReceiptReport derives from import receipts: summary
 * and headline of one receipt, the merging of several, history days, and the groups and
 * destinations of a report. Small builders make receipts in memory, and the expectations are the
 * literal user-visible strings, so a change of wording fails here too. Order is tested as closely
 * as content, since several checks index straight into the returned vectors. Days depend on a
 * calendar's time zone, which is passed in rather than taken from the machine.
 */
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Import/ImportReceiptReport.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

namespace R = ImportReceiptReport;
using Entry = ImportReceipt::Entry;

// The key follows from the id, so entries built with the same id in two receipts count as the same
// item when those are merged. Metadata is assigned only when there is some, which leaves the field
// at its default for entries without any.
Entry entry(const QString &id, const char *kind, const char *state, std::map<QString, QString> metadata = {})
{
    Entry e;
    e.id = id;
    e.key = QStringLiteral("key-") + id;
    e.kind = QString::fromLatin1(kind);
    e.state = QString::fromLatin1(state);
    if (!metadata.empty())
        e.sourceMetadata = std::move(metadata);
    return e;
}

// Leaves counts unset, so reports have to count the items themselves; a test that wants stored
// counters adds them afterwards.
ImportReceipt receipt(const char *id, std::vector<Entry> items, const char *createdAt = "2024-12-15T09:30:00Z",
                      const char *state = "completed", const char *label = "Import")
{
    ImportReceipt r;
    r.id = QString::fromLatin1(id);
    r.label = QString::fromLatin1(label);
    r.state = QString::fromLatin1(state);
    r.createdAt = QString::fromLatin1(createdAt);
    r.items = std::move(items);
    return r;
}

// Entries named by count: n notes, t tasks, p pages in a state.
std::vector<Entry> made(int notes, int tasks, int pages, const char *state, int start = 0)
{
    // Ids run on across the kinds: made(3, 2, 0) gives notes 0 to 2 and tasks 3 and 4. A second
    // batch for the same receipt needs its own start, such as 10, to keep ids and keys distinct.
    std::vector<Entry> out;
    int n = start;
    for (int i = 0; i < notes; ++i)
        out.push_back(entry(QString::number(n++), "note", state));
    for (int i = 0; i < tasks; ++i)
        out.push_back(entry(QString::number(n++), "task", state));
    for (int i = 0; i < pages; ++i)
        out.push_back(entry(QString::number(n++), "page", state));
    return out;
}

// Takes the first list by value and appends to that copy, so the caller's list is unchanged.
std::vector<Entry> joined(std::vector<Entry> a, const std::vector<Entry> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ImportReceiptReport, SummaryAndHeadlineOfEachOutcome)
{
    struct Case {
        const char *name;
        ImportReceipt receipt;
        const char *summary;
        const char *headline;
    };
    // Has no items at all, only counters. The total of 2 and the per-kind 2 describe the same two
    // notes, so the summary must say 2 and not 4.
    ImportReceipt counted = receipt("c", made(0, 0, 0, "imported"));
    counted.counts = std::map<QString, std::int64_t>{{QStringLiteral("duplicate"), 2}, {QStringLiteral("note_duplicate"), 2}};
    // The wording turns on the mix of states. Duplicates alone give "Nothing new to import", but
    // one failure beside them switches to "No items imported". Pages have no noun of their own and
    // are called items. The case dated "x" shows that a summary does not need a readable time.
    const Case cases[] = {
        {"notes, tasks and a duplicate", receipt("a", joined(made(3, 2, 0, "imported"), made(1, 0, 0, "duplicate", 10))),
         "3 notes and 2 tasks added to your library. Already in Ostrel: 1 note.", "Import complete"},
        {"pages count as items", receipt("a", joined(made(2, 0, 0, "imported"), made(0, 0, 3, "imported", 10))),
         "2 notes and 3 items added to your library.", "Import complete"},
        {"one duplicate task", receipt("a", made(0, 1, 0, "duplicate")), "1 task is already in your library.", "Nothing new to import"},
        {"two duplicates of two kinds", receipt("a", made(1, 1, 0, "duplicate")), "1 note and 1 task are already in your library.",
         "Nothing new to import"},
        {"a duplicate beside a failure", receipt("a", joined(made(1, 0, 0, "duplicate"), made(1, 0, 0, "failed", 10))),
         "Nothing was added to your library. View details for this import\u2019s result.", "No items imported"},
        {"cancelled and empty", receipt("a", {}, "2024-12-15T09:30:00Z", "cancelled"), "The import stopped. No new items were added.",
         "Import cancelled"},
        {"cancelled with duplicates", receipt("a", made(0, 2, 0, "duplicate"), "2024-12-15T09:30:00Z", "cancelled"),
         "The import stopped. No new items were added. Already in Ostrel: 2 tasks.", "Import cancelled"},
        {"cancelled after some", receipt("a", joined(made(0, 5, 0, "imported"), made(1, 0, 0, "duplicate", 10)), "x", "cancelled"),
         "5 tasks added before the import stopped. Already in Ostrel: 1 note.", "Import cancelled"},
        {"per-kind counters do not double the total", counted, "2 notes are already in your library.", "Nothing new to import"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R::summary(c.receipt), QString::fromUtf8(c.summary));
        EXPECT_EQ(R::headline(c.receipt), QString::fromUtf8(c.headline));
    }
}

TEST(ImportReceiptReport, DatesOrderAndMergeTheReceiptsOfOneImport)
{
    // Fractions of a second and numeric offsets are accepted. The compact form without separators
    // is refused, and so is 30 February, which has the right shape but is no real day.
    EXPECT_TRUE(R::creationDate(receipt("a", {}, "2024-12-15T09:30:00.123Z")));
    EXPECT_TRUE(R::creationDate(receipt("a", {}, "2024-12-15T10:30:00+01:00")));
    EXPECT_FALSE(R::creationDate(receipt("a", {}, "20241215T093000Z")));
    EXPECT_FALSE(R::creationDate(receipt("a", {}, "2024-02-30T09:30:00Z")));
    // 09:30:00 UTC on that day is 1734255000 in Unix seconds, and .250 adds a quarter. The
    // tolerance allows for rounding in a double.
    EXPECT_NEAR(R::creationDate(receipt("a", {}, "2024-12-15T09:30:00.250Z"))->unixSeconds(), 1734255000.25, 1e-6);

    const ImportReceipt older = receipt("b", {entry("1", "note", "imported"), entry("2", "task", "imported")}, "2024-12-15T09:30:00Z",
                                        "completed", "Older");
    // Its note and its task both have the key "key-1". They must stay two items after merging, so
    // an item is identified by kind and key together.
    const ImportReceipt newer = receipt("a", {entry("1", "note", "duplicate"), entry("1", "task", "duplicate")}, "2024-12-15T09:31:00Z",
                                        "completed", "Newer");
    const ImportReceipt undated = receipt("z", {}, "soon");
    EXPECT_TRUE(R::newestFirst(newer, older));
    EXPECT_TRUE(R::newestFirst(older, undated)) << "an unreadable time is the distant past";
    // Without this tie-break, receipts of the same second would have no defined order in the
    // history.
    EXPECT_TRUE(R::newestFirst(receipt("b", {}), receipt("a", {}))) << "equal times: the greater id first";

    // With no parts there is nothing to merge, and the result is empty rather than a blank
    // receipt.
    EXPECT_FALSE(R::merged({}, QStringLiteral("x")));
    // The duplicate note of one part gives way to the imported one of the other, whichever comes first.
    for (const auto &parts : {std::vector<ImportReceipt>{older, newer}, std::vector<ImportReceipt>{newer, older}}) {
        const std::optional<ImportReceipt> merged = R::merged(parts, QStringLiteral("x"));
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->id, QStringLiteral("x"));
        // The label comes from the receipt with the later time, not from the first in the vector;
        // both orders of parts are tried.
        EXPECT_EQ(merged->label, QStringLiteral("Newer"));
        EXPECT_FALSE(merged->counts);
        // Four entries go in and three come out: the two notes share a key and collapse into one,
        // while the tasks have keys 1 and 2. ASSERT ends the test here on a wrong size, before the
        // indexing below could read past the end.
        ASSERT_EQ(merged->items.size(), 3u);
        EXPECT_EQ(merged->items[0].kind, QStringLiteral("note"));
        EXPECT_EQ(merged->items[0].state, QStringLiteral("imported"));
        EXPECT_EQ(merged->items[1].key, QStringLiteral("key-1")) << "tasks by key";
        EXPECT_EQ(merged->items[1].state, QStringLiteral("duplicate"));
        EXPECT_EQ(merged->items[2].state, QStringLiteral("imported"));
    }
}

TEST(ImportReceiptReport, HistoryDaysBySourceAndLocalDay)
{
    // Berlin is one hour ahead of UTC in December, so a receipt from 23:30 UTC already belongs to
    // the next local day.
    const GregorianCalendar berlin(QStringLiteral("Europe/Berlin"));
    auto from = [](const char *id, const char *createdAt, const char *label, std::vector<Entry> items = {}) {
        return receipt(id, std::move(items), createdAt, "completed", label);
    };
    const std::vector<ImportReceipt> receipts = {
        from("r1", "2024-12-15T07:00:00Z", "Notion"),         // 08:00 in Berlin
        from("r2", "2024-12-15T20:00:00Z", "Notion import"),  // 21:00, same day
        from("r3", "2024-12-15T23:30:00Z", "Notion"),         // after local midnight
        from("r4", "garbled", "Notion"),
        from("r5", "2024-12-15T12:00:00Z", "notes.zip"),
        from("r6", "2024-12-15T12:00:00Z", "Notion", {entry("1", "note", "imported", {{QStringLiteral("import_app"), QStringLiteral("bear")}})}),
    };
    const std::vector<R::HistoryDay> days = R::days(receipts, berlin);
    // Six receipts make five days, because only r1 and r2 share both source and local day.
    ASSERT_EQ(days.size(), 5u);
    EXPECT_EQ(days[0].receipts.front().id, QStringLiteral("r3"));
    ASSERT_EQ(days[1].receipts.size(), 2u);
    EXPECT_EQ(days[1].receipts[0].id, QStringLiteral("r2"));
    // A day carries the time of its newest receipt, here r2, although r1 comes earlier in the
    // input.
    EXPECT_EQ(days[1].date, R::creationDate(receipts[1]));
    // The number is the start of the local day: midnight in Berlin on 15 December is 23:00 UTC on
    // the 14th, or 1734217200. Both receipts of the day lead to this same id whatever their hour.
    EXPECT_EQ(days[1].id, QStringLiteral("notion:1734217200.0"));
    EXPECT_EQ(R::dayTitle(days[1]), QStringLiteral("Notion"));
    // Bear and the file import of the same moment: the greater id first.
    EXPECT_EQ(days[2].source, GuidedImportSource::files);
    EXPECT_EQ(R::dayTitle(days[2]), QStringLiteral("notes.zip"));
    EXPECT_EQ(days[3].source, GuidedImportSource::bear) << "the entries' app wins over the label";
    // Without a readable time there is no local day to name, so the receipt's own id takes that
    // place and the day sorts last.
    EXPECT_EQ(days[4].id, QStringLiteral("notion:r4"));
    EXPECT_FALSE(days[4].date);

    // With two receipts no single file name fits the day, so the title falls back to the general
    // one; the lone receipt above lent its label instead.
    R::HistoryDay files{QStringLiteral("files:1"), GuidedImportSource::files, std::nullopt, {receipts[4], receipts[4]}};
    EXPECT_EQ(R::dayTitle(files), QStringLiteral("Files and folders"));
    // The desktop's own stores keep the names the source picker shows.
    for (const auto &[app, title] : {std::pair{"notes", "Gnote"}, std::pair{"reminders", "Task lists"}}) {
        // The label lists the imported collections and must not appear as the title, because the
        // app named in the metadata decides it.
        const ImportReceipt desktop = from("d", "2024-12-15T12:00:00Z", "Work, Home",
                                           {entry("1", "note", "imported", {{QStringLiteral("import_app"), QString::fromLatin1(app)}})});
        const std::vector<R::HistoryDay> one = R::days({desktop}, berlin);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(R::dayTitle(one[0]), QString::fromUtf8(title));
    }

    EXPECT_EQ(R::daySummary({receipt("a", made(0, 0, 4, "imported"))}), QStringLiteral("4 items imported"));
    // Counts add up across the receipts of a day, and a protected entry is counted as imported.
    EXPECT_EQ(R::daySummary({receipt("a", made(2, 0, 0, "imported")), receipt("b", made(0, 1, 0, "protected"))}),
              QStringLiteral("2 notes and 1 task imported"));
    EXPECT_EQ(R::daySummary({receipt("a", made(0, 2, 0, "duplicate"))}), QStringLiteral("Nothing new to import"));
    EXPECT_EQ(R::daySummary({}), QStringLiteral("Nothing new to import"));
}

TEST(ImportReceiptReport, ReportGroupsAndDestinations)
{
    using M = std::map<QString, QString>;
    const QString category = QStringLiteral("category"), destination = QStringLiteral("destination");
    // The three spellings of Work differ in the leading "#", in case and in surrounding spaces.
    // The empty category and the entries without a destination exercise the fallbacks.
    ImportReceipt r = receipt("a", {
        entry("n1", "note", "imported", M{{category, QStringLiteral("#Work")}}),
        entry("n2", "note", "imported", M{{category, QStringLiteral("work")}}),
        entry("n3", "note", "imported", M{{category, QStringLiteral("  Work ")}, {destination, QStringLiteral("Office")}}),
        entry("n4", "note", "imported", M{{category, QString()}}),
        entry("t1", "task", "imported", M{{destination, QStringLiteral("Inbox")}}),
        entry("t2", "task", "duplicate", M{{destination, QStringLiteral("Home")}}),
        entry("t3", "task", "imported"),
        entry("p1", "page", "imported"),
    });
    const std::vector<R::ReportGroup> groups = R::groups(r);
    QStringList ids, titles;
    for (const R::ReportGroup &g : groups) {
        ids << g.id;
        titles << g.title;
    }
    // Grouping folds those spellings into "work". Entries without a destination land under
    // "Tasks", the page included, but the kind in the id keeps it apart from the task. The
    // duplicate t2 still gets a group, although it adds no destination further down.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("note:category:work"), QStringLiteral("note:uncategorized"), QStringLiteral("page:list:Tasks"),
                                QStringLiteral("task:list:Home"), QStringLiteral("task:list:Inbox"), QStringLiteral("task:list:Tasks")}));
    EXPECT_EQ(titles[0], QStringLiteral("#Work"));
    EXPECT_EQ(groups[0].entries.size(), 3u);
    EXPECT_EQ(groups[0].category, QStringLiteral("#Work"));
    EXPECT_EQ(titles[1], QStringLiteral("Uncategorized"));

    const std::vector<R::Destination> places = R::destinations(r);
    // Four notes with four different spellings and the task in Inbox make five.
    ASSERT_EQ(places.size(), 5u);
    // Destinations are keyed as written: the spellings of Work stay apart, a task without a
    // list and the duplicate task add none.
    EXPECT_EQ(places[0].id, QStringLiteral("note:"));
    EXPECT_EQ(places[1].id, QStringLiteral("note:#Work"));
    // The order is not that of the ids: by id, the leading spaces would come before "#". Its title
    // is Office, and that falls between "#Work" and "work".
    EXPECT_EQ(places[2].id, QStringLiteral("note:  Work "));
    EXPECT_EQ(places[2].title, QStringLiteral("Office"));
    EXPECT_EQ(places[3].id, QStringLiteral("note:work"));
    EXPECT_EQ(places[4].id, QStringLiteral("task:Inbox"));
    EXPECT_EQ(places[4].entryIDs, QSet<QString>{QStringLiteral("t1")});
    // A destination built from a group covers all entries of that group, so here the three
    // spellings are together again.
    EXPECT_EQ(R::Destination::of(groups[0]).entryIDs, (QSet<QString>{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));

    R::ReportGroup tasks{QStringLiteral("task:list:Inbox"), QStringLiteral("Inbox"), QStringLiteral("task"), std::nullopt,
                         {entry("1", "task", "imported"), entry("2", "task", "imported")}};
    EXPECT_FALSE(tasks.canOpen()) << "nothing is available";
    tasks.entries[0].currentAvailable = true;
    tasks.entries[0].currentListID = 4;
    tasks.entries[1].currentListID = 4;
    // One available entry is enough, provided the list ids agree; the second entry was never
    // marked available.
    EXPECT_TRUE(tasks.canOpen());
    tasks.entries[1].currentListID = 5;
    // The differing id belongs to the entry that was not marked available, and it still blocks
    // opening.
    EXPECT_FALSE(tasks.canOpen()) << "two lists";
    // This is the only entry marked available, so once it is undone none is left that counts.
    tasks.entries[0].state = QStringLiteral("undone");
    tasks.kind = QStringLiteral("note");
    EXPECT_FALSE(tasks.canOpen()) << "an undone entry does not count as available";
}

// Plain order is by Unicode scalar value: a list named by an emoji (an astral character) comes
// after one beginning with a full-width tilde, although its first UTF-16 unit is smaller.
TEST(ImportReceiptReport, GroupsAndDestinationsSortByScalarValue)
{
    using M = std::map<QString, QString>;
    // The space after the last escape in each literal is needed: a hex escape takes in all hex
    // digits that follow, and the "F" of Fun or the "C" of Chores would be read as part of it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80 Fun"), tilde = QString::fromUtf8("\xEF\xBD\x9E Chores");
    const QString destination = QStringLiteral("destination");
    // The emoji entry comes first in the input, so output that merely kept the input order would
    // fail. U+1F600 begins with the unit 0xD83D, which is below 0xFF5E, while as a scalar value it
    // is above it.
    const ImportReceipt r = receipt("a", {entry("t1", "task", "imported", M{{destination, emoji}}),
                                          entry("t2", "task", "imported", M{{destination, tilde}})});
    const std::vector<R::ReportGroup> groups = R::groups(r);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, tilde);
    EXPECT_EQ(groups[1].title, emoji);
    const std::vector<R::Destination> places = R::destinations(r);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].title, tilde);
    EXPECT_EQ(places[1].title, emoji);
}

} // namespace
} // namespace ostrel
