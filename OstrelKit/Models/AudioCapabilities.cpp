#include "OstrelKit/Models/AudioCapabilities.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

AudioCapabilities AudioCapabilities::decode(const JsonNode &node)
{
    AudioCapabilities r;
    wire::readObject(node,
                     wire::field("account_email", r.accountEmail),
                     wire::field("capture_context_version", r.captureContextVersion),
                     wire::field("live_transcription_version", r.liveTranscriptionVersion),
                     wire::field("meeting_title_version", r.meetingTitleVersion),
                     wire::field("version", r.version));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(AudioCapabilities)

} // namespace ostrel
