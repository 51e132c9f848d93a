#pragma once

// The small judgements the drain shares: reading an operation's stored fields, whether a failed
// send passes or refuses, and whether an operation depends on held-back tasks. No state.

#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <exception>
#include <map>
#include <optional>
#include <set>

namespace ostrel {

class ServerError;

// Thrown inside a delivery to keep the operation first in the queue for a later pass.
class OpPark : public std::exception {
public:
    const char *what() const noexcept override { return "operation parked"; }
};

namespace DispatchRules {

// The service's error behind a failure, when it is one.
std::optional<ServerError> serverError(const std::exception_ptr &error);
// The bytes as a JSON object; an empty object when they are not one.
nlohmann::ordered_json jsonObject(const QByteArray &bytes);
// The stored patch with every value a request can carry; anything else becomes null.
nlohmann::ordered_json patchFieldValues(const QByteArray &bytes);
// The service does not offer the endpoint (404 or 405).
bool isEndpointMissing(const std::exception_ptr &error);
bool touchesTasks(const SyncOp &op, const std::set<QString> &taskIDs);

// A failure that should be tried again later: unreachable service, 5xx, 401, 403, 426, sign-in.
bool isRetryableFailure(const std::exception_ptr &error);
// A passing failure that the service itself answered (not a network failure). The drain backs off
// on these instead of retrying every trigger.
bool isServiceRefusal(const std::exception_ptr &error);
// The service could not be reached or was down (a 5xx): the person's changes waited offline. A
// sign-in to renew, a refused token or an update to install is no outage.
bool isOutage(const std::exception_ptr &error);

enum class SendOutcome { delivered, parked, refused };
// How a failed request of `op` ends, before any per-kind follow-up (404 rules included).
SendOutcome classify(const std::exception_ptr &error, const SyncOp &op);

// Names an operation in log lines: its kind and ids, never a field value or an address.
QString logText(const SyncOp &op);

} // namespace DispatchRules
} // namespace ostrel
