/*
 * Puts the bytes of an outbox that was not taken in under a free sibling name, and separately
 * reads and parses an outbox just to report trouble with it. Neither function changes the outbox
 * itself.
 */
#include "OstrelKit/Sync/OutboxFile.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"

#include <QtCore/QFileInfo>

namespace ostrel::OutboxFile {

bool keepUnreadCopy(const QString &outboxPath, const QByteArray &bytes, FailureOperation writeOperation)
{
    const QString base = outboxPath + QStringLiteral(".unreadable-backup");
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (QFileInfo::exists(path)) {
            QByteArray existing;
            // Equal bytes end the search, so meeting the same damaged file again adds no second
            // copy. A copy that cannot be read is passed over like a different one.
            if (readWholeFile(path, existing) && existing == bytes)
                return true;
            continue;
        }
        try {
            writeFileAtomically(path, bytes);
            return true;
        } catch (const std::exception &error) {
            FailureScope::shared().report(writeOperation, error);
            return false;
        }
    }
    return false;
}

void check(const QString &outboxPath, FailureOperation readOperation)
{
    if (!QFileInfo::exists(outboxPath))
        return;
    QByteArray bytes;
    if (!readWholeFile(outboxPath, bytes)) {
        FailureScope::shared().report(readOperation, FileWriteError(outboxPath, QStringLiteral("cannot read the outbox")));
        return;
    }
    try {
        const JsonDocument document(bytes);
        // Valid JSON of another shape, such as {}, raises no exception, so only the operation is
        // reported.
        if (!document.root().isArray())
            FailureScope::shared().report(readOperation);
    } catch (const std::exception &error) {
        FailureScope::shared().report(readOperation, error);
    }
}

} // namespace ostrel::OutboxFile
