#include "audio/OstrelAudioCore/SpeakerAttributionFile.h"

#include "audio/OstrelAudioCore/JsonFields.h"

namespace ostrel::audio {

namespace {
nlohmann::ordered_json segmentJson(const SpeakerAttributionSegment &s)
{
    return nlohmann::ordered_json{{"start", json_fields::doubleValue(s.start)},
                                  {"end", json_fields::doubleValue(s.end)},
                                  {"source", s.source},
                                  {"platform", s.platform},
                                  {"name", s.name},
                                  {"participant_id", s.participantID},
                                  {"is_self", s.isSelf}};
}

std::vector<SpeakerAttributionSegment> segmentsFromJson(const nlohmann::json *list, std::string_view key)
{
    std::vector<SpeakerAttributionSegment> out;
    if (!list)
        return out;
    if (!list->is_array())
        throw JsonFieldError(std::string(key) + ": not an array");
    for (const auto &item : *list) {
        using namespace json_fields;
        object(item, key);
        out.push_back({requiredNumber(item, "start"), requiredNumber(item, "end"), requiredString(item, "source"),
                       requiredString(item, "platform"), requiredString(item, "participant_id"),
                       requiredString(item, "name"), requiredBoolean(item, "is_self")});
    }
    return out;
}
} // namespace

nlohmann::ordered_json SpeakerAttributionFile::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version;
    json["segments"] = nlohmann::ordered_json::array();
    for (const auto &s : segments)
        json["segments"].push_back(segmentJson(s));
    if (!remoteFallbacks.empty()) {
        json["remote_fallbacks"] = nlohmann::ordered_json::array();
        for (const auto &s : remoteFallbacks)
            json["remote_fallbacks"].push_back(segmentJson(s));
    }
    return json;
}

SpeakerAttributionFile SpeakerAttributionFile::fromJson(const nlohmann::json &json)
{
    json_fields::object(json, "speakerEvidence");
    SpeakerAttributionFile file;
    file.version = json_fields::requiredInteger(json, "version");
    file.segments = segmentsFromJson(&json_fields::required(json, "segments"), "segments");
    file.remoteFallbacks = segmentsFromJson(json_fields::member(json, "remote_fallbacks"), "remote_fallbacks");
    return file;
}

} // namespace ostrel::audio
