#pragma once

// The import review's list as assistive technology reads it: an entry that can be chosen is a
// check box named "Include <title>, <context>" that says whether it is included, is disabled while
// the review cannot change, and is toggled by its action; an entry that cannot be chosen is one
// list item of its texts. Each entry holds its preview button ("Preview <title>") as its child:
// the real button on the current row, a pressable stand-in on the others. The earlier imports'
// heading holds its disclosure control.

#include "OstrelKit/Import/GuidedImportReview.h"

#include <QtCore/QRect>

#include <functional>
#include <optional>

class QListWidget;
class QWidget;

namespace ostrel::GuidedImportReviewAccessibility {

struct Hooks {
    // What the entry at a row shows; none for the heading.
    std::function<std::optional<GuidedImportReviewRow>(int row)> rowAt;
    std::function<void(int row)> toggle;
    std::function<void(int row)> preview;
    // Where the row's preview button stands, in the list's viewport.
    std::function<QRect(int row)> previewRect;
    // The real preview button while it stands on the current row, else none.
    std::function<QWidget *()> previewButton;
};
void attach(QListWidget *list, Hooks hooks);

// Says that the entry at `row` was included or left out.
void checkedChanged(QListWidget *list, int row);

} // namespace ostrel::GuidedImportReviewAccessibility
