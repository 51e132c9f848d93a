#pragma once

// Helpers every route family shares: the caller's account, checked reading of JSON bodies, JSON
// answers, stale-base conflicts, update stamps and the per-account record tables. See Router.h
// for how a route is written.

#include "Router.h"
#include "Store.h"

#include <QtCore/QString>
#include <QtCore/QUrlQuery>
#include "OstrelKit/Base/Json.h"
#include <optional>
#include <vector>

namespace ostrel::service {

using Doc = nlohmann::ordered_json;

// Records stored without a version get this one, so their version still never moves by itself.
inline constexpr const char *kNoVersion = "2000-01-01T00:00:00.000000Z";

// A request body that is a JSON object, read only through checked access: a key that is
// missing reads as null, so a handler never reaches nlohmann's unchecked const operator[].
class JsonBody {
public:
    explicit JsonBody(Doc object) : m_doc(std::move(object)) {}

    const Doc &operator[](const char *key) const;
    const Doc &operator[](const std::string &key) const { return (*this)[key.c_str()]; }
    bool contains(const char *key) const { return m_doc.contains(key); }
    auto items() const { return m_doc.items(); }
    // The key's value when present and of type T, else the fallback.
    template <typename T>
    T value(const char *key, T fallback) const
    {
        const auto it = m_doc.find(key);
        if (it == m_doc.end())
            return fallback;
        try {
            return it->template get<T>();
        } catch (const Doc::exception &) {
            return fallback;
        }
    }
    const Doc &doc() const { return m_doc; }

private:
    Doc m_doc;
};

// The request body as a JSON object; absent when it is empty, not JSON, or not an object.
std::optional<JsonBody> jsonObjectBody(const RouteContext &ctx);

// The account of a live session's token the sign-in routes issued ("user:<id>"); absent for a
// missing, unknown, expired or revoked token.
std::optional<QString> callerAccount(Store &store, const HttpRequest &request);
HttpResponse notAuthenticated();

// A handler that acts for the caller's account (ctx.owner); answers 401 without one.
RouteHandler authed(RouteHandler handler);
// A read that also stores what it moved on, as one write transaction from its first read: a
// change another request makes meanwhile waits for it, or is read by it, never overwritten.
RouteHandler storingRead(RouteHandler handler);

using AccountHandler = HttpResponse (*)(RouteContext &, const QString &owner);
template <AccountHandler Handler>
RouteHandler forAccount()
{
    return authed([](RouteContext &ctx) { return Handler(ctx, ctx.owner); });
}

HttpResponse jsonReply(int status, const Doc &body);
HttpResponse notFound(const QString &detail = QStringLiteral("not_found"));
HttpResponse unprocessable(const QString &detail);
// 409 for an edit whose base is not the stored version: {"detail":{"code":"stale_base","current":{...}}}.
HttpResponse staleBase(const Doc &current);

// 422 for a body that is not a JSON object.
HttpResponse objectRequired();
// A versioned edit's "base_updated_at" against the stored record's "updated_at": 422 when it is
// not text, 409 stale_base carrying `current` when it differs; nothing when absent or equal.
std::optional<HttpResponse> baseConflict(const JsonBody &body, const Doc &stored, const Doc &current);

// A fresh `updated_at` text: UTC with six fractional digits, strictly later than every earlier
// one this process handed out, so two writes never share a version.
QString nextStamp();
std::string nextStampText();

QString newLowerUuid();

// The account's stored preferences, "{}" when none were written.
QString preferencesOf(Store &store, const QString &owner);
std::string text(const QString &s);
QString qtext(const std::string &s);
// The text of a JSON value; empty for anything else.
QString qtext(const Doc &value);

// Documents of one kind, kept per account as JSON text in their own table, in creation order.
// Every stored record has an owner; a read or write names it, so one account never reaches
// another's records.
class DocumentTable {
public:
    explicit DocumentTable(QString table);
    void ensure(Store &store) const;
    const QString &name() const { return m_table; }

    std::optional<Doc> get(Store &store, const QString &owner, const QString &id) const;
    std::vector<Doc> all(Store &store, const QString &owner) const;
    // Only the documents whose stored text, in ASCII lower case, contains `lowerNeedle`.
    std::vector<Doc> containing(Store &store, const QString &owner, const QString &lowerNeedle) const;
    void put(Store &store, const QString &owner, const QString &id, const Doc &doc) const;
    bool remove(Store &store, const QString &owner, const QString &id) const;

    // Every table of this shape the families made (the test-control seed route fills them).
    static bool isDocumentTable(Store &store, const QString &table);

    // Called, in the writer's transaction, with every record put into (`doc` set) or removed from
    // (`doc` null) the named table, by whichever family or route writes it: keeps a family's own
    // index of its table current; a table may have several. Added while the families register,
    // before requests are served.
    using WriteHook = void (*)(Store &store, const QString &owner, const QString &id, const Doc *doc);
    static void addWriteHook(const QString &table, WriteHook hook);

private:
    QString m_table;
};

// Small readers for request bodies: they say whether a key holds the kind they want.
bool isText(const JsonBody &body, const char *key);
bool isText(const Doc &object, const char *key);
bool isTextOrNull(const JsonBody &body, const char *key);
bool isTextList(const Doc &value);

// The fields of an application/x-www-form-urlencoded body: "+" is a space there, "%2B" a plus.
QUrlQuery formFields(const QByteArray &body);

// The "{id}" path parameter as a whole number.
std::optional<long long> numberParam(const RouteContext &ctx, const QString &name = QStringLiteral("id"));

} // namespace ostrel::service
