#pragma once

// Reads the worker side's frames from a pipe on a thread of its own and keeps them for the test.

#include "audio/OstrelAudioCore/AudioWorkerProtocol.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel::audio::test {

class PipeCollector {
public:
    PipeCollector();
    ~PipeCollector();
    int writeFd() const { return m_write; }
    void closeWriteEnd();

    std::vector<AudioWorkerMessage> messages() const;
    std::vector<LiveAudioFrame> frames() const;
    // Waits up to `timeout` until `done` holds over the messages and frames seen.
    bool waitFor(const std::function<bool(const std::vector<AudioWorkerMessage> &, const std::vector<LiveAudioFrame> &)> &done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    std::optional<AudioWorkerMessage> replyTo(const std::string &id, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    int m_read = -1;
    int m_write = -1;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<AudioWorkerMessage> m_messages;
    std::vector<LiveAudioFrame> m_frames;
    std::thread m_thread;
};

} // namespace ostrel::audio::test
