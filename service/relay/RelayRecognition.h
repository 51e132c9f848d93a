#pragma once

// The relay's speech recognition, off its socket thread: jobs run one at a time in the order
// posted, on a thread of their own with their own database connection. A frame is thus
// acknowledged when it arrives, and a recogniser that falls behind (a model loading, a long
// utterance decoded on a busy machine) never holds up the stream.

#include <QtCore/QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel::service {
class Store;
}

namespace ostrel::service::relay {

class RelayRecognition {
public:
    using Job = std::function<void(Store &)>;

    // Throws std::runtime_error when the database cannot be opened.
    explicit RelayRecognition(const QString &dataFolder);
    // Ends the job in hand; jobs still queued are dropped.
    ~RelayRecognition();
    RelayRecognition(const RelayRecognition &) = delete;
    RelayRecognition &operator=(const RelayRecognition &) = delete;

    void post(Job job);
    // Test control: the next job waits `ms` before it runs.
    void stallNext(int ms);

private:
    void run(const QString &dataFolder);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_started = false;
    bool m_stopping = false;
    int m_stallMs = 0;
    std::string m_error;
    std::thread m_thread;
};

} // namespace ostrel::service::relay
