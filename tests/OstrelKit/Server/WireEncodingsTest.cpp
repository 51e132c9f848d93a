/*
 * Pins what static helpers of ServerClient produce or accept at the edge to the server: form
 * bodies, work session bodies, lenient records, file digests and path parts. Bodies are compared
 * as whole byte arrays, so a change in escaping or in the order of keys shows up. The tests don't
 * depend on each other, and only the digest test writes to disk.
 */
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ResponseDecoding.h"
#include "OstrelKit/Server/ServerClient.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <gtest/gtest.h>

using ostrel::ServerClient;

TEST(FormEncoding, PercentEncodesValuesAndKeepsLettersOfAnyScript)
{
    // A space becomes %20, not a plus sign, and the fields keep the order in which they were
    // given.
    EXPECT_EQ(ServerClient::formEncoded({{QStringLiteral("name"), QStringLiteral("Team cal")},
                                         {QStringLiteral("ics_url"), QStringLiteral("a/b?c=1&d")}}),
              QByteArray("name=Team%20cal&ics_url=a%2Fb%3Fc%3D1%26d"));
    // The é stays as its two raw UTF-8 bytes, C3 A9. The plus sign must be escaped, because form
    // decoders read a bare one as a space.
    EXPECT_EQ(ServerClient::formEncoded({{QStringLiteral("n"), QStringLiteral("Café+x~y")}}),
              QByteArray("n=Caf\xc3\xa9%2Bx~y"));
    EXPECT_EQ(ServerClient::formEncoded({{QStringLiteral("n"), QStringLiteral("a\r\nb")}}), QByteArray("n=a%0D%0Ab"));
    EXPECT_EQ(ServerClient::formEncoded({}), QByteArray());
}

TEST(WorkSessionBody, NewSessionsCarryIdentityEditsCarryTheirBase)
{
    // No base version marks a new session. The fields carry an id of their own on purpose, to see
    // which one wins.
    ostrel::server::SessionMutation create{QStringLiteral("s"), QStringLiteral("S1"), QStringLiteral("T1"),
                                           QStringLiteral("op-1"), std::nullopt,
                                           R"({"starts_at":"x","id":"stale","title":"Focus"})"};
    // The mutation's id S1 replaces "stale" at the same position, and task_id is added at the end.
    EXPECT_EQ(ServerClient::workSessionBody(create), QByteArray(R"({"starts_at":"x","id":"S1","title":"Focus","task_id":"T1"})"));

    ostrel::server::SessionMutation edit = create;
    // With a base version the same mutation is an edit: id and task_id are left out, and
    // operation_id and base_version follow the given fields.
    edit.baseVersion = 7;
    edit.fields = R"({"ends_at":"y"})";
    EXPECT_EQ(ServerClient::workSessionBody(edit), QByteArray(R"({"ends_at":"y","operation_id":"op-1","base_version":7})"));

    // Fields that aren't a JSON object count as no fields, so the edit still carries its operation
    // and its base.
    for (const QByteArray &fields : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray()}) {
        edit.fields = fields;
        EXPECT_EQ(ServerClient::workSessionBody(edit), QByteArray(R"({"operation_id":"op-1","base_version":7})"));
    }
}

TEST(LenientRecords, JSONArrayOrIgnoredTakesOnlyListsOfTexts)
{
    // A value of an unexpected type is ignored by itself and doesn't fail the whole map, so all
    // six keys arrive.
    const auto prefs = ostrel::decodeResponse<std::map<QString, ServerClient::JSONArrayOrIgnored>>(
        R"({"order":["notes","tasks"],"n":3,"o":{"a":1},"z":null,"mixed":["a",1],"empty":[]})", nullptr);
    ASSERT_EQ(prefs.size(), 6u);
    EXPECT_FALSE(prefs.at(QStringLiteral("z")).strings.has_value());
    EXPECT_EQ(prefs.at(QStringLiteral("order")).strings, QStringList({QStringLiteral("notes"), QStringLiteral("tasks")}));
    EXPECT_FALSE(prefs.at(QStringLiteral("n")).strings.has_value());
    EXPECT_FALSE(prefs.at(QStringLiteral("o")).strings.has_value());
    // One number among the texts drops the whole list, not just that element.
    EXPECT_FALSE(prefs.at(QStringLiteral("mixed")).strings.has_value());
    // An empty list is a present value with no texts, unlike the ignored ones.
    EXPECT_EQ(prefs.at(QStringLiteral("empty")).strings, QStringList());
}

TEST(LenientRecords, StartNeedsBothTexts)
{
    // An unknown key is skipped, whereas a missing state or a number in its place throws.
    const auto start = ostrel::decodeResponse<ServerClient::Start>(
        R"({"authorize_url":"https://p/a","state":"s1","extra":1})", nullptr);
    EXPECT_EQ(start.authorizeURL, QStringLiteral("https://p/a"));
    EXPECT_EQ(start.state, QStringLiteral("s1"));
    EXPECT_THROW(ostrel::decodeResponse<ServerClient::Start>(R"({"authorize_url":"https://p/a"})", nullptr), ostrel::JsonError);
    EXPECT_THROW(ostrel::decodeResponse<ServerClient::Start>(R"({"authorize_url":"u","state":5})", nullptr), ostrel::JsonError);
}

TEST(FileDigest, HashesInChunksAndFailsForAMissingFile)
{
    ostrel::test::TempFolder folder;
    const QString empty = folder.path() + QStringLiteral("/empty");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(ServerClient::sha256(empty), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));

    const QString big = folder.path() + QStringLiteral("/big");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two blocks of 1,048,576 bytes and 17 more, 2,097,169 in all, so a digest built in pieces has
    // to include a short last piece.
    const QByteArray content(1'048'576 * 2 + 17, 'a');
    file.write(content);
    // Closing flushes the buffered bytes, which must be on disk before sha256 opens the file by
    // its path.
    file.close();
    EXPECT_EQ(ServerClient::sha256(big),
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    EXPECT_THROW(ServerClient::sha256(folder.path() + QStringLiteral("/missing")), std::runtime_error);
}

TEST(PathSegments, IdentifiersFromOutsideCannotLeaveTheirSegment)
{
    EXPECT_EQ(ServerClient::pathSegment(QStringLiteral("2F1B6C1E-0000-4000-8000-000000000001")),
              QStringLiteral("2F1B6C1E-0000-4000-8000-000000000001"));
    // Refused are an empty text, the two dot names that paths treat as steps, both kinds of slash,
    // and a NUL character.
    for (const QString &bad : {QString(), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"),
                              QStringLiteral("a\\b"), QStringLiteral("a") + QChar(0)})
        EXPECT_THROW(ServerClient::pathSegment(bad), ostrel::URLError) << bad.toStdString();
    // A key may hold several segments divided by slashes. Each must pass by itself, so a double,
    // leading or trailing slash fails because it leaves an empty segment.
    EXPECT_EQ(ServerClient::pathKey(QStringLiteral("ab/c.png")), QStringLiteral("ab/c.png"));
    for (const QString &bad : {QStringLiteral("ab/../c.png"), QStringLiteral("ab//c.png"), QStringLiteral("/ab"),
                              QStringLiteral("ab/")})
        EXPECT_THROW(ServerClient::pathKey(bad), ostrel::URLError) << bad.toStdString();
}
