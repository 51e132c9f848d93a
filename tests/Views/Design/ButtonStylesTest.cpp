/*
 * Checks the look of buttons, fields and rows in two ways. The style tests build a plain state or
 * input, pass it to a function and compare the returned colours, padding, widths and opacities,
 * with no widget involved. The widget tests build real windows, then show, hide, click or type
 * into them and read back what the spinner, row or focus ring does. Some tests also switch
 * process-wide state, the shared appearance override and the shared primary colour, and set it
 * again in their last lines so that later tests do not inherit it.
 */
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"
#include <QtGui/QFontMetricsF>
#include <cmath>
#include <memory>

#include <QtWidgets/QWidget>
#include <QtGui/QImage>
#include <QtWidgets/QLineEdit>
#include <QtTest/QTest>

#include <functional>

#include "Ostrel/Design/ContrastForeground.h"
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {
// The tolerance of 0.002 used with this is just over half an 8-bit alpha step (1/510, about
// 0.00196), so a level may be rounded to whole steps: 0.06 becomes 15/255 = 0.0588 and still
// passes.
double labelAlpha(const QColor &c) { return double(c.alphaF()); }
// Expected colours are resolved against this, while a default ButtonState carries its own
// appearance; the comparisons hold only as long as that default resolves colours as the light
// appearance does.
const Appearance light = Appearance::light();
} // namespace

TEST(InlineActionStyle, StatesFillsAndOpacity)
{
    // One row per state: the style is built from showsHover, and the other values are what the
    // returned spec must hold.
    struct Case {
        const char *name;
        ButtonState state;
        bool showsHover;
        double fillAlpha;   // as a fraction of the label's alpha replaced
        double labelOpacity;
        bool outline;
    };
    ButtonState hovered;
    hovered.hovered = true;
    ButtonState pressed;
    pressed.pressed = true;
    // Also hovered, so the expected fill of 0 proves that being disabled beats the hover fill, not
    // just that an idle button has none.
    ButtonState disabled;
    disabled.enabled = false;
    disabled.hovered = true;
    // The container has already faded its content, so the label must stay at 1 here. Fading it
    // again would multiply the two: 0.45 * 0.45 is about 0.2.
    ButtonState disabledInDimmed = disabled;
    disabledInDimmed.inheritedDisabledOpacity = true;
    // Paired with showsHover = false in the table: the hover fill is switched off, yet increased
    // contrast must still mark the hovered button, by an outline.
    ButtonState hoveredIncreased = hovered;
    hoveredIncreased.appearance.increasedContrast = true;
    const Case cases[] = {
        {"idle", ButtonState{}, true, 0, 1, false},
        {"hovered", hovered, true, 0.06, 1, false},
        {"hover not shown", hovered, false, 0, 1, false},
        {"pressed", pressed, true, 0.12, 0.8, false},
        {"disabled", disabled, true, 0, 0.45, false},
        {"disabled in a dimmed container", disabledInDimmed, true, 0, 1, false},
        {"hover outline without fill in increased contrast", hoveredIncreased, false, 0, 1, true},
    };
    for (const Case &c : cases) {
        const ButtonSpec spec = ButtonStyles::inlineAction(InlineActionStyle{6, c.showsHover}, c.state);
        EXPECT_NEAR(labelAlpha(spec.fill), c.fillAlpha, 0.002) << c.name;
        // Pressing dims the label to 0.8 on top of the stronger fill; disabling dims it to 0.45.
        EXPECT_DOUBLE_EQ(spec.labelOpacity, c.labelOpacity) << c.name;
        EXPECT_EQ(spec.border.has_value(), c.outline) << c.name;
        // The radius is the 6 given to the style above, handed through unchanged whatever the
        // state.
        EXPECT_DOUBLE_EQ(spec.cornerRadius, 6);
    }
    // Controls inside a disabled inline action are not dimmed again.
    EXPECT_TRUE(ButtonStyles::inlineAction({}, disabled).contentDimmed);
}

TEST(SubtleSolidButtonStyle, LevelsFillsAndBorders)
{
    // This state is changed step by step, so the order of the checks matters: hovered stays set
    // when pressed is added, and the last level shows that pressed wins over hovered.
    ButtonState s;
    EXPECT_NEAR(labelAlpha(ButtonStyles::subtleSolid({}, s).fill), 0.055, 0.002);
    // The accent tint raises the resting fill from 0.055 to 0.1; the hover and press levels below
    // are those of the tinted style.
    SubtleSolidButtonStyle tint;
    tint.accentTint = true;
    EXPECT_NEAR(labelAlpha(ButtonStyles::subtleSolid(tint, s).fill), 0.1, 0.002);
    s.hovered = true;
    EXPECT_NEAR(labelAlpha(ButtonStyles::subtleSolid(tint, s).fill), 0.155, 0.002);
    s.pressed = true;
    EXPECT_NEAR(labelAlpha(ButtonStyles::subtleSolid(tint, s).fill), 0.235, 0.002);

    // Presented through the header environment, unless pressed.
    ButtonState presented;
    // Neither hovered nor pressed, so the rise from 0.055 to 0.14 comes from the header flag
    // alone.
    presented.headerPresented = true;
    EXPECT_NEAR(labelAlpha(ButtonStyles::subtleSolid({}, presented).fill), 0.14, 0.002);

    // A primary button: white on the readable accent; in an inactive window a soft button.
    SubtleSolidButtonStyle primary;
    primary.primary = true;
    ButtonSpec filled = ButtonStyles::subtleSolid(primary, ButtonState{});
    EXPECT_EQ(filled.foreground, QColor(Qt::white));
    // Opaque, unlike the soft fills: the white label's contrast must not depend on what lies
    // behind the button.
    EXPECT_EQ(filled.fill.alpha(), 255);
    ButtonState inactive;
    // Fill and label have to change together: white text over a fill of only 0.045 would hardly
    // show on a light window.
    inactive.windowInactive = true;
    ButtonSpec soft = ButtonStyles::subtleSolid(primary, inactive);
    EXPECT_EQ(soft.foreground, SystemColors::color(SystemColor::label, light));
    EXPECT_NEAR(labelAlpha(soft.fill), 0.045, 0.002);
    // The darkening layer is transparent too, so nothing is left to tint the soft fill.
    EXPECT_EQ(soft.darkening.alpha(), 0);

    ButtonState disabled;
    disabled.enabled = false;
    // The primary look gives way when disabled: the fill drops below the 0.055 resting level, and
    // the label takes the secondary colour and is faded to 0.45 as well.
    ButtonSpec off = ButtonStyles::subtleSolid(primary, disabled);
    EXPECT_NEAR(labelAlpha(off.fill), 0.035, 0.002);
    EXPECT_EQ(off.foreground, SystemAppearance::secondaryLabel().resolve(light));
    EXPECT_DOUBLE_EQ(off.labelOpacity, 0.45);

    // Destructive without primary changes nothing; with it the fill is the readable red.
    SubtleSolidButtonStyle destructive;
    destructive.destructive = true;
    EXPECT_EQ(ButtonStyles::subtleSolid(destructive, {}).fill, ButtonStyles::subtleSolid({}, {}).fill);
    destructive.primary = true;
    EXPECT_EQ(ButtonStyles::subtleSolid(destructive, {}).fill,
              SystemAppearance::readableOnWhite(light, DynamicColor::system(SystemColor::red)));

    // Increased contrast triples the resting border from 0.5 to 1.5, and preview focus has to stay
    // visible on top of that, hence 2.
    ButtonState increased;
    increased.appearance.increasedContrast = true;
    EXPECT_DOUBLE_EQ(ButtonStyles::subtleSolid({}, increased).borderWidth, 1.5);
    EXPECT_DOUBLE_EQ(ButtonStyles::subtleSolid({}, {}).borderWidth, 0.5);
    SubtleSolidButtonStyle focused;
    focused.previewFocused = true;
    EXPECT_DOUBLE_EQ(ButtonStyles::subtleSolid(focused, increased).borderWidth, 2);

    // The flag comes from the button's surroundings in the state, not from the style, so a default
    // style still gets the roomier padding and the 36 minimum height.
    ButtonState quiet;
    quiet.quietStateAction = true;
    const ButtonSpec padded = ButtonStyles::subtleSolid({}, quiet);
    EXPECT_EQ(padded.padding, QMarginsF(16, 8, 16, 8));
    EXPECT_DOUBLE_EQ(padded.minimumHeight, 36);
}

// Header cases are mostly compared with the subtle solid style instead of fixed numbers where they
// share its look, so a change of its levels needs no edit here.
TEST(HeaderActionStyle, CasesMapToLooks)
{
    ButtonState destructiveRole;
    destructiveRole.destructiveRole = true;
    // A primary header button with the destructive role gets the plain soft look, not red.
    EXPECT_EQ(ButtonStyles::headerAction(HeaderActionStyle::primary, destructiveRole).fill, ButtonStyles::subtleSolid({}, {}).fill);
    EXPECT_EQ(ButtonStyles::headerAction(HeaderActionStyle::primaryHeader, {}).foreground, QColor(Qt::white));
    ButtonState hovered;
    hovered.hovered = true;
    // Hover is set on purpose: a borderless button must stay without a fill even then.
    EXPECT_EQ(ButtonStyles::headerAction(HeaderActionStyle::borderless, hovered).fill.alpha(), 0);
    EXPECT_DOUBLE_EQ(ButtonStyles::headerAction(HeaderActionStyle::borderless, {}).cornerRadius, 8);
    ButtonState disabled;
    disabled.enabled = false;
    // This fades the whole button through opacity, where the inline and subtle styles fade only
    // the label through labelOpacity.
    EXPECT_DOUBLE_EQ(ButtonStyles::headerAction(HeaderActionStyle::glass, disabled).opacity, 0.45);
}

TEST(DetailActionButtonSpec, ColoursSizesAndBusy)
{
    // The spec is worked out from this input alone. It is reset with = {} before each group, so no
    // flag leaks from one group into the next.
    DetailActionButtonInput in;
    in.tone = ActionTone::destructive;
    in.style = HeaderActionStyle::primary;
    DetailActionButtonSpec s = detailActionButtonSpec(in);
    EXPECT_TRUE(s.destructiveRole);
    EXPECT_FALSE(s.labelColor);   // the primary style decides
    EXPECT_FALSE(s.iconColor);
    // Without a title the button is held to a width of 30; the titled case below has no limit, so
    // its text can grow.
    EXPECT_EQ(s.maximumWidth, 30.0);

    in = {};
    // A busy button swaps in the spinner and stops taking clicks although the input itself is
    // still enabled. Its label has the plain label colour even with the active tone.
    in.busy = true;
    in.tone = ActionTone::active;
    in.hasTitle = true;
    s = detailActionButtonSpec(in);
    EXPECT_TRUE(s.showsSpinner);
    EXPECT_FALSE(s.buttonEnabled);
    EXPECT_EQ(s.labelColor->resolve(light), SystemColors::color(SystemColor::label, light));
    EXPECT_DOUBLE_EQ(s.horizontalPadding, 9);
    EXPECT_FALSE(s.maximumWidth);

    in = {};
    in.hasGradient = true;
    EXPECT_TRUE(detailActionButtonSpec(in).usesGradient);
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and the braced list could not be deduced.
    for (auto change : {+[](DetailActionButtonInput &i) { i.enabled = false; }, +[](DetailActionButtonInput &i) { i.appActive = false; },
                        +[](DetailActionButtonInput &i) { i.increasedContrast = true; }}) {
        // Each change is made to a fresh copy, which shows that any one of the three conditions is
        // enough to drop the gradient.
        DetailActionButtonInput c = in;
        change(c);
        EXPECT_FALSE(detailActionButtonSpec(c).usesGradient);
    }

    in = {};
    in.style = HeaderActionStyle::appPrimary;
    // The icon takes the shared primary colour's pair, looked up at run time, so this holds for
    // whichever colour is selected.
    EXPECT_EQ(detailActionButtonSpec(in).iconColor->resolve(light), AppPrimaryColor::shared().pairColor().resolve(light));
    in.enabled = false;
    EXPECT_NEAR(detailActionButtonSpec(in).iconColor->resolve(light).alphaF(), 0.85, 0.001);
}

// A busy button's spinner wakes the program only while the button is on screen: hidden itself or
// with its window, it stops, and it turns again when shown.
TEST(DetailActionButton, TheBusySpinnerTurnsOnlyWhileShown)
{
    // Children of a window that was never shown are not visible, so setting busy at this point
    // must not start the spinner.
    QWidget window;
    auto *button = new DetailActionButton(QStringLiteral("sparkles"), QStringLiteral("Working"), &window);
    button->setBusy(true);
    EXPECT_FALSE(button->spinning()) << "not on screen yet";
    window.show();
    EXPECT_TRUE(button->spinning());
    button->hide();
    EXPECT_FALSE(button->spinning()) << "a hidden busy button";
    button->show();
    EXPECT_TRUE(button->spinning());
    // Hiding the window hides the button without marking the button itself as hidden, which is why
    // showing the window alone is enough to start the spinner again.
    window.hide();
    EXPECT_FALSE(button->spinning()) << "its window hidden";
    window.show();
    EXPECT_TRUE(button->spinning());
    button->setBusy(false);
    EXPECT_FALSE(button->spinning());
}

// A loading row's spinner, like the busy button's, turns only while the row is on screen: a row
// loading behind a hidden page or window wakes nobody, and neither does one whose page came in.
TEST(LoadMoreRow, TheSpinnerTurnsOnlyWhileLoadingAndShown)
{
    QWidget window;
    // The page sits between window and row so that the row can vanish through a parent that is
    // neither itself nor its window, as on a page switch.
    auto *page = new QWidget(&window);
    auto *row = new LoadMoreRow(QStringLiteral("Load more"), page);
    row->setLoading(true);
    EXPECT_FALSE(row->spinning()) << "not on screen yet";
    window.show();
    EXPECT_TRUE(row->spinning());
    // A loading row is disabled, so it cannot be pressed a second time for the same load.
    EXPECT_FALSE(row->isEnabled());
    page->hide();
    EXPECT_FALSE(row->spinning()) << "its page switched away";
    // Loading is restarted while the page is hidden: the start itself has to check visibility,
    // since reacting to show and hide events alone would let the spinner turn here.
    row->setLoading(false);
    row->setLoading(true);
    EXPECT_FALSE(row->spinning()) << "loading again while away";
    page->show();
    EXPECT_TRUE(row->spinning());
    window.hide();
    EXPECT_FALSE(row->spinning()) << "its window hidden";
    window.show();
    EXPECT_TRUE(row->spinning());
    row->setLoading(false);
    EXPECT_FALSE(row->spinning()) << "the page came in";
    EXPECT_TRUE(row->isEnabled());
    // Showing the row must check for a running load as well; starting the spinner on every show
    // would fail here.
    page->hide();
    page->show();
    EXPECT_FALSE(row->spinning()) << "shown again with nothing loading";
}

// The spinner inside controls follows the appearance around it: over a dimmed, forced-dark
// backdrop it is drawn for the dark appearance even in a light window.
TEST(DelayedProgressView, TheControlSpinnerTakesTheAppearanceAroundIt)
{
    // Pins the appearance around the forced-dark widget to light. With a dark desktop the inner
    // and outer spinner could otherwise come out the same and the test would prove nothing.
    AppearanceMonitor::shared().setOverride(Appearance::light());
    QWidget dark;
    Environment::set(&dark, Environment::forcedDark, true);
    auto *inside = new DelayedProgressView(std::chrono::milliseconds(0), true, &dark);
    // Has no parent, so no forced-dark setting reaches it and it follows the light override.
    DelayedProgressView outside(std::chrono::milliseconds(0), true);
    QColor expected = SystemColors::color(SystemColor::label, Appearance::darkAppearance());
    expected.setAlphaF(0.7f);
    EXPECT_EQ(inside->tint(), expected);
    EXPECT_NE(outside.tint(), expected);
    // Gives the shared monitor back to the real setting. A failed EXPECT does not leave the test,
    // so this line still runs after one.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Invisible through its grace; a wait cut short by leaving the screen counts as served, so the
// spinner shown again appears at once. No clock: the grace is far longer than the test.
TEST(DelayedProgressView, TheGraceHidesTheSpinnerUntilItEndsOrIsCutShort)
{
    QWidget window;
    // Even a grace of zero ends through the event loop, so the spinner appears only after
    // processEvents, not inside show().
    auto *quick = new DelayedProgressView(std::chrono::milliseconds(0), true, &window);
    auto *slow = new DelayedProgressView(std::chrono::hours(1), false, &window);
    window.show();
    EXPECT_FALSE(quick->visibleNow()) << "not before one turn of the event loop";
    QCoreApplication::processEvents();
    EXPECT_TRUE(quick->visibleNow());
    EXPECT_FALSE(slow->visibleNow()) << "work that ends within the grace shows no spinner";
    EXPECT_EQ(slow->geometry().size(), QSize(16, 16)) << "laid out while invisible";
    slow->hide();
    // True although the widget has just been hidden: visibleNow tells whether the grace is over,
    // not whether the spinner is on screen.
    EXPECT_TRUE(slow->visibleNow());
    slow->show();
    EXPECT_TRUE(slow->visibleNow());
}

// The arrow is a 9-point symbol and the spinner the small one (16), each 6 before the title at
// the row's leading edge, in the secondary text colour of the contrast foreground.
TEST(LoadMoreRow, TheArrowAndTheSmallSpinnerLeadTheTitleInTheContrastForeground)
{
    AppearanceMonitor::shared().setOverride(Appearance::light());
    LoadMoreRow row(QStringLiteral("Load more"));
    // The row is never shown and no layout sizes it, so it needs a size by hand before its look
    // can be measured.
    row.resize(300, row.sizeHint().height());
    LoadMoreRow::Look idle = row.look();
    EXPECT_EQ(idle.mark.size(), QSizeF(9, 9));
    EXPECT_EQ(idle.mark.left(), 18);
    EXPECT_EQ(idle.text.left(), 18 + 9 + 6);
    // With 6 above and 4 below, the centre lies one point under the row's middle: a row 24 high
    // has it at (6 + 20) / 2 = 13.
    EXPECT_DOUBLE_EQ(idle.mark.center().y(), (6 + row.height() - 4) / 2.0) << "centred in the padded row";
    EXPECT_EQ(idle.colour, ContrastForeground::color(&row, false));
    EXPECT_EQ(idle.font.weight(), QFont::DemiBold);

    const int idleHeight = row.sizeHint().height();
    row.setLoading(true);
    // The hint may have grown with the spinner, so the row is sized again before it is measured.
    row.resize(300, row.sizeHint().height());
    const LoadMoreRow::Look loading = row.look();
    EXPECT_EQ(loading.mark.size(), QSizeF(16, 16));
    // The title moves from 33 to 40 because the spinner is 7 wider than the arrow; the leading 18
    // and the gap of 6 stay.
    EXPECT_EQ(loading.text.left(), 18 + 16 + 6);
    EXPECT_GE(row.sizeHint().height(), 6 + 16 + 4);
    EXPECT_GE(row.sizeHint().height(), idleHeight);

    // High contrast: the secondary label at 0.85, not the metadata label's 0.8.
    Appearance high = Appearance::light();
    high.highContrast = true;
    high.increasedContrast = true;
    // The row already exists when the appearance changes, so look() must work its colour out anew
    // and not keep the one it started with.
    AppearanceMonitor::shared().setOverride(high);
    EXPECT_NEAR(row.look().colour.alphaF(), 0.85, 0.01);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// "Load more" is a button a keyboard can use: Space and Return press it, and the focus shows.
TEST(LoadMoreRow, TheKeyboardPressesItAndSeesItsFocus)
{
    QWidget window;
    // Created before the row, and Qt's default tab order follows creation, so one Tab from here
    // lands on the row.
    auto *before = new QLineEdit(&window);
    auto *row = new LoadMoreRow(QStringLiteral("Load more"), &window);
    row->setGeometry(0, 40, 240, row->sizeHint().height());
    int pressed = 0;
    QObject::connect(row, &QAbstractButton::clicked, [&] { ++pressed; });
    window.resize(260, 120);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window; going on without one would make the failures below
    // say nothing about the row.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Taken before Tab is pressed, as the picture to compare with. The ring is found by any
    // difference in pixels, so its shape and colour can change freely.
    const QImage unfocused = row->grab().toImage();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(row->hasFocus());
    EXPECT_NE(row->grab().toImage(), unfocused) << "a focused row draws its ring";
    QTest::keyClick(row, Qt::Key_Space);
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(pressed, 2);
}

// A popover row takes Tab like the other styled buttons: focused, it shows where the keyboard is.
TEST(PopoverRow, AFocusedRowDrawsItsRing)
{
    QWidget window;
    auto *before = new QLineEdit(&window);
    int chosen = 0;
    // The null argument is the caller's extra: a row without one must still run its action when
    // pressed.
    auto *row = new PopoverRowButton(QStringLiteral("Create \"Work\""), [&] { ++chosen; }, nullptr, false, &window);
    row->setGeometry(0, 40, 240, row->sizeHint().height());
    window.resize(260, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QImage unfocused = row->grab().toImage();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(row->hasFocus());
    EXPECT_NE(row->grab().toImage(), unfocused) << "a focused row draws its ring";
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(chosen, 1);
}

// A popover row is its body text with 8 points at the sides and 5 above and below; it runs its
// action, then the caller's extra, once each. A menu action button closes the menu it sits in
// first, and outside a menu only runs its action.
TEST(PopoverRow, PaddedTextActionThenTriggerAndMenuClosesFirst)
{
    // Records names in the order the callbacks run, so one comparison covers both the order and
    // the count.
    std::vector<QString> ran;
    PopoverRowButton row(QStringLiteral("Rename"), [&] { ran.push_back("action"); }, [&] { ran.push_back("trigger"); });
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    EXPECT_EQ(row.titleFont().pointSizeF(), body.pointSizeF());
    // The font height can be fractional and the hint is in whole pixels, so it is rounded up to
    // avoid clipping: 16.4 + 10 gives 27, not 26.
    EXPECT_EQ(row.sizeHint().height(), int(std::ceil(QFontMetricsF(body).height() + 10))) << "not 5 points above and below";
    row.click();
    EXPECT_EQ(ran, (std::vector<QString>{"action", "trigger"}));

    QWidget menu;
    // The dismiss action is set on the menu, not the button; the button reaches it through its
    // parent.
    Environment::setDismissAction(&menu, [&] { ran.push_back("dismiss"); });
    ran.clear();
    PopoverRowButton::menuAction(QStringLiteral("Sign out"), [&] { ran.push_back("action"); }, true, &menu)->click();
    EXPECT_EQ(ran, (std::vector<QString>{"dismiss", "action"}));
    ran.clear();
    // Made without a parent, so no menu can be found to close, and no widget owns the button: the
    // unique_ptr has to delete it.
    std::unique_ptr<PopoverRowButton> loose(PopoverRowButton::menuAction(QStringLiteral("Sign out"), [&] { ran.push_back("action"); }));
    loose->click();
    EXPECT_EQ(ran, (std::vector<QString>{"action"}));
}

TEST(FieldChrome, OutlinePaddingAndHeight)
{
    // The pair that border returns holds the colour first and the width second. Increased contrast
    // alone gives width 2 here, the same as the third argument does in the light appearance.
    Appearance increased;
    increased.increasedContrast = true;
    EXPECT_DOUBLE_EQ(FieldChrome::border(true, false, true, light).second, 2);
    EXPECT_EQ(FieldChrome::border(true, false, false, light).first, SystemColors::color(SystemColor::separator, light));
    EXPECT_DOUBLE_EQ(FieldChrome::border(true, false, false, increased).second, 2);
    EXPECT_DOUBLE_EQ(FieldChrome::border(false, true, true, light).second, 1);
    EXPECT_EQ(FieldChrome::border(false, true, true, increased).first, SystemAppearance::outlineLabel().resolve(increased));
    EXPECT_FALSE(FieldChrome::hoverOnEnter(false));

    // This input is built up and never reset: each later check also carries the large size, the
    // inset and the heights set before it.
    FieldChromeInput in;
    EXPECT_FALSE(FieldChrome::spec(in).minimumHeight);
    EXPECT_DOUBLE_EQ(FieldChrome::spec(in).padding.top(), 6);
    in.controlSize = ControlSize::large;
    EXPECT_DOUBLE_EQ(FieldChrome::spec(in).padding.top(), 8);
    // An explicit inset replaces the one from the control size: 3 wins over the 8 of the large
    // size set just before.
    in.verticalInset = 3;
    EXPECT_DOUBLE_EQ(FieldChrome::spec(in).padding.bottom(), 3);
    // The inherited height is a floor, not a default: the larger of the two wins, so an own height
    // of 30 is raised to 36 while 40 stays.
    in.inheritedMinimumHeight = 36;
    for (auto [own, expected] : std::vector<std::pair<std::optional<double>, double>>{{40, 40}, {30, 36}, {std::nullopt, 36}}) {
        in.minimumHeight = own;
        EXPECT_EQ(FieldChrome::spec(in).minimumHeight, expected);
    }
    in.enabled = false;
    EXPECT_DOUBLE_EQ(FieldChrome::spec(in).opacity, 0.45);
    // As with the inline button, a surrounding container that already fades its content keeps the
    // field from fading a second time.
    in.inheritedDisabledOpacity = true;
    EXPECT_DOUBLE_EQ(FieldChrome::spec(in).opacity, 1);
}

} // namespace ostrel::test

namespace ostrel::test {

TEST(AppPrimaryButtonStyle, LabelTintAndPaddingByState)
{
    // The selection is shared by the whole process and decides the fill, so it has to be set
    // before any spec is computed.
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::amber);
    const Appearance dark = Appearance::darkAppearance();
    // The amber before darkening, for comparison only. Its contrast with white is about 2.2:1 by
    // the WCAG formula, far short of 4.5.
    const QColor darkAmber(0xC9, 0xAC, 0x72);
    ButtonState s;
    s.appearance = dark;
    const auto whiteContrast = [](const QColor &c) {
        return ColorMath::contrastRatioOf(*ColorMath::colorRGB24(c), 0xFFFFFF);
    };

    // Amber is too light in the dark appearance for white text: darkened until it reads at 4.5:1.
    const ButtonSpec idle = ButtonStyles::appPrimary({}, s);
    EXPECT_EQ(idle.foreground, QColor(Qt::white));
    EXPECT_GE(whiteContrast(idle.fill), 4.5);
    // Checks the premise: if the plain amber already reached 4.5, the test above would pass
    // without any darkening taking place.
    EXPECT_LT(whiteContrast(darkAmber), 4.5);
    EXPECT_LT(idle.fill.lightness(), darkAmber.lightness());
    EXPECT_EQ(idle.padding, QMarginsF(12, 5, 12, 5));

    // Each case edits a state through its function and names the label and fill that must result.
    struct Case {
        const char *name;
        bool hoverFeedback;
        std::function<void(ButtonState &)> set;
        std::optional<QColor> label;
        QColor fill;
    };
    // Built from the idle fill measured above and not from a fixed colour, so the hover check
    // tests only the extra 11 percent of black.
    const QColor darkened = mixColors(idle.fill, 0.11, Qt::black);
    const QColor disabledFill = SystemColors::color(SystemColor::disabledControlText, dark);
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(dark);
    const std::vector<Case> cases = {
        {"hovered", true, [](ButtonState &b) { b.hovered = true; }, QColor(Qt::white), darkened},
        {"hovered without feedback", false, [](ButtonState &b) { b.hovered = true; }, QColor(Qt::white), idle.fill},
        {"hovered in an inactive window", true, [](ButtonState &b) { b.hovered = b.windowInactive = true; },
         SystemColors::color(SystemColor::label, dark), idle.fill},
        {"disabled", true, [](ButtonState &b) { b.enabled = false; }, muted, disabledFill},
        {"disabled and hovered", true, [](ButtonState &b) { b.enabled = false; b.hovered = true; }, muted, disabledFill},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new copy of the dark idle state, so flags set by one do not
        // reach the next.
        ButtonState state = s;
        c.set(state);
        const ButtonSpec spec = ButtonStyles::appPrimary({c.hoverFeedback}, state);
        EXPECT_EQ(spec.foreground, c.label);
        EXPECT_EQ(spec.fill, c.fill);
    }

    // A destructive one gets neither the accent nor the primary label, but the empty-state padding.
    ButtonState destructive = s;
    destructive.destructiveRole = true;
    destructive.quietStateAction = true;
    // Empty means that no primary label colour applies, leaving the label to the destructive look.
    EXPECT_FALSE(ButtonStyles::appPrimaryLabelColor(destructive));
    const ButtonSpec red = ButtonStyles::appPrimary({}, destructive);
    // Asks only for a clearly red fill, more than twice as much red as green, so the exact shade
    // may change.
    EXPECT_GT(red.fill.red(), 2 * red.fill.green());
    EXPECT_EQ(red.padding, QMarginsF(20, 9, 20, 9));
    // Left on amber, the shared selection would colour every later test that reads the primary
    // colour.
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue);
}

} // namespace ostrel::test
