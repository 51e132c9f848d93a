/*
 * Keeps one text selection for the whole list, as a row with an anchor and a caret, and turns
 * mouse, keyboard and accessibility input into changes of it. Those changes pass through
 * selectText, which clamps them and makes the row current, then setSelection, which stores,
 * repaints, announces and fills the desktop's selection. Positions come from a TranscriptTurnText
 * laid out anew on each request, so no layout has to be kept in step with scrolling or resizing.
 * Choosing another row or changing the rows puts the selection back to an empty one. Input that
 * concerns no words goes on to the base list.
 */
#include "Ostrel/Meetings/TranscriptTurnList.h"

#include "Ostrel/Meetings/TranscriptTurnAccessibility.h"
#include "Ostrel/Meetings/TranscriptTurnDelegate.h"
#include "Ostrel/Meetings/TranscriptTurnText.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include <optional>

namespace ostrel {

TranscriptTurnList::TranscriptTurnList(QWidget *parent) : FocusGuardedList<QListWidget>(parent)
{
    TranscriptTurnAccessibility::attach(this);
    // Rows made again are other words: nothing stays selected in them.
    QAbstractItemModel *rows = model();
    // m_selection holds a plain row number, and a row inserted above would leave it pointing at
    // another turn's words.
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { dropTextSelection(); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { dropTextSelection(); });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { dropTextSelection(); });
}

bool TranscriptTurnList::isTurnRow(int row) const
{
    // item gives null for a row out of range, -1 included. A row with a widget on it, such as an
    // open editor, does not count as a turn here.
    const QListWidgetItem *shown = item(row);
    return shown && shown->data(TranscriptTurnDelegate::speakerRole).isValid() && !itemWidget(const_cast<QListWidgetItem *>(shown));
}

std::unique_ptr<TranscriptTurnText> TranscriptTurnList::turnText(int row) const
{
    if (!isTurnRow(row))
        return nullptr;
    const QModelIndex index = model()->index(row, 0);
    return TranscriptTurnDelegate::layOut(index, visualRect(index));
}

QPoint TranscriptTurnList::turnTextOrigin(int row) const
{
    return TranscriptTurnDelegate::textOrigin(visualRect(model()->index(row, 0)));
}

QString TranscriptTurnList::selectedText() const
{
    const QListWidgetItem *shown = item(m_selection.row);
    if (!shown || m_selection.empty())
        return {};
    return shown->data(TranscriptTurnDelegate::textRole).toString().mid(m_selection.start(), m_selection.end() - m_selection.start());
}

void TranscriptTurnList::selectText(int row, int anchor, int caret)
{
    if (!isTurnRow(row))
        return;
    const int length = int(item(row)->data(TranscriptTurnDelegate::textRole).toString().size());
    if (currentRow() != row)
        setCurrentRow(row);
    // Set after setCurrentRow, because currentChanged clears it when the row changes.
    m_caretShown = true;
    // With 12 characters, anchor 5 and caret 40 become 5 and 12.
    setSelection({row, std::clamp(anchor, 0, length), std::clamp(caret, 0, length)}, true);
}

void TranscriptTurnList::setSelection(TextSelection selection, bool moved)
{
    const TextSelection was = m_selection;
    m_selection = selection;
    // Repainted even when the selection is unchanged, since selectText may just have turned the
    // caret on at the same place. The new selection is already stored, as the announcement and
    // selectedText below both read it from m_selection.
    viewport()->update();
    if (was.row == selection.row && was.anchor == selection.anchor && was.caret == selection.caret)
        return;
    // Only the person's own moves: a screen reader reading the turn come to says nothing more.
    if (moved)
        TranscriptTurnAccessibility::textSelectionChanged(this, was.row, selection.row);
    // The desktop's own selection, which a middle click pastes.
    if (!selection.empty() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TranscriptTurnList::dropTextSelection()
{
    m_draggingRow = -1;
    m_caretShown = false;
    // Written directly, not through setSelection, so nothing is announced or copied for rows that
    // have changed.
    m_selection = TextSelection{currentRow(), 0, 0};
}

void TranscriptTurnList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    FocusGuardedList<QListWidget>::currentChanged(current, previous);
    // The focus ring stands outside its row, where a row's own repaint does not reach.
    viewport()->update();
    // Equal rows mean the selection already belongs to the current turn and stays. A move from 2
    // to 3 makes it {3, 0, 0} with the caret hidden.
    if (current.row() != m_selection.row) {
        m_caretShown = false;
        setSelection(TextSelection{current.row(), 0, 0}, false);
    }
}

void TranscriptTurnList::focusOutEvent(QFocusEvent *event)
{
    m_draggingRow = -1;
    FocusGuardedList<QListWidget>::focusOutEvent(event);
    viewport()->update();
}

void TranscriptTurnList::focusInEvent(QFocusEvent *event)
{
    FocusGuardedList<QListWidget>::focusInEvent(event);
    viewport()->update();
}

void TranscriptTurnList::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    const std::unique_ptr<TranscriptTurnText> text = turnText(row);
    if (!text) {
        FocusGuardedList<QListWidget>::keyPressEvent(event);
        return;
    }
    TextSelection now = m_selection.row == row ? m_selection : TextSelection{row, 0, 0};
    if (event == QKeySequence::Copy) {
        if (m_selection.row == row && !m_selection.empty()) {
            QGuiApplication::clipboard()->setText(selectedText());
            event->accept();
            return;
        }
        // Nothing selected: the list copies the whole turn.
        FocusGuardedList<QListWidget>::keyPressEvent(event);
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectText(row, 0, int(text->text().size()));
        event->accept();
        return;
    }
    // Arrows on the keypad carry this modifier, and would otherwise not count as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const bool plain = !(modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier));
    std::optional<int> to;
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Left:
            // Without Shift an arrow closes a selection at its near end: from 4 to 9, Left goes to
            // 4 and Right to 9.
            to = !shift && !now.empty() ? now.start() : text->previousPosition(now.caret, control);
            break;
        case Qt::Key_Right:
            to = !shift && !now.empty() ? now.end() : text->nextPosition(now.caret, control);
            break;
        // Plain Up, Down, Home and End stay the list's: they move between turns.
        case Qt::Key_Up:
            if (shift && !control)
                to = text->positionAbove(now.caret);
            break;
        case Qt::Key_Down:
            if (shift && !control)
                to = text->positionBelow(now.caret);
            break;
        case Qt::Key_Home:
            if (shift)
                to = control ? 0 : text->lineStart(now.caret);
            break;
        case Qt::Key_End:
            if (shift)
                to = control ? int(text->text().size()) : text->lineEnd(now.caret);
            break;
        case Qt::Key_Escape:
            if (!now.empty() && !modifiers) {
                selectText(row, now.caret, now.caret);
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    // No target means the key is not one for the words, so the list gets it.
    if (!to) {
        FocusGuardedList<QListWidget>::keyPressEvent(event);
        return;
    }
    // With anchor 4 and a target of 8, Shift selects 4 to 8; without it both ends land on 8.
    selectText(row, shift ? now.anchor : *to, *to);
    event->accept();
}

int TranscriptTurnList::wordsRowAt(QPoint at, bool anywhere, int *position) const
{
    const QModelIndex index = indexAt(at);
    const std::unique_ptr<TranscriptTurnText> text = index.isValid() ? turnText(index.row()) : nullptr;
    if (!text)
        return -1;
    const QPointF local = QPointF(at - turnTextOrigin(index.row()));
    // position is written only when a row is returned; on -1 the caller's value stands.
    if (!anywhere && !text->isOnText(local))
        return -1;
    *position = text->positionAt(local);
    return index.row();
}

void TranscriptTurnList::mousePressEvent(QMouseEvent *event)
{
    m_draggingRow = -1;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton && !(event->modifiers() & ~Qt::ShiftModifier)) {
        int position = 0;
        const QPoint at = event->position().toPoint();
        int row = wordsRowAt(at, false, &position);
        // Shift extends a selection already begun in that turn, from anywhere on it.
        if (row < 0 && shift && indexAt(at).row() == m_selection.row)
            row = wordsRowAt(at, true, &position);
        if (row >= 0) {
            // Only the caret moves when extending: anchor 4 and a Shift press at 20 select 4 to
            // 20, wherever the caret was.
            const bool extends = shift && row == m_selection.row;
            const int anchor = extends ? m_selection.anchor : position;
            // The base list does not see this press, so focus is taken here and selectText makes
            // the row current.
            setFocus(Qt::MouseFocusReason);
            selectText(row, anchor, position);
            m_draggingRow = row;
            event->accept();
            return;
        }
    }
    // Elsewhere on the turn the person chose: what was selected in it goes.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).row() == m_selection.row && !m_selection.empty())
        selectText(m_selection.row, m_selection.caret, m_selection.caret);
    FocusGuardedList<QListWidget>::mousePressEvent(event);
}

void TranscriptTurnList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_draggingRow < 0 || !(event->buttons() & Qt::LeftButton)) {
        // The text cursor over words that select.
        int position = 0;
        const bool onWords = !event->buttons() && wordsRowAt(event->position().toPoint(), false, &position) >= 0;
        viewport()->setCursor(onWords ? Qt::IBeamCursor : Qt::ArrowCursor);
        FocusGuardedList<QListWidget>::mouseMoveEvent(event);
        return;
    }
    // The row is the one the press began in, however far the pointer goes, and only the caret
    // follows it. With words 60 high, y at -3 gives position 0 and y at 75 the end.
    if (const std::unique_ptr<TranscriptTurnText> text = turnText(m_draggingRow)) {
        const QPointF local = QPointF(event->position().toPoint() - turnTextOrigin(m_draggingRow));
        // Past the turn's top or bottom the selection runs to its first or last word.
        int position = text->positionAt(local);
        if (local.y() < 0)
            position = 0;
        else if (local.y() > text->height())
            position = int(text->text().size());
        selectText(m_draggingRow, m_selection.anchor, position);
    }
    event->accept();
}

void TranscriptTurnList::mouseReleaseEvent(QMouseEvent *event)
{
    // The base list did not see the press that began the drag, so its release stays here too.
    if (m_draggingRow >= 0 && event->button() == Qt::LeftButton) {
        m_draggingRow = -1;
        event->accept();
        return;
    }
    FocusGuardedList<QListWidget>::mouseReleaseEvent(event);
}

void TranscriptTurnList::mouseDoubleClickEvent(QMouseEvent *event)
{
    int position = 0;
    const int row = event->button() == Qt::LeftButton && !event->modifiers() ? wordsRowAt(event->position().toPoint(), false, &position) : -1;
    if (row < 0) {
        // Beside the words: the list's own double click (which edits the turn).
        FocusGuardedList<QListWidget>::mouseDoubleClickEvent(event);
        return;
    }
    // wordsRowAt has just laid out this row, so turnText is not null.
    const auto [start, end] = turnText(row)->wordAt(position);
    selectText(row, start, end);
    // With no drag under way, a move before the button comes up leaves the word selected, and the
    // release goes to the base list.
    m_draggingRow = -1;
    event->accept();
}

} // namespace ostrel
