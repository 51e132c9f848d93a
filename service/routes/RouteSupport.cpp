#include "routes/RouteSupport.h"
#include "ServiceClock.h"

#include "routes/AuthSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

#include <chrono>
#include <mutex>

namespace ostrel::service {

const Doc &JsonBody::operator[](const char *key) const
{
    static const Doc missing;
    const auto it = m_doc.find(key);
    return it == m_doc.end() ? missing : *it;
}

std::optional<JsonBody> jsonObjectBody(const RouteContext &ctx)
{
    auto parsed = parseBody<Doc>(ctx.request.body);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return JsonBody(std::move(parsed));
}

std::optional<QString> callerAccount(Store &store, const HttpRequest &request)
{
    // Only a token of a live session of the sign-in routes names an account; any other is refused.
    if (const auto who = auth::bearer(store, request))
        return QStringLiteral("user:") + who->userID;
    return std::nullopt;
}

HttpResponse notAuthenticated()
{
    return errorResponse(401, QStringLiteral("not_authenticated"));
}

RouteHandler authed(RouteHandler handler)
{
    RouteHandler wrapped([run = std::move(handler.run)](RouteContext &ctx) {
        const auto owner = callerAccount(ctx.store, ctx.request);
        if (!owner)
            return notAuthenticated();
        ctx.owner = *owner;
        return run(ctx);
    });
    wrapped.needsAccount = true;
    wrapped.bodyLimit = handler.bodyLimit;
    return wrapped;
}

RouteHandler storingRead(RouteHandler handler)
{
    RouteHandler wrapped([run = std::move(handler.run)](RouteContext &ctx) {
        HttpResponse response;
        ctx.store.writeTransaction([&] { response = run(ctx); });
        return response;
    });
    wrapped.needsAccount = handler.needsAccount;
    wrapped.bodyLimit = handler.bodyLimit;
    return wrapped;
}

HttpResponse jsonReply(int status, const Doc &body)
{
    return HttpResponse::json(status, QByteArray::fromStdString(body.dump()));
}

HttpResponse notFound(const QString &detail)
{
    return errorResponse(404, detail);
}

HttpResponse unprocessable(const QString &detail)
{
    return errorResponse(422, detail);
}

HttpResponse staleBase(const Doc &current)
{
    Doc body;
    body["detail"]["code"] = "stale_base";
    body["detail"]["current"] = current;
    return jsonReply(409, body);
}

HttpResponse objectRequired()
{
    return unprocessable(QStringLiteral("a JSON object is required"));
}

std::optional<HttpResponse> baseConflict(const JsonBody &body, const Doc &stored, const Doc &current)
{
    if (!body.contains("base_updated_at"))
        return std::nullopt;
    const Doc &base = body["base_updated_at"];
    if (!base.is_string())
        return unprocessable(QStringLiteral("base_updated_at must be text"));
    const auto version = stored.find("updated_at");
    if (version == stored.end() || base != *version)
        return staleBase(current);
    return std::nullopt;
}

QString nextStamp()
{
    // One clock for every family and every worker thread: records of one table are stamped by
    // several of them.
    static std::mutex lock;
    static long long last = 0;
    long long now = ServiceClock::nowMicroseconds();
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (now <= last)
            now = last + 1;
        last = now;
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(now / 1000, Qt::UTC);
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral(".%1Z").arg(now % 1000000, 6, 10, QLatin1Char('0'));
}

std::string nextStampText()
{
    return nextStamp().toStdString();
}

QString newLowerUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

std::string text(const QString &s)
{
    return s.toStdString();
}

QString qtext(const std::string &s)
{
    return QString::fromStdString(s);
}

QString qtext(const Doc &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

namespace {

bool validTableName(const QString &table)
{
    static const QRegularExpression form(QStringLiteral("^[a-z][a-z_]{0,40}$"));
    return form.match(table).hasMatch();
}

bool tableExists(Store &store, const QString &table)
{
    return store.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).next();
}

// Tables of an earlier version kept records without an owner (id, json). They are kept aside
// under another name; when the folder has one account only, its records are taken over by it.
void upgradeUnowned(Store &store, const QString &table)
{
    QSqlQuery shape = store.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    if (!shape.next() || !shape.value(0).toString().contains(QLatin1String("json TEXT NOT NULL")))
        return;
    QString aside = table + QStringLiteral("_unowned");
    for (int n = 2; tableExists(store, aside); ++n)
        aside = table + QStringLiteral("_unowned_") + QString::number(n);
    store.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, aside));
    if (!tableExists(store, QStringLiteral("auth_users")))
        return;
    QSqlQuery users = store.exec(QStringLiteral("SELECT id FROM auth_users LIMIT 2"));
    QStringList ids;
    while (users.next())
        ids << users.value(0).toString();
    if (ids.size() != 1)
        return;
    store.ensureSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                      " owner TEXT NOT NULL, id TEXT NOT NULL, doc TEXT NOT NULL, UNIQUE(owner, id))")
                           .arg(table));
    store.exec(QStringLiteral("INSERT INTO %1 (owner, id, doc) SELECT ?, id, json FROM %2 ORDER BY rowid").arg(table, aside),
               {QStringLiteral("user:") + ids.first()});
}

} // namespace

namespace {
QHash<QString, QList<DocumentTable::WriteHook>> &writeHooks()
{
    static QHash<QString, QList<DocumentTable::WriteHook>> hooks;
    return hooks;
}

void runWriteHooks(Store &store, const QString &table, const QString &owner, const QString &id, const Doc *doc)
{
    const auto found = writeHooks().constFind(table);
    if (found == writeHooks().constEnd())
        return;
    for (const DocumentTable::WriteHook hook : *found)
        hook(store, owner, id, doc);
}
} // namespace

void DocumentTable::addWriteHook(const QString &table, WriteHook hook)
{
    // Every service made in one process registers its families again: each hook runs once.
    QList<WriteHook> &hooks = writeHooks()[table];
    if (!hooks.contains(hook))
        hooks.append(hook);
}

DocumentTable::DocumentTable(QString table) : m_table(std::move(table))
{
    if (!validTableName(m_table))
        throw StoreError("bad table name");
}

void DocumentTable::ensure(Store &store) const
{
    store.writeTransaction([&] {
        upgradeUnowned(store, m_table);
        store.ensureSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                          " owner TEXT NOT NULL, id TEXT NOT NULL, doc TEXT NOT NULL, UNIQUE(owner, id))")
                               .arg(m_table));
    });
}

bool DocumentTable::isDocumentTable(Store &store, const QString &table)
{
    if (!validTableName(table))
        return false;
    QSqlQuery q = store.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    return q.next() && q.value(0).toString().contains(QLatin1String("owner TEXT NOT NULL, id TEXT NOT NULL, doc TEXT NOT NULL"));
}

std::optional<Doc> DocumentTable::get(Store &store, const QString &owner, const QString &id) const
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM %1 WHERE owner = ? AND id = ?").arg(m_table), {owner, id});
    if (!q.next())
        return std::nullopt;
    return Doc::parse(q.value(0).toString().toStdString());
}

std::vector<Doc> DocumentTable::all(Store &store, const QString &owner) const
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM %1 WHERE owner = ? ORDER BY seq").arg(m_table), {owner});
    std::vector<Doc> out;
    while (q.next())
        out.push_back(Doc::parse(q.value(0).toString().toStdString()));
    return out;
}

std::vector<Doc> DocumentTable::containing(Store &store, const QString &owner, const QString &lowerNeedle) const
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM %1 WHERE owner = ? AND instr(lower(doc), ?) > 0 ORDER BY seq").arg(m_table),
                             {owner, lowerNeedle});
    std::vector<Doc> out;
    while (q.next())
        out.push_back(Doc::parse(q.value(0).toString().toStdString()));
    return out;
}

void DocumentTable::put(Store &store, const QString &owner, const QString &id, const Doc &doc) const
{
    store.run(QStringLiteral("INSERT INTO %1 (owner, id, doc) VALUES (?, ?, ?)"
                             " ON CONFLICT(owner, id) DO UPDATE SET doc = excluded.doc")
                  .arg(m_table),
              {owner, id, QString::fromStdString(doc.dump())});
    runWriteHooks(store, m_table, owner, id, &doc);
}

bool DocumentTable::remove(Store &store, const QString &owner, const QString &id) const
{
    const bool removed = store.run(QStringLiteral("DELETE FROM %1 WHERE owner = ? AND id = ?").arg(m_table), {owner, id}) > 0;
    if (removed)
        runWriteHooks(store, m_table, owner, id, nullptr);
    return removed;
}

bool isText(const Doc &object, const char *key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

bool isText(const JsonBody &body, const char *key)
{
    return body[key].is_string();
}

bool isTextOrNull(const JsonBody &body, const char *key)
{
    return body[key].is_null() || body[key].is_string();
}

bool isTextList(const Doc &value)
{
    if (!value.is_array())
        return false;
    for (const Doc &element : value) {
        if (!element.is_string())
            return false;
    }
    return true;
}

QUrlQuery formFields(const QByteArray &body)
{
    QByteArray spaced = body;
    spaced.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(spaced));
}

std::optional<long long> numberParam(const RouteContext &ctx, const QString &name)
{
    bool ok = false;
    const long long id = ctx.param(name).toLongLong(&ok);
    return ok ? std::optional<long long>(id) : std::nullopt;
}

} // namespace ostrel::service
