/*
 * Keeps each capture in a folder named after its id, with the record in job.json and the notes
 * beside it. create makes the folder, and save refuses to write without it, so a deleted capture
 * does not return. Reads go through one cache shared by all stores in the process and checked
 * against the file's identity. A failed save is reported and thrown on, while load answers a bad
 * record with nothing, so loadAll skips it. Recovery walks the loaded jobs and weighs their
 * outcome, ids and notes.
 */
#include "Ostrel/Capture/JobStore.h"

#include "Ostrel/Capture/JobFile.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <QtCore/QHash>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace ostrel::capture {

using app::Job;

namespace {
constexpr auto kJobFile = "job.json";
constexpr auto kNotesFile = "capture-notes.md";

// The records last read, by path, with the file's identity then. A view refreshed every second
// reads a record again only once the file has changed: every write replaces the file (a new
// inode), and this process's own writes forget their entry besides.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileIdentity &) const = default;
};

struct ReadRecords {
    std::mutex lock;
    QHash<QString, std::pair<FileIdentity, Job>> records;
    std::atomic<std::uint64_t> reads{0};
};

ReadRecords &readRecords()
{
    static ReadRecords shared;
    return shared;
}

// Takes the lock itself, and std::mutex is not recursive, so a caller must not hold it already.
void forgetRecord(const QString &path)
{
    auto &cache = readRecords();
    std::lock_guard guard(cache.lock);
    cache.records.remove(path);
}

} // namespace

QString JobStore::recordingsDirectory()
{
    static const QString directory = [] {
        const QString path = Paths::supportFolder() + QStringLiteral("/recordings");
        Paths::ensurePrivateFolder(path);
        return path;
    }();
    return directory;
}

// Checks the shape, not whether the digits form a real date: 20240501-143005-1A2B3C4D passes,
// lowercase hex does not. Neither a slash nor a dot can get through, so an id that passes names a
// folder directly inside the store.
bool JobStore::isJobID(const QString &id)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}-[0-9]{6}-[0-9A-F]{8}")));
    return form.match(id).hasMatch();
}

// The stamp is local time, in the C locale so that the digits are the ASCII ones isJobID accepts.
// The random tail tells apart captures begun in the same second, or in an hour repeated when the
// clocks go back.
QString JobStore::makeJobID(Date startedAt)
{
    const QString stamp = QLocale::c().toString(startedAt.toQDateTime().toLocalTime(), QStringLiteral("yyyyMMdd-HHmmss"));
    return stamp + QLatin1Char('-') + Uuid::random().uuidString().left(8);
}

JobStore::JobStore(QString directory) : m_directory(std::move(directory)) {}

QString JobStore::folderOf(const QString &id) const
{
    if (!isJobID(id))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "not a capture job id");
    return m_directory + QLatin1Char('/') + id;
}

// The folder must exist before save runs, and the record is written before the notes because
// loadCaptureNotes returns nothing without a record.
Job JobStore::create(Date startedAt, const app::CaptureSelection &selection, const QString &notes)
{
    Job job;
    job.id = makeJobID(startedAt);
    job.startedAt = startedAt;
    // A capture without a meeting keeps its "manual" selection too: it goes to the service as the
    // capture's context like any other.
    job.captureSelection = selection;
    job.title = selection.title;
    job.calendarEventID = selection.calendarEventID;
    job.attendees = selection.attendees;
    // Set even without a preparation, then as an empty text; needsRecovery compares it with the
    // notes of a complete job to see whether they differ.
    job.linkedCaptureNotes = selection.preparation ? selection.preparation->bodyMD : QString();
    job.audioCleanupVersion = 2;
    const QString folder = folderOf(job.id);
    if (!Paths::ensurePrivateFolder(folder))
        throw FileWriteError(folder, QStringLiteral("the capture folder could not be created"));
    save(job);
    // Null notes mean none were given, so the preparation's text is used. Empty but not null notes
    // win over it and leave an empty file. With neither, no notes file is made.
    std::optional<QString> initial;
    if (!notes.isNull())
        initial = notes;
    else if (job.captureSelection && job.captureSelection->preparation)
        initial = job.captureSelection->preparation->bodyMD;
    if (initial)
        writeFileAtomically(folder + QLatin1Char('/') + QLatin1String(kNotesFile), initial->toUtf8());
    return job;
}

void JobStore::save(const Job &job)
{
    try {
        const QString folder = folderOf(job.id);
        // The folder belongs to create(); a save never brings a deleted capture back.
        if (!QFileInfo(folder).isDir())
            throw FileWriteError(folder, QStringLiteral("the capture folder does not exist"));
        const QString path = folder + QLatin1Char('/') + QLatin1String(kJobFile);
        forgetRecord(path);
        writeFileAtomically(path, encodeJob(job));
    } catch (const std::exception &e) {
        FailureScope::shared().report(FailureOperation::captureCheckpointWrite, e);
        throw;
    }
}

std::optional<Job> JobStore::load(const QString &id)
{
    if (!isJobID(id))
        return std::nullopt;
    const QString path = folderOf(id) + QLatin1Char('/') + QLatin1String(kJobFile);
    auto &cache = readRecords();
    // The identity is taken before the contents. If the file is replaced in between, new contents
    // are kept under the old identity, and the next load sees a mismatch and reads again; the
    // other order could tie old contents to the new identity.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // A record that is not there is forgotten without a report, unlike one that fails to read
        // or decode.
        forgetRecord(path);
        return std::nullopt;
    }
    const FileIdentity identity{info.st_dev, info.st_ino, info.st_size,
                                std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                                std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
    {
        std::lock_guard guard(cache.lock);
        if (const auto found = cache.records.constFind(path); found != cache.records.cend() && found->first == identity)
            return found->second;
    }
    try {
        QByteArray bytes;
        cache.reads.fetch_add(1, std::memory_order_relaxed);
        if (!readWholeFile(path, bytes))
            throw JobFileError("job.json could not be read");
        Job job = decodeJob(bytes);
        std::lock_guard guard(cache.lock);
        // Only a handful of captures are ever on disk; a bound keeps a stray loop from growing it.
        if (cache.records.size() >= 512)
            cache.records.clear();
        cache.records.insert(path, {identity, job});
        return job;
    } catch (const std::exception &e) {
        // The guard inside the try block is released before the handler runs, so forgetRecord can
        // take the lock. Failures are not cached: the next load tries the file again.
        forgetRecord(path);
        FailureScope::shared().report(FailureOperation::captureCheckpointRead, e);
        return std::nullopt;
    }
}

// Counts attempts to read a record, failed ones included; an answer from the cache adds nothing.
std::uint64_t JobStore::recordReads()
{
    return readRecords().reads.load(std::memory_order_relaxed);
}

std::vector<Job> JobStore::loadAll()
{
    std::vector<Job> jobs;
    const QDir dir(m_directory);
    if (!dir.exists())
        return jobs;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (auto job = load(name))
            jobs.push_back(std::move(*job));
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job &a, const Job &b) { return a.startedAt > b.startedAt; });
    return jobs;
}

void JobStore::remove(const QString &id)
{
    if (!isJobID(id)) {
        qCWarning(Log::app()) << "refusing to delete a capture job with a malformed id";
        return;
    }
    const QString folder = folderOf(id);
    forgetRecord(folder + QLatin1Char('/') + QLatin1String(kJobFile));
    // A folder that is already gone counts as removed and the notification is still posted; after
    // a failed removal it is not.
    if (QFileInfo(folder).exists() && !QDir(folder).removeRecursively()) {
        const std::runtime_error error("the capture folder could not be removed");
        FailureScope::shared().report(FailureOperation::captureCheckpointWrite, error);
        qCCritical(Log::app()).noquote() << "couldn't delete capture job:" << error.what();
        return;
    }
    NotificationCenter::defaultCenter().post(captureJobRemovedNotification, nullptr, {{QStringLiteral("id"), id}});
}

bool JobStore::folderExists(const QString &id) { return isJobID(id) && QFileInfo(folderOf(id)).exists(); }

// The notes file comes first, even an empty one, so notes that were cleared do not come back as
// the preparation's text.
QString JobStore::loadCaptureNotes(const QString &id)
{
    const auto job = load(id);
    if (!job)
        return QString();
    QByteArray bytes;
    if (readWholeFile(folderOf(id) + QLatin1Char('/') + QLatin1String(kNotesFile), bytes))
        return QString::fromUtf8(bytes);
    if (job->captureSelection && job->captureSelection->preparation)
        return job->captureSelection->preparation->bodyMD;
    return QString();
}

void JobStore::saveCaptureNotes(const QString &text, const QString &id)
{
    // The record must load, or this throws and no notes are written.
    const auto job = load(id);
    if (!job)
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
    const QString path = folderOf(job->id) + QLatin1Char('/') + QLatin1String(kNotesFile);
    // Notes that are there but will not read go aside first: the edit of a person who saw none
    // must not replace them for good.
    QByteArray current;
    if (QFileInfo::exists(path) && !readWholeFile(path, current) && keepFileAside(path).isEmpty())
        throw FileWriteError(path, QStringLiteral("the notes there will not read and cannot be moved aside"));
    writeFileAtomically(path, text.toUtf8(), 0600);
}

// An excluded job is passed over. A complete one is let go if its notes are empty or equal to the
// linked ones; otherwise the remaining tests decide. A job with both a live capture id and a
// server meeting id then qualifies even without notes, else its notes must hold more than blanks.
// A failed job with blank notes and no ids is left out; a complete one linked to "a" with notes "a
// b" is kept.
bool JobStore::needsRecovery(const Job &job, const std::optional<QString> &excluding)
{
    if (excluding && *excluding == job.id)
        return false;
    const QString notes = loadCaptureNotes(job.id);
    if (job.outcome == app::CaptureOutcome::complete) {
        if (job.linkedCaptureNotes && *job.linkedCaptureNotes == notes)
            return false;
        if (notes.isEmpty())
            return false;
    }
    if (job.liveCaptureID && job.serverMeetingID)
        return true;
    return !notes.trimmed().isEmpty();
}

// Keeps the order of loadAll, newest first.
std::vector<Job> JobStore::recoveryJobs(const std::optional<QString> &excluding)
{
    std::vector<Job> kept;
    for (auto &job : loadAll())
        if (needsRecovery(job, excluding))
            kept.push_back(std::move(job));
    return kept;
}

} // namespace ostrel::capture
