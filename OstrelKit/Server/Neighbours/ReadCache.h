#pragma once

// What the server client needs of the on-disk read cache.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ostrel::server {

enum class ReadCacheKind { noteCategories, meetings, meetingContent, taskLists, tasks, notes, note, vocabulary };

// The file prefix of a kind ("note-categories", "meeting-content", ...).
QString readCacheKindRawValue(ReadCacheKind kind);

class ReadCache {
public:
    virtual ~ReadCache() = default;

    // Writes the bytes under the kind and id; never throws.
    virtual void store(const QByteArray &json, ReadCacheKind kind, const QString &id) = 0;
    virtual void forget(ReadCacheKind kind, const QString &id) = 0;
};

} // namespace ostrel::server
