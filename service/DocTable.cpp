#include "DocTable.h"

#include <QtCore/QRegularExpression>

namespace ostrel::service {

namespace {
bool validName(const QString &table)
{
    static const QRegularExpression form(QStringLiteral("^[a-z][a-z_]{0,40}$"));
    return form.match(table).hasMatch();
}
} // namespace

DocTable::DocTable(Store &store, QString table) : m_store(store), m_table(std::move(table))
{
    if (!validName(m_table))
        throw StoreError("bad table name");
}

void DocTable::ensure(Store &store, const QString &table)
{
    if (!validName(table))
        throw StoreError("bad table name");
    store.ensureSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id TEXT PRIMARY KEY, json TEXT NOT NULL)").arg(table));
}

bool DocTable::exists(Store &store, const QString &table)
{
    if (!validName(table))
        return false;
    QSqlQuery q = store.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    return q.next() && q.value(0).toString().contains(QLatin1String("json TEXT NOT NULL"));
}

std::optional<api::Json> DocTable::get(const QString &id) const
{
    QSqlQuery q = m_store.exec(QStringLiteral("SELECT json FROM %1 WHERE id = ?").arg(m_table), {id});
    if (!q.next())
        return std::nullopt;
    return api::Json::parse(q.value(0).toString().toStdString());
}

void DocTable::put(const QString &id, const api::Json &record)
{
    m_store.exec(QStringLiteral("INSERT INTO %1 (id, json) VALUES (?, ?) ON CONFLICT(id) DO UPDATE SET json = excluded.json")
                     .arg(m_table),
                 {id, QString::fromStdString(record.dump())});
}

bool DocTable::remove(const QString &id)
{
    QSqlQuery q = m_store.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(m_table), {id});
    return q.numRowsAffected() > 0;
}

std::vector<api::Json> DocTable::all() const
{
    std::vector<api::Json> out;
    QSqlQuery q = m_store.exec(QStringLiteral("SELECT json FROM %1 ORDER BY rowid").arg(m_table));
    while (q.next())
        out.push_back(api::Json::parse(q.value(0).toString().toStdString()));
    return out;
}

qint64 DocTable::nextNumber() const
{
    QSqlQuery q = m_store.exec(QStringLiteral("SELECT MAX(CAST(id AS INTEGER)) FROM %1").arg(m_table));
    return q.next() ? q.value(0).toLongLong() + 1 : 1;
}

} // namespace ostrel::service
