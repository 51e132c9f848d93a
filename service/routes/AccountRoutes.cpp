#include "routes/RouteSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace ostrel::service {
namespace {

const DocumentTable &profileTable()
{
    static const DocumentTable table(QStringLiteral("account_profiles"));
    return table;
}

const DocumentTable &sessionTable()
{
    static const DocumentTable table(QStringLiteral("account_sessions"));
    return table;
}

// The account's profile and sign-in methods, made on first use.
Doc profileOf(Store &store, const QString &owner)
{
    if (auto stored = profileTable().get(store, owner, owner))
        return *stored;
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    const std::string email = text(QStringLiteral("user-%1@stand-in.test").arg(tag));
    Doc account;
    account["profile"] = Doc{{"id", text(newLowerUuid())},
                             {"email", email},
                             {"display_name", "Stand-in User"},
                             {"first_name", "Stand-in"},
                             {"last_name", "User"},
                             {"avatar_key", nullptr},
                             {"avatar_source", "initials"},
                             {"google_avatar_available", false},
                             {"has_password", true}};
    account["methods"] = Doc::array({Doc{{"provider", "password"}, {"email", email}},
                                     Doc{{"provider", "google"}, {"email", email}}});
    profileTable().put(store, owner, owner, account);
    return account;
}

// Records the calling session as used now.
void touchSession(RouteContext &ctx, const QString &owner)
{
    const QString id = sessionIdOf(ctx);
    Doc session = sessionTable().get(ctx.store, owner, id).value_or(Doc());
    const std::string now = nextStampText();
    if (session.is_null()) {
        const QByteArray platform = ctx.request.header("x-ostrel-platform");
        session["id"] = text(id);
        session["device_name"] = platform.isEmpty() ? std::string("Unknown device")
                                                    : QString::fromLatin1(platform).left(1).toUpper().toStdString()
                                                          + QString::fromLatin1(platform).mid(1).toStdString();
        session["created_at"] = now;
    }
    session["last_used_at"] = now;
    sessionTable().put(ctx.store, owner, id, session);
}

Doc usageNow()
{
    const QDate today = QDate::currentDate();
    const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
    return Doc{{"available", true},
               {"month", text(today.toString(QStringLiteral("yyyy-MM")))},
               {"resets_at", text(QDateTime(next, QTime(0, 0), Qt::UTC).toString(Qt::ISODate))},
               {"ai_requests", 0},
               {"ai_limit", 500},
               {"transcription_seconds", 0},
               {"transcription_limit", 36000},
               {"attachment_bytes", 0},
               {"attachment_limit", static_cast<long long>(1073741824)}};
}

HttpResponse overview(RouteContext &ctx, const QString &owner)
{
    touchSession(ctx, owner);
    const Doc account = profileOf(ctx.store, owner);
    const QString current = sessionIdOf(ctx);
    Doc sessions = Doc::array();
    for (const Doc &session : sessionTable().all(ctx.store, owner)) {
        sessions.push_back(Doc{{"id", session["id"]},
                               {"device_name", session["device_name"]},
                               {"last_used_at", session["last_used_at"]},
                               {"is_current", session["id"] == Doc(text(current))}});
    }
    return jsonReply(200, Doc{{"profile", account["profile"]},
                              {"methods", account["methods"]},
                              {"sessions", sessions},
                              {"usage", usageNow()}});
}

HttpResponse revoke(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    if (!sessionTable().remove(ctx.store, owner, id))
        return errorResponse(404, QStringLiteral("session_not_found"));
    revokeSession(ctx.store, id);
    return HttpResponse::empty(204);
}

HttpResponse unlinkGoogle(RouteContext &ctx, const QString &owner)
{
    Doc account = profileOf(ctx.store, owner);
    Doc kept = Doc::array();
    bool found = false;
    for (const Doc &method : account["methods"]) {
        if (method["provider"] == "google")
            found = true;
        else
            kept.push_back(method);
    }
    if (!found)
        return errorResponse(404, QStringLiteral("method_not_found"));
    // The last way in stays: without a password and another method the account would be locked.
    if (kept.empty() && !account["profile"]["has_password"].get<bool>())
        return errorResponse(409, QStringLiteral("last_sign_in_method"));
    account["methods"] = kept;
    profileTable().put(ctx.store, owner, owner, account);
    return HttpResponse::empty(204);
}

const RouteRegistrar registrar([](Router &router, Store &store) {
    profileTable().ensure(store);
    sessionTable().ensure(store);
    router.add("GET", QStringLiteral("/api/auth/account"), forAccount<overview>());
    router.add("DELETE", QStringLiteral("/api/auth/sessions/{id}"), forAccount<revoke>());
    router.add("DELETE", QStringLiteral("/api/auth/methods/google"), forAccount<unlinkGoogle>());
});

} // namespace
} // namespace ostrel::service
