/*
 * Pins the settings catalogue, which gives a destination its raw name, category, breadcrumb and
 * sometimes a page, and the ranked search over those destinations. The first test checks chosen
 * destinations in detail and then the category of each one by number. The second compares complete
 * result lists, in which both the order and the tier of a match count.
 */
#include "OstrelKit/Settings/SettingsSearch.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using D = SettingsDestination;
using C = SettingsCategory;

TEST(SettingsCatalog, DestinationsAndTheirPages)
{
    // The page is absent for a destination that belongs to a category without being its page:
    // microphone lies in meetings but isn't the meetings page.
    struct Case {
        D destination;
        const char *raw;
        C category;
        std::optional<C> page;
        const char *breadcrumb;
    };
    const Case cases[] = {
        {D::general, "general", C::general, C::general, "Settings \u203A General"},
        {D::microphone, "microphone", C::meetings, std::nullopt, "Settings \u203A Meetings"},
        {D::calendars, "calendars", C::calendars, C::calendars, "Settings \u203A Calendar"},
        {D::notes, "notes", C::notes, std::nullopt, "Settings \u203A Notes"},
        {D::vocabularyImport, "vocabularyImport", C::vocabulary, std::nullopt, "Settings \u203A Vocabulary"},
        {D::imports, "imports", C::imports, C::imports, "Settings \u203A Import"},
        {D::email, "email", C::profile, std::nullopt, "Settings \u203A Your account"},
        {D::signOut, "signOut", C::profile, std::nullopt, "Settings \u203A Your account"},
        {D::profile, "profile", C::profile, C::profile, "Settings \u203A Your account"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(SettingsCatalog::rawValue(c.destination), QLatin1String(c.raw));
        // The raw name has to lead back to the same destination, so both directions are checked
        // with one row.
        EXPECT_EQ(SettingsCatalog::destinationFromRawValue(QLatin1String(c.raw)), c.destination);
        EXPECT_EQ(SettingsCatalog::category(c.destination), c.category);
        EXPECT_EQ(SettingsCatalog::pageCategory(c.destination), c.page);
        EXPECT_EQ(SettingsCatalog::breadcrumb(c.destination), QString::fromUtf8(c.breadcrumb));
    }
    // The whole category column, by position.
    const int table[] = {0, 1, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 6, 7, 5, 5, 8, 2, 2, 2, 2, 2, 2, 2, 2};
    // The size is asserted first, so a new destination also needs a number here. The numbers
    // follow the declaration order of both enums: position 1, for instance, must give category 1.
    ASSERT_EQ(SettingsCatalog::allDestinations().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i)
        EXPECT_EQ(int(SettingsCatalog::category(D(i))), table[i]) << i;

    // "accounts" names a category but no destination, and the lookup is case-sensitive, so
    // "Profile" isn't found either.
    EXPECT_EQ(SettingsCatalog::destinationFromRawValue(QStringLiteral("accounts")), std::nullopt);
    EXPECT_EQ(SettingsCatalog::destinationFromRawValue(QStringLiteral("Profile")), std::nullopt);
    EXPECT_EQ(SettingsCatalog::categoryFromRawValue(QStringLiteral("accounts")), C::accounts);
    // The accounts category leads to the calendars page, although that page gives calendars as its
    // category. The two lookups are therefore not inverses of each other.
    EXPECT_EQ(SettingsCatalog::pageDestination(C::accounts), D::calendars);
    EXPECT_EQ(SettingsCatalog::pageDestination(C::notes), std::nullopt);
    EXPECT_EQ(SettingsCatalog::title(D::notifications), QString::fromUtf8("Manage notifications\u2026"));
    EXPECT_TRUE(SettingsCatalog::hasQuickToggle(D::callDetection));
    EXPECT_FALSE(SettingsCatalog::hasQuickToggle(D::autoStop));

    // Two requests for the same destination must differ, so that a repeated request can be told
    // from the earlier one.
    const auto first = SettingsRevealRequest::make(D::microphone);
    const auto second = SettingsRevealRequest::make(D::microphone);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, first);
}

TEST(SettingsSearch, RanksByTier)
{
    using M = SettingsSearch::Match;
    // Matches are expected in order, with the lower tier first. The updates flag decides whether
    // the automatic update entries may appear.
    struct Case {
        const char *query;
        bool updates;
        int limit;
        std::vector<M> expected;
    };
    // With updates on, the two automatic entries push analytics and startup out of the four places
    // for "settings". Adding "settings" to "meetings" widens the result: the word alone finds one
    // match even with a limit of 10, while both words also bring in tier 4 matches. Case, outer
    // spaces and accents make no difference, as the three spellings of "password" show.
    const std::vector<Case> cases{
        {"", false, 4, {}},
        {"a", false, 4, {}},
        {"#tag", false, 4, {}},
        {"settings", false, 4, {{D::general, 0}, {D::appearance, 0}, {D::analytics, 0}, {D::startup, 0}}},
        {"settings", true, 4, {{D::general, 0}, {D::appearance, 0}, {D::automaticChecks, 0}, {D::automaticDownloads, 0}}},
        {"settings meetings", false, 4, {{D::meetings, 0}, {D::microphone, 4}, {D::systemAudio, 4}, {D::speakerNames, 4}}},
        {"meetings", false, 10, {{D::meetings, 0}}},
        {"mic", false, 4, {{D::microphone, 1}, {D::callDetection, 3}, {D::troubleshooting, 3}, {D::calendars, 3}}},
        {"Password", false, 1, {{D::password, 0}}},
        {"  PASSWORD ", false, 1, {{D::password, 0}}},
        {"p\u00E1ssword", false, 1, {{D::password, 0}}},
        {"notes", false, 4, {{D::autoStop, 1}, {D::notes, 1}, {D::imports, 1}, {D::callDetection, 2}}},
        {"Preferences", false, 2, {{D::general, 0}, {D::appearance, 0}}},
        {"settings", false, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(SettingsSearch::matches(QString::fromUtf8(c.query), c.updates, c.limit), c.expected);
    }
}

} // namespace
} // namespace ostrel::test
