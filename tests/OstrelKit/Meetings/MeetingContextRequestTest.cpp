/*
 * Builds the question sent about a passage and checks when an error lets cached content stay. Each
 * test walks a table of inputs with their expected results through one function. The first
 * compares the whole text, lead included, and the second runs each error with and without a cached
 * copy.
 */
#include "OstrelKit/Meetings/MeetingContextRequest.h"
#include "OstrelKit/Server/ServerError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ostrel;

namespace {

const QString kLead = QStringLiteral("Explain the context behind this note, including relevant details from the meeting. Keep the "
                                     "explanation concise and include up to three supporting quotes: ");

} // namespace

TEST(MeetingContextRequest, TheQuestionCarriesAtMostFifteenHundredCharactersOfThePassage)
{
    ASSERT_EQ(kLead.size(), 155);
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");  // one character, four UTF-16 units
    struct Case {
        QString passage;
        QString sent;
    };
    // The limit counts visible characters, not UTF-16 units: 1501 flags are cut to 1500, which is
    // still 6000 units, and in the last row the accent stays with its e, so 1501 units are sent.
    // Blanks and %@ pass through untouched.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("  spaced %@ passage \n"), QStringLiteral("  spaced %@ passage \n")},
        {QString(1500, QLatin1Char('x')), QString(1500, QLatin1Char('x'))},
        {QString(1501, QLatin1Char('x')), QString(1500, QLatin1Char('x'))},
        {flag.repeated(1501), flag.repeated(1500)},
        {QString(1499, QLatin1Char('x')) + QStringLiteral("e\u0301tc"), QString(1499, QLatin1Char('x')) + QStringLiteral("e\u0301")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(meetingContextQuestion(c.passage), kLead + c.sent) << c.passage.size();
}

TEST(MeetingContextRequest, OnlyPassingFailuresKeepTheCachedContent)
{
    const auto http = [](int status, const char *body) { return std::make_exception_ptr(ServerError::http(status, QString::fromLatin1(body))); };
    const auto offline = std::make_exception_ptr(ServerError::connectivity(std::make_exception_ptr(std::runtime_error("down"))));
    struct Case {
        std::exception_ptr error;
        bool kept;
    };
    // The status alone does not decide: a 503 keeps the copy when the body is "busy" but not when
    // it names feature_disabled. 501 keeps nothing although it is a 5xx, and neither does an
    // exception of another type.
    const Case cases[] = {
        {offline, true},
        {http(500, ""), true},
        {http(502, "bad gateway"), true},
        {http(503, "busy"), true},
        {http(504, ""), true},
        {http(503, "{\"error\":\"feature_disabled\"}"), false},
        {http(501, ""), false},
        {http(404, ""), false},
        {http(409, ""), false},
        {std::make_exception_ptr(std::runtime_error("odd")), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shouldKeepCachedContent(c.error, true), c.kept);
        EXPECT_FALSE(shouldKeepCachedContent(c.error, false)) << "no cached copy keeps nothing";
    }
}
