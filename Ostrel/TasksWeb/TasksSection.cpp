/*
 * Builds the tasks page over the live workspace and the standard defaults, with web notes editing
 * installed beforehand.
 */
#include "Ostrel/TasksWeb/TasksSection.h"

#include "Ostrel/CalendarBoard/Tasks/TaskReminderRefresh.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/CalendarBoard/Tasks/TasksWorkspace.h"
#include "Ostrel/TasksWeb/WebTaskNotesEditor.h"
#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel {

QWidget *makeTasksSectionPage()
{
    // Comes first, since the maker only serves task details made after it.
    WebTaskNotesEditor::install();
    return new TasksPage(TasksWorkspace::live(TaskReminderRefresh::shared()), &UserDefaults::standard());
}

} // namespace ostrel
