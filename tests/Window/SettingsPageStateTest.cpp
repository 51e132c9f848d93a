#include "Ostrel/Window/SettingsPageState.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

TEST(SettingsPageState, StartsAtGeneralAndKeepsItsCategoryOnlyWhileShown)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    bool collapsed = false;
    const FlagBinding binding{[&collapsed] { return collapsed; }, [&collapsed](bool value) { collapsed = value; }};

    SettingsPageStateSlot slot;
    SettingsPageState &first = slot.install(nullptr, defaults, binding);
    EXPECT_EQ(first.category, SettingsCategory::general);
    EXPECT_EQ(first.accountDisplayName(), QString());   // no key yet
    EXPECT_FALSE(first.syncToast || first.reveal || first.highlightedRequestID);
    EXPECT_TRUE(first.mountedDestinations.isEmpty());

    first.category = SettingsCategory::calendars;
    first.setSidebarCollapsed(true);
    EXPECT_TRUE(collapsed);   // the creator's flag itself
    // Re-created while shown: the same state.
    EXPECT_EQ(slot.install(nullptr, defaults, binding).category, SettingsCategory::calendars);

    // A name stored by anyone under the key shows at once.
    defaults.set(QStringLiteral("accountDisplayName"), QStringLiteral("Ada"));
    EXPECT_EQ(first.accountDisplayName(), QStringLiteral("Ada"));

    slot.remove();
    EXPECT_EQ(slot.install(nullptr, defaults, binding).category, SettingsCategory::general);
}

} // namespace
} // namespace ostrel::app::test
