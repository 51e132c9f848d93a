/*
 * Caches downloaded images as files in one folder and deletes the least recently used when they
 * grow past a byte limit. The modification time of a file serves as its time of last use, so no
 * index is kept: loading refreshes it, and a trim sorts by it. Reads and writes run on the calling
 * thread, while refreshes and scheduled trims queue on a single worker thread. Storing counts
 * bytes and queues a trim now and then; a sweep queues one at once and waits for its result.
 */
#include "OstrelKit/Media/RemoteImageCache.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace ostrel {
namespace {

MediaFolder::Setting directorySetting(QStringLiteral("RemoteImageCache"));
// In bytes: 256 * 1024 * 1024. It is atomic, so it can be read and set from different threads.
std::atomic<std::int64_t> limitSetting{268435456};
// Neither atomic nor locked, so store, bytesSinceTrim and sweep belong on the main thread; the
// worker's jobs do not touch it.
std::int64_t storedSinceTrim = 0;   // main thread

// The serial worker "com.corvinta.ostrel.remote-image-cache": one thread, jobs in order.
QThreadPool &worker()
{
    // The pool is never destroyed, so leaving the process does not wait in its destructor for
    // queued jobs. The single thread keeps two scheduled trims from running over the same folder
    // at once, and waitForWorker relies on it as well.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setObjectName(QStringLiteral("com.corvinta.ostrel.remote-image-cache"));
        return p;
    }();
    return *pool;
}

// Carries a file error's text as an exception object for the failure report; it is never thrown
// here.
class EvictionError : public std::runtime_error {
public:
    explicit EvictionError(const QString &reason) : std::runtime_error(reason.toStdString()) {}
};

} // namespace

RemoteImageCache::RemoteImageCache(QString folder) : m_folder(std::move(folder)) {}

RemoteImageCache RemoteImageCache::standard()
{
    return RemoteImageCache(directory());
}

QString RemoteImageCache::directory()
{
    return directorySetting.get();
}

void RemoteImageCache::setDirectory(const QString &folder)
{
    directorySetting.set(folder);
}

std::int64_t RemoteImageCache::byteLimit()
{
    return limitSetting.load();
}

void RemoteImageCache::setByteLimit(std::int64_t limit)
{
    limitSetting.store(limit);
}

// Trimming goes below the limit so that the next few images do not set off another trim at once. A
// limit of 268435456 gives 214748364, the fraction being cut off.
std::int64_t RemoteImageCache::trimTarget(std::int64_t limit)
{
    return static_cast<std::int64_t>(static_cast<double>(limit) * 0.8);
}

std::int64_t RemoteImageCache::bytesSinceTrim()
{
    return storedSinceTrim;
}

// The key "ab/cd.png" becomes "ab_cd.png", so keys with slashes need no subfolders.
QString RemoteImageCache::fileName(const QString &key)
{
    QString name = key;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

// An empty result means the key was refused, and callers must test for it. The key "../x" becomes
// ".._x", which the leading dot rules out.
QString RemoteImageCache::filePath(const QString &key) const
{
    const QString name = fileName(key);
    // With every "/" gone the name is one path component; refused are the ones that still leave
    // the folder, and hidden names, which a trim never counts and so would never delete.
    if (!MediaFolder::isPlainFileName(name) || name.startsWith(QLatin1Char('.')))
        return {};
    return m_folder + QLatin1Char('/') + name;
}

QString RemoteImageCache::mediaType(const QString &fileName)
{
    // The listed extensions do not depend on the system's MIME database. The others ask it, and an
    // extension unknown there counts as PNG.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("heic"))
        return QStringLiteral("image/heic");
    if (ext == QLatin1String("svg"))
        return QStringLiteral("image/svg+xml");
    return MediaFolder::mimeTypeForFileName(fileName, QStringLiteral("image/png"));
}

// Leaves the time of last use alone; load is the variant that refreshes it.
std::optional<RemoteImageCache::Entry> RemoteImageCache::read(const QString &key) const
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return std::nullopt;
    QByteArray data;
    if (!MediaFolder::readContained(m_folder, fileName(key), data))
        return std::nullopt;
    return Entry{std::move(data), mediaType(path)};
}

std::optional<RemoteImageCache::Entry> RemoteImageCache::load(const QString &key) const
{
    std::optional<Entry> entry = read(key);
    // The refresh is queued, so a hit does not wait for it. Until the worker gets to it, the file
    // still carries its older time.
    if (entry)
        touch(filePath(key));
    return entry;
}

// Does the same as touch, but on the calling thread, so the new time is set before it returns.
void RemoteImageCache::markUsed(const QString &key) const
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return;
    QFile file(path);
    // ExistingOnly keeps a file that a trim has just deleted from coming back empty, and opening
    // for reading as well as writing keeps the contents from being truncated.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

bool RemoteImageCache::store(const QString &key, const QByteArray &data) const
{
    const QString path = filePath(key);
    bool written = false;
    if (!path.isEmpty() && Paths::ensurePrivateFolder(m_folder)) {
        try {
            writeFileAtomically(path, data, 0600);
            written = true;
        } catch (const FileWriteError &) {
            // reported by returning false; the image is fetched again next time
        }
    }
    // Counts the bytes handed in, whether or not the write succeeded.
    storedSinceTrim += data.size();
    if (storedSinceTrim >= kTrimEveryBytes) {
        // Reset before the trim runs, so that later stores count towards the next one instead of
        // queueing another each time.
        storedSinceTrim = 0;
        const std::int64_t limit = byteLimit();
        scheduleTrim(m_folder, limit, trimTarget(limit));
    }
    return written;
}

void RemoteImageCache::touch(const QString &filePath)
{
    if (filePath.isEmpty())
        return;
    // The path is captured by value because the job runs after this call has returned.
    worker().start([filePath] {
        QFile file(filePath);
        if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    });
}

// Works on the calling thread and throws nothing for a file it cannot delete. A missing folder
// gives an empty result, and a total exactly at the limit deletes nothing.
RemoteImageCache::TrimResult RemoteImageCache::trim(const QString &folder, std::int64_t limit, std::int64_t target)
{
    struct Record {
        QString path;
        QString name;
        std::int64_t size;
        QDateTime used;
    };
    TrimResult result;
    QDir dir(folder);
    if (!dir.exists())
        return result;
    std::vector<Record> records;
    std::int64_t total = 0;
    // Visible regular files only, without descending; a folder or a hidden file is neither
    // counted nor deleted.
    for (const QFileInfo &listed : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted)) {
        QFileInfo info(listed.filePath());
        // Size and time are read afresh from the disk, since a touch may have changed the time.
        info.setCaching(false);
        if (!info.exists() || !info.isFile() || info.isSymLink())
            continue;
        QDateTime used = info.lastModified().toUTC();
        // A file without a usable time is dated to 1901 and so goes among the first.
        if (!used.isValid())
            used = QDateTime::fromSecsSinceEpoch(std::numeric_limits<qint32>::min(), Qt::UTC);
        records.push_back(Record{info.filePath(), info.fileName(), info.size(), used});
        total += info.size();
    }
    result.bytesLeft = total;
    if (total <= limit)
        return result;
    // Oldest first; equal times fall back to the name, so the order does not depend on how the
    // folder was listed.
    std::sort(records.begin(), records.end(), [](const Record &a, const Record &b) {
        if (a.used != b.used)
            return a.used < b.used;
        return a.name < b.name;
    });
    // With a limit of 100, a target of 80 and files of 50, 40 and 30 from oldest to newest, the
    // total is 120. Deleting the 50 leaves 70, and the loop stops there.
    for (const Record &record : records) {
        if (total <= target)
            break;
        QFile file(record.path);
        if (file.remove()) {
            total -= record.size;
            ++result.filesDeleted;
            result.bytesDeleted += record.size;
        } else {
            // The total stays as it was, so the loop makes up for this file by going on to newer
            // ones.
            const EvictionError error(file.errorString());
            FailureScope::shared().report(FailureOperation::mediaRead, error);
            qCCritical(Log::app(), "RemoteImageCache eviction failed: %s", error.what());
        }
    }
    result.bytesLeft = total;
    if (result.filesDeleted > 0)
        qCInfo(Log::app(), "RemoteImageCache evicted %d files, %lld bytes", result.filesDeleted,
               static_cast<long long>(result.bytesDeleted));
    return result;
}

void RemoteImageCache::scheduleTrim(const QString &folder, std::int64_t limit, std::int64_t target,
                                    std::function<void(TrimResult)> completion)
{
    // Limit and target are fixed when the job is queued, so a later setByteLimit does not affect
    // it. The completion runs on the worker thread and may be empty.
    worker().start([folder, limit, target, completion = std::move(completion)] {
        const TrimResult result = trim(folder, limit, target);
        if (completion)
            completion(result);
    });
}

void RemoteImageCache::waitForWorker()
{
    // Shared: the worker may still be inside finish() when the wait returns.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // Jobs run one at a time in order, so when this one runs, those queued before it are done.
    // Calling this from a job or a trim's completion would block forever, as the worker would be
    // waiting for itself.
    worker().start([promise] { promise->finish(); });
    done.waitForFinished();
}

namespace RemoteImageCacheSweeper {

QCoro::Task<RemoteImageCache::TrimResult> sweep()
{
    const QString folder = RemoteImageCache::directory();
    const std::int64_t limit = RemoteImageCache::byteLimit();
    // A full trim is about to be queued, so the count towards the next automatic one starts again.
    storedSinceTrim = 0;
    // Shared because std::function needs a copyable callable and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<RemoteImageCache::TrimResult>>();
    QFuture<RemoteImageCache::TrimResult> finished = promise->future();
    promise->start();
    RemoteImageCache::scheduleTrim(folder, limit, RemoteImageCache::trimTarget(limit),
                                   [promise](RemoteImageCache::TrimResult result) {
                                       promise->addResult(result);
                                       promise->finish();
                                   });
    // The coroutine is suspended here and blocks no thread while the worker trims.
    co_return co_await finished;
}

} // namespace RemoteImageCacheSweeper
} // namespace ostrel
