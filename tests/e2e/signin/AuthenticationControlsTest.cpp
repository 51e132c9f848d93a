// The shared sign-in controls: the terms line's links and the feedback block's icon colour.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/SignIn/AuthenticationControls.h"

#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Finds the label holding the links by its markup, fires its link signal once for each address in
// the text, and checks what the handler was given. The handler records the address, so no page is
// opened, and since no window is shown the test does not depend on where the links are drawn.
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
    // Captures what stands between the quotes, so the addresses fired are those in the label's own
    // markup and not copies written into the test.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (auto it = href.globalMatch(text->text()); it.hasNext();)
        emit text->linkActivated(it.next().captured(1));
    // Stops here on any other count, because the checks below index both entries. The matches run
    // in text order, so the terms come first.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/terms/"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/privacy/"));
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[0].host(), opened[1].host());
}

// Tab moves from the box into the terms line and on from link to link: each is heard, alone, as a
// focused link by its words, Shift+Tab comes back to the last, and Return opens the one heard.
TEST(AuthenticationControls, EachTermsLinkIsHeardAsTheKeyboardReachesIt)
{
    // Outside the bus child the test does nothing but start itself again there, and the body below
    // runs in that child. The string is this test's full name, so renaming the test means changing
    // both.
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("AuthenticationControls.EachTermsLinkIsHeardAsTheKeyboardReachesIt");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    QList<QUrl> opened;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *agreement = new AuthenticationLegalAgreement([&](const QUrl &url) {
        opened << url;
        return false;
    });
    // Gives focus somewhere to go after the last link, and somewhere for Shift+Tab to come back
    // from.
    auto *after = new QPushButton(QStringLiteral("Create account"));
    column->addWidget(agreement);
    column->addWidget(after);
    window.show();
    window.activateWindow();
    // A widget gets keyboard focus only in an active window, so the focus set below would not take
    // hold without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLabel *links = agreement->links();
    agreement->checkBox()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return agreement->checkBox()->hasFocus(); }));

    FocusAnnouncements announcements;
    // The link a screen reader was last told has the focus, by its role and name.
    const auto lastHeard = [&]() -> QString {
        if (announcements.heard().empty())
            return QStringLiteral("nothing");
        // A link inside a label is not a QObject of its own. The announcement therefore names the
        // label and a child index, and the link is reached through the label's interface.
        const FocusAnnouncements::Heard &h = announcements.heard().back();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(h.object);
        if (iface && h.child >= 0)
            iface = iface->child(h.child);
        if (!iface)
            return QStringLiteral("no object");
        const QString what = iface->role() == QAccessible::Link ? QStringLiteral("link ") : QStringLiteral("other ");
        // The suffix puts a missing focused state into the compared text, so one comparison covers
        // role, name and state, and a failure prints all three.
        return what + iface->text(QAccessible::Name) + (iface->state().focused ? QString() : QStringLiteral(" (not focused)"));
    };
    // Both links expect the same focus widget, because moving between them stays inside one label;
    // what is heard is all that tells those steps apart. The fourth step matters most: coming back
    // from the button has to land on the privacy notice, not on the first link. The steps build on
    // each other, so their order is fixed.
    const struct {
        Qt::Key key;
        const char *heard;
        QWidget *focus;
    } steps[] = {
        {Qt::Key_Tab, "link beta terms", links},
        {Qt::Key_Tab, "link privacy notice", links},
        {Qt::Key_Tab, "other Create account", after},
        {Qt::Key_Backtab, "link privacy notice", links},
        {Qt::Key_Backtab, "link beta terms", links},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.heard);
        // Emptied before each key, so the count and the last entry below belong to this step
        // alone.
        announcements.clear();
        // The key goes to whichever widget has focus now, as a real key press would. Qt reports
        // Shift+Tab as its own key, Backtab, with Shift still held.
        QTest::keyClick(QApplication::focusWidget(), step.key, step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), step.focus);
        EXPECT_EQ(lastHeard(), QString::fromLatin1(step.heard));
        EXPECT_EQ(announcements.heard().size(), 1u) << "heard once, not the whole line first";
    }
    // The last step left the first link focused, so Return has to open the terms.
    QTest::keyClick(links, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/terms/"));

    // The tree reads the line's two links whole, each pressable.
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(links);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->childCount(), 2);
    EXPECT_EQ(line->child(1)->role(), QAccessible::Link);
    EXPECT_EQ(line->child(1)->text(QAccessible::Name), QStringLiteral("privacy notice"));
    // Pressed through the accessibility action, with no key or mouse, and it must reach the same
    // handler: the second address joins the one opened by Return.
    line->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].path(), QStringLiteral("/privacy/"));
}

// A link takes the accent of the appearance shown and of the accent chosen, also when either
// changes after it was made; in high contrast the label colour.
TEST(AuthenticationControls, ALinkFollowsTheAppearanceAndTheAccent)
{
    // The appearance and the accent are shared by the whole process. Both are pinned before the
    // link is made, so its first colour is known, and put back at the end for the tests that
    // follow.
    AppearanceMonitor::shared().setOverride(Appearance::light());
    AppPrimaryColor &accent = AppPrimaryColor::shared();
    const auto before = accent.selection();
    accent.setSelection(AppPrimaryColor::Choice::blue);
    QWidget host;
    QPushButton *link = makeAuthenticationLink(QStringLiteral("Back to sign in"), &host);
    link->move(10, 10);
    host.resize(300, 80);
    host.show();
    // The glyphs' full-coverage pixels are the text colour itself.
    const auto drawnIn = [&](const QColor &colour) {
        // Each call grabs the link afresh, so it sees the present colours. RGB32 pixels read back
        // as opaque, as QColor::rgb() does, so the two can be compared exactly.
        const QImage image = link->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour.rgb())
                    return true;
        return false;
    };
    const QColor lightBlue = accent.pairColor().resolve(Appearance::light());
    const QColor darkBlue = accent.pairColor().resolve(Appearance::darkAppearance());
    // If the two blues were the same, finding one and missing the other could tell nothing about
    // the change.
    ASSERT_NE(lightBlue.rgb(), darkBlue.rgb());
    EXPECT_TRUE(drawnIn(lightBlue));
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    // Lets any queued repaint or style change run before the link is grabbed again.
    QApplication::processEvents();
    EXPECT_TRUE(drawnIn(darkBlue));
    EXPECT_FALSE(drawnIn(lightBlue));
    accent.setSelection(AppPrimaryColor::Choice::rose);
    QApplication::processEvents();
    const QColor darkRose = accent.pairColor().resolve(Appearance::darkAppearance());
    EXPECT_TRUE(drawnIn(darkRose));
    EXPECT_FALSE(drawnIn(darkBlue));
    // High contrast reads the link in the label colour, not the plain accent.
    const Appearance highContrast = Appearance::named(true, true);
    AppearanceMonitor::shared().setOverride(highContrast);
    QApplication::processEvents();
    const QColor label = SystemColors::color(SystemColor::label, highContrast);
    // The same guard for high contrast: the label colour must differ from the accent for the next
    // two checks to mean something.
    ASSERT_NE(label.rgb(), accent.pairColor().resolve(highContrast).rgb());
    EXPECT_TRUE(drawnIn(label));
    EXPECT_FALSE(drawnIn(accent.pairColor().resolve(highContrast)));
    accent.setSelection(before);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The third argument of setContent picks the colour: true gives the readable red, false the
// accent. Expected values are resolved for the appearance pinned on the next line, so the
// desktop's own theme does not decide the outcome.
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
    // The content is not set again after the accent changes, so a different colour here means that
    // the block follows the accent by itself.
    EXPECT_NE(feedback.iconColor(), blue);
    EXPECT_EQ(feedback.iconColor(), accent.pairColor().resolve(light));
    accent.setSelection(before);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
