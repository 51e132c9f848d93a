// The page containers: a section's heading follows the appearance the window is switched to.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(SettingsContainers, ASectionHeadingFollowsAnAppearanceChange)
{
    const QPalette before = QApplication::palette();
    Appearance light;
    Appearance dark;
    dark.dark = true;
    AppearanceMonitor::shared().setOverride(light);
    QApplication::setPalette(DesignSystem::palette(light));
    SettingsSection section(QStringLiteral("Colors and background"));
    section.show();
    ASSERT_TRUE(section.heading());
    EXPECT_EQ(section.heading()->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, light));

    // What the program does when the desktop turns dark: a new appearance and palette.
    AppearanceMonitor::shared().setOverride(dark);
    QApplication::setPalette(DesignSystem::palette(dark));
    QCoreApplication::processEvents();
    EXPECT_EQ(section.heading()->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, dark));

    SettingsSection untitled(std::nullopt);
    EXPECT_FALSE(untitled.heading());
    AppearanceMonitor::shared().setOverride(std::nullopt);
    QApplication::setPalette(before);
}

// The pane's tint is the accent's value for the appearance shown, also after the desktop turns dark.
TEST(SettingsContainers, ThePaneTintFollowsTheAppearance)
{
    Appearance light;
    Appearance dark;
    dark.dark = true;
    AppearanceMonitor::shared().setOverride(light);
    QWidget page;
    applySettingsControlStyle(&page);
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    EXPECT_EQ(page.palette().color(QPalette::Highlight).rgb() & 0xFFFFFF, pair.light);
    AppearanceMonitor::shared().setOverride(dark);
    EXPECT_EQ(page.palette().color(QPalette::Highlight).rgb() & 0xFFFFFF, pair.dark);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
