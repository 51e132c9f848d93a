// Connected outside accounts and the start of a browser connection.

#include "routes/AuthSupport.h"
#include "routes/ConnectionStart.h"
#include "routes/RouteSupport.h"

#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

using Json = Doc;

const DocumentTable connectionTable_{QStringLiteral("connections")};
const DocumentTable &connectionTable() { return connectionTable_; }

const DocumentTable startTable_{QStringLiteral("oauth_starts")};
const DocumentTable &startTable() { return startTable_; }

const DocumentTable connectionSourceTable_{QStringLiteral("calendar_sources")};
const DocumentTable &connectionSourceTable() { return connectionSourceTable_; }

// The consent page is opened by a browser without the caller's session: a start's state leads
// to its account through this pseudo-owner.
const QString kStateOwner = QStringLiteral("oauth-connect-states");

// A member's text, or empty when it is missing or not a text (seeded records vary).
std::string memberText(const Doc &doc, const char *key)
{
    const auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A record's id as the table's key, whether it was stored as a number or a text.
QString idText(const Doc &doc)
{
    const auto it = doc.find("id");
    if (it == doc.end())
        return QString();
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return it->is_string() ? qtext(it->get<std::string>()) : QString();
}

// Discovery and calendar syncs of connected accounts take one read to finish, so clients see them
// running before they are done.
bool advanceOneRead(Doc &doc, const char *stateKey, const char *doneState, const char *stampKey)
{
    const std::string state = memberText(doc, stateKey);
    if (state != "running" && state != "queued" && state != "pending")
        return false;
    const int reads = doc.contains("pending_reads") && doc["pending_reads"].is_number_integer() ? doc["pending_reads"].get<int>() : 0;
    if (reads < 1) {
        doc["pending_reads"] = reads + 1;
        if (state == "queued")
            doc[stateKey] = "running";
        return true;
    }
    doc["pending_reads"] = 0;
    doc[stateKey] = doneState;
    doc[stampKey] = nextStampText();
    return true;
}

Doc newConnection(qint64 id, const QString &provider, const QString &email, const Doc &capabilities)
{
    Doc c;
    c["id"] = id;
    c["provider"] = provider == QLatin1String("google") ? "google" : "msgraph";
    c["provider_label"] = provider == QLatin1String("google") ? "Google" : "Microsoft";
    c["email"] = text(email);
    c["display_name"] = text(email.section(QLatin1Char('@'), 0, 0));
    c["status"] = "active";
    c["login_enabled"] = false;
    c["capabilities"] = capabilities;
    c["event_management_supported"] = true;
    c["connected_at"] = nextStampText();
    c["discovery_state"] = "running";
    c["last_discovered_at"] = nullptr;
    c["calendar_sources"] = 2;
    return c;
}

void addConnectionCalendars(Store &store, const QString &owner, const Doc &connection)
{
    const QString email = qtext(connection.value("email", Doc("")));
    const QStringList names{email, QStringLiteral("Team")};
    for (const QString &name : names) {
        const qint64 id = store.nextNumber(QStringLiteral("calendar_sources"));
        Doc source;
        source["id"] = id;
        source["name"] = text(name);
        source["kind"] = connection.value("provider", std::string("google"));
        source["enabled"] = true;
        source["writable"] = false;
        source["is_primary"] = name == email;
        source["sync_state"] = "pending";
        source["last_synced_at"] = nullptr;
        source["connection"] = {{"id", connection["id"]}, {"email", connection["email"]}, {"provider", connection["provider"]},
                                {"status", "active"}};
        connectionSourceTable().put(store, owner, QString::number(id), source);
    }
}

// A reconnected account's calendars are read again: each is queued as a sync is.
void queueConnectionCalendars(Store &store, const QString &owner, qint64 connection)
{
    for (Doc &source : connectionSourceTable().all(store, owner)) {
        const auto ref = source.find("connection");
        if (ref == source.end() || !ref->is_object() || ref->value("id", qint64(0)) != connection)
            continue;
        source["sync_state"] = "pending";
        source["pending_reads"] = 0;
        connectionSourceTable().put(store, owner, QString::number(source.value("id", qint64(0))), source);
    }
}

// The provider's consent page of a connection. Without "email" it shows a form; with it (or with
// "deny=1", or "error=<code>") it decides and sends the browser back with the start's state.
HttpResponse connectAuthorize(RouteContext &ctx)
{
    const QString provider = ctx.param(QStringLiteral("provider"));
    const QString state = ctx.request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const auto link = state.isEmpty() ? std::nullopt : startTable().get(ctx.store, kStateOwner, state);
    const QString owner = link ? qtext(link->value("owner", Doc(""))) : QString();
    const auto start = link ? startTable().get(ctx.store, owner, state) : std::nullopt;
    if (!start || qtext(start->value("provider", Doc(""))) != provider)
        return HttpResponse::text(400, "This connection request is unknown or was already used.\n");
    const QString email = ctx.request.query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded).trimmed();
    const QString error = ctx.request.query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const bool deny = ctx.request.query.queryItemValue(QStringLiteral("deny")) == QLatin1String("1");
    if (email.isEmpty() && !deny && error.isEmpty()) {
        const QString page = QStringLiteral("<!doctype html><title>Fake ") + provider.toHtmlEscaped()
                             + QStringLiteral(" consent</title><form method=get><input type=hidden name=state value=\"")
                             + state.toHtmlEscaped()
                             + QStringLiteral("\"><label>Email <input name=email type=email></label> <button>Allow</button>"
                                              " <button name=deny value=1>Cancel</button></form>\n");
        return HttpResponse::text(200, page.toUtf8(), "text/html; charset=utf-8");
    }
    startTable().remove(ctx.store, kStateOwner, state);
    startTable().remove(ctx.store, owner, state);

    QUrlQuery back;
    back.addQueryItem(QStringLiteral("state"), state);
    const Doc capabilities = start->value("capabilities", Doc::array());
    if (deny) {
        back.addQueryItem(QStringLiteral("status"), QStringLiteral("denied"));
    } else if (!error.isEmpty()) {
        back.addQueryItem(QStringLiteral("status"), error);
    } else if (start->contains("sign_in_only") && (*start)["sign_in_only"].is_boolean() && (*start)["sign_in_only"].get<bool>()) {
        // A sign-in-only link adds the provider as a way into this account, and only for its own
        // address; no calendars come with it.
        const QString prefix = QStringLiteral("user:");
        const auto user = owner.startsWith(prefix) ? auth::userById(ctx.store, owner.mid(prefix.size())) : std::nullopt;
        if (!user) {
            back.addQueryItem(QStringLiteral("status"), QStringLiteral("failed"));
        } else if (user->email.compare(email, Qt::CaseInsensitive) != 0) {
            back.addQueryItem(QStringLiteral("status"), QStringLiteral("email_mismatch"));
        } else {
            ctx.store.exec(QStringLiteral("UPDATE auth_users SET provider = ? WHERE id = ?"), {provider, user->id});
            back.addQueryItem(QStringLiteral("status"), QStringLiteral("connected"));
        }
    } else if (start->contains("connection_id") && (*start)["connection_id"].is_number_integer()) {
        const QString id = QString::number((*start)["connection_id"].get<qint64>());
        auto connection = connectionTable().get(ctx.store, owner, id);
        if (!connection) {
            back.addQueryItem(QStringLiteral("status"), QStringLiteral("connection_changed"));
        } else {
            (*connection)["capabilities"] = capabilities;
            (*connection)["status"] = "active";
            connectionTable().put(ctx.store, owner, id, *connection);
            queueConnectionCalendars(ctx.store, owner, connection->value("id", qint64(0)));
            back.addQueryItem(QStringLiteral("status"), QStringLiteral("connected"));
            back.addQueryItem(QStringLiteral("connection_id"), id);
        }
    } else {
        std::optional<Doc> existing;
        for (Doc &c : connectionTable().all(ctx.store, owner))
            if (qtext(c.value("email", Doc(""))).compare(email, Qt::CaseInsensitive) == 0)
                existing = std::move(c);
        if (existing) {
            (*existing)["capabilities"] = capabilities;
            connectionTable().put(ctx.store, owner, QString::number(existing->value("id", qint64(0))), *existing);
            queueConnectionCalendars(ctx.store, owner, existing->value("id", qint64(0)));
        } else {
            const qint64 id = ctx.store.nextNumber(QStringLiteral("connections"));
            existing = newConnection(id, provider, email, capabilities);
            connectionTable().put(ctx.store, owner, QString::number(id), *existing);
            addConnectionCalendars(ctx.store, owner, *existing);
        }
        back.addQueryItem(QStringLiteral("status"), QStringLiteral("connected"));
        back.addQueryItem(QStringLiteral("connection_id"), QString::number(existing->value("id", qint64(0))));
    }
    QUrl target;
    target.setScheme(qtext(start->value("return_scheme", Doc("ostrel"))));
    target.setHost(QStringLiteral("oauth"));
    target.setPath(QStringLiteral("/callback"));
    target.setQuery(back);
    HttpResponse r = HttpResponse::empty(302);
    r.setHeader("location", target.toEncoded());
    return r;
}

// The caller's connection named by the path, changed by `change` and stored again.
template <typename Change>
HttpResponse changeConnection(RouteContext &ctx, int status, Change change)
{
    const QString id = ctx.param(QStringLiteral("id"));
    auto connection = connectionTable().get(ctx.store, ctx.owner, id);
    if (!connection)
        return notFound();
    change(*connection);
    connectionTable().put(ctx.store, ctx.owner, id, *connection);
    return HttpResponse::empty(status);
}

const RouteRegistrar connectionRoutes([](Router &router, Store &store) {
    connectionTable().ensure(store);
    startTable().ensure(store);

    router.add("GET", QStringLiteral("/api/connections"), storingRead(authed([](RouteContext &ctx) {
        Json list = Json::array();
        for (Json &connection : connectionTable().all(ctx.store, ctx.owner)) {
            const QString id = idText(connection);
            if (!id.isEmpty() && advanceOneRead(connection, "discovery_state", "ok", "last_discovered_at")) {
                connectionTable().put(ctx.store, ctx.owner, id, connection);
                // Discovery found the account's calendars again: they sync next.
                if (memberText(connection, "discovery_state") == "ok")
                    for (Json &source : connectionSourceTable().all(ctx.store, ctx.owner)) {
                        const auto link = source.find("connection");
                        const auto enabled = source.find("enabled");
                        if (link == source.end() || !link->is_object() || idText(*link) != id
                            || (enabled != source.end() && enabled->is_boolean() && !enabled->get<bool>()))
                            continue;
                        source["sync_state"] = "pending";
                        source["pending_reads"] = 0;
                        connectionSourceTable().put(ctx.store, ctx.owner, idText(source), source);
                    }
            }
            connection.erase("pending_reads");
            list.push_back(std::move(connection));
        }
        return jsonReply(200, list);
    })));
    router.add("GET", QStringLiteral("/oauth/{provider}/authorize"), connectAuthorize);

    router.add("POST", QStringLiteral("/api/connections/{id}/calendars/refresh"), authed([](RouteContext &ctx) {
        return changeConnection(ctx, 202, [](Json &connection) {
            connection["discovery_state"] = "queued";
            connection["pending_reads"] = 0;
        });
    }));

    router.add("DELETE", QStringLiteral("/api/connections/{id}/event-access"), authed([](RouteContext &ctx) {
        return changeConnection(ctx, 204, [](Json &connection) {
            Json kept = Json::array();
            for (const Json &c : connection.value("capabilities", Json::array())) {
                if (c != "calendar_manage_events")
                    kept.push_back(c);
            }
            connection["capabilities"] = kept;
        });
    }));

    router.add("DELETE", QStringLiteral("/api/connections/{id}"), authed([](RouteContext &ctx) {
        return connectionTable().remove(ctx.store, ctx.owner, ctx.param(QStringLiteral("id"))) ? HttpResponse::empty(204)
                                                                                               : notFound();
    }));
});

} // namespace

// Connect mode of the provider start (the sign-in family owns the route): the address the browser
// opens, and the state that comes back with the grant.
HttpResponse connectionStart(RouteContext &ctx)
{
    return authed([](RouteContext &ctx) {
        const QString provider = ctx.param(QStringLiteral("provider"));
        if (provider != QLatin1String("google") && provider != QLatin1String("microsoft"))
            return notFound();
        const auto body = jsonObjectBody(ctx);
        if (!body || (*body)["mode"] != "connect" || !(*body)["capabilities"].is_array())
            return unprocessable(QStringLiteral("mode connect and capabilities are required"));
        const QString state = QUuid::createUuid().toString(QUuid::Id128);
        Json start = body->doc();
        start["id"] = text(state);
        start["provider"] = text(provider);
        startTable().put(ctx.store, ctx.owner, state, start);
        startTable().put(ctx.store, kStateOwner, state, Json{{"owner", text(ctx.owner)}});
        Json answer;
        answer["authorize_url"] = text(ctx.baseUrl + QStringLiteral("/oauth/") + provider + QStringLiteral("/authorize?state=") + state);
        answer["state"] = text(state);
        return jsonReply(200, answer);
    }).run(ctx);
}

} // namespace ostrel::service
