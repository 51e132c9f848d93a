#pragma once

// What the two outboxes ("pending-ops.json", "pending-saves.json") share: keeping aside a file
// that was not read in full, and the start-up check that reports an unreadable one.

#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ostrel::OutboxFile {

// Keeps `bytes` beside the outbox: the first copy as "<outbox>.unreadable-backup", each later
// different one numbered ("-2", "-3", ...); a copy with the same bytes is already kept. False
// (and reported) when no copy could be written.
bool keepUnreadCopy(const QString &outboxPath, const QByteArray &bytes, FailureOperation writeOperation);

// Reports an outbox that exists but cannot be read, is not JSON, or is not an array.
void check(const QString &outboxPath, FailureOperation readOperation);

} // namespace ostrel::OutboxFile
