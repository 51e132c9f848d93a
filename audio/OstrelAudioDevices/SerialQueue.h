/*
 * Callers append closures under one lock, and a single thread takes them from the front and runs
 * them with the lock released. `async` returns at once; `sync` wraps its closure in an `async`
 * item and sleeps until that item reports back, carrying an exception over to the caller.
 * Destruction lets the queued items finish, then joins.
 */
#pragma once

// One thread running work items in the order they were queued.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel::audio {

class SerialQueue {
public:
    SerialQueue() : m_thread([this] { run(); }) {}
    ~SerialQueue()
    {
        {
            std::lock_guard lock(m_lock);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(std::function<void()> work)
    {
        {
            std::lock_guard lock(m_lock);
            m_work.push_back(std::move(work));
        }
        m_changed.notify_all();
    }
    // Runs `work` on the queue after everything queued before it, and waits for it.
    void sync(const std::function<void()> &work)
    {
        // Waiting here would block the very thread that has to run the item, so nested work runs
        // at once, ahead of items still queued.
        if (std::this_thread::get_id() == m_thread.get_id()) {
            work();
            return;
        }
        std::mutex doneLock;
        std::condition_variable doneChanged;
        bool done = false;
        std::exception_ptr error;
        async([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            // Notifying under the lock keeps the caller from returning and destroying these stack
            // variables while they are in use.
            std::lock_guard lock(doneLock);
            done = true;
            doneChanged.notify_all();
        });
        std::unique_lock lock(doneLock);
        doneChanged.wait(lock, [&] { return done; });
        if (error)
            std::rethrow_exception(error);
    }

private:
    void run()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_work.empty() || m_closing; });
            if (m_work.empty())
                return;
            auto work = std::move(m_work.front());
            m_work.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_work;
    bool m_closing = false;
    // Declared last so that `run` starts with the other members already built.
    std::thread m_thread;
};

} // namespace ostrel::audio
