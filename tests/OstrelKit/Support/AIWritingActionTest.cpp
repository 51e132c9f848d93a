/*
 * Checks two lookup tables: the writing actions with their raw values and texts, and the map from
 * symbol names to icon assets. They meet where an action's symbol name is fed into the icon
 * lookup, so a symbol renamed in one table alone shows up here.
 */
#include "OstrelKit/Support/AIWritingAction.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(AIWritingActions, FourInOrderWithCatalogueTexts)
{
    EXPECT_EQ(AIWritingActions::allRawValues(), (QStringList{"organize", "cleanup", "concise", "summarize"}));
    EXPECT_EQ(AIWritingActions::allCaseList().size(), 4u);
    EXPECT_EQ(AIWritingActions::fromRawValue(u"concise"), AIWritingAction::concise);
    // Raw values match case-sensitively, so a capital first letter yields no action.
    EXPECT_EQ(AIWritingActions::fromRawValue(u"Organize"), std::nullopt);
    EXPECT_EQ(AIWritingActions::title(AIWritingAction::concise), QStringLiteral("Shorten"));
    EXPECT_EQ(AIWritingActions::subtitle(AIWritingAction::summarize), QStringLiteral("TL;DR plus the essential points"));
    EXPECT_EQ(AppIconAssets::assetName(AIWritingActions::symbolName(AIWritingAction::cleanup)), QStringLiteral("ph-broom"));
}

TEST(AppIconAssets, LookupFallbackAndNavigationVariant)
{
    // Adding or removing a symbol means changing this count too.
    EXPECT_EQ(AppIconAssets::symbolCount(), 186u);
    EXPECT_EQ(AppIconAssets::assetName("account.signout"), QStringLiteral("ph-sign-out"));
    EXPECT_EQ(AppIconAssets::assetName("account.signout", true), QStringLiteral("ph-sign-out-navigation"));
    EXPECT_EQ(AppIconAssets::assetName("no.such.symbol"), QStringLiteral("ph-list"));
    // The fallback icon takes the navigation suffix as well, so even an empty name gives a
    // complete asset name.
    EXPECT_EQ(AppIconAssets::assetName("", true), QStringLiteral("ph-list-navigation"));
    EXPECT_EQ(AppIconAssets::assetName("calendar"), AppIconAssets::assetName("calendar.badge.clock"));
    EXPECT_EQ(AppIconAssets::assetName("stop"), AppIconAssets::assetName("square"));
    EXPECT_EQ(AppIconAssets::assetName("Calendar"), QStringLiteral("ph-list"));
}
