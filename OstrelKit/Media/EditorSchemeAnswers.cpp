/*
 * Answers the editor's requests for images and media with bytes and a MIME type. Local references
 * are resolved at once from their stores, whereas a remote one runs as a coroutine that tries the
 * cache before it fetches. The coroutine and RemoteSchemeRequests share one State: its live map
 * holds the callbacks still owed an outcome, its downloads map the means to cancel a job. Whoever
 * takes a task out of live settles it, so a stop, a failure and a late reply cannot settle it
 * twice.
 */
#include "OstrelKit/Media/EditorSchemeAnswers.h"

#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

namespace ostrel {

namespace LocalSchemeAnswers {

// The order matters: the host is decoded, then judged as an id, and only then used to look up a
// file. The MIME type is checked last because it is known only once the file is found. Any refusal
// gives the same empty answer.
std::optional<SchemeAnswer> image(const QUrl &url)
{
    if (!url.isValid() || url.scheme().toLower() != ImageStore::scheme())
        return std::nullopt;
    const std::optional<QString> id = MediaFolder::decodedHost(url);
    if (!id || !ImageStore::isImageID(*id))
        return std::nullopt;
    std::optional<ImageStore::Image> found = ImageStore::load(*id);
    if (!found || !MediaFolder::isServableMediaType(found->mime))
        return std::nullopt;
    return SchemeAnswer{std::move(found->data), found->mime};
}

// Same order of checks as image(), with the media store's own rule for names.
std::optional<SchemeAnswer> media(const QUrl &url)
{
    if (!url.isValid() || url.scheme().toLower() != MediaStore::scheme())
        return std::nullopt;
    const std::optional<QString> name = MediaFolder::decodedHost(url);
    if (!name || !MediaStore::isValidName(*name))
        return std::nullopt;
    std::optional<MediaStore::File> file = MediaStore::read(*name);
    if (!file || !MediaFolder::isServableMediaType(file->mime))
        return std::nullopt;
    return SchemeAnswer{std::move(file->data), file->mime};
}

} // namespace LocalSchemeAnswers

// Held by a shared pointer from the owner and from each running job, so a job that resumes after
// the owner is gone still finds valid maps.
struct RemoteSchemeRequests::State {
    Fetch fetch;
    std::map<TaskID, Task> live;
    std::map<TaskID, CancellationSource> downloads;

    // Removes the task from `live`; only a task that was still there is answered or failed.
    std::optional<Task> take(TaskID id)
    {
        auto it = live.find(id);
        if (it == live.end())
            return std::nullopt;
        // Moved out and erased before the caller runs a callback, so a callback that calls stop()
        // for the same id finds nothing left to settle.
        Task task = std::move(it->second);
        live.erase(it);
        return task;
    }
    void fail(TaskID id)
    {
        if (std::optional<Task> task = take(id))
            task->fail();
    }
};

RemoteSchemeRequests::RemoteSchemeRequests(Fetch fetch) : m_state(std::make_shared<State>())
{
    m_state->fetch = fetch ? std::move(fetch) : serviceFetch();
}

RemoteSchemeRequests::~RemoteSchemeRequests()
{
    // Running jobs keep the state; they find their tasks gone and answer nothing.
    m_state->live.clear();
    // live is emptied first, so a job woken by its cancellation has no callback left to call.
    for (auto &[id, source] : m_state->downloads)
        source.cancel();
}

RemoteSchemeRequests::Fetch RemoteSchemeRequests::serviceFetch()
{
    // The lambda captures nothing and takes its arguments by value: they live in the coroutine's
    // frame and outlast the wait, as does the client.
    return [](QString key, CancellationToken cancellation) -> QCoro::Task<SchemeAnswer> {
        const ServerClient client(cancellation);
        ServerClient::FetchedUpload fetched = co_await client.fetchUpload(key);
        co_return SchemeAnswer{std::move(fetched.data), std::move(fetched.mime)};
    };
}

void RemoteSchemeRequests::start(TaskID id, const QUrl &url, Task task)
{
    // Both maps must be filled before serve(), which runs at once up to its first wait: it gives
    // up if the id is not live, and it erases its own downloads entry when done.
    m_state->live[id] = std::move(task);
    CancellationSource source;
    m_state->downloads[id] = source;
    serve(m_state, id, url, source.token());
    // Dealt with before the job had to wait (a cache hit or a refusal): nothing to keep.
    if (!m_state->live.contains(id)) {
        if (auto it = m_state->downloads.find(id); it != m_state->downloads.end()) {
            it->second.cancel();
            m_state->downloads.erase(it);
        }
    }
}

// Neither callback is called for a stopped task. Unknown or finished ids are ignored.
void RemoteSchemeRequests::stop(TaskID id)
{
    m_state->live.erase(id);
    if (auto it = m_state->downloads.find(id); it != m_state->downloads.end()) {
        it->second.cancel();
        m_state->downloads.erase(it);
    }
}

bool RemoteSchemeRequests::isLive(TaskID id) const
{
    return m_state->live.contains(id);
}

// Counts entries in downloads, not unanswered tasks; a job leaves when it calls forget().
std::size_t RemoteSchemeRequests::runningJobs() const
{
    return m_state->downloads.size();
}

// Parameters are taken by value because the coroutine outlives the call that started it. Each way
// out settles the task if it is still live, then drops the downloads entry.
QCoro::Task<> RemoteSchemeRequests::serve(std::shared_ptr<State> state, TaskID id, QUrl url, CancellationToken cancellation)
{
    const auto forget = [&] { state->downloads.erase(id); };
    if (!state->live.contains(id) || cancellation.isCancelled()) {
        forget();
        co_return;
    }
    // Taken before anything is awaited, so that a change of access during the fetch shows in the
    // comparison further down.
    const MediaAccess ticket = MediaAccess::current();
    const std::optional<QString> key = ImageRefs::remoteKey(url);
    if (!key) {
        state->fail(id);
        forget();
        co_return;
    }
    const RemoteImageCache cache = RemoteImageCache::standard();
    if (std::optional<RemoteImageCache::Entry> cached = cache.load(*key)) {
        // Cached files pass the same type check as fetched ones. A refused one fails the request
        // without a new fetch.
        if (MediaFolder::isServableMediaType(cached->mediaType)) {
            if (std::optional<Task> task = state->take(id))
                task->answer(SchemeAnswer{std::move(cached->data), cached->mediaType});
        } else {
            state->fail(id);
        }
        forget();
        co_return;
    }

    std::optional<SchemeAnswer> fetched;
    try {
        fetched = co_await state->fetch(*key, cancellation);
    } catch (const std::exception &error) {
        // After an error fetched stays empty, which leads to the failing branch below.
        FailureScope::shared().report(FailureOperation::mediaRead, std::current_exception());
        qCCritical(Log::app(), "RemoteImageSchemeHandler fetch failed: %s", error.what());
    }
    // Everything may have changed during the wait. If the epoch or auth differs, or the request
    // was cancelled or stopped, the bytes are neither cached nor answered.
    if (fetched && ticket.epoch == MediaAccess::currentEpoch() && ticket.auth == MediaAccess::currentAuth()
        && !cancellation.isCancelled() && state->live.contains(id)) {
        if (MediaFolder::isServableMediaType(fetched->mime)) {
            cache.store(*key, fetched->data);
            if (std::optional<Task> task = state->take(id))
                task->answer(*fetched);
        } else {
            qCWarning(Log::app(), "RemoteImageSchemeHandler refused a file of type %s", qUtf8Printable(fetched->mime));
            state->fail(id);
        }
    } else {
        state->fail(id);
    }
    forget();
}

} // namespace ostrel
