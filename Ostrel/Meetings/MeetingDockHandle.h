#pragma once

// The open question dock's first row: a short capsule that closes the dock on a click and
// follows a downward drag, closing it when pulled far or flicked. A button to assistive
// technology, whose press closes the dock at once; the pointer's own handling is its own.

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointF>
#include <QtWidgets/QAbstractButton>

namespace ostrel {

class MeetingQuestionDock;

class MeetingDockHandle : public QAbstractButton {
    Q_OBJECT
public:
    MeetingDockHandle(MeetingQuestionDock *dock, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MeetingQuestionDock *m_dock;
    QPointF m_start;
    QElapsedTimer m_clock;
    double m_lastY = 0;
    double m_velocity = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace ostrel
