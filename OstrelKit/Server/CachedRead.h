#pragma once

// The steps that reads refreshing the read cache share: remember the signed-in session, lay the
// user's unsent changes over the answer, and store it only while the same session lasts.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Server/Neighbours/ReadCache.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace ostrel::server {

// The sign-in session generation now; none when nobody can be signed in.
std::optional<Uuid> currentSessionGeneration();
// Throws CancelledError when the task was cancelled or the session is no longer `remembered`.
void ensureSameSession(const std::optional<Uuid> &remembered, const CancellationToken &cancellation);

// OpHub.overlay: the answer unchanged when there is no outbox.
QByteArray foldPendingOperations(const QByteArray &json, ReadCacheKind kind, const QString &id);
// SaveHub.overlayPendingListMeta: the answer unchanged when there are no document saves.
QByteArray overlayUnsavedDocuments(const QByteArray &json, SaveKind kind);
void storeInReadCache(const QByteArray &json, ReadCacheKind kind, const QString &id);
void forgetInReadCache(ReadCacheKind kind, const QString &id);

} // namespace ostrel::server
