/*
 * Serves a fixed catalogue of import sources and keeps at most one stored connection for each
 * account and source. An account first posts to connect, which stores an unconnected record with a
 * random state and answers an authorize URL. Opening that URL marks the record connected and
 * redirects the browser to the program. Only then do containers and preview answer, since both
 * pass through connectedSource. Preview builds its items from the catalogue and stores nothing.
 * Deleting removes the record, so the account must connect and authorize again.
 */
#include "routes/RouteSupport.h"

#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>
#include <algorithm>
#include <set>

namespace ostrel::service {
namespace {

// One importable page, database or project. The pointers refer to string literals, so copies of
// the struct stay valid for the whole run.
struct Container {
    const char *id;
    const char *title;
    const char *context;
    const char *kind;
    const char *itemKind;   // what the container's one item becomes: "note" or "task"
    const char *body;
};

struct Source {
    const char *id;
    const char *label;
    bool available;
    // Empty for the source marked unavailable: connect refuses that one before a record exists, so
    // its containers are not listed.
    std::vector<Container> containers;
};

// The sources the stand-in can read on the user's behalf, each with a fixed small content.
const std::vector<Source> &sources()
{
    // Built on the first call and constant afterwards, so pointers to its elements, which
    // sourceNamed and sourceOfPath hand out, stay valid between requests.
    static const std::vector<Source> all = {
        {"notion", "Notion", true,
         {{"page-roadmap", "Roadmap", "Team workspace", "page", "note", "# Roadmap\n\n- Ship the beta\n- Collect feedback"},
          {"db-reading", "Reading list", "Team workspace", "database", "note", "# Reading list\n\n1. A book"}}},
        {"todoist", "Todoist", true,
         {{"project-inbox", "Inbox", "Personal", "project", "task", "Call the bank"},
          {"project-home", "Home", "Personal", "project", "task", "Fix the shelf"}}},
        {"evernote", "Evernote", false, {}},
    };
    return all;
}

// Matches the exact id, case included: "notion" is found, "Notion" gives null. The result points
// into the catalogue, so the caller must not free it.
const Source *sourceNamed(const QString &id)
{
    for (const Source &source : sources()) {
        if (id == QLatin1String(source.id))
            return &source;
    }
    return nullptr;
}

// The SELECT in authorize names this table in its own text, so the two names must change together.
const DocumentTable importConnectionTable_{QStringLiteral("import_source_connections")};
const DocumentTable &importConnectionTable() { return importConnectionTable_; }

HttpResponse available(RouteContext &, const QString &)
{
    Doc out = Doc::object();
    for (const Source &source : sources())
        out[source.id] = source.available;
    return jsonReply(200, out);
}

// Starts a connection. The record is stored under the source's id, not under the new connection
// id, so connecting again replaces the earlier record: its old state no longer matches, and the
// source counts as unconnected until authorize runs for the new state.
HttpResponse connect(RouteContext &ctx, const QString &owner)
{
    const Source *source = sourceNamed(ctx.param(QStringLiteral("id")));
    if (!source)
        return errorResponse(404, QStringLiteral("import_source_not_found"));
    if (!source->available)
        return errorResponse(409, QStringLiteral("import_source_unavailable"));
    // The Id128 form is 32 hex digits without braces or dashes, so it can be appended to the URL
    // without escaping.
    const QString state = QUuid::createUuid().toString(QUuid::Id128);
    const Doc connection{{"id", text(newLowerUuid())}, {"state", text(state)}, {"connected", false}};
    importConnectionTable().put(ctx.store, owner, QString::fromLatin1(source->id), connection);
    const QString authorize = ctx.baseUrl + QStringLiteral("/import-sources/authorize?state=") + state;
    return jsonReply(200, Doc{{"id", connection["id"]}, {"authorize_url", text(authorize)}, {"state", text(state)}});
}

// The provider's consent page, opened in the user's browser: it completes the connection whose
// state it carries. It needs no bearer token; the state is the secret.
HttpResponse authorize(RouteContext &ctx)
{
    const QString state = ctx.request.query.queryItemValue(QStringLiteral("state"));
    if (state.isEmpty())
        return errorResponse(400, QStringLiteral("state is required"));
    // The request carries no account, so the search runs over the records of all owners. Owner and
    // id are selected as well because put needs both to write the match back to the same record.
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT owner, id, doc FROM import_source_connections"));
    while (q.next()) {
        Doc connection = Doc::parse(q.value(2).toString().toStdString());
        // A state works once. After the record is marked connected, opening the same page again
        // finds no match and ends in the 404 below.
        if (connection["state"] == Doc(text(state)) && !connection["connected"].get<bool>()) {
            connection["connected"] = true;
            // Saved before the redirect goes out, so the program can ask for containers as soon as
            // its callback is opened.
            importConnectionTable().put(ctx.store, q.value(0).toString(), q.value(1).toString(), connection);
            // Back to the program, as the hosted service's provider callback does.
            QUrlQuery back;
            back.addQueryItem(QStringLiteral("state"), state);
            back.addQueryItem(QStringLiteral("status"), QStringLiteral("connected"));
            QUrl target;
            target.setScheme(QStringLiteral("ostrel"));
            target.setHost(QStringLiteral("oauth"));
            // The leading slash is required: QUrl treats a URL with a host and a relative path as
            // invalid.
            target.setPath(QStringLiteral("/callback"));
            target.setQuery(back);
            HttpResponse r = HttpResponse::empty(302);
            r.setHeader("location", target.toEncoded());
            return r;
        }
    }
    return errorResponse(404, QStringLiteral("unknown_state"));
}

// The source a path names: by its own name, or by the id of the caller's connection to it.
const Source *sourceOfPath(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    if (const Source *source = sourceNamed(id))
        return source;
    // Only the caller's own records are compared, so the id of another account's connection gives
    // null. This costs up to one store read per source, which is why the plain name is tried
    // first.
    for (const Source &source : sources()) {
        const auto connection = importConnectionTable().get(ctx.store, owner, QString::fromLatin1(source.id));
        if (connection && (*connection)["id"] == Doc(text(id)))
            return &source;
    }
    return nullptr;
}

// The connected source, or the answer that says why there is none.
std::variant<const Source *, HttpResponse> connectedSource(RouteContext &ctx, const QString &owner)
{
    const Source *source = sourceOfPath(ctx, owner);
    if (!source)
        return errorResponse(404, QStringLiteral("import_source_not_found"));
    // A record exists from connect onwards but is connected only after authorize, so both tests
    // are needed. Either failure gives the same 409.
    const auto connection = importConnectionTable().get(ctx.store, owner, QString::fromLatin1(source->id));
    if (!connection || !(*connection)["connected"].get<bool>())
        return errorResponse(409, QStringLiteral("not_connected"));
    return source;
}

HttpResponse containers(RouteContext &ctx, const QString &owner)
{
    auto found = connectedSource(ctx, owner);
    if (auto *refusal = std::get_if<HttpResponse>(&found))
        return *refusal;
    Doc list = Doc::array();
    // Leaves out body and itemKind, which the caller gets from preview.
    for (const Container &c : std::get<const Source *>(found)->containers)
        list.push_back(Doc{{"id", c.id}, {"title", c.title}, {"context", c.context}, {"kind", c.kind}});
    return jsonReply(200, Doc{{"containers", list}});
}

// Turns the selected containers into candidate items. The connection is checked first, then the
// body, then each id, and one unknown id refuses the whole request instead of giving a partial
// list.
HttpResponse preview(RouteContext &ctx, const QString &owner)
{
    auto found = connectedSource(ctx, owner);
    if (auto *refusal = std::get_if<HttpResponse>(&found))
        return *refusal;
    const Source &source = *std::get<const Source *>(found);
    const auto body = jsonObjectBody(ctx);
    if (!body || !body->contains("selected") || !isTextList((*body)["selected"]))
        return errorResponse(422, QStringLiteral("selected must be a list of texts"));
    // The set drops duplicates and sorts, so the answer does not follow the order sent:
    // project-inbox, project-home, project-inbox gives two candidates, project-home first.
    std::set<std::string> selected;
    for (const Doc &id : (*body)["selected"])
        selected.insert(id.get<std::string>());
    Doc candidates = Doc::array();
    for (const std::string &id : selected) {
        const auto c = std::find_if(source.containers.begin(), source.containers.end(),
                                    [&](const Container &x) { return id == x.id; });
        if (c == source.containers.end())
            return errorResponse(422, QStringLiteral("unknown container %1").arg(QString::fromStdString(id)));
        const std::string key = std::string(source.id) + ":" + c->id;
        Doc item;
        // A version 5 UUID is computed from the key, here for example "notion:page-roadmap", so
        // the same container gets the same id in each preview. A random UUID would differ from one
        // preview to the next.
        item["id"] = text(QUuid::createUuidV5(QUuid(), QString::fromStdString(key)).toString(QUuid::WithoutBraces).toLower());
        item["key"] = key;
        item["kind"] = c->itemKind;
        item["title"] = c->title;
        item["body"] = c->body;
        item["tags"] = Doc::array();
        item["completed"] = false;
        item["priority"] = 0;
        // The page or project the item came from, as earlier imports are matched by.
        item["source_metadata"] = Doc{{"source", source.id}, {"source_id", c->id}, {"container_id", c->id}};
        candidates.push_back(Doc{{"item", item}, {"warnings", Doc::array()}, {"blocked", false}});
    }
    return jsonReply(200, Doc{{"label", source.label}, {"candidates", candidates}});
}

// Takes a source name or a connection id. A connection still waiting for authorize can be removed
// too, while a second delete finds no record and gets 404.
HttpResponse disconnect(RouteContext &ctx, const QString &owner)
{
    const Source *source = sourceOfPath(ctx, owner);
    if (!source || !importConnectionTable().remove(ctx.store, owner, QString::fromLatin1(source->id)))
        return errorResponse(404, QStringLiteral("not_connected"));
    return jsonReply(200, Doc{{"disconnected", true}});
}

const RouteRegistrar importSourceRoutes([](Router &router, Store &store) {
    // The table is ensured before the routes are added, as the handlers read and write it without
    // checking that it exists.
    importConnectionTable().ensure(store);
    router.add("GET", QStringLiteral("/api/import-sources"), forAccount<available>());
    router.add("POST", QStringLiteral("/api/import-sources/{id}/connect"), forAccount<connect>());
    router.add("POST", QStringLiteral("/api/import-sources/{id}/containers"), forAccount<containers>());
    router.add("POST", QStringLiteral("/api/import-sources/{id}/preview"), forAccount<preview>());
    router.add("DELETE", QStringLiteral("/api/import-sources/{id}"), forAccount<disconnect>());
    router.add("GET", QStringLiteral("/import-sources/authorize"), authorize);
});

} // namespace
} // namespace ostrel::service
