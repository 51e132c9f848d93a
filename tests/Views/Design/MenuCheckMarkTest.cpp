// A checked command shows its check mark in a menu, beside its icon, light and dark.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignSystem.h"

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

} // namespace ostrel::test
