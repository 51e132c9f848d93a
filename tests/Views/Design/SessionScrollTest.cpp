#include "Ostrel/Design/SessionScroll.h"

#include <QtCore/QStringListModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

namespace ostrel::test {

TEST(SessionScrollMemory, ForgetsOnOwnerChange)
{
    std::optional<QString> owner;
    SessionScrollMemory memory([&] { return owner; });
    EXPECT_FALSE(memory.key(QStringLiteral("notes")));   // signed out: nothing remembered
    owner = QStringLiteral("account-a");
    const auto key = memory.key(QStringLiteral("notes"));
    ASSERT_TRUE(key);
    memory.store(*key, {QPointF(0, 120), std::nullopt, 0});
    EXPECT_EQ(memory.position(*key)->offset, QPointF(0, 120));
    EXPECT_FALSE(memory.position(*memory.key(QStringLiteral("tasks"))));
    owner = QStringLiteral("account-b");
    EXPECT_FALSE(memory.position(*key));
    owner = QStringLiteral("account-a");
    EXPECT_FALSE(memory.position(*key));   // the change emptied the memory
}

// Scroll a list, show another context, come back: the first position returns.
TEST(SessionScrollMarker, RestoresPerContext)
{
    std::optional<QString> owner = QStringLiteral("account");
    SessionScrollMemory memory([&] { return owner; });
    QStringList rows;
    for (int i = 0; i < 200; ++i)
        rows << QStringLiteral("Row %1").arg(i);
    QStringListModel model(rows);
    QListView view;
    view.setModel(&model);
    view.resize(200, 200);
    auto *marker = new SessionScrollMarker(&view, memory);
    marker->update({QStringLiteral("list-a"), true, true, std::nullopt});
    view.show();
    QApplication::processEvents();
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QTest::qWait(20);
    const int saved = view.verticalScrollBar()->value();
    ASSERT_GT(saved, 0);

    marker->update({QStringLiteral("list-b"), true, true, QPointF(0, 0)});
    QTest::qWait(20);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);   // the initial position of a new key
    marker->update({QStringLiteral("list-a"), true, true, std::nullopt});
    QTest::qWait(20);
    EXPECT_EQ(view.verticalScrollBar()->value(), saved);

    // Not ready: neither saved nor restored.
    marker->update({QStringLiteral("list-c"), false, true, QPointF(0, 50)});
    QTest::qWait(20);
    EXPECT_EQ(view.verticalScrollBar()->value(), saved);
}

} // namespace ostrel::test
