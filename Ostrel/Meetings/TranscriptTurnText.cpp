/*
 * Lays a text out in wrapped lines and translates between offsets into that text and points on the
 * page. The constructor does the shaping and fills two lists, paragraphs and lines, which the
 * const methods then read without changing. Vertical questions are answered from the line list,
 * horizontal ones by the paragraph's QTextLayout, whose own offsets start at zero and so are
 * shifted by the paragraph's offset. Drawing uses the same layouts, so caret, hit tests and
 * painted words agree.
 */
#include "Ostrel/Meetings/TranscriptTurnText.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace ostrel {

TranscriptTurnText::TranscriptTurnText(const QString &text, const QFont &font, int width, int lineSpacing) : m_text(text)
{
    // For "ab\ncd" the paragraphs start at 0 and 3: the extra one added per paragraph stands for
    // the '\n' that split() took out.
    int offset = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        Paragraph paragraph;
        paragraph.offset = offset;
        paragraph.layout = std::make_unique<QTextLayout>(paragraphs[p], font);
        QTextOption options;
        options.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        paragraph.layout->setTextOption(options);
        paragraph.layout->beginLayout();
        int index = 0;
        // An empty paragraph still yields one line, so a blank line keeps its height and can hold
        // the caret.
        for (QTextLine line = paragraph.layout->createLine(); line.isValid(); line = paragraph.layout->createLine()) {
            line.setLineWidth(std::max(1, width));
            if (m_height > 0)
                m_height += lineSpacing;
            line.setPosition(QPointF(0, m_height));
            const int lineHeight = int(std::ceil(line.height()));
            Line placed;
            placed.paragraph = int(p);
            placed.lineInParagraph = index++;
            placed.start = offset + line.textStart();
            placed.end = offset + line.textStart() + line.textLength();
            placed.rect = QRectF(0, m_height, line.naturalTextWidth(), lineHeight);
            m_lines.push_back(placed);
            m_height += lineHeight;
        }
        paragraph.layout->endLayout();
        offset += int(paragraphs[p].size()) + 1;
        m_paragraphs.push_back(std::move(paragraph));
    }
}

TranscriptTurnText::~TranscriptTurnText() = default;

int TranscriptTurnText::clamp(int position) const
{
    return std::clamp(position, 0, int(m_text.size()));
}

// The last line starting at or before `position`. Where a line wraps, its end equals the next
// line's start, so that position belongs to the lower line.
int TranscriptTurnText::lineOf(int position) const
{
    int found = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].start <= position)
            found = int(i);
    return found;
}

int TranscriptTurnText::positionOnLine(const Line &line, double x) const
{
    const Paragraph &paragraph = m_paragraphs[std::size_t(line.paragraph)];
    const QTextLine shown = paragraph.layout->lineAt(line.lineInParagraph);
    int at = paragraph.offset + shown.xToCursor(x);
    // A wrapped line's last position is the next line's first: stay before its trailing space.
    const bool wraps = line.lineInParagraph + 1 < paragraph.layout->lineCount();
    // With a line covering 0 to 6 and the next starting at 6, a point far to the right gives 5;
    // returning 6 would put the caret on the line below.
    if (wraps && at >= line.end && line.end > line.start)
        at = line.end - 1;
    return clamp(at);
}

// A point above the text falls to the first line, one below it to the last.
int TranscriptTurnText::positionAt(QPointF at) const
{
    if (m_lines.empty())
        return 0;
    // Each line takes the points down to the next line's top.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (at.y() >= m_lines[i].rect.top())
            chosen = i;
    return positionOnLine(m_lines[chosen], at.x());
}

bool TranscriptTurnText::isOnText(QPointF at) const
{
    // A few points to either side of a line's words still count: a drag is often begun just
    // before the first letter or just after the last.
    constexpr double kSlack = 8;
    // A blank line has no width and is skipped, since the slack alone would make it 16 wide. The
    // spacing between lines belongs to no rectangle here.
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line &line) {
        return line.rect.width() > 0 && line.rect.adjusted(-kSlack, 0, kSlack, 0).contains(at);
    });
}

QRectF TranscriptTurnText::caretRect(int position) const
{
    if (m_lines.empty())
        return {};
    position = clamp(position);
    const Line &line = m_lines[std::size_t(lineOf(position))];
    const Paragraph &paragraph = m_paragraphs[std::size_t(line.paragraph)];
    const double x = paragraph.layout->lineAt(line.lineInParagraph).cursorToX(position - paragraph.offset);
    return QRectF(x, line.rect.top(), 1, line.rect.height());
}

// Paragraph ranges include their end yet never overlap, because the '\n' lies between them. From a
// paragraph's end the step crosses that '\n', in "ab\ncd" from 2 to 3, which the layout cannot do
// as it knows one paragraph.
int TranscriptTurnText::nextPosition(int position, bool words) const
{
    position = clamp(position);
    for (const Paragraph &paragraph : m_paragraphs) {
        const int length = int(paragraph.layout->text().size());
        if (position < paragraph.offset || position > paragraph.offset + length)
            continue;
        if (position == paragraph.offset + length)
            return clamp(position + 1);
        return paragraph.offset + paragraph.layout->nextCursorPosition(position - paragraph.offset, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    }
    return position;
}

int TranscriptTurnText::previousPosition(int position, bool words) const
{
    position = clamp(position);
    for (const Paragraph &paragraph : m_paragraphs) {
        const int length = int(paragraph.layout->text().size());
        if (position < paragraph.offset || position > paragraph.offset + length)
            continue;
        // The mirror of nextPosition(): a paragraph's start steps back over the '\n', and clamp()
        // holds the text's start at 0.
        if (position == paragraph.offset)
            return clamp(position - 1);
        return paragraph.offset
               + paragraph.layout->previousCursorPosition(position - paragraph.offset, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    }
    return position;
}

int TranscriptTurnText::lineStart(int position) const
{
    return m_lines.empty() ? 0 : m_lines[std::size_t(lineOf(clamp(position)))].start;
}

int TranscriptTurnText::lineEnd(int position) const
{
    if (m_lines.empty())
        return 0;
    const Line &line = m_lines[std::size_t(lineOf(clamp(position)))];
    // Asking just right of the words lets positionOnLine() apply its wrap rule, so the result
    // stays on this line.
    return positionOnLine(line, line.rect.right() + 1);
}

int TranscriptTurnText::positionAbove(int position) const
{
    const int line = lineOf(clamp(position));
    if (line == 0)
        return 0;
    // The x is read from `position` on each call; no column is remembered between moves.
    return positionOnLine(m_lines[std::size_t(line - 1)], caretRect(position).left());
}

int TranscriptTurnText::positionBelow(int position) const
{
    const int line = lineOf(clamp(position));
    if (line + 1 >= int(m_lines.size()))
        return int(m_text.size());
    return positionOnLine(m_lines[std::size_t(line + 1)], caretRect(position).left());
}

// In "hello world", 5 ends a word without starting one, so the search steps back and gives 0 to 5,
// while 6 starts one and gives 6 to 11. The finder answers -1 when no boundary is left, which
// becomes the text's start or end.
std::pair<int, int> TranscriptTurnText::wordAt(int position) const
{
    position = clamp(position);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(position);
    int start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem) ? position : int(words.toPreviousBoundary());
    words.setPosition(std::max(0, start));
    int end = int(words.toNextBoundary());
    if (start < 0)
        start = 0;
    if (end < 0)
        end = int(m_text.size());
    return {start, end};
}

void TranscriptTurnText::draw(QPainter &painter, QPointF origin, const Selection &selection) const
{
    const int from = std::min(selection.start, selection.end);
    const int to = std::max(selection.start, selection.end);
    for (const Paragraph &paragraph : m_paragraphs) {
        QList<QTextLayout::FormatRange> ranges;
        const int length = int(paragraph.layout->text().size());
        // The selection is cut to the paragraph and made local to it: 1 to 4 in "ab\ncd" colours 1
        // to 2 of the first and 0 to 1 of the second.
        const int start = std::max(from, paragraph.offset) - paragraph.offset;
        const int end = std::min(to, paragraph.offset + length) - paragraph.offset;
        if (to > from && end > start) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = end - start;
            range.format.setBackground(selection.background);
            range.format.setForeground(selection.foreground);
            ranges << range;
        }
        // One origin serves the paragraphs alike, because their lines were positioned in the whole
        // text's coordinates.
        paragraph.layout->draw(&painter, origin, ranges);
    }
}

} // namespace ostrel
