#include "Ostrel/Notifications/NotificationPermissionModel.h"
#include "Ostrel/SignIn/OnboardingPermissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ostrel::test {
namespace {

using Access = capture::PermissionsService::Access;
using Control = PermissionRowSpec::Control;

TEST(OnboardingPermissions, RowsFollowEachAccess)
{
    struct Case {
        const char *name;
        PermissionsInput in;
        size_t row;
        const char *status;
        const char *purpose;
        Control control;
        const char *button;
        bool enabled;
    };
    PermissionsInput granted;
    granted.mic = Access::granted;
    granted.inputDeviceName = QStringLiteral("Built-in Audio");
    PermissionsInput failedMeter = granted;
    failedMeter.microphoneFailed = true;
    PermissionsInput denied;
    denied.mic = Access::denied;
    denied.systemAudio = Access::granted;
    denied.notificationStatus = NotificationPermissionModel::kDenied;
    PermissionsInput busy;
    busy.notificationBusy = true;
    busy.liveProbeFailed = true;
    PermissionsInput testing;
    testing.testingAudio = true;
    testing.speakerNamesAllowed = true;
    testing.notificationStatus = NotificationPermissionModel::kProvisional;
    const std::vector<Case> cases = {
        {"mic granted", granted, 0, "Allowed", "Built-in Audio", Control::check, "Continue", true},
        {"meter failed", failedMeter, 0, "Allowed", "Check your microphone in Sound settings.", Control::check, "Continue", true},
        {"mic unknown", PermissionsInput{}, 0, "Not set up", "Your voice in the meeting.", Control::button, "Continue", true},
        {"mic denied", denied, 0, "Off", "Your voice in the meeting.", Control::button, "Open settings", true},
        {"system audio known", denied, 1, "Previously allowed", "Everyone else on the call.", Control::button, "Test audio", true},
        {"probe failed, busy", busy, 1, "Not set up", "Audio access couldn\u2019t be checked. Try again in Settings.", Control::button, "Test audio", false},
        {"testing", testing, 1, "Not set up", "Everyone else on the call.", Control::button, "Playing\u2026", false},
        {"accessibility off", PermissionsInput{}, 2, "Off", "Speaker names in supported calls.", Control::button, "Set up", true},
        {"accessibility on", testing, 2, "Allowed", "Speaker names in supported calls.", Control::check, "Set up", true},
        {"notifications denied", denied, 3, "Off", "Reminders and notes-ready alerts.", Control::button, "Open settings", true},
        {"notifications provisional", testing, 3, "Allowed", "Reminders and notes-ready alerts.", Control::check, "Continue", true},
        {"notifications busy", busy, 3, "Not set up", "Reminders and notes-ready alerts.", Control::button, "Continue", false},
    };
    for (const Case &c : cases) {
        const PermissionRowSpec row = OnboardingPermissions::rows(c.in).at(c.row);
        EXPECT_EQ(row.status, QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(row.purpose, QString::fromUtf8(c.purpose)) << c.name;
        EXPECT_EQ(row.control, c.control) << c.name;
        EXPECT_EQ(row.buttonLabel, QString::fromUtf8(c.button)) << c.name;
        EXPECT_EQ(row.buttonEnabled, c.enabled) << c.name;
    }
    EXPECT_TRUE(OnboardingPermissions::rows(granted)[0].meter);
    EXPECT_FALSE(OnboardingPermissions::rows(denied)[0].meter);
}

TEST(OnboardingPermissions, ChimeIsShortAndNeverClips)
{
    const std::vector<std::int16_t> samples = OnboardingPermissions::chimeSamples();
    EXPECT_EQ(samples.size(), size_t(44100 * 4 / 5));
    const auto loudest = *std::max_element(samples.begin(), samples.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(loudest), 3000);
    EXPECT_LT(std::abs(loudest), 32767);
}

} // namespace
} // namespace ostrel::test
