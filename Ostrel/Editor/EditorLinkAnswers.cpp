#include "Ostrel/Editor/EditorLinkAnswers.h"

#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"

#include <QtCore/QJsonObject>

namespace ostrel {

namespace {

constexpr int kLinkResultLimit = 8;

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

bool EditorLinkAnswers::stillShown(const std::shared_ptr<bool> &alive, const EditorLinkAnswers *answers)
{
    return *alive && answers->m_context.pageShown();
}

QJsonArray EditorLinkAnswers::linkResults(const QString &query, const std::vector<NoteOut> &notes, const std::vector<MeetingOut> &meetings)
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

QJsonArray EditorLinkAnswers::promotionTargets(const std::vector<TaskListOut> &lists)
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

void EditorLinkAnswers::answerLinkQuery(const QString &q, qint64 token)
{
    if (const std::optional<EditorDesired> &desired = m_context.desired(); desired && !desired->allowsRemoteRequests) {
        m_context.call(QStringLiteral("linkResults"), {EditorScript::integer(token), QStringLiteral("[]")});
        return;
    }
    searchLinkTargets(q, token);
}

QCoro::Task<> EditorLinkAnswers::searchLinkTargets(QString q, qint64 token)
{
    const std::shared_ptr<bool> alive = m_alive;
    const EditorServices services = m_services;
    // Both lists are asked for at once; each falls back to its cache on its own.
    auto notesTask = serviceOrCached<NoteOut>(services.fetchNotes, services.cachedNotes);
    auto meetingsTask = serviceOrCached<MeetingOut>(services.fetchMeetings, services.cachedMeetings);
    const std::vector<NoteOut> notes = co_await std::move(notesTask);
    const std::vector<MeetingOut> meetings = co_await std::move(meetingsTask);
    if (!stillShown(alive, this))
        co_return;
    m_context.call(QStringLiteral("linkResults"),
                   {EditorScript::integer(token), EditorScript::json(linkResults(q, notes, meetings), QStringLiteral("[]"))});
}

void EditorLinkAnswers::answerLinkPreview(const QString &href, qint64 token)
{
    if (!m_context.pageShown())
        return;
    if (const std::optional<EditorDesired> &desired = m_context.desired();
        desired && (desired->isSecure || !desired->allowsRemoteRequests)) {
        m_context.call(QStringLiteral("linkPreviewResult"), {EditorScript::integer(token), QStringLiteral("null")});
        return;
    }
    fetchLinkPreview(href, token);
}

QCoro::Task<> EditorLinkAnswers::fetchLinkPreview(QString href, qint64 token)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<LinkPreviewOut> preview;
    if (auto fetch = m_services.fetchLinkPreview) {
        try {
            preview = co_await fetch(href);
        } catch (...) {
            preview.reset();
        }
    }
    const QString text = preview && preview->ok ? previewText(*preview) : noPreviewText();
    if (stillShown(alive, this))
        m_context.call(QStringLiteral("linkPreviewResult"), {EditorScript::integer(token), text});
}

void EditorLinkAnswers::sendPromoteOptions()
{
    fetchPromoteOptions();
}

QCoro::Task<> EditorLinkAnswers::fetchPromoteOptions()
{
    const std::shared_ptr<bool> alive = m_alive;
    const EditorServices services = m_services;
    const std::vector<TaskListOut> lists = co_await serviceOrCached<TaskListOut>(services.fetchTaskLists, services.cachedTaskLists);
    if (!stillShown(alive, this))
        co_return;
    m_context.call(QStringLiteral("promoteOptions"), {EditorScript::json(promotionTargets(lists), QStringLiteral("[]"))});
}

} // namespace ostrel
