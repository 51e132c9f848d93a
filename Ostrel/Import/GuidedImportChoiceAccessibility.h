#pragma once

// The scope step's choices as assistive technology reads them: each row is a check box named by
// its spoken label, checked while chosen, disabled while it cannot be imported; toggling it flips
// the choice as a click does.

class QListWidget;

namespace ostrel::GuidedImportChoiceAccessibility {

void attach(QListWidget *list);

// Says that the choice at `row` was chosen or left out.
void checkedChanged(QListWidget *list, int row);

} // namespace ostrel::GuidedImportChoiceAccessibility
