#pragma once

// The transcript's turns as assistive technology reads them: each turn a list item named by its
// speaker, time and words, whose words are a read-only text with the caret and selection the
// person moves in it (so a screen reader reads the turn and the words selected).

namespace ostrel {
class TranscriptTurnList;
}

namespace ostrel::TranscriptTurnAccessibility {

void attach(TranscriptTurnList *list);
// The caret or selection moved in the words of `row`; `before`, the row it was in before.
void textSelectionChanged(TranscriptTurnList *list, int before, int row);

} // namespace ostrel::TranscriptTurnAccessibility
