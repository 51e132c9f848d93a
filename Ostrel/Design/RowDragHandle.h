#pragma once

// The grip at the leading edge of a reorderable row. A press that moves 12 points becomes a drag
// of the row: the handle reports its start, every movement (in the list's drag space) and its end,
// or its cancel when the pointer is taken away before the button comes up.

#include "Ostrel/Design/RowDragCoordinator.h"
#include "Ostrel/Design/RowTitle.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel {

class RowDragHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr double kThreshold = 12;

    // `space` is the content the host measures row frames in; none: the handle's own parent.
    explicit RowDragHandle(QWidget *space = nullptr, QWidget *parent = nullptr);

    std::function<void(const RowDragAnchor &)> onBegin;
    std::function<void(const RowDragUpdate &)> onChange;
    std::function<void()> onEnd;
    std::function<void()> onCancel;

    // Hidden, the grip keeps its room so rows do not shift when it shows.
    void setHandleVisible(bool visible);
    bool handleVisible() const { return m_visible; }
    void setIndent(double indent);
    bool active() const { return m_active; }
    QSize sizeHint() const override;
    // The grip as drawn.
    QPixmap gripPixmap() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    RowDragUpdate dragUpdate(const QMouseEvent *event) const;
    QPointF inSpace(const QPointF &local) const;
    void cancel();

    QPointer<QWidget> m_space;
    bool m_visible = true;
    double m_indent = 0;
    std::optional<QPointF> m_press;
    bool m_active = false;
};

} // namespace ostrel
