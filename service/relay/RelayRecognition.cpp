/*
 * Runs posted jobs on a worker thread. The constructor blocks until run() has tried to open its
 * Store, so a failure reaches the caller as an exception. post() and the destructor change shared
 * state under m_lock and then signal m_wake, on which run() waits.
 */
#include "relay/RelayRecognition.h"

#include "Store.h"

#include <QtCore/QtGlobal>

#include <chrono>
#include <stdexcept>

namespace ostrel::service::relay {

RelayRecognition::RelayRecognition(const QString &dataFolder)
{
    m_thread = std::thread([this, dataFolder] { run(dataFolder); });
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [this] { return m_started; });
    if (!m_error.empty()) {
        lock.unlock();
        // A joinable std::thread destroyed as the constructor unwinds would terminate the process.
        m_thread.join();
        throw std::runtime_error(m_error);
    }
}

RelayRecognition::~RelayRecognition()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RelayRecognition::post(Job job)
{
    {
        std::lock_guard lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void RelayRecognition::stallNext(int ms)
{
    std::lock_guard lock(m_lock);
    m_stallMs = ms;
}

void RelayRecognition::run(const QString &dataFolder)
{
    std::unique_ptr<Store> store;
    try {
        store = std::make_unique<Store>(dataFolder);
    } catch (const std::exception &error) {
        std::lock_guard lock(m_lock);
        m_error = error.what();
        // An empty m_error means success to the constructor, so a failure must leave some text.
        m_error = m_error.empty() ? "the relay's database does not open" : m_error;
    }
    {
        std::lock_guard lock(m_lock);
        m_started = true;
    }
    m_wake.notify_all();
    if (!store)
        return;
    std::unique_lock lock(m_lock);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            break;
        // The stall is used up once, with the job still queued: a stop during it drops that job
        // too.
        if (const int stall = std::exchange(m_stallMs, 0);
            stall > 0 && m_wake.wait_for(lock, std::chrono::milliseconds(stall), [this] { return m_stopping; }))
            break;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        try {
            job(*store);
        } catch (const std::exception &error) {
            qWarning("relay: %s", error.what());
        }
        // Frees the job's captures while m_lock is not held.
        job = nullptr;
        lock.lock();
    }
    m_jobs.clear();
    lock.unlock();
    store.reset();
}

} // namespace ostrel::service::relay
