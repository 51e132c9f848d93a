#pragma once

// Writes one file off the caller's thread. Each write() hands over a maker of the file's bytes;
// makers run one at a time on the writer's own thread, and one not yet started gives way to the
// next asked, so the file ends holding the newest asked and an earlier one never lands after a
// later one. The maker must own what it reads (a snapshot), never the caller's live state.

#include "OstrelKit/Base/AtomicFile.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel {

class LatestFileWriter {
public:
    using Maker = std::function<QByteArray()>;
    // Called on the writer's thread with what a maker or the write threw.
    using Failed = std::function<void(const std::exception &error)>;

    LatestFileWriter(QString path, mode_t mode, WriteDurability durability, Failed failed);
    // Writes what was asked last before it goes.
    ~LatestFileWriter();
    LatestFileWriter(const LatestFileWriter &) = delete;
    LatestFileWriter &operator=(const LatestFileWriter &) = delete;

    void write(Maker maker);
    // Returns once everything asked so far is on disk (or failed).
    void finish();
    // Forgets what has not started and returns once a running write is over: nothing asked
    // before this call lands after it.
    void drop();

private:
    void run();

    QString m_path;
    mode_t m_mode;
    WriteDurability m_durability;
    Failed m_failed;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Maker m_pending;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ostrel
