#pragma once

// A quote chip under an answer: who spoke and when, as a small pill tinted with the accent colour
// (or bare, undecorated). A button: a click, Space or Return opens the quote's card.

#include <QtWidgets/QAbstractButton>

namespace ostrel {

class MeetingQuotePill : public QAbstractButton {
    Q_OBJECT
public:
    MeetingQuotePill(const QString &label, bool decorated, QWidget *parent = nullptr);

    bool decorated() const { return m_decorated; }
    // The pill's fill in the widget's appearance; transparent when undecorated.
    QColor fillColor() const;
    // Text padding: 7 left and right, 5 above and below when decorated, none otherwise.
    QMargins padding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kCornerRadius = 6;
    static constexpr double kFillOpacity = 0.08;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_decorated;
};

} // namespace ostrel
