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
    if (kind && !m_directory.isEmpty()) {
        const QString prefix = ReadCache::rawValue(*kind) + QStringLiteral("--");
        QStringList out;
        for (const QString &name : QDir(m_directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (name.startsWith(prefix) && name.endsWith(QStringLiteral(".json")) && name.size() >= prefix.size() + 5)
                out.append(name.mid(prefix.size(), name.size() - prefix.size() - 5));
        }
        return out;
    }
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
