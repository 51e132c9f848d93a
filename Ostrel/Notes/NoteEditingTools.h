#pragma once

// What the open note's toolbar asks of the editor (a block, a Markdown insertion, a named
// command), and how an accepted writing result is written into the note and taken back.
// QtCore only; main thread.

#include "Ostrel/Editor/EditorState.h"
#include "Ostrel/Writing/NoteWriting.h"

#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NotesPageModel;

// One block tool of the insert menu: the command name sent to the editor, its title and icon.
using NoteEditorBlockItem = EditorBlockTool;
const std::vector<NoteEditorBlockItem> &noteEditorBlockItems();

class NoteEditingTools : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The signed-in account's scope key (none while signed out) and the outbox generation.
        std::function<std::optional<QString>()> accountScope;
        std::function<std::int64_t()> outboxGeneration;
        // Hands the focused editor's pending typing to the page first.
        std::function<QCoro::Task<>()> flushEditor;
        static Environment live();
    };

    NoteEditingTools(NotesPageModel &model, Environment environment, QObject *parent = nullptr);

    // The last one-shot request for the editor; a new id marks a new one.
    const std::optional<EditorCommand> &editorCommand() const { return m_command; }
    const std::optional<EditorInsert> &editorInsert() const { return m_insert; }
    void insertBlock(const QString &raw);
    void insertMarkdown(const QString &markdown);
    void sendCommand(const QString &name, std::optional<QString> argument = std::nullopt);

    // The open note's AI actions: "continue", "title" when there is text to title (never while
    // the note is being created), then the rewrites.
    QStringList aiActionIDs(const QString &noteID, const QString &body) const;
    // An action chosen inside the editor: "template" asks for the template sheet, any other is
    // handed to the AI menu.
    void handleEditorAIAction(const QString &id);
    const std::optional<QString> &slashAIAction() const { return m_slashAIAction; }
    void consumeSlashAIAction() { m_slashAIAction.reset(); }

    // Writes an accepted result into the open note: "title" replaces the title line, "continue"
    // appends, anything else replaces the body. Throws WritingChangeError, writing nothing.
    WritingUndo applyWritingResult(QString action, QString result, QString noteID, QString before);
    // Throws WritingChangeError when the note moved on since the change.
    void undoWritingChange(const QString &noteID, const QString &action, const QString &after, const QString &before);

Q_SIGNALS:
    void editorRequestChanged();
    void templateSheetRequested();
    void slashAIActionChanged();

private:
    NotesPageModel &m_model;
    Environment m_env;
    std::optional<EditorCommand> m_command;
    std::optional<EditorInsert> m_insert;
    std::optional<QString> m_slashAIAction;
};

} // namespace ostrel
