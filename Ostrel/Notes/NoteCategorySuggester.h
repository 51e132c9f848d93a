#pragma once

// Categories the service suggests for an open note without any: the note is filed into them
// (new ones made, 12 at most per note), a card says so with Undo, and the window's undo stack
// and the editor's own history can take the suggestion back and forth. QtCore only; main thread.

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Models/NoteCategoryOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ostrel {

class NoteEditingTools;
class NotesPageModel;

class NoteCategorySuggester : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::function<QCoro::Task<QString>(QString action, QString text, std::optional<QString> noteID)> aiTransform;
        // Puts a named step on the window's undo stack; none: no undo entry.
        std::function<void(const QString &name, std::function<void()> undo, std::function<void()> redo)> registerUndo;
        std::function<std::int64_t()> outboxGeneration;
        static Environment live();
    };
    // One applied suggestion.
    struct Change {
        QString noteID;
        std::vector<NoteCategoryOut> categories;
        QString owner;
        bool applied = true;
    };

    NoteCategorySuggester(NotesPageModel &model, NoteEditingTools &tools, Environment environment, QObject *parent = nullptr);

    void setFeedback(ActionFeedbackStore *store) { m_feedback = store; }
    ActionFeedbackStore *feedback() const { return m_feedback; }
    // The command is offered while the open note has no category.
    bool offered() const;
    bool busy() const { return m_autoTagging; }
    const std::map<QString, Change> &changes() const { return m_changes; }

    void suggest(const QString &noteID, const QString &fallbackBody);
    void cancel();
    void setApplied(const QString &changeID, bool applied, bool recordInEditor, bool registerUndo);
    // The editor undid or redid its entry of a suggestion.
    void applyEditorHistory(const QString &noteID, const QString &changeID, bool applied);
    // The card's Undo.
    void undoSuggested(const QString &changeID);

Q_SIGNALS:
    void busyChanged();
    // A run began: the category picker closes, the run files the note itself.
    void started();

private:
    QCoro::Task<> run(QUuid request, QString noteID, QString body, QString owner, CancellationToken cancel);
    bool isCurrent(const QUuid &request, const QString &noteID, const QString &owner, const CancellationToken &cancel) const;
    void finish(const QUuid &request);
    void registerSuggestionUndo(const QString &changeID, bool applied);
    void showCard(const QString &owner, const QString &key, const QString &headline, const QString &symbol,
                  std::function<QCoro::Task<>()> undo);
    void forgetOtherGenerations();

    NotesPageModel &m_model;
    NoteEditingTools &m_tools;
    Environment m_env;
    QPointer<ActionFeedbackStore> m_feedback;
    bool m_autoTagging = false;
    std::optional<QUuid> m_request;
    std::unique_ptr<CancellationSource> m_task;
    std::map<QString, Change> m_changes;
    std::int64_t m_changesGeneration = 0;
};

} // namespace ostrel
