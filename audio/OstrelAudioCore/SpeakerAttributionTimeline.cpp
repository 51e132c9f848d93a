#include "audio/OstrelAudioCore/SpeakerAttributionTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace ostrel::audio {

namespace {

constexpr double kLongestCaptureSeconds = 43200; // 12 hours
constexpr double kSightingGraceSeconds = 10;

// The code points of UTF-8 text; false when it is not valid UTF-8.
bool decodeScalars(const std::string &text, std::vector<char32_t> &out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t scalar = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        out.push_back(scalar);
        i += length;
    }
    return true;
}

// Control and format characters (general categories Cc and Cf).
bool isControlScalar(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD ||
           c == 0x70F || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool isBlankScalar(char32_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool saneText(const std::string &text, std::size_t limit, bool needsNonBlank)
{
    std::vector<char32_t> scalars;
    if (!decodeScalars(text, scalars) || scalars.empty() || scalars.size() > limit)
        return false;
    if (std::any_of(scalars.begin(), scalars.end(), isControlScalar))
        return false;
    return !needsNonBlank || !std::all_of(scalars.begin(), scalars.end(), isBlankScalar);
}

bool knownPlatform(const std::string &platform) { return platform == "zoom" || platform == "teams" || platform == "google_meet"; }

bool saneIdentity(const std::string &platform, const std::string &name, const std::string &participantID)
{
    return knownPlatform(platform) && saneText(name, 160, true) && saneText(participantID, 200, false);
}

bool sameSpeaker(const TimelineSpeaker &a, const TimelineSpeaker &b)
{
    return a.platform == b.platform && a.participantID == b.participantID && a.name == b.name && a.isSelf == b.isSelf;
}

} // namespace

SpeakerAttributionError::SpeakerAttributionError()
    : std::runtime_error("Speaker information could not be verified. Keep this meeting's local audio and try again.")
{
}

bool usableTimelineSpeaker(const TimelineSpeaker &speaker)
{
    return std::isfinite(speaker.hostSeconds) && !speaker.isSelf && saneIdentity(speaker.platform, speaker.name, speaker.participantID);
}

void validateSpeakerEvidence(const SpeakerAttributionFile &file)
{
    if (file.version != 1 || file.segments.size() + file.remoteFallbacks.size() > SpeakerAttributionTimeline::kSegmentLimit)
        throw SpeakerAttributionError();
    for (const auto *list : {&file.segments, &file.remoteFallbacks}) {
        const bool fallbacks = list == &file.remoteFallbacks;
        std::map<std::string, double> lastEnd;
        for (const SpeakerAttributionSegment &s : *list) {
            const bool timesOk = std::isfinite(s.start) && std::isfinite(s.end) && s.start >= 0 && s.start < s.end &&
                                 s.end <= kLongestCaptureSeconds;
            const bool sourceOk = s.source == "system" || s.source == "microphone";
            if (!timesOk || !sourceOk || !saneIdentity(s.platform, s.name, s.participantID) || s.isSelf != (s.source == "microphone"))
                throw SpeakerAttributionError();
            if (fallbacks && (s.source != "system" || s.isSelf))
                throw SpeakerAttributionError();
            if (const auto previous = lastEnd.find(s.source); previous != lastEnd.end() && s.start < previous->second)
                throw SpeakerAttributionError();
            lastEnd[s.source] = s.end;
        }
    }
}

void SpeakerAttributionTimeline::update(History &history, const std::optional<TimelineSpeaker> &candidate, double now, double lead)
{
    if (candidate && history.active && sameSpeaker(*candidate, *history.active)) {
        history.lastSeen = now;
        return;
    }
    if (candidate) {
        double start = candidate->hostSeconds - lead;
        if (!history.events.empty())
            start = std::max(start, history.events.back().start);
        history.events.push_back({start, candidate});
        history.active = candidate;
        history.lastSeen = now;
    } else if (history.active) {
        history.events.push_back({now, std::nullopt});
        history.active.reset();
        history.lastSeen = now;
    } else {
        return;
    }
    if (history.events.size() > kEventLimit)
        history.events.pop_front();
}

void SpeakerAttributionTimeline::close(History &history, double hostSeconds)
{
    if (!history.active)
        return;
    double end = hostSeconds;
    if (!history.events.empty()) {
        const double start = history.events.back().start;
        end = std::max(start, std::min(std::max(start, history.lastSeen) + kSightingGraceSeconds, hostSeconds));
    }
    update(history, std::nullopt, end, 0);
}

void SpeakerAttributionTimeline::record(const TimelineSnapshot &snapshot)
{
    std::lock_guard lock(m_lock);
    if (!std::isfinite(snapshot.hostSeconds) || snapshot.hostSeconds < m_lastObservation)
        return;
    m_lastObservation = snapshot.hostSeconds;
    if (snapshot.status == TimelineSnapshot::Status::other)
        return;
    const auto usable = [](const std::optional<TimelineSpeaker> &s) {
        return s && usableTimelineSpeaker(*s) ? s : std::nullopt;
    };
    update(m_active, usable(snapshot.activeSpeaker), snapshot.hostSeconds, 0.5);
    update(m_fallback, usable(snapshot.fallbackSpeaker), snapshot.hostSeconds, 0);
}

void SpeakerAttributionTimeline::addEpoch(double hostStart, double hostEnd, double audioStart, double audioEnd)
{
    std::lock_guard lock(m_lock);
    if (!std::isfinite(hostStart) || !std::isfinite(hostEnd) || !std::isfinite(audioStart) || !std::isfinite(audioEnd) ||
        hostEnd <= hostStart || audioStart < 0 || audioEnd <= audioStart || m_epochs.size() >= kEpochLimit)
        return;
    if (!m_epochs.empty() && (audioStart < m_epochs.back().audioEnd || hostStart < m_epochs.back().hostEnd))
        return;
    if (hostEnd >= m_lastObservation) {
        close(m_active, hostEnd);
        close(m_fallback, hostEnd);
    }
    m_epochs.push_back({hostStart, hostEnd, audioStart, audioEnd});
}

void SpeakerAttributionTimeline::closeSpeakers(double hostSeconds)
{
    if (!std::isfinite(hostSeconds))
        return;
    std::lock_guard lock(m_lock);
    close(m_active, hostSeconds);
    close(m_fallback, hostSeconds);
}

std::size_t SpeakerAttributionTimeline::epochCount() const
{
    std::lock_guard lock(m_lock);
    return m_epochs.size();
}

std::vector<SpeakerAttributionSegment> SpeakerAttributionTimeline::segments(const History &history, const std::vector<Epoch> &epochs)
{
    std::vector<SpeakerAttributionSegment> out;
    for (const Epoch &epoch : epochs) {
        for (std::size_t i = 0; i < history.events.size(); ++i) {
            const Event &event = history.events[i];
            if (event.start >= epoch.hostEnd)
                break;
            if (!event.speaker)
                continue;
            double end;
            if (i + 1 < history.events.size()) {
                end = history.events[i + 1].start;
            } else {
                const bool stillTalking = history.active && sameSpeaker(*history.active, *event.speaker);
                const double seen = stillTalking ? history.lastSeen : event.start;
                end = std::min(std::max(event.start, seen) + kSightingGraceSeconds, epoch.hostEnd);
            }
            const double from = std::max(epoch.hostStart, event.start);
            const double to = std::min(end, epoch.hostEnd);
            if (to <= from)
                continue;
            const double audioFrom = from + epoch.audioStart - epoch.hostStart;
            const double audioTo = std::min(to + epoch.audioStart - epoch.hostStart, epoch.audioEnd);
            if (audioTo <= audioFrom || audioTo > kLongestCaptureSeconds)
                continue;
            if (out.size() >= kSegmentLimit)
                return out;
            out.push_back({audioFrom, audioTo, "system", event.speaker->platform, event.speaker->participantID, event.speaker->name, false});
        }
    }
    return out;
}

SpeakerAttributionFile SpeakerAttributionTimeline::evidence(std::optional<Epoch> openEpoch)
{
    SpeakerAttributionFile file;
    {
        std::lock_guard lock(m_lock);
        std::vector<Epoch> epochs = m_epochs;
        if (openEpoch && openEpoch->hostStart < openEpoch->hostEnd && openEpoch->audioEnd > openEpoch->audioStart)
            epochs.push_back(*openEpoch);
        file.version = 1;
        file.segments = segments(m_active, epochs);
        file.remoteFallbacks = segments(m_fallback, epochs);
        const std::size_t total = file.segments.size() + file.remoteFallbacks.size();
        if (total > kSegmentLimit) {
            const std::size_t excess = std::min(total - kSegmentLimit, file.remoteFallbacks.size());
            file.remoteFallbacks.erase(file.remoteFallbacks.begin(), file.remoteFallbacks.begin() + std::ptrdiff_t(excess));
        }
    }
    validateSpeakerEvidence(file);
    return file;
}

} // namespace ostrel::audio
