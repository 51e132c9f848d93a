#pragma once

// Which meeting occurrences the user was already nudged about (a meeting is about to start, a
// call was detected), so that no one nudges twice for the same meeting. Kept in the user
// defaults under "nudgedMeetingOccurrences" as "<occurrence>|<start in Unix seconds>", oldest
// first, at most 80.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>

namespace ostrel {

class UserDefaults;

inline constexpr auto kNudgedMeetingOccurrencesKey = "nudgedMeetingOccurrences";
inline constexpr int kMeetingNudgeRecordLimit = 80;
inline constexpr double kMeetingNudgeNearSeconds = 300.0;

QString meetingNudgeKey(const QString &occurrenceID, Date start);
// Whether any nudge (whichever meeting or call) was recorded for a start within five minutes.
bool meetingNudgedNear(Date start, const UserDefaults &defaults);
void recordMeetingNudge(const QString &occurrenceID, Date start, UserDefaults &defaults);

} // namespace ostrel
