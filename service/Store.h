#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <stdexcept>

namespace ostrel::service {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stand-in's state: one SQLite file under its data folder. Route families create their
// tables with ensureSchema() when they register; everything survives a restart.
class Store {
public:
    explicit Store(const QString &dataFolder);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    void ensureSchema(const QString &statements);   // ";"-separated, each idempotent
    // Runs one statement with positional bindings; throws StoreError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &bindings = {});
    QSqlDatabase &database() { return m_db; }

    // What the service "mailed": kept for the test-control route.
    void recordMail(const QString &to, const QString &kind, const QString &code, const QString &link);

private:
    QString m_connectionName;
    QSqlDatabase m_db;
};

} // namespace ostrel::service
