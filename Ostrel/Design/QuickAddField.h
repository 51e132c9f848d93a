#pragma once

// The quick-add input in which a task is typed: one scrolling line, or (`setWraps`) a paragraph
// that wraps onto as many lines as its width needs. The words the parser recognised are painted
// as accent tokens, pasted line breaks turn into spaces, and Backspace withdraws a recognised
// date phrase before it deletes. Return, Tab and Escape reach the owner as signals.
// QuickAddChipView is the capsule that shows one recognised value with a remove button.

#include "Ostrel/Design/AccentCaretTextEdit.h"
#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QPlainTextEdit>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QTimer;

namespace ostrel {

class QuickAddField : public AccentCaretTextEdit {
    Q_OBJECT
public:
    enum class DateHit { none, atEnd, afterSpace };
    // Where the caret stands against the recognised date phrases (UTF-16 positions).
    static DateHit dateHit(int caret, int selectionLength, const std::vector<QuickAddParser::Range> &ranges, const QString &text);
    // Every line-break code unit becomes one space.
    static QString withoutLineBreaks(const QString &text);

    explicit QuickAddField(const QString &placeholder, QWidget *parent = nullptr);

    // A wrapping field is as tall as its lines at the width it is given; a one-line field scrolls
    // sideways under the caret.
    void setWraps(bool wraps);
    bool wraps() const { return m_wraps; }
    // The least height of a wrapping field (its one line within the owner's row).
    void setLeastHeight(int height);

    QString text() const { return toPlainText(); }
    // A different text puts the caret at its end; the same text leaves caret and selection alone.
    void setText(const QString &text);
    int cursorPosition() const { return textCursor().position(); }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return textCursor().hasSelection(); }
    QString selectedText() const { return textCursor().selectedText(); }

    void setTokenRanges(std::vector<QuickAddParser::Range> ranges);
    void setDateTokenRanges(std::vector<QuickAddParser::Range> ranges) { m_dateRanges = std::move(ranges); }
    // Whether Backspace into a date phrase withdraws it (the owner handles rejectParsedDate).
    void setRejectsParsedDates(bool rejects) { m_rejectsDates = rejects; }
    void setHandlesTab(bool handles) { m_handlesTab = handles; }
    void setHandlesEscape(bool handles) { m_handlesEscape = handles; }
    // A one-shot focus request, performed on the next turn of the event loop.
    void requestFocus();

    // A wrapping field holds the height of its lines at its own width (a fixed height, set again
    // as the text or the width changes), so that it shrinks as well as grows in any layout.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();
    void tabbed();
    void cancelled();
    void rejectParsedDate();
    // Every change of the text, typed or set.
    void lineChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void contentChanged();
    void applyAppearance();
    void paintTokens();
    void placeLine();
    void fitHeight();
    int lineHeight() const;

    std::vector<QuickAddParser::Range> m_tokens;
    std::vector<QuickAddParser::Range> m_dateRanges;
    bool m_wraps = false;
    bool m_rejectsDates = false;
    bool m_handlesTab = false;
    bool m_handlesEscape = false;
    bool m_rewriting = false;
    int m_leastHeight = 0;
};

// A recognised value beside the field: icon, label, an optional action and a remove button that
// keeps the words as plain text.
class QuickAddChipView : public QFrame {
    Q_OBJECT
public:
    QuickAddChipView(const QString &icon, const std::optional<QColor> &iconColor, const QString &label, bool actionable,
                 QWidget *parent = nullptr);

Q_SIGNALS:
    void activated();
    void removed();

protected:
    // The design system's chip chrome, painted for the appearance on screen.
    void paintEvent(QPaintEvent *event) override;

private:
    void tint();

    QString m_icon;
    std::optional<QColor> m_iconColor;
    QLabel *m_glyph = nullptr;
};

} // namespace ostrel
