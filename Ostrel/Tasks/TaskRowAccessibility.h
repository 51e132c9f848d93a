#pragma once

// The task list as assistive technology sees it: one list item per row (selectable, its current
// row focused while the list has the focus), and in each task row its completion circle as a check
// box ("Complete <title>", "Reopen <title>" once done) that says whether the task is done and is
// toggled by its action, as Space toggles the current row from the keyboard. A section's header
// that folds its rows is expandable and says whether it is open; a meeting group's header holds
// its "Open meeting" button. A row whose subtasks fold holds its chevron as a button that says
// whether they show. A row that shows a priority flag or an attachment clip holds its info button
// ("Open <title>", its marks as the description).

#include <QtCore/QString>

#include <cstdint>
#include <functional>

class QListWidget;

namespace ostrel::TaskRowAccessibility {

// Makes `list` read this way. Its rows' kind, title, depth and check state come from the item data
// the tasks page sets; toggling goes through the item's check state, as a click on the circle does.
// Pressing a header is a click on it; its "Open meeting" button runs `openMeeting`, and a row's
// chevron ("Collapse subtasks", "Expand subtasks") runs `setSubtasksFolded`.
struct Hooks {
    std::function<void(const QString &meetingID)> openMeeting;
    std::function<void(const QString &taskID, bool folded)> setSubtasksFolded;
    // The real control laid over a section header's trailing end, or none: the header's child.
    std::function<QWidget *(const QListWidgetItem *header)> headerAccessory;
    // A row's info button ("Open <title>"): opens the task as a plain click on the row does.
    std::function<void(const QString &taskID)> openTask;
};
// The name a stored priority is read by: "Low", "Medium", "High", and "None" for any other value.
QString priorityName(std::int64_t priority);
void attach(QListWidget *list, Hooks hooks);

} // namespace ostrel::TaskRowAccessibility
