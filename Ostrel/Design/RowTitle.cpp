/*
 * Turns a plain text editor into a list row's title that is edited in place and can be dragged to
 * reorder. Gaining focus starts an edit; keys, focus loss or hiding finish it through end(), which
 * asks resolveRowEdit() for the outcome, updates the editor and passes the outcome to onEnd.
 * m_text holds the row's title, the editor the text being typed, and they may differ during an
 * edit. Outside editing, a left press is held back until movement makes it a drag or release makes
 * it a click. The caret is drawn and blinked here.
 */
#include "Ostrel/Design/RowTitle.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <cmath>

namespace ostrel {

RowTitle::RowTitle(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    // A click starts editing on release (a press may become a reorder drag), so a press never
    // takes the focus by itself.
    setFocusPolicy(Qt::TabFocus);
    setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)));
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy says so; without this flag a
    // wrapped title would not get its extra lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &RowTitle::recolour);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &RowTitle::recolour);
    // Width 0 switches off the built-in caret; paintEvent() draws its own, toggled by the timer
    // below.
    setCursorWidth(0);
    m_caretBlink.callOnTimeout(this, [this] {
        m_caretOn = !m_caretOn;
        viewport()->update();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &RowTitle::restartCaret);
    recolour();
}

void RowTitle::setTitle(const QString &text)
{
    m_text = text;
    // During an edit only m_text changes, and a later revert shows that newer value. The
    // comparison avoids a needless setPlainText(), which would reset the cursor and the undo
    // history.
    if (!m_editing && toPlainText() != text)
        setPlainText(text);
}

void RowTitle::setDone(bool done)
{
    m_done = done;
    recolour();
}

void RowTitle::recolour()
{
    const Appearance a = AppearanceMonitor::shared().current();
    QPalette p = palette();
    const QColor ground = SystemColors::color(SystemColor::textBackground, a);
    p.setColor(QPalette::Text, compositeOver(m_done ? SystemAppearance::secondaryLabel().resolve(a)
                                                    : SystemColors::color(SystemColor::label, a), ground));
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->update();
}

void RowTitle::restartCaret()
{
    m_caretOn = true;
    // The flash time covers one full on and off cycle, so each phase lasts half: 1000 ms gives
    // 500. Below 2 the half would be 0, so the timer stops and the caret stays lit.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash >= 2)
        m_caretBlink.start(flash / 2);
    else
        m_caretBlink.stop();
    viewport()->update();
}

void RowTitle::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus() || !m_caretOn || isReadOnly())
        return;
    // The editor draws no insertion point of its own (width 0): this one is the accent pair's
    // colour, with no high-contrast replacement.
    const QRect at = cursorRect();
    QPainter painter(viewport());
    painter.fillRect(QRect(at.x(), at.y(), kCaretWidth, at.height()),
                     AppPrimaryColor::shared().pairColor().resolve(AppearanceMonitor::shared().current()));
}

int RowTitle::heightForWidth(int width) const
{
    // Measured in a scratch document, so trying out a width does not disturb the layout of the
    // live one.
    QTextDocument doc;
    doc.setDefaultFont(font());
    doc.setDocumentMargin(0);
    // An empty title measures as one line.
    doc.setPlainText(toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText());
    doc.setTextWidth(width);
    // A laid-out height of 17.4 becomes 18 + 2 = 20; rounding up keeps the last line from being
    // cut.
    return int(std::ceil(doc.size().height())) + 2;
}

QSize RowTitle::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return QSize(w, heightForWidth(w));
}

void RowTitle::keyPressEvent(QKeyEvent *event)
{
    // Modifiers are not looked at for Return and Enter, so even with Shift they end the edit
    // rather than insert a line break.
    switch (event->key()) {
    case Qt::Key_Escape:
        end(RowEditEnd::escape);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        end(RowEditEnd::commitAndContinue);
        return;
    case Qt::Key_Tab:
        if (m_done) {
            // Not consumed: it goes on to the row around the title.
            event->ignore();
            return;
        }
        // The edit ends first, so onEnd has received the outcome before onIndent may move the row;
        // Shift-Tab keeps the same order.
        end(RowEditEnd::indent);
        if (onIndent)
            onIndent();
        return;
    case Qt::Key_Backtab:
        if (m_done) {
            event->ignore();
            return;
        }
        end(RowEditEnd::outdent);
        if (onOutdent)
            onOutdent();
        return;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void RowTitle::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    restartCaret();
    if (!m_editing) {
        m_editing = true;
        if (onEditingChanged)
            onEditingChanged(true);
    }
}

void RowTitle::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_caretBlink.stop();
    // clearFocus() inside end() leads back here; the flags stop it from ending the edit a second
    // time with focusLost.
    if (m_editing && !m_ending)
        end(RowEditEnd::focusLost);
}

void RowTitle::end(RowEditEnd cause)
{
    if (!m_editing)
        return;
    m_ending = true;
    // Cleared before any callback, so a nested end() returns at once and setTitle() may write to
    // the editor again.
    m_editing = false;
    // Resolved before the editor is touched, because it needs the typed text next to the old
    // title.
    const RowEditOutcome outcome = resolveRowEdit(cause, toPlainText(), m_text, m_done);
    if (onEditingChanged)
        onEditingChanged(false);
    // The outcomes not named here leave the editor's text as it stands. m_text is not changed by a
    // commit; a new title arrives through setTitle().
    if (outcome.kind == RowEditOutcome::Kind::commit || outcome.kind == RowEditOutcome::Kind::commitAndAddSibling)
        setPlainText(outcome.title);
    else if (outcome.kind == RowEditOutcome::Kind::revert)
        setPlainText(m_text);
    if (hasFocus())
        clearFocus();
    m_ending = false;
    // Called last, with the focus gone and both flags cleared, so the handler can start a new edit
    // through requestFocus().
    if (onEnd)
        onEnd(outcome);
}

void RowTitle::requestFocus()
{
    // Repeated requests share the one already pending, and a title being edited needs none.
    if (m_editing || m_focusPending)
        return;
    m_focusPending = true;
    attemptFocus(20);
}

void RowTitle::attemptFocus(int retries)
{
    QPointer<RowTitle> self(this);
    QTimer::singleShot(0, this, [self, retries] {
        if (!self)
            return;
        // Each try waits for the next turn of the event loop. Counting from 20 down to 0 gives 21
        // tries; after the last one the request is dropped without onFocusHandled.
        if (!self->window() || !self->isVisible()) {
            if (retries == 0)
                self->m_focusPending = false;
            else
                self->attemptFocus(retries - 1);
            return;
        }
        self->m_focusPending = false;
        // A click may have started the edit in the meantime; the request still counts as handled.
        if (!self->m_editing)
            self->setFocus(Qt::OtherFocusReason);
        if (self->onFocusHandled)
            self->onFocusHandled();
    });
}

RowDragUpdate RowTitle::dragUpdate(const QMouseEvent *event) const
{
    RowDragUpdate update;
    // Pressed at (10, 8) and now at (13, 24), the translation is (3, 16); with no press point it
    // is zero.
    update.translation = event->position() - m_pressPoint.value_or(event->position());
    update.screenLocation = event->globalPosition();
    update.contentLocation = event->position();
    return update;
}

void RowTitle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Tested before the press is timed or onMouseDown runs, so a modified click leaves both alone.
    if ((mods & (Qt::ControlModifier | Qt::ShiftModifier)) && onModifiedClick) {
        onModifiedClick();
        event->accept();
        return;
    }
    m_lastMouseDown = uptime();
    if (onMouseDown)
        onMouseDown();
    // Mouse events arrive in viewport coordinates, which here are the title's own (no frame).
    if (!m_editing && event->type() != QEvent::MouseButtonDblClick) {
        if (allowsReorder && !m_done) {
            // The press is kept from the base class, which would otherwise begin a text selection.
            // The point marks a press as pending for the move and release handlers.
            m_pressPoint = event->position();
            event->accept();
            return;
        }
        // No drag to tell apart from a click (a finished item never drags): the press edits.
        setFocus(Qt::MouseFocusReason);
    }
    QPlainTextEdit::mousePressEvent(event);
}

void RowTitle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPoint) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    const QPointF moved = event->position() - *m_pressPoint;
    // A move of (5, 10) is about 11.2 long and still a click; (6, 11) is about 12.5 and starts the
    // drag. Once started, going back under the threshold does not stop it.
    if (!m_reordering && std::hypot(moved.x(), moved.y()) >= kReorderThreshold) {
        m_reordering = true;
        if (onReorderBegin)
            onReorderBegin(m_pressPoint->y());
    }
    if (m_reordering && onReorderChange)
        onReorderChange(dragUpdate(event));
    event->accept();
}

void RowTitle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressPoint) {
        QPlainTextEdit::mouseReleaseEvent(event);
        return;
    }
    if (m_reordering) {
        if (onReorderChange)
            onReorderChange(dragUpdate(event));
        // State is cleared before onReorderEnd, so if the handler hides the row, hideEvent() does
        // not report a cancel as well.
        m_reordering = false;
        m_pressPoint.reset();
        if (onReorderEnd)
            onReorderEnd();
        event->accept();
        return;
    }
    // A plain click: editing starts with the insertion point under the click, unless the press
    // was held a second or more (a drag that never moved is no request to edit).
    m_pressPoint.reset();
    event->accept();
    // A press at 5.0 s released at 5.9 s edits, at 6.0 s it does not. If an edit began in between,
    // the click still places the cursor.
    if (!m_editing && uptime() - m_lastMouseDown >= kClickEditWindow)
        return;
    // Focus first: focusInEvent() opens the edit, then the cursor goes to the clicked character.
    setFocus(Qt::MouseFocusReason);
    setTextCursor(cursorForPosition(event->position().toPoint()));
}

void RowTitle::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_editing) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    // An ignored event travels on to the parent widget.
    event->ignore();
}

void RowTitle::hideEvent(QHideEvent *event)
{
    QPlainTextEdit::hideEvent(event);
    m_pressPoint.reset();
    // A drag cut off by hiding ends with onReorderCancel instead of onReorderEnd, so the two never
    // both follow one drag.
    if (m_reordering) {
        m_reordering = false;
        if (onReorderCancel)
            onReorderCancel();
    }
    // The row leaving the screen ends the edit with its own cause: a blank draft is kept, not
    // discarded. A minimised window (a spontaneous hide) is no teardown.
    if (m_editing && !event->spontaneous())
        end(RowEditEnd::teardown);
}

QImage renderAppearanceImage(const QString &title, const Appearance &appearance, int width, int height)
{
    // A size of zero would make a null image that cannot be painted on, hence at least 1 by 1.
    QImage image(QSize(std::max(width, 1), std::max(height, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(0, 0, width, height), 9, 9);
    painter.fillPath(plate, SystemColors::color(SystemColor::textBackground, appearance));
    // Leaves 18 on either side: width 100 gives 64 for text. The box below is one line high and
    // centred, so a line of 18 in height 40 starts at y = 11.
    const double textWidth = std::max(width - 36, 0);
    if (textWidth > 0) {
        const QFont font = Typography::font(14.5, QFont::Medium);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(SystemColors::color(SystemColor::label, appearance));
        const double lineHeight = metrics.ascent() + metrics.descent();
        const QRectF box(18, (height - lineHeight) / 2, textWidth, lineHeight);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(title, Qt::ElideRight, textWidth));
    }
    return image;
}

} // namespace ostrel

#include "moc_RowTitle.cpp"
