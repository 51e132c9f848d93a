/*
 * Turns the enums of capture processing into fixed texts, carries its metrics to and from JSON,
 * and keeps its frame counts. The error classes build their messages from the same texts, so a
 * renamed text also changes what() for the exceptions. Counts are added with saturatingAdd, so a
 * very long run stops at the limit instead of wrapping to a negative number.
 */
#include "audio/OstrelAudioCore/AudioProcessingTypes.h"

#include "audio/OstrelAudioCore/JsonFields.h"

namespace ostrel::audio {

std::string_view audioSourceName(AudioSource source)
{
    return source == AudioSource::microphone ? "microphone" : "system";
}

std::string_view cleanupStateName(AudioCleanupState state)
{
    switch (state) {
    case AudioCleanupState::warmup: return "warmup";
    case AudioCleanupState::processed: return "processed";
    case AudioCleanupState::bypass: return "bypass";
    }
    // Reached only by a value outside the enum; it then reads as not processed.
    return "bypass";
}

std::string_view cleanupFailureName(AudioCleanupFailure failure)
{
    switch (failure) {
    case AudioCleanupFailure::invalidFormat: return "invalidFormat";
    case AudioCleanupFailure::nonFiniteSamples: return "nonFiniteSamples";
    case AudioCleanupFailure::timestampGap: return "timestampGap";
    case AudioCleanupFailure::timestampOverlap: return "timestampOverlap";
    case AudioCleanupFailure::streamChanged: return "streamChanged";
    case AudioCleanupFailure::queueLimit: return "queueLimit";
    case AudioCleanupFailure::missingRender: return "missingRender";
    case AudioCleanupFailure::engineUnavailable: return "engineUnavailable";
    case AudioCleanupFailure::processingFailed: return "processingFailed";
    case AudioCleanupFailure::unsupportedStereo: return "unsupportedStereo";
    }
    return "processingFailed";
}

// The message is built from the parameter because the base class is initialised before the failure
// member.
AudioCleanupError::AudioCleanupError(AudioCleanupFailure f)
    : std::runtime_error("audio cleanup failed: " + std::string(cleanupFailureName(f))), failure(f)
{
}

namespace {
std::string captureErrorName(AudioCaptureErrorKind kind)
{
    switch (kind) {
    case AudioCaptureErrorKind::invalidConfiguration: return "invalidConfiguration";
    case AudioCaptureErrorKind::incompleteCapture: return "incompleteCapture";
    case AudioCaptureErrorKind::incompleteCleanup: return "incompleteCleanup";
    case AudioCaptureErrorKind::unsafeClock: return "unsafeClock";
    }
    return "incompleteCapture";
}
} // namespace

AudioCaptureError::AudioCaptureError(AudioCaptureErrorKind k) : std::runtime_error(captureErrorName(k)), kind(k) {}

// The three sample counts are always written. A mean that was never set is left out, so a reader
// can tell "not measured" from a measured zero.
nlohmann::ordered_json toJson(const AudioProcessingMetrics &m)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["processedSamples"] = m.processedSamples;
    json["warmupSamples"] = m.warmupSamples;
    json["bypassedSamples"] = m.bypassedSamples;
    if (m.microphoneMeanAbsoluteBeforeAEC)
        json["microphoneMeanAbsoluteBeforeAEC"] = json_fields::doubleValue(*m.microphoneMeanAbsoluteBeforeAEC);
    if (m.microphoneMeanAbsoluteAfterAEC)
        json["microphoneMeanAbsoluteAfterAEC"] = json_fields::doubleValue(*m.microphoneMeanAbsoluteAfterAEC);
    if (m.referenceMeanAbsolute)
        json["referenceMeanAbsolute"] = json_fields::doubleValue(*m.referenceMeanAbsolute);
    return json;
}

// Mirrors toJson: the counts are read as required fields and the means as optional ones, so both
// functions must change together when a field is added.
AudioProcessingMetrics processingMetricsFromJson(const nlohmann::json &json)
{
    using namespace json_fields;
    object(json, "processing");
    AudioProcessingMetrics m;
    m.processedSamples = requiredInteger(json, "processedSamples");
    m.warmupSamples = requiredInteger(json, "warmupSamples");
    m.bypassedSamples = requiredInteger(json, "bypassedSamples");
    m.microphoneMeanAbsoluteBeforeAEC = optionalNumber(json, "microphoneMeanAbsoluteBeforeAEC");
    m.microphoneMeanAbsoluteAfterAEC = optionalNumber(json, "microphoneMeanAbsoluteAfterAEC");
    m.referenceMeanAbsolute = optionalNumber(json, "referenceMeanAbsolute");
    return m;
}

// Every frame counts as cleaned and then as either processed or bypassed; unresolved is the part
// of bypassed that was not excused. Starting from zero, 160 processed, 100 excused and 60
// unexcused frames give cleaned 320, processed 160, bypassed 160 and unresolved 60. For processed
// frames, excused has no effect.
void AudioCaptureProgress::record(std::int64_t count, bool processed, bool excused)
{
    cleanedFrames = saturatingAdd(cleanedFrames, count);
    if (processed) {
        processedFrames = saturatingAdd(processedFrames, count);
        return;
    }
    bypassedFrames = saturatingAdd(bypassedFrames, count);
    if (!excused)
        unresolvedFrames = saturatingAdd(unresolvedFrames, count);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t out = 0;
    // Overflow needs two operands of the same sign, so the sign of b alone tells which limit was
    // passed: INT64_MAX - 5 plus 10 gives INT64_MAX.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return out;
}

} // namespace ostrel::audio
