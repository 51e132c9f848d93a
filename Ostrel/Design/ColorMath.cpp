/*
 * Converts colours between QColor, packed 24-bit values and HSB, measures their contrast, and
 * searches for a variant that stays legible on given backgrounds. Both searches work in HSB so
 * that the hue holds, but they judge each candidate after it is packed to 8 bits, so rounding
 * can't spoil a result that passed. contrastAdjustedTint tries richer saturations first and falls
 * back on contrastAdjustedColor. The functions share no mutable state.
 */
#include "Ostrel/Design/ColorMath.h"

#include <algorithm>
#include <cmath>

namespace ostrel::ColorMath {

namespace {

int channel(RGB24 value, int shift) { return int((value >> shift) & 0xFF); }

// Each argument must lie in 0...255; a larger one would run into the next channel's bits.
RGB24 pack(int r, int g, int b) { return (RGB24(r) << 16) | (RGB24(g) << 8) | RGB24(b); }

// Undoes the sRGB transfer curve, since luminance may only be summed from linear light. Channel 10
// (0.039) still takes the straight part near black, 11 (0.043) the power curve.
double linear(int c8)
{
    const double c = c8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Tried in this order, so the candidate that gives up the least saturation wins.
const double kSaturationReductions[] = {0, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30};

} // namespace

int roundChannel(double value) { return int(std::round(value)); }

// Alpha is dropped: a translucent colour yields the same value as an opaque one. An invalid colour
// yields none, which callers must handle.
std::optional<RGB24> colorRGB24(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    // Extended-range components are clamped before packing so they never spill into a neighbour.
    auto c = [](double v) { return roundChannel(std::clamp(v, 0.0, 1.0) * 255.0); };
    return pack(c(rgb.redF()), c(rgb.greenF()), c(rgb.blueF()));
}

QColor colorFromRGB24(RGB24 value, double alpha)
{
    QColor color(channel(value, 16), channel(value, 8), channel(value, 0));
    color.setAlphaF(float(alpha));
    return color;
}

// Fading can't make a colour more opaque: at alpha 0.5 a factor of 0.5 gives 0.25, while a factor
// of 2 is clamped and leaves 0.5.
QColor fadedBy(QColor color, double factor)
{
    color.setAlphaF(float(std::clamp(factor, 0.0, 1.0) * color.alphaF()));
    return color;
}

double relativeLuminance(RGB24 color)
{
    return 0.2126 * linear(channel(color, 16)) + 0.7152 * linear(channel(color, 8)) + 0.0722 * linear(channel(color, 0));
}

// The order of the arguments doesn't matter. The result runs from 1 for equal luminances to 1.05 /
// 0.05 = 21 for white and black, and the 0.05 also keeps black from dividing by zero.
double contrastRatio(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

double contrastRatioOf(RGB24 a, RGB24 b) { return contrastRatio(relativeLuminance(a), relativeLuminance(b)); }

// The weight must stay in 0...1, or x can leave 0...255 and corrupt a neighbouring channel. With a
// = 0, b = 255 and w = 0.08 a channel becomes 234.6, rounded to 235.
RGB24 blendRGB(RGB24 a, RGB24 b, double w)
{
    RGB24 out = 0;
    for (int shift : {16, 8, 0}) {
        const int x = roundChannel(channel(a, shift) * w + channel(b, shift) * (1 - w));
        out |= RGB24(x) << shift;
    }
    return out;
}

HSB rgbToHSB(RGB24 color)
{
    const double r = channel(color, 16) / 255.0, g = channel(color, 8) / 255.0, b = channel(color, 0) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
    HSB hsb;
    hsb.brightness = mx;
    // Black has no maximum to divide by and counts as unsaturated; greys get hue 0 below for the
    // same reason.
    hsb.saturation = mx == 0 ? 0 : delta / mx;
    if (delta == 0)
        hsb.hue = 0;
    else if (r == mx)
        hsb.hue = ((g - b) / delta + (g < b ? 6 : 0)) / 6;
    else if (g == mx)
        hsb.hue = ((b - r) / delta + 2) / 6;
    else
        hsb.hue = ((r - g) / delta + 4) / 6;
    return hsb;
}

RGB24 hsbToRGB(double h, double s, double v)
{
    // Any hue wraps into one turn, so 1.25 acts as 0.25. That gives f6 = 1.5, sector 1 and frac
    // 0.5; at full saturation and brightness the result is (128, 255, 0).
    const double f6 = (h - std::floor(h)) * 6;
    // The modulo catches a tiny negative hue whose wrapped value rounds up to 1 and would give
    // sector 6.
    const int sector = int(std::trunc(f6)) % 6;
    const double frac = f6 - std::floor(f6);
    const double p = v * (1 - s), q = v * (1 - frac * s), t = v * (1 - (1 - frac) * s);
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    auto c = [](double x) { return x < 0 ? 0 : roundChannel(std::min(x, 1.0) * 255); };
    return pack(c(r), c(g), c(b));
}

// An empty list of backgrounds counts as met.
bool meetsContrastRatio(RGB24 color, const std::vector<RGB24> &backgrounds, double minimum)
{
    const double l = relativeLuminance(color);
    for (RGB24 background : backgrounds) {
        if (contrastRatio(l, relativeLuminance(background)) < minimum)
            return false;
    }
    return true;
}

RGB24 contrastAdjustedColor(RGB24 color, const std::vector<RGB24> &backgrounds, double minimum)
{
    if (backgrounds.empty() || meetsContrastRatio(color, backgrounds, minimum))
        return color;
    const HSB hsb = rgbToHSB(color);
    // Moves away from the first background, on the side where the colour already lies; a tie
    // lightens. The other backgrounds don't affect the direction, though each must still be met.
    const bool lighten = relativeLuminance(color) >= relativeLuminance(backgrounds.front());
    // 500 steps of 0.002 cover the whole brightness range, and the smallest change that passes is
    // returned.
    for (int n = 0; n <= 500; ++n) {
        const double d = n * 0.002;
        if (lighten) {
            const double brightness = std::min(hsb.brightness + d, 1.0);
            // Brightness alone may not be enough. Pure blue is already at brightness 1 but reaches
            // only about 2.4 on black; giving up 0.30 of its saturation brings it to about 3.8.
            for (double k : kSaturationReductions) {
                const RGB24 candidate = hsbToRGB(hsb.hue, std::max(hsb.saturation - k, 0.0), brightness);
                if (meetsContrastRatio(candidate, backgrounds, minimum))
                    return candidate;
            }
        } else {
            const RGB24 candidate = hsbToRGB(hsb.hue, hsb.saturation, std::max(hsb.brightness - d, 0.0));
            if (meetsContrastRatio(candidate, backgrounds, minimum))
                return candidate;
        }
    }
    // The last resort is returned without a test, so it can miss the ratio, for instance when the
    // backgrounds are both light and dark.
    return lighten ? 0xFFFFFF : 0x000000;
}

RGB24 contrastAdjustedTint(RGB24 color, const std::vector<RGB24> &backgrounds, double preferredSaturation,
                           double minimum)
{
    if (backgrounds.empty())
        return color;
    const HSB hsb = rgbToHSB(color);
    const double lc = relativeLuminance(color);
    const bool lighten = lc >= relativeLuminance(backgrounds.front());
    // Starts at the richer saturation and gives it up in steps of 0.01. If the preferred one is
    // below the colour's own, only the colour's own is tried.
    for (double g = std::max(preferredSaturation, hsb.saturation); g >= hsb.saturation; g -= 0.01) {
        // Changing saturation also changes luminance, so the brightness that best restores the old
        // luminance is looked up first. The start value 2 is above any possible distance, so the
        // first step sets the anchor.
        double anchor = 0, nearest = 2;
        for (int n = 0; n <= 250; ++n) {
            const double beta = n * 0.004;
            const double distance = std::abs(relativeLuminance(hsbToRGB(hsb.hue, g, beta)) - lc);
            if (distance < nearest) {
                nearest = distance;
                anchor = beta;
            }
        }
        for (double e = 0; e <= 1; e += 0.004) {
            const double brightness = lighten ? std::min(anchor + e, 1.0) : std::max(anchor - e, 0.0);
            const RGB24 candidate = hsbToRGB(hsb.hue, g, brightness);
            if (meetsContrastRatio(candidate, backgrounds, minimum))
                return candidate;
            // Past the end of the range each further step would repeat the same candidate.
            if (brightness == (lighten ? 1.0 : 0.0))
                break;
        }
    }
    return contrastAdjustedColor(color, backgrounds, minimum);
}

} // namespace ostrel::ColorMath
