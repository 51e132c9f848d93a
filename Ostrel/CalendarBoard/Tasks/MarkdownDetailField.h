#pragma once

// A task's notes as the detail edits them: what the editor is handed for one task, and the rule
// that decides when a reported text is a change worth saving.

#include "Ostrel/Editor/EditorState.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace ostrel {

class ImageDropProxy;

struct MarkdownDetailField {
    QString markdown;     // the notes as last known
    QString documentID;   // the task id
    bool compactBody = false;
    qint64 contentVersion = 0;
    QStringList aiActionIDs;
    std::function<void(QString)> onAIAction;
    ImageDropProxy *imageDrop = nullptr;
    qint64 focusRequest = 0;
    std::optional<EditorInsert> insertRequest;
    std::optional<EditorCommand> commandRequest;
    QStringList tags;
    std::function<void(QRectF)> onEditTags;
    std::function<void(QString)> onOpenTag;
    std::function<void(QString)> onRemoveTag;
    // A changed notes text of `documentID`.
    std::function<void(QString)> onSave;
    // A report that names another document: the editor finished what was typed there before it
    // moved on. Left unset, such a report is dropped.
    std::function<void(QString documentID, QString markdown)> onSaveElsewhere;

    // The inline editor set up for the notes; its commits go through commit().
    EditorInputs editorInputs() const;
    // The editor's report: trimmed, and saved only when it differs from the notes as stored.
    void commit(const QString &reportedID, const QString &reported) const;
    // Whether a reported text differs from the stored one (compared untrimmed, so notes stored
    // with surrounding white space are saved once, trimmed).
    static std::optional<QString> changedText(const QString &stored, const QString &reported);
};

} // namespace ostrel
