#include "OstrelKit/Cache/ReadCache.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <openssl/sha.h>

namespace ostrel {

namespace {

constexpr std::array<const char *, 23> kRawValues = {
    "meetings", "meeting-content", "notes", "note", "task-lists", "tasks", "note-categories", "calendar-browser",
    "calendar-range-v1", "import-asset-v1", "import-draft-v1", "import-receipt-v1", "import-failure-v1",
    "import-provenance-v1", "calendar-event-write-v1", "calendar-event-failure-v1", "meeting-history",
    "work-session-v1", "work-planning-capability-v1", "work-session-range-v1", "work-session-failure-v1",
    "preparation", "vocabulary",
};

// Whether the file already holds these bytes. One of another size does not, and is not read:
// the cached lists run to megabytes and are written again on every local change.
bool fileHolds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    const QByteArray current = file.readAll();
    return file.error() == QFileDevice::NoError && current == bytes;
}

bool keptScalar(char32_t c)
{
    return c == U'_' || c == U'-' || isLetterMarkOrNumber(c);
}

} // namespace

QString ReadCache::rawValue(Kind kind)
{
    return QString::fromLatin1(kRawValues[std::size_t(kind)]);
}

std::optional<ReadCache::Kind> ReadCache::kindFromRawValue(const QString &raw)
{
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        if (raw == QLatin1String(kRawValues[i]))
            return Kind(i);
    }
    return std::nullopt;
}

std::size_t ReadCache::DecodedKeyHash::operator()(const DecodedKey &key) const
{
    return qHash(key.id) ^ (std::size_t(key.kind) * 0x9E3779B97F4A7C15ull) ^ key.type.hash_code() ^ qHash(key.decoding);
}

ReadCache::BytesDigest ReadCache::BytesDigest::of(const QByteArray &bytes)
{
    BytesDigest digest;
    digest.size = bytes.size();
    SHA256(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()), digest.sha256.data());
    return digest;
}

struct ReadCache::WriteDone {
    std::uint64_t number = 0;
    std::int64_t generation = 0;
    Kind kind{};
    QString id;
    QString path;
    bool stored = false;
    std::exception_ptr failure;
};

// One thread that runs the edits in the order they were asked. Its results are handed back to the
// cache on the thread that made it.
struct ReadCache::Writer {
    struct Job {
        std::uint64_t number = 0;
        std::int64_t generation = 0;
        Kind kind{};
        QString id;
        QString path;
        Edit edit;
        WriteDurability durability{};
        // Stored whole in place of whatever the file holds, the file made if missing.
        std::optional<QByteArray> whole;
    };

    explicit Writer(ReadCache &cache, std::int64_t generation) : live(generation)
    {
        thread = std::thread([this, &cache] { run(cache); });
        // A quit right after a change: the edits are stored while the rest of the program still
        // stands (a fold spreads over the shared thread pool, gone by the time statics end).
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &context, [this] { waitFor(askedSoFar()); });
    }
    // Every edit asked is stored (or dropped by a reset) before the thread ends.
    ~Writer()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    std::uint64_t add(Job job)
    {
        std::uint64_t number = 0;
        {
            const std::lock_guard lock(mutex);
            number = job.number = ++asked;
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
        return number;
    }
    std::uint64_t askedSoFar()
    {
        const std::lock_guard lock(mutex);
        return asked;
    }
    void waitFor(std::uint64_t number)
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished >= number; });
    }
    // After this returns no edit of an earlier generation is being stored or will be.
    void newGeneration(std::int64_t generation)
    {
        const std::lock_guard lock(storing);
        live = generation;
    }

    bool isLive(std::int64_t generation)
    {
        const std::lock_guard lock(storing);
        return generation == live;
    }

    void store(const Job &job, WriteDone &result)
    {
        if (!isLive(job.generation))
            return;
        std::optional<QByteArray> next;
        if (job.whole) {
            if (fileHolds(job.path, *job.whole))
                return;
            next = job.whole;
        } else {
            QByteArray current;
            if (!readWholeFile(job.path, current))
                return;
            next = job.edit(current);
            if (!next || *next == current)
                return;
        }
        const std::lock_guard lock(storing);
        // A sign-out came first: its purge wins, and the next account never sees this. Nor is the
        // folder made again by an edit: it only changes a file that was there.
        if (job.generation != live)
            return;
        const QString folder = QFileInfo(job.path).absolutePath();
        if (job.whole ? !QDir().mkpath(folder) : !QFileInfo(folder).isDir())
            return;
        result.stored = true;
        writeFileAtomically(job.path, *next, 0600, job.durability);
    }

    void run(ReadCache &cache)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            WriteDone result{job.number, job.generation, job.kind, job.id, job.path, false, {}};
            try {
                store(job, result);
            } catch (...) {
                result.failure = std::current_exception();
            }
            job.edit = nullptr;
            job.whole.reset();
            // Handed back before the waiters are woken: one that waits and then runs its events
            // sees the change told.
            QMetaObject::invokeMethod(&context, [&cache, result] { cache.writesDone({result}); }, Qt::QueuedConnection);
            {
                const std::lock_guard lock(mutex);
                finished = job.number;
            }
            done.notify_all();
        }
    }

    QObject context;
    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<Job> jobs;
    std::uint64_t asked = 0, finished = 0;
    bool stopping = false;
    std::mutex storing;   // held while an edit is stored, and to change `live`
    std::int64_t live = 0;
    std::thread thread;
};

ReadCache::ReadCache(QString directory) : m_directory(std::move(directory)) {}

ReadCache::~ReadCache()
{
    // The writer ends once its edits are stored; their results are not wanted any more.
    m_writer.reset();
}

ReadCache &ReadCache::shared()
{
    static ReadCache cache(Paths::supportFolder() + QStringLiteral("/read-cache"));
    return cache;
}

QString ReadCache::fileKey(const QString &id)
{
    // Every cached read names its file through here, so plain ASCII ids (nearly all of them) are
    // filtered without decoding them into scalars one string at a time.
    const auto asciiKept = [](char16_t u) {
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
    };
    if (std::all_of(id.begin(), id.end(), [](QChar ch) { return ch.unicode() < 0x80; })) {
        if (std::all_of(id.begin(), id.end(), [&](QChar ch) { return asciiKept(ch.unicode()); }))
            return id;
        QString kept;
        kept.reserve(id.size());
        for (const QChar ch : id)
            if (asciiKept(ch.unicode()))
                kept.append(ch);
        return kept;
    }
    QString out;
    out.reserve(id.size());
    for (const char32_t c : id.toUcs4()) {
        if (keptScalar(c))
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

QString ReadCache::path(Kind kind, const QString &id) const
{
    return pathIn(m_directory, kind, id);
}

QString ReadCache::pathIn(const QString &directory, Kind kind, const QString &id)
{
    return directory + QLatin1Char('/') + rawValue(kind) + QStringLiteral("--") + fileKey(id) + QStringLiteral(".json");
}

void ReadCache::settle(const QString &path) const
{
    if (m_pendingEdits.empty())
        return;
    if (const auto it = m_pendingEdits.find(path); it != m_pendingEdits.end())
        m_writer->waitFor(it->second);
}

void ReadCache::editInBackground(Kind kind, const QString &id, Edit edit, WriteDurability durability)
{
    if (!m_writer)
        m_writer = std::make_unique<Writer>(*this, m_generation);
    const QString file = path(kind, id);
    m_pendingEdits[file] = m_writer->add({0, m_generation, kind, id, file, std::move(edit), durability, std::nullopt});
}

void ReadCache::store(const QByteArray &bytes, Kind kind, const QString &id, WriteDurability durability)
{
    if (!m_writer)
        m_writer = std::make_unique<Writer>(*this, m_generation);
    const QString file = path(kind, id);
    m_pendingEdits[file] = m_pendingStores[file] = m_writer->add({0, m_generation, kind, id, file, nullptr, durability, bytes});
}

std::function<void()> ReadCache::settling(Kind kind, const QString &id) const
{
    const auto it = m_pendingEdits.find(path(kind, id));
    if (it == m_pendingEdits.end())
        return [] {};
    return [writer = m_writer.get(), number = it->second] { writer->waitFor(number); };
}

void ReadCache::finishWrites()
{
    if (m_writer)
        m_writer->waitFor(m_writer->askedSoFar());
}

void ReadCache::writesDone(const std::vector<WriteDone> &done)
{
    for (const WriteDone &write : done) {
        if (const auto it = m_pendingEdits.find(write.path); it != m_pendingEdits.end() && it->second <= write.number)
            m_pendingEdits.erase(it);
        if (const auto it = m_pendingStores.find(write.path); it != m_pendingStores.end() && it->second <= write.number)
            m_pendingStores.erase(it);
        if (write.generation != m_generation)
            continue;
        if (write.failure)
            FailureScope::shared().report(FailureOperation::cacheWrite, write.failure);
        if (write.stored)
            invalidate(write.kind, write.id);
    }
}

std::optional<QByteArray> ReadCache::data(Kind kind, const QString &id) const
{
    QByteArray bytes;
    const QString file = path(kind, id);
    settle(file);
    if (!readWholeFile(file, bytes))
        return std::nullopt;
    return bytes;
}

const std::any *ReadCache::readErased(Kind kind, const QString &id, std::type_index type, const QString &decoding,
                                      const std::function<std::any(const QByteArray &)> &decode)
{
    DecodedKey key{kind, id, type, decoding};
    const auto bytes = data(kind, id);
    if (!bytes) {
        m_decoded.erase(key);
        return nullptr;
    }
    const BytesDigest digest = BytesDigest::of(*bytes);
    if (const auto it = m_decoded.find(key); it != m_decoded.end() && it->second.bytes == digest)
        return &it->second.value;
    std::any value;
    try {
        value = decode(*bytes);
    } catch (const std::exception &) {
        m_decoded.erase(key);
        return nullptr;
    }
    if (m_decoded.size() >= kMemoLimit)
        m_decoded.clear();
    auto [it, inserted] = m_decoded.insert_or_assign(std::move(key), DecodedEntry{digest, std::move(value)});
    return &it->second.value;
}

void ReadCache::write(const QByteArray &bytes, Kind kind, const QString &id, WriteDurability durability)
{
    settle(path(kind, id));
    if (fileHolds(path(kind, id), bytes))
        return;
    QDir().mkpath(m_directory);
    try {
        writeFileAtomically(path(kind, id), bytes, 0600, durability);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::cacheWrite, error);
    }
    invalidate(kind, id);
}

void ReadCache::replace(const QByteArray &bytes, Kind kind, const QString &id, WriteDurability durability)
{
    settle(path(kind, id));
    if (fileHolds(path(kind, id), bytes))
        return;
    if (!QDir().mkpath(m_directory)) {
        const FileWriteError error(m_directory, QStringLiteral("cannot create the folder"));
        FailureScope::shared().report(FailureOperation::cacheWrite, error);
        throw error;
    }
    try {
        writeFileAtomically(path(kind, id), bytes, 0600, durability);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::cacheWrite, error);
        throw;
    }
    invalidate(kind, id);
}

void ReadCache::remove(Kind kind, const QString &id)
{
    settle(path(kind, id));
    QFile::remove(path(kind, id));
    invalidate(kind, id);
}

QStringList ReadCache::ids(Kind kind) const
{
    const QString prefix = rawValue(kind) + QStringLiteral("--");
    const QDir dir(m_directory);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // A file a store still makes is listed too, without waiting for the edits ahead of it.
    bool added = false;
    for (const auto &[file, number] : m_pendingStores) {
        const QString name = file.mid(m_directory.size() + 1);
        if (name.startsWith(prefix) && !names.contains(name)) {
            names.append(name);
            added = true;
        }
    }
    if (added)
        std::sort(names.begin(), names.end());
    return idsAmong(kind, names);
}

QStringList ReadCache::idsAmong(Kind kind, const QStringList &fileNames)
{
    const QString prefix = rawValue(kind) + QStringLiteral("--");
    const QString suffix = QStringLiteral(".json");
    QStringList out;
    for (const QString &name : fileNames) {
        if (name.startsWith(prefix) && name.endsWith(suffix) && name.size() >= prefix.size() + suffix.size())
            out.append(name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()));
    }
    return out;
}

void ReadCache::updateJSON(Kind kind, const QString &id, const std::function<bool(nlohmann::ordered_json &)> &edit)
{
    const auto bytes = data(kind, id);
    if (!bytes)
        return;
    nlohmann::ordered_json value =
        nlohmann::ordered_json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
    if (value.is_discarded() || !(value.is_object() || value.is_array()))
        return;
    if (!edit(value))
        return;
    try {
        write(QByteArray::fromStdString(value.dump()), kind, id);
    } catch (const nlohmann::json::exception &) {
        // text that cannot be written as JSON: the older cached copy stays until the next fetch
    }
}

ReadCache::Revision ReadCache::revision(Kind kind) const
{
    const auto it = m_versions.find(kind);
    return {m_generation, it == m_versions.end() ? 0 : it->second};
}

void ReadCache::invalidate(Kind kind, const QString &id)
{
    std::erase_if(m_decoded, [&](const auto &entry) { return entry.first.kind == kind && entry.first.id == id; });
    bump(kind);
}

void ReadCache::bump(Kind kind)
{
    ++m_versions[kind];
    NotificationCenter::defaultCenter().post(kChangedNotification, this, {{QStringLiteral("kind"), rawValue(kind)}});
}

void ReadCache::reset()
{
    m_decoded.clear();
    m_versions.clear();
    ++m_generation;
    m_pendingStores.clear();
    // The purge that follows a sign-out must find no edit of this account still to be stored.
    if (m_writer)
        m_writer->newGeneration(m_generation);
    NotificationCenter::defaultCenter().post(kChangedNotification, this);
}

} // namespace ostrel
