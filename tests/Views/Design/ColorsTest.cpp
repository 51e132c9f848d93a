/*
 * Checks colour maths, appearance selection, colour tokens and the widget style by calling them
 * directly and by painting real Qt widgets into images and reading pixels back. The early tests
 * compare computed colours with worked values; the later ones build a style and a palette for an
 * appearance, render controls off screen and measure edges, rules and menu lines. Much of this
 * runs through process-wide objects: the appearance monitor, the accent choice, the notification
 * centre and the application palette. Tests that change the accent put it back, and an override
 * must be set before the palette is applied.
 */
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QFontMetrics>
#include <functional>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QFrame>
#include <gtest/gtest.h>

namespace ostrel::test {

using namespace ColorMath;

TEST(ColorMath, LuminanceRatioAndBlend)
{
    // The two ends of the scale fix the offset in the ratio: (1 + 0.05) / (0 + 0.05) = 21, the
    // largest contrast there is. The swapped call pins that the order of the two luminances
    // doesn't matter.
    EXPECT_DOUBLE_EQ(relativeLuminance(0xFFFFFF), 1.0);
    EXPECT_DOUBLE_EQ(relativeLuminance(0x000000), 0.0);
    EXPECT_DOUBLE_EQ(contrastRatio(1, 0), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(0, 1), 21.0);
    // Halves round away from zero: 127.5 -> 128.
    EXPECT_EQ(blendRGB(0xFF0000, 0x0000FF, 0.5), 0x800080);
    // The fraction is the share of the first colour: 1 returns the first untouched and 0 the
    // second. Swapping that meaning would still pass the halfway case above, so both ends are
    // checked.
    EXPECT_EQ(blendRGB(0x123456, 0xABCDEF, 1), 0x123456);
    EXPECT_EQ(blendRGB(0x123456, 0xABCDEF, 0), 0xABCDEF);
    // Bits above 23 are ignored when reading.
    EXPECT_DOUBLE_EQ(relativeLuminance(0x1FFFFFF), 1.0);
}

TEST(ColorMath, HsbConversions)
{
    const HSB green = rgbToHSB(0x00FF00);
    // Hue is a fraction of the full turn, not degrees, so green at 120 of 360 is 1/3.
    EXPECT_DOUBLE_EQ(green.hue, 1.0 / 3);
    EXPECT_DOUBLE_EQ(green.saturation, 1);
    EXPECT_DOUBLE_EQ(green.brightness, 1);
    const HSB grey = rgbToHSB(0x808080);
    // A grey has no hue of its own; 0 is the agreed result, where dividing by a channel spread of
    // zero would give no number.
    EXPECT_DOUBLE_EQ(grey.hue, 0);
    EXPECT_DOUBLE_EQ(grey.saturation, 0);
    EXPECT_DOUBLE_EQ(grey.brightness, 128.0 / 255);
    // Hue 1.0 is the same point on the circle as 0, so the conversion has to wrap instead of
    // falling outside its last sector.
    EXPECT_EQ(hsbToRGB(1.0, 1, 1), 0xFF0000);
    EXPECT_EQ(hsbToRGB(0, 1, 1), 0xFF0000);
    for (RGB24 c : {RGB24(0x2F6DCB), RGB24(0x80632E), RGB24(0x123456), RGB24(0xFEDCBA)}) {
        const HSB hsb = rgbToHSB(c);
        // The round trip must be exact to the last bit, which needs the channels rounded, not
        // truncated, on the way back.
        EXPECT_EQ(hsbToRGB(hsb.hue, hsb.saturation, hsb.brightness), c);
    }
}

TEST(ColorMath, ContrastSearches)
{
    // With no backgrounds there is nothing to fail against, so the answer is true whatever the
    // ratio.
    EXPECT_TRUE(meetsContrastRatio(0x777777, {}, 4.5));
    // These neighbouring greys straddle the bar on white: 0x767676 gives about 4.54:1 and 0x777777
    // about 4.48:1. The search below therefore has to stop one step darker, at 0x767676.
    EXPECT_TRUE(meetsContrastRatio(0x767676, {0xFFFFFF}, 4.5));
    EXPECT_FALSE(meetsContrastRatio(0x777777, {0xFFFFFF}, 4.5));
    EXPECT_EQ(contrastAdjustedColor(0x777777, {0xFFFFFF}, 4.5), 0x767676);
    // On black the same grey already reaches about 4.69:1, and a colour that passes comes back
    // unchanged.
    EXPECT_EQ(contrastAdjustedColor(0x777777, {0x000000}, 4.5), 0x777777);
    // No colour can reach 22:1, since 21:1 is the maximum. The search then ends at the extreme,
    // white on a black background, and still returns a colour.
    EXPECT_EQ(contrastAdjustedColor(0x777777, {0x000000}, 22), 0xFFFFFF);
    // The pale yellow is darkened evenly to half strength, which keeps its hue: 255 becomes 128,
    // 238 becomes 119 and 153 becomes 77, or 0x80774D, at about 4.5:1 on white.
    EXPECT_EQ(contrastAdjustedColor(0xFFEE99, {0xFFFFFF}, 4.5), 0x80774D);
    // The third argument is the least saturation. Grey has hue 0 and saturation 0, so it turns
    // into a red: 0xE64545 has channels 230, 69 and 69, and 1 - 69/230 = 0.7. The blue below has a
    // saturation of about 0.77 and enough contrast, so it is left alone.
    EXPECT_EQ(contrastAdjustedTint(0x808080, {0xFFFFFF}, 0.7, 3), 0xE64545);
    EXPECT_EQ(contrastAdjustedTint(0x2F6DCB, {0xFFFFFF}, 0.7, 3), 0x2F6DCB);
    EXPECT_EQ(contrastAdjustedTint(0x123456, {}, 0.7, 3), 0x123456);
    // An invalid QColor has no channels to pack, so the result is empty and callers must check
    // before they dereference it.
    EXPECT_FALSE(colorRGB24(QColor()).has_value());
    EXPECT_EQ(colorRGB24(QColor::fromRgbF(1, 0.5, 0)), 0xFF8000);
}

TEST(SystemAppearance, StoredModeAndSelection)
{
    // The defaults live in a temporary directory, so the test starts with no stored mode and
    // leaves the user's settings untouched.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    using SystemAppearance::Mode;
    // A missing key reads as the system mode, the same as an unknown value does below.
    EXPECT_EQ(SystemAppearance::storedMode(defaults), Mode::system);
    // Matching is case-sensitive: "Dark" is not a known value and falls back to system instead of
    // being taken for dark.
    for (const auto &[raw, mode] : std::vector<std::pair<QString, Mode>>{
             {"system", Mode::system}, {"light", Mode::light}, {"dark", Mode::dark}, {"Dark", Mode::system}, {"", Mode::system}}) {
        defaults.set(QStringLiteral("macAppearanceMode"), raw);
        EXPECT_EQ(SystemAppearance::storedMode(defaults), mode) << raw.toStdString();
    }
    // The parser itself reports an unknown value as empty; the fallback to system belongs to
    // storedMode.
    EXPECT_FALSE(SystemAppearance::modeFromRawValue(QStringLiteral("Light")).has_value());

    QString posted;
    // The observer writes to a local by reference, so it has to be removed before that local goes
    // out of scope.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ostrelAppearanceSelected"), [&](const Notification &n) { posted = n.userInfo.value(QStringLiteral("object")).toString(); });
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // Clears an override left in the shared monitor, so that the dark result below can only come
    // from the selection.
    monitor.setOverride(std::nullopt);
    // One call has three effects that are checked in turn: the mode is stored, its raw value is
    // posted under "object", and the monitor turns dark. The observer is removed straight after,
    // so the notification must be delivered before select returns.
    SystemAppearance::select(Mode::dark, defaults);
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(defaults.string(QStringLiteral("macAppearanceMode")), QStringLiteral("dark"));
    EXPECT_EQ(posted, QStringLiteral("dark"));
    EXPECT_TRUE(monitor.current().dark);
    SystemAppearance::apply(Mode::system);
    EXPECT_FALSE(monitor.current().dark);   // no portal: light
}

TEST(SystemAppearance, CssAndEditorTokens)
{
    // Channels are written as whole numbers from 0 to 255 and alpha with four decimals. In the
    // next case 0.5 becomes 128, by the same rounding as in the colour maths.
    EXPECT_EQ(SystemAppearance::cssColor(DynamicColor::constant(Qt::white), false, false), QStringLiteral("rgba(255,255,255,1.0000)"));
    EXPECT_EQ(SystemAppearance::cssColor(DynamicColor::constant(QColor::fromRgbF(1, 0.5, 0)), false, false),
              QStringLiteral("rgba(255,128,0,1.0000)"));
    EXPECT_TRUE(SystemAppearance::cssColor(DynamicColor::system(SystemColor::label).withAlpha(0.06), false, false)
                    .endsWith(QStringLiteral(",0.0600)")));

    // The accent is passed in as a light and dark pair, so one value serves all the appearances in
    // the loop.
    const DynamicColor accent = AppPrimaryColor::shared().pairColor();
    for (const Appearance &a : Appearance::all()) {
        const auto tokens = SystemAppearance::editorColorTokens(a.dark, a.highContrast, std::nullopt, accent);
        // Stops the test here on a wrong count, as front and back below need a list that isn't
        // empty. The tokens are an ordered list of name and value; copying them into a map shrinks
        // it if a name repeats.
        ASSERT_EQ(tokens.size(), 33u);
        std::map<QString, QString> map(tokens.begin(), tokens.end());
        EXPECT_EQ(map.size(), 33u) << "a token name repeats";
        // With no menu accent given, the menu takes the general accent. The call after the loop
        // passes red and finds it in the list.
        EXPECT_EQ(map["menu-accent"], map["accent"]);
        EXPECT_EQ(map["app-action-border-width"], a.highContrast ? QStringLiteral("1.5px") : QStringLiteral("0.5px"));
        EXPECT_EQ(map["code-bg"], a.dark ? QStringLiteral("rgba(255,255,255,0.07)") : QStringLiteral("rgba(0,0,0,0.055)"));
        EXPECT_EQ(map["control-disabled-opacity"], QStringLiteral("0.45"));
        // Lengths are strings with a fixed number of decimals, so 30 is written "30.0px"; the
        // comparison is on the text, not on the number.
        EXPECT_EQ(map["app-action-height"], QStringLiteral("30.0px"));
        EXPECT_EQ(tokens.front().first, QStringLiteral("ai-gradient-start"));
        EXPECT_EQ(tokens.back().first, QStringLiteral("code-bg"));
        // The floating surface has to come out opaque in each appearance, or the page beneath
        // would show through it.
        EXPECT_TRUE(map["floating-surface"].endsWith(QStringLiteral(",1.0000)")));
    }
    const auto menu = SystemAppearance::editorColorTokens(false, false, DynamicColor::constant(Qt::red), accent);
    // The value is looked up by position, so a token added ahead of index 7 moves it and this
    // number must follow.
    EXPECT_EQ(menu[7].second, QStringLiteral("rgba(255,0,0,1.0000)"));
    const auto hc = SystemAppearance::aiGradientColors(true, true);
    // In high-contrast dark the three gradient stops collapse into one flat colour, while the
    // standard light appearance keeps its first two stops apart.
    EXPECT_EQ(hc[0], hc[1]);
    EXPECT_EQ(hc[1], hc[2]);
    EXPECT_NE(SystemAppearance::aiGradientColors(false, false)[0], SystemAppearance::aiGradientColors(false, false)[1]);
}

TEST(SystemAppearance, DerivedColours)
{
    const Appearance light = Appearance::light();
    // Ink is black or white, whichever contrasts more. On 0x777777 black gives about 4.69:1
    // against 4.48:1 for white. On 0x767676 white would pass 4.5:1 too, at 4.54:1, but black still
    // leads with about 4.62:1.
    EXPECT_EQ(SystemAppearance::inkColor(light, DynamicColor::rgb(0x777777)), QColor(Qt::black));
    EXPECT_EQ(SystemAppearance::inkColor(light, DynamicColor::rgb(0x767676)), QColor(Qt::black));
    // Pure blue has a luminance of only 0.0722, so white reaches about 8.6:1 and black about
    // 2.4:1.
    EXPECT_EQ(SystemAppearance::inkColor(light, DynamicColor::rgb(0x0000FF)), QColor(Qt::white));
    // The accent pairs: white ink on every light value, black on every dark one.
    for (auto choice : AppPrimaryColor::allChoices()) {
        const auto pair = AppPrimaryColor::pair(choice);
        EXPECT_EQ(SystemAppearance::inkColor(light, DynamicColor::rgb(pair.light)), QColor(Qt::white));
        EXPECT_EQ(SystemAppearance::inkColor(light, DynamicColor::rgb(pair.dark)), QColor(Qt::black));
    }
    for (const Appearance &a : Appearance::all()) {
        // The label colour itself is returned opaque.
        const QColor label = SystemColors::color(SystemColor::label, a);
        QColor readable = SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::label));
        // rgb() drops the alpha, so this compares the channels alone and the next line checks the
        // opacity.
        EXPECT_EQ(readable.rgb(), label.rgb());
        EXPECT_EQ(readable.alpha(), 255);
        // Whatever comes back reaches 5:1 on the text background.
        readable = SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::yellow));
        const RGB24 bg = *colorRGB24(SystemColors::color(SystemColor::textBackground, a));
        EXPECT_GE(contrastRatioOf(*colorRGB24(readable), bg), 5.0) << a.name().toStdString();
    }
    const QColor yellow = SystemAppearance::readableOnWhite(light, DynamicColor::rgb(0xFFEE99));
    EXPECT_EQ(*colorRGB24(yellow), 0x80774D);
    EXPECT_EQ(SystemAppearance::backgroundRGBs(false, false).size(), 3u);
    // Appearance::named takes dark first and high contrast second, so this is the high-contrast
    // light appearance.
    EXPECT_NEAR(SystemAppearance::metadataLabel(Appearance::named(false, true)).alphaF(), 0.8, 0.001);
}

TEST(ActionTone, ColoursByToneAccentAndOverride)
{
    const Appearance light = Appearance::light(), dark = Appearance::darkAppearance();
    AppPrimaryColor &accent = AppPrimaryColor::shared();
    // The accent choice is shared by the whole process, so it is saved, changed just long enough
    // to make one colour, and put back before the first check.
    const AppPrimaryColor::Choice before = accent.selection();
    accent.setSelection(AppPrimaryColor::Choice::forest);
    const DynamicColor activeIcon = actionToneColor(ActionTone::active, true, true);
    accent.setSelection(before);
    // The choice is read when the colour is made and kept in it.
    EXPECT_EQ(*colorRGB24(activeIcon.resolve(light)), 0x2F7561);
    EXPECT_EQ(*colorRGB24(activeIcon.resolve(dark)), 0x6AAF98);
    // An untinted or neutral action is coloured like a neutral one, whatever its tone.
    for (const ActionTone tone : {ActionTone::neutral, ActionTone::active, ActionTone::destructive, ActionTone::success}) {
        EXPECT_EQ(actionToneColor(tone, true, false).resolve(dark), actionToneColor(ActionTone::neutral, true, true).resolve(dark));
        // Without a tint a title takes the plain label colour, even for a destructive or success
        // tone.
        EXPECT_EQ(actionToneColor(tone, false, false).resolve(light), SystemColors::color(SystemColor::label, light));
    }
    // A pale override reads on the window's backgrounds as a title and as an icon alike.
    const DynamicColor pale = DynamicColor::rgb(0xFFEE99);
    for (const Appearance &a : {light, dark}) {
        const QColor readable = SystemAppearance::readableColor(a, pale);
        EXPECT_EQ(actionToneColor(ActionTone::active, false, true, pale).resolve(a), readable) << a.name().toStdString();
        EXPECT_EQ(actionToneColor(ActionTone::active, true, true, pale).resolve(a), readable) << a.name().toStdString();
    }
    // Guards the loop above: if readableColor handed the pale colour back unchanged, both sides
    // there would still be equal and prove nothing. In light the colour has to differ from its
    // input.
    EXPECT_NE(*colorRGB24(SystemAppearance::readableColor(light, pale)), 0xFFEE99);
}

TEST(ColorTokens, RecipesPerAppearance)
{
    const Appearance light = Appearance::light(), hcLight = Appearance::named(false, true), dark = Appearance::darkAppearance(),
                     hcDark = Appearance::named(true, true);
    QColor c = ColorTokens::chromeControlForeground().resolve(light);
    // QColor keeps its channels as 16-bit integers, so an alpha of 0.7 doesn't come back exactly
    // and needs a tolerance.
    EXPECT_NEAR(c.alphaF(), 0.7f, 0.001);
    // rgb() sets the top byte to 0xFF, so the mask leaves just the colour channels, which must be
    // black.
    EXPECT_EQ(c.rgb() & 0xFFFFFF, 0u);
    EXPECT_NEAR(ColorTokens::chromeControlForeground().resolve(hcLight).alphaF(), 1.0f, 0.001);
    EXPECT_EQ(ColorTokens::raisedControlSurface().resolve(light).rgb(), SystemColors::color(SystemColor::controlBackground, light).rgb());
    EXPECT_EQ(ColorTokens::todayYellow().resolve(dark), SystemColors::color(SystemColor::yellow, dark));
    // In light the system yellow is too pale to read, so the token has to be darker than it; in
    // dark the system colour is used as it is.
    EXPECT_LT(relativeLuminance(*colorRGB24(ColorTokens::todayYellow().resolve(light))),
              relativeLuminance(*colorRGB24(SystemColors::color(SystemColor::yellow, light))));
    EXPECT_EQ(ColorTokens::attentionOrange().resolve(dark), SystemColors::color(SystemColor::orange, dark));
    for (const Appearance &a : {hcLight, hcDark}) {
        EXPECT_EQ(ColorTokens::sidebarSurface().resolve(a), SystemColors::color(SystemColor::windowBackground, a));
        EXPECT_EQ(ColorTokens::railSurface().resolve(a), SystemColors::color(SystemColor::windowBackground, a));
    }
    // The third argument gates the stroke: when it is false there is none, even with the first two
    // set. With only the third set there is none either.
    EXPECT_FALSE(ColorTokens::contrastBoostStroke(true, true, false));
    EXPECT_FALSE(ColorTokens::contrastBoostStroke(false, false, true));
    // Two alphas multiply here, 0.85 * 0.28 = 0.238, while the case below expects 0.55 as it
    // stands.
    EXPECT_NEAR(ColorTokens::contrastBoostStroke(true, false, true)->resolve(light).alphaF(), 0.85f * 0.28f, 0.001);
    EXPECT_NEAR(ColorTokens::contrastBoostStroke(true, true, true)->resolve(hcLight).alphaF(), 0.55f, 0.001);
    // High-contrast dark: the accent is the label (white), its ink on the dark pair black.
    EXPECT_EQ(AppPrimaryColor::shared().accentColor().resolve(hcDark), SystemColors::color(SystemColor::label, hcDark));
    EXPECT_EQ(AppPrimaryColor::shared().onAccentColor().resolve(hcDark), QColor(Qt::black));
    // The addresses are compared, not the colours: the accessor must hand out one lasting object
    // on each call.
    EXPECT_EQ(&ColorTokens::readableSystemGreen(), &ColorTokens::readableSystemGreen());
}

} // namespace ostrel::test

namespace ostrel::test {

// The edges of check boxes, text fields and framed text areas stand out from what they sit on in
// every appearance (on dark palettes Fusion's outline came out all but black, and they vanished).
TEST(DesignSystem, ControlOutlinesShowInEveryAppearance)
{
    // setStyle on a widget doesn't take ownership, so the style is owned here and declared before
    // the widgets, which makes it outlive them.
    std::unique_ptr<QStyle> style(DesignSystem::makeStyle());
    ASSERT_TRUE(style);
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        const QPalette palette = DesignSystem::palette(appearance);
        QCheckBox box(QStringLiteral("Use this time"));
        QLineEdit field(QStringLiteral("name@example.com"));
        QTextEdit area(QStringLiteral("Sprint planning"));
        for (QWidget *control : std::initializer_list<QWidget *>{&box, &field, &area}) {
            control->setStyle(style.get());
            control->setPalette(palette);
            control->resize(qMax(control->sizeHint().width(), 120), control->sizeHint().height());
        }
        // Each edge against the colour inside or around it.
        const auto edgeContrast = [](QWidget *control, QPoint edge, const QColor &beside) {
            // grab paints the control without showing it. The edge is given in widget coordinates,
            // which match image pixels when the device pixel ratio is 1.
            const QImage image = control->grab().toImage();
            // Lightness runs from 0 to 255 and the difference counts in both directions: beside
            // white at 255 an edge must be 215 or darker, and beside black at 0 it must be 40 or
            // lighter.
            return std::abs(QColor(image.pixel(edge)).lightness() - beside.lightness());
        };
        QStyleOptionButton option;
        option.initFrom(&box);
        // The style decides where the indicator sits, so its rectangle is asked for instead of
        // assumed. An empty one would give a meaningless sample point, hence the assertion before
        // use.
        const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        ASSERT_FALSE(indicator.isEmpty());
        EXPECT_GE(edgeContrast(&box, QPoint(indicator.left(), indicator.center().y()), palette.color(QPalette::Window)), 40);
        QRadioButton radio(QStringLiteral("All calendars"));
        radio.setStyle(style.get());
        radio.setPalette(palette);
        radio.resize(radio.sizeHint());
        QStyleOptionButton radioOption;
        radioOption.initFrom(&radio);
        const QRect dot = style->subElementRect(QStyle::SE_RadioButtonIndicator, &radioOption, &radio);
        ASSERT_FALSE(dot.isEmpty());
        EXPECT_GE(edgeContrast(&radio, QPoint(dot.left(), dot.center().y()), palette.color(QPalette::Window)), 40);
        // The outline is the first column of the field, and the colour inside it is the palette's
        // base, not the window.
        EXPECT_GE(edgeContrast(&field, QPoint(0, field.height() / 2), palette.color(QPalette::Base)), 40);
        EXPECT_GE(edgeContrast(&area, QPoint(0, area.height() / 2), palette.color(QPalette::Base)), 40);
        // A context menu opens over the sidebar: its edge stands out from that surface.
        QMenu menu;
        menu.addAction(QStringLiteral("Rename"));
        menu.addAction(QStringLiteral("Delete"));
        menu.setStyle(style.get());
        menu.setPalette(palette);
        menu.resize(menu.sizeHint());
        const QColor window = palette.color(QPalette::Window);
        // The sidebar colour may be translucent, so it is first laid over the window colour to get
        // the opaque colour that the menu's edge is seen against.
        const QColor sidebar = compositeOver(ColorTokens::sidebarSurface().resolve(appearance), window);
        EXPECT_GE(edgeContrast(&menu, QPoint(0, menu.height() / 2), sidebar), 40);
        EXPECT_GE(edgeContrast(&menu, QPoint(menu.width() / 2, menu.height() - 1), sidebar), 40);
    }
}

// In both high-contrast appearances every control's edge reads at 3:1 or more against the colour
// beside it (the non-text contrast bar): Fusion's own outline came out at 2:1 on white, and a push
// button, filled with the control background that equals the window there, showed no edge at all.
TEST(DesignSystem, ControlEdgesReachThreeToOneInHighContrast)
{
    std::unique_ptr<QStyle> style(DesignSystem::makeStyle());
    ASSERT_TRUE(style);
    enum class Beside { window, base };
    // One row per control: how to build it, where its edge is and which palette colour lies beside
    // it. make returns a plain pointer that the caller has to own, and it runs once for each
    // appearance, so no widget carries state into the next pass.
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        // Where the edge is, in the control's own pixels.
        std::function<QPoint(QWidget *)> edge;
        Beside beside;
    };
    // Builds an edge finder for controls whose outline belongs to an indicator inside them. The
    // element is copied, because this parameter is gone by the time the returned function runs;
    // the style is held by reference and has to outlive the cases.
    const auto indicator = [&style](QStyle::SubElement element) {
        return [&style, element](QWidget *control) {
            QStyleOptionButton option;
            option.initFrom(control);
            const QRect r = style->subElementRect(element, &option, control);
            return QPoint(r.left(), r.center().y());
        };
    };
    const auto leftMiddle = [](QWidget *control) { return QPoint(0, control->height() / 2); };
    const Case cases[] = {
        {"push button", [] { return new QPushButton(QStringLiteral("Unlock")); }, leftMiddle, Beside::window},
        {"text field", [] { return new QLineEdit(QStringLiteral("Search notes")); }, leftMiddle, Beside::base},
        {"text area", [] { return new QTextEdit(QStringLiteral("Sprint planning")); }, leftMiddle, Beside::base},
        {"check box", [] { return new QCheckBox(QStringLiteral("Use this time")); }, indicator(QStyle::SE_CheckBoxIndicator), Beside::window},
        {"radio button", [] { return new QRadioButton(QStringLiteral("All calendars")); }, indicator(QStyle::SE_RadioButtonIndicator),
         Beside::window},
        {"menu",
         [] {
             auto *menu = new QMenu;
             menu->addAction(QStringLiteral("Rename"));
             return menu;
         },
         leftMiddle, Beside::window},
    };
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const bool dark : {false, true}) {
        const Appearance appearance = Appearance::named(dark, true);
        // The override and the palette get the same appearance, so that code asking the monitor
        // and code reading the palette agree.
        monitor.setOverride(appearance);
        const QPalette palette = DesignSystem::palette(appearance);
        for (const Case &c : cases) {
            SCOPED_TRACE(appearance.name().toStdString() + " " + c.name);
            std::unique_ptr<QWidget> control(c.make());
            control->setStyle(style.get());
            control->setPalette(palette);
            control->resize(qMax(control->sizeHint().width(), 120), control->sizeHint().height());
            const QImage image = control->grab().toImage();
            const QColor edge = image.pixelColor(c.edge(control.get()));
            const QColor beside = palette.color(c.beside == Beside::window ? QPalette::Window : QPalette::Base);
            // At 3:1 an edge on pure white may have a luminance of at most 1.05 / 3 - 0.05 = 0.30,
            // and on pure black it needs at least 3 * 0.05 - 0.05 = 0.10.
            const double ratio = ColorMath::contrastRatioOf(*ColorMath::colorRGB24(edge), *ColorMath::colorRGB24(beside));
            EXPECT_GE(ratio, 3.0) << edge.name().toStdString() << " on " << beside.name().toStdString();
        }
        // A scroll bar's thumb against its groove.
        SCOPED_TRACE(appearance.name().toStdString() + " scroll bar");
        QScrollBar bar(Qt::Vertical);
        bar.setStyle(style.get());
        bar.setPalette(palette);
        bar.setRange(0, 1000);
        bar.setPageStep(100);
        bar.resize(bar.sizeHint().width(), 300);
        // The option is filled by hand, because initFrom copies just the general widget state and
        // the scroll bar's own initStyleOption is protected. Range, page and position must repeat
        // the values set on the bar, or the rectangle would describe another thumb than the
        // painted one.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 1000;
        option.pageStep = 100;
        option.sliderPosition = option.sliderValue = 0;
        const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        ASSERT_FALSE(thumb.isEmpty());
        const QImage image = bar.grab().toImage();
        // QRect::bottom is the last row inside the rectangle, so this samples the thumb's lower
        // edge. At position 0 the thumb is at the top of its groove, which leaves free groove six
        // pixels further down.
        const QColor edge = image.pixelColor(thumb.center().x(), thumb.bottom());
        const QColor groove = image.pixelColor(thumb.center().x(), thumb.bottom() + 6);
        EXPECT_GE(ColorMath::contrastRatioOf(*ColorMath::colorRGB24(edge), *ColorMath::colorRGB24(groove)), 3.0)
            << edge.name().toStdString() << " on " << groove.name().toStdString();
    }
    // The monitor is shared with the other tests in the process, so the override is cleared for
    // those that follow.
    monitor.setOverride(std::nullopt);
}

// A rule is one point of the separator colour: Fusion drew a plain rule in the text colour, a
// black bar in light and a white one in dark, and a sunken one two points tall.
TEST(DesignSystem, RulesAreOnePointOfTheSeparatorColour)
{
    std::unique_ptr<QStyle> style(DesignSystem::makeStyle());
    ASSERT_TRUE(style);
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        const QPalette palette = DesignSystem::palette(appearance);
        const QColor window = palette.color(QPalette::Window);
        // The separator colour is laid over the window to get the opaque colour that should appear
        // on screen.
        const QColor expected = compositeOver(SystemColors::color(SystemColor::separator, appearance), window);
        for (const QFrame::Shape shape : {QFrame::HLine, QFrame::VLine}) {
            for (const QFrame::Shadow shadow : {QFrame::Plain, QFrame::Sunken}) {
                SCOPED_TRACE(appearance.name().toStdString() + (shape == QFrame::HLine ? " horizontal" : " vertical")
                             + (shadow == QFrame::Plain ? " plain" : " sunken"));
                QFrame rule;
                rule.setStyle(style.get());
                rule.setPalette(palette);
                // Fills the frame with the window colour, so that pixels beside the rule compare
                // equal to it and aren't counted as part of the line.
                rule.setAutoFillBackground(true);
                rule.setFrameShape(shape);
                rule.setFrameShadow(shadow);
                // Nine pixels across leave room on both sides of the rule, so a line two pixels
                // thick would be counted as two.
                rule.resize(shape == QFrame::HLine ? QSize(120, 9) : QSize(9, 120));
                const QImage image = rule.grab().toImage();
                std::vector<QColor> across;
                // Reads a strip across the short side at the middle of the length, 60 of 120, away
                // from the ends.
                for (int i = 0; i < 9; ++i)
                    across.push_back(image.pixelColor(shape == QFrame::HLine ? QPoint(60, i) : QPoint(i, 60)));
                int lined = 0;
                for (const QColor &c : across) {
                    if (c == window)
                        continue;
                    ++lined;
                    // Allows two steps of lightness for rounding when the separator is blended;
                    // the count below still demands exactly one line.
                    EXPECT_LE(std::abs(c.lightness() - expected.lightness()), 2) << c.name().toStdString() << " not " << expected.name().toStdString();
                }
                EXPECT_EQ(lined, 1);
            }
        }
    }
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test

namespace ostrel::test {

// The editor's and the lists' context menus share one look: the 13-point menu font, 240 wide at
// least, each item on a line of 24, submenus included; separators keep their own height.
TEST(DesignSystem, ContextMenusSetTheirItemsOnTwentyFourPointLines)
{
    std::unique_ptr<QStyle> style(DesignSystem::makeStyle());
    ASSERT_TRUE(style);
    QMenu menu;
    menu.setStyle(style.get());
    menu.addAction(QStringLiteral("Copy"));
    QAction *separator = menu.addSeparator();
    QMenu *spelling = menu.addMenu(QStringLiteral("Spelling"));
    // A widget's style isn't passed on to its children, so the submenu needs it set separately.
    spelling->setStyle(style.get());
    spelling->addAction(QStringLiteral("Check Spelling"));
    // Asks the style for an item's height without laying out or showing the menu.
    const auto height = [&](QMenu &m, QAction *action) {
        QStyleOptionMenuItem option;
        option.initFrom(&m);
        option.menuItemType = action->isSeparator() ? QStyleOptionMenuItem::Separator : QStyleOptionMenuItem::Normal;
        option.text = action->text();
        // The content of a small font: the line comes from the menu's look, not from its text.
        return style->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(60, 8), &m).height();
    };
    // Measured before the menu is styled, so that the last check can show that the separator's
    // height didn't change.
    const int separatorHeight = height(menu, separator);
    ASSERT_LT(height(menu, menu.actions().front()), 24) << "without the look the line follows the text";

    // Only the top menu is passed in; the submenu, already attached at this point, has to be
    // reached through it.
    DesignSystem::styleContextMenu(&menu);
    EXPECT_EQ(menu.font().pointSizeF(), Typography::font(13).pointSizeF());
    EXPECT_GE(menu.minimumWidth(), 240);
    EXPECT_EQ(spelling->font().pointSizeF(), Typography::font(13).pointSizeF());
    EXPECT_EQ(height(menu, menu.actions().front()), 24);
    EXPECT_EQ(height(*spelling, spelling->actions().front()), 24);
    EXPECT_EQ(height(menu, separator), separatorHeight);
}

// A switch of the appearance on screen reaches a widget with a style sheet of its own too: the
// task title's field kept the light palette's text in dark, nearly invisible on the dark surface.
TEST(DesignSystem, AnAppearanceSwitchReachesWidgetsWithAStyleSheet)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const AppearanceRestore restore;
    const Appearance light = Appearance::named(false, false);
    const Appearance dark = Appearance::named(true, false);
    monitor.setOverride(light);
    // applyPalette is told no appearance and follows the monitor, so the override has to come
    // first. Starting in light makes the first pass of the loop, to dark, a real change.
    DesignSystem::applyPalette(*qApp);
    QWidget window;
    auto *styled = new QTextEdit(&window);
    styled->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    // A field without a style sheet stands beside the styled one, so a failure shows whether the
    // whole switch broke or just the styled widget.
    auto *plain = new QLineEdit(&window);
    window.show();
    ASSERT_EQ(styled->palette().color(QPalette::Text), DesignSystem::palette(light).color(QPalette::Text));
    // Dark and then light again, so the way back is checked as well as the way there.
    for (const Appearance &appearance : {dark, light}) {
        SCOPED_TRACE(appearance.name().toStdString());
        monitor.setOverride(appearance);
        DesignSystem::applyPalette(*qApp);
        // The window hears of the palette through the event loop.
        QCoreApplication::processEvents();
        const QColor text = DesignSystem::palette(appearance).color(QPalette::Text);
        EXPECT_EQ(styled->palette().color(QPalette::Text), text);
        EXPECT_EQ(plain->palette().color(QPalette::Text), text);
    }
}

// A parentless menu or popup that has never been shown has no window yet; the palette change must
// reach it all the same, as it reaches one that was shown once.
TEST(DesignSystem, AnAppearanceSwitchReachesTopLevelsNeverShown)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const AppearanceRestore restore;
    const Appearance light = Appearance::named(false, false);
    const Appearance dark = Appearance::named(true, false);
    monitor.setOverride(light);
    DesignSystem::applyPalette(*qApp);
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    QWidget popup(nullptr, Qt::Popup);
    QMenu shownOnce;
    shownOnce.addAction(QStringLiteral("Open"));
    // Showing and hiding creates the native window, which stays behind. This menu is therefore the
    // case with a window handle, next to two widgets that have none.
    shownOnce.show();
    shownOnce.hide();
    for (const Appearance &appearance : {dark, light}) {
        SCOPED_TRACE(appearance.name().toStdString());
        monitor.setOverride(appearance);
        DesignSystem::applyPalette(*qApp);
        QCoreApplication::processEvents();
        const QPalette expected = DesignSystem::palette(appearance);
        // The casts give the braced list a single element type; QMenu and QWidget pointers side by
        // side wouldn't let the compiler deduce one.
        for (QWidget *w : {static_cast<QWidget *>(&menu), &popup, static_cast<QWidget *>(&shownOnce)}) {
            EXPECT_EQ(w->palette().color(QPalette::Window), expected.color(QPalette::Window));
            EXPECT_EQ(w->palette().color(QPalette::WindowText), expected.color(QPalette::WindowText));
        }
    }
}

// Most labels show outside strings (titles, names, addresses): under the design system's style
// a label that names no text format shows its text as written, and one that asks for markup keeps it.
TEST(DesignSystemStyle, LabelsShowTheirTextAsWrittenUnlessTheyAskForMarkup)
{
    std::unique_ptr<QStyle> style(DesignSystem::makeStyle());
    ASSERT_TRUE(style);
    const QString markup = QStringLiteral("<b>Pay</b> <font size=7 color=red>now</font> <img src=\"/etc/x.png\">");
    // QLabel starts out as AutoText, so a label that asked for nothing and one that asked for
    // AutoText look the same to the style, and both end as plain text. Rich text and Markdown are
    // explicit requests and stay.
    const struct {
        std::optional<Qt::TextFormat> asked;
        Qt::TextFormat shown;
    } cases[] = {{std::nullopt, Qt::PlainText}, {Qt::AutoText, Qt::PlainText}, {Qt::RichText, Qt::RichText}, {Qt::MarkdownText, Qt::MarkdownText}};
    for (const auto &c : cases) {
        QLabel label;
        if (c.asked)
            label.setTextFormat(*c.asked);
        label.setText(markup);
        label.setStyle(style.get());
        // A widget is normally polished by its style when it is first shown. This label isn't
        // shown, so polishing is forced here, after the format and the text are set.
        label.ensurePolished();
        EXPECT_EQ(label.textFormat(), c.shown) << (c.asked ? int(*c.asked) : -1);
        // Only the format may change: the string must come back unaltered, with its tags neither
        // stripped nor escaped.
        EXPECT_EQ(label.text(), markup);
    }
}

} // namespace ostrel::test
