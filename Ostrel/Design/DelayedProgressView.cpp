/*
 * Draws a spinner run by two timers: a single-shot one that ends the grace period and a repeating
 * one that advances the phase. Showing the widget starts them and hiding it stops them, so a
 * hidden spinner costs no wake-ups. Once set, the visible flag is not cleared again, so the grace
 * period is served at most once per widget.
 */
#include "Ostrel/Design/DelayedProgressView.h"

#include "Ostrel/Design/Environment.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <cmath>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

DelayedProgressView::DelayedProgressView(std::chrono::milliseconds grace, bool appearanceAware, QWidget *parent)
    : QWidget(parent), m_grace(grace), m_appearanceAware(appearanceAware)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(16, 16);
    m_graceTimer.setSingleShot(true);
    connect(&m_graceTimer, &QTimer::timeout, this, [this] {
        // Once visible it stays visible.
        m_visible = true;
        update();
    });
    // Twelve steps of 80 ms make one turn in 960 ms. The phase also advances during the grace
    // period, but without asking for a repaint.
    m_animation.setInterval(80);
    connect(&m_animation, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 12;
        if (m_visible)
            update();
    });
    setAccessibleName(Strings::TextLookup::localizedText("Loading"));
}

// Resolved at each paint, so a repaint is enough to pick up a changed appearance or accent.
QColor DelayedProgressView::tint() const
{
    // The appearance around the spinner (a forced-dark overlay), not only the window's.
    const Appearance a = Environment::appearance(this);
    if (m_appearanceAware) {
        QColor c = SystemColors::color(SystemColor::label, a);
        c.setAlphaF(a.highContrast ? 1.0f : 0.7f);
        return c;
    }
    return AppPrimaryColor::shared().pairColor().resolve(a);
}

void DelayedProgressView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_visible)
        m_graceTimer.start(m_grace);
    m_animation.start();
}

void DelayedProgressView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A wait cut short counts as served: shown again, the spinner appears at once.
    if (m_graceTimer.isActive())
        m_visible = true;
    m_graceTimer.stop();
    m_animation.stop();
}

void DelayedProgressView::paintEvent(QPaintEvent *)
{
    if (!m_visible)
        return;
    QPainter painter(this);
    paintSpinner(painter, QRectF(rect()), tint(), m_phase);
}

void DelayedProgressView::paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, int phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    const double radius = std::min(rect.width(), rect.height()) / 2;
    // In the 16-pixel widget the radius is 8 and the pen 1.6 wide; a spoke ends at 7.2, and its
    // round cap reaches exactly 8.
    QPen pen(color, std::max(1.2, radius / 5), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
        QColor c = color;
        // Adding 12 keeps the remainder from going negative. At phase 3, spoke 2 gives 11 and full
        // strength, while spoke 3 gives 0 and 15 percent, so the brightest spoke moves on by one
        // with each step.
        c.setAlphaF(color.alphaF() * float(0.15 + 0.85 * ((i - phase + 12) % 12) / 11.0));
        pen.setColor(c);
        painter.setPen(pen);
        const double angle = i * M_PI / 6;
        const QPointF dir(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + dir * radius * 0.45, centre + dir * radius * 0.9);
    }
    painter.restore();
}

} // namespace ostrel

#include "moc_DelayedProgressView.cpp"
