#pragma once

// Writes that carry an Idempotency-Key are applied once per caller and key: a repeat (the
// client's network layer resending after a dropped connection) gets the first answer again.

#include "http/HttpTypes.h"

#include <functional>
#include <optional>

namespace ostrel::service {

class Store;

namespace IdempotencyLedger {

void ensureSchema(Store &store);
// Inside the write's transaction: the stored answer of an earlier request with the same caller,
// key, method and path, or the answer `work` gives, stored for the next repeat.
HttpResponse run(Store &store, const HttpRequest &request, const std::function<HttpResponse()> &work);

} // namespace IdempotencyLedger
} // namespace ostrel::service
