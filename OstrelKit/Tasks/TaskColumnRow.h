#pragma once

// One row of a column of tasks as plain values: a task, a section header or the "load more"
// row, with the accessibility id its widget carries. The tasks page's column and a meeting's
// action items both draw these.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>

namespace ostrel {

struct TaskColumnRow {
    enum class Kind { header, task, loadMore };
    Kind kind = Kind::task;
    QString taskID;
    QString title;
    QStringList meta;  // the second line's entries: list, repeat, due, starts
    std::optional<int> repeatEntry;  // index into meta, drawn after a repeat symbol
    std::optional<int> dueEntry;     // index into meta, red while overdue
    int depth = 0;
    bool done = false;
    bool overdue = false;
    std::int64_t priority = 0;
    bool attachment = false;  // the notes show an image or carry an attached file or link
    bool selected = false;
    bool separator = true;
    QString objectName;
    QString help;  // a section header's tool tip: what a click on it does
    std::optional<QString> meetingID;  // a meeting group's header: the meeting it opens
    std::optional<bool> expanded;      // a foldable section's header: whether its rows show
    bool meetingGroup = false;         // the header of a group of tasks from one meeting
    std::optional<bool> subtasksShown; // a task row whose subtasks can fold: whether they show
    bool busy = false;                 // "Load more" while its page loads
    QString accessory;                 // a header's trailing button: its text, empty for none
    bool liftsWhileDragged = false;    // drawn above its neighbours while dragged (captured and main rows)
    bool draggable = false;            // may be dragged to reorder: its grip shows under the pointer
    // The task row's section, which prefixes its identity: "meeting-", "captured-", "overdue-",
    // "done-", or empty in the main section. A task that changes section is another row.
    QString section;
    QString identity() const { return section + objectName; }
    friend bool operator==(const TaskColumnRow &, const TaskColumnRow &) = default;
};

} // namespace ostrel
