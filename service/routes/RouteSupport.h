#pragma once

#include "Router.h"
#include "Store.h"

#include <QtCore/QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace ostrel::service {

using Doc = nlohmann::ordered_json;

// The account a data route acts for: the user of a live session's token the sign-in routes
// issued. Absent for a missing, unknown, expired or revoked token; data routes then answer 401.
std::optional<QString> callerAccount(const RouteContext &ctx);

HttpResponse notAuthenticated();

// A handler of a data route, given the caller's account; answers 401 without one.
template <HttpResponse (*Handler)(RouteContext &, const QString &)>
RouteHandler forAccount()
{
    return [](RouteContext &ctx) {
        const auto owner = callerAccount(ctx);
        return owner ? Handler(ctx, *owner) : notAuthenticated();
    };
}

// The request body as a JSON object; absent when it is empty, not JSON, or not an object.
std::optional<Doc> jsonObjectBody(const RouteContext &ctx);

HttpResponse jsonReply(int status, const Doc &body);
// 409 for an edit whose base is not the stored version: {"detail":{"code":"stale_base","current":{...}}}.
HttpResponse staleBase(const Doc &current);

// A fresh `updated_at` text: UTC with six fractional digits, strictly later than every earlier
// one this process handed out, so two writes never share a version.
QString nextStamp();
std::string nextStampText();

QString newLowerUuid();
std::string text(const QString &s);
QString qtext(const std::string &s);

// Documents of one kind, kept per account as JSON text in their own table. The stand-in stores
// what it is sent; the client never sees a field it did not send or the service did not set.
//
// A shared table is one that other route families read and write too (notes, tasks, task lists):
// it keeps one record per id for the whole service, in the families' common form, and the owner
// passed to it is not used.
class DocumentTable {
public:
    enum class Scope { perAccount, shared };
    explicit DocumentTable(QString table, Scope scope = Scope::perAccount) : m_table(std::move(table)), m_scope(scope) {}
    void ensure(Store &store) const;

    std::optional<Doc> get(Store &store, const QString &owner, const QString &id) const;
    std::vector<Doc> all(Store &store, const QString &owner) const;   // in creation order
    void put(Store &store, const QString &owner, const QString &id, const Doc &doc) const;
    bool remove(Store &store, const QString &owner, const QString &id) const;

private:
    QString m_table;
    Scope m_scope;
};

// Small readers for request bodies: they say whether a key holds the kind they want.
bool isText(const Doc &body, const char *key);
bool isTextOrNull(const Doc &body, const char *key);
bool isTextList(const Doc &value);

} // namespace ostrel::service
