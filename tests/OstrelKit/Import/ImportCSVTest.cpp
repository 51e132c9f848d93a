#include "OstrelKit/Import/ImportCSV.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// One hour ahead of UTC in winter and two in summer, so the UTC hour of a day-only date shows
// whether the offset was looked up for that day.
const QTimeZone berlin("Europe/Berlin");

// Goes through candidates instead of records, so quoting errors and header errors arrive by the
// same route. "(read)" means that no Failure was thrown.
QString refusal(const QString &text)
{
    try {
        ImportCSV::candidates(text, QStringLiteral("f.csv"), berlin);
    } catch (const ImportCSV::Failure &failure) {
        return failure.message;
    }
    return QStringLiteral("(read)");
}

TEST(ImportCSV, SplitsRecords)
{
    // Both leading byte order marks go, a quoted field keeps its comma and line break, and a
    // doubled quote becomes one. The ",," line and the blank line yield no record, yet the empty
    // field inside "x,,y" stays. The last record needs no line end.
    const auto records = ImportCSV::records(QStringLiteral("\uFEFF\uFEFFa,\"b,\r\nc\",\"say \"\"hi\"\"\"\r\n,,\n\nx,,y"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (QStringList{"a", "b,\r\nc", "say \"hi\""}));
    EXPECT_EQ(records[1], (QStringList{"x", "", "y"}));
}

TEST(ImportCSV, RefusesBrokenFiles)
{
    // Row numbers count the header as row 1, so the first data row is row 2. Lines with nothing
    // but empty fields are dropped by the splitting, which is why a file made of them counts as
    // empty.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"\n\n,,\n", "This CSV is empty."},
        {"Type,type,title\n", "CSV column names must be unique."},
        {"name,notes\n", "This CSV format isn\u2019t supported."},
        // A title column without a type column is neither layout.
        {"Title,Notes,Due Date,List,Completed\nPay rent,By noon,2027-01-04,Home,No\n", "This CSV format isn\u2019t supported."},
        {"type,title\nnote,a,b\n", "CSV row 2 has a different number of columns."},
        {"type,title\n,,\nnote\n", "CSV row 2 has a different number of columns."},
        {"type,title\nnote,a\"b\"\n", "A CSV quote is misplaced."},
        {"type,title\nnote,\"a\"\"b\"x\n", "Unexpected text after a quoted CSV field."},
        {"type,title\nnote,\"open\n", "A quoted CSV field is unfinished."},
        {"TYPE,content,priority,indent\nnote,orphan comment,,\n", "A Todoist comment has no parent task."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal(QString::fromUtf8(c.text)), QString::fromUtf8(c.message));
    }
    // Header names match regardless of case and surrounding spaces. A header without rows is a
    // valid file with no candidates, not an empty one.
    EXPECT_TRUE(ImportCSV::candidates(QStringLiteral(" Type , TITLE \n"), QStringLiteral("f.csv"), berlin).empty());
}

// Sizes that once cost minutes or gigabytes: a header of 100,000 columns reads at once, and rows
// past the bound are refused with the catalogue's message rather than made into candidates.
TEST(ImportCSV, WideHeadersAndLongFilesStayBounded)
{
    QStringList columns{QStringLiteral("type"), QStringLiteral("title")};
    for (int i = 0; i < 100000; ++i)
        columns << QStringLiteral("c%1").arg(i);
    EXPECT_TRUE(ImportCSV::candidates(columns.join(QLatin1Char(',')) + QLatin1Char('\n'), QStringLiteral("f.csv"), berlin).empty());
    // C99999 differs just in case from c99999, the last generated column, so the clash shows up at
    // the very end of the header.
    EXPECT_EQ(refusal(columns.join(QLatin1Char(',')) + QStringLiteral(",C99999\n")), QStringLiteral("CSV column names must be unique."));

    const QString row = QStringLiteral("note,n\n");
    const QString atBound = QStringLiteral("type,title\n") + row.repeated(int(ImportCSV::maximumRows));
    // The bound is inclusive and leaves out the header: exactly maximumRows data rows pass, and
    // one more is refused.
    EXPECT_EQ(ImportCSV::candidates(atBound, QStringLiteral("f.csv"), berlin).size(), ImportCSV::maximumRows);
    EXPECT_EQ(refusal(atBound + row), QStringLiteral("This CSV has more than 50,000 rows. Split it into smaller files and import them one at a time."));
    EXPECT_EQ(refusal(QStringLiteral("type,title\n") + row.repeated(1000000)),
              QStringLiteral("This CSV has more than 50,000 rows. Split it into smaller files and import them one at a time."));

    // The token is cancelled before the call, and the text is one that was just read successfully,
    // so the exception can come from nothing but the cancellation.
    CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(ImportCSV::candidates(atBound, QStringLiteral("f.csv"), berlin, cancelled.token()), CancelledError);
}

TEST(ImportCSV, NormalizesDates)
{
    // A day alone means 23:59 in the given zone. A text with a time must bring its own offset:
    // 10:00 at +02:00 gives 08:00Z, and the same form without an offset gives nothing. Fractions
    // of a second are dropped. An impossible day such as 30 February is not moved to a
    // neighbouring one.
    const struct {
        const char *text;
        std::optional<QString> expected;
    } cases[] = {
        {"2026-12-01", QStringLiteral("2026-12-01T22:59:00Z")},      // 23:59 in Berlin (winter)
        {"2026-07-01", QStringLiteral("2026-07-01T21:59:00Z")},      // summer time
        {"2026-02-30", std::nullopt},
        {"2026-1-01", std::nullopt},
        {"2026-03-04T10:00:00+02:00", QStringLiteral("2026-03-04T08:00:00Z")},
        {"2026-03-04T10:00:00.250Z", QStringLiteral("2026-03-04T10:00:00Z")},
        {"2026-03-04Tgarbage Z", std::nullopt},
        {"2026-03-04T10:00:00", std::nullopt},
        {"every monday", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImportCSV::normalizedDate(QString::fromUtf8(c.text), berlin), c.expected);
    }
}

TEST(ImportCSV, DayOnlyDueDateTakesTheFirstOf2359OnAFallBackDay)
{
    // Beirut turns its clocks back from 00:00 to 23:00 on the last Sunday of October, so on
    // the Saturday before 23:59 happens first at +03:00 and again at +02:00.
    const QTimeZone beirut("Asia/Beirut");
    // Zone rules come from the time zone data at hand; without them the comparisons below would
    // fail for a misleading reason, so the test stops here.
    ASSERT_TRUE(beirut.isValid());
    // 23:59 at +03:00 is 20:59Z; the second 23:59, at +02:00, would be 21:59Z. The days before and
    // after pin the offset on either side of the change.
    EXPECT_EQ(ImportCSV::normalizedDate(QStringLiteral("2026-10-24"), beirut), QStringLiteral("2026-10-24T20:59:00Z"));
    EXPECT_EQ(ImportCSV::normalizedDate(QStringLiteral("2026-10-23"), beirut), QStringLiteral("2026-10-23T20:59:00Z"));
    EXPECT_EQ(ImportCSV::normalizedDate(QStringLiteral("2026-10-25"), beirut), QStringLiteral("2026-10-25T21:59:00Z"));

    // Apia skipped 30 December 2011 whole: the next existing moment is the start of the 31st.
    const QTimeZone apia("Pacific/Apia");
    ASSERT_TRUE(apia.isValid());
    // The 31st starts at +14:00, so its midnight is 10:00Z on the 30th.
    EXPECT_EQ(ImportCSV::normalizedDate(QStringLiteral("2011-12-30"), apia), QStringLiteral("2011-12-30T10:00:00Z"));
}

TEST(ImportCSV, ReadsTheTemplateLayout)
{
    const QString text = QStringLiteral(
        "type,title,list,due,priority,completed,id,parent_id,description,Color,created_at\n"
        "note,Welcome,,,,,note-1,,Body **text**,,\n"
        "task,Call back,Follow up,2026-12-01,2,false,task-1,,,blue,2026-01-01\n"
        "task,  ,,2026-02-30,High,Yes,task-2,task-1,,,\n"
        "task,Odd,,,urgent,done,task-1,,,,\n"
        "memo,Strange,,,,,m-1,,,,\n");
    const auto candidates = ImportCSV::candidates(text, QStringLiteral("dir/f.csv"), berlin);
    ASSERT_EQ(candidates.size(), 5u);

    const ImportItem &note = candidates[0].item;
    EXPECT_EQ(note.kind, "note");
    // The key is the file name as passed in, "#", and the row's id. Parent keys are built the same
    // way, which is how a child finds its parent.
    EXPECT_EQ(note.key, "dir/f.csv#note-1");
    EXPECT_EQ(note.body, "Body **text**");
    EXPECT_FALSE(note.list.has_value());
    EXPECT_TRUE(candidates[0].warnings.isEmpty());

    const ImportCandidate &task = candidates[1];
    EXPECT_EQ(task.item.list, QStringLiteral("Follow up"));
    EXPECT_EQ(task.item.dueAt, QStringLiteral("2026-12-01T22:59:00Z"));
    EXPECT_EQ(task.item.priority, 2);
    EXPECT_FALSE(task.item.completed);
    // Columns without a field of their own are kept as one "name: value" line apiece, with "Color"
    // lowered to "color". created_at is also stored separately under "created". The warning about
    // them does not block the row.
    EXPECT_EQ(task.item.sourceMetadata.at("other_properties"), "color: blue\ncreated_at: 2026-01-01");
    EXPECT_EQ(task.item.sourceMetadata.at("created"), "2026-01-01");
    EXPECT_EQ(task.warnings, QStringList{"Some properties have no matching field in Ostrel. They're kept with the source information."});
    EXPECT_FALSE(task.blocked);

    const ImportCandidate &untitled = candidates[2];
    // The title held just spaces. The fallback uses the row number, counting the header as row 1.
    EXPECT_EQ(untitled.item.title, "Untitled row 4");
    EXPECT_TRUE(untitled.item.completed);
    // Priority is accepted as a word as well as a digit: "High" gives 3 here, while "2" gave 2
    // above.
    EXPECT_EQ(untitled.item.priority, 3);
    EXPECT_EQ(untitled.item.parentKey, QStringLiteral("dir/f.csv#task-1"));
    EXPECT_EQ(untitled.item.list, QStringLiteral("Follow up"));  // its top task's list
    EXPECT_EQ(untitled.warnings, (QStringList{"Missing title", "Due date '2026-02-30' is unclear. It will be left empty."}));
    EXPECT_TRUE(untitled.blocked);

    // One row can collect several warnings, in this order. The duplicate is reported on the later
    // row; the earlier task-1 got no such warning. An unknown completion value leaves the task
    // open.
    EXPECT_EQ(candidates[3].warnings, (QStringList{"Duplicate source ID", "Unrecognized completion value", "Unknown priority"}));
    EXPECT_FALSE(candidates[3].item.completed);
    EXPECT_EQ(candidates[4].warnings, QStringList{"Unknown record type: memo"});
    EXPECT_TRUE(candidates[4].blocked);
}

TEST(ImportCSV, ChecksTheHierarchy)
{
    const QString text = QStringLiteral(
        "type,title,id,parent_id,priority\n"
        "task,L1,1,,\n"
        "task,L2,2,1,\n"
        "task,L3,3,2,\n"
        "task,L4,4,3,\n"
        "task,L5,5,4,\n"
        "note,N,n,,\n"
        "task,Under note,6,n,\n"
        "task,Nowhere,7,missing,\n"
        "task,Self,8,8,\n"
        "task,Bad priority,9,,wild\n"
        "task,Child of bad,10,9,\n"
        "task,Grandchild of bad,11,10,\n");
    const auto c = ImportCSV::candidates(text, QStringLiteral("f.csv"), berlin);
    const QString missing = QStringLiteral("Missing parent, cycle, or more than three subtask levels.");
    const QString parentBlocked = QStringLiteral("The parent task needs a different export.");
    // L1 is the top task and L2 to L4 are its three permitted subtask levels, so L5 is the first
    // one too deep.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(c[size_t(i)].blocked) << i;
    EXPECT_EQ(c[4].warnings, QStringList{missing});
    // Row 6 names an existing id, but that id belongs to a note, and a note can't be a parent.
    EXPECT_EQ(c[6].warnings, QStringList{missing});
    EXPECT_EQ(c[7].warnings, QStringList{missing});
    EXPECT_EQ(c[8].warnings, QStringList{missing});
    EXPECT_EQ(c[9].warnings, QStringList{"Unknown priority"});
    // A blocked task takes its whole subtree along. Row 11's direct parent has no fault of its own
    // and is blocked just through row 9, yet the same message is passed down.
    EXPECT_EQ(c[10].warnings, QStringList{parentBlocked});
    EXPECT_EQ(c[11].warnings, QStringList{parentBlocked});
    EXPECT_TRUE(c[11].blocked);
}

TEST(ImportCSV, ReadsTodoistExports)
{
    const QString text = QStringLiteral(
        "TYPE,CONTENT,DESCRIPTION,PRIORITY,INDENT,AUTHOR,RESPONSIBLE,DATE,DATE_LANG,TIMEZONE\n"
        "task,Loose,,4,1,,,,en,\n"
        "section,Errands,,,,,,,,\n"
        "task,Shop,,1,1,,,2026-12-01,en,America/New_York\n"
        "note,Bring bags,,,,,,,,\n"
        "note,And a list,,,,,,,,\n"
        "task,Milk @dairy  @Shop-2 fresh,,2,2,,,every day,en,\n"
        "task,@only,,1,1,,,,en,\n"
        "task,Too deep,,3,4,,,,en,\n"
        "task,Odd priority,,5,1,,,,en,\n"
        "section,Later,,,,,,,,\n"
        "task,Indented after section,,,2,,,,en,\n");
    const auto c = ImportCSV::candidates(text, QStringLiteral("t.csv"), berlin);
    // Eleven data rows give seven candidates: the two sections turn into list names and the two
    // notes into body text.
    ASSERT_EQ(c.size(), 7u);
    // A task ahead of the first section has no list of its own and gets this fallback.
    EXPECT_EQ(c[0].item.list, QStringLiteral("Imported tasks"));
    EXPECT_EQ(c[0].item.priority, 0);
    EXPECT_EQ(c[0].item.sourceMetadata.at("format"), "todoist-csv");
    EXPECT_EQ(c[1].item.list, QStringLiteral("Errands"));
    EXPECT_EQ(c[1].item.priority, 3);
    // 23:59 in New York in December is 04:59Z on the next day. The Berlin zone passed in would
    // have given 22:59Z.
    EXPECT_EQ(c[1].item.dueAt, QStringLiteral("2026-12-02T04:59:00Z"));  // the row's own zone
    EXPECT_EQ(c[1].item.body, "Bring bags\n\nAnd a list");
    // An indent of 2 hangs the task under the nearest preceding task of indent 1; the notes in
    // between don't disturb that.
    EXPECT_EQ(c[2].item.parentKey, c[1].item.key);
    // The task's text is its title as written: no word of it becomes a tag.
    EXPECT_EQ(c[2].item.title, QStringLiteral("Milk @dairy  @Shop-2 fresh"));
    EXPECT_TRUE(c[2].item.tags.isEmpty());
    EXPECT_EQ(c[2].warnings, QStringList{"Due date 'every day' is unclear. It will be left empty."});
    // An unclear due date by itself leaves the task importable.
    EXPECT_FALSE(c[2].blocked);
    EXPECT_EQ(c[3].item.title, QStringLiteral("@only"));
    // Indent 4 comes right after a task of indent 1, so the levels between are missing.
    EXPECT_EQ(c[4].warnings, QStringList{"Invalid task indentation"});
    EXPECT_EQ(c[5].warnings, QStringList{"Unknown priority"});
    // A section starts the nesting afresh: tasks before it can't serve as parents, so an indent of
    // 2 has nothing to hang from.
    EXPECT_EQ(c[6].warnings, QStringList{"Invalid task indentation"});
}

} // namespace
} // namespace ostrel
