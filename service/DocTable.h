#pragma once

#include "ApiSupport.h"
#include "Store.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel::service {

// A table of JSON records by id, kept in the order they were first stored. Route families keep
// their records this way; the test-control seed route fills any such table.
class DocTable {
public:
    DocTable(Store &store, QString table);

    static void ensure(Store &store, const QString &table);
    // True for an existing table of this shape (the seed route checks its target with it).
    static bool exists(Store &store, const QString &table);

    std::optional<api::Json> get(const QString &id) const;
    void put(const QString &id, const api::Json &record);
    bool remove(const QString &id);
    std::vector<api::Json> all() const;
    // The next free integer id (for families whose ids are numbers).
    qint64 nextNumber() const;

private:
    Store &m_store;
    QString m_table;
};

} // namespace ostrel::service
