#include "OstrelKit/Meetings/MeetingsMarkdown.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(MeetingsMarkdown, SectionsAndTheirSeparator)
{
    EXPECT_EQ(MeetingsMarkdown::section(QStringLiteral("Sync"), QStringLiteral("Summary"), {}), QStringLiteral("# Sync\n\nSummary"));
    EXPECT_EQ(MeetingsMarkdown::section(QStringLiteral("Sync"), QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("# Sync\n\nA\n\nB"));
    // Neither notes nor own notes: the heading alone.
    EXPECT_EQ(MeetingsMarkdown::section(QStringLiteral("Empty"), {}, {}), QStringLiteral("# Empty\n\n"));
    EXPECT_EQ(MeetingsMarkdown::document({QStringLiteral("# A\n\nx"), QStringLiteral("# B\n\n")}),
              QStringLiteral("# A\n\nx\n\n---\n\n# B\n\n"));
}
