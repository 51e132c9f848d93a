/*
 * Does the line breaking itself and hands QLabel only finished lines, joined with line breaks. A
 * new text, a resize and a font change all lead to refit, which tries the whole text first and
 * then ever shorter cuts of it. The whole text stays in m_full, so a cut is undone as soon as
 * there is room again.
 */
#include "Ostrel/Design/MiddleTruncatedLabel.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QTextLayout>
#include <cmath>

namespace ostrel {

MiddleTruncatedLabel::MiddleTruncatedLabel(int maxLines, QWidget *parent) : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets a layout make the label narrower than its size hint; the text is then cut to
    // the width given.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleTruncatedLabel::setFullText(const QString &text)
{
    if (text == m_full)
        return;
    m_full = text;
    setAccessibleName(text);
    refit();
    updateGeometry();
}

QStringList MiddleTruncatedLabel::fit(const QString &text, const QFont &font, double width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        // One line too many already settles the answer, so a long text is not laid out to its end.
        if (lines.size() > maxLines)
            break;
    }
    layout.endLayout();
    if (lines.size() > maxLines)
        return {};
    return lines;
}

void MiddleTruncatedLabel::refit()
{
    const double width = std::max(1, contentsRect().width());
    QStringList lines = fit(m_full, font(), width, m_maxLines);
    // Keep as much of both ends as fits, the start getting the odd character.
    for (qsizetype keep = m_full.size() - 1; lines.isEmpty() && keep >= 0; --keep) {
        // For "report.txt", keep starts at 9: head is 5 and the tail 4, giving "repor….txt".
        const qsizetype head = (keep + 1) / 2;
        lines = fit(m_full.left(head) + QChar(0x2026) + m_full.right(keep - head), font(), width, m_maxLines);
    }
    QLabel::setText(lines.join(QLatin1Char('\n')));
}

QSize MiddleTruncatedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The height follows the lines now shown, while the width below is that of the whole text on
    // one line.
    const int height = int(std::ceil(metrics.lineSpacing() * std::max<qsizetype>(1, QLabel::text().count(QLatin1Char('\n')) + 1)));
    const QMargins m = contentsMargins();
    return {int(std::ceil(metrics.horizontalAdvance(m_full))) + 1 + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize MiddleTruncatedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MiddleTruncatedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const QString before = QLabel::text();
    refit();
    // Only a new line count changes the hinted height, so other resizes spare the layout another
    // pass.
    if (QLabel::text().count(QLatin1Char('\n')) != before.count(QLatin1Char('\n')))
        updateGeometry();
}

void MiddleTruncatedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refit();
}

} // namespace ostrel
