#pragma once

// Writes one file off the caller's thread. Each write() hands over a maker of the file's bytes;
// makers run one at a time on the writer's own thread, and one not yet started gives way to the
// next asked, so the file ends holding the newest asked and an earlier one never lands after a
// later one. The maker must own what it reads (a snapshot), never the caller's live state.
// writeNow() writes on the caller's thread instead, in the same order. Every write asked has a
// generation: a report that arrives late can be told from the newest by it.

#include "OstrelKit/Base/AtomicFile.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel {

class LatestFileWriter {
public:
    using Maker = std::function<QByteArray()>;
    // Puts the bytes in the file; throws when they are not there.
    using Store = std::function<void(const QByteArray &bytes)>;
    // Called on the writer's thread with what a maker or the write threw.
    using Failed = std::function<void(const std::exception &error)>;
    // Called on the writer's thread after each write it made: `error` is null when the bytes
    // landed. `generation` is what write() answered for it.
    using Settled = std::function<void(std::uint64_t generation, const std::exception *error)>;

    // Writes the file atomically at `path`.
    LatestFileWriter(QString path, mode_t mode, WriteDurability durability, Failed failed);
    LatestFileWriter(Store store, Settled settled);
    // Writes what was asked last before it goes.
    ~LatestFileWriter();
    LatestFileWriter(const LatestFileWriter &) = delete;
    LatestFileWriter &operator=(const LatestFileWriter &) = delete;

    // Returns at once with the write's generation.
    std::uint64_t write(Maker maker);
    // Writes the bytes now, on this thread, after a write already running; one not yet started
    // is dropped, these bytes being newer. Throws what the store throws; nothing is settled.
    std::uint64_t writeNow(const QByteArray &bytes);
    // The generation of the newest write asked, either way.
    std::uint64_t asked() const;
    // Returns once everything asked so far is on disk (or failed).
    void finish();
    // Forgets what has not started and returns once a running write is over: nothing asked
    // before this call lands after it.
    void drop();

private:
    void run();

    Store m_store;
    Settled m_settled;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Maker m_pending;
    std::uint64_t m_pendingGeneration = 0;
    std::uint64_t m_asked = 0;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ostrel
