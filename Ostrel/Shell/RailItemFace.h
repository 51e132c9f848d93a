#pragma once

// The face of one rail button: an icon tile over a one-line title in a 66 by 60 cell, and the
// small digit badge of the shortcut hints.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/DynamicColor.h"

#include <QtGui/QColor>
#include <QtCore/QRectF>
#include <QtGui/QFont>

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
void paintBadge(QPainter &painter, const QRectF &cell, const QString &text, const Appearance &appearance);
} // namespace RailItemFace

} // namespace ostrel
