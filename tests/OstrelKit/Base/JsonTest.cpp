#include "OstrelKit/Base/JsonDepth.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/JsonWriter.h"
#include "tests/support/PoolSize.h"

#include <QtCore/QStringList>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <thread>
#include <vector>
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

// A long list is read in parallel chunks: every element lands in its place, and of several bad
// elements the first one is reported, as a sequential read would.
TEST(JsonTest, LongListsReadInOrderAndReportTheFirstFailure)
{
    auto listOf = [](int count, std::initializer_list<std::pair<int, const char *>> bad) {
        QByteArray json = "[";
        for (int i = 0; i < count; ++i) {
            QByteArray value = "\"t" + QByteArray::number(i) + "\"";
            for (const auto &[index, text] : bad) {
                if (index == i)
                    value = text;
            }
            json += (i ? "," : "") + QByteArray(R"({"n":)") + QByteArray::number(i) + R"(,"s":)" + value + "}";
        }
        return json + "]";
    };
    auto read = [](const JsonNode &node) { return node["s"].string(); };

    // One thread builds the list in order, several fill its slots.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const test::PoolSize pool(threads);
        JsonDocument good(listOf(5000, {}));
        const std::vector<QString> texts = good.root().list<QString>(read);
        ASSERT_EQ(texts.size(), 5000u);
        for (std::size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(texts[i], QStringLiteral("t%1").arg(i));

        JsonDocument bad(listOf(5000, {{4990, "true"}, {2501, "[1]"}, {2700, "7"}}));
        EXPECT_EQ(failurePath([&] { bad.root().list<QString>(read); }), QStringLiteral("[2501].s"));
    }
}

namespace {

// Reads `keys` of `node` in one pass into texts: "<missing>", "<null>", or the value's raw JSON.
std::vector<std::string> readInOnePass(const JsonNode &node, const std::vector<std::string> &keys,
                                       JsonMemberOrder *order = nullptr)
{
    std::vector<std::string> out(keys.size());
    std::vector<JsonMemberReader> readers;
    for (std::size_t i = 0; i < keys.size(); ++i)
        readers.push_back({keys[i], jsonKeyHash(keys[i]),
                           [](const JsonMemberReader &reader, const JsonNode &value) {
                               *static_cast<std::string *>(reader.field) = !value.isPresent() ? "<missing>"
                                                                    : value.isNull()   ? "<null>"
                                                                                       : value.rawJson();
                           },
                           &out[i]});
    node.readMembers(readers.data(), readers.size(), order);
    return out;
}

} // namespace

// A one-pass read gives each key what a lookup would: the first of repeated keys, null apart from
// missing, no match for prefixes or the empty key unless sent, escaped keys by their text; past
// the table's size it looks keys up one by one, with the same answers. So it does with a key
// order remembered from the same object, or from one whose keys came in another order.
TEST(JsonTest, OnePassMemberReadsMatchLookups)
{
    QByteArray object = "{", reversed = "{";
    for (int i = 0; i < 70; ++i) {
        object += "\"key_" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        reversed += "\"key_" + QByteArray::number(69 - i) + "\":" + QByteArray::number(i) + ",";
    }
    const QByteArray tail = R"("key_7":"repeated","":"empty","ke":"prefix","key_":null,"\u0069d":"escaped"})";
    JsonDocument doc(object + tail), other(reversed + tail);

    for (const std::size_t count : {std::size_t(12), std::size_t(75)}) {
        std::vector<std::string> keys = {"key_7", "", "ke", "key_", "id", "key_70", "key_1 ", "k"};
        for (std::size_t i = 0; keys.size() < count; ++i)
            keys.push_back("key_" + std::to_string(i + 10));
        JsonMemberOrder order;
        const std::pair<const JsonDocument *, JsonMemberOrder *> reads[] = {
            {&doc, nullptr}, {&doc, &order}, {&doc, &order}, {&other, &order}, {&other, &order}, {&doc, &order}};
        for (const auto &read : reads) {
            const JsonNode root = read.first->root();
            const std::vector<std::string> got = readInOnePass(root, keys, read.second);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const JsonNode looked = root[keys[i]];
                const std::string expected = !looked.isPresent() ? "<missing>" : looked.isNull() ? "<null>" : looked.rawJson();
                EXPECT_EQ(got[i], expected) << keys[i] << " of " << count;
            }
            EXPECT_EQ(got[4], "\"escaped\"");
            EXPECT_EQ(got[5], "<missing>");
        }
        EXPECT_EQ(readInOnePass(doc.root(), keys, &order)[0], "7");
    }

    // Missing or null reads every key as missing; another kind fails with its path; a reader's
    // failure names the member.
    JsonDocument nested(QByteArray(R"({"none":null,"list":[1],"item":{"due_at":5}})"));
    EXPECT_EQ(readInOnePass(nested.root()["none"], {"a"}), std::vector<std::string>{"<missing>"});
    EXPECT_EQ(readInOnePass(nested.root()["absent"], {"a"}), std::vector<std::string>{"<missing>"});
    EXPECT_EQ(failurePath([&] { readInOnePass(nested.root()["list"], {"a"}); }), QStringLiteral("list"));
    const JsonMemberReader dueAt{"due_at", jsonKeyHash("due_at"), [](const JsonMemberReader &, const JsonNode &value) { value.string(); },
                                 nullptr};
    EXPECT_EQ(failurePath([&] { nested.root()["item"].readMembers(&dueAt, 1); }), QStringLiteral("item.due_at"));
}

// The service refuses request bodies by the same nesting rule the reader holds: a document one
// side takes, the other takes too, and one level more is refused by both.
TEST(JsonReader, NestingLimitIsTheOneTheServiceHolds)
{
    auto arrays = [](std::size_t depth, const char *inner) {
        return QByteArray(qsizetype(depth), '[') + inner + QByteArray(qsizetype(depth), ']');
    };
    auto objects = [](std::size_t depth, const char *inner) {
        QByteArray out;
        for (std::size_t i = 0; i < depth; ++i)
            out += R"({"k":)";
        return out + inner + QByteArray(qsizetype(depth), '}');
    };
    const struct {
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {arrays(kJsonMaxDepth, ""), true},
        {arrays(kJsonMaxDepth - 1, "1"), true},
        {arrays(kJsonMaxDepth - 1, R"("[[[")"), true},
        {arrays(kJsonMaxDepth, "1"), false},
        {arrays(kJsonMaxDepth + 1, ""), false},
        {objects(kJsonMaxDepth - 1, "{}"), true},
        {objects(kJsonMaxDepth, "{}"), false},
        {objects(kJsonMaxDepth, "1"), false},
        {arrays(50000, ""), false},
    };
    for (const auto &c : cases) {
        bool reads = true;
        try {
            JsonDocument doc(c.bytes);
        } catch (const JsonError &) {
            reads = false;
        }
        EXPECT_EQ(reads, c.readable) << c.bytes.left(80).constData();
        EXPECT_EQ(jsonNestingWithin(std::string_view(c.bytes.constData(), size_t(c.bytes.size()))), c.readable)
            << c.bytes.left(80).constData();
    }
}

namespace {
// An array of `rows` small objects: some 60 bytes a row.
QByteArray rowsDocument(int rows)
{
    QByteArray out("[");
    for (int i = 0; i < rows; ++i)
        out += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"title":"row number )" + QByteArray::number(i) + "\"}";
    return out + "]";
}
} // namespace

// A closed document's parser is kept for reuse only while it is small and the idle parsers of all
// threads together stay within their budget: large lists read on several threads pinned their
// buffers for the life of each thread.
TEST(JsonTest, IdleParsersStayWithinTheirBudget)
{
    {
        JsonDocument small(QByteArray(R"({"name":"small"})"));
        EXPECT_EQ(small.root()["name"].string(), QStringLiteral("small"));
    }
    EXPECT_GT(JsonDocument::idleParserCapacity(), 0u) << "a small document's parser is kept for the next one";

    const QByteArray large = rowsDocument(60000);
    ASSERT_GT(std::size_t(large.size()), std::size_t(2) << 20);
    const std::size_t beforeLarge = JsonDocument::idleParserCapacity();
    {
        JsonDocument document(large);
        EXPECT_EQ(document.root().list<std::int64_t>([](const JsonNode &n) { return n["id"].integer(); }).size(), 60000u);
    }
    EXPECT_LE(JsonDocument::idleParserCapacity(), beforeLarge) << "a large document's parser is not kept";

    // Documents under the per-parser bound, read on many threads that stay alive meanwhile.
    const QByteArray medium = rowsDocument(12000);
    constexpr int kThreads = 12;
    std::atomic<int> read{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            {
                JsonDocument document(medium);
                if (document.root().isArray())
                    read.fetch_add(1);
            }
            while (!done.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    while (read.load() < kThreads)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(JsonDocument::idleParserCapacity(), JsonDocument::kIdleParserBudget);
    EXPECT_GT(std::size_t(kThreads) * std::size_t(medium.size()), JsonDocument::kIdleParserBudget) << "the case must exceed the budget";
    done.store(true);
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_LE(JsonDocument::idleParserCapacity(), JsonDocument::kIdleParserBudget);
}

namespace {

// The elements of a document that is one list, each as compact JSON, read whole.
std::vector<std::string> wholeElements(const QByteArray &bytes)
{
    const JsonDocument document(bytes);
    return document.root().list<std::string>([](const JsonNode &n) { return n.rawJson(); });
}

// The same read piece by piece; nothing when the piecewise read declines.
std::optional<std::vector<std::string>> pieceElements(const QByteArray &bytes)
{
    std::vector<std::string> out;
    if (!JsonNode::readLongList<std::string>(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                             [](const JsonNode &n) { return n.rawJson(); }, out))
        return std::nullopt;
    return out;
}

// A list of `count` elements, some 150 bytes each, whose texts hold what splits a list
// elsewhere: commas, brackets, braces, escaped quotes and backslashes, and text past ASCII.
QByteArray trickyList(int count, const char *before = "", const char *after = "")
{
    static const char *const texts[] = {
        R"("a, b], c} {d [e")", R"("quote \" inside, ]")", R"("backslash at the end \\")", R"("\\\" both")",
        R"("Grüße, “yes” 🚀 \u00e9 \n")", R"("")",
    };
    QByteArray out = QByteArray(before) + "[";
    for (int i = 0; i < count; ++i) {
        out += i ? "," : "";
        if (i % 7 == 3) {
            out += QByteArray::number(i);  // a bare number among the records
            continue;
        }
        out += R"({"n":)" + QByteArray::number(i) + R"(,"s":)" + texts[i % 6] + R"(,"nested":[[1,{"k":[]}],{}],)" +
               R"("t" : )" + texts[(i + 1) % 6] + " }";
    }
    return out + "]" + after;
}

// A long list read piece by piece and whole, with the failures the piecewise read leaves to the
// whole read.
void longListReadInPiecesAsWhole()
{
    for (const QByteArray &bytes : {trickyList(40000), trickyList(40000, " \n\t ", "\r\n  ")}) {
        ASSERT_GT(std::size_t(bytes.size()), std::size_t(2) << 20);
        const auto pieces = pieceElements(bytes);
        ASSERT_TRUE(pieces.has_value());
        EXPECT_EQ(*pieces, wholeElements(bytes));
    }

    QByteArray lateSyntaxError = trickyList(40000);
    lateSyntaxError.insert(lateSyntaxError.lastIndexOf(R"("n":)") + 4, ":");
    QByteArray doubleComma = trickyList(40000);
    doubleComma.insert(doubleComma.size() / 2 + doubleComma.mid(doubleComma.size() / 2).indexOf(",{"), ",");
    QByteArray unclosedList = trickyList(40000);
    unclosedList.chop(3);
    const QByteArray declined[] = {
        lateSyntaxError, doubleComma, unclosedList,
        trickyList(40000, "", "x"), trickyList(40000, "", ","), trickyList(40000, "{\"a\":"),
        trickyList(40000).replace(",{", ", ,{"),
    };
    for (const QByteArray &bytes : declined) {
        EXPECT_FALSE(pieceElements(bytes).has_value());
        EXPECT_THROW(wholeElements(bytes), JsonError);
    }
    EXPECT_TRUE(pieceElements(QByteArray("[1,2]")) == std::nullopt) << "a short list is read whole";

    // Long elements first, then short ones: read in order, the list outgrows the room its first
    // piece foretold and still holds every element once, in order.
    QByteArray uneven = "[";
    for (int i = 0; i < 200; ++i)
        uneven += (i ? "," : "") + ("\"" + QByteArray(2000, 'x') + "\"");
    for (int i = 0; i < 400000; ++i)
        uneven += "," + QByteArray::number(i % 10);
    uneven += "]";
    ASSERT_GT(std::size_t(uneven.size()), std::size_t(1) << 20);
    const auto unevenPieces = pieceElements(uneven);
    ASSERT_TRUE(unevenPieces.has_value());
    ASSERT_EQ(unevenPieces->size(), 400200u);
    EXPECT_EQ(*unevenPieces, wholeElements(uneven));

    // An element that fails late in the list: the piecewise read declines, the whole read names it.
    const QByteArray records = trickyList(40000);
    const auto readN = [](const JsonNode &n) { return n.isObject() ? n["n"].integer() : n.integer(); };
    std::vector<std::int64_t> numbers;
    const std::string_view view(records.constData(), std::size_t(records.size()));
    ASSERT_TRUE(JsonNode::readLongList<std::int64_t>(view, readN, numbers));
    ASSERT_EQ(numbers.size(), 40000u);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], std::int64_t(i));
    const auto failAt = [](const JsonNode &n) {
        if (n.isObject() && n["n"].integer() == 37001)
            n["s"].integer();
        return std::int64_t(0);
    };
    EXPECT_FALSE(JsonNode::readLongList<std::int64_t>(view, failAt, numbers));
    const JsonDocument whole(records);
    EXPECT_EQ(failurePath([&] { whole.root().list<std::int64_t>(failAt); }), QStringLiteral("[37001].s"));
}

} // namespace

// A long list is parsed in pieces split at its top-level commas: the elements are those of the
// whole document, whatever their texts hold; what is not plainly such a list, or fails, is left
// to the whole read, so errors and their key paths stay the whole document's.
TEST(JsonTest, LongListsReadInPiecesAsWhole)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const test::PoolSize pool(threads);
        longListReadInPiecesAsWhole();
    }
}


// Runs of backslashes of every length, at every place in the 64-byte blocks the split scans
// (also straddling two), before a quote they escape or not; the text goes on with what would
// split the list outside it.
TEST(JsonTest, LongListsSplitAfterBackslashRunsOfAnyLength)
{
    QByteArray bytes = "[";
    for (int i = 0; i < 24000; ++i) {
        const int run = i % 10;
        bytes += i ? "," : "";
        bytes += R"({"s":")" + QByteArray((i / 10) % 64, 'a') + QByteArray(run, '\\') + (run % 2 ? "\"" : "") +
                 R"(, ] } [ {","i":)" + QByteArray::number(i) + "}";
    }
    bytes += "]";
    ASSERT_GT(std::size_t(bytes.size()), std::size_t(1) << 20);
    const auto whole = wholeElements(bytes);
    // Split all at once for several threads, and piece after piece on one.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const test::PoolSize pool(threads);
        const auto pieces = pieceElements(bytes);
        ASSERT_TRUE(pieces.has_value());
        ASSERT_EQ(pieces->size(), 24000u);
        EXPECT_EQ(*pieces, whole);
    }
}

// The pieces may be cut where one object of a list ends and the next begins: the list of the
// document, a list inside an element, or what looks like one in a text. Every element still reads
// as in the whole document, on one thread and on several.
TEST(JsonTest, LongListsOfRecordsHoldingListsOfRecordsReadAsWhole)
{
    const auto listOf = [](int count) {
        QByteArray bytes = "[";
        for (int i = 0; i < count; ++i) {
            bytes += i ? (i % 5 ? "," : " ,\n ") : "";
            bytes += R"({"n":)" + QByteArray::number(i) +
                     R"(,"w":[{"a":1},{"b":"x"}, {"c":[{"d":2},{"e":[]}]}],"s":"a},{\"k\":1}, {\"k\"",)" +
                     R"("t":"a},{","u":"},{"},{"v":[{}, {}]})";
        }
        return bytes + "]";
    };
    const QByteArray bytes = listOf(20000);
    ASSERT_GT(std::size_t(bytes.size()), std::size_t(2) << 20);
    const auto whole = wholeElements(bytes);
    ASSERT_EQ(whole.size(), 40000u);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const test::PoolSize pool(threads);
        const auto pieces = pieceElements(bytes);
        ASSERT_TRUE(pieces.has_value());
        EXPECT_EQ(*pieces, whole);
    }

    // A byte changed anywhere: what the piecewise read gives, the whole read gives too.
    const test::PoolSize pool(1);

    // A long list of no records (no boundary in sight for the look-ahead) reads as whole.
    QByteArray numbers = "[";
    for (int i = 0; i < 400000; ++i)
        numbers += (i ? "," : "") + QByteArray::number(i % 1000);
    numbers += "]";
    ASSERT_GT(std::size_t(numbers.size()), std::size_t(1) << 20);
    const auto numberPieces = pieceElements(numbers);
    ASSERT_TRUE(numberPieces.has_value());
    EXPECT_EQ(*numberPieces, wholeElements(numbers));

    const QByteArray shorter = listOf(9000);
    ASSERT_GT(std::size_t(shorter.size()), std::size_t(1) << 20);
    std::mt19937 random(108);
    const char replacements[] = {',', '{', '}', '[', ']', '"', ':', '\\', ' ', 'x'};
    int readInPieces = 0;
    for (int round = 0; round < 12; ++round) {
        QByteArray changed = shorter;
        const std::size_t at = random() % std::size_t(shorter.size());
        changed[qsizetype(at)] = replacements[random() % sizeof replacements];
        SCOPED_TRACE(testing::Message() << "byte " << at << " now " << changed[qsizetype(at)]);
        const auto pieces = pieceElements(changed);
        if (!pieces)
            continue;
        std::vector<std::string> changedWhole;
        ASSERT_NO_THROW(changedWhole = wholeElements(changed));
        EXPECT_EQ(*pieces, changedWhole);
        ++readInPieces;
    }
    EXPECT_GT(readInPieces, 0) << "some changes leave the list readable";
}

namespace {

// Counts how it is built: a read list's element should be built once, where it stays.
struct Counted {
    static inline int defaults = 0, moves = 0;
    std::int64_t value = -1;
    Counted() { ++defaults; }
    explicit Counted(std::int64_t v) : value(v) {}
    Counted(const Counted &) = default;
    Counted(Counted &&other) noexcept : value(other.value) { ++moves; }
    Counted &operator=(const Counted &) = default;
    Counted &operator=(Counted &&other) noexcept
    {
        value = other.value;
        ++moves;
        return *this;
    }
};

} // namespace

// On one thread a list's elements are built in place, short list or long: no default element to
// overwrite, no element moved in.
TEST(JsonTest, ListsOnOneThreadBuildEachElementOnce)
{
    const test::PoolSize pool(1);
    const auto readN = [](const JsonNode &n) { return Counted(n.isObject() ? n["n"].integer() : n.integer()); };
    const auto check = [](const std::vector<Counted> &list, std::size_t count) {
        ASSERT_EQ(list.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(list[i].value, std::int64_t(i));
        EXPECT_EQ(Counted::defaults, 0);
        EXPECT_EQ(Counted::moves, 0);
        Counted::defaults = Counted::moves = 0;
    };
    Counted::defaults = Counted::moves = 0;

    const JsonDocument shortList(QByteArray("[0,1,2,{\"n\":3},4]"));
    check(shortList.root().list<Counted>(readN), 5);

    const QByteArray records = trickyList(40000);
    const JsonDocument whole(records);
    check(whole.root().list<Counted>(readN), 40000);

    std::vector<Counted> pieces;
    ASSERT_TRUE(JsonNode::readLongList<Counted>(std::string_view(records.constData(), std::size_t(records.size())),
                                                readN, pieces));
    check(pieces, 40000);
}
