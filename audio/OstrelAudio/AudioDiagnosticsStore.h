#pragma once

#include "audio/OstrelAudioCore/AudioCaptureDiagnostics.h"

#include <mutex>
#include <optional>

namespace ostrel::audio {

// The latest capture diagnostics of this process, for the export. Written by the worker client's
// reading thread, so it locks instead of hopping to the main thread.
class AudioDiagnosticsStore {
public:
    static AudioDiagnosticsStore &shared();
    std::optional<AudioCaptureDiagnostics> latest() const;
    void setLatest(AudioCaptureDiagnostics diagnostics);

private:
    mutable std::mutex m_lock;
    std::optional<AudioCaptureDiagnostics> m_latest;
};

} // namespace ostrel::audio
