#include "routes/RouteSupport.h"

#include "ApiSupport.h"
#include "DocTable.h"
#include "routes/AuthSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QUuid>

namespace ostrel::service {

std::optional<QString> callerAccount(const RouteContext &ctx)
{
    // Only a token of a live session of the sign-in routes names an account; any other is refused.
    if (const auto who = auth::bearer(ctx.store, ctx.request))
        return QStringLiteral("user:") + who->userID;
    return std::nullopt;
}

HttpResponse notAuthenticated()
{
    return errorResponse(401, QStringLiteral("not_authenticated"));
}

std::optional<Doc> jsonObjectBody(const RouteContext &ctx)
{
    return api::objectBody(ctx);
}

HttpResponse jsonReply(int status, const Doc &body)
{
    return api::json(status, body);
}

HttpResponse staleBase(const Doc &current)
{
    return api::staleBase(current);
}

std::string nextStampText()
{
    return api::stamp().toStdString();
}

QString nextStamp()
{
    return api::stamp();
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

void DocumentTable::ensure(Store &store) const
{
    if (m_scope == Scope::shared) {
        DocTable::ensure(store, m_table);
        return;
    }
    store.ensureSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                      " owner TEXT NOT NULL, id TEXT NOT NULL, doc TEXT NOT NULL, UNIQUE(owner, id))")
                           .arg(m_table));
}

std::optional<Doc> DocumentTable::get(Store &store, const QString &owner, const QString &id) const
{
    if (m_scope == Scope::shared)
        return DocTable(store, m_table).get(id);
    QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM %1 WHERE owner = ? AND id = ?").arg(m_table), {owner, id});
    if (!q.next())
        return std::nullopt;
    return Doc::parse(q.value(0).toString().toStdString());
}

std::vector<Doc> DocumentTable::all(Store &store, const QString &owner) const
{
    if (m_scope == Scope::shared)
        return DocTable(store, m_table).all();
    QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM %1 WHERE owner = ? ORDER BY seq").arg(m_table), {owner});
    std::vector<Doc> out;
    while (q.next())
        out.push_back(Doc::parse(q.value(0).toString().toStdString()));
    return out;
}

void DocumentTable::put(Store &store, const QString &owner, const QString &id, const Doc &doc) const
{
    if (m_scope == Scope::shared) {
        DocTable(store, m_table).put(id, doc);
        return;
    }
    const QString json = QString::fromStdString(doc.dump());
    QSqlQuery q = store.exec(QStringLiteral("UPDATE %1 SET doc = ? WHERE owner = ? AND id = ?").arg(m_table),
                             {json, owner, id});
    if (q.numRowsAffected() > 0)
        return;
    store.exec(QStringLiteral("INSERT INTO %1 (owner, id, doc) VALUES (?, ?, ?)").arg(m_table), {owner, id, json});
}

bool DocumentTable::remove(Store &store, const QString &owner, const QString &id) const
{
    if (m_scope == Scope::shared)
        return DocTable(store, m_table).remove(id);
    QSqlQuery q = store.exec(QStringLiteral("DELETE FROM %1 WHERE owner = ? AND id = ?").arg(m_table), {owner, id});
    return q.numRowsAffected() > 0;
}

bool isText(const Doc &body, const char *key)
{
    return body.contains(key) && body[key].is_string();
}

bool isTextOrNull(const Doc &body, const char *key)
{
    return !body.contains(key) || body[key].is_null() || body[key].is_string();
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

} // namespace ostrel::service
