#pragma once

// The task list as assistive technology sees it: one list item per row (selectable, its current
// row focused while the list has the focus), and in each task row its completion circle as a check
// box ("Complete <title>", "Reopen <title>" once done) that says whether the task is done and is
// toggled by its action, as Space toggles the current row from the keyboard. A section's header
// that folds its rows is expandable and says whether it is open; a meeting group's header holds
// its "Open meeting" button.

#include <QtCore/QString>

#include <functional>

class QListWidget;

namespace ostrel::TaskRowAccessibility {

// Makes `list` read this way. Its rows' kind, title, depth and check state come from the item data
// the tasks page sets; toggling goes through the item's check state, as a click on the circle does.
// Pressing a header is a click on it; its "Open meeting" button runs `openMeeting`.
void attach(QListWidget *list, std::function<void(const QString &meetingID)> openMeeting);

} // namespace ostrel::TaskRowAccessibility
