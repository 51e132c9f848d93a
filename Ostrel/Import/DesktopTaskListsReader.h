#pragma once

// Reads the desktop's task lists (the calendar store its calendar and task programs share) for an
// import. Blocking calls: run on a pool thread, never the GUI thread.

#include "OstrelKit/Import/DesktopReminderConversion.h"
#include "OstrelKit/Import/ImportDraft.h"

#include <QtCore/QSet>

#include <vector>

namespace ostrel::platform {
class DesktopCalendarBackend;
}

namespace ostrel::DesktopTaskListsReader {

struct TaskList {
    QString id;
    QString title;
    QString path; // the account that holds the list
    friend bool operator==(const TaskList &, const TaskList &) = default;
};

// Opens the store; throws ImportCSV::Failure with the text the user sees when it does not answer.
using Backend = std::unique_ptr<platform::DesktopCalendarBackend>;
Backend open();

// Every list, ordered by account, then title, then id (by code points). Throws as open() does.
std::vector<TaskList> lists(platform::DesktopCalendarBackend &store);
// The lists that hold the given tasks; tasks no list holds are left out.
QSet<QString> listsHolding(platform::DesktopCalendarBackend &store, const QSet<QString> &taskIDs);
// The tasks of the chosen lists as one draft, ordered by task id. Throws when a chosen list is gone
// or cannot be read, or when nothing is left to import.
ImportDraft read(platform::DesktopCalendarBackend &store, const std::vector<TaskList> &chosen, bool includeCompleted,
                 const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace ostrel::DesktopTaskListsReader
