/*
 * Runs RemoteImageCache on real files in temporary folders, with sizes and modification dates set
 * by hand so the order of age is known. The table calls trim directly; the other tests use the
 * standard cache through store, load and sweep. The byte limit and the count of bytes since the
 * last trim are static, so a test that lowers the limit sets it back at its end.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "tests/OstrelKit/Media/MediaFixture.h"

#include <QtCore/QDateTime>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// One cache file of `size` bytes last used `age` seconds ago.
void cacheFile(const QString &folder, const QString &name, qint64 size, int age)
{
    const QString path = QDir(folder).filePath(name);
    MediaFolders::writeFile(path, QByteArray(size, 'x'));
    // setFileTime needs an open file, and ReadWrite opens it without cutting its content. A failed
    // ASSERT returns from this helper alone; the calling test goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime));
}

QStringList left(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(RemoteImageCache, TrimKeepsTheLimitOldestFirstTable)
{
    const struct Case {
        const char *what;
        // A trim goes on down to trimTarget, four fifths of the limit. For 1000 that is 800: in
        // the first row 1200 bytes fall to 900 with a.png and to 600 with b.png. Stopping at the
        // limit would leave b.png.
        std::int64_t limit;
        std::vector<std::tuple<const char *, qint64, int>> files;   // name, bytes, age in seconds
        QStringList kept;
    } cases[] = {
        {"four of 300 over 1000: the two oldest go", 1000,
         {{"a.png", 300, 40}, {"b.png", 300, 30}, {"c.png", 300, 20}, {"d.png", 300, 10}},
         {QStringLiteral("c.png"), QStringLiteral("d.png")}},
        {"equal dates go by name", 1000,
         {{"z.png", 300, 50}, {"y.png", 300, 50}, {"c.png", 300, 20}, {"d.png", 300, 10}},
         {QStringLiteral("c.png"), QStringLiteral("d.png")}},
        {"at the limit nothing goes", 1200,
         {{"a.png", 300, 40}, {"b.png", 300, 30}, {"c.png", 300, 20}, {"d.png", 300, 10}},
         {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png"), QStringLiteral("d.png")}},
        {"one large old file goes first", 1000,
         {{"big.png", 900, 100}, {"a.png", 100, 5}, {"b.png", 100, 4}},
         {QStringLiteral("a.png"), QStringLiteral("b.png")}},
        {"a recent large file is kept while old small ones go", 1000,
         {{"old1.png", 200, 300}, {"old2.png", 200, 200}, {"new.png", 700, 1}},
         {QStringLiteral("new.png")}},
        {"a hidden file is neither counted nor deleted", 1000,
         {{".hidden", 5000, 500}, {"a.png", 300, 10}},
         {QStringLiteral(".hidden"), QStringLiteral("a.png")}},
    };
    for (const Case &c : cases) {
        TempFolder temp;
        const QString folder = temp.file(QStringLiteral("cache"));
        for (const auto &[name, size, age] : c.files)
            cacheFile(folder, QString::fromLatin1(name), size, age);
        QDir(folder).mkdir(QStringLiteral("subfolder"));
        // With old1.png gone, 900 of 1100 bytes are left, still above 800, so old2.png goes too.
        // 1200 bytes under a limit of 1200 start no deletion, although the target is 960.
        const auto result = RemoteImageCache::trim(folder, c.limit, RemoteImageCache::trimTarget(c.limit));
        QStringList kept = c.kept;
        kept.sort();
        EXPECT_EQ(left(folder), kept) << c.what;
        EXPECT_TRUE(QDir(folder).exists(QStringLiteral("subfolder"))) << c.what;
        EXPECT_LE(result.bytesLeft, c.limit) << c.what;
    }
    // Four fifths of 268435456 is 214748364.8, rounded down to a whole byte.
    EXPECT_EQ(RemoteImageCache::trimTarget(268435456), 214748364);
}

TEST(RemoteImageCache, SweepHoldsTheLimitOverManyStores)
{
    MediaFolders folders;
    RemoteImageCache::setByteLimit(64 * 1024);
    const RemoteImageCache cache = RemoteImageCache::standard();
    // 200 stores of 1-4 KiB, aged one second apart: after the sweep the folder is at most the
    // target and what is left is the most recently used.
    for (int i = 0; i < 200; ++i) {
        const QString key = QStringLiteral("images/k%1/f.png").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(cache.store(key, QByteArray(1024 * (1 + i % 4), 'p')));
        QFile file(cache.filePath(key));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Dates run from 1000 seconds ago for k000 to 801 for k199, since files stored moments
        // apart would have no clear order of age.
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(i - 1000), QFileDevice::FileModificationTime);
    }
    const auto result = runTask(RemoteImageCacheSweeper::sweep());
    EXPECT_EQ(RemoteImageCache::bytesSinceTrim(), 0);
    EXPECT_GT(result.filesDeleted, 0);
    qint64 total = 0;
    QStringList names = left(folders.remote);
    for (const QString &name : names)
        total += QFileInfo(QDir(folders.remote).filePath(name)).size();
    EXPECT_LE(total, RemoteImageCache::trimTarget(64 * 1024));
    EXPECT_TRUE(names.contains(QStringLiteral("images_k199_f.png")));
    EXPECT_FALSE(names.contains(QStringLiteral("images_k000_f.png")));
    RemoteImageCache::setByteLimit(268435456);
}

TEST(RemoteImageCache, EveryEightMiBStoredSchedulesATrim)
{
    MediaFolders folders;
    RemoteImageCache::setByteLimit(1024);
    runTask(RemoteImageCacheSweeper::sweep());   // the counter starts at 0
    const RemoteImageCache cache = RemoteImageCache::standard();
    // Written past store, so these 1000 bytes do not enter the count; being the oldest file, it
    // goes first in a trim.
    cacheFile(folders.remote, QStringLiteral("old.png"), 1000, 100);
    // One byte short of the threshold. The folder is already far over 1024 bytes, yet old.png
    // stays: the bytes counted start a trim, not the folder's size.
    ASSERT_TRUE(cache.store(QStringLiteral("images/a/1.png"), QByteArray(RemoteImageCache::kTrimEveryBytes - 1, 'a')));
    EXPECT_EQ(RemoteImageCache::bytesSinceTrim(), RemoteImageCache::kTrimEveryBytes - 1);
    RemoteImageCache::waitForWorker();
    EXPECT_TRUE(QFile::exists(QDir(folders.remote).filePath(QStringLiteral("old.png"))));

    // This byte reaches kTrimEveryBytes. The count is back at 0 when store returns, but the
    // deletion runs on the worker, hence the wait before looking at the disk.
    ASSERT_TRUE(cache.store(QStringLiteral("images/a/2.png"), QByteArray(1, 'b')));
    EXPECT_EQ(RemoteImageCache::bytesSinceTrim(), 0);
    RemoteImageCache::waitForWorker();
    EXPECT_FALSE(QFile::exists(QDir(folders.remote).filePath(QStringLiteral("old.png"))));
    RemoteImageCache::setByteLimit(268435456);
}

TEST(RemoteImageCache, KeysNameVisibleFilesOfTheFolderAndLoadsRefreshTheirDate)
{
    MediaFolders folders;
    const RemoteImageCache cache = RemoteImageCache::standard();
    ASSERT_TRUE(cache.store(QStringLiteral("images/a/b.png"), tinyPNG()));
    EXPECT_TRUE(QFile::exists(QDir(folders.remote).filePath(QStringLiteral("images_a_b.png"))));
    // These keys would give an empty name or one starting with a dot. Trim skips hidden files, so
    // such an entry would never be deleted.
    for (const QString &key : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral(".hidden/x"), QString()})
        EXPECT_TRUE(cache.filePath(key).isEmpty()) << key.toStdString();

    cacheFile(folders.remote, QStringLiteral("images_a_b.png"), 10, 5000);
    const auto loaded = cache.load(QStringLiteral("images/a/b.png"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mediaType, QStringLiteral("image/png"));
    RemoteImageCache::waitForWorker();
    const QFileInfo info(QDir(folders.remote).filePath(QStringLiteral("images_a_b.png")));
    // The file was dated 5000 seconds back, so a date within the last minute can come only from
    // the load.
    EXPECT_GT(info.lastModified(), QDateTime::currentDateTimeUtc().addSecs(-60));
}

} // namespace
} // namespace ostrel::test
