#pragma once

// Whether a work session may block time in a connected calendar for the signed-in account, and
// the preview of the calendar copies the service already keeps for a session. The answer recorded
// for one account is never offered to another. Main thread.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Models/CalendarSyncReplies.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class ServerClient;

namespace WorkCalendarBlockingPolicy {

using ScopeReader = std::function<std::optional<QString>()>;

// Recorded after each read of the account's features.
void record(const QString &scope, bool enabled);
bool isAvailable();
bool isAvailable(const std::optional<QString> &currentScope);
// Throws WorkSessionStoreFailure (signedOut, scopeChanged) and the server client's errors.
QCoro::Task<LegacyMirrorPreview> preview(QString sessionID);
// The same, given up (its request aborted) when `cancel` is cancelled.
QCoro::Task<LegacyMirrorPreview> preview(QString sessionID, CancellationToken cancel);
QCoro::Task<LegacyMirrorPreview> preview(QString sessionID, ScopeReader scope, const ServerClient &client);

} // namespace WorkCalendarBlockingPolicy
} // namespace ostrel
