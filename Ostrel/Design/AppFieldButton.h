#pragma once

// A button that shows a value and reads like an input field: the field chrome (input surface,
// resting or hover outline, radius 7, 10 by 6 padding) over the inline action's hover and press
// fill, the value on one line and a small symbol at the trailing end.

#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/FieldChrome.h"

#include <QtWidgets/QPushButton>

namespace ostrel {

class AppFieldButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kSymbolSide = 11;
    static constexpr double kCornerRadius = 7;
    static constexpr int kSymbolSpacing = 4;

    explicit AppFieldButton(const QString &symbol, QWidget *parent = nullptr);

    FieldChromeSpec chromeSpec() const;
    ButtonSpec inlineSpec() const;
    // Where the value text and the symbol are drawn.
    QRect textRect() const;
    QRect symbolRect() const;
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_hovered = false;
};

} // namespace ostrel
