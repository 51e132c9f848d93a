#include "Ostrel/Design/Typography.h"

#include <QtGui/QFontInfo>
#include <gtest/gtest.h>

#include <limits>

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

// The role a text takes when none is given and how far a raised contrast thickens it: captions
// and metadata are always metadata, body text falls back to control, row titles and rail captions
// to navigation.
TEST(Typography, ContrastRolesAndTheWeightsTheyReach)
{
    using S = ContrastTextStyle;
    using R = ContrastRole;
    struct Case {
        S style;
        std::optional<R> inherited;
        R role;
    };
    const Case roles[] = {
        {S::caption, R::navigation, R::metadata}, {S::badge, std::nullopt, R::metadata},
        {S::body, std::nullopt, R::control},       {S::body, R::navigation, R::navigation},
        {S::rowTitle, std::nullopt, R::navigation}, {S::railCaption, std::nullopt, R::navigation},
        {S::rowTitle, R::control, R::control},
    };
    for (const Case &c : roles)
        EXPECT_EQ(Typography::effectiveRole(c.style, std::nullopt, c.inherited), c.role) << int(c.style);
    EXPECT_EQ(Typography::effectiveRole(S::caption, R::reading, std::nullopt), R::reading);

    struct Weight {
        S style;
        QFont::Weight weight;
        std::optional<R> role;
        double amount;
        int reached;
    };
    const Weight weights[] = {
        {S::body, QFont::DemiBold, R::navigation, 1, 650}, {S::body, QFont::Black, R::navigation, 1, 950},
        {S::body, QFont::Normal, R::navigation, 1, 500},   {S::body, QFont::Normal, std::nullopt, 1, 450},
        {S::rowTitle, QFont::Normal, std::nullopt, 1, 500}, {S::body, QFont::Normal, R::reading, 1, 400},
        {S::body, QFont::Normal, R::navigation, 0, 400},
        {S::metadata, QFont::Bold, std::nullopt, 0.5, 413},   // regular metadata: 412.5, whole weights here
        {S::body, QFont::DemiBold, R::navigation, std::numeric_limits<double>::infinity(), 600},
        {S::body, QFont::DemiBold, R::navigation, std::numeric_limits<double>::quiet_NaN(), 600},
        {S::body, QFont::DemiBold, R::navigation, -1, 600},    {S::body, QFont::DemiBold, R::navigation, 4, 650},
    };
    for (const Weight &w : weights)
        EXPECT_EQ(Typography::contrastFont(w.style, w.weight, w.role, std::nullopt, w.amount).weight, w.reached)
            << int(w.style) << " " << w.weight << " " << w.amount;
}

} // namespace ostrel::test
