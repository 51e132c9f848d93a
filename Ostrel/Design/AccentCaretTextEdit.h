#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QPlainTextEdit>

class QTimer;

namespace ostrel {

// A plain text view whose insertion point is drawn in the accent of the appearance on screen and
// blinks at the desktop's rate: the view's own insertion point would take the text's colour.
class AccentCaretTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit AccentCaretTextEdit(QWidget *parent = nullptr);
    QColor caretColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Shows the insertion point at once and starts its blink again (after a move or a key).
    void restartBlink();

private:
    QTimer *m_blink = nullptr;
    bool m_caretShown = false;
};

} // namespace ostrel
