/*
 * Checks the guided import review from its list down to a single row and a note preview.
 * Candidates built by a small helper go through the projection, which orders and filters them
 * against a query, and then through the sections, which split off earlier imports. Summary tests
 * feed one date text or body at a time and compare the resulting line. Preview and row tests pass
 * hand-made entries and summaries straight in, so they do not depend on the ordering tests.
 * Expected dates are built with the same catalogue formatter, so what is tested is which instant
 * and which form were chosen.
 */
#include "OstrelKit/Import/GuidedImportReview.h"

#include "OstrelKit/Import/DesktopNoteConversion.h"
#include "OstrelKit/Notes/NoteExport.h"

#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The title is read as UTF-8 because one test uses accented letters, while keys and kinds are
// plain ASCII. Without a parent the item keeps whatever parentKey make gave it.
ImportCandidate item(const char *key, const char *kind, const char *title, const char *parent = nullptr)
{
    ImportCandidate c;
    c.item = ImportItem::make(QString::fromLatin1(key), QString::fromLatin1(kind), QString::fromUtf8(title), QString());
    c.item.id = QString::fromLatin1(key); // readable ids
    if (parent)
        c.item.parentKey = QString::fromLatin1(parent);
    return c;
}

// Holds the candidates together with the views the projection takes. The pointers aim into owned,
// so owned must not grow after construction, and a copy of a List would still point at the first
// one's elements.
struct List {
    std::vector<ImportCandidate> owned;
    std::vector<const ImportCandidate *> pointers;
    std::vector<QString> texts;
    explicit List(std::vector<ImportCandidate> all) : owned(std::move(all))
    {
        // Walks owned rather than the constructor's argument, which has been moved from. Pointers
        // and texts are filled in step, so one index means the same candidate in all three
        // vectors.
        for (const ImportCandidate &c : owned) {
            pointers.push_back(&c);
            texts.push_back(GuidedImportReviewProjection::searchText(c));
        }
    }
    // "key@depth" per row, with "~" for a context row and "<parent" for its parent title.
    QStringList rows(const QString &query) const
    {
        // For instance, s1 under p gives "s1@1<Plan", and p kept only for the sake of a hit gives
        // "p@0~".
        QStringList out;
        // The loop reads the data member of the temporary result directly, which keeps that
        // temporary alive until the loop ends. An accessor returning a reference would not do so
        // in every language version.
        for (const GuidedImportReviewEntry &e : GuidedImportReviewProjection::make(pointers, texts, query).rows)
            out << QStringLiteral("%1@%2%3%4")
                       .arg(owned[e.index].item.key)
                       .arg(e.depth)
                       .arg(e.isContext ? QStringLiteral("~") : QString())
                       .arg(e.parentTitle ? QStringLiteral("<") + *e.parentTitle : QString());
        return out;
    }
};

TEST(GuidedImportReviewProjection, OrdersTasksUnderTheirParentsAndKeepsTheParentsOfHits)
{
    // The input order matters: s2 stands before its parent and before s1, a and b name each other
    // as parent, and self names itself. Each would be lost or would loop if parents were followed
    // without a check.
    const List list({item("s2", "task", "Second sub", "p"), item("p", "task", "Plan"), item("s1", "task", "First sub", "p"),
                     item("n", "note", "Résumé note"), item("t", "task", "Under a note", "n"), item("self", "task", "Own parent", "self"),
                     item("a", "task", "Ring A", "b"), item("b", "task", "Ring B", "a")});
    struct Case {
        const char *query;
        QStringList rows;
    };
    // With an empty query s2 is met first, yet p is listed ahead of it, and s2 stays ahead of s1
    // because siblings keep their input order, not that of their titles. The query "plan" finds p
    // alone, so a subtask is not found through its parent's title.
    const Case cases[] = {
        // A subtask listed before its parent still stands under it; a task under a note, or
        // its own parent, is a root; a ring lists both, the first on top.
        {"", {"p@0", "s2@1<Plan", "s1@1<Plan", "n@0", "t@0", "self@0", "a@0", "b@1<Ring A"}},
        // A hit on a subtask brings its parent as context; its other subtasks stay out.
        {"first", {"p@0~", "s1@1<Plan"}},
        // A hit on the parent alone lists the parent alone.
        {"plan", {"p@0"}},
        // Case and accents folded; the query used as typed.
        {"RESUME", {"n@0"}},
        {"nothing", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.rows(QString::fromLatin1(c.query)), c.rows) << c.query;
}

TEST(GuidedImportReviewProjection, SearchesListFolderCategoryAndTagsButNotTheBody)
{
    // Body, tag, folder and category each hold different words, so a hit shows which field was
    // searched.
    ImportCandidate c = item("x", "note", "Title");
    c.item.body = QStringLiteral("secret body");
    c.item.tags = {QStringLiteral("travel")};
    c.item.sourceMetadata[QStringLiteral("folder")] = QStringLiteral("Archive/2024");
    c.item.sourceMetadata[QStringLiteral("category")] = QStringLiteral("Work");
    const List list({c});
    // The last query takes one word from the category and one from the tag, so a match may span
    // two fields. The folder is found in lower case although it is stored with a capital.
    for (const char *query : {"travel", "archive/2024", "work travel"})
        EXPECT_EQ(list.rows(QString::fromLatin1(query)).size(), 1) << query;
    // The body does contain this word, so an empty answer shows that it was left out of the search
    // text.
    EXPECT_TRUE(list.rows(QStringLiteral("secret")).isEmpty());
}

TEST(GuidedImportReviewProjection, DepthStopsAtFour)
{
    // Each item names the one before it as its parent, a chain with true depths 0 to 5. The sixth
    // is still listed, but at depth 4 beside the fifth.
    const List list({item("1", "task", "1"), item("2", "task", "2", "1"), item("3", "task", "3", "2"), item("4", "task", "4", "3"),
                     item("5", "task", "5", "4"), item("6", "task", "6", "5")});
    QStringList depths;
    // The row "5@4<4" becomes "4<4" after the first "@", and its first character is the depth.
    // This reads a single digit, which is enough while depths stop at four.
    for (const QString &row : list.rows(QString()))
        depths << row.section(QLatin1Char('@'), 1).left(1);
    EXPECT_EQ(depths, (QStringList{"0", "1", "2", "3", "4", "4"}));
}

TEST(GuidedImportReviewSections, SplitsEarlierImportsAndSharesWarningsOfMoreThanOneEntry)
{
    const QString notesAttachments = QStringLiteral("Attachments aren\u2019t copied from Notes. Import their exported files separately.");
    ImportCandidate a = item("a", "note", "A"), b = item("b", "note", "B"), c = item("c", "note", "C"), old = item("old", "note", "Old");
    // The same text stands twice on this one entry, and b carries it too, so it belongs to two
    // entries. "Once" stands on a and on the earlier import, which leaves one entry that counts.
    a.warnings = {QStringLiteral("Twice"), QStringLiteral("Twice"), QStringLiteral("Once")};
    b.warnings = {QStringLiteral("Twice"), notesAttachments};
    old.warnings = {QStringLiteral("Once")}; // imported before: not counted
    const List list({a, b, c, old});
    // Flags run parallel to the candidates by index, so the last one marks old as imported before.
    const std::vector<char> existing{0, 0, 0, 1};
    // The order of the answer is compared as well: the general attachment text comes first,
    // although its entry follows the one that brings "Twice".
    const QStringList shared = GuidedImportReviewSections::sharedWarningsOf(list.pointers, existing);
    // "Twice" on two entries; the Notes attachment warning in its general words even once;
    // "Once" only once outside what was imported before.
    EXPECT_EQ(shared, (QStringList{Strings::App::attachmentsArentCopiedDuringImport(), QStringLiteral("Twice")}));
    const auto projection = GuidedImportReviewProjection::make(list.pointers, list.texts, QString());
    // An entry keeps its index into the whole candidate list after the split. The first imported
    // row therefore still leads to position 3, which is old, and not to position 0. The size
    // checks are ASSERTs because the line below reads the first element.
    const auto sections = GuidedImportReviewSections::make(projection, existing, shared);
    ASSERT_EQ(sections.available.size(), 3u);
    ASSERT_EQ(sections.imported.size(), 1u);
    EXPECT_EQ(list.owned[sections.imported[0].index].item.key, "old");
}


using Strings::CatalogueDates;

Date utc(int y, int mo, int d, int h, int mi) { return Date::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc())); }
// A local wall-clock time written as the source would, in UTC.
QString localAsUTC(int h, int mi)
{
    // The text depends on the zone of the machine: at two hours east of UTC, 23:59 becomes
    // "2024-06-10T21:59:00Z". The summary has to turn that back into local time to see the end of
    // the day, so the test holds in whatever zone it runs.
    return QDateTime(QDate(2024, 6, 10), QTime(h, mi)).toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

TEST(GuidedImportFocusSummary, DatesReadTheirFormsAndGiveNoLineOtherwise)
{
    // Each call builds a new item, so no date is left over from the case before. The due date is a
    // field of the item, while the creation date below is read from the source metadata.
    const auto due = [](const char *text) {
        ImportItem item = ImportItem::make(QStringLiteral("k"), QStringLiteral("task"), QStringLiteral("T"), QString());
        item.dueAt = QString::fromLatin1(text);
        return GuidedImportFocusSummary::make(item).dueSummary;
    };
    const auto created = [](const QString &text) {
        ImportItem item = ImportItem::make(QStringLiteral("k"), QStringLiteral("note"), QStringLiteral("T"), QString());
        item.sourceMetadata[QStringLiteral("created")] = text;
        return GuidedImportFocusSummary::make(item).sourceDateSummary;
    };
    // Shared by the first two cases because they name one instant: 16:30 at +02:00 is 14:30 UTC.
    const QString dueAt = QStringLiteral("Due ") + CatalogueDates::abbreviatedDateShortTime(utc(2024, 3, 5, 14, 30));
    struct Case {
        const char *text;
        // No value means that the line is absent, which is not the same as an empty line.
        std::optional<QString> due, created;
    } cases[] = {
        {"2024-03-05T14:30:00Z", dueAt, QStringLiteral("Created ") + CatalogueDates::abbreviatedDate(utc(2024, 3, 5, 14, 30))},
        {"2024-03-05T16:30:00+02:00", dueAt, QStringLiteral("Created ") + CatalogueDates::abbreviatedDate(utc(2024, 3, 5, 14, 30))},
        // The compact form is a creation date only.
        {"20240305T143000Z", std::nullopt, QStringLiteral("Created ") + CatalogueDates::abbreviatedDate(utc(2024, 3, 5, 14, 30))},
        // Neither form: no line at all, not the text as written.
        {"2024-03-05T14:30:00.250Z", std::nullopt, std::nullopt},
        {"2024-03-05", std::nullopt, std::nullopt},
        {"last spring", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
    };
    // Every text goes through both readers because they accept different forms: the compact one
    // gives a creation date but no due date.
    for (const Case &c : cases) {
        EXPECT_EQ(due(c.text), c.due) << c.text;
        EXPECT_EQ(created(QString::fromLatin1(c.text)), c.created) << c.text;
    }
    // The compact form is an instant at offset zero, shown as the local day it falls on.
    const QDateTime lateUTC(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc());
    // In a zone one hour ahead of UTC, 23:30 is already 00:30 on 6 March, so that is the day
    // shown. Reading the digits as local time would give the 5th.
    EXPECT_EQ(created(QStringLiteral("20240305T233000Z")),
              QStringLiteral("Created ") + CatalogueDates::abbreviatedDate(Date::fromQDateTime(lateUTC)));
    // 23:59 local stands for the day; a minute earlier or midnight keep their time.
    const QDateTime endOfDay(QDate(2024, 6, 10), QTime(23, 59));
    // The byte array behind constData lives until the end of the whole expression, and the lambda
    // has copied the text by then.
    EXPECT_EQ(due(localAsUTC(23, 59).toLatin1().constData()), QStringLiteral("Due ") + CatalogueDates::abbreviatedDate(Date::fromQDateTime(endOfDay)));
    EXPECT_EQ(due(localAsUTC(23, 58).toLatin1().constData()),
              QStringLiteral("Due ") + CatalogueDates::abbreviatedDateShortTime(Date::fromQDateTime(endOfDay.addSecs(-60))));
    // Midnight is shown with its time, so only the last minute of the day is read as a date
    // without one.
    EXPECT_EQ(due(localAsUTC(0, 0).toLatin1().constData()),
              QStringLiteral("Due ") + CatalogueDates::abbreviatedDateShortTime(Date::fromQDateTime(QDateTime(QDate(2024, 6, 10), QTime(0, 0)))));
}

TEST(GuidedImportFocusSummary, PreviewTextIsPlainWithoutTheTitleLine)
{
    // In the second case the blank lines on top are passed over, "  Plan" with its tab equals the
    // title once trimmed, and the blank lines after it go too. The bold markers vanish, the blank
    // line between the two paragraphs stays and the trailing ones are dropped. An underline counts
    // only directly below the title, so a blank line between them keeps "===" in the text.
    struct Case {
        const char *title, *body, *expected;
    } cases[] = {
        {"Plan", "", ""},
        {"Plan", "\n\n  Plan\t\n\n\nFirst **step**\n\nthen more\n\n", "First step\n\nthen more"},
        {"Plan", "# Plan\r\n\r\nSteps", "Steps"},
        {"Plan", "# Plan\r\n\r\nSteps\r\nmore\r\n", "Steps\nmore"},
        // The title line is compared as it reads, its markers gone.
        {"Plan x", "## Plan **x**\nSteps", "Steps"},
        {"Plan", "Plan", ""},
        // An underlined title goes with its underline; a later "=" line stays.
        {"Plan", "Plan\n===\n\nSteps\n===", "Steps\n==="},
        {"Plan", "Plan\n\n===\nSteps", "===\nSteps"},
        // Only the exact title goes: another case or more words stay.
        {"Plan", "plan\nSteps", "plan\nSteps"},
        {"Plan", "Plan B\nSteps", "Plan B\nSteps"},
        {"Plan", "Steps\nPlan", "Steps\nPlan"},
        // Any line break ends the title line.
        {"Plan", "Plan\u2028Steps", "Steps"},
    };
    for (const Case &c : cases) {
        // UTF-8 is needed for the line separator in the last case: its three bytes are one
        // character, which Latin-1 would read as three.
        ImportItem item = ImportItem::make(QStringLiteral("k"), QStringLiteral("note"), QString::fromUtf8(c.title), QString::fromUtf8(c.body));
        EXPECT_EQ(GuidedImportFocusSummary::previewTextOf(item), QString::fromUtf8(c.expected)) << c.body;
    }
    // The body is cut at 20,000 characters before it is made plain: a marker pair split by the cut
    // keeps its opening half.
    ImportItem longOne = ImportItem::make(QStringLiteral("k"), QStringLiteral("note"), QStringLiteral("T"),
                                          QString(19998, QLatin1Char('a')) + QStringLiteral("**bold**"));
    // The letters and the two opening asterisks make exactly 20,000 characters, so "bold**" is cut
    // off. The expected text goes through plainText itself: the test fixes where the cut falls,
    // not how a lone marker is rendered.
    EXPECT_EQ(GuidedImportFocusSummary::previewTextOf(longOne), NoteExport::plainText(QString(19998, QLatin1Char('a')) + QStringLiteral("**")));
    // A character made of two code units is not split by the cut.
    longOne.body = QString(19999, QLatin1Char('a')) + QStringLiteral("\U0001F600tail");
    // The emoji takes code units 20,000 and 20,001. A cut at exactly 20,000 would leave half a
    // pair, so the result runs one unit over the limit and only "tail" is lost.
    EXPECT_EQ(GuidedImportFocusSummary::previewTextOf(longOne), QString(19999, QLatin1Char('a')) + QStringLiteral("\U0001F600"));
}

TEST(GuidedImportNotePreview, HeaderLinesAndBodyComeFromTheFocusSummary)
{
    ImportCandidate note = item("n", "note", "Plain");
    // The preview takes three separate inputs: the candidate, the parent's title and the focus
    // summary. With an empty body and no metadata, only the title and a notice remain.
    GuidedImportNotePreview plain = GuidedImportNotePreview::make(note, std::nullopt, GuidedImportFocusSummary::make(note.item));
    EXPECT_EQ(plain.title, QStringLiteral("Plain"));
    EXPECT_FALSE(plain.created || plain.subtaskOf || plain.taskLine);
    EXPECT_EQ(plain.notice, QStringLiteral("No text in this item."));

    note.item.sourceMetadata[QStringLiteral("created")] = QStringLiteral("last spring");
    note.item.body = QStringLiteral("Plain\n\n# Hi\nthere");
    // Both summary and preview are made again because the earlier ones were built from the item
    // before it changed. The body's first line equals the title and is dropped, "# Hi" loses its
    // marker, and with text to show there is no notice.
    plain = GuidedImportNotePreview::make(note, std::nullopt, GuidedImportFocusSummary::make(note.item));
    EXPECT_FALSE(plain.created);
    EXPECT_FALSE(plain.notice);
    EXPECT_EQ(plain.text, QStringLiteral("Hi\nthere"));

    // The body still has text here, yet the title-only status brings its own notice.
    note.item.sourceMetadata[QStringLiteral("content_status")] = QStringLiteral("title_only");
    EXPECT_EQ(GuidedImportNotePreview::make(note, std::nullopt, GuidedImportFocusSummary::make(note.item)).notice,
              QStringLiteral("Only the title is available. You can still import it."));

    ImportCandidate task = item("t", "task", "Sub", "p");
    // The item names a parent key, but the preview gets the parent's title from its caller. With
    // an empty summary and no further task details, the line is just the state.
    EXPECT_EQ(GuidedImportNotePreview::make(task, std::nullopt, {}).taskLine, QStringLiteral("Open"));
    task.item.completed = true;
    task.item.priority = 2;
    task.item.dueAt = QStringLiteral("2024-03-05T14:30:00Z");
    task.item.sourceMetadata[QStringLiteral("created")] = QStringLiteral("20240301T080000Z");
    // The creation date is given in the compact form and the due date in the extended one, so both
    // readers take part in one preview.
    const GuidedImportNotePreview full = GuidedImportNotePreview::make(task, QStringLiteral("Parent"), GuidedImportFocusSummary::make(task.item));
    EXPECT_EQ(full.created, QStringLiteral("Created ") + CatalogueDates::abbreviatedDate(utc(2024, 3, 1, 8, 0)));
    EXPECT_EQ(full.subtaskOf, QStringLiteral("Subtask of Parent"));
    EXPECT_EQ(full.taskLine, QStringLiteral("Completed \u00B7 Due ") + CatalogueDates::abbreviatedDateShortTime(utc(2024, 3, 5, 14, 30))
                                 + QStringLiteral(" \u00B7 Priority 2"));
    // An unreadable due date leaves the line without it.
    task.item.dueAt = QStringLiteral("soon");
    // The separator goes along with the missing part, so no doubled dot is left between the state
    // and the priority.
    EXPECT_EQ(GuidedImportNotePreview::make(task, std::nullopt, GuidedImportFocusSummary::make(task.item)).taskLine,
              QStringLiteral("Completed \u00B7 Priority 2"));
}

// A review row's parts, from the entry and what the review passes in.
TEST(GuidedImportReviewRow, MarksKindsStatesAndContext)
{
    const QString notesAttachments = QStringLiteral("Attachments aren\u2019t copied from Notes. Import their exported files separately.");
    const QString general = Strings::App::attachmentsArentCopiedDuringImport();
    // The cases below fill these members by position, and several neighbouring ones are bool.
    // Reordering them would still compile while changing what is tested. Those above the inner
    // comment go into the row, those after it are expected from it.
    struct Case {
        const char *name;
        ImportCandidate candidate;
        GuidedImportReviewEntry entry;
        bool included, available, existing;
        QSet<QString> hidden;
        // what the row shows
        bool interactive, enabled;
        std::optional<QString> checkbox, kind;
        double indent;
        QString context;
        bool titleOnly, cannotImport;
        QStringList warnings;
    };
    ImportCandidate note = item("n", "note", "Note");
    note.item.sourceMetadata = {{QStringLiteral("content_status"), QStringLiteral("title_only")},
                                {QStringLiteral("category"), QStringLiteral("Inbox")}};
    // Covers three rules at once: a text that may be hidden as shared, one that is replaced by its
    // general wording, and one that repeats. With "Shared." hidden, the general text and a single
    // "Own." are left.
    note.warnings = {QStringLiteral("Shared."), notesAttachments, QStringLiteral("Own."), QStringLiteral("Own.")};
    ImportCandidate blocked = item("b", "note", "Big");
    blocked.blocked = true;
    ImportCandidate task = item("t", "task", "Sub", "p");
    // The task has both a list and a folder, and only "Work" appears in its context. The page
    // further down has a list and a category, and there the list wins.
    task.item.list = QStringLiteral("Errands");
    task.item.sourceMetadata[QStringLiteral("folder")] = QStringLiteral("Work");
    ImportCandidate page = item("pg", "page", "Page");
    page.item.list = QStringLiteral("Wiki");
    page.item.sourceMetadata[QStringLiteral("category")] = QStringLiteral("Ignored");
    // The index stays 0 because the candidate is handed to the row separately. The nested entry
    // has depth 2, which the row turns into an indent of 44.
    const GuidedImportReviewEntry top{0, 0, std::nullopt, false};
    const GuidedImportReviewEntry nested{0, 2, QStringLiteral("Parent"), true};
    const QString sep = QStringLiteral(" \u00B7 ");
    const Case cases[] = {
        {"included note: accent box, no kind icon, the general attachment text, shared and repeated warnings once",
         note, top, true, true, false, {QStringLiteral("Shared.")}, true, true, QStringLiteral("checkmark.square.fill"), std::nullopt, 0,
         QStringLiteral("Inbox"), true, false, {general, QStringLiteral("Own.")}},
        {"left out while the review is busy: its box, disabled", note, top, false, false, false, {}, true, false,
         QStringLiteral("square"), std::nullopt, 0, QStringLiteral("Inbox"), true, false,
         {QStringLiteral("Shared."), general, QStringLiteral("Own.")}},
        {"imported before: static, no notes, no warnings", note, top, false, false, true,
         {QStringLiteral("Shared."), general, QStringLiteral("Own.")}, false, false, std::nullopt, std::nullopt, 0, QStringLiteral("Inbox"),
         false, false, {}},
        {"blocked", blocked, top, false, true, false, {}, false, false, std::nullopt, std::nullopt, 0, QString(), false, true, {}},
        {"a subtask two levels deep, shown for a hit below it: four parts, the folder before the list", task, nested, false, true,
         false, {}, true, true, QStringLiteral("square"), QStringLiteral("checklist"), 44,
         QStringLiteral("Task") + sep + QStringLiteral("Subtask of Parent") + sep + QStringLiteral("Parent task") + sep + QStringLiteral("Work"),
         false, false, {}},
        {"another kind: its icon, Item, the list before the category", page, top, false, true, false, {}, true, true,
         QStringLiteral("square"), QStringLiteral("doc.text"), 0, QStringLiteral("Item") + sep + QStringLiteral("Wiki"), false, false, {}},
    };
    // The trace names the case in each failure, since the checks below are the same for all of
    // them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GuidedImportReviewRow row = GuidedImportReviewRow::make(c.entry, c.candidate, c.included, c.available, c.existing, c.hidden);
        EXPECT_EQ(row.interactive, c.interactive);
        EXPECT_EQ(row.enabled, c.enabled);
        EXPECT_EQ(row.checkboxSymbol, c.checkbox);
        EXPECT_EQ(row.kindSymbol, c.kind);
        EXPECT_EQ(row.indent, c.indent);
        EXPECT_EQ(row.context, c.context);
        EXPECT_EQ(row.titleOnly, c.titleOnly);
        EXPECT_EQ(row.cannotImport, c.cannotImport);
        EXPECT_EQ(row.warnings, c.warnings);
        EXPECT_EQ(row.title, c.candidate.item.title);
    }
    // The checkbox's spoken name and its context, joined even without a context; the preview's help.
    const GuidedImportReviewRow bare = GuidedImportReviewRow::make(top, blocked, false, true, false, {});
    // The blocked item has no context, so its spoken label ends in a comma and a space.
    EXPECT_EQ(bare.includeText, QStringLiteral("Include Big"));
    EXPECT_EQ(bare.accessibleLabel, QStringLiteral("Include Big, "));
    EXPECT_EQ(bare.previewHelp, QStringLiteral("Preview Big"));
    const GuidedImportReviewRow sub = GuidedImportReviewRow::make(nested, task, false, true, false, {});
    // The table has already fixed the wording of this context, so only the joining is checked
    // here.
    EXPECT_EQ(sub.accessibleLabel, QStringLiteral("Include Sub, ") + sub.context);
}

} // namespace
} // namespace ostrel
