/*
 * Drives ServerClient's request path against a local service and checks each outcome from two
 * sides: the reply or exception the caller gets, and what the service and the fakes recorded. A
 * test builds a ServerTestBed, queues faults such as fail, drop or delay for a method and path,
 * then has runTask finish a get or post coroutine. ServerClient() is given no reference to the
 * bed, so the bed must be built first. Request and telemetry counts add up for as long as one bed
 * lives, so later expectations in a test include the earlier requests.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "tests/support/ServerTestBed.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace std::chrono_literals;
using test::ServerTestBed;

namespace {

// Keeps the given order and does no escaping, so the client receives raw values and the escaping
// seen in the request target is its own work.
QueryItems items(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QueryItems out;
    for (const auto &[name, value] : list)
        out.append({QString::fromUtf8(name), QString::fromUtf8(value)});
    return out;
}

// Parameters are taken by value so that the coroutine frame owns them across both suspension
// points. An HTTP error status comes back as a normal reply; a refusal, a transport failure or a
// cancellation arrives as an exception out of runTask.
QCoro::Task<TransferReply> get(ServerClient client, QString path, bool retryable = false, QueryItems query = {})
{
    const ServerRequest request = co_await client.authedRequest(path, query);
    co_return co_await client.perform(request, std::nullopt, ServerClient::Session::standard, retryable);
}

// Sends an empty JSON object as the body. The method, header and body are set after authedRequest
// has built the request, and retryable has no default, so the caller has to choose it.
QCoro::Task<TransferReply> post(ServerClient client, QString path, bool retryable)
{
    ServerRequest request = co_await client.authedRequest(path);
    request.setMethod("POST");
    request.setHeader("Content-Type", "application/json");
    request.setBody("{}");
    co_return co_await client.perform(request, std::nullopt, ServerClient::Session::standard, retryable);
}

} // namespace

TEST(ServerPipeline, ApiRequestsCarryTheTokenAndIdentityQueryItemsKeepTheirOrderAndEscaping)
{
    ServerTestBed bed;
    // The value holds the characters that would change meaning if sent raw: & would start another
    // item, = and + could be misread, and a space is not allowed. They become %26, %3D, %2B and
    // %20, so q stays one item and archived still follows it.
    const TransferReply reply = runTask(get(ServerClient(), QStringLiteral("/api/meetings"), false,
                                            items({{"q", "a&b=c d+e"}, {"archived", "true"}})));
    EXPECT_EQ(reply.status, 200);
    const QJsonObject seen = bed.lastReceived("GET", QStringLiteral("/api/meetings"));
    EXPECT_EQ(seen[QStringLiteral("target")].toString(), QStringLiteral("/api/meetings?q=a%26b%3Dc%20d%2Be&archived=true"));
    const QJsonObject headers = seen[QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("authorization")].toString(), QStringLiteral("Bearer ") + bed.account.accessToken);
    EXPECT_EQ(headers[QStringLiteral("x-ostrel-platform")].toString(), QStringLiteral("linux"));
    EXPECT_EQ(headers[QStringLiteral("x-ostrel-channel")].toString(), QStringLiteral("release"));
    EXPECT_EQ(headers[QStringLiteral("x-ostrel-build")].toString(), QStringLiteral("812"));
    EXPECT_FALSE(headers.contains(QStringLiteral("x-ostrel-installation")));
    EXPECT_FALSE(reply.header("x-ostrel-request-id").isEmpty());
    // One request to an API path consults the policy once; the /healthz test expects zero.
    EXPECT_EQ(bed.fakes.policy->guarded, 1);

    // With no query items the target must end at the path, without a trailing question mark.
    runTask(get(ServerClient(), QStringLiteral("/api/meetings")));
    EXPECT_EQ(bed.lastReceived("GET", QStringLiteral("/api/meetings"))[QStringLiteral("target")].toString(),
              QStringLiteral("/api/meetings"));
}

TEST(ServerPipeline, AnIdentifierCannotReachIntoTheQueryOrAnotherRoute)
{
    ServerTestBed bed;
    // Left raw, ? would begin a query and # a fragment, which is not sent at all. Encoded as %3F
    // and %23 they stay part of the identifier.
    runTask(get(ServerClient(), QStringLiteral("/api/meetings/a?b#c")));
    EXPECT_EQ(bed.lastReceived("GET", QStringLiteral("/api/meetings/"))[QStringLiteral("target")].toString(),
              QStringLiteral("/api/meetings/a%3Fb%23c"));
    // Resolved as a relative path, this identifier would climb out of its own route to
    // /api/auth/account. It must throw, and the count below confirms that the other route was not
    // reached.
    EXPECT_THROW(runTask(ServerClient().fetchStatus(QStringLiteral("../auth/account"))), URLError);
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/auth/account")), 0);
}

TEST(ServerPipeline, OutsideTheApiNoIdentityHeadersAndNoPolicy)
{
    ServerTestBed bed;
    // The block makes the check meaningful: had the policy been consulted, the request would have
    // been refused instead of answered 200.
    bed.fakes.policy->block = std::pair(426, QStringLiteral("update_required"));
    const TransferReply reply = runTask(get(ServerClient(), QStringLiteral("/healthz")));
    EXPECT_EQ(reply.status, 200);
    const QJsonObject headers = bed.lastReceived("GET", QStringLiteral("/healthz"))[QStringLiteral("headers")].toObject();
    EXPECT_FALSE(headers.contains(QStringLiteral("x-ostrel-platform")));
    EXPECT_EQ(bed.fakes.policy->guarded, 0);
    EXPECT_TRUE(bed.fakes.telemetry->captured.empty());   // no route for /healthz: nothing reported
}

TEST(ServerPipeline, APolicyRefusalStopsTheRequestBeforeItIsSent)
{
    ServerTestBed bed;
    // The pair comes back as the status and body of the ServerError, although no server answered.
    bed.fakes.policy->block = std::pair(503, QStringLiteral("feature_disabled"));
    try {
        runTask(get(ServerClient(), QStringLiteral("/api/connections")));
        FAIL() << "not refused";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.status(), 503);
        EXPECT_EQ(e.body(), QStringLiteral("feature_disabled"));
    }
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/connections")), 0);
    EXPECT_TRUE(bed.fakes.telemetry->captured.empty());
}

TEST(ServerPipeline, A421IsSentOnceMoreAndASecond421IsReturned)
{
    ServerTestBed bed;
    // Without a count the fault covers one answer: the first send gets 421, the second 200, which
    // makes two requests. The retryable flag is false here, so this resend does not depend on it.
    bed.fail("GET", QStringLiteral("/api/connections"), 421);
    EXPECT_EQ(runTask(get(ServerClient(), QStringLiteral("/api/connections"))).status, 200);
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/connections")), 2);

    bed.fail("GET", QStringLiteral("/api/connections"), 421, "misdirected", 2);
    const TransferReply twice = runTask(get(ServerClient(), QStringLiteral("/api/connections")));
    EXPECT_EQ(twice.status, 421);
    // Two requests from the first half plus two from this one; a third send would make five.
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/connections")), 4);
    try {
        // perform hands the 421 back as a reply; check is the step that turns it into an exception
        // carrying status and body.
        ServerClient::check(twice);
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_EQ(e.status(), 421);
        EXPECT_EQ(e.body(), QStringLiteral("misdirected"));
    }
}

TEST(ServerPipeline, PolicyAnswersGoToThePolicyCentre)
{
    ServerTestBed bed;
    // Three error answers, two of them with a policy code in their body. Those two must reach the
    // policy and the plain 500 must not, while the caller still receives all three statuses.
    bed.fail("GET", QStringLiteral("/api/connections"), 503, R"({"detail":{"code":"feature_disabled","features":["calendar"]}})");
    bed.fail("GET", QStringLiteral("/api/calendar/sources"), 426, R"({"detail":{"code":"update_required","minimum_build":900}})");
    bed.fail("GET", QStringLiteral("/api/features"), 500);
    EXPECT_EQ(runTask(get(ServerClient(), QStringLiteral("/api/connections"))).status, 503);
    EXPECT_EQ(runTask(get(ServerClient(), QStringLiteral("/api/calendar/sources"))).status, 426);
    EXPECT_EQ(runTask(get(ServerClient(), QStringLiteral("/api/features"))).status, 500);
    ASSERT_EQ(bed.fakes.policy->consumed.size(), 2u);
    EXPECT_EQ(bed.fakes.policy->consumed[0].first, 503);
    EXPECT_TRUE(bed.fakes.policy->consumed[0].second.contains("feature_disabled"));
    EXPECT_EQ(bed.fakes.policy->consumed[1].first, 426);
}

// The network manager itself sends a request once more when its connection drops before any
// answer, so a drop the client sees takes two dropped connections.

TEST(ServerPipeline, ARetryableGetIsSentOnceMoreASecondAfterADroppedConnection)
{
    ServerTestBed bed;
    // The first transfer uses up both drops, one on its own connection and one on the network
    // manager's resend. The client's retry is then the third request and is answered.
    bed.drop("GET", QStringLiteral("/api/connections"), 2);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTask(get(ServerClient(), QStringLiteral("/api/connections"), true)).status, 200);
    // The pause is a nominal second; the bound leaves 50 ms for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/connections")), 3);
    // The dropped first attempt is not reported; the final answer is.
    EXPECT_TRUE(bed.fakes.telemetry->failures().empty());
}

TEST(ServerPipeline, OnlyRetryableGetsAreRetriedAndOnlyOnce)
{
    {
        ServerTestBed bed;
        bed.drop("GET", QStringLiteral("/api/connections"), 2);
        EXPECT_THROW(runTask(get(ServerClient(), QStringLiteral("/api/connections"), false)), TransferError);
        EXPECT_EQ(bed.received("GET", QStringLiteral("/api/connections")), 2);
        const auto failures = bed.fakes.telemetry->failures();
        ASSERT_EQ(failures.size(), 1u);
        // No HTTP answer arrived, so the status is 0 and failure_code carries the reason.
        EXPECT_EQ(failures[0].value(QStringLiteral("status_code")).toInt(), 0);
        EXPECT_EQ(failures[0].value(QStringLiteral("failure_code")).toString(), QStringLiteral("network_connection"));
        EXPECT_EQ(failures[0].value(QStringLiteral("route")).toString(), QStringLiteral("/api/connections"));
    }
    {
        ServerTestBed bed;
        // A retry a second later would have been answered: the failure shows there was none.
        bed.drop("POST", QStringLiteral("/api/connections/1/calendars/refresh"), 2);
        EXPECT_THROW(runTask(post(ServerClient(), QStringLiteral("/api/connections/1/calendars/refresh"), true)), TransferError);
    }
    {
        ServerTestBed bed;
        // Four drops cover two transfers of two connections each, so the retry fails as well.
        bed.drop("GET", QStringLiteral("/api/connections"), 4);
        EXPECT_THROW(runTask(get(ServerClient(), QStringLiteral("/api/connections"), true)), TransferError);
        // Two connections for the first transfer, one or two for the single retry.
        const int attempts = bed.received("GET", QStringLiteral("/api/connections"));
        EXPECT_GE(attempts, 3);
        EXPECT_LE(attempts, 4);
        EXPECT_EQ(bed.fakes.telemetry->failures().size(), 1u);   // the final failure only
    }
}

TEST(ServerPipeline, ATimeoutIsToldApartFromTheCallersCancellation)
{
    ServerTestBed bed;
    // The timeout is set on the class and not on one client, so it holds for later clients until
    // it is set again. At 300 ms it expires well before the delayed answer at 1500 ms.
    ServerClient::setRequestTimeout(300ms);
    bed.delay("GET", QStringLiteral("/api/connections"), 1500);
    try {
        runTask(get(ServerClient(), QStringLiteral("/api/connections")));
        FAIL() << "no timeout";
    } catch (const TransferError &e) {
        EXPECT_EQ(e.kind(), TransferError::Kind::TimedOut);
    }
    ASSERT_EQ(bed.fakes.telemetry->failures().size(), 1u);
    EXPECT_EQ(bed.fakes.telemetry->failures()[0].value(QStringLiteral("failure_code")).toString(),
              QStringLiteral("network_timed_out"));

    // Raised so that the cancellation at 200 ms comes before both the answer at 1500 ms and the
    // timeout at 5 s; whatever ends the request early is then the caller.
    ServerClient::setRequestTimeout(5s);
    bed.delay("GET", QStringLiteral("/api/connections"), 1500);
    CancellationSource source;
    QTimer::singleShot(200ms, [&] { source.cancel(); });
    EXPECT_THROW(runTask(get(ServerClient(source.token()), QStringLiteral("/api/connections"))), CancelledError);
    EXPECT_EQ(bed.fakes.telemetry->failures().size(), 1u);   // a cancellation is not reported
}

TEST(ServerPipeline, ASessionThatEndsWhileTheRequestIsInFlightGetsNoAnswer)
{
    ServerTestBed bed;
    bed.delay("GET", QStringLiteral("/api/connections"), 400);
    // The generation changes at 100 ms, between sending and the answer at 400 ms. The reply
    // belongs to a session that is no longer current, so the caller gets CancelledError instead of
    // its data.
    QTimer::singleShot(100ms, [&] { bed.fakes.auth->generation = Uuid::random(); });
    EXPECT_THROW(runTask(get(ServerClient(), QStringLiteral("/api/connections"))), CancelledError);
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/connections")), 1);   // it was sent, and answered 200
    EXPECT_TRUE(bed.fakes.telemetry->captured.empty());

    // A session that changes while the token is fetched stops the request before it is built.
    bed.fakes.auth->onToken = [&] { bed.fakes.auth->generation = Uuid::random(); };
    EXPECT_THROW(runTask(get(ServerClient(), QStringLiteral("/api/features"))), CancelledError);
    // A path not used earlier in this test, so zero cannot be blurred by the first request.
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/features")), 0);
}

TEST(ServerPipeline, FailedAnswersAreReportedWithTheirRequestId)
{
    ServerTestBed bed;
    // One 502 leaves two traces: a failure event and an exception entry. The event's request id
    // must equal the reply's header, which lets a report be matched to the request, and the HTML
    // body is recorded as text.
    bed.fail("GET", QStringLiteral("/api/calendar/sources"), 502, "<html>bad gateway</html>");
    const TransferReply reply = runTask(get(ServerClient(), QStringLiteral("/api/calendar/sources")));
    EXPECT_EQ(reply.status, 502);
    const auto failures = bed.fakes.telemetry->failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].value(QStringLiteral("failure_code")).toString(), QStringLiteral("http_server"));
    EXPECT_EQ(failures[0].value(QStringLiteral("request_id")).toByteArray(), reply.header("x-ostrel-request-id"));
    EXPECT_EQ(failures[0].value(QStringLiteral("response_format")).toString(), QStringLiteral("text"));
    EXPECT_EQ(bed.fakes.telemetry->exceptions.size(), 1u);
    EXPECT_EQ(bed.fakes.telemetry->exceptions[0].first, 502);
}

TEST(ServerPipeline, AServerAddressThatIsNoUrlFailsBeforeAnythingIsSent)
{
    ServerTestBed bed;
    // Replaced after the bed is set up, so the client must take the address from the identity fake
    // when it is used. A bad base address gives a ServerError of kind badURL, whereas a bad
    // identifier gives a URLError.
    bed.fakes.identity->url = QStringLiteral("not a url");
    try {
        runTask(get(ServerClient(), QStringLiteral("/api/connections")));
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_EQ(e.kind(), ServerError::Kind::badURL);
    }
}


TEST(ServerPipeline, DataRoutesAcceptOnlyTheTokenOfALiveSession)
{
    ServerTestBed bed;
    // Reduces a call to one number: 200 if it returns, otherwise the ServerError's status. Other
    // exceptions escape and fail the test. Each call makes a new client and so runs with the token
    // the auth fake holds at that moment.
    const auto status = [] {
        try {
            runTask(ServerClient().listNoteCategories());
            return 200;
        } catch (const ServerError &e) {
            return e.status();
        }
    };
    EXPECT_EQ(status(), 200);
    const QString real = bed.fakes.auth->token;
    bed.fakes.auth->token = QStringLiteral("any-made-up-token");
    EXPECT_EQ(status(), 401);
    // The real token goes back first, so the last 401 can come only from the logout and not from
    // the made-up token.
    bed.fakes.auth->token = real;
    const QByteArray logout = QJsonDocument(QJsonObject{{"refresh_token", bed.account.refreshToken}}).toJson();
    // Sent straight to the service, past the client. Logout names the refresh token, yet the
    // access token of that session must stop working too. ASSERT ends the test if logout fails,
    // since the next check would then prove nothing.
    ASSERT_EQ(bed.service.request("POST", QStringLiteral("/api/auth/logout"), logout).status, 200);
    EXPECT_EQ(status(), 401);   // the session was revoked
}
