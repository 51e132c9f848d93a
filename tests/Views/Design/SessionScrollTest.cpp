#include "Ostrel/Design/SessionScroll.h"

#include <QtCore/QStringListModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollArea>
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

// A busy machine lays a document out late: the user may scroll it before its context is ready.
// That scroll stands (a late restore must not put the view back) and is saved once the context
// is ready under the same key; made over another key's content, it is saved for none.
TEST(SessionScrollMarker, AScrollMadeBeforeTheContentIsReadyStandsAndIsSavedWhenReady)
{
    std::optional<QString> owner = QStringLiteral("account");
    SessionScrollMemory memory([&] { return owner; });
    QScrollArea area;
    auto *content = new QWidget;
    content->setFixedSize(180, 2000);
    area.setWidget(content);
    area.resize(200, 200);
    auto *marker = new SessionScrollMarker(&area, memory);
    QScrollBar *bar = area.verticalScrollBar();
    const auto kept = [&](const QString &context) -> std::optional<double> {
        const auto p = memory.position(*memory.key(context));
        return p ? std::optional<double>(p->offset.y()) : std::nullopt;
    };
    const auto scrollWhileNotReady = [&](const QString &context, bool readyFirst) {
        if (readyFirst) {
            // Restored to its start while ready, then a later layout pass reports it not ready.
            marker->update({context, true, true, QPointF(0, 0)});
            QTest::qWait(20);
            EXPECT_FALSE(marker->pending());
        }
        marker->update({context, false, true, QPointF(0, 0)});
        QTest::qWait(20);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QTest::qWait(20);
        EXPECT_FALSE(kept(context)) << "saved before the content was ready";
        return bar->value();
    };
    area.show();
    QApplication::processEvents();

    for (const bool readyFirst : {false, true}) {
        SCOPED_TRACE(readyFirst ? "ready, then not ready" : "never ready before the scroll");
        const QString context = readyFirst ? QStringLiteral("doc-b") : QStringLiteral("doc-a");
        bar->setValue(0);
        const int place = scrollWhileNotReady(context, readyFirst);
        ASSERT_GT(place, 0);
        marker->update({context, true, true, QPointF(0, 0)});
        QTest::qWait(20);
        EXPECT_EQ(bar->value(), place);
        EXPECT_EQ(kept(context), std::optional<double>(place));
    }

    bar->setValue(0);
    scrollWhileNotReady(QStringLiteral("doc-c"), false);
    marker->update({QStringLiteral("doc-d"), true, true, QPointF(0, 0)});
    QTest::qWait(20);
    EXPECT_EQ(bar->value(), 0);   // the new key's own start
    EXPECT_FALSE(kept(QStringLiteral("doc-c")));
    EXPECT_FALSE(kept(QStringLiteral("doc-d")));
}

} // namespace ostrel::test
