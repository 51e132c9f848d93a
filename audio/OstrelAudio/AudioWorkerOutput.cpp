/*
 * Queues framed packets for a single writer thread and gathers cleaned audio into batches before
 * queuing it. Senders add to m_queue under m_lock; the writer writes with that lock released, so a
 * slow reader holds up the writer and not the senders, who get an exception once the byte limit
 * would be passed. A write failure is permanent. The audio path takes m_batchLock first and m_lock
 * inside it, never the reverse.
 */
#include "audio/OstrelAudio/AudioWorkerOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace ostrel::audio {

AudioWorkerOutput::AudioWorkerOutput(int fd) : m_fd(fd), m_writer([this] { writeLoop(); }) {}

AudioWorkerOutput::~AudioWorkerOutput()
{
    {
        std::lock_guard lock(m_lock);
        // The writer returns only when the queue is empty, so frames already accepted are dealt
        // with before the join ends.
        m_closing = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

void AudioWorkerOutput::send(const std::uint8_t *payload, std::size_t size, bool audio)
{
    auto frame = audioWorkerFrame(payload, size, audio);
    {
        std::lock_guard lock(m_lock);
        // Counts framed bytes, including the frame being written: with 127000 waiting, a frame of
        // 1000 fits and one of 1001 is refused.
        if (m_failed || m_pendingBytes + std::int64_t(frame.size()) > maximumPendingBytes)
            throw AudioWorkerError(AudioWorkerErrorKind::operationFailed);
        m_pendingBytes += std::int64_t(frame.size());
        m_queue.push_back(std::move(frame));
    }
    m_wake.notify_one();
}

void AudioWorkerOutput::sendMessage(const AudioWorkerMessage &message) noexcept
{
    try {
        const std::string json = message.toJson();
        send(reinterpret_cast<const std::uint8_t *>(json.data()), json.size(), false);
    } catch (...) {
        // A message that cannot be encoded or taken is lost; the client's timeouts cover replies.
    }
}

void AudioWorkerOutput::sendNotice(AudioWorkerNotice notice) noexcept
{
    AudioWorkerMessage message;
    message.notice = notice;
    sendMessage(message);
}

void AudioWorkerOutput::writeLoop()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [&] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty())
            return;
        auto frame = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        // After a failure the remaining frames are taken out unwritten, so the queue still empties
        // and drain can return.
        const bool alreadyFailed = m_failed;
        lock.unlock();
        bool ok = !alreadyFailed;
        std::size_t written = 0;
        while (ok && written < frame.size()) {
            const auto n = ::write(m_fd, frame.data() + written, frame.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ok = false;
            else
                written += std::size_t(n);
        }
        lock.lock();
        m_writing = false;
        if (!ok)
            m_failed = true;
        m_pendingBytes -= std::int64_t(frame.size());
        if (m_queue.empty())
            m_drained.notify_all();
    }
}

void AudioWorkerOutput::drain()
{
    std::unique_lock lock(m_lock);
    // An empty queue is not enough: the last frame has left it while its bytes are still being
    // written.
    m_drained.wait(lock, [&] { return m_queue.empty() && !m_writing; });
}

bool AudioWorkerOutput::hasFailed() const
{
    std::lock_guard lock(m_lock);
    return m_failed;
}

std::int16_t AudioWorkerOutput::sampleValue(float sample)
{
    // 0.5 becomes 16384, -1.0 becomes -32768, and 1.0 would be 32768 and is held at 32767. The
    // limits come before the cast because converting an out-of-range double is undefined.
    const double x = double(sample) * 32768.0;
    // A non-finite sample should not reach here (such blocks are bypassed); it becomes silence.
    if (std::isnan(x))
        return 0;
    const double rounded = std::round(x);
    if (rounded >= 32767.0)
        return 32767;
    if (rounded <= -32768.0)
        return -32768;
    return std::int16_t(rounded);
}

void AudioWorkerOutput::appendAudio(const AudioCleanupOutput &block, double capturedAt)
{
    std::lock_guard batch(m_batchLock);
    const auto count = std::int64_t(block.samples.size());
    // The short tail an epoch ends with, after the system sound has run out, is the microphone's
    // last words: it goes out with a silent reference. Dropping it made every stop report speech
    // lost that was in fact captured.
    const bool tail = block.state == AudioCleanupState::bypass &&
                      block.failure == AudioCleanupFailure::missingRender && count <= AudioProcessingFormat::tailSamples;
    if (block.state == AudioCleanupState::bypass && !tail) {
        flushAudioLocked();
        throw AudioWorkerError(AudioWorkerErrorKind::operationFailed);
    }
    if (!tail && (!block.render || block.render->size() != block.samples.size()))
        throw AudioWorkerError(AudioWorkerErrorKind::operationFailed);
    if (m_pcmBatch.empty()) {
        m_batchStart = block.startSample;
        m_batchTime = capturedAt;
    }
    // A sample frame takes four bytes. A batch that began at 1000 and holds 3200 bytes covers 800
    // frames, so the next block must start at 1800; a gap or an overlap throws.
    if (m_batchStart + std::int64_t(m_pcmBatch.size() / 4) != block.startSample)
        throw AudioWorkerError(AudioWorkerErrorKind::operationFailed);
    m_pcmBatch.reserve(m_pcmBatch.size() + 4 * block.samples.size());
    for (std::size_t i = 0; i < block.samples.size(); ++i) {
        // Low byte first, microphone before reference: a value of -2 is 0xFFFE and goes out as FE
        // FF.
        const auto mic = std::uint16_t(sampleValue(block.samples[i]));
        const auto ref = tail ? std::uint16_t(0) : std::uint16_t(sampleValue((*block.render)[i]));
        m_pcmBatch.push_back(std::uint8_t(mic));
        m_pcmBatch.push_back(std::uint8_t(mic >> 8));
        m_pcmBatch.push_back(std::uint8_t(ref));
        m_pcmBatch.push_back(std::uint8_t(ref >> 8));
    }
    // 6400 bytes are 1600 sample frames; blocks are added whole, so a batch can be longer.
    if (m_pcmBatch.size() > 6399)
        flushAudioLocked();
}

void AudioWorkerOutput::flushAudio()
{
    std::lock_guard batch(m_batchLock);
    flushAudioLocked();
}

void AudioWorkerOutput::flushAudioLocked()
{
    if (m_pcmBatch.empty())
        return;
    LiveAudioFrame frame;
    frame.sequence = m_sequence;
    frame.range = {m_batchStart, m_batchStart + std::int64_t(m_pcmBatch.size() / 4)};
    frame.capturedAt = m_batchTime;
    frame.pcm = m_pcmBatch;
    send(LiveAudioWire::encodePipePayload(frame), true);
    // Reached only once send has accepted the frame; if it throws, the batch and its sequence
    // number stay as they were.
    m_pcmBatch.clear();
    ++m_sequence;
}

} // namespace ostrel::audio
