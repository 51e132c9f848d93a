/*
 * Checks what a finished request reports about itself: the properties derived from its status and
 * failure details, and what log passes on to telemetry. FakeServerNeighbours stands in for the
 * surroundings and records failures, exceptions and captured events. A report carries the
 * telemetry generation it began under, which log compares with the current one before sending.
 */
#include "OstrelKit/Server/RequestReport.h"

#include "tests/support/FakeServerNeighbours.h"

#include <gtest/gtest.h>

using ostrel::RequestReport;
using ostrel::test::FakeServerNeighbours;

namespace {

// Builds a GET report under generation 1. Tests that expect something to be sent need the fake's
// currentGeneration to agree with it.
RequestReport report(int status, const QString &route = QStringLiteral("/api/notes/{id}"))
{
    RequestReport r;
    r.method = QStringLiteral("GET");
    r.route = route;
    r.status = status;
    r.durationMS = 12.5;
    r.generation = 1;
    return r;
}

} // namespace

TEST(RequestReport, FailureCodesAndOptionalKeys)
{
    struct Case {
        int status;
        std::optional<ostrel::server::FailureDetails> failure;
        QVariant code;   // invalid: no failure_code key
    };
    // A code from the failure details takes precedence over one derived from the status. Without
    // details, 429 is throttling, 500 and 503 are server errors, and 404 as well as status 0 count
    // as rejected. A redirect such as 302 is no failure and gets no code.
    const Case cases[] = {
        {200, std::nullopt, QVariant()},
        {0, std::nullopt, QStringLiteral("http_rejected")},
        {0, ostrel::server::FailureDetails{QStringLiteral("network_timed_out"), -1001}, QStringLiteral("network_timed_out")},
        {429, std::nullopt, QStringLiteral("http_throttled")},
        {500, std::nullopt, QStringLiteral("http_server")},
        {503, std::nullopt, QStringLiteral("http_server")},
        {404, std::nullopt, QStringLiteral("http_rejected")},
        {302, std::nullopt, QVariant()},
    };
    for (const Case &c : cases) {
        RequestReport r = report(c.status);
        r.failure = c.failure;
        const QVariantMap p = r.properties();
        // For a missing key QVariantMap returns an invalid QVariant, which equals the QVariant()
        // given in the table.
        EXPECT_EQ(p.value(QStringLiteral("failure_code")), c.code) << c.status;
        EXPECT_EQ(p.contains(QStringLiteral("native_error_code")), c.failure && c.failure->nativeCode) << c.status;
        EXPECT_EQ(p.value(QStringLiteral("status_code")).toInt(), c.status);
    }
    RequestReport withFormat = report(200);
    withFormat.responseFormat = QStringLiteral("json");
    withFormat.requestID = QStringLiteral("r-1");
    EXPECT_EQ(withFormat.properties().value(QStringLiteral("response_format")), QStringLiteral("json"));
    EXPECT_EQ(withFormat.properties().value(QStringLiteral("request_id")), QStringLiteral("r-1"));
    // An unset request ID leaves its key out instead of adding an empty value.
    EXPECT_FALSE(report(200).properties().contains(QStringLiteral("request_id")));
}

TEST(RequestReport, WhatReachesTelemetry)
{
    struct Case {
        int status;
        QString route;
        bool failureSent;
    };
    // Server errors, throttling and status 0 are sent for the notes route, but a 404 there is not.
    // For calendar sources and connections even a 404 or a 400 is sent, so the route matters as
    // well as the status. The 301 shows that such a route does not turn a redirect into a failure.
    const Case cases[] = {
        {500, QStringLiteral("/api/notes/{id}"), true},
        {429, QStringLiteral("/api/notes/{id}"), true},
        {0, QStringLiteral("/api/notes/{id}"), true},
        {404, QStringLiteral("/api/notes/{id}"), false},
        {404, QStringLiteral("/api/calendar/sources/{id}"), true},
        {400, QStringLiteral("/api/connections"), true},
        {301, QStringLiteral("/api/connections"), false},
        {200, QStringLiteral("/api/notes/{id}"), false},
    };
    for (const Case &c : cases) {
        // Created anew for each row, so the counts start at zero.
        FakeServerNeighbours fakes;
        report(c.status, c.route).log();
        EXPECT_EQ(fakes.telemetry->failures().size(), c.failureSent ? 1u : 0u) << c.status << " " << c.route.toStdString();
        // A failure that is sent comes with exactly one exception.
        EXPECT_EQ(fakes.telemetry->exceptions.size(), c.failureSent ? 1u : 0u);
    }
}

TEST(RequestReport, SuccessSendsItsProductEventOnly)
{
    FakeServerNeighbours fakes;
    // The event name is chosen from the route template, so the placeholder stays in it as written.
    RequestReport r = report(201, QStringLiteral("/api/notes/{id}/promote-tasks"));
    r.method = QStringLiteral("POST");
    r.log();
    ASSERT_EQ(fakes.telemetry->captured.size(), 1u);
    EXPECT_EQ(fakes.telemetry->captured[0].first, QStringLiteral("tasks_promoted"));
    EXPECT_TRUE(fakes.telemetry->exceptions.empty());
}

TEST(RequestReport, NothingWhenTelemetryChangedSinceTheStartOrExceptionsAreOff)
{
    FakeServerNeighbours fakes;
    fakes.telemetry->currentGeneration = 2;   // switched off and on since the request began
    report(500).log();
    EXPECT_TRUE(fakes.telemetry->captured.empty());

    // With the generations equal again, the flag alone is tested: the failure event still goes out
    // and the exception is held back.
    fakes.telemetry->currentGeneration = 1;
    fakes.telemetry->errorReportingFlag = false;
    report(500).log();
    EXPECT_EQ(fakes.telemetry->failures().size(), 1u);
    EXPECT_TRUE(fakes.telemetry->exceptions.empty());
}
