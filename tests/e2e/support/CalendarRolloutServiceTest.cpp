#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/CalendarRollout.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

using namespace ostrel;

TEST(CalendarRolloutService, AsksTheFlagHostAndFallsBackToTheDecisionWhenItFails)
{
    test::StandInService service;
    test::TempFolder folder;
    UserDefaults defaults(folder.file("defaults.json"));
    CalendarRollout rollout(
        CalendarRollout::Configuration{"otk_flags", service.baseUrl().toString(), true},
        [] { return std::optional<QString>("3F2504E0-4F89-11D3-9A0C-0305E82C3301"); },
        []() -> QCoro::Task<> { co_return; }, {}, &defaults, [] { return 5000.0; });

    EXPECT_FALSE(runTask(rollout.isEnabled()));   // the flag is not set on the service
    service.request("PUT", "/__test__/analytics/flags/ostrel-calendar-app", R"({"enabled":true})");
    EXPECT_TRUE(runTask(rollout.isEnabled()));

    const QJsonObject sent = QJsonDocument::fromJson(
        service.receivedRequests().last().toObject().value("body").toString().toUtf8()).object();
    // The user identifier is supplied in upper case and must leave in lower case.
    EXPECT_EQ(sent.value("distinct_id").toString(), QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    EXPECT_EQ(sent.value("evaluation_contexts").toArray(), QJsonArray{"ostrel-calendar-dev"});

    service.injectFault("POST", "/flags*", QJsonObject{{"status", 503}});
    EXPECT_TRUE(runTask(rollout.isEnabled()));   // the stored decision of a moment ago
    // The 503 was used up by one request, so this check reaches the service again. The stored
    // decision is still true, so the false result must come from the fresh answer carrying a
    // variant.
    service.request("PUT", "/__test__/analytics/flags/ostrel-calendar-app", R"({"enabled":true,"variant":"beta"})");
    EXPECT_FALSE(runTask(rollout.isEnabled()));
}
