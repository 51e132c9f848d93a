#pragma once

// The recorded transcript's list of turns, whose words can be selected and copied as a text's
// can: a press on a turn's words places the caret and a drag selects, a double click selects a
// word; with the keyboard on a turn, Left and Right move the caret (with Control by words), Shift
// with an arrow, Home or End selects, Control+A takes the whole turn and Control+C copies what is
// selected (the whole turn when nothing is). Up and Down still move between turns. A selection
// stays inside one turn; a double click beside the words is left to the list.

#include "Ostrel/Design/FocusGuardedList.h"

#include <QtWidgets/QListWidget>

#include <algorithm>
#include <memory>

namespace ostrel {

class TranscriptTurnText;

class TranscriptTurnList : public FocusGuardedList<QListWidget> {
public:
    struct TextSelection {
        int row = -1;
        int anchor = 0;
        int caret = 0;
        bool empty() const { return anchor == caret; }
        int start() const { return std::min(anchor, caret); }
        int end() const { return std::max(anchor, caret); }
    };

    explicit TranscriptTurnList(QWidget *parent = nullptr);

    const TextSelection &textSelection() const { return m_selection; }
    QString selectedText() const;
    // Selects from `anchor` to `caret` in the words of `row` (both clamped to them).
    void selectText(int row, int anchor, int caret);
    // The caret shows once the person placed or moved it.
    bool caretShown() const { return m_caretShown; }
    // The words of a turn row, laid out where the row stands now; none for other rows.
    std::unique_ptr<TranscriptTurnText> turnText(int row) const;
    // A row's words' top left corner in the viewport.
    QPoint turnTextOrigin(int row) const;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool isTurnRow(int row) const;
    // The turn row under `at` whose words `at` lies on (or any point of it with `anywhere`).
    int wordsRowAt(QPoint at, bool anywhere, int *position) const;
    // `moved`: by the person (the caret or selection they move), not by another turn chosen.
    void setSelection(TextSelection selection, bool moved);
    void dropTextSelection();

    TextSelection m_selection;
    bool m_caretShown = false;
    // The row a press on its words began selecting in, while the button is down.
    int m_draggingRow = -1;
};

} // namespace ostrel
