#pragma once

// Whether editing of events on connected calendars is offered for the signed-in account: the flag
// read with the account's features, never offered to another account. Main thread.

#include <QtCore/QString>

#include <optional>

namespace ostrel::CalendarEventEditingPolicy {

void record(const QString &scope, bool enabled);
bool isEnabled();
bool isEnabled(const std::optional<QString> &currentScope);

} // namespace ostrel::CalendarEventEditingPolicy
