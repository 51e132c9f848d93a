#include "IdempotencyLedger.h"

#include "Store.h"
#include "routes/RouteSupport.h"

namespace ostrel::service::IdempotencyLedger {

void ensureSchema(Store &store)
{
    store.ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS idempotent_answers (caller TEXT NOT NULL, key TEXT NOT NULL, method TEXT NOT NULL, "
        "path TEXT NOT NULL, status INTEGER NOT NULL, content_type TEXT NOT NULL, body BLOB NOT NULL, "
        "PRIMARY KEY (caller, key))"));
}

HttpResponse run(Store &store, const HttpRequest &request, const std::function<HttpResponse()> &work)
{
    const QByteArray key = request.header("idempotency-key");
    const std::optional<QString> caller = key.isEmpty() ? std::nullopt : callerAccount(store, request);
    if (!caller || key.size() > 200)
        return work();
    const QString method = QString::fromLatin1(request.method);
    QSqlQuery found = store.exec(QStringLiteral("SELECT method, path, status, content_type, body FROM idempotent_answers "
                                                "WHERE caller = ? AND key = ?"),
                                 {*caller, QString::fromLatin1(key)});
    if (found.next()) {
        // The same key on another request is the client's mistake, not a repeat.
        if (found.value(0).toString() != method || found.value(1).toString() != request.path)
            return errorResponse(422, QStringLiteral("Idempotency-Key reused for another request"));
        HttpResponse stored = HttpResponse::empty(found.value(2).toInt());
        stored.body = found.value(4).toByteArray();
        if (const QByteArray type = found.value(3).toString().toLatin1(); !type.isEmpty())
            stored.setHeader("content-type", type);
        stored.setHeader("idempotent-replayed", "true");
        return stored;
    }
    HttpResponse response = work();
    // Only answers that changed something are worth replaying; a refusal may be tried again.
    if (response.status >= 200 && response.status < 300 && !response.dropConnection) {
        QByteArray type;
        for (const auto &[name, value] : response.headers) {
            if (name == "content-type")
                type = value;
        }
        store.exec(QStringLiteral("INSERT OR REPLACE INTO idempotent_answers VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {*caller, QString::fromLatin1(key), method, request.path, response.status,
                    // an answer without type or body (204) is kept with empty ones, not NULL
                    type.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(QString::fromLatin1(type)),
                    response.body.isEmpty() ? QVariant(QByteArray("")) : QVariant(response.body)});
    }
    return response;
}

} // namespace ostrel::service::IdempotencyLedger
