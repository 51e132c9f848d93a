#pragma once

#include "routes/RouteSupport.h"

namespace ostrel::service {

// The meetings of each account (seeded by tests; the client reads and edits them), shared by
// the meeting, personal-notes, follow-up and task families.
const DocumentTable &meetingTable();
// The meeting with every field a meeting answer has (filled once for seeded records).
std::optional<Doc> findMeeting(Store &store, const QString &owner, const QString &id);

} // namespace ostrel::service
