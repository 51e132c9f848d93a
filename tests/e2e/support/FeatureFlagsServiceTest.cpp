#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Support/ClientIdentity.h"
#include "OstrelKit/Support/FeatureFlags.h"
#include "tests/support/StandInService.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

using namespace ostrel;

TEST(FeatureFlagsService, TheStandInAnswersFlagsTheClientReads)
{
    test::StandInService service;
    HttpTransfer transfer;
    TransferRequest request;
    request.url = service.baseUrl().resolved(QUrl("/api/features"));
    ClientIdentity{"linux", "release", 7}.apply(request);
    const TransferReply reply = runTask(transfer.send(request));
    ASSERT_EQ(reply.status, 200);
    const FeatureFlags flags = FeatureFlags::fromJson(reply.body);
    EXPECT_TRUE(flags.inviteCodeRequired);
    EXPECT_TRUE(flags.oauth);
    EXPECT_TRUE(flags.providerCalendar);
    EXPECT_FALSE(flags.calendarWriteback);

    // The log holds header names in lower case, and the build number arrives as text.
    const QJsonObject logged = service.receivedRequests().last().toObject().value("headers").toObject();
    EXPECT_EQ(logged.value("x-ostrel-platform").toString(), QStringLiteral("linux"));
    EXPECT_EQ(logged.value("x-ostrel-channel").toString(), QStringLiteral("release"));
    EXPECT_EQ(logged.value("x-ostrel-build").toString(), QStringLiteral("7"));

    // A failed answer leaves the caller with the defaults.
    service.injectFault("GET", "/api/features", QJsonObject{{"status", 200}, {"body", "[1,2]"}});
    // The status is 200 and the body is valid JSON, but an array and not an object. The error
    // therefore comes from decoding, and fromJson throws instead of returning defaults itself.
    const TransferReply broken = runTask(transfer.send(request));
    EXPECT_THROW(FeatureFlags::fromJson(broken.body), FeatureFlags::DecodeError);
}
