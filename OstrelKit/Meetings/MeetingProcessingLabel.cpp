/*
 * Turns a meeting's raw status, and for a meeting in processing its first running stage, into a
 * localized phrase; other statuses give none.
 */
#include "OstrelKit/Meetings/MeetingProcessingLabel.h"

#include "OstrelKit/Strings/TextLookup.h"

#include <map>

namespace ostrel {

namespace {

// The map compares pointers, not text, so callers must pass string literals, whose addresses stay
// valid for the whole run. The returned reference stays good because map entries do not move on
// later inserts.
const QString &phrase(const char *key)
{
    // Six phrases, each looked up once per run.
    static std::map<const char *, QString> made;
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, Strings::TextLookup::localizedText(key)).first;
    return found->second;
}

} // namespace

std::optional<QString> meetingProcessingLabel(const MeetingStatus &status, const std::vector<StageOut> &stages)
{
    // Exact raw texts: a status in other letter case is not one of these.
    const QString &raw = status.rawValue();
    if (raw == QLatin1String("uploading"))
        return phrase("Uploading audio");
    if (raw == QLatin1String("queued"))
        return phrase("Waiting to transcribe");
    if (raw != QLatin1String("processing"))
        return std::nullopt;
    for (const StageOut &stage : stages) {
        if (stage.state.rawValue() != QLatin1String("running"))
            continue;
        const QString &name = stage.stage.rawValue();
        if (name == QLatin1String("transcribe"))
            return phrase("Preparing transcript");
        if (name == QLatin1String("enhance"))
            return phrase("Writing meeting notes");
        if (name == QLatin1String("write"))
            return phrase("Finalizing meeting");
        // Only the first running stage decides: one with another name ends the search, and the
        // general phrase is used even if a known stage further on is running too.
        break;
    }
    return phrase("Preparing meeting");
}

} // namespace ostrel
