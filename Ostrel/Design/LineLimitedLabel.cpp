/*
 * Shows plain text wrapped to the label's width and cut to a maximum number of lines. The height
 * and the painting of cut text both take their lines from linesAt(), which leaves the fitting to
 * ListCardDelegate::fittedLines, so the space reserved matches what is drawn.
 */
#include "Ostrel/Design/LineLimitedLabel.h"

#include "Ostrel/Design/ListCardDelegate.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cmath>

namespace ostrel {

// A limit of zero or less becomes one line.
LineLimitedLabel::LineLimitedLabel(const QString &text, int maximumLines, QWidget *parent)
    : QLabel(text, parent), m_maximumLines(std::max(1, maximumLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy = sizePolicy();
    // Layouts consult heightForWidth() when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList LineLimitedLabel::linesAt(int width) const
{
    const QMargins margins = contentsMargins();
    return ListCardDelegate::fittedLines(text(), font(), width - margins.left() - margins.right(), m_maximumLines);
}

QStringList LineLimitedLabel::shownLines() const
{
    return linesAt(width());
}

int LineLimitedLabel::heightForWidth(int width) const
{
    // Counts at least one line, so a label without text keeps its height. At a line spacing of
    // 15.5, three lines take 46.5, rounded up to 47, plus the margins.
    const qsizetype lines = std::max<qsizetype>(1, linesAt(width).size());
    const QMargins margins = contentsMargins();
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * double(lines))) + margins.top() + margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const
{
    // As wide as the text on one line; the layout's width decides how many lines it takes.
    const QMargins margins = contentsMargins();
    // The extra pixel leaves slack beyond the rounded-up text width.
    const int wide = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + margins.left() + margins.right() + 1;
    return {wide, heightForWidth(wide)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    return {int(std::ceil(metrics.averageCharWidth() * 4)) + margins.left() + margins.right(),
            int(std::ceil(metrics.lineSpacing())) + margins.top() + margins.bottom()};
}

void LineLimitedLabel::paintEvent(QPaintEvent *event)
{
    // Text that fits is the plain label's, with its selection; only a cut text is drawn here.
    const QMargins margins = contentsMargins();
    // Asks QLabel for the height of the whole text; this class's override counts the limited lines
    // and could not reveal a cut.
    if (QLabel::heightForWidth(width()) - margins.top() - margins.bottom()
        <= int(std::ceil(QFontMetricsF(font()).lineSpacing() * double(m_maximumLines)))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const QStringList lines = linesAt(width());
    painter.setFont(font());
    // Becomes right alignment in a right-to-left layout.
    const Qt::Alignment leading = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each top is computed from the index with its fraction kept, so rounding does not add up
        // from line to line.
        const QRectF line(area.left(), area.top() + double(i) * metrics.lineSpacing(), area.width(), metrics.lineSpacing());
        painter.drawText(line, int(leading | Qt::AlignTop | Qt::TextSingleLine), lines.at(i));
    }
}

} // namespace ostrel

#include "moc_LineLimitedLabel.cpp"
