#pragma once

// The strip along the leading edge of the calendar's side panel that changes the panel's width:
// dragged with the pointer (towards the leading edge widens it), or stepped by 20 points through
// the accessibility actions and the arrow keys. Widths stay within the drawer's bounds.

#include <QtWidgets/QWidget>

#include <optional>

namespace ostrel::calendar {

class CalendarDrawerResizeGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 12;
    static constexpr double kStep = 20;

    explicit CalendarDrawerResizeGrip(QWidget *parent = nullptr);

    double width() const { return m_width; }
    // The owner's width, read again (no signal).
    void setWidth(double width);
    // An accessibility step: +1 wider, -1 narrower; or straight to `to`.
    void step(int direction, std::optional<double> to = std::nullopt);

Q_SIGNALS:
    void widthChanged(double width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(double width);

    double m_width = 420;
    std::optional<double> m_startWidth;
    std::optional<double> m_pressX;
};

} // namespace ostrel::calendar
