#include "Ostrel/Notes/NoteEditingTools.h"

#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Writing/AIActions.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Editor/WritingUndoGuard.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Support/AIWritingAction.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>

namespace ostrel {


const std::vector<NoteEditorBlockItem> &noteEditorBlockItems()
{
    return editorBlockTools();
}

NoteEditingTools::Environment NoteEditingTools::Environment::live()
{
    Environment env;
    const AccountScopeProbe probe = AccountScopeProbe::live();
    env.accountScope = probe.accountScope;
    env.outboxGeneration = probe.outboxGeneration;
    env.flushEditor = probe.flushEditor;
    return env;
}

NoteEditingTools::NoteEditingTools(NotesPageModel &model, Environment environment, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_env(std::move(environment))
{
    // A command and a chosen AI action belong to the note they were made for.
    connect(&m_model, &NotesPageModel::selectionChanged, this, [this] {
        if (m_slashAIAction) {
            m_slashAIAction.reset();
            Q_EMIT slashAIActionChanged();
        }
        if (!m_command)
            return;
        m_command.reset();
        Q_EMIT editorRequestChanged();
    });
}

void NoteEditingTools::insertBlock(const QString &raw)
{
    sendCommand(raw);
}

void NoteEditingTools::insertMarkdown(const QString &markdown)
{
    m_insert = EditorInsert{QUuid::createUuid(), markdown};
    Q_EMIT editorRequestChanged();
}

void NoteEditingTools::sendCommand(const QString &name, std::optional<QString> argument)
{
    m_command = EditorCommand{QUuid::createUuid(), name, std::move(argument)};
    Q_EMIT editorRequestChanged();
}

QStringList NoteEditingTools::aiActionIDs(const QString &noteID, const QString &body) const
{
    // The editor's own two come first, then the writing actions in their declared order.
    QStringList ids{QStringLiteral("continue")};
    if (retitleText(body, m_model.creatingNoteID() == noteID, true))
        ids << QStringLiteral("title");
    ids << AIWritingActions::allRawValues();
    return ids;
}

void NoteEditingTools::handleEditorAIAction(const QString &id)
{
    if (id == QLatin1String("template")) {
        Q_EMIT templateSheetRequested();
        return;
    }
    m_slashAIAction = id;
    Q_EMIT slashAIActionChanged();
}

// By value: the caller's closure may be replaced while the new body is shown.
WritingUndo NoteEditingTools::applyWritingResult(QString action, QString result, QString noteID, QString before)
{
    if (m_model.selection() != noteID || m_model.locks().isNoteLocked(noteID))
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    const QString current = m_model.body().value_or(QString());
    if (current != before)
        throw WritingChangeError(WritingChangeError::Kind::changed);
    QString next;
    if (action == QLatin1String("title")) {
        if (m_model.creatingNoteID() == noteID || !retitleText(current, false, true))
            throw WritingChangeError(WritingChangeError::Kind::unavailable);
        next = noteBodyReplacingTitle(current, validatedWritingTitle(result));
    } else if (action == QLatin1String("continue")) {
        next = current.trimmed() + QStringLiteral("\n\n") + result.trimmed();
    } else {
        next = result;
    }
    m_model.replaceBody(next, noteID);
    const std::optional<QString> scope = m_env.accountScope ? m_env.accountScope() : std::nullopt;
    const std::int64_t generation = m_env.outboxGeneration ? m_env.outboxGeneration() : 0;
    QPointer<NoteEditingTools> self(this);
    // The closure holds the values; the store keeps it alive while the undo runs.
    const AccountScopeProbe probe{m_env.accountScope, m_env.outboxGeneration, m_env.flushEditor};
    return WritingUndo{[self, scope, generation, noteID, action, next, current, probe]() -> QCoro::Task<> {
        const bool same = co_await accountScopeStillCurrent(scope, generation, probe);
        if (!self || !same)
            throw CancelledError();
        self->undoWritingChange(noteID, action, next, current);
    }};
}

void NoteEditingTools::undoWritingChange(const QString &noteID, const QString &action, const QString &after, const QString &before)
{
    if (m_model.selection() != noteID || m_model.locks().isNoteLocked(noteID))
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    const QString open = m_model.body().value_or(QString());
    QString restored;
    if (action == QLatin1String("title")) {
        restored = noteBodyRestoringTitle(open, noteBodyFirstLineTitle(after), before);
    } else {
        if (open != after)
            throw WritingChangeError(WritingChangeError::Kind::changed);
        restored = before;
    }
    m_model.replaceBody(restored, noteID);
}

} // namespace ostrel

#include "moc_NoteEditingTools.cpp"
