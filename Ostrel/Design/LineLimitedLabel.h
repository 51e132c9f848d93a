#pragma once

// A wrapping label that shows at most a given number of lines: what would follow goes on the
// last line, cut with an ellipsis. Its text stays whole for assistive technology and its tooltip.

#include <QtWidgets/QLabel>

namespace ostrel {

class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    LineLimitedLabel(const QString &text, int maximumLines, QWidget *parent = nullptr);

    int maximumLines() const { return m_maximumLines; }
    // The lines drawn at the label's present width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesAt(int width) const;

    int m_maximumLines;
};

} // namespace ostrel
