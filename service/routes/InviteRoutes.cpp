/*
 * Lets an account create, list and mail invitation codes, and serves the public page that a mailed
 * link opens. Each invite is one document stored under its owner and code. The email route adds
 * its delivery notes to that same document, and the listing strips them again. These routes read
 * whether a code is used but do not mark it so.
 */
#include "routes/AuthSupport.h"
#include "ServiceClock.h"
#include "routes/RouteSupport.h"

#include <QtCore/QDateTime>

namespace ostrel::service {
namespace {

constexpr int kInviteLimit = 10;
constexpr int kInviteDays = 30;

const DocumentTable inviteTable_{QStringLiteral("invites")};
const DocumentTable &inviteTable() { return inviteTable_; }

QString newCode() { return auth::readableCode(8); }

HttpResponse list(RouteContext &ctx, const QString &owner)
{
    Doc out = Doc::array();
    for (Doc &invite : inviteTable().all(ctx.store, owner)) {
        // The deliveries object holds the request ids seen by email and is bookkeeping for that
        // route only. Erasing it does nothing for an invite that was not mailed yet.
        invite.erase("deliveries");
        out.push_back(std::move(invite));
    }
    return jsonReply(200, out);
}

HttpResponse create(RouteContext &ctx, const QString &owner)
{
    // An empty body is fine because no field is read from it. A body that is sent must still be a
    // JSON object.
    if (!ctx.request.body.isEmpty() && !jsonObjectBody(ctx))
        return errorResponse(422, QStringLiteral("the body must be a JSON object"));
    // With nine invites stored this call makes the tenth; with ten it is refused. Used and expired
    // invites are not filtered out, so they count too.
    if (inviteTable().all(ctx.store, owner).size() >= kInviteLimit)
        return errorResponse(409, QStringLiteral("invite_limit"));
    // The lookup goes by code alone, without the owner, because the public page is given nothing
    // but the code.
    QString code = newCode();
    // Codes are unique across accounts.
    while (ctx.store.exec(QStringLiteral("SELECT 1 FROM invites WHERE id = ?"), {code}).next())
        code = newCode();
    Doc invite;
    invite["code"] = text(code);
    invite["created_at"] = nextStampText();
    // Thirty days on the service's clock: an invite made on 1 March expires on 31 March.
    invite["expires_at"] = text(ServiceClock::now().addDays(kInviteDays).toString(Qt::ISODate));
    invite["used"] = false;
    invite["used_by"] = nullptr;
    // This and the recipient stay null until email records a first mail.
    invite["email_status"] = nullptr;
    invite["recipient_email"] = nullptr;
    inviteTable().put(ctx.store, owner, code, invite);
    return jsonReply(201, invite);
}

// Mails a code once per request_id. A new request_id mails again, even to another address, and
// recipient_email then holds the latest one.
HttpResponse email(RouteContext &ctx, const QString &owner)
{
    const QString code = ctx.param(QStringLiteral("code"));
    auto invite = inviteTable().get(ctx.store, owner, code);
    if (!invite)
        return errorResponse(404, QStringLiteral("invite_not_found"));
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "email") || !isText(*body, "request_id"))
        return errorResponse(422, QStringLiteral("email and request_id are required"));
    const QString address = qtext((*body)["email"].get<std::string>()).trimmed();
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // indexOf gives -1 when there is no @ sign, so the first test covers a missing and a leading
    // one: "a@b" passes, "@b" and "a@" do not. Spaces around the address were already trimmed.
    if (at <= 0 || at == address.size() - 1 || address.contains(QLatin1Char(' ')))
        return errorResponse(422, QStringLiteral("invalid_email"));
    // Tested before the request id is looked up, so a repeated request gets 409 once the code has
    // been used, even if its mail went out earlier.
    if ((*invite)["used"].get<bool>())
        return errorResponse(409, QStringLiteral("invite_used"));
    // A reference into the invite, so the entry added below is part of the document that put
    // saves. The first mail finds no object here and starts one.
    Doc &deliveries = (*invite)["deliveries"];
    if (!deliveries.is_object())
        deliveries = Doc::object();
    // The same request sent again (its answer was lost) mails nothing more.
    const std::string requestId = (*body)["request_id"].get<std::string>();
    if (!deliveries.contains(requestId)) {
        ctx.store.recordMail(address, QStringLiteral("invite"), code, ctx.baseUrl + QStringLiteral("/invite/") + code);
        deliveries[requestId] = "sent";
        (*invite)["email_status"] = "sent";
        (*invite)["recipient_email"] = text(address);
        inviteTable().put(ctx.store, owner, code, *invite);
    }
    return jsonReply(200, Doc{{"status", deliveries[requestId]}});
}

// The page an invitation mail links to: the code to sign up with, while it can still be used.
// Only a code of the form the service makes is looked up or shown.
HttpResponse invitePage(RouteContext &ctx)
{
    const QString code = ctx.param(QStringLiteral("code"));
    // Unknown, used and expired codes share one page. The form check must stay ahead of the page
    // below, which inserts the code into the HTML without escaping.
    if (!auth::isReadableCode(code, 8) || !auth::inviteUsable(ctx.store, code))
        return HttpResponse::text(404,
                                  "<!doctype html><title>Invitation not found</title><p>This invitation is unknown, "
                                  "already used or expired. Ask for a new one.</p>\n",
                                  "text/html; charset=utf-8");
    return HttpResponse::text(200,
                              "<!doctype html><title>You're invited to Ostrel</title><p>You're invited to Ostrel.</p>"
                              "<p>Open Ostrel, choose Sign up and enter the invitation code <strong>" + code.toUtf8() +
                                  "</strong>.</p>\n",
                              "text/html; charset=utf-8");
}

const RouteRegistrar inviteRoutes([](Router &router, Store &store) {
    inviteTable().ensure(store);
    router.add("GET", QStringLiteral("/api/auth/invites"), forAccount<list>());
    router.add("POST", QStringLiteral("/api/auth/invites"), forAccount<create>());
    router.add("POST", QStringLiteral("/api/auth/invites/{code}/email"), forAccount<email>());
    // Added without forAccount, since the person invited has no account yet.
    router.add("GET", QStringLiteral("/invite/{code}"), invitePage);
});

} // namespace
} // namespace ostrel::service
