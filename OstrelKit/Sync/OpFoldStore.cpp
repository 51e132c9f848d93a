#include "OstrelKit/Sync/OpFoldStore.h"

namespace ostrel {

QStringList OpFoldStore::entryIDs(const QString &kindName) const
{
    const auto kind = ReadCache::kindFromRawValue(kindName);
    ReadCache *cache = m_cache ? m_cache() : nullptr;
    if (!kind || !cache)
        return {};
    return cache->ids(*kind);
}

std::optional<QByteArray> OpFoldStore::entryData(const QString &kindName, const QString &key) const
{
    const auto kind = ReadCache::kindFromRawValue(kindName);
    ReadCache *cache = m_cache ? m_cache() : nullptr;
    if (!kind || !cache)
        return std::nullopt;
    return cache->data(*kind, key);
}

} // namespace ostrel
