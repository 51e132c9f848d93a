/*
 * Fills the editor's services with notes, meetings and task lists from two sources. withServer()
 * starts from standard() and sets coroutines that ask the server client, while
 * installCachedLists() adds plain functions that read the same kinds of list from the read cache.
 * The two set different members, so neither undoes the other.
 */
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerClient.h"

namespace ostrel {

namespace {

template <typename T>
std::optional<std::vector<T>> cachedList(ReadCache::Kind kind)
{
    try {
        return ReadCache::shared().readList<T>(kind, QStringLiteral("all"));
    } catch (...) {
        return std::nullopt;   // an unreadable cache file is no list
    }
}

} // namespace

// Each lambda captures the shared pointer by value, so the client lives as long as any copy of the
// returned services. It is used without a null check, so the caller must pass a real client.
EditorServices EditorServices::withServer(std::shared_ptr<const ServerClient> client)
{
    EditorServices s = standard();
    s.fetchNotes = [client]() -> QCoro::Task<std::optional<std::vector<NoteOut>>> {
        co_return co_await client->listNotes(std::nullopt, false, false, std::nullopt, std::nullopt, false);
    };
    s.fetchMeetings = [client]() -> QCoro::Task<std::optional<std::vector<MeetingOut>>> {
        co_return co_await client->listMeetings(std::nullopt, false, std::nullopt, std::nullopt, std::nullopt);
    };
    s.fetchTaskLists = [client]() -> QCoro::Task<std::optional<std::vector<TaskListOut>>> { co_return co_await client->listTaskLists(); };
    s.aiTransform = [client](QString action, QString text, std::optional<QString> noteID) -> QCoro::Task<QString> {
        co_return co_await client->aiTransform(action, text, noteID);
    };
    s.fetchLinkPreview = [client](QString url) -> QCoro::Task<std::optional<LinkPreviewOut>> { co_return co_await client->fetchLinkPreview(url); };
    return s;
}

void installCachedLists(EditorServices &s)
{
    s.cachedNotes = [] { return cachedList<NoteOut>(ReadCache::Kind::notes); };
    s.cachedMeetings = [] { return cachedList<MeetingOut>(ReadCache::Kind::meetings); };
    s.cachedTaskLists = [] { return cachedList<TaskListOut>(ReadCache::Kind::taskLists); };
}

} // namespace ostrel
