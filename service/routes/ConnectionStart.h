#pragma once

#include "Router.h"

namespace ostrel::service {

// POST /api/auth/oauth/{provider}/start with "mode": "connect": starts connecting an outside
// account for the signed-in caller. The route is registered once, by the sign-in family, which
// hands connect-mode bodies here.
HttpResponse connectionStart(RouteContext &ctx);

} // namespace ostrel::service
