// Sign-up, sign-in, sessions and the provider sign-in with its fake provider page.
#include "Router.h"
#include "Store.h"
#include "routes/AuthSupport.h"
#include "routes/ConnectionStart.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

using namespace auth;

// A renewal whose answer was lost is retried at once or soon after: its stored reply is given
// again for as long as the access token in it lives, not for the session's whole life.
constexpr qint64 kRenewalReplaySeconds = 15 * 60;
// Verification mails sent again on request, per account and hour (sign-up sends the first).
constexpr int kMostVerificationMails = 3;

// A rough shape test: one '@' with something on both sides, and no space. "a@b" passes (at = 1,
// size 3); "@b" fails because at is 0, and "a@" because 1 is not less than 2 - 1. Whether the
// address receives mail is left to the verification link.
bool plausibleEmail(const QString &email)
{
    const int at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 && !email.contains(QLatin1Char(' '));
}

// Stores only the token's hash; the token itself goes out in the mailed link. It needs no escaping
// there, as randomToken uses the URL form of base64 without padding. Each call adds a row, so
// links mailed earlier go on working until one of them is used.
void mailVerification(Store &store, const QString &baseUrl, const User &user)
{
    const QString token = randomToken();
    store.exec(QStringLiteral("INSERT INTO auth_verifications (token_hash, user_id) VALUES (?, ?)"), {sha256Hex(token), user.id});
    store.recordMail(user.email, QStringLiteral("verify"), QString(),
                     baseUrl + QStringLiteral("/api/auth/verify?token=") + token);
}

// Expects the caller to have checked that the address is free, since auth_users.email is UNIQUE
// without regard to ASCII case. An empty hash is stored as NULL, which marks an account without a
// password: login refuses it, and readUser reports hasPassword as false.
User createUser(Store &store, const QString &email, const QString &passwordHash, const QString &displayName,
                bool verified, const QString &provider)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store.exec(QStringLiteral("INSERT INTO auth_users (id, email, password_hash, display_name, verified, provider, created_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {id, email, passwordHash.isEmpty() ? QVariant() : QVariant(passwordHash), displayName, verified ? 1 : 0,
                provider, nowText()});
    // Reads the row back so that the User has the column defaults too. The dereference relies on
    // the INSERT above having stored this id.
    return *userById(store, id);
}

// Runs all checks before the first write, and the costly password hash after the cheap checks. The
// reply holds no tokens: the account starts unverified, and login turns it away until the mailed
// link has been opened.
HttpResponse signup(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    const QString email = field(*body, "email").trimmed();
    const QString password = field(*body, "password");
    const QString invite = field(*body, "invite_code").trimmed();
    if (!plausibleEmail(email))
        return errorResponse(400, QStringLiteral("Enter a valid email address."));
    if (!acceptablePassword(password))
        return errorResponse(400, QStringLiteral("Use 8 to 200 characters for your password."));
    if (!inviteUsable(ctx.store, invite))
        return errorResponse(403, QStringLiteral("That invite code isn't valid."));
    if (userByEmail(ctx.store, email))
        return errorResponse(409, QStringLiteral("An account with this email already exists."));
    QString name = field(*body, "display_name").trimmed();
    // Without a display name the part before the '@' is used, so "ann@host" becomes "ann".
    if (name.isEmpty())
        name = email.section(QLatin1Char('@'), 0, 0);
    const User user = createUser(ctx.store, email, hashPassword(password), name, false, QStringLiteral("password"));
    // Comes after createUser because the invitation records the new user's id. useInvite does not
    // check the code itself; it relies on inviteUsable above.
    useInvite(ctx.store, invite, user.id);
    mailVerification(ctx.store, ctx.baseUrl, user);
    return jsonReply(200, {{"status", "verification_sent"}, {"email", email.toStdString()}, {"emailed", true}});
}

HttpResponse verify(RouteContext &ctx)
{
    const QString token = ctx.request.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT user_id FROM auth_verifications WHERE token_hash = ?"),
                                 {sha256Hex(token)});
    // An empty token is refused whatever the query found. next() also moves to the row that
    // value(0) reads below.
    if (token.isEmpty() || !q.next())
        return HttpResponse::text(400, "This verification link is invalid or has already been used.\n");
    const QString userID = q.value(0).toString();
    // The open read would pin this connection to its snapshot: a write after another
    // connection's commit then fails at once with "database is locked" instead of waiting.
    q.finish();
    ctx.store.writeTransaction([&] {
        ctx.store.exec(QStringLiteral("UPDATE auth_users SET verified = 1 WHERE id = ?"), {userID});
        // Deletes by user and not by token, so every link mailed to this account stops working
        // once one has been used.
        ctx.store.exec(QStringLiteral("DELETE FROM auth_verifications WHERE user_id = ?"), {userID});
    });
    return HttpResponse::text(200, "<!doctype html><title>Email confirmed</title><p>Your email is confirmed. "
                                   "You can sign in to Ostrel now.</p>\n",
                              "text/html; charset=utf-8");
}

// Sends another verification link if the account exists, is unverified and has quota left. A
// caller over the limit gets the same "ok" as everyone else.
HttpResponse resendVerification(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    // The same answer whether or not the address has an account.
    if (const auto user = userByEmail(ctx.store, field(*body, "email").trimmed());
        user && !user->verified && mailWaitFor(ctx.store, {QStringLiteral("verify:") + user->id}, kMostVerificationMails, 60 * 60) == 0)
        mailVerification(ctx.store, ctx.baseUrl, *user);
    return jsonReply(200, {{"ok", true}});
}

// Checks the lock, then the password, then the verified flag. An unverified account is thus
// revealed only to someone who knows its password, and a wrong password gets the same 401 as an
// unknown address.
HttpResponse login(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    const QString email = field(*body, "email").trimmed();
    // Tested before any password work. Attempts made during a lock return here and are not
    // counted, so they do not lengthen it.
    if (const qint64 wait = signInLockedFor(ctx.store, email); wait > 0) {
        HttpResponse locked = errorResponse(429, QStringLiteral("Too many attempts. Try again in a few minutes."));
        locked.setHeader("retry-after", QByteArray::number(wait));
        return locked;
    }
    const auto user = userByEmail(ctx.store, email);
    // For an unknown address the bound id is null, which matches no row, so stored stays empty and
    // the checks below treat it like an account without a password.
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT password_hash FROM auth_users WHERE id = ?"),
                                 {user ? user->id : QString()});
    const QString stored = q.next() ? q.value(0).toString() : QString();
    // Without a stored hash there is nothing to verify, and the quick answer would show that the
    // address has no password account. This spends about the same time as a real check.
    if (!user || stored.isEmpty())
        spendPasswordWork(field(*body, "password"));
    if (!user || stored.isEmpty() || !verifyPassword(field(*body, "password"), stored)) {
        // Recorded for unknown addresses as well, so they lock in the same way as existing ones.
        recordSignInFailure(ctx.store, email);
        return errorResponse(401, QStringLiteral("Incorrect email or password."));
    }
    // The password was right, so the count is cleared even if the sign-in is refused next for an
    // unverified address.
    clearSignInFailures(ctx.store, email);
    if (!user->verified)
        return codedError(403, "email_unverified", QStringLiteral("Confirm your email first."));
    return jsonReply(200, issueSession(ctx.store, *user, field(*body, "device_name")));
}

// Trades a refresh token for a new pair. Rotation overwrites the session's refresh hash, so the
// old token no longer finds the session; a client that lost the answer can recover it only through
// the idempotency key.
HttpResponse refresh(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    const QString refreshToken = field(*body, "refresh_token");
    const QString refreshHash = sha256Hex(refreshToken);
    const QString key = QString::fromLatin1(ctx.request.header("idempotency-key"));
    // A repeated renewal (same key, same old token) gets the reply it already had, while its
    // session lives and for as long as that reply's access token would; the rotated-away token
    // is otherwise worthless.
    if (!key.isEmpty()) {
        // The window is 900 seconds and its end is excluded: a reply stored at 1000 is still found
        // at 1899 (1000 > 999) but not at 1900. The join on revoked = 0 ends replays as soon as
        // the session is signed out.
        QSqlQuery replay = ctx.store.exec(QStringLiteral("SELECT r.reply FROM auth_renewals r JOIN auth_sessions s"
                                                         " ON s.id = r.session_id WHERE r.idempotency_key = ?"
                                                         " AND r.refresh_hash = ? AND s.revoked = 0 AND r.stored_at > ?"),
                                          {key, refreshHash, nowSeconds() - kRenewalReplaySeconds});
        if (replay.next()) {
            // The stored reply is sealed under the old refresh token, which this caller has just
            // presented. If it cannot be opened, control falls through to the normal lookup.
            if (const auto reply = openReply(replay.value(0).toString().toLatin1(), refreshToken))
                return HttpResponse::json(200, *reply);
        }
    }
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT id, user_id FROM auth_sessions WHERE refresh_hash = ? AND revoked = 0"),
                                 {refreshHash});
    if (!q.next())
        return errorResponse(401, QStringLiteral("Session expired. Sign in again."));
    const QString sessionID = q.value(0).toString();
    const auto user = userById(ctx.store, q.value(1).toString());
    if (!user)
        return errorResponse(401, QStringLiteral("Session expired. Sign in again."));
    const nlohmann::json pair = rotateSession(ctx.store, sessionID, *user);
    // The pair is stored under the old token's hash, because a retry arrives with the old token.
    // Sealing it under that same token keeps the new tokens unreadable in the database.
    if (!key.isEmpty()) {
        const qint64 now = nowSeconds();
        // Uses the same boundary as the replay query, so it removes exactly the rows, of whatever
        // session, that can no longer be replayed.
        ctx.store.exec(QStringLiteral("DELETE FROM auth_renewals WHERE stored_at <= ?"), {now - kRenewalReplaySeconds});
        ctx.store.exec(QStringLiteral("INSERT OR REPLACE INTO auth_renewals (idempotency_key, refresh_hash, session_id, reply, stored_at)"
                                      " VALUES (?, ?, ?, ?, ?)"),
                       {key, refreshHash, sessionID, QString::fromLatin1(sealReply(QByteArray::fromStdString(pair.dump()), refreshToken)), now});
    }
    return jsonReply(200, pair);
}

// Answers ok even for a missing body or an unknown token, so a client can repeat it freely.
// Revoking the session also ends its access tokens, because bearer() checks the session on each
// request.
HttpResponse logout(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (body)
        ctx.store.exec(QStringLiteral("UPDATE auth_sessions SET revoked = 1 WHERE refresh_hash = ?"),
                       {sha256Hex(field(*body, "refresh_token"))});
    return jsonReply(200, {{"ok", true}});
}

// Revokes all of the user's sessions, including the one this request came in on.
HttpResponse logoutAll(RouteContext &ctx, const Bearer &who)
{
    ctx.store.exec(QStringLiteral("UPDATE auth_sessions SET revoked = 1 WHERE user_id = ?"), {who.userID});
    return jsonReply(200, {{"ok", true}});
}

// The providers accepted in the {provider} part of the path; the provider list route names the
// same two, so a new one has to be added in both places.
bool knownProvider(const QString &provider)
{
    return provider == QLatin1String("google") || provider == QLatin1String("microsoft");
}

// Stores what the sign-in will need later under a random state and returns the address the browser
// should open. The state ties the provider page's answer to this request.
HttpResponse oauthStart(RouteContext &ctx)
{
    const QString provider = ctx.param(QStringLiteral("provider"));
    if (!knownProvider(provider))
        return errorResponse(404, QStringLiteral("Unknown sign-in provider."));
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    // Branches off before the local-run check, so connecting a provider is not refused by it;
    // connectionStart answers for that case.
    if (field(*body, "mode") == QLatin1String("connect"))
        return connectionStart(ctx);
    // The fake provider vouches for any address typed into it: outside a local run there is no
    // provider sign-in at all.
    if (!ctx.localRun)
        return errorResponse(404, QStringLiteral("Unknown sign-in provider."));
    // The scheme of the app link that the browser is finally sent to. fakeProvider builds
    // "<scheme>://oauth/callback" from it.
    QString scheme = field(*body, "return_scheme");
    if (scheme.isEmpty())
        scheme = QStringLiteral("ostrel");
    const QString state = randomToken(24);
    ctx.store.exec(QStringLiteral("INSERT INTO auth_oauth_states (state, provider, return_scheme, invite_code, device_name)"
                                  " VALUES (?, ?, ?, ?, ?)"),
                   {state, provider, scheme, field(*body, "invite_code").trimmed(), field(*body, "device_name")});
    const QString url = ctx.baseUrl + QStringLiteral("/oauth/fake/") + provider + QStringLiteral("?state=")
                        + QString::fromLatin1(QUrl::toPercentEncoding(state));
    return jsonReply(200, {{"authorize_url", url.toStdString()}, {"state", state.toStdString()}, {"expires_in", 600}});
}

QByteArray htmlEscape(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

// The provider's consent page. Without "email" it shows a form; with it, it decides and sends the
// browser back to the app with the state it was started with.
HttpResponse fakeProvider(RouteContext &ctx)
{
    if (!ctx.localRun)
        return errorResponse(404, QStringLiteral("Not Found"));
    const QString provider = ctx.param(QStringLiteral("provider"));
    const QString state = ctx.request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // Matching the provider too means that a state started for "google" is not accepted on the
    // "microsoft" page.
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT return_scheme, invite_code FROM auth_oauth_states"
                                                " WHERE state = ? AND provider = ? AND used = 0"),
                                 {state, provider});
    if (state.isEmpty() || !q.next())
        return HttpResponse::text(400, "This sign-in request is unknown or was already used.\n");
    const QString scheme = q.value(0).toString();
    const QString invite = q.value(1).toString();
    const QString email = ctx.request.query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded).trimmed();
    const bool deny = ctx.request.query.queryItemValue(QStringLiteral("deny")) == QLatin1String("1");
    // Showing the form leaves the state unused, so the page can be reloaded. The form passes the
    // state on in a hidden field and returns to this same route.
    if (email.isEmpty() && !deny) {
        return HttpResponse::text(
            200,
            "<!doctype html><title>Fake " + htmlEscape(provider) + " sign-in</title><form method=get>"
            "<input type=hidden name=state value=\"" + htmlEscape(state) + "\">"
            "<label>Email <input name=email type=email></label> <button>Continue</button>"
            " <button name=deny value=1>Cancel</button></form>\n",
            "text/html; charset=utf-8");
    }
    // Marked used before the outcome is known: a denied or failed attempt spends the state as
    // well, and the app has to start again.
    ctx.store.exec(QStringLiteral("UPDATE auth_oauth_states SET used = 1 WHERE state = ?"), {state});

    QUrlQuery back;
    back.addQueryItem(QStringLiteral("state"), state);
    auto user = userByEmail(ctx.store, email);
    // The order decides between overlapping cases. Cancel wins even if an address was typed, an
    // existing account is judged before any invitation, and an invitation is asked for only when a
    // new account would have to be made.
    if (deny) {
        back.addQueryItem(QStringLiteral("status"), QStringLiteral("denied"));
    } else if (!plausibleEmail(email)) {
        back.addQueryItem(QStringLiteral("status"), QStringLiteral("error"));
        back.addQueryItem(QStringLiteral("message"), QStringLiteral("The provider sent no usable email address."));
    } else if (user && (!user->verified || user->provider != provider)) {
        // An account this provider neither made nor was linked to (from the account's settings,
        // signed in) is not its to open: typing its address here must not sign anyone in.
        back.addQueryItem(QStringLiteral("status"), QStringLiteral("verify_required"));
    } else if (!user && !inviteUsable(ctx.store, invite)) {
        back.addQueryItem(QStringLiteral("status"), QStringLiteral("invite_required"));
        back.addQueryItem(QStringLiteral("pending_token"), randomToken(16));
        back.addQueryItem(QStringLiteral("email"), email);
    } else {
        // Reached either with a verified account of this same provider or with no account and a
        // usable invitation.
        if (!user) {
            // The provider vouches for the address.
            user = createUser(ctx.store, email, QString(), email.section(QLatin1Char('@'), 0, 0), true, provider);
            useInvite(ctx.store, invite, user->id);
        }
        // The app link carries a one-time code instead of the tokens. Only its hash is stored, and
        // the app trades the code for a session through handoff().
        const QString code = randomToken(24);
        ctx.store.exec(QStringLiteral("INSERT INTO auth_handoffs (code_hash, user_id) VALUES (?, ?)"), {sha256Hex(code), user->id});
        back.addQueryItem(QStringLiteral("status"), QStringLiteral("ok"));
        back.addQueryItem(QStringLiteral("handoff"), code);
    }
    QUrl target;
    target.setScheme(scheme);
    target.setHost(QStringLiteral("oauth"));
    target.setPath(QStringLiteral("/callback"));
    target.setQuery(back);
    HttpResponse r = HttpResponse::empty(302);
    r.setHeader("location", target.toEncoded());
    return r;
}

// Ends the provider sign-in by trading the one-time code for a session. An unknown code, a used
// one and a vanished user all give the same 400.
HttpResponse handoff(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    const QString codeHash = sha256Hex(field(*body, "code"));
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT user_id FROM auth_handoffs WHERE code_hash = ? AND used = 0"), {codeHash});
    if (!q.next())
        return errorResponse(400, QStringLiteral("This sign-in has expired. Try again."));
    // Marked used before the session is issued, so that the code cannot be traded again
    // afterwards.
    ctx.store.exec(QStringLiteral("UPDATE auth_handoffs SET used = 1 WHERE code_hash = ?"), {codeHash});
    const auto user = userById(ctx.store, q.value(0).toString());
    if (!user)
        return errorResponse(400, QStringLiteral("This sign-in has expired. Try again."));
    // No device name is at hand here; issueSession turns the null text into an empty one.
    return jsonReply(200, issueSession(ctx.store, *user, QString()));
}

// Creates the tables before adding the routes that query them. signedIn() wraps the one handler
// here that needs a caller's identity.
const RouteRegistrar authRoutes([](Router &router, Store &store) {
    ensureSchema(store);
    router.add("POST", QStringLiteral("/api/auth/signup"), signup);
    router.add("GET", QStringLiteral("/api/auth/verify"), verify);
    router.add("POST", QStringLiteral("/api/auth/verify/resend"), resendVerification);
    router.add("POST", QStringLiteral("/api/auth/login"), login);
    router.add("POST", QStringLiteral("/api/auth/refresh"), refresh);
    router.add("POST", QStringLiteral("/api/auth/logout"), logout);
    router.add("POST", QStringLiteral("/api/auth/logout-all"), signedIn(logoutAll));
    // Reports both providers as available only in a local run, in step with oauthStart, which
    // refuses provider sign-in elsewhere.
    router.add("GET", QStringLiteral("/api/auth/oauth/providers"), [](RouteContext &ctx) {
        return jsonReply(200, {{"google", ctx.localRun}, {"microsoft", ctx.localRun}});
    });
    router.add("POST", QStringLiteral("/api/auth/oauth/{provider}/start"), oauthStart);
    router.add("POST", QStringLiteral("/api/auth/oauth/handoff"), handoff);
    router.add("GET", QStringLiteral("/oauth/fake/{provider}"), fakeProvider);
});

// Tests make invitation codes here (the service's own invitation pages are another family).
const ControlRouteRegistrar authRoutesControl([](Router &router, Store &store) {
    // Repeated here so that invitations do not depend on the other registrar having run first; the
    // schema statements can be run any number of times.
    ensureSchema(store);
    router.add("POST", QStringLiteral("/__test__/auth/invites"), [](RouteContext &ctx) {
        return jsonReply(200, {{"code", createInvite(ctx.store).toStdString()}});
    });
});

} // namespace
} // namespace ostrel::service
