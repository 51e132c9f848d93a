#pragma once

// The file of one outbox ("pending-ops.json", "pending-saves.json") as both hubs keep it: read
// once at start, a file that was not taken in full kept aside and never silently replaced, and
// written whole.

#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace ostrel {

class OutboxStore {
public:
    OutboxStore(QString path, FailureOperation readOperation, FailureOperation writeOperation);

    const QString &path() const { return m_path; }

    // The outbox's bytes; none when there is no file, or when it cannot be read now: then it is
    // not replaced until a copy of it could be kept.
    std::optional<QByteArray> load();
    // The loaded bytes were not all taken in: keeps a copy aside now, or else before the next write.
    void keepUnread(const QByteArray &bytes);
    // Replaces the outbox with `bytes`, first keeping aside what was not taken in. Throws
    // FileWriteError (or the write's own error), the file left as it was.
    void write(const QByteArray &bytes);
    // Reports an outbox that exists but cannot be read, is not JSON, or is not an array.
    void check() const;

    // Keeps `bytes` beside the outbox: the first copy as "<outbox>.unreadable-backup", each later
    // different one numbered ("-2", "-3", ...); a copy with the same bytes is already kept. False
    // (and reported) when no copy could be written.
    bool keepCopy(const QByteArray &bytes) const;

private:
    QString m_path;
    FailureOperation m_readOperation;
    FailureOperation m_writeOperation;
    // What this run did not fully take in and could not keep aside yet (empty: not read at all).
    std::optional<QByteArray> m_unkept;
};

} // namespace ostrel
