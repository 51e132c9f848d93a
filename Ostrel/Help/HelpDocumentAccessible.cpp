/*
 * Lets assistive technology read the help article's text, caret and selection through Qt's text
 * interface. A factory, registered once, makes the interface when Qt asks for one for the article
 * view. Offsets are document positions and are clamped before a cursor gets them, while selection
 * and caret go through the view's own cursor, so a change made here shows on screen. The factory
 * should be installed before the view's interface is first asked for, since Qt keeps the one it
 * made.
 */
#include "Ostrel/Help/HelpDocumentAccessible.h"

#include "Ostrel/Help/HelpPanel.h"

#include <QtGui/QAccessible>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace ostrel {

namespace {

class HelpDocumentAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The role alone would suggest that the text can be edited; state() corrects that.
    explicit HelpDocumentAccessible(HelpDocumentTextView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result travels as void*: the text interface is the second
        // base and sits at another address than the object itself.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // The selection.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = view()->textCursor();
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    // A text cursor holds one selection, so adding one replaces what was selected.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = view()->textCursor();
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        // textCursor returns a copy, so nothing changes until it is set back. The start becomes
        // the anchor and the end the caret; they may come in reverse, and selection() still
        // reports the lower one first.
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    // The caret.
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = view()->textCursor();
        // Moving without KeepAnchor also drops the selection.
        cursor.setPosition(clamped(position));
        view()->setTextCursor(cursor);
    }

    // The text, as the document counts its characters (a paragraph break is one).
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        QTextCursor cursor(view()->document());
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        // selectedText marks paragraph breaks with a separator character. Each replacement below
        // is one for one, so offsets keep matching: with paragraphs "Tip" and "Note", offsets 2 to
        // 5 give "p", a line feed and "N".
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        text.replace(QChar::Nbsp, QLatin1Char(' '));
        return text;
    }
    // Qt counts the final paragraph break too: "Tip" counts 4 and gives 3, an empty document
    // counts 1 and gives 0.
    int characterCount() const override { return std::max(0, view()->document()->characterCount() - 1); }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(clamped(offset));
        // This is only the caret's narrow box. It is widened to the next position when that lies
        // further right on the same line; at a line's end it stays narrow.
        QRect rect = view()->cursorRect(cursor);
        QTextCursor next = cursor;
        if (next.movePosition(QTextCursor::NextCharacter)) {
            const QRect after = view()->cursorRect(next);
            if (after.top() == rect.top() && after.left() > rect.left())
                rect.setRight(after.left());
        }
        // cursorRect answers in viewport coordinates, so the viewport does the mapping.
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // Without this check a point outside would still get the nearest position.
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return view()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The column around the article scrolls it: moving the caret there brings it into view.
        setSelection(0, startIndex, endIndex);
    }
    // Reports the whole text as one stretch without attributes, whatever the offset.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        (void)offset;
        return {};
    }

private:
    HelpDocumentTextView *view() const { return static_cast<HelpDocumentTextView *>(widget()); }
    // characterCount is never negative, so the bounds are in the order std::clamp requires.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

// Qt passes the class name with its namespace, as the meta-object has it. A null result leaves the
// object to other factories; an interface returned here belongs to Qt.
QAccessibleInterface *helpDocumentFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::HelpDocumentTextView"))
        if (auto *view = qobject_cast<HelpDocumentTextView *>(object))
            return new HelpDocumentAccessible(view);
    return nullptr;
}

} // namespace

void installHelpDocumentAccessible()
{
    // The static runs the installation on the first call only; the comma gives it a value, as
    // installFactory returns none.
    static const bool installed = (QAccessible::installFactory(helpDocumentFactory), true);
    (void)installed;
}

} // namespace ostrel
