/*
 * Turns one task's notes into the inputs of an inline editor and routes the editor's reports back
 * to the owner's callbacks. The commit handler works on a snapshot of the field, so each report is
 * judged against the id and the text that were current when the inputs were built.
 */
#include "Ostrel/CalendarBoard/Tasks/MarkdownDetailField.h"

#include "Ostrel/Editor/EditorState.h"
#include "OstrelKit/Strings/Strings.h"

namespace ostrel {

EditorInputs MarkdownDetailField::editorInputs() const
{
    EditorInputs inputs;
    inputs.markdown = markdown;
    inputs.documentID = documentID;
    inputs.mode = EditorMode::inline_;
    inputs.placeholder = Strings::Tasks::addTaskDetailsTypeFor();
    inputs.bodyPlaceholder = QString();
    inputs.accessibleName = Strings::Notes::notes();
    if (compactBody)
        inputs.bodyTextSize = 14;
    inputs.editable = true;
    inputs.titleFirst = false;
    inputs.contentVersion = contentVersion;
    inputs.aiActionIDs = aiActionIDs;
    // The editor's slash menu lists a command only under its title: "template", "title" and
    // "elaborate" have none of their own there.
    inputs.menuLabels = noteEditorMenuLabels();
    inputs.onAIAction = onAIAction;
    inputs.focusRequest = focusRequest;
    inputs.insertRequest = insertRequest;
    inputs.commandRequest = commandRequest;
    inputs.imageDrop = imageDrop;
    inputs.blockTools = false;
    inputs.autofocus = false;
    inputs.noteTags = tags;
    inputs.tagContext = EditorTagContext::task;
    inputs.onEditNoteTags = onEditTags;
    inputs.onOpenNoteTag = onOpenTag;
    inputs.onRemoveNoteTag = onRemoveTag;
    inputs.saveKind = server::SaveKind::taskDetail;
    inputs.isSecure = false;
    inputs.allowsRemoteRequests = true;
    // Captured by value so that the handler stays valid after this field is destroyed or
    // reassigned; capturing `this` could dangle.
    const MarkdownDetailField copy = *this;
    inputs.onCommit = [copy](QString id, QString text) { copy.commit(id, text); };
    return inputs;
}

std::optional<QString> MarkdownDetailField::changedText(const QString &stored, const QString &reported)
{
    // Clearing notes "a" gives an engaged empty string, not nullopt, so commit() saves the
    // deletion too.
    const QString trimmed = reported.trimmed();
    if (trimmed == stored)
        return std::nullopt;
    return trimmed;
}

void MarkdownDetailField::commit(const QString &reportedID, const QString &reported) const
{
    // The text goes on untrimmed: there is no stored text of the other document here to compare it
    // with.
    if (reportedID != documentID) {
        if (onSaveElsewhere && !reportedID.isEmpty())
            onSaveElsewhere(reportedID, reported);
        return;
    }
    if (const std::optional<QString> text = changedText(markdown, reported); text && onSave)
        onSave(*text);
}

} // namespace ostrel
