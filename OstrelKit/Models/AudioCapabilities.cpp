#include "OstrelKit/Models/AudioCapabilities.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

AudioCapabilities AudioCapabilities::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AudioCapabilities r;
    readField(node["account_email"], r.accountEmail);
    readField(node["capture_context_version"], r.captureContextVersion);
    readField(node["live_transcription_version"], r.liveTranscriptionVersion);
    readField(node["meeting_title_version"], r.meetingTitleVersion);
    readField(node["version"], r.version);
    return r;
}

} // namespace ostrel
