#include "OstrelKit/Base/LatestFileWriter.h"

#include <utility>

namespace ostrel {

LatestFileWriter::LatestFileWriter(QString path, mode_t mode, WriteDurability durability, Failed failed)
    : m_path(std::move(path)), m_mode(mode), m_durability(durability), m_failed(std::move(failed))
{
}

LatestFileWriter::~LatestFileWriter()
{
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_running && !m_pending; });
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LatestFileWriter::write(Maker maker)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(maker);
        // Started on the first write: a store that never writes holds no thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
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
        m_wake.wait(lock, [this] { return m_stopping || m_pending; });
        if (!m_pending)
            return;
        Maker maker = std::exchange(m_pending, nullptr);
        m_running = true;
        lock.unlock();
        try {
            writeFileAtomically(m_path, maker(), m_mode, m_durability);
        } catch (const std::exception &error) {
            if (m_failed)
                m_failed(error);
        }
        // The snapshot goes here, off the caller's thread, too.
        maker = nullptr;
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
}

} // namespace ostrel
