#pragma once

// The task column's title. It gives way to the column's width: a long list name ends in an
// ellipsis rather than widening the page.

#include <QtWidgets/QLabel>

namespace ostrel {

class ColumnTitle : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ostrel
