#pragma once

// The fold's read access to other cached entries, by the read cache's kind names. Reads the
// files straight from the cache's folder, never through its memo.

#include "OstrelKit/Cache/ReadCache.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace ostrel {

class OpFoldStore {
public:
    OpFoldStore() = default;
    explicit OpFoldStore(std::function<ReadCache *()> cache) : m_cache(std::move(cache)) {}
    // The files of a cache's folder, read on any thread: for the cache's writer thread, where
    // the edits asked before are stored already.
    static OpFoldStore inFolder(QString directory);

    // Keys of the cached entries of the named kind; empty for a name that is no kind.
    QStringList entryIDs(const QString &kindName) const;
    // The bytes of one entry; none when missing, unreadable or the name is no kind.
    std::optional<QByteArray> entryData(const QString &kindName, const QString &key) const;

private:
    std::function<ReadCache *()> m_cache;
    QString m_directory;
};

} // namespace ostrel
