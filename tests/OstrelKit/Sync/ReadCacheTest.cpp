/*
 * Checks the read cache at its four layers: the files and their names, the memo of decoded values,
 * the revision and notification for each kind, and the writer thread that takes edits and answers
 * off the caller's hands. The threaded tests share one pattern: a gate holds the writer inside an
 * edit or a file step, more work is asked for meanwhile, and the gate is opened to see what lands
 * and in which order. Background work moves a kind's revision only after finishWrites() and a turn
 * of the event loop, so the tests run both before they compare. The file fault hook is global, and
 * a test that sets it must clear it again.
 */
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Cache/ReadCacheRows.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace ostrel;
using Kind = ReadCache::Kind;

namespace {

// Decodes itself, so read() needs no decoder for it. Other has no decode() and is read with a
// function passed in, which lets one entry be memoised as two types.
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
    // Letters, digits, hyphen and underscore stay, and everything else is dropped, so a key cannot
    // hold a path separator or a dot.
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("a/b c:d.e")), QStringLiteral("abcde"));
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("task_1-x")), QStringLiteral("task_1-x"));
    // Letters and digits outside ASCII count too: the accented letters and the Arabic digit are
    // kept.
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("Café-ß٣")), QStringLiteral("Café-ß٣"));
    EXPECT_EQ(ReadCache::fileKey(QStringLiteral("/.:")), QString());
    // A key made from a key is the same key. An id listed from a file name therefore leads back to
    // that file.
    EXPECT_EQ(ReadCache::fileKey(ReadCache::fileKey(QStringLiteral("a b/c"))), QStringLiteral("abc"));
    // Relies on the kinds being numbered from 0 without gaps and on vocabulary being the last; a
    // kind added after it would go unchecked.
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
    // The same bytes again are not a change, so the version stays 1. The two changes below take it
    // to 2 and then 3.
    EXPECT_EQ(cache.revision(Kind::note).version, 1);
    // Other bytes of the same length are written; a file of another length is not read to tell.
    cache.write(R"({"n":2})", Kind::note, QStringLiteral("a b"));
    EXPECT_EQ(cache.data(Kind::note, QStringLiteral("a b")), QByteArray(R"({"n":2})"));
    cache.replace(R"({"n":1})", Kind::note, QStringLiteral("a b"));
    EXPECT_EQ(cache.data(Kind::note, QStringLiteral("a b")), QByteArray(R"({"n":1})"));
    EXPECT_EQ(cache.revision(Kind::note).version, 3);
    cache.write("[]", Kind::notes, QStringLiteral("all"));
    cache.write("[]", Kind::tasks, QString());
    // Ids are read back from file names, so the entry written as "a b" is listed as "ab".
    EXPECT_EQ(cache.ids(Kind::note), QStringList{QStringLiteral("ab")});
    EXPECT_EQ(cache.ids(Kind::notes), QStringList{QStringLiteral("all")});
    // An empty id is allowed and is listed as an empty string.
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
    // Removing an entry that does not exist still moves the kind, from 3 to 4.
    EXPECT_EQ(cache.revision(Kind::note).version, 4);

    cache.reset();
    // A reset takes the version back to 0 and leaves the revision's other field at 1. Versions
    // start over here, so the version alone cannot tell the new state from an earlier one.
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
    // Decoded by the function passed in, 2 times 10. The memo keeps one value for each type, so
    // this read adds a second entry instead of returning the Counter.
    EXPECT_EQ(other->value, 20);
    EXPECT_EQ(cache.memoSize(), 2u);
    cache.invalidate(Kind::note, QStringLiteral("x"));
    // Invalidating an entry drops its decoded values of both types.
    EXPECT_EQ(cache.memoSize(), 0u);

    writeFileAtomically(cache.path(Kind::note, QStringLiteral("x")), "not json");
    // Bytes that do not parse, and below a file that is gone, give an empty result instead of
    // throwing.
    EXPECT_FALSE(cache.read<Counter>(Kind::note, QStringLiteral("x")));
    QFile::remove(cache.path(Kind::note, QStringLiteral("x")));
    EXPECT_FALSE(cache.read<Counter>(Kind::note, QStringLiteral("x")));

    for (int i = 0; i < int(ReadCache::kMemoLimit); ++i) {
        cache.write(R"({"n":3})", Kind::note, QString::number(i));
        cache.read<Counter>(Kind::note, QString::number(i));
    }
    // The memo was empty before the loop and is exactly full after it, so the two failed reads
    // above left no entry behind.
    EXPECT_EQ(cache.memoSize(), ReadCache::kMemoLimit);
    cache.write(R"({"n":4})", Kind::note, QStringLiteral("new"));
    cache.read<Counter>(Kind::note, QStringLiteral("new"));
    // One value beyond the limit empties the memo, which then holds just the value read last.
    EXPECT_EQ(cache.memoSize(), 1u);
}

TEST(ReadCache, FailedWritesAndEdits)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    cache.write("[1]", Kind::tasks, QStringLiteral("all"));
    // From here on each file step fails. write() swallows the failure: the old bytes stay, though
    // the version moves to 2. replace() passes the failure on to its caller and leaves the version
    // alone.
    AtomicFileFaults::set([](const char *, const QString &) { return true; });
    cache.write("[2]", Kind::tasks, QStringLiteral("all"));
    EXPECT_EQ(cache.data(Kind::tasks, QStringLiteral("all")), QByteArray("[1]"));
    EXPECT_EQ(cache.revision(Kind::tasks).version, 2);
    EXPECT_ANY_THROW(cache.replace("[3]", Kind::tasks, QStringLiteral("all")));
    EXPECT_EQ(cache.revision(Kind::tasks).version, 2);
    AtomicFileFaults::clear();

    // The function changes the parsed value in place and its result decides whether it is stored:
    // true turns [1] into [1,9], false writes nothing and moves nothing.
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
    // The observer listens to this cache alone, so the write to the other one is not heard. The
    // notification of a reset carries no kind, which the default records as "*".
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
    // The score and the spacing would not survive parsing and writing the whole list, as 1.50
    // would come back as 1.5. Finding these exact bytes later shows that the row was left alone.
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
        // The patch has to run inside this block, while the clock set here is in place.
        const test::TestClock clock(instant);
        ReadCacheRows::patchNoteRows(cache, QStringLiteral("n"), QStringLiteral("new"), QStringLiteral("s"), false);
    }
    const auto rows = QJsonDocument::fromJson(*cache.data(Kind::notes, QStringLiteral("all"))).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][QStringLiteral("title")].toString(), QStringLiteral("new"));
    const QDateTime stamp = QDateTime::fromString(rows[0][QStringLiteral("updated_at")].toString(), Qt::ISODate);
    ASSERT_TRUE(stamp.isValid()) << rows[0][QStringLiteral("updated_at")].toString().toStdString();
    // A minute's margin still tells the set instant clearly from the row's old stamp of 2020.
    EXPECT_LT(std::abs(stamp.toSecsSinceEpoch() - qint64(instant.unixSeconds())), 60);
    // The row of the other note had no stamp and must not gain one.
    EXPECT_FALSE(rows[1].toObject().contains(QStringLiteral("updated_at")));
}

namespace {

// Held shut until opened: keeps an edit or a file step on the writer thread where the test wants it.
struct Gate {
    // The promises stand before the futures because members are initialised in that order. Work
    // handed to the writer refers to the gate, so it has to finish before the gate goes out of
    // scope.
    std::promise<void> reachedPromise, openPromise;
    std::shared_future<void> reached = reachedPromise.get_future().share();
    std::shared_future<void> opened = openPromise.get_future().share();
    std::atomic<bool> entered{false};
    void pass()
    {
        // A promise can be fulfilled only once, and a second call would throw. The gate may be
        // passed several times, so only the first pass reports that it was reached.
        if (!entered.exchange(true))
            reachedPromise.set_value();
        opened.wait();
    }
    // To be called once. Passes after that go straight through.
    void open() { openPromise.set_value(); }
};

ReadCache::Edit appending(int n)
{
    // Runs on the writer's thread, so n is captured by value. The entry must hold a JSON array.
    return [n](const QByteArray &bytes) -> std::optional<QByteArray> {
        nlohmann::ordered_json list = nlohmann::ordered_json::parse(bytes.toStdString());
        list.push_back(n);
        return QByteArray::fromStdString(list.dump());
    };
}

// Reads the file directly. Asking the cache instead would first wait for the pending edits and
// hide what is on disk at this moment. A failed read is not reported here.
QByteArray fileBytes(const QString &path)
{
    QByteArray out;
    readWholeFile(path, out);
    return out;
}

} // namespace

// Edits handed to the writer land in the order asked, among this thread's own writes: a write here
// waits for the edits before it, a read here sees them all, and the kind moves once they are stored.
TEST(ReadCache, EditsOffTheThreadKeepTheirOrderAmongWritesHere)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    const QString all = QStringLiteral("all");
    cache.write("[]", Kind::tasks, all);
    Gate gate;
    const ReadCache::Edit first = appending(1);
    cache.editInBackground(Kind::tasks, all, [&](const QByteArray &bytes) {
        gate.pass();
        return first(bytes);
    });
    cache.editInBackground(Kind::tasks, all, appending(2));
    // The first edit is held until well after the write below was asked.
    std::thread opener([&] {
        // Opened from a second thread, because the write below blocks this one until the held edit
        // is through.
        gate.reached.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        gate.open();
    });
    cache.write("[9]", Kind::tasks, all);
    cache.editInBackground(Kind::tasks, all, appending(3));
    // Traced: [] becomes [1], then [1,2], then the write makes it [9] and the last edit [9,3]. Had
    // the write overtaken the edits, 1 and 2 would stand after the 9.
    EXPECT_EQ(cache.data(Kind::tasks, all), QByteArray("[9,3]"));
    opener.join();

    // data() has already seen the last edit, but the kind has yet to move for it. That follows
    // with finishWrites() and the events, so the observer set up here still hears it.
    const auto version = cache.revision(Kind::tasks).version;
    QStringList told;
    ScopedObserver observer(NotificationCenter::defaultCenter(), ReadCache::kChangedNotification,
                            [&](const Notification &note) { told.append(note.userInfo.value(QStringLiteral("kind")).toString()); },
                            &cache);
    cache.finishWrites();
    QCoreApplication::processEvents();
    EXPECT_GT(cache.revision(Kind::tasks).version, version);
    EXPECT_TRUE(told.contains(QStringLiteral("tasks")));
    // A missing entry is not made by an edit.
    cache.editInBackground(Kind::tasks, QStringLiteral("none"), appending(4));
    cache.finishWrites();
    EXPECT_FALSE(cache.data(Kind::tasks, QStringLiteral("none")));
}

// Answers stored off the window's thread: held behind an edit, they land in the order they were
// asked (a later answer never loses to an earlier one, nor to a write here after them), a new
// file is made and listed, a reader elsewhere waits for them, and unchanged bytes tell nothing.
TEST(ReadCache, AnswersStoredOffTheThreadLandInTheOrderAsked)
{
    test::TempFolder folder(false);
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    const QString all = QStringLiteral("all");
    cache.write("[]", Kind::tasks, all);
    Gate gate;
    const ReadCache::Edit first = appending(1);
    cache.editInBackground(Kind::tasks, all, [&](const QByteArray &bytes) {
        gate.pass();
        return first(bytes);
    });
    // Goes on only once the writer is inside the edit, so that the three answers are sure to queue
    // up behind it.
    gate.reached.wait();
    cache.store("[2]", Kind::tasks, all);
    cache.store("[3]", Kind::tasks, all);
    cache.store("[7]", Kind::tasks, QStringLiteral("new"));
    // Asked while the writer is held: nothing is written here meanwhile.
    EXPECT_EQ(fileBytes(cache.path(Kind::tasks, all)), QByteArray("[]"));
    // The function is made on this thread and called on another. The async launch is spelled out
    // because a deferred one would run inside get(), on this thread, and prove nothing about other
    // readers.
    const std::function<void()> settle = cache.settling(Kind::tasks, all);
    std::future<QByteArray> elsewhere = std::async(std::launch::async, [&] {
        settle();
        return fileBytes(cache.path(Kind::tasks, all));
    });
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.open();
    });
    // The edit gives [1], then the answers give [2] and [3] in turn. The reader waits for all of
    // them and sees the last.
    EXPECT_EQ(elsewhere.get(), QByteArray("[3]")) << "a reader on another thread";
    EXPECT_EQ(cache.ids(Kind::tasks), (QStringList{all, QStringLiteral("new")}));
    EXPECT_EQ(cache.data(Kind::tasks, all), QByteArray("[3]"));
    opener.join();
    cache.store("[4]", Kind::tasks, all);
    cache.write("[5]", Kind::tasks, all);
    // The write comes after the stored [4] and so has the last word, although it is made on this
    // thread and the answer on the writer's.
    EXPECT_EQ(cache.data(Kind::tasks, all), QByteArray("[5]"));

    // Lets the earlier changes be announced before the observer exists, so that what it hears
    // comes only from the stores below.
    cache.finishWrites();
    QCoreApplication::processEvents();
    QStringList told;
    ScopedObserver observer(NotificationCenter::defaultCenter(), ReadCache::kChangedNotification,
                            [&](const Notification &note) { told.append(note.userInfo.value(QStringLiteral("kind")).toString()); },
                            &cache);
    const auto version = cache.revision(Kind::tasks).version;
    cache.store("[5]", Kind::tasks, all);
    cache.finishWrites();
    QCoreApplication::processEvents();
    EXPECT_EQ(cache.revision(Kind::tasks).version, version);
    EXPECT_TRUE(told.isEmpty()) << "the file already held those bytes";
    cache.store("[6]", Kind::tasks, all);
    cache.finishWrites();
    QCoreApplication::processEvents();
    EXPECT_GT(cache.revision(Kind::tasks).version, version);
    EXPECT_EQ(told, QStringList{QStringLiteral("tasks")});
}

// An answer of the account that signs out, not yet stored, never lands.
TEST(ReadCache, ASignOutDropsTheAnswersNotYetStored)
{
    test::TempFolder folder(false);
    const QString directory = folder.file(QStringLiteral("read-cache"));
    ReadCache cache(directory);
    cache.write("[]", Kind::tasks, QStringLiteral("all"));
    Gate gate;
    const ReadCache::Edit edit = appending(1);
    cache.editInBackground(Kind::tasks, QStringLiteral("all"), [&](const QByteArray &bytes) {
        gate.pass();
        return edit(bytes);
    });
    cache.store(R"([{"id":"old"}])", Kind::tasks, QStringLiteral("1"));
    gate.reached.wait();
    // The edit is running but has not begun to store. reset() does not wait for it here: the gate
    // opens only further down, so waiting would hang. The edit's result and the answer queued
    // behind it are both dropped.
    cache.reset();
    ASSERT_TRUE(QDir(directory).removeRecursively());
    // Opened after the folder is gone, so anything still stored would have to bring the folder
    // back, which the check below would see.
    gate.open();
    cache.finishWrites();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QDir(directory).exists()) << "nothing of the account that left";
}

// An edit of the account that signs out never lands: neither in the folder the purge removes nor in
// the next account's, made again before the edit would have been stored.
TEST(ReadCache, ASignOutDropsTheEditsNotYetStored)
{
    test::TempFolder folder(false);
    const QString directory = folder.file(QStringLiteral("read-cache"));
    ReadCache cache(directory);
    cache.write(R"([{"id":"old"}])", Kind::tasks, QStringLiteral("all"));
    cache.write(R"([{"id":"old"}])", Kind::tasks, QStringLiteral("1"));
    Gate gate;
    const ReadCache::Edit edit = appending(1);
    cache.editInBackground(Kind::tasks, QStringLiteral("all"), [&](const QByteArray &bytes) {
        gate.pass();
        return edit(bytes);
    });
    cache.editInBackground(Kind::tasks, QStringLiteral("1"), appending(1));
    gate.reached.wait();

    cache.reset();
    ASSERT_TRUE(QDir(directory).removeRecursively());
    // Returns although the writer is still held, since a write does not wait for dropped edits. It
    // makes the folder anew before the gate opens, so a late edit would now have a place to land.
    cache.write("[]", Kind::tasks, QStringLiteral("next"));
    gate.open();
    cache.finishWrites();
    QCoreApplication::processEvents();
    EXPECT_EQ(cache.ids(Kind::tasks), QStringList{QStringLiteral("next")});
    // The reset took the version to 0 and the write for "next" is the one change since.
    EXPECT_EQ(cache.revision(Kind::tasks).version, 1) << "the dropped edits move nothing of the next account";
}

// A sign-out that comes while an edit is being written waits for it, so that the purge after it
// finds the folder whole and nothing is written into it afterwards.
TEST(ReadCache, ASignOutWaitsForTheEditBeingStored)
{
    test::TempFolder folder(false);
    const QString directory = folder.file(QStringLiteral("read-cache"));
    ReadCache cache(directory);
    cache.write("[]", Kind::tasks, QStringLiteral("all"));
    Gate gate;
    // The hook only pauses and returns false, so no step fails. Held at "rename", the new bytes
    // are written but do not yet stand under the entry's own name.
    AtomicFileFaults::set([&](const char *step, const QString &) {
        if (std::string_view(step) == "rename")
            gate.pass();
        return false;
    });
    cache.editInBackground(Kind::tasks, QStringLiteral("all"), appending(1));
    gate.reached.wait();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        gate.open();
    });
    // Unlike an edit that is still being computed, a file step already under way is waited for, so
    // this call returns only after the second thread has opened the gate.
    cache.reset();
    // Hidden files are listed as well, so that a leftover temporary file would show whatever its
    // name.
    const QStringList files = QDir(directory).entryList(QDir::Files | QDir::Hidden);
    opener.join();
    // The hook refers to the gate and must be gone before the gate is.
    AtomicFileFaults::clear();
    EXPECT_EQ(files, QStringList{QStringLiteral("tasks--all.json")}) << "no half-written file left for the purge";
    EXPECT_EQ(fileBytes(cache.path(Kind::tasks, QStringLiteral("all"))), QByteArray("[1]"));
}

// Edits asked right before the program quits are on disk when it has quit, and when a cache goes.
TEST(ReadCache, EditsAskedBeforeAQuitAreStored)
{
    test::TempFolder folder(false);
    const QString directory = folder.file(QStringLiteral("read-cache"));
    // Slows each write so that the edits are still waiting when the program quits; otherwise they
    // could be on disk already and the test would pass without any waiting.
    const auto slowWrites = [](const char *step, const QString &) {
        if (std::string_view(step) == "write")
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
    };
    {
        ReadCache cache(directory);
        cache.write("[]", Kind::tasks, QStringLiteral("all"));
        cache.write("[]", Kind::tasks, QStringLiteral("1"));
        AtomicFileFaults::set(slowWrites);
        cache.editInBackground(Kind::tasks, QStringLiteral("all"), appending(1));
        cache.editInBackground(Kind::tasks, QStringLiteral("1"), appending(1));
        // The event loop ends on its first turn, which gives the cache the signals of a real quit
        // without ending the test program.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        // Read straight from the files: a read through the cache would wait for the edits itself
        // and hide an edit that the quit had left behind.
        EXPECT_EQ(fileBytes(cache.path(Kind::tasks, QStringLiteral("all"))), QByteArray("[1]"));
        EXPECT_EQ(fileBytes(cache.path(Kind::tasks, QStringLiteral("1"))), QByteArray("[1]"));

        // No quit and no finishWrites() follows this pair. The end of the block destroys the
        // cache, and that alone has to get them stored.
        cache.editInBackground(Kind::tasks, QStringLiteral("all"), appending(2));
        cache.editInBackground(Kind::tasks, QStringLiteral("1"), appending(2));
    }
    // Cleared after the block, so the writes made while the cache is destroyed are slow as well.
    AtomicFileFaults::clear();
    const ReadCache after(directory);
    // The 1 was stored at the quit and the 2 when the cache went.
    EXPECT_EQ(fileBytes(after.path(Kind::tasks, QStringLiteral("all"))), QByteArray("[1,2]"));
    EXPECT_EQ(fileBytes(after.path(Kind::tasks, QStringLiteral("1"))), QByteArray("[1,2]"));
}
