/*
 * Runs file writes on one background thread with at most one request waiting. write() fills
 * m_pending and wakes run(), which takes the request out and works with m_mutex released.
 * m_running marks the store as busy meanwhile, and writeNow() claims the same flag to store from
 * its caller's thread. m_wake signals work or shutdown to the thread; m_idle tells blocked callers
 * that a store is over.
 */
#include "OstrelKit/Base/LatestFileWriter.h"

#include <utility>

namespace ostrel {

LatestFileWriter::LatestFileWriter(QString path, mode_t mode, WriteDurability durability, Failed failed)
    : LatestFileWriter(
          [path = std::move(path), mode, durability](const QByteArray &bytes) { writeFileAtomically(path, bytes, mode, durability); },
          [failed = std::move(failed)](std::uint64_t, const std::exception *error) {
              if (error && failed)
                  failed(*error);
          })
{
}

LatestFileWriter::LatestFileWriter(Store store, Settled settled) : m_store(std::move(store)), m_settled(std::move(settled)) {}

LatestFileWriter::~LatestFileWriter()
{
    {
        std::unique_lock lock(m_mutex);
        // Draining comes before m_stopping is set, so run() then wakes with nothing pending and
        // returns.
        m_idle.wait(lock, [this] { return !m_running && !m_pending; });
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::uint64_t LatestFileWriter::write(Maker maker)
{
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        // If generation 1 is running when 2 and 3 are asked, 3 replaces 2 here: the store sees 1
        // and 3, and 2 is never settled.
        m_pending = std::move(maker);
        generation = m_pendingGeneration = ++m_asked;
        // Started on the first write: a store that never writes holds no thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
    return generation;
}

std::uint64_t LatestFileWriter::writeNow(const QByteArray &bytes)
{
    std::uint64_t generation = 0;
    {
        std::unique_lock lock(m_mutex);
        m_pending = nullptr;
        generation = ++m_asked;
        m_idle.wait(lock, [this] { return !m_running; });
        // Held as running: the writer's thread starts nothing meanwhile.
        m_running = true;
    }
    const auto done = [this] {
        {
            const std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_idle.notify_all();
        m_wake.notify_all();
    };
    try {
        m_store(bytes);
    } catch (...) {
        // If a failed store left m_running set, the thread and later finish() or drop() calls
        // would wait forever.
        done();
        throw;
    }
    done();
    return generation;
}

std::uint64_t LatestFileWriter::asked() const
{
    const std::lock_guard lock(m_mutex);
    return m_asked;
}

void LatestFileWriter::finish()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running && !m_pending; });
}

void LatestFileWriter::drop()
{
    std::unique_lock lock(m_mutex);
    m_pending = nullptr;
    m_idle.wait(lock, [this] { return !m_running; });
}

void LatestFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || (m_pending && !m_running); });
        if (!m_pending)
            return;
        // The waits test m_pending for emptiness, and exchange guarantees it; a plain move would
        // leave its state unspecified.
        Maker maker = std::exchange(m_pending, nullptr);
        const std::uint64_t generation = m_pendingGeneration;
        m_running = true;
        lock.unlock();
        bool landed = false;
        try {
            m_store(maker());
            landed = true;
        } catch (const std::exception &error) {
            // The lock is free here but m_running is still set: the callback may call write(),
            // whereas finish() or drop() would wait for itself.
            if (m_settled)
                m_settled(generation, &error);
        }
        if (landed && m_settled)
            m_settled(generation, nullptr);
        // The snapshot goes here, off the caller's thread, too.
        maker = nullptr;
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
}

} // namespace ostrel
