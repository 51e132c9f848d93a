#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

// Files fetched from the service (and copies of what was just uploaded), kept on disk by upload
// key: one file per key in one folder, the key's "/" replaced by "_" in the file name, its
// modification time its last use. The folder is bounded: once it holds more than the byte limit,
// a trim deletes the least recently used files until it holds at most 80 % of it. Trims and the
// use-date updates run one at a time on the cache's own serial worker.
class RemoteImageCache {
public:
    struct Entry {
        QByteArray data;
        QString mediaType;   // from the file extension; "image/png" when unknown
    };
    struct TrimResult {
        int filesDeleted = 0;
        std::int64_t bytesDeleted = 0;
        std::int64_t bytesLeft = 0;
    };

    explicit RemoteImageCache(QString folder);
    // The process-wide cache folder.
    static RemoteImageCache standard();

    // "<support folder>/RemoteImageCache" unless replaced. Main thread.
    static QString directory();
    static void setDirectory(const QString &folder);
    // 256 MiB unless replaced.
    static std::int64_t byteLimit();
    static void setByteLimit(std::int64_t limit);
    // 80 % of the limit, truncated.
    static std::int64_t trimTarget(std::int64_t limit);
    // Bytes stored since the last trim was scheduled (main thread).
    static std::int64_t bytesSinceTrim();
    static constexpr std::int64_t kTrimEveryBytes = 8388608;

    const QString &folder() const { return m_folder; }
    // The file a key is kept in; empty for a key that cannot name a visible file of the folder.
    QString filePath(const QString &key) const;

    // The cached bytes without touching the file's use date.
    std::optional<Entry> read(const QString &key) const;
    // The cached bytes; the file counts as used now (updated on the cache worker).
    std::optional<Entry> load(const QString &key) const;
    // Marks a cached file as recently used at once.
    void markUsed(const QString &key) const;
    // Creates the folder when needed and writes the bytes atomically; every 8 MiB stored in the
    // process schedules a trim. Returns false on failure.
    bool store(const QString &key, const QByteArray &data) const;

    // Sets the file's modification time to now, later, on the cache worker.
    static void touch(const QString &filePath);
    // One pass: when the visible files of the folder hold more than `limit` bytes, deletes the
    // least recently used (ties by name) until at most `target` are left.
    static TrimResult trim(const QString &folder, std::int64_t limit, std::int64_t target);
    // Queues trim() on the cache worker, then `completion` there.
    static void scheduleTrim(const QString &folder, std::int64_t limit, std::int64_t target,
                             std::function<void(TrimResult)> completion = {});
    // Waits until every job queued on the cache worker so far has run.
    static void waitForWorker();

    static QString fileName(const QString &key);
    static QString mediaType(const QString &fileName);

private:
    QString m_folder;
};

// Trims the cache once (the program does it at launch).
namespace RemoteImageCacheSweeper {
QCoro::Task<RemoteImageCache::TrimResult> sweep();
}

} // namespace ostrel
