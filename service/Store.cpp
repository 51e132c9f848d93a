#include "Store.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>

namespace ostrel::service {

Store::Store(const QString &dataFolder)
    : m_connectionName(QStringLiteral("ostrel-service-") + QUuid::createUuid().toString(QUuid::Id128))
{
    if (!QDir().mkpath(dataFolder))
        throw StoreError("cannot create the data folder");
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(QDir(dataFolder).filePath(QStringLiteral("service.sqlite")));
    if (!m_db.open())
        throw StoreError(("cannot open the database: " + m_db.lastError().text()).toStdString());
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS mail (id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT NOT NULL,"
        " kind TEXT NOT NULL, code TEXT, link TEXT, sent_at TEXT NOT NULL)"));
}

Store::~Store()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Store::ensureSchema(const QString &statements)
{
    for (const QString &statement : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty())
            exec(statement);
    }
}

QSqlQuery Store::exec(const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query(m_db);
    if (!query.prepare(sql))
        throw StoreError(("prepare failed: " + query.lastError().text() + " in " + sql).toStdString());
    for (const QVariant &value : bindings)
        query.addBindValue(value);
    if (!query.exec())
        throw StoreError(("query failed: " + query.lastError().text()).toStdString());
    return query;
}

void Store::recordMail(const QString &to, const QString &kind, const QString &code, const QString &link)
{
    exec(QStringLiteral("INSERT INTO mail (recipient, kind, code, link, sent_at) VALUES (?, ?, ?, ?, ?)"),
         {to, kind, code, link, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
}

} // namespace ostrel::service
