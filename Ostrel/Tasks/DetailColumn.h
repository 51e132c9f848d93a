#pragma once

// The tasks page's right-hand column (the open task's detail, or the summary of picked rows):
// never narrower than its content, nor than the least width it is given.

#include <QtWidgets/QStackedWidget>

namespace ostrel {

class DetailColumn : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;
    void setLeastWidth(int width);
    QSize minimumSizeHint() const override;

private:
    int m_leastWidth = 0;
};

} // namespace ostrel
