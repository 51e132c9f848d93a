#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerClient.h"

#include <QtCore/QJsonObject>

namespace ostrel {

namespace {

constexpr int kLinkResultLimit = 8;

template <typename T>
std::optional<std::vector<T>> cachedList(ReadCache::Kind kind)
{
    try {
        return ReadCache::shared().readList<T>(kind, QStringLiteral("all"));
    } catch (...) {
        return std::nullopt;   // an unreadable cache file is no list
    }
}

// The service's list, else the cached one, else nothing.
template <typename T>
QCoro::Task<std::vector<T>> serviceOrCached(std::function<QCoro::Task<std::optional<std::vector<T>>>()> fetch,
                                            std::function<std::optional<std::vector<T>>()> cached)
{
    if (fetch) {
        std::optional<std::vector<T>> fetched;
        try {
            fetched = co_await fetch();
        } catch (...) {
            fetched.reset();
        }
        if (fetched)
            co_return std::move(*fetched);
    }
    if (cached) {
        if (auto list = cached())
            co_return std::move(*list);
    }
    co_return std::vector<T>{};
}

QString noPreviewText()
{
    return QStringLiteral("null");
}

QString previewText(const LinkPreviewOut &preview)
{
    return EditorScript::json(QJsonObject{{"title", preview.title}, {"description", preview.description}, {"site", preview.siteName}, {"image", preview.imageURL}},
                              noPreviewText());
}

} // namespace

void VeskEditorCoordinator::deliverLinkResults(qint64 token, const QJsonArray &results)
{
    call(QStringLiteral("linkResults"), {EditorScript::integer(token), EditorScript::json(results, QStringLiteral("[]"))});
}

void VeskEditorCoordinator::deliverLinkPreview(qint64 token, const QString &text)
{
    call(QStringLiteral("linkPreviewResult"), {EditorScript::integer(token), text});
}

void VeskEditorCoordinator::deliverPromoteOptions(const QJsonArray &targets)
{
    call(QStringLiteral("promoteOptions"), {EditorScript::json(targets, QStringLiteral("[]"))});
}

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

QJsonArray VeskEditorCoordinator::linkResults(const QString &query, const std::vector<NoteOut> &notes, const std::vector<MeetingOut> &meetings)
{
    const QString q = query.toLower();
    QJsonArray results;
    for (const NoteOut &note : notes) {
        const QString title = note.displayTitle();
        if (q.isEmpty() || title.toLower().contains(q))
            results.append(QJsonObject{{"title", title}, {"href", QStringLiteral("ostrel://note/") + note.id}, {"glyph", QStringLiteral("\u2263")}});
    }
    for (const MeetingOut &meeting : meetings) {
        if (q.isEmpty() || meeting.title.toLower().contains(q))
            results.append(QJsonObject{{"title", meeting.title}, {"href", QStringLiteral("ostrel://meeting/") + meeting.id}, {"glyph", QStringLiteral("\u25CD")}});
    }
    while (results.size() > kLinkResultLimit)
        results.removeLast();
    return results;
}

QJsonArray VeskEditorCoordinator::promotionTargets(const std::vector<TaskListOut> &lists)
{
    QJsonArray out;
    for (const TaskListOut &list : lists) {
        // The list that collects tasks taken from meetings is never a target.
        if (list.systemKey == QLatin1String("from_meetings"))
            continue;
        out.append(QJsonObject{{"id", static_cast<qint64>(list.id)}, {"name", list.name}});
    }
    return out;
}

void VeskEditorCoordinator::answerLinkQuery(const QString &q, qint64 token)
{
    if (m_desired && !m_desired->allowsRemoteRequests) {
        call(QStringLiteral("linkResults"), {EditorScript::integer(token), QStringLiteral("[]")});
        return;
    }
    searchLinkTargets(this, q, token);
}

QCoro::Task<> VeskEditorCoordinator::searchLinkTargets(QPointer<VeskEditorCoordinator> self, QString q, qint64 token)
{
    const EditorServices services = self->m_services;
    // Both lists are asked for at once; each falls back to its cache on its own.
    auto notesTask = serviceOrCached<NoteOut>(services.fetchNotes, services.cachedNotes);
    auto meetingsTask = serviceOrCached<MeetingOut>(services.fetchMeetings, services.cachedMeetings);
    const std::vector<NoteOut> notes = co_await std::move(notesTask);
    const std::vector<MeetingOut> meetings = co_await std::move(meetingsTask);
    if (!self || !self->m_view)
        co_return;
    self->deliverLinkResults(token, linkResults(q, notes, meetings));
}

void VeskEditorCoordinator::answerLinkPreview(const QString &href, qint64 token)
{
    if (!m_view)
        return;
    if (m_desired && (m_desired->isSecure || !m_desired->allowsRemoteRequests)) {
        call(QStringLiteral("linkPreviewResult"), {EditorScript::integer(token), QStringLiteral("null")});
        return;
    }
    fetchLinkPreview(this, href, token);
}

QCoro::Task<> VeskEditorCoordinator::fetchLinkPreview(QPointer<VeskEditorCoordinator> self, QString href, qint64 token)
{
    std::optional<LinkPreviewOut> preview;
    if (auto fetch = self->m_services.fetchLinkPreview) {
        try {
            preview = co_await fetch(href);
        } catch (...) {
            preview.reset();
        }
    }
    const QString text = preview && preview->ok ? previewText(*preview) : noPreviewText();
    if (self && self->m_view)
        self->deliverLinkPreview(token, text);
}

QCoro::Task<> VeskEditorCoordinator::sendPromoteOptions(QPointer<VeskEditorCoordinator> self)
{
    const EditorServices services = self->m_services;
    const std::vector<TaskListOut> lists = co_await serviceOrCached<TaskListOut>(services.fetchTaskLists, services.cachedTaskLists);
    if (!self || !self->m_view)
        co_return;
    self->deliverPromoteOptions(promotionTargets(lists));
}

} // namespace ostrel
