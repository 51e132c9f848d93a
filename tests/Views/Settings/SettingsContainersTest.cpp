// The page containers: a section's heading follows the appearance the window is switched to.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Shell/SidebarControls.h"

#include <QtGui/QAccessible>
#include <QtGui/QEnterEvent>
#include <QtGui/QImage>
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

// The page's rhythm: sections 28 apart whatever they hold, a heading 12 above the content, an
// untitled section's content at its top edge; both containers span the width offered and keep
// narrower content at the leading edge, never centred.
TEST(SettingsContainers, SectionsKeepTheirSpacingAndNarrowContentAtTheLeadingEdge)
{
    SettingsForm form;
    auto *titled = new SettingsSection(QStringLiteral("Colors and background"));
    auto *narrow = new QWidget;
    narrow->setFixedSize(120, 40);
    titled->add(narrow);
    auto *untitled = new SettingsSection(std::nullopt);
    auto *first = new QWidget;
    first->setFixedSize(90, 30);
    untitled->add(first);
    form.add(titled);
    form.add(untitled);
    // As the settings window holds a page: its own height, the room left over below it.
    form.resize(600, form.sizeHint().height());
    form.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(titled->width(), 600);
    EXPECT_EQ(untitled->width(), 600);
    EXPECT_EQ(untitled->y() - (titled->y() + titled->height()), 28);
    EXPECT_EQ(narrow->y() - (titled->heading()->y() + titled->heading()->height()), 12);
    EXPECT_EQ(first->y(), 0) << "no room for a heading that is not there";
    EXPECT_EQ(narrow->x(), 0) << "narrow content sits at the leading edge";
    EXPECT_EQ(first->x(), 0);
    EXPECT_EQ(titled->heading()->x(), 0);

    // A narrow section placed straight in the form stays at the leading edge too.
    auto *fixedSection = new SettingsSection(std::nullopt);
    fixedSection->setFixedWidth(200);
    form.add(fixedSection);
    QCoreApplication::processEvents();
    EXPECT_EQ(fixedSection->x(), 0);
}

// A section's heading is read as a heading, an empty title too; an absent one adds none.
TEST(SettingsContainers, ASectionHeadingIsReadAsAHeading)
{
    DesignAccessibility::install();
    for (const QString &title : {QStringLiteral("Colors and background"), QString()}) {
        SettingsSection section(title);
        ASSERT_TRUE(section.heading());
        QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(section.heading());
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->role(), QAccessible::Heading) << title.toStdString();
    }
    // The sidebar's two small headings as well.
    SettingsSidebar sidebar;
    for (const QString &text : {QStringLiteral("App preferences"), QStringLiteral("Account")}) {
        QLabel *found = nullptr;
        for (QLabel *label : sidebar.findChildren<QLabel *>())
            if (label->text() == text)
                found = label;
        ASSERT_TRUE(found) << text.toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(found)->role(), QAccessible::Heading) << text.toStdString();
    }
}

// The sidebar's row titles take the label colour of the appearance shown, also after a change while open.
TEST(SettingsContainers, TheSidebarsRowsFollowAnAppearanceChange)
{
    const QPalette before = QApplication::palette();
    Appearance dark;
    dark.dark = true;
    Appearance highContrastLight;
    highContrastLight.highContrast = true;
    highContrastLight.increasedContrast = true;
    AppearanceMonitor::shared().setOverride(dark);
    QApplication::setPalette(DesignSystem::palette(dark));
    SettingsSidebar sidebar;
    sidebar.show();
    auto *title = sidebar.row(SettingsCategory::general)->findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_TRUE(title);
    const auto ink = [](const Appearance &a) {
        QColor c = SystemColors::color(SystemColor::label, a);
        c.setAlphaF(0.85f);
        return c;
    };
    EXPECT_EQ(title->palette().color(QPalette::WindowText), ink(dark));
    for (const Appearance &next : {highContrastLight, Appearance{}}) {
        AppearanceMonitor::shared().setOverride(next);
        QApplication::setPalette(DesignSystem::palette(next));
        QCoreApplication::processEvents();
        EXPECT_EQ(title->palette().color(QPalette::WindowText), ink(next)) << "high contrast " << next.highContrast;
    }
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

// A step's action is the prominent button: the readable accent fill, in light and dark, and it
// does not darken under the pointer; the plain settings button keeps its soft fill.
TEST(SettingsContainers, APrimarySettingsButtonTakesTheAccentFillWithoutHoverChange)
{
    for (const bool darkMode : {false, true}) {
        Appearance appearance;
        appearance.dark = darkMode;
        AppearanceMonitor::shared().setOverride(appearance);
        const auto fillAt = [](SettingsButton &button, bool hovered) {
            button.resize(120, 30);
            if (hovered) {
                QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
                QCoreApplication::sendEvent(&button, &enter);
            }
            QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            button.render(&image);
            return QColor(image.pixel(6, 15));
        };
        SettingsButton plain(QStringLiteral("Review"));
        SettingsButton primary(QStringLiteral("Review"));
        primary.setPrimary(true);
        ButtonState state;
        state.appearance = appearance;
        state.windowInactive = true;
        const QColor tint = ButtonStyles::appPrimaryTintColor(false, state);
        const QColor drawn = fillAt(primary, false);
        EXPECT_NEAR(drawn.red(), tint.red(), 2) << darkMode;
        EXPECT_NEAR(drawn.green(), tint.green(), 2) << darkMode;
        EXPECT_NEAR(drawn.blue(), tint.blue(), 2) << darkMode;
        EXPECT_EQ(fillAt(primary, true), drawn) << "no hover change";
        EXPECT_NE(fillAt(plain, false), drawn);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The column opens with the shared sidebar header: the page title "Settings" in the app role's
// 19-point bold, inset as the other pages' headers, with no back button.
TEST(SettingsContainers, TheSidebarOpensWithTheSharedAppHeader)
{
    SettingsSidebar sidebar;
    AppSidebarHeader *header = sidebar.header();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->parentWidget(), &sidebar);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Settings"));
    EXPECT_DOUBLE_EQ(header->titleLabel()->font().pointSizeF(), Typography::font(19, QFont::Bold).pointSizeF());
    EXPECT_EQ(header->titleLabel()->font().weight(), QFont::Bold);
    EXPECT_EQ(header->layout()->contentsMargins(), QMargins(18, 14, 18, 10));
    EXPECT_FALSE(header->backButton());
}

// The small headings "App preferences" and "Account" are drawn in the contrast foreground's text
// ink, not the row titles' label ink, and follow the appearance while the sidebar is open.
TEST(SettingsContainers, TheSidebarsHeadingsTakeTheContrastTextInk)
{
    Appearance dark;
    dark.dark = true;
    AppearanceMonitor::shared().setOverride(Appearance{});
    SettingsSidebar sidebar;
    sidebar.show();
    std::vector<QLabel *> headings;
    for (QLabel *label : sidebar.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("App preferences") || label->text() == QStringLiteral("Account"))
            headings.push_back(label);
    ASSERT_EQ(headings.size(), 2u);
    for (const Appearance &shown : {Appearance{}, dark}) {
        AppearanceMonitor::shared().setOverride(shown);
        QCoreApplication::processEvents();
        for (QLabel *heading : headings) {
            EXPECT_EQ(heading->palette().color(QPalette::WindowText), ContrastForeground::color(heading, false))
                << heading->text().toStdString() << " dark " << shown.dark;
            EXPECT_NE(heading->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, shown));
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
