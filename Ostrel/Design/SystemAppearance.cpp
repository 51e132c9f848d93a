/*
 * Turns the appearance mode and the two flags dark and high contrast into concrete colours. The
 * mode is stored under one defaults key and handed to AppearanceMonitor; the colour functions
 * don't read it, but work from the flags or the Appearance they are given. Most of them resolve a
 * DynamicColor or a SystemColors entry first and then mix, fade or test it. editorColorTokens()
 * gathers the results as CSS text for the editor page.
 */
#include "Ostrel/Design/SystemAppearance.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <cmath>

namespace ostrel::SystemAppearance {

namespace {

const QString kModeKey = QStringLiteral("macAppearanceMode");

QColor sys(SystemColor name, const Appearance &a) { return SystemColors::color(name, a); }

// A colour without an RGB value counts as black, so callers always have a number to work with.
RGB24 rgb(const QColor &c) { return ColorMath::colorRGB24(c).value_or(0); }

// The shortest decimal text that always shows a fraction: 0.45, 30.0.
QString number(double value)
{
    // Fifteen digits hide binary rounding: 0.1 stays "0.1", where seventeen would print
    // 0.10000000000000001. A whole number such as 30 comes out as "30" and gets its ".0" below.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// These strings are what select() stores and storedMode() compares with, so changing one would
// lose choices already saved.
QString rawValue(Mode mode)
{
    switch (mode) {
    case Mode::system: return QStringLiteral("system");
    case Mode::light: return QStringLiteral("light");
    case Mode::dark: return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("system");
}

// The match is exact and case-sensitive: "Dark" gives nullopt, and the caller decides what that
// means, whereas storedMode() falls back to system.
std::optional<Mode> modeFromRawValue(const QString &raw)
{
    for (Mode m : allModes()) {
        if (rawValue(m) == raw)
            return m;
    }
    return std::nullopt;
}

const std::vector<Mode> &allModes()
{
    static const std::vector<Mode> modes = {Mode::system, Mode::light, Mode::dark};
    return modes;
}

QColor resolvedColor(const DynamicColor &color, const Appearance &appearance) { return color.resolve(appearance).toRgb(); }

QString cssColor(const DynamicColor &color, bool dark, bool highContrast)
{
    const QColor c = resolvedColor(color, appearance(dark, highContrast));
    // Channels become whole numbers from 0 to 255 and alpha keeps four decimals: the light window
    // background 0xFFF3F3F3 gives "rgba(243,243,243,1.0000)".
    auto ch = [](float v) { return ColorMath::roundChannel(double(v) * 255.0); };
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(ch(c.redF()))
        .arg(ch(c.greenF()))
        .arg(ch(c.blueF()))
        .arg(QString::asprintf("%.4f", double(c.alphaF())));
}

std::vector<QColor> aiGradientColors(bool dark, bool highContrast)
{
    // High contrast flattens the gradient to the label colour. There are still three entries,
    // because editorColorTokens() reads indexes 0 to 2.
    if (highContrast) {
        const QColor label = sys(SystemColor::label, appearance(dark, true)).toRgb();
        return {label, label, label};
    }
    const Appearance a = appearance(dark, false);
    return {sys(SystemColor::blue, a).toRgb(), sys(SystemColor::purple, a).toRgb(), sys(SystemColor::pink, a).toRgb()};
}

QString editorMutedText(bool dark, bool highContrast)
{
    return cssColor(DynamicColor::system(SystemColor::label).withAlpha(0.6), dark, highContrast);
}

// The values are finished strings for one pair of flags, so the list has to be built again when
// the appearance or an accent changes. Without a menuAccent, "menu-accent" repeats the accent.
std::vector<std::pair<QString, QString>> editorColorTokens(bool dark, bool highContrast,
                                                           const std::optional<DynamicColor> &menuAccent,
                                                           const DynamicColor &accent)
{
    const Appearance a = appearance(dark, highContrast);
    auto css = [&](const DynamicColor &c) { return cssColor(c, dark, highContrast); };
    auto sysc = [](SystemColor n) { return DynamicColor::system(n); };
    const std::vector<QColor> gradient = aiGradientColors(dark, highContrast);
    // Forced opaque so that nothing below a floating surface shows through. It is already resolved
    // for this appearance, which is why it can go into the list as a constant.
    const QColor floating = [&] {
        QColor c = resolvedColor(sysc(SystemColor::windowBackground), a);
        c.setAlphaF(1);
        return c;
    }();
    // The accent is captured by value, so the resolver does not depend on the caller's reference.
    // It picks black or white ink for whatever the accent resolves to.
    const DynamicColor onAccent([accent](const Appearance &ap) { return inkColor(ap, accent); });
    return {
        {QStringLiteral("ai-gradient-start"), css(DynamicColor::constant(gradient[0]))},
        {QStringLiteral("ai-gradient-middle"), css(DynamicColor::constant(gradient[1]))},
        {QStringLiteral("ai-gradient-end"), css(DynamicColor::constant(gradient[2]))},
        {QStringLiteral("text"), css(sysc(SystemColor::label))},
        {QStringLiteral("text-secondary"), css(secondaryLabel())},
        {QStringLiteral("text-tertiary"), css(secondaryLabel())},
        {QStringLiteral("accent"), css(accent)},
        {QStringLiteral("menu-accent"), css(menuAccent ? *menuAccent : accent)},
        {QStringLiteral("accent-title"), css(sysc(SystemColor::link))},
        {QStringLiteral("accent-fill"), css(accent)},
        {QStringLiteral("on-accent"), css(onAccent)},
        {QStringLiteral("reading-body"), css(sysc(SystemColor::text))},
        {QStringLiteral("highlight"), css(sysc(SystemColor::findHighlight))},
        {QStringLiteral("selection-bg"), css(sysc(SystemColor::selectedTextBackground))},
        {QStringLiteral("selection-text"), css(sysc(SystemColor::selectedText))},
        {QStringLiteral("divider"), css(sysc(SystemColor::separator))},
        {QStringLiteral("surface"), css(sysc(SystemColor::control))},
        {QStringLiteral("floating-surface"), css(DynamicColor::constant(floating))},
        {QStringLiteral("checkbox-mark"), css(sysc(SystemColor::textBackground))},
        {QStringLiteral("checkbox-outline"), css(outlineLabel())},
        {QStringLiteral("control-hover-foreground"), css(sysc(SystemColor::label))},
        {QStringLiteral("control-hover"), css(sysc(SystemColor::label).withAlpha(0.06))},
        {QStringLiteral("control-pressed"), css(sysc(SystemColor::label).withAlpha(0.12))},
        {QStringLiteral("control-disabled-opacity"), number(0.45)},
        {QStringLiteral("control-pressed-label-opacity"), number(0.8)},
        {QStringLiteral("app-action-height"), number(30) + QStringLiteral("px")},
        {QStringLiteral("app-action-radius"), number(8) + QStringLiteral("px")},
        {QStringLiteral("app-action-font-size"), number(13) + QStringLiteral("px")},
        {QStringLiteral("app-action-idle-opacity"), number(0.1)},
        {QStringLiteral("app-action-hover-opacity"), number(0.155)},
        {QStringLiteral("app-action-pressed-opacity"), number(0.235)},
        {QStringLiteral("app-action-border-width"), number(highContrast ? 1.5 : 0.5) + QStringLiteral("px")},
        {QStringLiteral("code-bg"), dark ? QStringLiteral("rgba(255,255,255,0.07)") : QStringLiteral("rgba(0,0,0,0.055)")},
    };
}

Mode storedMode(const UserDefaults &defaults)
{
    // An empty optional equals neither string, so a missing key takes the same path to system as
    // an unknown value.
    const std::optional<QString> raw = defaults.string(kModeKey);
    if (raw == QStringLiteral("light"))
        return Mode::light;
    if (raw == QStringLiteral("dark"))
        return Mode::dark;
    return Mode::system;
}

void apply(Mode mode) { AppearanceMonitor::shared().setMode(mode); }

void select(Mode mode, UserDefaults &defaults)
{
    // Written before the notification goes out, so an observer that calls storedMode() already
    // finds the new mode. The monitor is told last.
    defaults.set(kModeKey, rawValue(mode));
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrelAppearanceSelected"), nullptr,
                                             {{QStringLiteral("object"), rawValue(mode)}});
    apply(mode);
}

// Shifts a colour towards the label colour just far enough to reach a contrast of 5 on all the
// collected backgrounds. A colour that has no RGB value is returned as resolved, without a test.
QColor readableColor(const Appearance &a, const DynamicColor &color)
{
    const QColor resolved = resolvedColor(color, a);
    const RGB24 base = rgb(sys(SystemColor::textBackground, a));
    std::vector<RGB24> list;
    for (SystemColor name : {SystemColor::textBackground, SystemColor::windowBackground, SystemColor::controlBackground,
                             SystemColor::control}) {
        const QColor c = sys(name, a);
        // A translucent surface is blended over the text background first, since contrast has to
        // be measured against the colour that is really seen.
        if (auto value = ColorMath::colorRGB24(c))
            list.push_back(ColorMath::blendRGB(*value, base, c.alphaF()));
    }
    const std::optional<RGB24> value = ColorMath::colorRGB24(resolved);
    if (!value)
        return resolved;
    const RGB24 label = rgb(sys(SystemColor::label, a));
    // Text must also hold on a 10 percent wash of the label colour, so that joins the backgrounds.
    list.push_back(ColorMath::blendRGB(label, base, 0.1));
    // Step 0 is the colour itself, so one that already passes keeps its hue; step 30 is 30 percent
    // label and 70 percent colour. The first step that passes wins, which keeps the change as
    // small as whole percents allow. If even step 100 fails, the label colour is the answer.
    for (int i = 0; i <= 100; ++i) {
        const RGB24 candidate = ColorMath::blendRGB(label, *value, i / 100.0);
        if (ColorMath::meetsContrastRatio(candidate, list, 5.0))
            return ColorMath::colorFromRGB24(candidate);
    }
    return ColorMath::colorFromRGB24(label);
}

QColor inkColor(const Appearance &a, const DynamicColor &color)
{
    const RGB24 value = rgb(resolvedColor(color, a));
    const double l = ColorMath::relativeLuminance(value);
    // 1.0 and 0.0 are the luminances of white and black. A tie goes to white, and so does a colour
    // without an RGB value, since rgb() makes it black.
    const double withWhite = ColorMath::contrastRatio(l, 1.0);
    const double withBlack = ColorMath::contrastRatio(l, 0.0);
    return withWhite >= withBlack ? QColor(Qt::white) : QColor(Qt::black);
}

QColor readableOnWhite(const Appearance &a, const DynamicColor &color)
{
    // The appearance only selects the starting colour; the contrast of 4.5 is measured against
    // white even in dark mode. The fallback equals the light controlAccent in the SystemColors
    // table.
    const RGB24 value = ColorMath::colorRGB24(resolvedColor(color, a)).value_or(0x007AFF);
    return ColorMath::colorFromRGB24(ColorMath::contrastAdjustedColor(value, {0xFFFFFF}, 4.5));
}

// The result has three entries in the order text, window, control: a colour without an RGB value
// becomes black instead of shortening the list.
std::vector<RGB24> backgroundRGBs(bool dark, bool highContrast)
{
    const Appearance a = appearance(dark, highContrast);
    return {rgb(sys(SystemColor::textBackground, a)), rgb(sys(SystemColor::windowBackground, a)),
            rgb(sys(SystemColor::control, a))};
}

QColor tintedTextBackground(const Appearance &a, const std::optional<DynamicColor> &tint)
{
    QColor base = mixColors(sys(SystemColor::textBackground, a), 0.05, sys(SystemColor::label, a));
    base.setAlphaF(1);
    // High contrast ignores the tint and keeps the plain mix of text background and label.
    if (!tint || a.highContrast)
        return base;
    QColor t = tint->resolve(a);
    // A translucent tint is made opaque before mixing, so its own alpha does not weaken the small
    // share it gets.
    t.setAlphaF(1);
    QColor out = mixColors(base, 0.06, t);
    out.setAlphaF(1);
    return out;
}

QColor metadataLabel(const Appearance &a)
{
    QColor c = sys(SystemColor::label, a);
    // This replaces the label's alpha and does not multiply it: the light label goes from 0xD9,
    // about 0.85, to 0.65.
    c.setAlphaF(a.highContrast ? 0.8f : 0.65f);
    return c;
}

const DynamicColor &secondaryLabel()
{
    // The lambda runs anew for each appearance, so one shared object serves them all. This is not
    // SystemColor::secondaryLabel, whose light value has alpha 0x99, or 0.6.
    static const DynamicColor color([](const Appearance &a) {
        QColor c = sys(SystemColor::label, a);
        c.setAlphaF(a.highContrast ? 0.85f : 0.65f);
        return c;
    });
    return color;
}

const DynamicColor &outlineLabel()
{
    // Same scheme as secondaryLabel(), but fainter in normal contrast; in high contrast the two
    // are equal.
    static const DynamicColor color([](const Appearance &a) {
        QColor c = sys(SystemColor::label, a);
        c.setAlphaF(a.highContrast ? 0.85f : 0.5f);
        return c;
    });
    return color;
}

} // namespace ostrel::SystemAppearance
