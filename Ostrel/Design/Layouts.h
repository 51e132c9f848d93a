#pragma once

#include "Ostrel/Design/Appearance.h"

#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <functional>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>
#include <optional>
#include <vector>

class QPainter;

namespace ostrel {

// Places items left to right and wraps them onto further lines, like words.
namespace Flow {

struct Placement {
    QSizeF size;                 // the reported size
    std::vector<QRectF> frames;  // each item's frame, from the origin
};

// `measure(i, widthLimit)` gives an item's size: its ideal size for no limit, else its size
// proposed at that width. With `constrainsItems` and a finite width an item wider than the width is
// measured again at it; otherwise it overflows on a line of its own.
Placement layout(int count, const std::function<QSizeF(int, std::optional<double>)> &measure, std::optional<double> width,
                 double hSpacing, double vSpacing, bool constrainsItems);

} // namespace Flow

class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget *parent, double hSpacing = 8, double vSpacing = 4, bool constrainsItems = false);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    Flow::Placement place(std::optional<double> width) const;
    std::vector<QLayoutItem *> m_items;
    double m_hSpacing;
    double m_vSpacing;
    bool m_constrains;
};

// The rounded background of small metadata chips.
struct MetaChipSpec {
    bool fill = false;          // false: no fill
    bool quietFill = false;     // sidebar surface
    bool outline = false;       // 1-point separator inside the chip
    double cornerRadius = 8;
};
MetaChipSpec metaChip(bool glass, bool quiet);
// The chip's fill: the sidebar surface when quiet, the control colour at 0.6 otherwise;
// transparent without a fill.
QColor metaChipFill(const MetaChipSpec &spec, const Appearance &appearance);
// Paints the chip's background and outline in `box` (the rounded rectangle, already inset).
void paintMetaChip(QPainter &painter, const QRectF &box, const MetaChipSpec &spec, const Appearance &appearance);

} // namespace ostrel
