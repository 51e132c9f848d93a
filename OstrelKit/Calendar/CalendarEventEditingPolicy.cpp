#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"

namespace ostrel::CalendarEventEditingPolicy {

namespace {

struct EditingMemo {
    std::optional<QString> scope;
    bool enabled = false;
};

EditingMemo &editingMemo()
{
    // Never destroyed: other objects that outlive the program's end still hold copies of its
    // scope text, and the order in which statics end is not ours to choose.
    static EditingMemo &memo = *new EditingMemo;
    return memo;
}

} // namespace

const char *const changedNotification = "ostrel.calendarEventEditingChanged";

void record(const QString &scope, bool enabled)
{
    EditingMemo &memo = editingMemo();
    if (memo.scope == scope && memo.enabled == enabled)
        return;
    memo = {scope, enabled};
    // An editor opened before the features were read waits for this to load its calendars.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(changedNotification));
}

bool isEnabled(const std::optional<QString> &currentScope)
{
    const EditingMemo &memo = editingMemo();
    return memo.scope && currentScope && *memo.scope == *currentScope && memo.enabled;
}

bool isEnabled()
{
    return editingMemo().scope && isEnabled(WorkSessionScope::current());
}

} // namespace ostrel::CalendarEventEditingPolicy
