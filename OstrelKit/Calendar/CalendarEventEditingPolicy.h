#pragma once

// Whether editing of events on connected calendars is offered for the signed-in account: the flag
// read with the account's features, never offered to another account. Main thread.

#include <QtCore/QString>

#include <optional>

namespace ostrel::CalendarEventEditingPolicy {

// Posted on the default notification centre when a recorded switch differs from the last one.
extern const char *const changedNotification;

void record(const QString &scope, bool enabled);
bool isEnabled();
bool isEnabled(const std::optional<QString> &currentScope);

} // namespace ostrel::CalendarEventEditingPolicy
