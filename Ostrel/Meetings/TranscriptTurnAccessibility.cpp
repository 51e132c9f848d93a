/*
 * Gives assistive technology each turn of a marked transcript list as a list row that is also a
 * read-only text. attach marks a list and installs the factory; Qt then asks the factory for an
 * interface, and the rows it builds read words, caret and selection live from the list. Changes of
 * selection go the other way, through the list's selectText, so no second copy is kept here.
 * textSelectionChanged sends the matching events and has to run after the list has stored the new
 * selection.
 */
#include "Ostrel/Meetings/TranscriptTurnAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Meetings/TranscriptTurnDelegate.h"
#include "Ostrel/Meetings/TranscriptTurnList.h"
#include "Ostrel/Meetings/TranscriptTurnText.h"

#include <QtWidgets/QListWidget>

namespace ostrel::TranscriptTurnAccessibility {

namespace {

constexpr char kAttached[] = "ostrel.transcriptTurnsAccessible";

class TurnAccessible : public DesignAccessibility::ListRowAccessible, public QAccessibleTextInterface {
public:
    TurnAccessible(TranscriptTurnList *list, int index) : ListRowAccessible(list, index), m_turns(list) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // A row without a speaker offers no text. The cast is needed because the text interface is
        // a second base at its own address, which a void pointer cannot adjust later.
        if (type == QAccessible::TextInterface && isTurn())
            return static_cast<QAccessibleTextInterface *>(this);
        return ListRowAccessible::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ListRowAccessible::state();
        if (isTurn()) {
            s.selectableText = true;
            s.readOnly = true;
            s.multiLine = true;
        }
        return s;
    }

    // The text interface: the turn's words.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = m_turns->textSelection().start();
            *endOffset = m_turns->textSelection().end();
        }
    }
    int selectionCount() const override
    {
        // The list has one selection for all its rows, so a row counts it only while it is the row
        // named there.
        return m_turns && m_turns->textSelection().row == index() && !m_turns->textSelection().empty() ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0 && selectionCount() == 1)
            m_turns->selectText(index(), m_turns->textSelection().caret, m_turns->textSelection().caret);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0 && m_turns)
            m_turns->selectText(index(), startOffset, endOffset);
    }
    int cursorPosition() const override
    {
        return m_turns && m_turns->textSelection().row == index() ? m_turns->textSelection().caret : 0;
    }
    void setCursorPosition(int position) override
    {
        if (m_turns)
            m_turns->selectText(index(), position, position);
    }
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = words();
        // The start is clamped first, being the lower bound for the end. In ten characters, (4,
        // -1) gives the six from 4 on, and (8, 3) gives an empty string because the end is raised
        // to 8.
        startOffset = std::clamp(startOffset, 0, int(shown.size()));
        endOffset = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, startOffset, int(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(words().size()); }
    QRect characterRect(int offset) const override
    {
        const std::unique_ptr<TranscriptTurnText> laid = m_turns ? m_turns->turnText(index()) : nullptr;
        if (!laid)
            return {};
        // A character is as wide as the step to the next caret: carets at 40 and 48 make it 8
        // wide. Where the next caret is on another line or no further right, the caret's own
        // rectangle stands.
        const QRectF at = laid->caretRect(offset);
        const QRectF next = laid->caretRect(offset + 1);
        QRectF character = at;
        if (next.top() == at.top() && next.left() > at.left())
            character.setRight(next.left());
        return globalRect(character.translated(m_turns->turnTextOrigin(index())));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const std::unique_ptr<TranscriptTurnText> laid = m_turns ? m_turns->turnText(index()) : nullptr;
        if (!laid)
            return -1;
        const QPoint local = m_turns->viewport()->mapFromGlobal(point) - m_turns->turnTextOrigin(index());
        return laid->positionAt(QPointF(local));
    }
    void scrollToSubstring(int, int) override
    {
        if (QListWidgetItem *shown = item())
            m_turns->scrollToItem(shown);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        (void)offset;
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    bool isTurn() const
    {
        // The list's isTurnRow also refuses a row with a widget on it, so turnText can be null for
        // a row that passes here.
        const QListWidgetItem *shown = item();
        return shown && shown->data(TranscriptTurnDelegate::speakerRole).isValid();
    }
    QString words() const
    {
        const QListWidgetItem *shown = item();
        return shown ? shown->data(TranscriptTurnDelegate::textRole).toString() : QString();
    }

    QPointer<TranscriptTurnList> m_turns;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    // Only a transcript's list carries the mark (a cast through the meta-object: the factory is
    // asked about objects of every kind).
    auto *marked = qobject_cast<QListWidget *>(object);
    if (!marked || !marked->property(kAttached).toBool())
        return nullptr;
    // Only attach sets the mark, and it takes only this type, so the cast holds. The class has no
    // Q_OBJECT for qobject_cast to go by.
    auto *list = static_cast<TranscriptTurnList *>(marked);
    return new DesignAccessibility::ListRowsAccessible(list, [list](QListWidget *, int index) { return new TurnAccessible(list, index); });
}

QAccessibleInterface *turnInterface(TranscriptTurnList *list, int row)
{
    QAccessibleInterface *turns = QAccessible::queryAccessibleInterface(list);
    return turns && row >= 0 && row < turns->childCount() ? turns->child(row) : nullptr;
}

} // namespace

void attach(TranscriptTurnList *list)
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    leaveRowsAccessibleToOwnFactory(list);
    // Marked before the plain interface is dropped, so that a later query finds the mark and the
    // factory answers it.
    list->setProperty(kAttached, true);
    DesignAccessibility::dropPlainListInterface(list);
}

void textSelectionChanged(TranscriptTurnList *list, int before, int row)
{
    if (!QAccessible::isActive())
        return;
    if (before != row)
        if (QAccessibleInterface *was = turnInterface(list, before)) {
            QAccessibleTextSelectionEvent cleared(was, 0, 0);
            QAccessible::updateAccessibility(&cleared);
        }
    QAccessibleInterface *turn = turnInterface(list, row);
    if (!turn)
        return;
    const TranscriptTurnList::TextSelection &now = list->textSelection();
    QAccessibleTextSelectionEvent selected(turn, now.start(), now.end());
    // start and end are sorted and lose the direction, so the caret is set apart: anchor 9 and
    // caret 4 send 4 to 9 with the cursor at 4.
    selected.setCursorPosition(now.caret);
    QAccessible::updateAccessibility(&selected);
    QAccessibleTextCursorEvent moved(turn, now.caret);
    QAccessible::updateAccessibility(&moved);
}

} // namespace ostrel::TranscriptTurnAccessibility
