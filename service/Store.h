#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <functional>
#include <stdexcept>

namespace ostrel::service {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stand-in's state: one SQLite file (WAL) under its data folder. One Store is one
// connection, used by one thread only: the service opens one per worker thread. Route families
// create their tables with ensureSchema() when they register; everything survives a restart.
class Store {
public:
    // echoMail: also print what is "mailed" on the console (a local run's mail catcher).
    explicit Store(const QString &dataFolder, bool echoMail = false);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    void ensureSchema(const QString &statements);   // ";"-separated, each idempotent
    // Runs one statement with positional bindings; throws StoreError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &bindings = {});
    // Runs a statement that returns no rows through a prepared statement kept for the next call
    // with the same text (record writes come in thousands); answers the number of rows changed.
    int run(const QString &sql, const QVariantList &bindings);

    // Runs `work` in one write transaction (BEGIN IMMEDIATE: writers wait for each other), or
    // inside the one already open. Rolls back and rethrows when `work` throws.
    void writeTransaction(const std::function<void()> &work);
    bool inTransaction() const { return m_transactionDepth > 0; }

    // The next number of a named sequence (1, 2, ...), shared by every account; with a count,
    // the first of that many consecutive numbers.
    qint64 nextNumber(const QString &sequence, qint64 count = 1);

    // What the service "mailed": kept for the test-control route.
    void recordMail(const QString &to, const QString &kind, const QString &code, const QString &link);

private:
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_prepared;
    bool m_echoMail = false;
    int m_transactionDepth = 0;
};

} // namespace ostrel::service
