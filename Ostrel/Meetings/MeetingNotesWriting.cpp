/*
 * Builds the apply and undo callbacks that put an AI writing result into one document of a
 * meeting's notes. Applying checks that the meeting and its text are still those the result came
 * from, writes the result, and returns an undo bound to the account scope and outbox generation
 * read right after the write. Both directions use the same check-then-write pair and report
 * refusal by throwing WritingChangeError.
 */
#include "Ostrel/Meetings/MeetingNotesWriting.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/NoteWriting.h"
#include "OstrelKit/Support/AIWritingAction.h"

namespace ostrel {

namespace {

// Throws unless the detail still shows `meetingID` and its document reads `expected`.
void requireUnchanged(const MeetingNotesWritingDetail &detail, const QString &meetingID, bool summary, const QString &expected)
{
    const std::optional<QString> shown = detail.shownMeetingID ? detail.shownMeetingID() : std::nullopt;
    if (!shown || *shown != meetingID)
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    // Asking for the text also hands in pending typing, so words typed while the result was being
    // made count as a change and stop the write.
    if (!detail.currentText || detail.currentText(summary) != expected)
        throw WritingChangeError(WritingChangeError::Kind::changed);
}

void write(const MeetingNotesWritingDetail &detail, bool summary, const QString &text)
{
    if (!detail.rewrite || !detail.rewrite(summary, text))
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
}

} // namespace

AIActionsModel::Inputs meetingNotesWritingInputs(const MeetingContent &content, bool hasSummary, std::shared_ptr<MeetingNotesWritingDetail> detail)
{
    AIActionsModel::Inputs inputs;
    inputs.noteBody = hasSummary ? content.notes : content.personalNotes;
    inputs.actionIDs = AIWritingActions::allRawValues();
    inputs.feedbackKey = QStringLiteral("meeting:") + content.id;
    const QString meetingID = content.id;
    inputs.onApply = [detail, meetingID, hasSummary](QString, QString result, QString input) -> std::optional<WritingUndo> {
        requireUnchanged(*detail, meetingID, hasSummary, input);
        write(*detail, hasSummary, result);
        const std::optional<QString> scope = detail->probe.accountScope ? detail->probe.accountScope() : std::nullopt;
        const std::int64_t generation = detail->probe.outboxGeneration ? detail->probe.outboxGeneration() : 0;
        WritingUndo undo;
        undo.restore = [detail, meetingID, hasSummary, result, input, scope, generation]() -> QCoro::Task<> {
            // The undo mirrors the apply with the texts swapped: it expects the result and writes
            // back the input. After "abc" became "abcd", it runs only while the document reads
            // "abcd"; one more typed letter makes it throw.
            std::function<QCoro::Task<>()> body = [detail, meetingID, hasSummary, result, input]() -> QCoro::Task<> {
                requireUnchanged(*detail, meetingID, hasSummary, result);
                write(*detail, hasSummary, input);
                co_return;
            };
            co_await runIfAccountScopeUnchanged(scope, generation, body, detail->probe);
        };
        return undo;
    };
    return inputs;
}

} // namespace ostrel
