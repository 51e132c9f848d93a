#pragma once

// The worker's standard output: frames written in order by one writer thread, at most 128000
// bytes waiting, and cleaned audio gathered into frames of 1600 or more sample frames.

#include "audio/OstrelAudioCore/AudioWorkerProtocol.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel::audio {

class AudioWorkerOutput {
public:
    static constexpr std::int64_t maximumPendingBytes = 128000;

    explicit AudioWorkerOutput(int fd);
    ~AudioWorkerOutput();
    AudioWorkerOutput(const AudioWorkerOutput &) = delete;
    AudioWorkerOutput &operator=(const AudioWorkerOutput &) = delete;

    // Frames the payload and queues it; throws invalidMessage (too large) or operationFailed (the
    // output failed or would pass its limit). Returns before the bytes are written.
    void send(const std::uint8_t *payload, std::size_t size, bool audio);
    void send(const std::vector<std::uint8_t> &payload, bool audio) { send(payload.data(), payload.size(), audio); }
    // Encodes and sends; a message that cannot be encoded or taken is dropped.
    void sendMessage(const AudioWorkerMessage &message) noexcept;
    void sendNotice(AudioWorkerNotice notice) noexcept;

    // The audio path: one block at a time from the recorder's processing thread.
    void appendAudio(const AudioCleanupOutput &block, double capturedAt);
    void flushAudio();

    // Returns once every accepted frame has been written (or the output failed).
    void drain();
    bool hasFailed() const;

    static std::int16_t sampleValue(float sample);

private:
    void writeLoop();

    const int m_fd;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::int64_t m_pendingBytes = 0;
    bool m_failed = false;
    bool m_writing = false;
    bool m_closing = false;
    std::thread m_writer;

    void flushAudioLocked();

    // Audio batch: the audio path's, with a lock of its own so that a flush at pause or stop can
    // never interleave with a late block (frames then leave in sequence order).
    std::mutex m_batchLock;
    std::uint64_t m_sequence = 0;
    std::vector<std::uint8_t> m_pcmBatch;
    std::int64_t m_batchStart = 0;
    double m_batchTime = 0;
};

} // namespace ostrel::audio
