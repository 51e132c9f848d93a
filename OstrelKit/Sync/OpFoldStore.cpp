/*
 * Answers key and byte lookups from one of two sources: a folder, once inFolder has set one, or
 * the cache that the m_cache callback returns. A non-empty folder path wins, and then no ReadCache
 * object is asked for. A default-built store has neither source and finds nothing.
 */
#include "OstrelKit/Sync/OpFoldStore.h"

#include "OstrelKit/Base/AtomicFile.h"

#include <QtCore/QDir>

namespace ostrel {

OpFoldStore OpFoldStore::inFolder(QString directory)
{
    OpFoldStore store;
    store.m_directory = std::move(directory);
    return store;
}

QStringList OpFoldStore::entryIDs(const QString &kindName) const
{
    const auto kind = ReadCache::kindFromRawValue(kindName);
    if (kind && !m_directory.isEmpty())
        return ReadCache::idsAmong(*kind, QDir(m_directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name));
    // Calling an empty std::function throws, so a store without a callback takes null here and
    // returns no keys.
    ReadCache *cache = m_cache ? m_cache() : nullptr;
    if (!kind || !cache)
        return {};
    return cache->ids(*kind);
}

std::optional<QByteArray> OpFoldStore::entryData(const QString &kindName, const QString &key) const
{
    const auto kind = ReadCache::kindFromRawValue(kindName);
    if (kind && !m_directory.isEmpty()) {
        QByteArray bytes;
        // A file that cannot be read ends the lookup; the callback is not tried as a second
        // source.
        if (!readWholeFile(ReadCache::pathIn(m_directory, *kind, key), bytes))
            return std::nullopt;
        return bytes;
    }
    ReadCache *cache = m_cache ? m_cache() : nullptr;
    if (!kind || !cache)
        return std::nullopt;
    return cache->data(*kind, key);
}

} // namespace ostrel
