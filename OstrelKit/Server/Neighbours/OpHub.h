#pragma once

// What the server client needs of the operation queue: the fold of pending operations over fresh
// reads and the two counters that tell whether the outbox changed.

#include "OstrelKit/Server/Neighbours/ReadCache.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>

namespace ostrel::server {

class OpHub {
public:
    virtual ~OpHub() = default;

    // The read with every pending operation of that kind and collection applied; the input
    // unchanged when nothing applies or it is not JSON.
    virtual QByteArray overlay(const QByteArray &json, ReadCacheKind kind, const QString &id) = 0;
    virtual std::int64_t generation() const = 0;
    virtual std::int64_t mutationRevision() const = 0;
};

} // namespace ostrel::server
