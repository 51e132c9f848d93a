#pragma once

// What a running capture session reports while it records: a failure, a silent microphone, lost
// and restored system audio. Each report hops to the main thread and reaches the recording's
// state only for the capture it belongs to. Owned by the recording's state.

#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace ostrel::app {

class AppState;
struct CaptureNeighbours;
class RecordingSession;

// One start's shared flags: a failure during the start, and whether the session was published.
struct CaptureStartBarrier {
    bool failed = false;
    bool active = false;
};

class CaptureSessionWatch {
public:
    CaptureSessionWatch(AppState &state, const CaptureNeighbours &neighbours) : m_state(state), m_n(neighbours) {}
    CaptureSessionWatch(const CaptureSessionWatch &) = delete;
    CaptureSessionWatch &operator=(const CaptureSessionWatch &) = delete;

    void install(RecordingSession &session, Uuid requestID, const QString &jobID, std::shared_ptr<CaptureStartBarrier> barrier);
    // Shows a warning about the capture, and posts `notification` when there is one.
    void warn(const QString &warning, const std::optional<QString> &notification);
    // A warning about the running recording's inputs, which ends with the recording.
    static bool isLiveInputWarning(const QString &warning);

private:
    bool owns(const Uuid &requestID, const QString &jobID) const;
    void captureFailed(std::shared_ptr<CaptureStartBarrier> barrier);
    void micSilent(const QString &warning, const QString &notification);
    // A silent-microphone warning lasts until the microphone is heard: the worker's report is
    // read every second, and a voice within the last second takes the warning and its
    // notification away.
    QCoro::Task<> watchForMicVoice(std::uint64_t generation);
    void openSystemAudioGap();
    void closeSystemAudioGap();

    AppState &m_state;
    const CaptureNeighbours &m_n;
    std::uint64_t m_micWatch = 0;
};

} // namespace ostrel::app
