#include "Ostrel/TasksWeb/TasksSection.h"

#include "Ostrel/Tasks/TaskReminderRefresh.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksWorkspace.h"
#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel {

QWidget *makeTasksSectionPage()
{
    return new TasksPage(TasksWorkspace::live(TaskReminderRefresh::shared()), &UserDefaults::standard());
}

} // namespace ostrel
