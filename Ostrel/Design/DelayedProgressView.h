#pragma once

#include "Ostrel/Design/DynamicColor.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>
#include <chrono>

namespace ostrel {

// A spinner that stays invisible for a grace period after it is shown, so work that ends within it
// never flashes a spinner. Laid out from the first frame: showing it moves nothing.
// `appearanceAware` draws the small neutral indicator of controls (label colour); otherwise the
// spinner is tinted with the accent colour.
class DelayedProgressView : public QWidget {
    Q_OBJECT
public:
    explicit DelayedProgressView(std::chrono::milliseconds grace = std::chrono::milliseconds(0), bool appearanceAware = true,
                                 QWidget *parent = nullptr);

    bool visibleNow() const { return m_visible; }
    std::chrono::milliseconds grace() const { return m_grace; }
    QSize sizeHint() const override { return {16, 16}; }

    // One frame of the spinner: twelve spokes fading around the circle.
    static void paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, int phase);
    // The colour the spinner draws with in an appearance.
    QColor tint() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::chrono::milliseconds m_grace;
    bool m_appearanceAware;
    bool m_visible = false;
    int m_phase = 0;
    QTimer m_graceTimer;
    QTimer m_animation;
};

} // namespace ostrel
