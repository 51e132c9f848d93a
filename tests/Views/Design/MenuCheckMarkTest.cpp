// A checked command shows its check mark in a menu, beside its icon, light and dark.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QAccessible>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace ostrel::test {

namespace {

// Runs of adjacent columns of a row that hold a pixel clearly unlike the row's background.
std::vector<std::pair<int, int>> inkRuns(const QImage &image, const QRect &row)
{
    const QColor background = image.pixelColor(row.right() - 2, row.center().y());
    std::vector<std::pair<int, int>> runs;
    // Clear of the menu's frame on either side.
    for (int x = row.left() + 2; x < row.right() - 4; ++x) {
        bool ink = false;
        for (int y = row.top() + 2; y < row.bottom() - 1 && !ink; ++y) {
            const QColor c = image.pixelColor(x, y);
            ink = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                      std::abs(c.blue() - background.blue()) > 120;
        }
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second >= x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

} // namespace

TEST(MenuCheckMark, ACheckedCommandWithAnIconShowsAMarkBesideTheIcon)
{
    std::unique_ptr<QStyle> style(DesignSystem::makeStyle());
    ASSERT_TRUE(style);
    std::vector<int> iconStarts;
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        // Two commands alike but for the check: whatever the checked row holds more is its mark.
        std::vector<Command> commands(2);
        for (Command &c : commands) {
            c.title = QStringLiteral("Meetings only");
            c.icon = QStringLiteral("video");
        }
        commands[0].id = QStringLiteral("on");
        commands[0].checked = true;
        commands[1].id = QStringLiteral("off");
        int tag = 0;
        std::unique_ptr<QMenu> menu(CommandMenus::makeMenu(commands, {}, [](const QStringList &) {}, tag));
        menu->setStyle(style.get());
        menu->setPalette(DesignSystem::palette(appearance));
        menu->adjustSize();
        const QImage image = menu->grab().toImage();
        const QList<QAction *> actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        ASSERT_FALSE(actions[0]->icon().isNull());
        const auto checked = inkRuns(image, menu->actionGeometry(actions[0]));
        const auto unchecked = inkRuns(image, menu->actionGeometry(actions[1]));
        ASSERT_FALSE(unchecked.empty());
        iconStarts.push_back(unchecked.front().first);
        ASSERT_EQ(checked.size(), unchecked.size() + 1);
        // The mark: a shape of its own, wider than an outline's edge, before the icon.
        const auto mark = checked.front();
        const auto icon = unchecked.front();
        EXPECT_GE(mark.second - mark.first + 1, 6);
        EXPECT_LT(mark.second, icon.first - 1);
        // The icon and the title stay where the unchecked row has them.
        for (size_t i = 0; i < unchecked.size(); ++i)
            EXPECT_EQ(checked[i + 1], unchecked[i]) << i;
        menu->setStyle(nullptr);
    }
    // The icon stands out in both: in dark it takes the light text colour, or the title's first
    // letter would lead the row.
    EXPECT_NEAR(iconStarts.at(0), iconStarts.at(1), 1);
}


// A command's subtitle is a second line in the small menu font under its title, starting where the
// title starts; a row without one keeps one line.
TEST(MenuSubtitle, ASubtitleIsASecondSmallerLineUnderTheTitle)
{
    std::unique_ptr<QStyle> style(DesignSystem::makeStyle());
    ASSERT_TRUE(style);
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(checked ? "checked, with a mark column" : "unchecked");
            std::vector<Command> commands(3);
            commands[0].title = QStringLiteral("Meetings only");
            commands[0].subtitle = QStringLiteral("Exclude all-day, OOO and WFH");
            commands[0].id = QStringLiteral("sub");
            commands[0].icon = QStringLiteral("video");
            commands[0].checked = checked;
            commands[1].title = QStringLiteral("All meetings");
            commands[1].id = QStringLiteral("plain");
            commands[1].icon = QStringLiteral("video");
            commands[2].title = QStringLiteral("Empty");
            commands[2].subtitle = QString();
            commands[2].id = QStringLiteral("empty");
            int tag = 0;
            std::unique_ptr<QMenu> menu(CommandMenus::makeMenu(commands, {}, [](const QStringList &) {}, tag));
            menu->setStyle(style.get());
            menu->setPalette(DesignSystem::palette(appearance));
            menu->adjustSize();
            const QList<QAction *> actions = menu->actions();
            ASSERT_EQ(actions.size(), 3);
            // A screen reader hears the subtitle after the title.
            QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(menu.get());
            ASSERT_TRUE(heard && heard->childCount() == 3);
            EXPECT_TRUE(heard->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("Meetings only")));
            EXPECT_TRUE(heard->child(0)->text(QAccessible::Name).contains(QStringLiteral("Exclude all-day, OOO and WFH")))
                << heard->child(0)->text(QAccessible::Name).toStdString();
            const QRect two = menu->actionGeometry(actions[0]), one = menu->actionGeometry(actions[1]);
            const int smallLine = QFontMetrics(Typography::font(11.5)).height();
            EXPECT_GE(two.height() - one.height(), smallLine) << two.height() << " against " << one.height();
            EXPECT_GE(menu->actionGeometry(actions[2]).height() - one.height(), smallLine) << "an empty subtitle keeps its line";

            const QImage image = menu->grab().toImage();
            // The row's upper part reads like the one-line row; the band below holds the subtitle.
            const QRect upper(two.left(), two.top(), two.width(), one.height());
            const QRect lower(two.left(), two.top() + one.height(), two.width(), two.height() - one.height());
            const auto upperRuns = inkRuns(image, upper), lowerRuns = inkRuns(image, lower), plainRuns = inkRuns(image, one);
            ASSERT_FALSE(upperRuns.empty());
            ASSERT_FALSE(lowerRuns.empty()) << "no subtitle drawn under the title";
            ASSERT_GE(plainRuns.size(), 2u);
            // Title text: the last runs of the plain row (after its icon) start where the title starts.
            const int titleStart = plainRuns[1].first;
            EXPECT_NEAR(lowerRuns.front().first, titleStart, 2) << "the subtitle starts under the title";
            menu->setStyle(nullptr);
        }
    }
}

} // namespace ostrel::test
