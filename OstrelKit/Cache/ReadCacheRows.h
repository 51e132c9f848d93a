#pragma once

// In-place patches of cached lists and documents when a body is saved, the cached body of a
// document, and the rewrite of a task list's temporary id.

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel::ReadCacheRows {

// A save's patches of the saved document's rows; a save whose body waits durably in the outbox
// writes them without waiting for the disk (a list read lays the body over its row again).
void patchNoteRows(ReadCache &cache, const QString &id, const QString &title, const QString &snippet, bool hasAttachments,
                   WriteDurability durability = WriteDurability::synced);
void patchMeetingRows(ReadCache &cache, const QString &id, const QString &markdown,
                      WriteDurability durability = WriteDurability::synced);
void patchTaskRows(ReadCache &cache, const QString &id, const QString &detail, WriteDurability durability = WriteDurability::synced);
void applySavedContent(ReadCache &cache, const QString &content, server::SaveKind kind, const QString &id);
void patchPreparation(ReadCache &cache, const QString &id, const QString &markdown);
std::optional<QString> cachedContent(ReadCache &cache, server::SaveKind kind, const QString &id);
void remapTaskList(ReadCache &cache, std::int64_t from, std::int64_t to);
// A category created here got another identifier from the service: cached notes, categories and
// the category's note list follow it.
void remapNoteCategory(ReadCache &cache, const QString &from, const QString &to, const QString &key, const QString &name);

} // namespace ostrel::ReadCacheRows
