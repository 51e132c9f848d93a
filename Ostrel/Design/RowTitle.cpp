#include "Ostrel/Design/RowTitle.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextDocument>
#include <cmath>

namespace ostrel {

RowTitle::RowTitle(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)));
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &RowTitle::recolour);
    recolour();
}

void RowTitle::setTitle(const QString &text)
{
    m_text = text;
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
    // The insertion point takes the accent colour.
    setCursorWidth(2);
}

int RowTitle::heightForWidth(int width) const
{
    QTextDocument doc;
    doc.setDefaultFont(font());
    doc.setDocumentMargin(0);
    // An empty title measures as one line.
    doc.setPlainText(toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText());
    doc.setTextWidth(width);
    return int(std::ceil(doc.size().height())) + 2;
}

QSize RowTitle::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return QSize(w, heightForWidth(w));
}

void RowTitle::keyPressEvent(QKeyEvent *event)
{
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
    if (!m_editing) {
        m_editing = true;
        if (onEditingChanged)
            onEditingChanged(true);
    }
}

void RowTitle::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_editing && !m_ending)
        end(RowEditEnd::focusLost);
}

void RowTitle::end(RowEditEnd cause)
{
    if (!m_editing)
        return;
    m_ending = true;
    m_editing = false;
    const RowEditOutcome outcome = resolveRowEdit(cause, toPlainText(), m_text, m_done);
    if (onEditingChanged)
        onEditingChanged(false);
    if (outcome.kind == RowEditOutcome::Kind::commit || outcome.kind == RowEditOutcome::Kind::commitAndAddSibling)
        setPlainText(outcome.title);
    else if (outcome.kind == RowEditOutcome::Kind::revert)
        setPlainText(m_text);
    if (hasFocus())
        clearFocus();
    m_ending = false;
    if (onEnd)
        onEnd(outcome);
}

void RowTitle::requestFocus()
{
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
        if (!self->window() || !self->isVisible()) {
            if (retries == 0)
                self->m_focusPending = false;
            else
                self->attemptFocus(retries - 1);
            return;
        }
        self->m_focusPending = false;
        if (!self->m_editing)
            self->setFocus(Qt::OtherFocusReason);
        if (self->onFocusHandled)
            self->onFocusHandled();
    });
}

} // namespace ostrel
