#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QSplitterHandle>
#include <vector>

namespace ostrel::app {

// The divider rules of the window's pane row.
namespace PaneDividers {

struct Pane {
    bool expanded = true;   // shown and not collapsed
    int minimumWidth = 0;
    int maximumWidth = QWIDGETSIZE_MAX;
};

// Divider i (between panes i and i+1) resizes only when both panes are expanded and neither has a
// fixed width.
bool isResizable(const std::vector<Pane> &panes, int divider);
// The part of `rect` below a strip of `inset` points along the top of `bounds` (widget
// coordinates, y downwards); an inset of 0 or less clips nothing.
QRect clippedBelowTopInset(const QRect &rect, const QRect &bounds, int inset);

} // namespace PaneDividers

// A divider drawn one point wide in the middle of a 12-point grab band. Where the divider cannot
// resize anything it neither draws the resize cursor nor takes the press; the strip above the
// splitter's top inset has no divider at all (clicks there fall through).
class PaneSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    PaneSplitterHandle(Qt::Orientation orientation, QSplitter *parent);
    int dividerIndex() const;
    bool resizable() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

class PaneSplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kGrabBand = 12;
    explicit PaneSplitter(QWidget *parent = nullptr);

    int dividerTopInset() const { return m_topInset; }
    void setDividerTopInset(int inset);
    std::vector<PaneDividers::Pane> panes() const;
    // The pane widths when the person last pressed a divider; empty before any press.
    const QList<int> &sizesAtPress() const { return m_sizesAtPress; }
    void notePress() { m_sizesAtPress = sizes(); }
    // Recomputes every divider's cursor, press handling and top clip.
    void refreshDividers();

protected:
    QSplitterHandle *createHandle() override;
    bool event(QEvent *event) override;

private:
    int m_topInset = 0;
    QList<int> m_sizesAtPress;
};

} // namespace ostrel::app
