#include "audio/OstrelAudioCore/AudioCaptureDiagnostics.h"

#include "audio/OstrelAudioCore/JsonFields.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>

namespace ostrel::audio {

namespace {
using ojson = nlohmann::ordered_json;
using Diag = AudioCaptureDiagnostics;

constexpr double kUnixToReference = 978307200.0;
constexpr std::array kStatusNames = {"idle", "starting", "capturing", "paused", "stopped", "failed"};
constexpr std::array kFailureNames = {
    "microphonePacketFailed", "systemPacketFailed",         "missingSystemAudio",       "incompleteReference",
    "audioProcessingFailed",  "microphoneStoppedDelivering", "audioRouteRecoveryFailed", "audioResumeFailed",
    "captureStartFailed",     "finalizationFailed",          "diagnosticsWriteFailed",   "workerExited",
    "otherCaptureFailure"};
constexpr std::array kSpeakerStatuses = {"observed",          "noActiveSpeaker",   "accessibilityUnavailable",
                                         "noMeeting",         "ambiguousMeeting",  "ambiguousSpeaker",
                                         "unsupportedLayout", "stale",             "budgetExceeded",
                                         "unavailable"};

// How a document writes its dates: seconds since 2001 on the pipe, ISO-8601 in the export.
using DateWriter = ojson (*)(double);
ojson pipeDate(double date) { return json_fields::doubleValue(date); }
ojson isoDate(double date)
{
    if (!std::isfinite(date))
        throw JsonFieldError("a date is not finite");
    const auto seconds = std::time_t(std::floor(date + kUnixToReference));
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string(buffer);
}

ojson formatJson(const Diag::NativeFormat &f)
{
    return ojson{{"sampleRate", json_fields::doubleValue(f.sampleRate)}, {"channels", f.channels}};
}

ojson sourceJson(const Diag::Source &s, DateWriter date)
{
    ojson json = ojson::object();
    if (s.nativeFormat)
        json["nativeFormat"] = formatJson(*s.nativeFormat);
    json["packets"] = s.packets;
    json["frames"] = s.frames;
    json["formatChanges"] = s.formatChanges;
    json["peak"] = json_fields::floatValue(s.peak);
    json["maximumPeak"] = json_fields::floatValue(s.maximumPeak);
    if (s.firstPacketAt)
        json["firstPacketAt"] = date(*s.firstPacketAt);
    if (s.lastPacketAt)
        json["lastPacketAt"] = date(*s.lastPacketAt);
    return json;
}

ojson recordJson(const Diag &d, DateWriter date)
{
    ojson json = ojson::object();
    json["schemaVersion"] = d.schemaVersion;
    json["processingSampleRate"] = d.processingSampleRate;
    json["processingChannels"] = d.processingChannels;
    json["processingConfiguration"] = d.processingConfiguration;
    json["processIsolated"] = d.processIsolated;
    json["status"] = diagnosticsStatusName(d.status);
    json["updatedAt"] = date(d.updatedAt);
    ojson hardware = ojson::object();
    hardware["inputDeviceCount"] = d.hardware.inputDeviceCount;
    hardware["outputDeviceCount"] = d.hardware.outputDeviceCount;
    if (d.hardware.defaultInputName)
        hardware["defaultInputName"] = *d.hardware.defaultInputName;
    if (d.hardware.defaultOutputName)
        hardware["defaultOutputName"] = *d.hardware.defaultOutputName;
    if (d.hardware.defaultInputFormat)
        hardware["defaultInputFormat"] = formatJson(*d.hardware.defaultInputFormat);
    if (d.hardware.defaultOutputFormat)
        hardware["defaultOutputFormat"] = formatJson(*d.hardware.defaultOutputFormat);
    json["hardware"] = std::move(hardware);
    json["microphone"] = sourceJson(d.microphone, date);
    json["system"] = sourceJson(d.system, date);
    json["processing"] = toJson(d.processing);
    json["queue"] = ojson{{"queuedSeconds", json_fields::doubleValue(d.queue.queuedSeconds)},
                          {"maximumQueuedSeconds", json_fields::doubleValue(d.queue.maximumQueuedSeconds)},
                          {"rejectedPackets", d.queue.rejectedPackets},
                          {"ignoredLatePackets", d.queue.ignoredLatePackets}};
    json["routeChanges"] = d.routeChanges;
    json["cleanupHeld"] = d.cleanupHeld;
    ojson failures = ojson::array();
    for (const auto &f : d.failures)
        failures.push_back(ojson{{"failure", diagnosticsFailureName(f.failure)}, {"count", f.count}});
    json["failures"] = std::move(failures);
    if (d.speakerNamesStatus)
        json["speakerNamesStatus"] = *d.speakerNamesStatus;
    return json;
}

std::optional<Diag::NativeFormat> optionalFormat(const nlohmann::json &json, std::string_view key)
{
    const auto *value = json_fields::member(json, key);
    if (!value)
        return std::nullopt;
    json_fields::object(*value, key);
    return Diag::NativeFormat{json_fields::requiredNumber(*value, "sampleRate"),
                              json_fields::requiredInteger(*value, "channels")};
}

Diag::Source sourceFromJson(const nlohmann::json &json, std::string_view key)
{
    using namespace json_fields;
    object(json, key);
    Diag::Source s;
    s.nativeFormat = optionalFormat(json, "nativeFormat");
    s.packets = requiredInteger(json, "packets");
    s.frames = requiredInteger(json, "frames");
    s.formatChanges = requiredInteger(json, "formatChanges");
    s.peak = requiredFloat(json, "peak");
    s.maximumPeak = requiredFloat(json, "maximumPeak");
    s.firstPacketAt = optionalNumber(json, "firstPacketAt");
    s.lastPacketAt = optionalNumber(json, "lastPacketAt");
    return s;
}

template <std::size_t N>
int indexOf(const std::array<const char *, N> &names, std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return int(i);
    return -1;
}

// Decodes one UTF-8 scalar at `i`; invalid bytes count as one replacement scalar.
char32_t nextScalar(std::string_view s, std::size_t &i)
{
    const auto b = std::uint8_t(s[i]);
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto cont = std::uint8_t(s[i + k]);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = c << 6 | (cont & 0x3F);
    }
    i += length;
    return c;
}

// Unicode general categories Cc and Cf (the format characters that occur in practice).
bool isControlOrFormat(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x180E ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD ||
           (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
} // namespace

double referenceDateNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - kUnixToReference;
}

std::string_view diagnosticsStatusName(Diag::Status status) { return kStatusNames[std::size_t(status)]; }
std::string_view diagnosticsFailureName(Diag::Failure failure) { return kFailureNames[std::size_t(failure)]; }

Diag::Failure diagnosticsFailureFromText(std::string_view text)
{
    const int i = indexOf(kFailureNames, text);
    return i < 0 ? Diag::Failure::otherCaptureFailure : Diag::Failure(i);
}

std::string cleanDeviceName(std::string_view name)
{
    std::string out;
    int kept = 0;
    for (std::size_t i = 0; i < name.size() && kept < 80;) {
        const char32_t c = nextScalar(name, i);
        if (isControlOrFormat(c))
            continue;
        appendUtf8(out, c);
        ++kept;
    }
    return out;
}

void Diag::recordFailure(Failure failure)
{
    auto it = std::find_if(failures.begin(), failures.end(), [&](const auto &f) { return f.failure == failure; });
    if (it != failures.end())
        it->count = saturatingAdd(it->count, 1);
    else
        failures.push_back({failure, 1});
    std::sort(failures.begin(), failures.end(), [](const auto &a, const auto &b) {
        return diagnosticsFailureName(a.failure) < diagnosticsFailureName(b.failure);
    });
}

void Diag::recordPacket(Source &source, std::optional<NativeFormat> format, std::int64_t frames, float peak, double at)
{
    if (format && !(std::isfinite(format->sampleRate) && format->sampleRate > 0 && format->channels >= 1 &&
                    format->channels <= 256))
        format.reset();
    if (source.nativeFormat && (!format || *format != *source.nativeFormat))
        source.formatChanges = saturatingAdd(source.formatChanges, 1);
    source.nativeFormat = format;
    source.packets = saturatingAdd(source.packets, 1);
    source.frames = saturatingAdd(source.frames, std::max<std::int64_t>(0, frames));
    source.peak = std::isfinite(peak) && peak >= 0 ? peak : 0.0f;
    source.maximumPeak = std::max(source.maximumPeak, source.peak);
    if (!source.firstPacketAt)
        source.firstPacketAt = at;
    source.lastPacketAt = at;
}

nlohmann::ordered_json Diag::toJson() const { return recordJson(*this, pipeDate); }

std::string Diag::exportJSON() const
{
    // nlohmann's plain json keeps keys sorted, which is the export's order.
    const nlohmann::json sorted = recordJson(*this, isoDate);
    return sorted.dump(2);
}

Diag Diag::fromJson(const nlohmann::json &json)
{
    using namespace json_fields;
    object(json, "diagnostics");
    Diag d;
    d.schemaVersion = requiredInteger(json, "schemaVersion");
    if (d.schemaVersion != 1)
        throw DiagnosticsConfigurationError();
    d.processingSampleRate = requiredInteger(json, "processingSampleRate");
    if (d.processingSampleRate != captureProcessingSampleRate)
        throw DiagnosticsConfigurationError();
    d.processingChannels = requiredInteger(json, "processingChannels");
    if (d.processingChannels != 1)
        throw DiagnosticsConfigurationError();
    d.processingConfiguration = requiredString(json, "processingConfiguration");
    if (d.processingConfiguration != captureProcessingConfiguration)
        throw DiagnosticsConfigurationError();

    d.processIsolated = requiredBoolean(json, "processIsolated");
    const int status = indexOf(kStatusNames, requiredString(json, "status"));
    if (status < 0)
        throw JsonFieldError("status: unknown value");
    d.status = Status(status);
    if (auto speaker = optionalString(json, "speakerNamesStatus")) {
        if (indexOf(kSpeakerStatuses, *speaker) < 0)
            throw JsonFieldError("speakerNamesStatus: unknown value");
        d.speakerNamesStatus = std::move(speaker);
    }
    d.updatedAt = requiredNumber(json, "updatedAt");

    const auto &hardware = object(required(json, "hardware"), "hardware");
    d.hardware.inputDeviceCount = std::clamp<std::int64_t>(requiredInteger(hardware, "inputDeviceCount"), 0, 512);
    d.hardware.outputDeviceCount = std::clamp<std::int64_t>(requiredInteger(hardware, "outputDeviceCount"), 0, 512);
    if (auto name = optionalString(hardware, "defaultInputName"))
        d.hardware.defaultInputName = cleanDeviceName(*name);
    if (auto name = optionalString(hardware, "defaultOutputName"))
        d.hardware.defaultOutputName = cleanDeviceName(*name);
    d.hardware.defaultInputFormat = optionalFormat(hardware, "defaultInputFormat");
    d.hardware.defaultOutputFormat = optionalFormat(hardware, "defaultOutputFormat");

    d.microphone = sourceFromJson(required(json, "microphone"), "microphone");
    d.system = sourceFromJson(required(json, "system"), "system");
    d.processing = processingMetricsFromJson(required(json, "processing"));
    const auto &queue = object(required(json, "queue"), "queue");
    d.queue = {requiredNumber(queue, "queuedSeconds"), requiredNumber(queue, "maximumQueuedSeconds"),
               requiredInteger(queue, "rejectedPackets"), requiredInteger(queue, "ignoredLatePackets")};
    d.routeChanges = requiredInteger(json, "routeChanges");
    d.cleanupHeld = requiredBoolean(json, "cleanupHeld");

    const auto &failures = required(json, "failures");
    if (!failures.is_array())
        throw JsonFieldError("failures: not an array");
    std::array<std::optional<std::int64_t>, failureKinds> sums;
    for (const auto &entry : failures) {
        object(entry, "failures[]");
        const int kind = indexOf(kFailureNames, requiredString(entry, "failure"));
        if (kind < 0)
            throw JsonFieldError("failure: unknown value");
        const std::int64_t count = requiredInteger(entry, "count");
        sums[std::size_t(kind)] = saturatingAdd(sums[std::size_t(kind)].value_or(0), std::max<std::int64_t>(0, count));
    }
    for (int kind = 0; kind < failureKinds; ++kind)
        if (sums[std::size_t(kind)])
            d.failures.push_back({Failure(kind), *sums[std::size_t(kind)]});
    return d;
}

} // namespace ostrel::audio
