#pragma once

// The short phrase a meetings-list row shows while the service works on a recorded meeting:
// which step runs now, or none when the meeting is not in processing.

#include "OstrelKit/Models/MeetingOut.h"

#include <optional>
#include <vector>

namespace ostrel {

std::optional<QString> meetingProcessingLabel(const MeetingStatus &status, const std::vector<StageOut> &stages);

} // namespace ostrel
