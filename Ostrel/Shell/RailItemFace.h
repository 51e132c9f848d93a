#pragma once

// The face of one rail button: an icon tile over a one-line title in a 66 by 60 cell, and the
// small digit badge of the shortcut hints.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Motion.h"

#include <QtGui/QColor>
#include <QtCore/QRectF>
#include <QtGui/QFont>

#include <optional>
#include <utility>

class QPainter;
class QPixmap;

namespace ostrel {

struct RailItemInput {
    bool selected = false;
    bool highlighted = false;
    bool enabled = true;
    bool mutedAtRest = false;
    bool reduceMotion = false;
    DynamicColor tint;
};

struct RailItemLook {
    QColor tileFill;
    QColor icon;
    QColor title;
    QFont::Weight titleWeight = QFont::Medium;
    double scale = 1.0;
    // The button style: dimmed while pressed or disabled.
    double opacity = 1.0;
    // The interface-contrast amount the glyph is strengthened by (rail glyphs play the navigation role).
    double contrastAmount = 0;
};

namespace RailItemFace {
inline constexpr int kWidth = 66;
inline constexpr int kHeight = 60;
inline constexpr int kTile = 32;
inline constexpr int kBadge = 13;
// The widest section artwork drawn in the tile.
inline constexpr int kArtwork = 24;
inline constexpr int kTitleGap = 4;

RailItemLook look(const RailItemInput &in, const Appearance &appearance, bool pressed = false);
// Draws the face centred in `cell`; `icon` is already coloured.
void paint(QPainter &painter, const QRectF &cell, const RailItemLook &look, const QPixmap &icon, const QString &title);
QFont titleFont(QFont::Weight weight);
QRectF tileRect(const QRectF &cell);
QRectF titleRect(const QRectF &cell);
// The hint badge over the lower-left corner of the tile, clear of its artwork and of the title.
QRectF badgeRect(const QRectF &cell);
// `foreground` is the digit's colour: the contrast foreground of the button it marks.
void paintBadge(QPainter &painter, const QRectF &cell, const QString &text, const Appearance &appearance, const QColor &foreground);
// The look a fraction `progress` of the way from `from` to `to` (colours and scale; the
// weight and the button style's dimming are the target's).
RailItemLook mix(const RailItemLook &from, const RailItemLook &to, double progress);
} // namespace RailItemFace

// The face's eased changes: when active (selected or highlighted, while enabled) or highlighted
// changes, the look eases out over 0.14 seconds from the one on screen; with reduce motion it
// changes at once. Other changes (appearance, tint) take effect at once.
class RailItemMotion {
public:
    static constexpr int kMilliseconds = 140;
    explicit RailItemMotion(QWidget *owner) : m_progress(new MotionProgress(owner, 1)) {}
    // The look to draw now for `in`.
    RailItemLook look(const RailItemInput &in, const Appearance &appearance, bool pressed);
    MotionProgress &progress() { return *m_progress; }
    // The look last drawn.
    const RailItemLook &shown() const { return m_shown; }

private:
    MotionProgress *m_progress;
    RailItemLook m_from;
    RailItemLook m_shown;
    std::optional<std::pair<bool, bool>> m_keys;
};

} // namespace ostrel
