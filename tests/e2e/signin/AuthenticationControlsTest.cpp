// The shared sign-in controls: the terms line's links and the feedback block's icon colour.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/SignIn/AuthenticationControls.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(AuthenticationControls, TheTermsLinksOpenTheTermsAndPrivacyPages)
{
    QList<QUrl> opened;
    AuthenticationLegalAgreement agreement([&](const QUrl &url) {
        opened << url;
        return false;
    });
    QLabel *text = nullptr;
    for (QLabel *label : agreement.findChildren<QLabel *>())
        if (label->text().contains(QLatin1String("href")))
            text = label;
    ASSERT_TRUE(text);
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (auto it = href.globalMatch(text->text()); it.hasNext();)
        emit text->linkActivated(it.next().captured(1));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/terms/"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/privacy/"));
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[0].host(), opened[1].host());
}

TEST(AuthenticationControls, FeedbackIconIsReadableRedOrTheCurrentAccent)
{
    AppearanceMonitor::shared().setOverride(Appearance{});
    AuthenticationFeedback feedback;
    feedback.setContent(QStringLiteral("Couldn't sign in"), QStringLiteral("Try again."), true, false);
    const Appearance light = AppearanceMonitor::shared().current();
    EXPECT_EQ(feedback.iconColor(), SystemAppearance::readableColor(light, DynamicColor::system(SystemColor::red)));

    AppPrimaryColor &accent = AppPrimaryColor::shared();
    const auto before = accent.selection();
    accent.setSelection(AppPrimaryColor::Choice::blue);
    feedback.setContent(QStringLiteral("Done"), QStringLiteral("Signed in."), false, false);
    const QColor blue = feedback.iconColor();
    EXPECT_EQ(blue, accent.pairColor().resolve(light));
    // A new accent recolours a block already shown.
    accent.setSelection(AppPrimaryColor::Choice::rose);
    EXPECT_NE(feedback.iconColor(), blue);
    EXPECT_EQ(feedback.iconColor(), accent.pairColor().resolve(light));
    accent.setSelection(before);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
