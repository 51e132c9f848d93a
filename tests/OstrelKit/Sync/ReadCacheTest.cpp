#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Cache/ReadCacheRows.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

using namespace ostrel;
using Kind = ReadCache::Kind;

namespace {

struct Counter {
    std::int64_t value = 0;
    static Counter decode(const JsonNode &node) { return {node["n"].integer()}; }
};
struct Other {
    std::int64_t value = 0;
};

} // namespace

TEST(ReadCache, FileKeys)
{
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("a/b c:d.e")), QStringLiteral("abcde"));
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("task_1-x")), QStringLiteral("task_1-x"));
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("Café-ß٣")), QStringLiteral("Café-ß٣"));
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("/.:")), QString());
    EXPECT_EQ(ReadCache::fileKey(ReadCache::fileKey(QStringLiteral("a b/c"))), QStringLiteral("abc"));
    for (int i = 0; i <= int(Kind::vocabulary); ++i)
        EXPECT_EQ(ReadCache::kindFromRawValue(ReadCache::rawValue(Kind(i))), Kind(i));
    EXPECT_FALSE(ReadCache::kindFromRawValue(QStringLiteral("nope")));
}

TEST(ReadCache, WritesListsAndVersions)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    EXPECT_TRUE(cache.ids(Kind::notes).isEmpty());

    cache.write(R"({"n":1})", Kind::note, QStringLiteral("a b"));
    EXPECT_EQ(cache.revision(Kind::note).version, 1);
    cache.write(R"({"n":1})", Kind::note, QStringLiteral("a b"));
    EXPECT_EQ(cache.revision(Kind::note).version, 1);
    // Other bytes of the same length are written; a file of another length is not read to tell.
    cache.write(R"({"n":2})", Kind::note, QStringLiteral("a b"));
    EXPECT_EQ(cache.data(Kind::note, QStringLiteral("a b")), QByteArray(R"({"n":2})"));
    cache.replace(R"({"n":1})", Kind::note, QStringLiteral("a b"));
    EXPECT_EQ(cache.data(Kind::note, QStringLiteral("a b")), QByteArray(R"({"n":1})"));
    EXPECT_EQ(cache.revision(Kind::note).version, 3);
    cache.write("[]", Kind::notes, QStringLiteral("all"));
    cache.write("[]", Kind::tasks, QString());
    EXPECT_EQ(cache.ids(Kind::note), QStringList{QStringLiteral("ab")});
    EXPECT_EQ(cache.ids(Kind::notes), QStringList{QStringLiteral("all")});
    EXPECT_EQ(cache.ids(Kind::tasks), QStringList{QString()});
    // Listed by id, whatever order the folder keeps its files in.
    for (const char *id : {"m", "c", "x", "a", "q", "b"})
        cache.write("[]", Kind::meetings, QString::fromLatin1(id));
    EXPECT_EQ(cache.ids(Kind::meetings), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                      QStringLiteral("m"), QStringLiteral("q"), QStringLiteral("x")}));

    // Two ids with one file key share the file but not the memo.
    EXPECT_EQ(cache.read<Counter>(Kind::note, QStringLiteral("ab"))->value, 1);
    EXPECT_EQ(cache.read<Counter>(Kind::note, QStringLiteral("a b"))->value, 1);
    EXPECT_EQ(cache.memoSize(), 2u);

    cache.remove(Kind::note, QStringLiteral("missing"));
    EXPECT_EQ(cache.revision(Kind::note).version, 4);

    cache.reset();
    EXPECT_EQ(cache.revision(Kind::note), (ReadCache::Revision{1, 0}));
    EXPECT_EQ(cache.memoSize(), 0u);
}

TEST(ReadCache, MemoFollowsTheFileBytes)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    cache.write(R"({"n":1})", Kind::note, QStringLiteral("x"));
    EXPECT_EQ(cache.read<Counter>(Kind::note, QStringLiteral("x"))->value, 1);
    // Changed behind the cache's back: never served stale.
    writeFileAtomically(cache.path(Kind::note, QStringLiteral("x")), R"({"n":2})");
    EXPECT_EQ(cache.read<Counter>(Kind::note, QStringLiteral("x"))->value, 2);
    const auto other = cache.read<Other>(Kind::note, QStringLiteral("x"), [](const JsonNode &n) { return Other{n["n"].integer() * 10}; });
    EXPECT_EQ(other->value, 20);
    EXPECT_EQ(cache.memoSize(), 2u);
    cache.invalidate(Kind::note, QStringLiteral("x"));
    EXPECT_EQ(cache.memoSize(), 0u);

    writeFileAtomically(cache.path(Kind::note, QStringLiteral("x")), "not json");
    EXPECT_FALSE(cache.read<Counter>(Kind::note, QStringLiteral("x")));
    QFile::remove(cache.path(Kind::note, QStringLiteral("x")));
    EXPECT_FALSE(cache.read<Counter>(Kind::note, QStringLiteral("x")));

    for (int i = 0; i < int(ReadCache::kMemoLimit); ++i) {
        cache.write(R"({"n":3})", Kind::note, QString::number(i));
        cache.read<Counter>(Kind::note, QString::number(i));
    }
    EXPECT_EQ(cache.memoSize(), ReadCache::kMemoLimit);
    cache.write(R"({"n":4})", Kind::note, QStringLiteral("new"));
    cache.read<Counter>(Kind::note, QStringLiteral("new"));
    EXPECT_EQ(cache.memoSize(), 1u);
}

TEST(ReadCache, FailedWritesAndEdits)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    cache.write("[1]", Kind::tasks, QStringLiteral("all"));
    AtomicFileFaults::set([](const char *, const QString &) { return true; });
    cache.write("[2]", Kind::tasks, QStringLiteral("all"));
    EXPECT_EQ(cache.data(Kind::tasks, QStringLiteral("all")), QByteArray("[1]"));
    EXPECT_EQ(cache.revision(Kind::tasks).version, 2);
    EXPECT_ANY_THROW(cache.replace("[3]", Kind::tasks, QStringLiteral("all")));
    EXPECT_EQ(cache.revision(Kind::tasks).version, 2);
    AtomicFileFaults::clear();

    cache.updateJSON(Kind::tasks, QStringLiteral("all"), [](nlohmann::ordered_json &value) {
        value.push_back(9);
        return true;
    });
    EXPECT_EQ(cache.data(Kind::tasks, QStringLiteral("all")), QByteArray("[1,9]"));
    const auto version = cache.revision(Kind::tasks).version;
    cache.updateJSON(Kind::tasks, QStringLiteral("all"), [](nlohmann::ordered_json &) { return false; });
    EXPECT_EQ(cache.revision(Kind::tasks).version, version);
}

TEST(ReadCache, TellsWhenAKindMovesAndOnlyThen)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    ReadCache other(folder.file(QStringLiteral("other")));
    QStringList told;
    ScopedObserver observer(NotificationCenter::defaultCenter(), ReadCache::kChangedNotification,
                            [&](const Notification &note) {
                                told.append(note.userInfo.value(QStringLiteral("kind"), QStringLiteral("*")).toString());
                            }, &cache);

    cache.write("[1]", Kind::tasks, QStringLiteral("all"));
    cache.write("[1]", Kind::tasks, QStringLiteral("all"));
    other.write("[1]", Kind::notes, QStringLiteral("all"));
    cache.updateJSON(Kind::tasks, QStringLiteral("all"), [](nlohmann::ordered_json &) { return false; });
    AtomicFileFaults::set([](const char *, const QString &) { return true; });
    EXPECT_ANY_THROW(cache.replace("[3]", Kind::tasks, QStringLiteral("all")));
    AtomicFileFaults::clear();
    cache.remove(Kind::meetings, QStringLiteral("all"));
    cache.reset();
    EXPECT_EQ(told, (QStringList{QStringLiteral("tasks"), QStringLiteral("meetings"), QStringLiteral("*")}))
        << "unchanged bytes, a refused edit, a failed replace and another cache tell nothing";
}

// A save patches the saved note's row alone in each cached list that holds it (it runs at every
// commit, over lists of thousands of notes): the other rows keep their bytes, a locked row and a
// list without the note are not written.
TEST(ReadCache, ASavedNotesRowIsPatchedAloneInEachCachedList)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    const QByteArray other = "{\"id\": \"m\", \"score\": 1.50}";
    cache.write("[\n  " + other + ",\n  {\"id\": \"n\", \"title\": \"old\"}\n]", Kind::notes, QStringLiteral("all"));
    const QByteArray locked = R"([{"id":"n","title":"old","locked":true}])";
    cache.write(locked, Kind::notes, QStringLiteral("locked"));
    const QByteArray without = "[ " + other + " ]";
    cache.write(without, Kind::notes, QStringLiteral("category-x"));
    ReadCacheRows::patchNoteRows(cache, QStringLiteral("n"), QStringLiteral("new"), QStringLiteral("s"), true);
    const QByteArray all = *cache.data(Kind::notes, QStringLiteral("all"));
    EXPECT_TRUE(all.startsWith("[\n  " + other + ",")) << all.toStdString();
    const auto rows = QJsonDocument::fromJson(all).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][QStringLiteral("title")].toString(), QStringLiteral("new"));
    EXPECT_EQ(rows[1][QStringLiteral("snippet")].toString(), QStringLiteral("s"));
    EXPECT_TRUE(rows[1][QStringLiteral("has_attachments")].toBool());
    EXPECT_EQ(*cache.data(Kind::notes, QStringLiteral("locked")), locked);
    EXPECT_EQ(*cache.data(Kind::notes, QStringLiteral("category-x")), without);
}

// A saved note's cached rows take the save's time from the program's clock, as its other dates do.
TEST(ReadCache, ASavedNotesRowsAreStampedByTheProgramsClock)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    cache.write(R"([{"id":"n","title":"old","updated_at":"2020-01-01T00:00:00Z"},{"id":"m"}])", Kind::notes, QStringLiteral("all"));
    const Date instant = *test::TestClock::parse(QStringLiteral("2031-02-03T04:05:06Z"));
    {
        const test::TestClock clock(instant);
        ReadCacheRows::patchNoteRows(cache, QStringLiteral("n"), QStringLiteral("new"), QStringLiteral("s"), false);
    }
    const auto rows = QJsonDocument::fromJson(*cache.data(Kind::notes, QStringLiteral("all"))).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][QStringLiteral("title")].toString(), QStringLiteral("new"));
    const QDateTime stamp = QDateTime::fromString(rows[0][QStringLiteral("updated_at")].toString(), Qt::ISODate);
    ASSERT_TRUE(stamp.isValid()) << rows[0][QStringLiteral("updated_at")].toString().toStdString();
    EXPECT_LT(std::abs(stamp.toSecsSinceEpoch() - qint64(instant.unixSeconds())), 60);
    EXPECT_FALSE(rows[1].toObject().contains(QStringLiteral("updated_at")));
}
