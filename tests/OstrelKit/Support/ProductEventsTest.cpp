/*
 * Checks two reductions made before anything is reported: request paths become fixed route
 * templates with ids replaced by {id}, and a method plus a template becomes a product event. A
 * path that fits no template gives nullopt.
 */
#include "OstrelKit/Support/ProductEvents.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {
const QString kId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
}

TEST(RouteTemplates, Table)
{
    EXPECT_EQ(RouteTemplates::templateCount(), 146u);
    // Queries, trailing slashes and doubled slashes are dropped before matching, and "%33" is
    // decoded to "3", which completes the UUID. A literal segment such as "series" wins over an
    // id, while "abc" is neither and gives nothing. Calendar source ids are integers with an
    // optional sign; the twenty-digit one exceeds 64 bits and is refused. An upload id may span
    // several segments.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"/api/notes/?limit=50", "/api/notes"},
        {"/api//tasks", "/api/tasks"},
        {"/api/meetings/series", "/api/meetings/series"},
        {"/api/meetings/abc", std::nullopt},
        {"/api/meetings/" + kId + "/chat", "/api/meetings/{id}/chat"},
        {"/api/meetings/" + kId.toUpper() + "/chat", "/api/meetings/{id}/chat"},
        {"/api/uploads/a/b/c.png", "/api/uploads/{id}"},
        {"/api/uploads/meta/x", "/api/uploads/meta/{id}"},
        {"/api/calendar/sources/-7", "/api/calendar/sources/{id}"},
        {"/api/calendar/sources/+007", "/api/calendar/sources/{id}"},
        {"/api/calendar/sources/x7", std::nullopt},
        {"/api/calendar/sources/99999999999999999999", std::nullopt},
        {"/api/notes/" + kId + "/revisions/3/restore", "/api/notes/{id}/revisions/{id}/restore"},
        {"/other/api/notes", std::nullopt},
        {"/api/notes/%33f2504e0-4f89-11d3-9a0c-0305e82c3301", "/api/notes/{id}"},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(RouteTemplates::routeTemplate(QUrl("https://api.test" + path)), expected) << path.toStdString();
    EXPECT_EQ(RouteTemplates::routeTemplate(std::nullopt), std::nullopt);
}

TEST(RouteTemplates, EveryComputedTemplateIsKnown)
{
    const QString paths[] = {"/api/meetings/" + kId + "/live/sources/" + kId + "/" + kId, "/api/uploads/x",
                             "/api/admin/features/f/targets/1", "/api/auth/oauth/google/start"};
    for (const QString &p : paths) {
        const auto route = RouteTemplates::routeTemplateForPath(p);
        // Fatal on purpose, since the next line dereferences route.
        ASSERT_TRUE(route.has_value()) << p.toStdString();
        EXPECT_TRUE(RouteTemplates::isKnownRoute(*route)) << route->toStdString();
    }
    EXPECT_FALSE(RouteTemplates::isKnownRoute("/api/notes/" + kId));
}

TEST(ProductEvents, WireNamesAndRequestEvents)
{
    EXPECT_EQ(allProductEvents().size(), 16u);
    // The round trip also catches two events sharing a wire name, as the lookup can return just
    // one of them.
    for (ProductEvent e : allProductEvents())
        EXPECT_EQ(productEventFromWireName(productEventWireName(e)), e);
    EXPECT_EQ(productEventFromWireName(u"App_Opened"), std::nullopt);
    EXPECT_EQ(RouteTemplates::eventFor("POST", "/api/meetings/{id}/chat"), ProductEvent::meetingQuestionAnswered);
    EXPECT_EQ(RouteTemplates::eventFor("POST", "/api/notes"), ProductEvent::noteCreated);
    // Methods are matched in upper case as given, so "post" yields no event.
    EXPECT_EQ(RouteTemplates::eventFor("post", "/api/notes"), std::nullopt);
    EXPECT_EQ(RouteTemplates::eventFor("PATCH", "/api/notes"), std::nullopt);
}
