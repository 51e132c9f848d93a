#pragma once

#include <QtCore/QMargins>

// The design's spacing scale, in pixels: the gaps between the controls of a layout and the
// insets of containers. Pages take their margins and spacings from here rather than from
// literals, so that neighbouring pages keep the same rhythm.
namespace ostrel::Spacing {

inline constexpr int none = 0;
inline constexpr int hairline = 2;
inline constexpr int xxSmall = 4;
inline constexpr int xSmall = 6;
inline constexpr int small = 8;
inline constexpr int medium = 12;
inline constexpr int large = 16;
inline constexpr int xLarge = 20;
inline constexpr int xxLarge = 24;
inline constexpr int xxxLarge = 28;

// A layout flush with its parent.
inline constexpr QMargins flush{none, none, none, none};

constexpr QMargins insets(int horizontal, int vertical) { return {horizontal, vertical, horizontal, vertical}; }

} // namespace ostrel::Spacing
