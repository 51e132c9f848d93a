#include "Ostrel/Design/Typography.h"

#include <QtGui/QFontInfo>
#include <gtest/gtest.h>

namespace ostrel::test {

// The design's faces resolve to its family in each weight the views use, whether the system's
// fonts list them or the program loaded them.
TEST(Typography, TheFamilyResolvesInEveryWeightTheViewsUse)
{
    ASSERT_TRUE(Typography::installFonts());
    EXPECT_EQ(Typography::family(), QStringLiteral("Inter"));
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        const QFontInfo shown(Typography::font(13, weight));
        EXPECT_EQ(shown.family(), Typography::family()) << weight;
        EXPECT_EQ(shown.weight(), weight) << weight;
    }
}

} // namespace ostrel::test
