/*
 * Reads and writes one outbox file, and holds back a write while content that was not taken in has
 * no copy aside. load() and keepUnread() leave a mark in m_unkept; write() has to make the copy
 * and clear the mark before it replaces the file, and throws if it cannot. check() only reports
 * and leaves the mark alone.
 */
#include "OstrelKit/Sync/OutboxStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"

#include <QtCore/QFileInfo>

namespace ostrel {

OutboxStore::OutboxStore(QString path, FailureOperation readOperation, FailureOperation writeOperation)
    : m_path(std::move(path)), m_readOperation(readOperation), m_writeOperation(writeOperation)
{
}

std::optional<QByteArray> OutboxStore::load()
{
    // A missing and an unreadable file both give nullopt, but only the unreadable one leaves a
    // mark for write().
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    QByteArray bytes;
    if (!readWholeFile(m_path, bytes)) {
        // Unreadable now, perhaps readable later: never replace it; write() retries the copy.
        m_unkept = QByteArray();
        return std::nullopt;
    }
    return bytes;
}

void OutboxStore::keepUnread(const QByteArray &bytes)
{
    if (!keepCopy(bytes))
        m_unkept = bytes;
}

void OutboxStore::write(const QByteArray &bytes)
{
    if (m_unkept) {
        QByteArray unkept = *m_unkept;
        // An empty mark means load() could not get the bytes, so they are read now; bytes held by
        // keepUnread() go straight to the copy.
        if ((unkept.isEmpty() && !readWholeFile(m_path, unkept)) || !keepCopy(unkept))
            throw FileWriteError(m_path, QStringLiteral("the unread outbox could not be kept aside"));
        m_unkept.reset();
    }
    writeFileAtomically(m_path, bytes);
}

bool OutboxStore::keepCopy(const QByteArray &bytes) const
{
    const QString base = m_path + QStringLiteral(".unreadable-backup");
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (QFileInfo::exists(path)) {
            QByteArray existing;
            // An unreadable candidate is treated as different, so the next number is tried and
            // nothing is overwritten.
            if (readWholeFile(path, existing) && existing == bytes)
                return true;
            continue;
        }
        try {
            writeFileAtomically(path, bytes);
            return true;
        } catch (const std::exception &error) {
            FailureScope::shared().report(m_writeOperation, error);
            return false;
        }
    }
    return false;
}

void OutboxStore::check() const
{
    if (!QFileInfo::exists(m_path))
        return;
    QByteArray bytes;
    if (!readWholeFile(m_path, bytes)) {
        FailureScope::shared().report(m_readOperation, FileWriteError(m_path, QStringLiteral("cannot read the outbox")));
        return;
    }
    try {
        const JsonDocument document(bytes);
        if (!document.root().isArray())
            FailureScope::shared().report(m_readOperation);
    } catch (const std::exception &error) {
        FailureScope::shared().report(m_readOperation, error);
    }
}

} // namespace ostrel
