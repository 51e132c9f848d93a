// The list cards of the notes and meetings lists.

#include "Ostrel/Design/ListCardDelegate.h"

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

} // namespace
} // namespace ostrel::test
