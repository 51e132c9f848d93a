/*
 * Pins how ServerClient::check turns a status and a raw body into a ServerError, and how such an
 * error then reads to a user and in a diagnostic. The first tests go through the real check, with
 * a helper that catches what it throws. The later ones build errors with the static factories and
 * look only at their texts and queries. No test shares state with another.
 */
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"

#include <gtest/gtest.h>

using ostrel::ServerClient;
using ostrel::ServerError;

namespace {

// Returns the error that check throws. If nothing is thrown, a failure is recorded and badURL
// serves as filler, because ADD_FAILURE doesn't stop the calling test and a value is still due.
ServerError checked(int status, const QByteArray &body)
{
    try {
        ServerClient::check(status, body);
    } catch (const ServerError &e) {
        return e;
    }
    ADD_FAILURE() << "status " << status << " passed the check";
    return ServerError::badURL();
}

} // namespace

TEST(ServerCheck, AcceptsEverySuccessWhateverTheBody)
{
    // The range of successes is probed at 200, 204 and 299. A body that can't be parsed must not
    // turn a success into an error.
    EXPECT_NO_THROW(ServerClient::check(204, {}));
    EXPECT_NO_THROW(ServerClient::check(200, "<html>not json</html>"));
    EXPECT_NO_THROW(ServerClient::check(299, {}));
}

TEST(ServerCheck, A409NamingStaleBaseIsAConflictAnyOtherRefusalIsHttp)
{
    // The code is accepted in two shapes: under detail.code, or as the detail text itself. The
    // body is kept byte for byte, so the server's current record can still be read from it.
    const ServerError nested = checked(409, R"({"detail":{"code":"stale_base","current":{"id":"n1"}}})");
    EXPECT_TRUE(nested.isConflict());
    EXPECT_EQ(nested.conflictBody(), QByteArray(R"({"detail":{"code":"stale_base","current":{"id":"n1"}}})"));
    EXPECT_TRUE(checked(409, R"({"detail":"stale_base"})").isConflict());

    // Status 409 alone isn't enough for a conflict. This detail stays an http error but has a user
    // text of its own, not the general one.
    const ServerError method = checked(409, R"({"detail":"last_sign_in_method"})");
    EXPECT_EQ(method.kind(), ServerError::Kind::http);
    EXPECT_EQ(method.status(), 409);
    EXPECT_EQ(method.errorDescription(), QStringLiteral("This is the only way you can sign in. Set a password first, then disconnect."));

    // Status 0 lies outside the successes too, so it's refused and gets the general text.
    const ServerError noAnswer = checked(0, "whatever");
    EXPECT_EQ(noAnswer.status(), 0);
    EXPECT_EQ(noAnswer.errorDescription(), QStringLiteral("The server hit a problem. Try again in a moment."));
}

TEST(ServerCheck, BodyThatIsNotUtf8StillGivesAText)
{
    // The bytes FF and FE never occur in UTF-8, so decoding puts U+FFFD in their place.
    const ServerError e = checked(500, QByteArray("bad \xff\xfe bytes"));
    EXPECT_TRUE(e.body().contains(QChar(0xFFFD)));
}

TEST(ServerError, UserTextsByCaseAndStatus)
{
    struct Case {
        ServerError error;
        QString text;
    };
    // For 503 the body decides: the feature_disabled code has its own text, while a plain
    // "maintenance" gets the general one. For 426 the odd body shows that the status alone is
    // enough.
    const Case cases[] = {
        {ServerError::connectivity(nullptr, QStringLiteral("offline")), QStringLiteral("Can't reach the server. Check your connection and try again.")},
        {ServerError::conflict("{}"), QStringLiteral("This changed on another device. Your version was kept as a conflicted copy, so nothing was lost.")},
        {ServerError::badURL(), QStringLiteral("The server URL in Settings doesn't look right.")},
        {ServerError::http(401, {}), QStringLiteral("You're signed out. Sign in to continue.")},
        {ServerError::http(403, {}), QStringLiteral("The server didn't recognize your account just now. It usually recovers and retries on its own.")},
        {ServerError::http(409, QStringLiteral("other")), QStringLiteral("The server hit a problem. Try again in a moment.")},
        {ServerError::http(413, {}), QStringLiteral("This file is too large to upload. Try a smaller file.")},
        {ServerError::http(426, QStringLiteral("anything")), QStringLiteral("Install the latest version of Ostrel to keep going.")},
        {ServerError::http(503, QStringLiteral(R"({"detail":{"code":"feature_disabled"}})")), QStringLiteral("We’re resolving a problem. Check again in a little while.")},
        {ServerError::http(503, QStringLiteral("maintenance")), QStringLiteral("The server hit a problem. Try again in a moment.")},
        {ServerError::http(500, {}), QStringLiteral("The server hit a problem. Try again in a moment.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.text) << c.error.debugDescription().toStdString();
}

TEST(ServerError, DiagnosticTextKeepsTheFirst150UserPerceivedCharacters)
{
    // The limit covers the body only. The 18 characters of prefix come on top, so the whole text
    // is 168 characters long.
    const QString body = QString(10000, QLatin1Char('x'));
    const QString text = ServerError::http(500, body).debugDescription();
    EXPECT_EQ(text, QStringLiteral("Server error 500: ") + QString(150, QLatin1Char('x')));

    // A flag is two code points (four UTF-16 units) but one character.
    QString flags;
    // Makes 151 flags, one more than the limit. Counting UTF-16 units instead would stop after 37
    // flags and half of the next.
    for (int i = 0; i < 151; ++i)
        flags += QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString cut = ServerError::http(400, flags).debugDescription();
    EXPECT_EQ(cut.size() - QStringLiteral("Server error 400: ").size(), 150 * 4);
    EXPECT_EQ(ServerError::http(400, QStringLiteral("short")).debugDescription(), QStringLiteral("Server error 400: short"));
    EXPECT_EQ(ServerError::badURL().debugDescription(), QStringLiteral("Invalid server URL in Settings."));
}

TEST(ServerError, GoneIsOnly404)
{
    // HTTP gives 410 the name Gone, yet isGone answers true for 404 and not for 410.
    EXPECT_TRUE(ServerError::http(404, {}).isGone());
    EXPECT_FALSE(ServerError::http(410, {}).isGone());
    EXPECT_FALSE(ServerError::conflict("{}").isGone());
}

TEST(ServerError, ConflictCurrentReadsOnlyAnObjectUnderDetailCurrent)
{
    const auto current = ServerError::conflict(R"({"detail":{"code":"stale_base","current":{"id":"a","n":1}}})").conflictCurrent();
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->dump(), R"({"id":"a","n":1})");
    // Each body lacks an object at detail.current in its own way: a list there, text that isn't
    // JSON, a detail that is a text, and a list at the top. The answer is an absent value, not an
    // exception.
    for (const QByteArray &body : {QByteArray(R"({"detail":{"current":[1]}})"), QByteArray("stale_base"),
                                  QByteArray(R"({"detail":"stale_base"})"), QByteArray(R"([{"detail":{}}])")})
        EXPECT_FALSE(ServerError::conflict(body).conflictCurrent().has_value()) << body.constData();
    // Here the object is in the right place, but the error is of the http kind, so there's still
    // no current record.
    EXPECT_FALSE(ServerError::http(409, QStringLiteral(R"({"detail":{"current":{}}})")).conflictCurrent().has_value());
}
