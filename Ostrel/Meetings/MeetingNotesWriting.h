#pragma once

// The AI writing menu of a meeting's notes: it works on the summary when the meeting has one,
// else on the person's own notes. A result is written only over the text it was made from, and
// its undo only over the result, for the same account and outbox generation.

#include "Ostrel/Editor/WritingUndoGuard.h"
#include "Ostrel/Writing/AIActions.h"
#include "OstrelKit/Models/MeetingContent.h"

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

// What the detail shows now; the menu's inputs share it.
struct MeetingNotesWritingDetail {
    std::function<std::optional<QString>()> shownMeetingID;
    // The document's text with pending typing handed in.
    std::function<QString(bool summary)> currentText;
    // Keeps the text as that document and has the editors take it; false when it could not.
    std::function<bool(bool summary, const QString &text)> rewrite;
    AccountScopeProbe probe;
};

AIActionsModel::Inputs meetingNotesWritingInputs(const MeetingContent &content, bool hasSummary,
                                                 std::shared_ptr<MeetingNotesWritingDetail> detail);

} // namespace ostrel
