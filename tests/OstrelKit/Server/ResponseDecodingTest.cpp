/*
 * Decodes JSON response bodies into typed results and checks what happens when the body does not
 * fit. A failure goes to telemetry with the route and the calling place, and then reaches the
 * caller as JsonError. The reply argument serves to name the route and may be null.
 */
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Server/ResponseDecoding.h"

#include "tests/support/FakeServerNeighbours.h"

#include <gtest/gtest.h>

using ostrel::JsonError;
using ostrel::LinkPreviewOut;
using ostrel::TransferReply;
using ostrel::decodeResponse;
using ostrel::test::FakeServerNeighbours;

namespace {
// The status is 200, so a failure in these tests comes from the body and not from the response
// code.
TransferReply replyFrom(const char *url)
{
    TransferReply reply;
    reply.status = 200;
    reply.url = QUrl(QString::fromLatin1(url));
    return reply;
}
} // namespace

TEST(ResponseDecoding, AValidAnswerIsDecodedWithoutAReport)
{
    FakeServerNeighbours fakes;
    const auto preview = decodeResponse<LinkPreviewOut>(R"({"url":"https://a.b","title":"T","ok":true})",
                                                        replyFrom("http://127.0.0.1:9/api/links/preview"));
    EXPECT_EQ(preview.title, QStringLiteral("T"));
    EXPECT_TRUE(preview.ok);
    EXPECT_TRUE(fakes.telemetry->reports.empty());
}

TEST(ResponseDecoding, AFailureIsReportedWithTheRouteAndTheCallersPlaceThenThrownUnchanged)
{
    FakeServerNeighbours fakes;
    // Must stay directly above the call, because the report is expected to name the line on which
    // decodeResponse is called.
    const unsigned line = __LINE__ + 1;
    // An empty body is not valid JSON. In the report the number 12 is replaced by {id}, and host
    // and port are left out.
    EXPECT_THROW(decodeResponse<LinkPreviewOut>("", replyFrom("http://127.0.0.1:9/api/meetings/12/content")), JsonError);
    ASSERT_EQ(fakes.telemetry->reports.size(), 1u);
    EXPECT_EQ(fakes.telemetry->reports[0].route, QStringLiteral("/api/meetings/{id}/content"));
    EXPECT_EQ(fakes.telemetry->reports[0].file, QStringLiteral("ResponseDecodingTest.cpp"));
    EXPECT_EQ(fakes.telemetry->reports[0].line, line);

    // Without a reply the failure is still reported, just without a route.
    EXPECT_THROW(decodeResponse<LinkPreviewOut>("[]", nullptr), JsonError);
    ASSERT_EQ(fakes.telemetry->reports.size(), 2u);
    EXPECT_FALSE(fakes.telemetry->reports[1].route.has_value());

    // Switching reporting off silences the report, not the exception: the count stays at 2.
    fakes.telemetry->reportingEnabled = false;
    EXPECT_THROW(decodeResponse<LinkPreviewOut>("{", nullptr), JsonError);
    EXPECT_EQ(fakes.telemetry->reports.size(), 2u);
}

TEST(ResponseDecoding, ShapesMustMatchAndAnOptionalTakesNull)
{
    FakeServerNeighbours fakes;
    // A single object is not accepted as a list of one, nor a list of one as an object.
    EXPECT_THROW(decodeResponse<std::vector<LinkPreviewOut>>(R"({"url":"x"})", nullptr), JsonError);
    EXPECT_THROW(decodeResponse<LinkPreviewOut>(R"([{"url":"x"}])", nullptr), JsonError);
    EXPECT_THROW(decodeResponse<LinkPreviewOut>("null", nullptr), JsonError);
    // Null is a valid answer when the target is an optional; the line above shows it refused for
    // the plain type.
    EXPECT_FALSE(decodeResponse<std::optional<LinkPreviewOut>>("null", nullptr).has_value());
    EXPECT_EQ(decodeResponse<std::vector<LinkPreviewOut>>(R"([{"url":"x"},{"url":"y"}])", nullptr).size(), 2u);
}
