#pragma once

// Inline writing in the editor page: the actions offered, the menu of them, a request the page
// sends (one at a time; a newer one cancels the older), its rewrite by the host's transform or
// the service, handed back to the page, and the notice that offers to undo it. Owned by the
// editor's coordinator, whose page, document and generation it reads through the context.

#include "Ostrel/Editor/EditorState.h"
#include "OstrelKit/Base/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace ostrel {

class ActionFeedbackStore;
class EditorPageView;
struct EditorServices;
struct NotificationCardContent;

class EditorInlineWriting : public QObject {
public:
    // What inline writing reads of the editor and how it reaches its page.
    struct Context {
        std::function<EditorPageView *()> view;
        std::function<const std::optional<EditorDesired> &()> desired;
        // The host's own rewrite, which stands in for the service's; none: the service's.
        std::function<std::function<QCoro::Task<QString>(QString, QString)>()> transform;
        std::function<QString()> documentID;
        std::function<qint64()> generation;
        // Whether the shown document is a note (its id goes with the service's rewrite).
        std::function<bool()> editsNote;
        std::function<QPointer<ActionFeedbackStore>()> feedback;
        std::function<void(const QString &function, const QStringList &arguments)> call;
    };

    EditorInlineWriting(const EditorServices &services, Context context) : m_services(services), m_context(std::move(context)) {}

    // The page's request (JSON text of {id, action, text}) and the page's cancel.
    void start(const QString &requestJSON);
    void cancel(const std::optional<QString> &id);
    // Ends the request under way, if any.
    void stop();
    void showMenu(const QRectF &anchor);
    // Tells the page which actions it offers (none where the document allows no rewrite) and
    // after what pause.
    void offerActions(const EditorDesired &desired);
    std::optional<QString> currentID() const { return m_id; }
    // Undoes a rewrite the page applied, while the same document and generation are shown.
    static QCoro::Task<> undo(QPointer<EditorInlineWriting> self, QString id, QString documentID, qint64 generation);

private:
    struct Request {
        QString id;
        QString action;
        QString text;
        std::optional<QString> noteID;
        QString documentID;
        qint64 generation = 0;
        QPointer<ActionFeedbackStore> feedback;
        QString owner;
        QString key;
    };
    static QCoro::Task<> run(QPointer<EditorInlineWriting> self, Request request, CancellationToken cancel);
    bool isCurrent(const Request &request) const;
    bool allowed() const;
    void showCard(const Request &request, const NotificationCardContent &card, bool undoable);

    const EditorServices &m_services;
    Context m_context;
    std::optional<QString> m_id;
    std::optional<CancellationSource> m_task;
};

} // namespace ostrel
