/*
 * Uploads queued local files and then replaces the local reference in their documents with the one
 * the service returned. Queued files, recognised texts and due deletions live in three lists, each
 * mirrored in a queue file that is read on first use and rewritten after changes, so work survives
 * a quit. enqueue() and resume() start one upload coroutine per file; a text is sent once both its
 * file's reference and the text itself are there, in whichever order they come. The sets of
 * running ids exist only in memory and keep a file or text from being sent twice at the same time.
 * A local copy is deleted with a delay, and only after the document was rewritten.
 */
#include "OstrelKit/Media/UploadHub.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/ServerSleep.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <algorithm>

namespace ostrel {
namespace {

// Not owned: whoever installs the hub keeps it alive, and its destructor clears the pointer.
UploadHub *sharedHub = nullptr;

class QueueFileError : public std::runtime_error {
public:
    explicit QueueFileError(const QString &reason) : std::runtime_error(reason.toStdString()) {}
};

// Reads one queue file, keeping what reads: a file with any unreadable part is moved aside (its
// bytes kept for a person to look at) and the readable elements are written back at once, so a
// damaged element never costs the others.
template <typename T, typename Read, typename Write>
std::vector<T> loadQueueFile(const QString &path, Read read, Write write)
{
    // No file simply means an empty queue, so nothing is reported.
    if (!QFile::exists(path))
        return {};
    QByteArray bytes;
    if (!readWholeFile(path, bytes)) {
        const QueueFileError error(QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName()));
        FailureScope::shared().report(FailureOperation::mediaRead, error);
        qCCritical(Log::app(), "UploadHub cannot read %s", qUtf8Printable(QFileInfo(path).fileName()));
        return {};
    }
    SalvagedList<T> salvaged = read(bytes);
    if (salvaged.wholeFileUnreadable || salvaged.unreadable > 0) {
        const QueueFileError error(QStringLiteral("unreadable elements in %1").arg(QFileInfo(path).fileName()));
        FailureScope::shared().report(FailureOperation::mediaRead, error);
        // Must come before the write below, which puts the salvaged list at the same path.
        const QString aside = keepFileAside(path);
        // The log shows -1 unreadable elements when the file as a whole could not be read, since
        // no count exists then.
        qCCritical(Log::app(), "UploadHub kept %lld readable elements of %s, %d unreadable; the file is kept as %s",
                   static_cast<long long>(salvaged.items.size()), qUtf8Printable(QFileInfo(path).fileName()),
                   salvaged.wholeFileUnreadable ? -1 : salvaged.unreadable, qUtf8Printable(QFileInfo(aside).fileName()));
        // A failed write is only reported; the salvaged elements are still returned and used from
        // memory.
        try {
            writeFileAtomically(path, write(salvaged.items), 0600);
        } catch (const FileWriteError &writeError) {
            FailureScope::shared().report(FailureOperation::mediaWrite, writeError);
        }
    }
    // A member of a local is not moved implicitly on return, so without std::move the whole list
    // would be copied.
    return std::move(salvaged.items);
}

// A plain function handing back a future, so that nothing non-trivial is passed by value into
// a coroutine (GCC 12 can destroy such a parameter twice).
QFuture<PreparedImage> prepareOffThread(const ImagePreparer &prepare, const QByteArray &data)
{
    // Shared because the pool's std::function must be copyable and QPromise can only be moved. The
    // preparer and the bytes are captured by value, so the job does not depend on the hub or on
    // the caller's variables still existing.
    auto promise = std::make_shared<QPromise<PreparedImage>>();
    QFuture<PreparedImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, prepare, data] {
        promise->addResult(prepare(data, UploadHub::kMaxPixel, UploadHub::kMaxBytes));
        promise->finish();
    });
    return future;
}

} // namespace

UploadHub::UploadHub(QString directory, Services services, QObject *parent)
    : QObject(parent), m_directory(std::move(directory)), m_services(std::move(services))
{
    // pause and now get defaults here and are called elsewhere without a check. The transport and
    // documents services may stay unset, and their users test for that.
    if (!m_services.pause)
        m_services.pause = [](std::chrono::milliseconds delay) { return server::sleepFor(delay, {}); };
    if (!m_services.now)
        m_services.now = [] { return Date::now(); };
}

UploadHub::~UploadHub()
{
    // Only the installed hub clears the pointer, so destroying an older hub does not remove its
    // successor.
    if (sharedHub == this)
        sharedHub = nullptr;
}

// Asked anew for each use, because the answer can change between two attempts; null means nothing
// can be sent at present.
std::shared_ptr<SyncTransport> UploadHub::transport() const
{
    return m_services.transport ? m_services.transport() : nullptr;
}

UploadHub *UploadHub::shared()
{
    return sharedHub;
}

void UploadHub::installShared(UploadHub *hub)
{
    sharedHub = hub;
}

QString UploadHub::entriesPath() const
{
    MediaFolder::ensure(m_directory);
    return QDir(m_directory).filePath(QStringLiteral("pending-uploads.json"));
}

QString UploadHub::textsPath() const
{
    MediaFolder::ensure(m_directory);
    return QDir(m_directory).filePath(QStringLiteral("pending-upload-texts.json"));
}

QString UploadHub::deletionsPath() const
{
    MediaFolder::ensure(m_directory);
    return QDir(m_directory).filePath(QStringLiteral("pending-upload-deletions.json"));
}

Date UploadHub::now() const
{
    return m_services.now();
}

// Reports 0 until the queue files have been loaded; asking does not load them.
int UploadHub::pendingCount() const
{
    return m_loaded ? int(m_entries.size()) : 0;
}

int UploadHub::failingCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const UploadEntry &e) { return e.failedRuns > 0; }));
}

// The wait doubles with each failed run and stops at one hour: 1 run gives 60 s, 2 give 120 s, 6
// give 1920 s, and 7 would give 60 * 64 = 3840 s, which is cut to 3600 s. Limiting the doublings
// to 6 also keeps the shift in range for large counts.
std::chrono::seconds UploadHub::retryDelay(int failedRuns)
{
    if (failedRuns <= 0)
        return std::chrono::seconds(0);
    const int doublings = std::min(failedRuns - 1, 6);
    return std::min(std::chrono::seconds(60) * (1 << doublings), std::chrono::seconds(3600));
}

void UploadHub::loadIfNeeded()
{
    if (m_loaded)
        return;
    // Set before changed() is emitted below, so a slot that calls back into the hub does not load
    // the files a second time.
    m_loaded = true;
    m_entries = loadQueueFile<UploadEntry>(entriesPath(), readUploadEntries, writeUploadEntries);
    m_textEntries = loadQueueFile<UploadTextEntry>(textsPath(), readUploadTextEntries, writeUploadTextEntries);
    m_deletions = loadQueueFile<UploadDeletion>(deletionsPath(), readUploadDeletions, writeUploadDeletions);
    // Deletions due while the program was not running are done now, the others when due.
    for (const UploadDeletion &deletion : std::vector<UploadDeletion>(m_deletions))
        scheduleDeletion(deletion);
    Q_EMIT changed();
}

// Writes all three lists, whichever of them changed. Each file is written on its own, so one
// failure does not stop the others; memory keeps the current state and the next call writes it
// again. The lists must be loaded before this runs, otherwise empty lists would replace the stored
// ones.
void UploadHub::persist()
{
    const auto write = [](const QString &path, const QByteArray &bytes) {
        try {
            writeFileAtomically(path, bytes, 0600);
        } catch (const FileWriteError &error) {
            FailureScope::shared().report(FailureOperation::mediaWrite, error);
            qCCritical(Log::app(), "UploadHub cannot write %s: %s", qUtf8Printable(QFileInfo(path).fileName()),
                       qUtf8Printable(error.reason));
        }
    };
    write(entriesPath(), writeUploadEntries(m_entries));
    write(textsPath(), writeUploadTextEntries(m_textEntries));
    write(deletionsPath(), writeUploadDeletions(m_deletions));
}

void UploadHub::enqueue(const QString &id, const QString &ext, server::SaveKind kind, const QString &docID,
                        std::optional<MediaKind> media, bool needsText)
{
    loadIfNeeded();
    // A file queued again under the same id replaces its old entry and so starts with no failed
    // runs and no waiting time.
    std::erase_if(m_entries, [&](const UploadEntry &e) { return e.id == id; });
    UploadEntry entry;
    entry.id = id;
    entry.ext = ext;
    entry.kind = saveKindRawValue(kind);
    entry.docID = docID;
    if (media)
        entry.media = MediaKinds::rawValue(*media);
    entry.needsText = needsText;
    m_entries.push_back(entry);
    // Reserves a place for the text before it is known: upload() fills in the reference and
    // setText() the text. The id in m_recognising tells resume() that the recognition still runs
    // in this process.
    if (needsText) {
        std::erase_if(m_textEntries, [&](const UploadTextEntry &t) { return t.id == id; });
        m_textEntries.push_back(UploadTextEntry{id, std::nullopt, std::nullopt});
        m_recognising.insert(id);
    }
    // Saved before the upload starts, so a quit in the middle of it leaves the file queued for the
    // next launch.
    persist();
    Q_EMIT changed();
    start(entry);
}

void UploadHub::start(const UploadEntry &entry)
{
    if (m_uploading.contains(entry.id))
        return;
    // The id must be in the set before upload() is called. A QCoro task runs at once up to its
    // first suspension and may even finish there, for instance when the file is unreadable;
    // inserting afterwards would leave the id marked for good and block every later start.
    m_uploading.insert(entry.id);
    Q_EMIT changed();
    // The returned task is dropped on purpose: the coroutine keeps running without it and reports
    // through the hub's state.
    upload(QPointer<UploadHub>(this), entry);
}

void UploadHub::setText(const std::optional<QString> &text, const QString &id)
{
    loadIfNeeded();
    auto it = std::find_if(m_textEntries.begin(), m_textEntries.end(), [&](const UploadTextEntry &t) { return t.id == id; });
    // No slot means that no text was asked for or that the entry was dropped meanwhile; the result
    // is then ignored.
    if (it == m_textEntries.end())
        return;
    // An empty optional is stored too and marks the recognition as ended without a text. Once the
    // file has its reference, the next resume() removes such a slot.
    it->text = text;
    m_recognising.remove(id);
    // Copied because slots of changed() may alter the list and invalidate the iterator.
    const UploadTextEntry updated = *it;
    persist();
    Q_EMIT changed();
    submitTextIfReady(updated);
}

// Replaces any text slot of the same id with one whose parts are given directly. It does not mark
// a recognition as running, so a slot with a reference but no text is removed by the next resume()
// unless the id was already marked.
void UploadHub::queueText(const QString &id, const std::optional<QString> &ref, const std::optional<QString> &text)
{
    loadIfNeeded();
    std::erase_if(m_textEntries, [&](const UploadTextEntry &t) { return t.id == id; });
    const UploadTextEntry entry{id, ref, text};
    m_textEntries.push_back(entry);
    persist();
    Q_EMIT changed();
    submitTextIfReady(entry);
}

// Called whenever either half arrives and sends only when both are present. The set keeps a second
// call from sending the same text while the first is still on its way.
void UploadHub::submitTextIfReady(const UploadTextEntry &entry)
{
    if (!entry.ref || !entry.text || m_submittingText.contains(entry.id))
        return;
    m_submittingText.insert(entry.id);
    Q_EMIT changed();
    submitText(QPointer<UploadHub>(this), entry);
}

// Takes a QPointer and its own copy of the entry, because the hub may be destroyed and the list
// may change while the service answers.
QCoro::Task<> UploadHub::submitText(QPointer<UploadHub> hub, UploadTextEntry entry)
{
    if (!hub)
        co_return;
    const std::shared_ptr<SyncTransport> transport = hub->transport();
    if (!transport) {
        // The text stays queued for the next resume.
        hub->m_submittingText.remove(entry.id);
        Q_EMIT hub->changed();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await transport->setUploadText(*entry.ref, *entry.text);
    } catch (...) {
        failure = std::current_exception();
    }
    // The hub can be gone after the wait, so it is tested before anything of it is touched.
    if (!hub)
        co_return;
    // Only a success removes the text. After a failure it stays queued without a waiting time, and
    // each resume() tries it again.
    if (!failure) {
        std::erase_if(hub->m_textEntries, [&](const UploadTextEntry &t) { return t.id == entry.id; });
        hub->persist();
    } else {
        FailureScope::shared().report(FailureOperation::mediaWrite, failure);
        qCCritical(Log::app(), "UploadHub deferring text for %s: %s", qUtf8Printable(entry.id),
                   qUtf8Printable(describeError(failure)));
    }
    hub->m_submittingText.remove(entry.id);
    Q_EMIT hub->changed();
}

// Removes a document's files from the queue together with their texts. An upload waiting between
// two attempts is not interrupted here: upload() looks for its entry before each attempt and ends
// when it is missing.
void UploadHub::dropLocked(server::SaveKind kind, const QString &docID)
{
    loadIfNeeded();
    const QString raw = saveKindRawValue(kind);
    // The ids are collected first because text entries carry no document id and can only be
    // matched by the file's id.
    QSet<QString> dropped;
    for (const UploadEntry &e : m_entries) {
        if (e.kind == raw && e.docID == docID) {
            qCInfo(Log::app(), "UploadHub dropping %s — %s was locked before it uploaded", qUtf8Printable(e.id),
                   qUtf8Printable(docID));
            dropped.insert(e.id);
        }
    }
    if (dropped.isEmpty())
        return;
    std::erase_if(m_entries, [&](const UploadEntry &e) { return dropped.contains(e.id); });
    std::erase_if(m_textEntries, [&](const UploadTextEntry &t) { return dropped.contains(t.id); });
    persist();
    Q_EMIT changed();
}

void UploadHub::resume()
{
    loadIfNeeded();
    const Date at = now();
    // Iterates over a copy, since start() can run an upload far enough to remove its entry from
    // m_entries before returning.
    for (const UploadEntry &e : std::vector<UploadEntry>(m_entries)) {
        if (m_uploading.contains(e.id) || (e.retryAfter && *e.retryAfter > at))
            continue;
        start(e);
    }
    // A text whose file went up but whose recognition was lost to a quit can never arrive; one
    // whose recognition still runs in this process (its upload run handed the reference) stays.
    std::vector<UploadTextEntry> lost;
    // After a restart m_recognising is empty, so a slot with a reference and no text has nobody
    // left to deliver it. A slot without a reference stays, as its file has yet to go up.
    for (const UploadTextEntry &t : m_textEntries) {
        if (t.ref && !t.text && !m_recognising.contains(t.id))
            lost.push_back(t);
    }
    for (const UploadTextEntry &t : lost) {
        FailureScope::shared().report(FailureOperation::mediaWrite);
        qCCritical(Log::app(), "UploadHub dropping text index for %s — extraction lost to a quit", qUtf8Printable(t.id));
    }
    std::erase_if(m_textEntries, [&](const UploadTextEntry &t) {
        return std::any_of(lost.begin(), lost.end(), [&](const UploadTextEntry &l) { return l.id == t.id; });
    });
    persist();
    Q_EMIT changed();
    // A copy again: a submission that finishes at once erases its entry from the list.
    for (const UploadTextEntry &t : std::vector<UploadTextEntry>(m_textEntries))
        submitTextIfReady(t);
}

void UploadHub::reset()
{
    m_entries.clear();
    m_textEntries.clear();
    // Uploads already running are not cancelled; those that come to another attempt find their
    // entry gone and stop.
    m_uploading.clear();
    m_submittingText.clear();
    m_recognising.clear();
    // Counts as loaded, so the next call works with the emptied lists and does not read the queue
    // files back in.
    m_loaded = true;
    Q_EMIT changed();
}

void UploadHub::clearUploading(const QString &id)
{
    // Emits only when the id was really marked, so a repeated call stays silent.
    if (m_uploading.remove(id))
        Q_EMIT changed();
}

void UploadHub::removeEntry(const QString &id)
{
    std::erase_if(m_entries, [&](const UploadEntry &e) { return e.id == id; });
    persist();
    Q_EMIT changed();
}

void UploadHub::markFailedRun(const QString &id)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const UploadEntry &e) { return e.id == id; });
    // The entry may have been dropped while its upload ran; then there is nothing to count.
    if (it == m_entries.end())
        return;
    // Counted before the delay is computed, so the first failed run already waits 60 s and not 0.
    ++it->failedRuns;
    it->retryAfter = now().addingSeconds(double(retryDelay(it->failedRuns).count()));
    persist();
    Q_EMIT changed();
}

// Open editors may still show the local reference for a moment, so the file is removed after
// deleteDelay. The deletion is saved before its timer starts and is thus scheduled again after a
// quit.
void UploadHub::deleteLocalCopyLater(const UploadEntry &entry)
{
    const std::chrono::milliseconds delay = m_services.deleteDelay;
    // The delay becomes seconds for the date, 2500 ms giving 2.5. The media value is kept only
    // when its kind is recognised; without it deleteNow() takes the file for an image.
    const UploadDeletion deletion{entry.id, entry.ext, entry.mediaKind() ? entry.media : std::nullopt,
                                  now().addingSeconds(double(delay.count()) / 1000.0)};
    m_deletions.push_back(deletion);
    persist();
    scheduleDeletion(deletion);
}

void UploadHub::scheduleDeletion(const UploadDeletion &deletion)
{
    // A due date in the past gives 0, and the timer then fires on the next turn of the event loop,
    // not inside this call.
    const double seconds = std::max(0.0, deletion.due.secondsSince(now()));
    // With this as its context the timer never fires after the hub is destroyed; the saved entry
    // lets the next hub do the deletion.
    QTimer::singleShot(std::chrono::milliseconds(qint64(seconds * 1000.0)), this, [this, deletion] { deleteNow(deletion); });
}

void UploadHub::deleteNow(const UploadDeletion &deletion)
{
    // Compares the whole record, due date included, so each timer acts on its own deletion when
    // the same file has several.
    const auto pending = std::find(m_deletions.begin(), m_deletions.end(), deletion);
    if (pending == m_deletions.end())
        return;   // forgotten by a reset meanwhile
    m_deletions.erase(pending);
    // A file queued again under the same id is kept for its new upload.
    const bool queuedAgain = std::any_of(m_entries.begin(), m_entries.end(), [&](const UploadEntry &e) { return e.id == deletion.id; });
    if (!queuedAgain) {
        try {
            // Media files are named by id and extension together. Anything else is removed only
            // when its id has the form of an image id.
            if (deletion.media && MediaKinds::fromRawValue(*deletion.media))
                MediaStore::remove(deletion.id + QLatin1Char('.') + deletion.ext);
            else if (ImageStore::isImageID(deletion.id))
                ImageStore::remove(deletion.id, deletion.ext);
        } catch (const std::exception &) {
            // Already gone, or never to be deleted: either way nothing is left to do.
        }
    }
    // Saved in every case, so a deletion that was skipped or failed is not tried again at the next
    // launch.
    persist();
}

// One run for one file: read and prepare the bytes, send them in a few attempts, then pass the
// reference on to the cache, the text slot and the document. The hub may vanish at any co_await,
// so each is followed by a test of the QPointer. Every exit with a living hub must call
// clearUploading(), or the file could not be started again in this process.
QCoro::Task<> UploadHub::upload(QPointer<UploadHub> hub, UploadEntry entry)
{
    if (!hub)
        co_return;
    const std::optional<MediaKind> mediaKind = entry.mediaKind();
    QByteArray data;
    QString mime;
    std::optional<PreparedImage::Rendition> original;
    bool readable = false;
    if (mediaKind) {
        // The name is checked before it is used as a path, because its parts can come from the
        // queue file on disk.
        if (MediaStore::isValidName(entry.storedName()))
            readable = MediaFolder::readContained(MediaStore::folder().ensure(), entry.storedName(), data);
        mime = MediaStore::mimeType(entry.ext).value_or(QStringLiteral("application/octet-stream"));
    } else {
        QByteArray raw;
        if (ImageStore::isImageID(entry.id) && MediaFolder::isPlainFileName(entry.ext))
            readable = MediaFolder::readContained(ImageStore::folder().ensure(), entry.storedName(), raw);
        if (readable) {
            // Preparation runs on the thread pool, so that the hub's thread stays free. What is
            // uploaded and cached afterwards is the prepared data, not the raw file.
            const PreparedImage prepared = co_await prepareOffThread(hub->m_services.prepareImage, raw);
            if (!hub)
                co_return;
            data = prepared.data;
            mime = prepared.mime;
            original = prepared.original;
        }
    }
    // Without the bytes a further attempt has nothing to send, so the entry leaves the queue and
    // is not put on a waiting time.
    if (!readable) {
        hub->removeEntry(entry.id);
        hub->clearUploading(entry.id);
        co_return;
    }

    // Signed out, or no service installed yet: the file stays queued, without counting a failed
    // run against it, until a later resume finds a transport.
    if (!hub->transport()) {
        qCInfo(Log::app(), "UploadHub keeping %s queued — no transport", qUtf8Printable(entry.id));
        hub->clearUploading(entry.id);
        co_return;
    }
    std::optional<QString> reference;
    for (int attempt = 0; attempt < kAttemptsPerRun && !reference; ++attempt) {
        // Checked before every attempt, since dropLocked() or reset() may have removed the entry
        // during the last pause.
        const bool queued = std::any_of(hub->m_entries.begin(), hub->m_entries.end(),
                                        [&](const UploadEntry &e) { return e.id == entry.id; });
        if (!queued) {
            qCInfo(Log::app(), "UploadHub abandoning %s — dropped while in flight", qUtf8Printable(entry.id));
            hub->clearUploading(entry.id);
            co_return;
        }
        std::exception_ptr failure;
        try {
            // Fetched again each time because the transport may disappear between attempts; its
            // absence then counts as an ordinary failed attempt. The shared pointer keeps it alive
            // during the call.
            const std::shared_ptr<SyncTransport> transport = hub->transport();
            if (!transport)
                throw ServerError::http(0, QStringLiteral("no transport"));
            // One key per queued file, in every run: a file the service took before the program
            // ended is answered with the same reference, not stored twice.
            const QString key = QStringLiteral("upload-") + entry.id.toLower();
            if (mediaKind)
                reference = co_await transport->uploadMedia(data, mime, MediaKinds::uploadKind(*mediaKind), entry.storedName(), key);
            else
                reference = co_await transport->uploadImage(data, mime, original ? std::optional(original->data) : std::nullopt,
                                                            original ? std::optional(original->mime) : std::nullopt, key);
        } catch (...) {
            // Only stored here: the pause that follows a failure must be awaited, and co_await is
            // not allowed inside a catch handler.
            failure = std::current_exception();
        }
        if (!hub)
            co_return;
        if (reference)
            break;
        // The last attempt ends the run without a pause. The failure is reported and counted once
        // per run, not once per attempt.
        if (attempt == kAttemptsPerRun - 1) {
            FailureScope::shared().report(FailureOperation::mediaWrite, failure);
            qCCritical(Log::app(), "UploadHub deferring %s: %s", qUtf8Printable(entry.id), qUtf8Printable(describeError(failure)));
            hub->markFailedRun(entry.id);
            hub->clearUploading(entry.id);
            co_return;
        }
        try {
            // attempt starts at 0, so the waits grow by three seconds each: 3000 ms after the
            // first failure, 6000 ms after the second.
            co_await hub->m_services.pause(std::chrono::milliseconds(3000 * (attempt + 1)));
        } catch (const CancelledError &) {
            // a cancelled pause only retries sooner; a hub that is gone ends below
        }
        if (!hub)
            co_return;
    }

    // The reference is set here, because a run whose last attempt fails has already returned
    // above.
    const QString remote = *reference;
    if (const std::optional<QString> key = ImageRefs::remoteKey(remote)) {
        // Seeds the cache so that showing the new reference need not download what was just sent.
        // Images are stored whatever their size, media only up to kCacheSeedLimit. The result is
        // ignored, since a missing copy does not affect the upload.
        if (!mediaKind || data.size() <= kCacheSeedLimit)
            RemoteImageCache::standard().store(*key, data);
    }
    auto text = std::find_if(hub->m_textEntries.begin(), hub->m_textEntries.end(),
                             [&](const UploadTextEntry &t) { return t.id == entry.id; });
    if (text != hub->m_textEntries.end()) {
        // Stored even while the recognition is still running; setText() then finds the reference
        // and sends the text itself.
        text->ref = remote;
        const UploadTextEntry updated = *text;
        hub->persist();
        Q_EMIT hub->changed();
        hub->submitTextIfReady(updated);
    }
    const QString local = entry.localReference();
    bool rewritten = false;
    if (const std::optional<server::SaveKind> kind = saveKindFromRawValue(entry.kind)) {
        UploadDocuments *documents = hub->m_services.documents ? hub->m_services.documents() : nullptr;
        rewritten = documents && documents->replaceReference(*kind, entry.docID, local, remote);
    }
    // Posted whether or not a stored document was rewritten, so that listeners can exchange the
    // reference in what they hold.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kImageRewrittenNotification), nullptr,
                                             QVariantMap{{QStringLiteral("from"), local}, {QStringLiteral("to"), remote}});
    // The entry and the local file are given up only once a document holds the new reference.
    // Otherwise the document would still point to the local file, so both are kept and a later run
    // tries again.
    if (rewritten) {
        hub->removeEntry(entry.id);
        hub->deleteLocalCopyLater(entry);
    } else {
        FailureScope::shared().report(FailureOperation::mediaWrite);
        qCCritical(Log::app(), "UploadHub keeping %s queued — rewrite found no document copy yet", qUtf8Printable(entry.id));
        // Each such run uploads the file again: the same back-off as a failing upload.
        hub->markFailedRun(entry.id);
    }
    // Comes last: changed() is emitted several times above, and a slot that calls resume() must
    // still find this file marked as running.
    hub->clearUploading(entry.id);
}

} // namespace ostrel

#include "moc_UploadHub.cpp"
