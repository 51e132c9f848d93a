// The import records and the cutting of an import into parts.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Import/ImportBatching.h"
#include "OstrelKit/Import/ImportDraft.h"
#include "OstrelKit/Import/ImportReceipt.h"

#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Accepts only lower-case hex digits in the 8-4-4-4-12 grouping, so an id in upper case fails
// here. Only the form is looked at, not the version or variant digits.
bool isLowerUuid(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return form.match(text).hasMatch();
}

// The key doubles as the title and the body stays empty, so a test names only what the selection
// depends on: parent, blocked flag and warnings.
ImportCandidate candidate(const QString &key, std::optional<QString> parent = std::nullopt, bool blocked = false,
                          QStringList warnings = {})
{
    ImportItem item = ImportItem::make(key, QStringLiteral("task"), key, QString());
    item.parentKey = parent;
    return {item, warnings, blocked};
}

TEST(ImportRecords, EncodeAndDecode)
{
    const ImportItem item = ImportItem::make("k", "note", "T", "B");
    EXPECT_TRUE(isLowerUuid(item.id));
    const std::string json = item.toJson().dump();
    // The whole text is compared, so this pins the order of the keys as well as the defaults. A
    // parent or list that is not set is left out, not written as null.
    EXPECT_EQ(json, "{\"id\":\"" + item.id.toStdString() +
                        "\",\"key\":\"k\",\"kind\":\"note\",\"title\":\"T\",\"body\":\"B\",\"tags\":[],\"completed\":false,"
                        "\"priority\":0,\"source_metadata\":{}}");
    {
        const JsonDocument document(json);
        EXPECT_EQ(ImportItem::decode(document.root()), item);
    }
    // The first text lacks `tags` and the second lacks `source_metadata`; the rest is complete.
    // Both must be refused, although `make` fills these two fields by itself.
    for (const char *bad : {R"({"id":"a","key":"k","kind":"note","title":"","body":"","completed":false,"priority":0,"source_metadata":{}})",
                            R"({"id":"a","key":"k","kind":"note","title":"","body":"","tags":[],"completed":false,"priority":0})"}) {
        // The braces matter: with parentheses round `bad`, C++ would read this line as the
        // declaration of a function named `document`.
        const JsonDocument document(std::string_view{bad});
        EXPECT_THROW(ImportItem::decode(document.root()), JsonError) << bad;
    }

    // One candidate has a parent and a warning and the other has neither, so the round trip covers
    // optional values both set and unset.
    ImportDraft draft = ImportDraft::make("Files", {candidate("a"), candidate("b", QStringLiteral("a"), false, {"w"})});
    draft.assets.push_back({QString(64, QLatin1Char('a')), "x.png", "image", "image/png", std::nullopt});
    EXPECT_EQ(ImportDraft::decode(draft.encode()), draft);

    const ImportCommand cancel = ImportCommand::make("cancel", "Files", {});
    EXPECT_TRUE(isLowerUuid(cancel.operationID));
    // An empty item list is still written as `[]`, while the note keys, which are not set here,
    // leave no trace in the text.
    EXPECT_EQ(cancel.encode(), "{\"operation_id\":\"" + cancel.operationID.toUtf8() + "\",\"action\":\"cancel\",\"label\":\"Files\",\"items\":[]}");
}

TEST(ImportRecords, SelectsUnblockedFamilies)
{
    // Children listed before their parents lose their selection one level per pass.
    const auto all = ImportDraft::make("x", {candidate("g", QStringLiteral("c")), candidate("c", QStringLiteral("p")), candidate("p")});
    // The order runs against the family: g hangs on c and c on p. No candidate is blocked, so all
    // three stay selected even though each child is seen before its parent.
    EXPECT_EQ(all.selected.size(), 3);
    // Only p is blocked. c loses its selection because of p, and g because of c, though neither
    // carries the flag itself.
    const auto blockedRoot = ImportDraft::make("x", {candidate("p", std::nullopt, true), candidate("c", QStringLiteral("p")),
                                                     candidate("g", QStringLiteral("c"))});
    EXPECT_TRUE(blockedRoot.selected.isEmpty());
    // Two separate reasons to start unselected: c names a parent that is not among the candidates,
    // and w has a warning. A warning alone is enough, without the blocked flag.
    const auto orphan = ImportDraft::make("x", {candidate("c", QStringLiteral("nobody")), candidate("w", std::nullopt, false, {"warned"})});
    EXPECT_TRUE(orphan.selected.isEmpty());
    EXPECT_TRUE(ImportDraft::make("x", {}).selected.isEmpty());
}

TEST(ImportRecords, CountsReceiptEntries)
{
    ImportReceipt receipt;
    // The third value is the kind and the fourth the state, the two that `count` matches. Two
    // entries are imported, and one of those is a note.
    receipt.items = {{"1", "a", "note", "imported", {}, {}, {}, {}, {}, {}},
                     {"2", "b", "task", "imported", {}, {}, {}, {}, {}, {}},
                     {"3", "c", "note", "duplicate", {}, {}, {}, {}, {}, {}}};
    EXPECT_EQ(receipt.count("imported"), 2);
    EXPECT_EQ(receipt.count("imported", QStringLiteral("note")), 1);
    // Once `counts` is set, it alone answers and the entries are no longer counted. Its keys join
    // kind and state, so note and imported find 7 rather than 1. The state alone finds no key and
    // gives 0, although two entries have it.
    receipt.counts = std::map<QString, std::int64_t>{{"note_imported", 7}};
    EXPECT_EQ(receipt.count("imported", QStringLiteral("note")), 7);
    EXPECT_EQ(receipt.count("imported"), 0);
}

// Required keys must be there with their kind; optional ones may be missing or null, never of
// another kind. Nothing falls back to the defaults the constructors give.
TEST(ImportRecords, DecodingRefusesMissingOrMistypedKeys)
{
    // `tail` lands inside the outer object, just after the items, so it must be empty or begin
    // with a comma.
    const auto receipt = [](const char *entry, const char *tail) {
        return std::string(R"({"id":"r","label":"L","state":"imported","items":[)") + entry + "]" + tail + "}";
    };
    // The closing brace is left off so that a row can add fields to the entry; each row that uses
    // it supplies the brace.
    const char *entry = R"({"id":"1","key":"k","kind":"note","state":"imported")";
    // The refused rows lack `created_at`, give the list id as a string, or lack the entry's
    // `kind`. The number 12 is read where "12" is not, and null passes for optional keys. A
    // `created_at` of "x" is read too, so decoding asks for a string there and not for a valid
    // date.
    const struct {
        std::string json;
        bool reads;
    } rows[] = {
        {receipt((std::string(entry) + "}").c_str(), R"(,"created_at":"2026-01-01T00:00:00Z")"), true},
        {receipt((std::string(entry) + "}").c_str(), ""), false},
        {receipt((std::string(entry) + R"(,"current_list_id":12})").c_str(), R"(,"created_at":"x")"), true},
        {receipt((std::string(entry) + R"(,"current_list_id":"12"})").c_str(), R"(,"created_at":"x")"), false},
        {receipt((std::string(entry) + R"(,"current_list_id":null,"title":null})").c_str(), R"(,"created_at":"x","counts":null)"), true},
        {receipt(R"({"id":"1","key":"k","state":"imported"})", R"(,"created_at":"x")"), false},
    };
    for (const auto &row : rows) {
        const JsonDocument document(std::string_view{row.json});
        if (row.reads)
            EXPECT_NO_THROW(ImportReceipt::decode(document.root())) << row.json;
        else
            EXPECT_THROW(ImportReceipt::decode(document.root()), JsonError) << row.json;
    }
    // Without a `counts` key the field stays unset instead of becoming an empty map. That
    // difference matters: an unset field makes `count` go through the entries, which gives 1 here,
    // while an empty map would give 0.
    const std::string withoutCounts = receipt((std::string(entry) + "}").c_str(), R"(,"created_at":"x")");
    const JsonDocument document(std::string_view{withoutCounts});
    const ImportReceipt read = ImportReceipt::decode(document.root());
    EXPECT_FALSE(read.counts);
    EXPECT_EQ(read.count("imported", QStringLiteral("note")), 1);

    const std::string listNull = R"({"id":"a","key":"k","kind":"task","title":"","body":"","tags":[],"list":null,"completed":false,"priority":0,"source_metadata":{}})";
    const JsonDocument item(std::string_view{listNull});
    EXPECT_FALSE(ImportItem::decode(item.root()).list);
}

// Keys run from n0 and titles from "Note 0". The titles matter to the size test, because the
// message about an oversized item quotes them.
std::vector<ImportItem> notes(int count)
{
    std::vector<ImportItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(ImportItem::make(QStringLiteral("n%1").arg(i), "note", QStringLiteral("Note %1").arg(i), "body"));
    return items;
}

// Being in upper case, it shows where the job id is kept as given and where it is lowered.
const QString job = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Gives the message of a refused cut, or "(cut)" when the parts could be made. Only `Failure` is
// caught, so any other exception leaves the helper and fails the test.
QString failure(const std::vector<ImportItem> &items, qint64 maxBytes = ImportBatching::maximumBytes, QSet<QString> known = {})
{
    try {
        ImportBatching::parts(items, "L", job, {}, ImportBatching::maximumItems, maxBytes, known);
    } catch (const ImportBatching::Failure &f) {
        return f.message;
    }
    return QStringLiteral("(cut)");
}

TEST(ImportBatching, CutsPartsBySizeAndCount)
{
    EXPECT_TRUE(ImportBatching::parts({}, "L", job, {}, 1000, 6'000'000, {}).empty());
    const auto parts = ImportBatching::parts(notes(1001), "L", job, {}, 1000, 6'000'000, {});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].command.items.size(), 1000u);
    EXPECT_EQ(parts[1].command.items.size(), 1u);
    // The first part takes over the job id unchanged, and the second gets a new one. What still
    // ties the second to the job is the metadata of its items, which holds the id in lower case.
    EXPECT_EQ(parts[0].id, job);
    EXPECT_TRUE(isLowerUuid(parts[1].id));
    EXPECT_NE(parts[0].command.operationID, parts[1].command.operationID);
    EXPECT_EQ(parts[1].command.items[0].sourceMetadata.at("_ostrel_job"), job.toLower());

    // Parts stay under the byte bound.
    const qint64 limit = 2000;
    const auto small = ImportBatching::parts(notes(40), "L", job, {}, 1000, limit, {});
    EXPECT_GT(small.size(), 1u);
    for (const ImportPart &part : small)
        EXPECT_LT(part.command.encode().size(), limit);

    // One item whose own command reaches the bound exactly is too large.
    auto one = notes(1);
    const auto measured = ImportBatching::parts(one, "L", job, {}, 1000, 6'000'000, {});
    // The command is measured under a generous bound and then cut again. The second command has
    // another operation id, but ids have a fixed length, so the size stays the same. The bound is
    // exclusive: if the command took 400 bytes, a bound of 400 would refuse it and 401 would let
    // it through.
    const qint64 exact = measured[0].command.encode().size();
    EXPECT_EQ(failure(one, exact), "Note 0 is too large to copy as one item. Deselect it to import the other items.");
    EXPECT_EQ(failure(one, exact + 1), "(cut)");
}

ImportItem task(const QString &key, std::optional<QString> parent = std::nullopt, std::optional<QString> list = std::nullopt)
{
    ImportItem item = ImportItem::make(key, "task", key, "");
    item.parentKey = parent;
    item.list = list;
    return item;
}

TEST(ImportBatching, PlacesParentsFirst)
{
    // The child is listed first, yet the part holds p at index 0. A task without a list is given
    // the name "Imported tasks" in its metadata.
    const auto parts = ImportBatching::parts({task("c", QStringLiteral("p")), task("p")}, "L", job, {}, 1000, 6'000'000, {});
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].command.items[0].key, "p");
    EXPECT_EQ(parts[0].command.items[0].sourceMetadata.at("_ostrel_list"), "Imported tasks");

    // This one message covers each refusal below, including a list that differs, a repeated key
    // and a cycle, so it does not tell which rule was broken.
    const QString invalid = QStringLiteral("A selected task is missing its parent.");
    // Reordering has a limit. A single child before its parent is put right above, but a chain of
    // five listed deepest first is refused. The same five pass once reversed, so the order is the
    // cause and not the depth.
    std::vector<ImportItem> deepestFirst = {task("5", QStringLiteral("4")), task("4", QStringLiteral("3")), task("3", QStringLiteral("2")),
                                            task("2", QStringLiteral("1")), task("1")};
    EXPECT_EQ(failure(deepestFirst), invalid);
    std::reverse(deepestFirst.begin(), deepestFirst.end());
    EXPECT_EQ(failure(deepestFirst), "(cut)");

    // A child has to be in the same list as its parent; A and B differ, so the family is refused.
    EXPECT_EQ(failure({task("p", {}, QStringLiteral("A")), task("c", QStringLiteral("p"), QStringLiteral("B"))}), invalid);
    ImportItem note = ImportItem::make("n", "note", "n", "");
    note.parentKey = QStringLiteral("known");
    // A note may not have a parent at all: it is refused even with the key among the known ones,
    // where a task with the same parent passes.
    EXPECT_EQ(failure({note}, ImportBatching::maximumBytes, {"known"}), invalid);
    EXPECT_EQ(failure({task("c", QStringLiteral("known"))}), invalid);
    // The known keys stand for parents that are not among the items. Without them the same task is
    // refused, as the line before shows.
    EXPECT_EQ(failure({task("c", QStringLiteral("known"))}, ImportBatching::maximumBytes, {"known"}), "(cut)");
    EXPECT_EQ(failure({task("a"), task("a")}), invalid);
    // Each of the two waits for the other, so no order puts a parent first.
    EXPECT_EQ(failure({task("a", QStringLiteral("b")), task("b", QStringLiteral("a"))}), invalid);
}

TEST(ImportBatching, CarriesAssetsAndNoteKeys)
{
    const QString digest(64, QLatin1Char('b'));
    const SyncOp::ImportAsset image{digest, "a.png", "image", "image/png", std::nullopt};
    const SyncOp::ImportAsset unused{QString(64, QLatin1Char('c')), "b.png", "image", "image/png", std::nullopt};
    ImportItem target = ImportItem::make("Export.zip/folder/Target.md", "note", "Target", "");
    // The body holds three links: the target's id in upper case, an image by its digest, and an id
    // that belongs to no item. The first must be found despite its case, and the last must not add
    // a note key.
    ImportItem linking = ImportItem::make("linking", "note", "Linking",
                                          "see [t](ostrel://note/" + target.id.toUpper() + ") and ![](ostrel-import://image-" + digest +
                                              ") and [x](ostrel://note/00000000-0000-0000-0000-000000000000)");
    const auto parts = ImportBatching::parts({target, linking}, "L", job, {image, unused}, 1000, 6'000'000, {});
    ASSERT_EQ(parts.size(), 1u);
    // Only the asset the body refers to travels with the part; `unused` is dropped although it was
    // offered.
    EXPECT_EQ(parts[0].assets, std::vector<SyncOp::ImportAsset>{image});
    ASSERT_TRUE(parts[0].command.noteKeys);
    // The map goes from the linked note's id, as the item spells it, to the hash of its key. The
    // linking note has no entry, since nothing links to it.
    EXPECT_EQ(*parts[0].command.noteKeys, (std::map<QString, QString>{{target.id, ImportBatching::noteKeyHash(target.key)}}));
    // The name of the archive or text pack at the front of a key does not count, so the same note
    // hashes alike whether or not its key starts with the container.
    EXPECT_EQ(ImportBatching::noteKeyHash("Export.zip/folder/Target.md"), ImportBatching::noteKeyHash("folder/Target.md"));
    EXPECT_EQ(ImportBatching::noteKeyHash("a.textpack/text.md"), ImportBatching::noteKeyHash("text.md"));
    // The literal pins the hash itself. The comparisons above would still hold if both of their
    // sides changed together.
    EXPECT_EQ(ImportBatching::noteKeyHash("x"), "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881");

    const auto plain = ImportBatching::parts(notes(1), "L", job, {image}, 1000, 6'000'000, {});
    // With no note links the map is unset rather than empty, so a reader has to test it before
    // use.
    EXPECT_FALSE(plain[0].command.noteKeys);
    EXPECT_TRUE(plain[0].assets.empty());
}

} // namespace
} // namespace ostrel
