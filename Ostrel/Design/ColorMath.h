#pragma once

#include <QtGui/QColor>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

// 24-bit sRGB colours (0xRRGGBB, no alpha) and the contrast arithmetic that keeps text legible.
using RGB24 = std::int64_t;

struct HSB {
    double hue = 0;          // 0...1, 0 = red
    double saturation = 0;
    double brightness = 0;
};

namespace ColorMath {

// Halves away from zero, like every channel conversion here.
int roundChannel(double value);

std::optional<RGB24> colorRGB24(const QColor &color);
QColor colorFromRGB24(RGB24 value, double alpha = 1.0);
// `color` with its opacity multiplied by `factor` (clamped to 0…1).
QColor fadedBy(QColor color, double factor);

double relativeLuminance(RGB24 color);
double contrastRatio(double luminance1, double luminance2);
double contrastRatioOf(RGB24 a, RGB24 b);
// Channel-wise a * w + b * (1 - w): a composited over b with alpha w.
RGB24 blendRGB(RGB24 a, RGB24 b, double weight);
HSB rgbToHSB(RGB24 color);
RGB24 hsbToRGB(double hue, double saturation, double brightness);

bool meetsContrastRatio(RGB24 color, const std::vector<RGB24> &backgrounds, double minimum);
// The colour nearest in hue that reaches the ratio against every background; the search direction
// is decided against the first background.
RGB24 contrastAdjustedColor(RGB24 color, const std::vector<RGB24> &backgrounds, double minimum);
// Re-saturates towards the preferred saturation at the colour's luminance, then walks brightness.
RGB24 contrastAdjustedTint(RGB24 color, const std::vector<RGB24> &backgrounds, double preferredSaturation,
                           double minimum);

} // namespace ColorMath
} // namespace ostrel
