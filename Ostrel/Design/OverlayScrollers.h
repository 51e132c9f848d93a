#pragma once

// Overlay scroll bars for every scroll view of the program: the bars lie over what they scroll
// (the content keeps the full width), appear while it scrolls and while the pointer is over them,
// and fade away a moment after.

#include <QtCore/QRect>

class QScrollBar;
class QStyle;

namespace ostrel::OverlayScrollers {

// Sizes in logical pixels, times in milliseconds.
inline constexpr int kExtent = 12;        // the strip a bar takes over the content's edge
inline constexpr int kKnobThin = 6;       // the knob while scrolling
inline constexpr int kKnobWide = 9;       // the knob while the pointer is over the bar
inline constexpr int kEdgeInset = 2;      // between the knob and the view's edge, and its ends
inline constexpr int kKnobMinLength = 24;
inline constexpr int kHideDelay = 1000;   // shown this long after the last scroll or hover
inline constexpr int kFadeDuration = 300; // then fades out over this (at once under reduce motion)

// Makes every scroll view of the application use overlay bars from now on, whatever the desktop's
// own choice; runs once per process, later calls answer as the first did. False when there is no
// widget application or style to build on: nothing changes then.
bool install();

// The overlay style over `base`, which it takes over.
QStyle *makeStyle(QStyle *base);

// How a bar drawn by the overlay style shows now: its opacity (0 hidden, 1 shown) and whether it
// is widened under the pointer or a drag.
double opacity(const QScrollBar *bar);
bool expanded(const QScrollBar *bar);

// Where the knob is drawn inside the slider's rectangle: against the view's outer edge (the left
// one for a vertical bar in a right-to-left layout), inset from its ends.
QRect knobRect(const QRect &slider, bool horizontal, bool expanded, bool rightToLeft = false);

} // namespace ostrel::OverlayScrollers
