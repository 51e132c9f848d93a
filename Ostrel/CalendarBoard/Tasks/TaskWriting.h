#pragma once

// AI writing on the task the detail shows: the AI menu's inputs for it, and the change a reviewed
// result makes to the task's title and notes. A change is refused when the detail has moved to
// another task or the text it was made from has changed since; its undo puts back only what the
// change wrote, under the account and outbox generation it was made in. Main thread.

#include "Ostrel/Editor/WritingUndoGuard.h"
#include "Ostrel/Writing/AIActions.h"
#include "Ostrel/Writing/NoteWriting.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QMap>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class TaskWriting {
public:
    // What the change reads and writes of the detail and the page.
    struct Detail {
        // The task whose text the detail shows now.
        std::function<std::optional<QString>()> shownTaskID;
        std::function<QString()> titleField;
        std::function<void(const QString &)> setTitleField;
        std::function<QString()> notes;
        // The shown task is the one being created: no new title is offered or made for it.
        std::function<bool()> creating;
        // Patches "title" and "detail_md" only while each expected value is still the task's;
        // throws WritingChangeError.
        std::function<void(const QString &taskID, const QMap<QString, QString> &fields, const QMap<QString, QString> &expected)> patch;
        // The task's notes were rewritten: the notes field shows them again.
        std::function<void()> notesRewritten;
        std::function<QCoro::Task<QString>(QString action, QString text)> transform;
        std::function<QCoro::Task<QString>(QString taskID)> elaborate;
        AccountScopeProbe probe;
        // The outbox generation read before the last flush of typed notes, until a change uses it.
        std::optional<std::int64_t> generationBeforeFlush;
    };

    // Hands typed notes over (`flush`) before a change is checked against them; a change after
    // an account switch or outbox reset during the flush is refused.
    static QCoro::Task<> flushBeforeChange(std::shared_ptr<Detail> detail, std::function<QCoro::Task<>()> flush);

    // The actions a task offers: the four writing actions on its notes, a new title and an
    // elaboration, over the body "# " + title + two line breaks + notes.
    static AIActionsModel::Inputs inputs(const QString &taskID, std::shared_ptr<Detail> detail);
    // The reviewed result applied; none when nothing was changed.
    // Each for the task the menu was made for, `taskID`.
    static std::optional<WritingUndo> apply(const QString &taskID, const QString &action, const QString &result, const QString &input,
                                            const QString &notesAtMenu, std::shared_ptr<Detail> detail);
    static WritingUndo retitle(const QString &taskID, const QString &proposed, const QString &body, std::shared_ptr<Detail> detail);
    static WritingUndo change(const QString &taskID, std::optional<QString> title, std::optional<QString> notes,
                              std::optional<QString> expectedTitle, std::optional<QString> expectedNotes, std::shared_ptr<Detail> detail);
};

} // namespace ostrel
