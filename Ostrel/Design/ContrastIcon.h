#pragma once

#include "Ostrel/Design/Typography.h"

#include <QtCore/QPointF>
#include <optional>

class QPainter;
class QPixmap;
class QWidget;

namespace ostrel {

// An icon strengthened by the interface-contrast amount: four copies of the glyph, offset by a
// role's share of a point to each side at the amount's opacity, under the glyph itself. No image
// processing, so it costs four extra blits.
namespace ContrastIcon {

// How far the copies stand out per unit of amount: navigation 0.11, control 0.055, metadata 0.02,
// reading 0; no role 0.055.
double haloFactor(std::optional<ContrastRole> role);
double edge(std::optional<ContrastRole> role, double amount);
// Draws `glyph` with its top-left corner at `topLeft`, with the copies when the edge is above 0.
void draw(QPainter &painter, const QPointF &topLeft, const QPixmap &glyph, std::optional<ContrastRole> role, double amount);
// The view's inherited role and effective amount (0 while disabled or inactive).
void draw(QPainter &painter, const QPointF &topLeft, const QPixmap &glyph, const QWidget *view);
// For a label: `glyph` drawn as above on a pixmap one point larger on every side, room for the copies.
QPixmap rendered(const QPixmap &glyph, std::optional<ContrastRole> role, double amount);
QPixmap rendered(const QPixmap &glyph, const QWidget *view);

} // namespace ContrastIcon
} // namespace ostrel
