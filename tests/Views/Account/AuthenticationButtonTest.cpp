// The sign-in button's "Last used" badge: over the button's top trailing corner, drawn by the
// page that holds the button, following it, and not read out. The agreement's words in the
// contrast foreground.

#include "Ostrel/Design/AuthenticationButton.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/SignIn/AuthenticationControls.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(AuthenticationButton, TheLastUsedBadgeStandsOverTheTopTrailingCorner)
{
    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    auto *area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    outer->addWidget(area);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 30, 20, 20);
    auto *block = new QWidget(page);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    auto *button = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, block);
    button->setText(QStringLiteral("Continue with Google"));
    blockLayout->addWidget(button);
    column->addWidget(block);
    column->addStretch(1);
    area->setWidget(page);
    button->setLastUsed(true);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    const auto badge = [&] { return page->findChild<QWidget *>(QStringLiteral("ostrel.auth.lastUsed")); };
    ASSERT_TRUE(badge()) << "the page draws no badge";
    ASSERT_TRUE(badge()->isVisible());
    const QRect shown(button->mapTo(page, QPoint(0, 0)), button->size());
    EXPECT_EQ(badge()->geometry().right(), shown.right() - 8);
    EXPECT_EQ(badge()->geometry().top(), shown.top() - 8);
    EXPECT_GT(badge()->geometry().bottom(), shown.top()) << "the badge does not stand over the top edge";
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Last used"));
    QAccessibleInterface *held = QAccessible::queryAccessibleInterface(page);
    ASSERT_TRUE(held);
    for (int i = 0; i < held->childCount(); ++i)
        EXPECT_NE(held->child(i)->object(), badge()) << "the badge is read out";

    // It moves with the block that holds the button, hides with it, and goes when no longer last used.
    column->setContentsMargins(20, 60, 20, 20);
    column->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(badge()->geometry().top(), button->mapTo(page, QPoint(0, 0)).y() - 8);
    block->hide();
    EXPECT_FALSE(badge()->isVisible());
    block->show();
    EXPECT_TRUE(badge()->isVisible());
    button->setLastUsed(false);
    EXPECT_EQ(badge(), nullptr);
    EXPECT_TRUE(button->accessibleDescription().isEmpty());
}

// The agreement's words take the secondary foreground of each appearance, its links the accent.
TEST(AuthenticationLegalAgreement, TheWordsTakeTheContrastForegroundOfEachAppearance)
{
    AuthenticationLegalAgreement agreement([](const QUrl &) { return true; });
    for (const bool dark : {false, true}) {
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        EXPECT_EQ(agreement.links()->palette().color(QPalette::WindowText), SystemAppearance::secondaryLabel().resolve(appearance))
            << (dark ? "dark" : "light");
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
