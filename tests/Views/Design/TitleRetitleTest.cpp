#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/TitleRetitle.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

struct TitleWindow {
    QWidget window;
    QLineEdit *title;
    QLineEdit *other;
    TitleRetitleSelection *retitle;
    QStringList performed;

    TitleWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 60, 20, 20);
        title = new QLineEdit(QStringLiteral("Quarterly planning notes"), &window);
        other = new QLineEdit(QStringLiteral("Something else entirely"), &window);
        layout->addWidget(title);
        layout->addWidget(other);
        layout->addStretch();
        window.resize(480, 240);
        retitle = new TitleRetitleSelection(title);
        retitle->update(QStringLiteral("doc-1"), title->text(), true, [this](const QString &t) { performed << t; });
        window.show();
        QApplication::setActiveWindow(&window);
        // The window's own first move and resize (which put any panel away) pass first.
        QTest::qWait(30);
    }
    void select(QLineEdit *field, int start, int length)
    {
        field->setFocus();
        field->setSelection(start, length);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(TitleRetitleSelection, OffersRetitleBesideASelectionInTheTitleOnly)
{
    TitleWindow w;
    w.select(w.title, 0, 9);
    ASSERT_TRUE(w.retitle->panelVisible());
    const QRect panel = w.retitle->panel()->geometry();
    // Above the title's line (there is room), inside the window's 8-point margin (panel inset 4).
    EXPECT_LE(panel.bottom(), w.title->geometry().top() + 4);
    EXPECT_GE(panel.top(), 8 - 4);
    EXPECT_TRUE(QRect(4, 4, 472, 232).contains(panel));

    w.select(w.other, 0, 5);   // a selection elsewhere in the window
    EXPECT_FALSE(w.retitle->panelVisible());
    w.select(w.title, 0, 0);   // collapsed
    EXPECT_FALSE(w.retitle->panelVisible());

    // Escape puts it away for this selection; another selection brings it back.
    w.select(w.title, 0, 9);
    ASSERT_TRUE(w.retitle->panelVisible());
    QTest::keyClick(w.title, Qt::Key_Escape);
    EXPECT_FALSE(w.retitle->panelVisible());
    w.retitle->refresh();
    EXPECT_FALSE(w.retitle->panelVisible());
    w.select(w.title, 2, 6);
    EXPECT_TRUE(w.retitle->panelVisible());

    // A blank title or a disabled one offers nothing.
    w.retitle->update(QStringLiteral("doc-1"), QStringLiteral("  "), true, [](const QString &) {});
    w.select(w.title, 0, 4);
    EXPECT_FALSE(w.retitle->panelVisible());
    w.retitle->update(QStringLiteral("doc-1"), w.title->text(), false, [](const QString &) {});
    w.select(w.title, 0, 5);
    EXPECT_FALSE(w.retitle->panelVisible());
}

// A window whose top reaches past the top of its screen: the room above the title is off screen,
// so the panel goes below the selection; with no room on screen either way it is not shown.
TEST(TitleRetitleSelection, StaysOnTheScreenPartOfTheWindow)
{
    TitleWindow w;
    const QRect screen = w.window.screen()->availableGeometry();
    w.window.move(screen.left() + 100, screen.top() - 50);
    QTest::qWait(30);
    ASSERT_LT(w.window.geometry().top(), screen.top());
    w.select(w.title, 0, 9);
    ASSERT_TRUE(w.retitle->panelVisible());
    const QRect panel = w.retitle->panel()->geometry();
    EXPECT_GE(panel.top() + 4, w.title->geometry().bottom()) << "below the title, not above the screen's top";
    EXPECT_GE(w.window.mapToGlobal(panel.topLeft()).y() + 4, screen.top() + 8);

    w.select(w.title, 0, 0);
    w.window.move(screen.left() + 100, screen.top() - 200);
    QTest::qWait(30);
    w.select(w.title, 0, 9);
    EXPECT_FALSE(w.retitle->panelVisible()) << "the title is off screen";
}

TEST(TitleRetitleSelection, KeyboardReachesThePanelAndRetitlesTheWholeTitle)
{
    TitleWindow w;
    w.select(w.title, 0, 9);
    ASSERT_TRUE(w.retitle->panelVisible());
    QTest::keyClick(w.title, Qt::Key_Tab);
    EXPECT_TRUE(w.retitle->keyboardFocus());
    auto *button = w.retitle->panel()->findChild<DetailActionButton *>(QStringLiteral("retitleButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->hasFocus());

    // Edited but not yet saved: the text typed now goes to the action.
    w.title->setText(QStringLiteral("Quarterly planning notes, v2"));
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(w.performed, QStringList{QStringLiteral("Quarterly planning notes, v2")});
    EXPECT_FALSE(w.retitle->panelVisible());
    EXPECT_TRUE(w.title->hasFocus());   // back where the selection was

    // Escape from the panel also returns to the title.
    w.select(w.title, 0, 4);
    ASSERT_TRUE(w.retitle->panelVisible());
    QTest::keyClick(w.title, Qt::Key_F10, Qt::AltModifier);
    ASSERT_TRUE(w.retitle->keyboardFocus());
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_FALSE(w.retitle->panelVisible());
    EXPECT_TRUE(w.title->hasFocus());
    EXPECT_EQ(w.performed.size(), 1);

    // No room beside the selection: no panel.
    w.window.resize(90, 40);
    QTest::qWait(30);
    w.select(w.title, 0, 4);
    EXPECT_FALSE(w.retitle->panelVisible());
}

// The panel, made when first needed, sits in Tab's order right after the title: Tab from its
// button goes on to what follows the title, Shift+Tab back to the title.
TEST(TitleRetitleSelection, TabFromThePanelGoesOnToWhatFollowsTheTitle)
{
    TitleWindow w;
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
        w.select(w.title, 0, 9);
        ASSERT_TRUE(w.retitle->panelVisible());
        QTest::keyClick(w.title, Qt::Key_Tab);
        auto *button = w.retitle->panel()->findChild<DetailActionButton *>(QStringLiteral("retitleButton"));
        ASSERT_TRUE(button && button->hasFocus());
        if (forward)
            QTest::keyClick(button, Qt::Key_Tab);
        else
            QTest::keyClick(button, Qt::Key_Backtab, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), forward ? w.other : w.title);
    }
}

} // namespace ostrel::test
