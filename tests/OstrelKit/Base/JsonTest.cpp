#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/JsonWriter.h"

#include <QtCore/QStringList>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Returns the key path of the JsonError that `fn` throws, or "<no error>".
template <typename Fn> QString failurePath(Fn &&fn)
{
    try {
        fn();
    } catch (const JsonError &e) {
        return e.keyPath;
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(JsonReader, MissingAndNullTakeDefaultsUnknownKeysIgnored)
{
    JsonDocument doc(QByteArray(R"({"title":null,"extra":{"x":1},"tags":null})"));
    const JsonNode root = doc.root();
    EXPECT_EQ(root["title"].string(QStringLiteral("untitled")), QStringLiteral("untitled"));
    EXPECT_EQ(root["missing"].integer(7), 7);
    EXPECT_FALSE(root["missing"]["deeper"].optionalString());
    EXPECT_TRUE(root["tags"].list<QString>([](const JsonNode &n) { return n.string(); }).empty());
    EXPECT_FALSE(root["title"].isPresent() && !root["title"].isNull());
}

TEST(JsonReader, IntegersAreExactAndWholeDoublesAccepted)
{
    JsonDocument doc(QByteArray(R"({"big":9007199254740993,"max":9223372036854775807,"whole":3.0,
        "neg":-2e3,"frac":2.5,"huge":18446744073709551615,"over":9.3e18})"));
    const JsonNode root = doc.root();
    EXPECT_EQ(root["big"].integer(), 9007199254740993LL);
    EXPECT_EQ(root["max"].integer(), 9223372036854775807LL);
    EXPECT_EQ(root["whole"].integer(), 3);
    EXPECT_EQ(root["neg"].integer(), -2000);
    EXPECT_EQ(failurePath([&] { root["frac"].integer(); }), QStringLiteral("frac"));
    EXPECT_EQ(failurePath([&] { root["huge"].integer(); }), QStringLiteral("huge"));
    EXPECT_EQ(failurePath([&] { root["over"].integer(); }), QStringLiteral("over"));
    EXPECT_EQ(root["frac"].number(), 2.5);
}

TEST(JsonReader, WrongKindNamesTheKeyPath)
{
    JsonDocument doc(QByteArray(R"({"items":[{"due_at":"x"},{"due_at":5}],"meta":{"flags":{"on":"yes"}}})"));
    const JsonNode root = doc.root();
    EXPECT_EQ(failurePath([&] {
        root["items"].forEach([](const JsonNode &item) { item["due_at"].string(); });
    }), QStringLiteral("items[1].due_at"));
    EXPECT_EQ(failurePath([&] { root["meta"]["flags"]["on"].boolean(); }), QStringLiteral("meta.flags.on"));
    EXPECT_EQ(failurePath([&] { root["meta"].forEach([](const JsonNode &) {}); }), QStringLiteral("meta"));
    EXPECT_EQ(failurePath([&] { root["items"]["x"].string(); }), QStringLiteral("items"));
    EXPECT_THROW(JsonDocument(QByteArray("{\"a\":")), JsonError);
}

TEST(JsonReader, MembersAndRawJson)
{
    JsonDocument doc(QByteArray(R"({"m":{"b":[1, 2],"a":"t"}})"));
    QStringList keys;
    doc.root()["m"].forEachMember([&](std::string_view key, const JsonNode &) { keys << QString::fromUtf8(key.data(), qsizetype(key.size())); });
    EXPECT_EQ(keys, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(doc.root()["m"]["b"].rawJson(), "[1,2]");
}

TEST(JsonWriter, SortedCompactWithEscapedSlashes)
{
    nlohmann::ordered_json value;
    value["zeta"] = "a/b";
    value["alpha"] = {{"y", 1}, {"b", nullptr}};
    value["mid"] = 9007199254740993LL;
    EXPECT_EQ(writeSortedJson(value), QByteArray(R"({"alpha":{"b":null,"y":1},"mid":9007199254740993,"zeta":"a\/b"})"));
}

// Parsers are reused per thread: a document stays readable while others are opened and closed.
TEST(JsonTest, DocumentsOnOneThreadStayIndependent)
{
    JsonDocument outer(QByteArray(R"({"name":"outer","list":[1,2,3]})"));
    for (int i = 0; i < 4; ++i) {
        JsonDocument inner(QByteArray(R"({"name":"inner)") + QByteArray::number(i) + R"("})");
        EXPECT_EQ(inner.root()["name"].string(), QStringLiteral("inner%1").arg(i));
        EXPECT_EQ(outer.root()["name"].string(), QStringLiteral("outer"));
    }
    auto again = std::make_unique<JsonDocument>(QByteArray(R"({"name":"again"})"));
    EXPECT_EQ(outer.root()["list"].list<std::int64_t>([](const JsonNode &n) { return n.integer(); }).size(), 3u);
    EXPECT_EQ(again->root()["name"].string(), QStringLiteral("again"));
}

// Objects of many members are looked up through a per-node member table: the answers must be
// those of a plain scan (first of repeated keys, missing keys, prefixes), also with nested
// objects read while their parents hold tables, deeper than the tables go, and through copies.
TEST(JsonTest, ManyMemberLookupsMatchAPlainScan)
{
    QByteArray object = "{";
    for (int i = 0; i < 40; ++i)
        object += "\"key_" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    object += R"("key_7":"repeated","":"empty","ke":"prefix","key_":null})";
    // 20 nested levels of the same object, each holding the next under "next".
    QByteArray nested = object;
    for (int depth = 0; depth < 20; ++depth)
        nested = QByteArray(object).insert(1, "\"next\":" + nested + ",");
    JsonDocument doc(nested);

    std::vector<JsonNode> chain;
    chain.reserve(21);  // a child points at its parent: keep the parents in place
    chain.push_back(doc.root());
    for (int depth = 0; depth < 20; ++depth)
        chain.push_back(chain.back()["next"]);  // copies: each level keeps its own table
    for (const JsonNode &level : chain) {
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(level["key_" + std::to_string(i)].integer(-1), i);
        EXPECT_EQ(level[""].string(), QStringLiteral("empty"));
        EXPECT_EQ(level["ke"].string(), QStringLiteral("prefix"));
        EXPECT_TRUE(level["key_"].isPresent() && level["key_"].isNull());
        EXPECT_FALSE(level["key_40"].isPresent());
        EXPECT_FALSE(level["key_1 "].isPresent());
        EXPECT_EQ(failurePath([&] { level["key_9"].string(); }).endsWith(QStringLiteral("key_9")), true);
    }
    EXPECT_EQ(failurePath([&] { chain[2]["key_3"].boolean(); }), QStringLiteral("next.next.key_3"));
    JsonNode assigned = chain[5];
    assigned = chain[20];
    EXPECT_EQ(assigned["key_39"].integer(), 39);
    EXPECT_FALSE(assigned["next"].isPresent());
}
