#pragma once

// Draws a widget and everything in it cut to a rounded rectangle of its own size, with smooth
// corners: a card whose content (pages, scroll bars) reaches its edges keeps its rounded shape. A
// shadow on an enclosing widget then follows that shape.

#include <QtWidgets/QGraphicsEffect>

namespace ostrel {

class RoundedClipEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RoundedClipEffect(double radius, QObject *parent = nullptr);
    double radius() const { return m_radius; }

protected:
    void draw(QPainter *painter) override;

private:
    double m_radius;
};

} // namespace ostrel
