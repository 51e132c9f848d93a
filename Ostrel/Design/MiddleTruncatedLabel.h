#pragma once

#include <QtWidgets/QLabel>

namespace ostrel {

// A plain text on at most `maxLines` lines, broken at word boundaries (or anywhere in a long
// word) and cut in the middle when it does not fit, so that a file name keeps its start and its
// extension. Assistive technology reads the whole text.
class MiddleTruncatedLabel : public QLabel {
public:
    explicit MiddleTruncatedLabel(int maxLines, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

    // The lines `text` takes in `width` with `font`, or an empty list when it needs more than
    // `maxLines`.
    static QStringList fit(const QString &text, const QFont &font, double width, int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    int m_maxLines;
    QString m_full;
};

} // namespace ostrel
