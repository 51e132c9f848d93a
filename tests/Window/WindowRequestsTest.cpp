/*
 * Pins down the exact order in which WindowRequests announces its state, and that repeated
 * requests stay silent. Each test attaches a recorder and compares its whole log with a list, so
 * an extra, missing or reordered signal fails.
 */
#include "Ostrel/Window/WindowRequests.h"

#include <QtCore/QStringList>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

// Records the order of the request signals, the window being brought forward and changed().
struct Heard {
    QStringList log;
    // The connected lambdas hold this, so the recorder must stay in place while r can still
    // signal.
    explicit Heard(WindowRequests &r)
    {
        const std::pair<void (WindowRequests::*)(), const char *> watched[] = {
            {&WindowRequests::showSettingsChanged, "show"},
            {&WindowRequests::settingsCategoryChanged, "category"},
            {&WindowRequests::settingsRevealRequestChanged, "reveal"},
            {&WindowRequests::changed, "changed"},
        };
        // The init-capture is needed because C++17 lambdas cannot capture a structured binding
        // directly.
        for (const auto &[signal, name] : watched)
            QObject::connect(&r, signal, [this, name = name] { log << QString::fromLatin1(name); });
        r.setBringWindowForward([this] { log << QStringLiteral("forward"); });
    }
};

TEST(WindowRequests, OpenSettingsAsksForTheRowOnlyAfterThePageShowsAndTheWindowCameForward)
{
    WindowRequests requests;
    Heard heard(requests);
    requests.openSettings(SettingsDestination::general);
    // Three state signals, each followed by changed, plus the forward callback, which has no
    // changed of its own: seven entries.
    EXPECT_EQ(heard.log, (QStringList{"category", "changed", "show", "changed", "forward", "reveal", "changed"}));
    EXPECT_TRUE(requests.showSettings());
    EXPECT_EQ(requests.settingsCategory(), SettingsCatalog::category(SettingsDestination::general));
    ASSERT_TRUE(requests.settingsRevealRequest());
    EXPECT_EQ(requests.settingsRevealRequest()->destination, SettingsDestination::general);

    // A second opening makes a fresh request: the old one is withdrawn first, so the reader
    // sees the change even for the same destination.
    const QUuid first = requests.settingsRevealRequest()->id;
    heard.log.clear();
    requests.openSettings(SettingsDestination::general);
    // Category and show are absent because both already hold the wanted value; the first reveal is
    // the withdrawal, the second the new request.
    EXPECT_EQ(heard.log, (QStringList{"reveal", "changed", "forward", "reveal", "changed"}));
    EXPECT_NE(requests.settingsRevealRequest()->id, first);
}

TEST(WindowRequests, OpeningAPageDropsAPendingRowAndRepeatsAreSilent)
{
    WindowRequests requests;
    requests.openSettings(SettingsDestination::general);
    // Attached after the opening, so the log holds only what openSettingsPage causes.
    Heard heard(requests);
    requests.openSettingsPage(SettingsCategory::meetings);
    EXPECT_FALSE(requests.settingsRevealRequest());
    EXPECT_EQ(requests.settingsCategory(), SettingsCategory::meetings);
    EXPECT_EQ(heard.log, (QStringList{"reveal", "changed", "category", "changed"})) << "no window brought forward here";

    heard.log.clear();
    // Each of these three calls sets a value that already holds, so even changed must not fire.
    requests.openSettingsPage(SettingsCategory::meetings);
    requests.setShowSettings(true);
    requests.setRevealTask(std::nullopt);
    EXPECT_TRUE(heard.log.isEmpty()) << heard.log.join(QLatin1Char(',')).toStdString();
}

} // namespace
} // namespace ostrel::app::test
