#include "Ostrel/Tasks/SectionHeaderButton.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
// Above and below the text, as the one-line button has.
constexpr double kVerticalRoom = 6;
} // namespace

SectionHeaderButton::SectionHeaderButton(QWidget *parent) : StyledButton(parent)
{
    setLook(InlineActionStyle{6, false});
    m_titleInset = 0;
    m_fixedHeight = std::ceil(QFontMetricsF(m_titleFont).height()) + kVerticalRoom;
}

double SectionHeaderButton::lineHeight() const { return QFontMetricsF(m_titleFont).lineSpacing(); }

QStringList SectionHeaderButton::linesFor(double width) const
{
    const QString title = this->title();
    const QFontMetricsF metrics(m_titleFont);
    if (title.isEmpty() || metrics.horizontalAdvance(title) <= width)
        return {title};
    QStringList lines;
    QTextLayout layout(title, m_titleFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize SectionHeaderButton::sizeForWidth(int width) const
{
    const QSize oneLine = sizeHint();
    if (width >= oneLine.width())
        return oneLine;
    const QFontMetricsF metrics(m_titleFont);
    double widestWord = 0;
    for (const QString &word : title().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
    const double room = std::max(double(width), std::ceil(widestWord));
    const QStringList lines = linesFor(room);
    double shown = 0;
    for (const QString &line : lines)
        shown = std::max(shown, metrics.horizontalAdvance(line));
    const double height = std::max(double(oneLine.height()), lines.size() * lineHeight() + kVerticalRoom);
    return QSize(int(std::ceil(std::min(room, shown))), int(std::ceil(height)));
}

QStringList SectionHeaderButton::shownLines() const
{
    // A hair of rounding in the width given must not wrap the one line it was measured for.
    return linesFor(width() + 0.5);
}

void SectionHeaderButton::paintEvent(QPaintEvent *event)
{
    const QStringList lines = shownLines();
    if (lines.size() <= 1) {
        StyledButton::paintEvent(event);
        return;
    }
    const ButtonSpec spec = currentSpec();
    QPainter painter(this);
    const QRectF bounds(rect());
    paintChrome(painter, spec);
    painter.setOpacity(spec.opacity * spec.labelOpacity);
    painter.setFont(m_titleFont);
    painter.setPen(labelColor(spec).value_or(Qt::black));
    const double line = lineHeight();
    double top = bounds.center().y() - lines.size() * line / 2;
    for (const QString &text : lines) {
        painter.drawText(QRectF(0, top, bounds.width(), line), Qt::AlignVCenter | Qt::AlignLeft, text);
        top += line;
    }
}

} // namespace ostrel
