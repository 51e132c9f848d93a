#pragma once

#include <QtWidgets/QLabel>

namespace ostrel {

// A one-line label whose digits keep equal widths (Typography::drawTabular), so a figure that
// changes does not shift its line; sized to its text, placed by its horizontal alignment and
// centred vertically, in the palette's window text colour.
class TabularDigitsLabel : public QLabel {
public:
    TabularDigitsLabel(const QString &text, Qt::Alignment horizontal, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Alignment m_horizontal;
};

} // namespace ostrel
