/*
 * Runs mergeCaptureNotes over a table of cases and compares the whole resulting string, so
 * separators and surrounding whitespace count. A row supplies the typed notes, the text merged
 * last time if there was one, and the current meeting notes. The rows cover blank input, a first
 * append, a repeated merge, and replacement of an earlier section that still ends the notes.
 */
#include "OstrelKit/Meetings/CaptureNotesMerge.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(CaptureNotesMergeTest, PlacesTheSectionAtTheEndAndReplacesItsOwnEarlierSection)
{
    struct Case {
        const char *what;
        QString capture;
        // Null and empty both mean that nothing was merged before, and either one leads to a plain
        // append.
        std::optional<QString> previous;
        QString notes;
        QString merged;
    };
    // The heading and its blank line come before the typed text. Notes "Summary" and capture
    // "typed" give "Summary\n\n## My notes\n\ntyped".
    const QString s = QStringLiteral("## My notes\n\n");
    const Case cases[] = {
        {"blank capture notes change nothing", QStringLiteral(" \n\t"), std::nullopt, QStringLiteral("Summary"), QStringLiteral("Summary")},
        {"empty meeting notes", QStringLiteral("typed"), std::nullopt, QString(), s + QStringLiteral("typed")},
        {"appended after two line feeds", QStringLiteral(" typed \n"), std::nullopt, QStringLiteral("Summary"),
         QStringLiteral("Summary\n\n") + s + QStringLiteral(" typed \n")},
        {"already there", QStringLiteral("typed"), std::nullopt, QStringLiteral("Summary\n\n") + s + QStringLiteral("typed"),
         QStringLiteral("Summary\n\n") + s + QStringLiteral("typed")},
        {"replaces the section merged last time", QStringLiteral("typed more"), QStringLiteral("typed"),
         QStringLiteral("Summary\n\n") + s + QStringLiteral("typed"), QStringLiteral("Summary\n\n") + s + QStringLiteral("typed more")},
        {"text written after it: a second section", QStringLiteral("typed more"), QStringLiteral("typed"),
         QStringLiteral("Summary\n\n") + s + QStringLiteral("typed\nedited after"),
         QStringLiteral("Summary\n\n") + s + QStringLiteral("typed\nedited after\n\n") + s + QStringLiteral("typed more")},
        {"an empty previous is no previous", QStringLiteral("typed"), QString(), QStringLiteral("Summary"),
         QStringLiteral("Summary\n\n") + s + QStringLiteral("typed")},
        // A prepended mark before the old section joins its "#" into one cluster; only the
        // section goes, the mark stays.
        {"a cluster across the boundary", QStringLiteral("new"), QStringLiteral("old"),
         QString::fromUtf8("a\u0600") + s + QStringLiteral("old"), QString::fromUtf8("a\u0600") + s + QStringLiteral("new")},
    };
    // The row's description is streamed into a failure, since the loop reports them all from one
    // line.
    for (const Case &c : cases)
        EXPECT_EQ(mergeCaptureNotes(c.capture, c.previous, c.notes), c.merged) << c.what;
}
