#pragma once

#include "routes/RouteSupport.h"

namespace ostrel::service {

// The meetings of each account (seeded by tests; the client reads and edits them), shared by
// the meeting, personal-notes, follow-up and task families.
const DocumentTable &meetingTable();
// The meeting with every field a meeting answer has (filled once for seeded records).
std::optional<Doc> findMeeting(Store &store, const QString &owner, const QString &id);
// `meeting` (read earlier) with those fields filled, saved when any was missing.
Doc loadMeeting(Store &store, const QString &owner, const QString &id, Doc meeting);
// Sets the meeting "processing" with the session's live words as its transcript, and saves it.
void startMeetingProcessing(Store &store, const QString &owner, const QString &sessionID, Doc &meeting);
// The meeting as it stands now: processing finishes after a delay, and a live session whose
// relay heard nothing new for a while is processed from what it heard.
Doc advanceMeetingProcessing(Store &store, const QString &owner, Doc meeting);

} // namespace ostrel::service
