#pragma once

// Writes one outbox file for its owner: at once on the owner's thread, or handed to a thread of
// its own so that the window never waits for the disk. Writes land in the order they were asked
// for; a later ask makes an earlier one that has not begun needless. What became of a handed-off
// write is told on the owner's thread.

#include "OstrelKit/Sync/OutboxStore.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <cstdint>
#include <mutex>
#include <optional>

namespace ostrel {

class OutboxWriter : public QObject {
    Q_OBJECT
public:
    explicit OutboxWriter(OutboxStore &store, QObject *parent = nullptr);
    // Waits for the handed-off write: a quit right after a change keeps it.
    ~OutboxWriter() override;

    // Writes now, after any handed-off write already running; one not yet begun is dropped, these
    // bytes being newer. Throws as OutboxStore::write does.
    void write(const QByteArray &bytes);
    // Hands the bytes to the writer's thread and returns at once; answered by landed() or failed()
    // unless a newer write is asked for meanwhile.
    void writeSoon(QByteArray bytes);
    // Returns once no handed-off write waits or runs.
    void waitForWrites();

signals:
    // The newest write asked for was a handed-off one, and it is on disk.
    void landed();
    // The newest write asked for was a handed-off one, and it could not be written.
    void failed(const QString &reason);

private:
    void settle(std::uint64_t generation, bool written, const QString &reason);

    OutboxStore &m_store;
    QThreadPool m_pool;
    // Owner's thread: the generation of the newest write asked for.
    std::uint64_t m_asked = 0;
    // Held while the file is written, by either thread; taken before m_nextMutex.
    std::mutex m_fileMutex;
    std::mutex m_nextMutex;
    struct Job {
        std::uint64_t generation = 0;
        QByteArray bytes;
    };
    std::optional<Job> m_next;
};

} // namespace ostrel
