/*
 * Keeps one optional diagnostics value behind a mutex, replaced whole and read as a copy.
 */
#include "audio/OstrelAudio/AudioDiagnosticsStore.h"

namespace ostrel::audio {

AudioDiagnosticsStore &AudioDiagnosticsStore::shared()
{
    // Never deleted, so threads still running at process exit can use it.
    static auto *store = new AudioDiagnosticsStore;
    return *store;
}

std::optional<AudioCaptureDiagnostics> AudioDiagnosticsStore::latest() const
{
    std::lock_guard lock(m_lock);
    return m_latest;
}

void AudioDiagnosticsStore::setLatest(AudioCaptureDiagnostics diagnostics)
{
    std::lock_guard lock(m_lock);
    m_latest = std::move(diagnostics);
}

} // namespace ostrel::audio
