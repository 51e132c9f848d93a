/*
 * Swaps QPlainTextEdit's own caret for a one-pixel bar that paintEvent fills over the finished
 * text. m_caretShown holds the blink phase: the timer flips it, restartBlink sets it and losing
 * focus clears it. Caret moves and focus gains go through restartBlink, while a change of the
 * shared primary colour only repaints the viewport.
 */
#include "Ostrel/Design/AccentCaretTextEdit.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QStyleHints>

namespace ostrel {

AccentCaretTextEdit::AccentCaretTextEdit(QWidget *parent) : QPlainTextEdit(parent), m_blink(new QTimer(this))
{
    setCursorWidth(0);
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers a full on-and-off cycle, so 1000 ms gives a toggle every 500 ms; at
    // zero or less the interval is 0, restartBlink leaves the timer stopped and the caret stays
    // lit.
    m_blink->setInterval(flash > 0 ? flash / 2 : 0);
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        viewport()->update();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &AccentCaretTextEdit::restartBlink);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, viewport(), qOverload<>(&QWidget::update));
}

QColor AccentCaretTextEdit::caretColor() const
{
    return AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
}

void AccentCaretTextEdit::restartBlink()
{
    if (!hasFocus())
        return;
    m_caretShown = true;
    if (m_blink->interval() > 0)
        m_blink->start();
    viewport()->update();
}

void AccentCaretTextEdit::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    restartBlink();
}

void AccentCaretTextEdit::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_blink->stop();
    m_caretShown = false;
    viewport()->update();
}

void AccentCaretTextEdit::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!m_caretShown || !hasFocus() || isReadOnly() || !isEnabled())
        return;
    const QRect at = cursorRect();
    QPainter p(viewport());
    p.fillRect(QRect(at.left(), at.top(), 1, at.height()), caretColor());
}

} // namespace ostrel
