#include "Store.h"
#include "ServiceClock.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::service {

namespace {
// Writers of this process take turns here rather than in SQLite's busy handler, which polls with
// growing sleeps and, under many threads, lets a waiting writer give up with "database is locked".
QRecursiveMutex &processWriteLock()
{
    static QRecursiveMutex lock;
    return lock;
}
} // namespace

Store::Store(const QString &dataFolder, bool echoMail)
    : m_connectionName(QStringLiteral("ostrel-service-") + QUuid::createUuid().toString(QUuid::Id128)), m_echoMail(echoMail)
{
    if (!QDir().mkpath(dataFolder))
        throw StoreError("cannot create the data folder");
    // The folder holds accounts and sessions: this user's alone. SQLite gives its journal files
    // the database file's mode, so the database is made 0600 before SQLite first opens it.
    const QString databasePath = QDir(dataFolder).filePath(QStringLiteral("service.sqlite"));
    if (::chmod(QFile::encodeName(dataFolder).constData(), 0700) != 0)
        throw StoreError("cannot make the data folder private");
    // Closing any descriptor of the database drops every lock this process holds on it, so a
    // connection opened beside others must not open the file itself: another process would then
    // see no reader and remove the write-ahead log those connections still write to.
    const QByteArray encodedPath = QFile::encodeName(databasePath);
    struct stat existing {};
    if (::lstat(encodedPath.constData(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || ((existing.st_mode & 0777) != 0600 && ::chmod(encodedPath.constData(), 0600) != 0))
            throw StoreError("cannot make the database private");
    } else {
        const int fd = ::open(encodedPath.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || ::fchmod(fd, 0600) != 0) {
            if (fd >= 0)
                ::close(fd);
            throw StoreError("cannot make the database private");
        }
        ::close(fd);
    }
    for (const char *suffix : {"-wal", "-shm"})
        ::chmod(QFile::encodeName(databasePath + QLatin1String(suffix)).constData(), 0600);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(databasePath);
    // Connections wait for each other's write locks rather than failing at once.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    if (!m_db.open())
        throw StoreError(("cannot open the database: " + m_db.lastError().text()).toStdString());
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode NORMAL still keeps every committed write through a killed process (the log is
    // in the system's cache); only a power loss may drop the last commits. A sync per commit made
    // every writer wait for the disk in turn.
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS mail (id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT NOT NULL,"
        " kind TEXT NOT NULL, code TEXT, link TEXT, sent_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"));
}

Store::~Store()
{
    m_prepared.clear();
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

int Store::run(const QString &sql, const QVariantList &bindings)
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QSqlQuery query(m_db);
        if (!query.prepare(sql))
            throw StoreError(("prepare failed: " + query.lastError().text() + " in " + sql).toStdString());
        it = m_prepared.insert(sql, query);
    }
    QSqlQuery &query = *it;
    for (int i = 0; i < bindings.size(); ++i)
        query.bindValue(i, bindings[i]);
    if (!query.exec())
        throw StoreError(("query failed: " + query.lastError().text()).toStdString());
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

void Store::writeTransaction(const std::function<void()> &work)
{
    if (m_transactionDepth > 0) {
        work();
        return;
    }
    QMutexLocker writer(&processWriteLock());
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_transactionDepth = 1;
    try {
        work();
    } catch (...) {
        m_transactionDepth = 0;
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError &) {
            // the work's own failure, rethrown below, is what the caller needs
        }
        throw;
    }
    m_transactionDepth = 0;
    exec(QStringLiteral("COMMIT"));
}

qint64 Store::nextNumber(const QString &sequence, qint64 count)
{
    qint64 value = 0;
    writeTransaction([&] {
        exec(QStringLiteral("INSERT INTO sequences (name, value) VALUES (?, ?)"
                            " ON CONFLICT(name) DO UPDATE SET value = value + excluded.value"),
             {sequence, count});
        QSqlQuery q = exec(QStringLiteral("SELECT value FROM sequences WHERE name = ?"), {sequence});
        q.next();
        value = q.value(0).toLongLong() - count + 1;
    });
    return value;
}

void Store::recordMail(const QString &to, const QString &kind, const QString &code, const QString &link)
{
    exec(QStringLiteral("INSERT INTO mail (recipient, kind, code, link, sent_at) VALUES (?, ?, ?, ?, ?)"),
         {to, kind, code, link, ServiceClock::now().toString(Qt::ISODateWithMs)});
    if (m_echoMail) {
        std::fprintf(stderr, "mail to %s (%s):%s%s%s%s\n", qPrintable(to), qPrintable(kind),
                    code.isEmpty() ? "" : " code ", qPrintable(code), link.isEmpty() ? "" : " link ", qPrintable(link));
    }
}

} // namespace ostrel::service
