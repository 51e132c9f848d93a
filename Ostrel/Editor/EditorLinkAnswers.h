#pragma once

// The editor page's questions about links, answered from the service or, failing that, the
// cache: the notes and meetings a link being typed may point to, a web address's preview, and
// the task lists a checklist item may be promoted to. A document that allows no remote requests
// gets empty answers at once, a secure one no previews. Owned by the editor's coordinator.

#include "Ostrel/Editor/EditorState.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/TaskListOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

struct EditorServices;

class EditorLinkAnswers {
public:
    // What the answers read of the editor and how they reach its page.
    struct Context {
        std::function<const std::optional<EditorDesired> &()> desired;
        // Whether the page is still there to answer.
        std::function<bool()> pageShown;
        std::function<void(const QString &function, const QStringList &arguments)> call;
    };

    EditorLinkAnswers(const EditorServices &services, Context context) : m_services(services), m_context(std::move(context)) {}
    ~EditorLinkAnswers() { *m_alive = false; }
    EditorLinkAnswers(const EditorLinkAnswers &) = delete;
    EditorLinkAnswers &operator=(const EditorLinkAnswers &) = delete;

    // The link targets matching `q`, as "linkResults" for the page's request `token`.
    void answerLinkQuery(const QString &q, qint64 token);
    // The preview of `href`, as "linkPreviewResult" for the page's request `token`.
    void answerLinkPreview(const QString &href, qint64 token);
    // The task lists a checklist item may be promoted to, as "promoteOptions".
    void sendPromoteOptions();

    // Link targets among the user's notes and meetings (at most 8, notes first).
    static QJsonArray linkResults(const QString &query, const std::vector<NoteOut> &notes, const std::vector<MeetingOut> &meetings);
    static QJsonArray promotionTargets(const std::vector<TaskListOut> &lists);

private:
    QCoro::Task<> searchLinkTargets(QString q, qint64 token);
    QCoro::Task<> fetchLinkPreview(QString href, qint64 token);
    QCoro::Task<> fetchPromoteOptions();
    // Whether an answer that waited for the service still has a page to go to.
    static bool stillShown(const std::shared_ptr<bool> &alive, const EditorLinkAnswers *answers);

    const EditorServices &m_services;
    Context m_context;
    // Cleared when the answers go: a late reply of the service reaches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ostrel
