// The list cards of the notes and meetings lists.

#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/SmallViews.h"

#include <iterator>

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// A note's snippet holds a table's cells separated by tabs; the card reads them as words
// separated by spaces, not spread over tab stops.
TEST(ListCardDelegate, APreviewsTabsReadAsSpaces)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 400);
    for (const char *preview : {"Item\tCost Train\t120 Hotel\t300", "Item Cost Train 120 Hotel 300"}) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QStringLiteral("Trip budget"));
        item->setData(ListCardDelegate::previewRole, QString::fromLatin1(preview));
        item->setData(ListCardDelegate::footerRole, QStringLiteral("Yesterday"));
    }
    list.show();
    QTest::qWait(20);
    const QImage shot = list.viewport()->grab().toImage();
    const QRect first = list.visualItemRect(list.item(0));
    const QRect second = list.visualItemRect(list.item(1));
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(shot.copy(first), shot.copy(second));
}

// A compact row (a meeting under a day heading) is as tall as its title and details line, with
// the details right under the title: a one-line title no longer leaves the card's two empty
// preview lines between them. A card keeps its fixed height whatever its title.
TEST(ListCardDelegate, ACompactRowIsAsTallAsItsTitleAndDetails)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 600);
    const struct {
        const char *title;
        bool compact;
    } cases[] = {
        {"Weekly sync", true},
        {"Quarterly cross-team planning and roadmap alignment review with every department lead", true},
        {"Weekly sync", false},
        {"Quarterly cross-team planning and roadmap alignment review with every department lead", false},
    };
    for (const auto &c : cases) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QString::fromLatin1(c.title));
        item->setData(ListCardDelegate::footerRole, QStringLiteral("May 9, 6:13 AM"));
        item->setData(ListCardDelegate::compactRole, c.compact);
    }
    list.show();
    QTest::qWait(20);
    const int card = ListCardDelegate::cardRowHeight(false);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const int height = list.visualItemRect(list.item(i)).height();
        if (!cases[i].compact) {
            EXPECT_EQ(height, card);
            continue;
        }
        EXPECT_LT(height, card);
    }
    const int oneLine = list.visualItemRect(list.item(0)).height();
    const int threeLines = list.visualItemRect(list.item(1)).height();
    EXPECT_NEAR(threeLines - oneLine, 2 * UniformListCard::titleLineHeight(), 1.0);
    // The gap between the title's last line and the details line is the Part's 3 points: the row
    // holds no more than the title, the gap, the second line and the padding.
    EXPECT_LE(oneLine, card - 2 * UniformListCard::titleLineHeight() + 1);
}

} // namespace
} // namespace ostrel::test
