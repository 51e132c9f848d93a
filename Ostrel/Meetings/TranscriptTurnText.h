#pragma once

// A transcript turn's words laid out as its row paints them: line breaks of the text start new
// paragraphs, lines wrap at the width and stand `lineSpacing` apart. Positions are offsets into
// the text (paragraphs joined by '\n'), as the row's selection and its accessible text count them.

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace ostrel {

class TranscriptTurnText {
public:
    TranscriptTurnText(const QString &text, const QFont &font, int width, int lineSpacing);
    TranscriptTurnText(const TranscriptTurnText &) = delete;
    TranscriptTurnText &operator=(const TranscriptTurnText &) = delete;
    ~TranscriptTurnText();

    const QString &text() const { return m_text; }
    int height() const { return m_height; }

    // The position nearest to `at` (in the text's own coordinates).
    int positionAt(QPointF at) const;
    // Whether `at` lies on a line's words (not in the empty space after them).
    bool isOnText(QPointF at) const;
    // The caret's rectangle at `position`, one pixel wide.
    QRectF caretRect(int position) const;
    // Moves by one character or one word (`words`), forwards or backwards.
    int nextPosition(int position, bool words) const;
    int previousPosition(int position, bool words) const;
    int lineStart(int position) const;
    int lineEnd(int position) const;
    // The position on the line above or below at the caret's x; the text's start or end past the
    // first or last line.
    int positionAbove(int position) const;
    int positionBelow(int position) const;
    // The word around `position` (at its start or end), as start and end.
    std::pair<int, int> wordAt(int position) const;

    struct Selection {
        int start = 0;
        int end = 0;
        QColor background;
        QColor foreground;
    };
    // Draws the text at `origin` in the painter's pen, the selection (when not empty) over its own
    // background.
    void draw(QPainter &painter, QPointF origin, const Selection &selection) const;

private:
    struct Paragraph {
        int offset = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    struct Line {
        int paragraph = 0;
        int lineInParagraph = 0;
        int start = 0; // in the whole text
        int end = 0;   // after its last character (before a wrap or '\n')
        QRectF rect;   // in the text's coordinates, its spacing below counted to it
    };
    int lineOf(int position) const;
    int clamp(int position) const;
    int positionOnLine(const Line &line, double x) const;

    QString m_text;
    int m_height = 0;
    std::vector<Paragraph> m_paragraphs;
    std::vector<Line> m_lines;
};

} // namespace ostrel
