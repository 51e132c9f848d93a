#pragma once

#include "routes/RouteSupport.h"

namespace ostrel::service {

// Uploaded files: each row belongs to the account that sent it (owner); the file itself is
// fetched by its unguessable token. Calendar subscriptions read files uploaded here.
void ensureUploads(Store &store);

} // namespace ostrel::service
