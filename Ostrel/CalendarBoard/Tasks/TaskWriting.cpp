/*
 * Turns a task's title and notes into the inputs of a menu of writing actions, and writes an
 * accepted result back to the task. What was on show when the menu was made travels with each
 * action as the expected old value, so a result reaches the task only while the detail still shows
 * that task and, where the title matters, that title. Retitling, rewriting and elaborating all end
 * in one shared change step, which patches the task, updates the open detail and hands back an
 * undo. The shared Detail carries the state between these steps, including the outbox generation
 * noted before a flush, which has to run before the change it guards.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskWriting.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Design/SmallViews.h"

#include <utility>

namespace ostrel {

namespace {

const QString kTitle = QStringLiteral("title");
const QString kNotes = QStringLiteral("detail_md");

QString trimmedText(const QString &text)
{
    return text.trimmed();
}

// Notes of nothing but empty list items give no title to work from, and a task being created is
// not retitled; the title field offers "Retitle" by the same rule.
bool canRetitle(const QString &notes, const TaskWriting::Detail &detail)
{
    return retitleText(notes, detail.creating && detail.creating(), false);
}

} // namespace

AIActionsModel::Inputs TaskWriting::inputs(const QString &taskID, std::shared_ptr<Detail> detail)
{
    AIActionsModel::Inputs inputs;
    const QString notes = detail->notes();
    // Title "Buy paint" with notes "Two tins" gives "# Buy paint", an empty line, then "Two tins";
    // the title is later read back from that first line to detect an edit made meanwhile.
    inputs.noteBody = QStringLiteral("# ") + detail->titleField() + QStringLiteral("\n\n") + notes;
    // The writing actions need notes and work on them alone; a title needs notes with content and
    // a task that is not being created; an elaboration is always offered.
    QStringList offered;
    if (!notes.trimmed().isEmpty())
        offered << QStringLiteral("organize") << QStringLiteral("cleanup") << QStringLiteral("concise") << QStringLiteral("summarize");
    if (canRetitle(notes, *detail))
        offered << QStringLiteral("title");
    offered << QStringLiteral("elaborate");
    inputs.actionIDs = offered;
    if (!notes.isEmpty()) {
        for (const char *action : {"organize", "cleanup", "concise", "summarize"})
            inputs.inputOverrides.insert(QString::fromLatin1(action), notes);
    }
    inputs.feedbackKey = QStringLiteral("task:") + taskID;
    inputs.separatesRetitleOnly = true;
    inputs.commandHelp = false;
    // Both strings are taken by value so that they live in the coroutine's frame across the wait;
    // references could dangle by then.
    inputs.runTransform = [taskID, detail](QString action, QString input) -> QCoro::Task<QString> {
        if (action == QLatin1String("elaborate"))
            co_return co_await detail->elaborate(taskID);
        co_return co_await detail->transform(action, input);
    };
    inputs.onRetitle = [taskID, detail](QString title, QString body) { return retitle(taskID, title, body, detail); };
    // The notes are captured as they stood when the menu was made, since an elaboration's input
    // holds the title as well and cannot serve as the old notes.
    inputs.onApply = [taskID, detail, notes](QString action, QString text, QString input) {
        return apply(taskID, action, text, input, notes, detail);
    };
    return inputs;
}

WritingUndo TaskWriting::retitle(const QString &taskID, const QString &proposed, const QString &body, std::shared_ptr<Detail> detail)
{
    // Asked again here because the notes may have been emptied, or creation begun, since the menu
    // offered the title.
    if (!canRetitle(detail->notes(), *detail))
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    const QString title = validatedWritingTitle(proposed);
    return change(taskID, title, std::nullopt, noteBodyFirstLineTitle(body), std::nullopt, std::move(detail));
}

std::optional<WritingUndo> TaskWriting::apply(const QString &taskID, const QString &action, const QString &result, const QString &input,
                                              const QString &notesAtMenu, std::shared_ptr<Detail> detail)
{
    // These actions rewrite the notes alone, so their input is the old notes text and no title is
    // expected.
    if (action != QLatin1String("elaborate"))
        return change(taskID, std::nullopt, result, std::nullopt, input, std::move(detail));
    // "# Paint fence", an empty line and "Buy primer" become the title "Paint fence" and the notes
    // "Buy primer"; without a leading "# " the whole result is notes and the title stays.
    QStringList lines = trimmedText(result).split(QLatin1Char('\n'));
    std::optional<QString> title;
    if (!lines.isEmpty() && lines.front().startsWith(QStringLiteral("# "))) {
        title = validatedWritingTitle(lines.front().mid(2));
        lines.removeFirst();
    }
    const QString rest = trimmedText(lines.join(QLatin1Char('\n')));
    const std::optional<QString> notes = rest.isEmpty() ? std::nullopt : std::optional(rest);
    if (!title && !notes)
        return std::nullopt;
    return change(taskID, title, notes, noteBodyFirstLineTitle(input), notesAtMenu, std::move(detail));
}

QCoro::Task<> TaskWriting::flushBeforeChange(std::shared_ptr<Detail> detail, std::function<QCoro::Task<>()> flush)
{
    // Noted before the flush starts, so that a generation moved while it waits shows up in the
    // change that follows.
    detail->generationBeforeFlush = detail->probe.outboxGeneration ? detail->probe.outboxGeneration() : 0;
    if (flush)
        co_await flush();
}

WritingUndo TaskWriting::change(const QString &taskID, std::optional<QString> title, std::optional<QString> notes,
                                std::optional<QString> expectedTitle, std::optional<QString> expectedNotes,
                                std::shared_ptr<Detail> detail)
{
    // The account or the outbox changed while typed notes were handed over.
    const std::optional<std::int64_t> before = std::exchange(detail->generationBeforeFlush, std::nullopt);
    // The exchange above has cleared the noted value, so one flush guards one change; a change
    // without a flush skips this test.
    if (before && detail->probe.outboxGeneration && detail->probe.outboxGeneration() != *before)
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    // The detail has moved on to another task since the menu was made.
    if (detail->shownTaskID() != taskID)
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    if (expectedTitle && *expectedTitle != detail->titleField())
        throw WritingChangeError(WritingChangeError::Kind::changed);
    QMap<QString, QString> fields, undo, written;
    if (title) {
        fields[kTitle] = *title;
        undo[kTitle] = expectedTitle.value_or(detail->titleField());
        written[kTitle] = *title;
    }
    if (notes) {
        fields[kNotes] = *notes;
        // Expected notes are not compared here: they go to the patch as the old value, and to the
        // undo as the text to restore.
        undo[kNotes] = expectedNotes.value_or(detail->notes());
        written[kNotes] = *notes;
    }
    detail->patch(taskID, fields, undo);
    // The shown task is checked again after the patch, so that another task's title field is never
    // overwritten.
    if (detail->shownTaskID() != taskID)
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    // A field that no longer holds the old title is left as it is.
    if (title && detail->titleField() == undo[kTitle])
        detail->setTitleField(*title);
    if (notes && detail->notesRewritten)
        detail->notesRewritten();

    // Read after the patch, so the undo is measured against the state this change left behind.
    const std::optional<QString> scope = detail->probe.accountScope ? detail->probe.accountScope() : std::nullopt;
    const std::int64_t generation = detail->probe.outboxGeneration ? detail->probe.outboxGeneration() : 0;
    const QString id = taskID;
    WritingUndo result;
    result.restore = [detail, id, written, undo, scope, generation]() -> QCoro::Task<> {
        auto body = [detail, id, written, undo]() -> QCoro::Task<> {
            if (detail->shownTaskID() != id)
                throw WritingChangeError(WritingChangeError::Kind::unavailable);
            // A title edited after the change is not overwritten.
            if (written.contains(kTitle) && detail->titleField() != written[kTitle])
                throw WritingChangeError(WritingChangeError::Kind::changed);
            // The same patch with the maps swapped: the old values are written and the new ones
            // are what they replace.
            detail->patch(id, undo, written);
            // The old values are already handed over, so a detail that moved on is no failure
            // here; only its fields are left alone.
            if (detail->shownTaskID() != id)
                co_return;
            if (undo.contains(kTitle) && detail->titleField() == written[kTitle])
                detail->setTitleField(undo[kTitle]);
            if (undo.contains(kNotes) && detail->notesRewritten)
                detail->notesRewritten();
            co_return;
        };
        // A coroutine lambda's captures live in the lambda object, not in its frame, so this copy
        // must last until the wait below ends.
        const std::function<QCoro::Task<>()> guarded = body;
        co_await runIfAccountScopeUnchanged(scope, generation, guarded, detail->probe);
    };
    return result;
}

} // namespace ostrel
