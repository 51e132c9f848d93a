/*
 * Drains a pipe on a background thread, turns its bytes into audio frames and worker messages, and
 * lets a test wait for a condition over both lists. One mutex guards the lists, and waiters are
 * woken after each packet.
 */
#include "PipeCollector.h"

#include <fcntl.h>
#include <unistd.h>

namespace ostrel::audio::test {

PipeCollector::PipeCollector()
{
    int fds[2];
    // With close-on-exec, a program started later does not inherit the write end, which would hold
    // back end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    m_read = fds[0];
    m_write = fds[1];
    m_thread = std::thread([this] {
        AudioWorkerTransportBuffer transport;
        std::uint8_t buffer[16384];
        for (;;) {
            const auto n = ::read(m_read, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (auto &packet : transport.append(buffer, std::size_t(n))) {
                std::lock_guard lock(m_lock);
                if (packet.kind == AudioWorkerTransportBuffer::Packet::Kind::audio)
                    m_frames.push_back(LiveAudioWire::decodePipePayload(packet.payload));
                else
                    m_messages.push_back(AudioWorkerMessage::fromJson(
                        std::string_view(reinterpret_cast<const char *>(packet.payload.data()), packet.payload.size())));
                m_changed.notify_all();
            }
        }
    });
}

PipeCollector::~PipeCollector()
{
    // The reader blocks in read until end of file, so joining before this close could hang. The
    // read end is closed after the join, when the thread no longer uses it.
    closeWriteEnd();
    m_thread.join();
    ::close(m_read);
}

void PipeCollector::closeWriteEnd()
{
    if (m_write >= 0) {
        ::close(m_write);
        // Makes a second call, such as the destructor's, do nothing.
        m_write = -1;
    }
}

std::vector<AudioWorkerMessage> PipeCollector::messages() const
{
    std::lock_guard lock(m_lock);
    return m_messages;
}

std::vector<LiveAudioFrame> PipeCollector::frames() const
{
    std::lock_guard lock(m_lock);
    return m_frames;
}

bool PipeCollector::waitFor(
    const std::function<bool(const std::vector<AudioWorkerMessage> &, const std::vector<LiveAudioFrame> &)> &done,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_lock);
    // The predicate runs with m_lock held, so it must not call messages() or frames(), which lock
    // it again.
    return m_changed.wait_for(lock, timeout, [&] { return done(m_messages, m_frames); });
}

std::optional<AudioWorkerMessage> PipeCollector::replyTo(const std::string &id, std::chrono::milliseconds timeout) const
{
    std::optional<AudioWorkerMessage> found;
    waitFor(
        [&](const auto &messages, const auto &) {
            for (const auto &m : messages)
                if (m.replyTo == id) {
                    found = m;
                    return true;
                }
            return false;
        },
        timeout);
    return found;
}

} // namespace ostrel::audio::test
