#include "OstrelKit/Sync/OutboxWriter.h"

#include <exception>
#include <utility>

namespace ostrel {

OutboxWriter::OutboxWriter(OutboxStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    // One thread: the jobs take turns, and none waits behind other work of the shared pool.
    m_pool.setMaxThreadCount(1);
}

OutboxWriter::~OutboxWriter()
{
    waitForWrites();
}

void OutboxWriter::write(const QByteArray &bytes)
{
    ++m_asked;
    {
        std::lock_guard next(m_nextMutex);
        m_next.reset();
    }
    std::lock_guard file(m_fileMutex);
    m_store.write(bytes);
}

void OutboxWriter::writeSoon(QByteArray bytes)
{
    {
        std::lock_guard next(m_nextMutex);
        m_next = Job{++m_asked, std::move(bytes)};
    }
    m_pool.start([this] {
        std::lock_guard file(m_fileMutex);
        std::optional<Job> job;
        {
            std::lock_guard next(m_nextMutex);
            job = std::exchange(m_next, std::nullopt);
        }
        if (!job)
            return;   // a newer write took its place
        bool written = true;
        QString reason;
        try {
            m_store.write(job->bytes);
        } catch (const std::exception &error) {
            written = false;
            reason = QString::fromUtf8(error.what());
        }
        QMetaObject::invokeMethod(
            this, [this, generation = job->generation, written, reason] { settle(generation, written, reason); },
            Qt::QueuedConnection);
    });
}

void OutboxWriter::waitForWrites()
{
    m_pool.waitForDone();
}

void OutboxWriter::settle(std::uint64_t generation, bool written, const QString &reason)
{
    // An older write's fate says nothing of the file now: the newer one tells its own.
    if (generation != m_asked)
        return;
    if (written)
        emit landed();
    else
        emit failed(reason);
}

} // namespace ostrel

#include "moc_OutboxWriter.cpp"
