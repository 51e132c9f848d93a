#include "Router.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ostrel::service;

namespace {
HttpResponse nothing(RouteContext &) { return HttpResponse::empty(204); }
} // namespace

TEST(Router, RefusesASecondRegistrationOfTheSameMethodAndPattern)
{
    Router router;
    router.add("GET", QStringLiteral("/api/features"), nothing);
    router.add("GET", QStringLiteral("/api/notes/{id}"), nothing);
    router.add("GET", QStringLiteral("/api/uploads/{key...}"), nothing);
    // Another method, or another shape, is a different route.
    EXPECT_NO_THROW(router.add("POST", QStringLiteral("/api/features"), nothing));
    EXPECT_NO_THROW(router.add("GET", QStringLiteral("/api/notes/{id}/history"), nothing));
    EXPECT_NO_THROW(router.add("GET", QStringLiteral("/api/notes/latest"), nothing));

    EXPECT_THROW(router.add("GET", QStringLiteral("/api/features"), nothing), std::logic_error);
    EXPECT_THROW(router.add("get", QStringLiteral("/api/features/"), nothing), std::logic_error);
    EXPECT_THROW(router.add("GET", QStringLiteral("/api/notes/{noteId}"), nothing), std::logic_error);
    EXPECT_THROW(router.add("GET", QStringLiteral("/api/uploads/{path...}"), nothing), std::logic_error);
}
