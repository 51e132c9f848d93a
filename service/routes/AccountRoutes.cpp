// The signed-in account: profile, password, e-mail change with a code, password reset by link,
// photo, and the account overview.
#include "Router.h"
#include "Store.h"
#include "routes/AuthSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

using namespace auth;

// Lifetimes are in seconds and are added to nowSeconds(). A code or link still works in the second
// it expires, as the checks refuse only an expiry below the current time.
constexpr qint64 kCodeLifetime = 15 * 60;
constexpr qint64 kCodeTries = 5;   // wrong codes before a code is void
constexpr qint64 kResetLifetime = 60 * 60;
// Mails a request makes the service send, per address and per account, within an hour: enough
// for a person who mistyped or lost one, too few to flood a mailbox or keep many links alive.
constexpr qint64 kMailWindow = 60 * 60;
// Reset mails are counted per account; code mails are counted both per account and per address
// written to.
constexpr int kMostResetMails = 3;
constexpr int kMostCodeMails = 5;
// 256 KiB; a photo of exactly this size is still accepted.
constexpr qsizetype kMaxAvatarBytes = 262144;

HttpResponse notSignedIn() { return errorResponse(401, QStringLiteral("Not signed in.")); }

// A missing account and an account without a password both give false, whatever was typed. Such an
// account therefore can't use the routes that ask for the current password; a reset link is what
// gives it one.
bool passwordMatches(Store &store, const QString &userID, const QString &password)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT password_hash FROM auth_users WHERE id = ?"), {userID});
    const QString stored = q.next() ? q.value(0).toString() : QString();
    return !stored.isEmpty() && verifyPassword(password, stored);
}

// Each part runs only when its keys are in the body, and a body with none of them still answers
// ok. The password part comes first, so a refused password leaves the names unchanged as well.
HttpResponse patchMe(RouteContext &ctx, const Bearer &who)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    if (body->contains("new_password")) {
        if (!passwordMatches(ctx.store, who.userID, field(*body, "current_password")))
            return errorResponse(400, QStringLiteral("Your current password isn't right."));
        const QString next = field(*body, "new_password");
        if (!acceptablePassword(next))
            return errorResponse(400, QStringLiteral("Use 8 to 200 characters for your password."));
        ctx.store.exec(QStringLiteral("UPDATE auth_users SET password_hash = ? WHERE id = ?"), {hashPassword(next), who.userID});
        // Every other device signs in again with the new password.
        ctx.store.exec(QStringLiteral("UPDATE auth_sessions SET revoked = 1 WHERE user_id = ? AND id <> ?"),
                       {who.userID, who.sessionID});
    }
    if (body->contains("first_name") || body->contains("last_name")) {
        const QString first = field(*body, "first_name").trimmed();
        const QString last = field(*body, "last_name").trimmed();
        // The pattern keeps only parts with at least one character, so a first name "Ada" with an
        // empty last name gives "Ada" and not "Ada" with a trailing space.
        const QString display = QStringList{first, last}.filter(QRegularExpression(QStringLiteral("."))).join(QLatin1Char(' '));
        ctx.store.exec(QStringLiteral("UPDATE auth_users SET first_name = ?, last_name = ?, display_name = ? WHERE id = ?"),
                       {first, last, display, who.userID});
    }
    // This runs after the names are joined, so a display name sent along with them wins over the
    // joined one.
    if (body->contains("display_name"))
        ctx.store.exec(QStringLiteral("UPDATE auth_users SET display_name = ? WHERE id = ?"),
                       {field(*body, "display_name").trimmed(), who.userID});
    return jsonReply(200, {{"ok", true}});
}

HttpResponse account(RouteContext &ctx, const Bearer &who)
{
    // A bearer can outlive its account row; that is answered like a missing sign-in.
    const auto user = userById(ctx.store, who.userID);
    if (!user)
        return notSignedIn();
    QSqlQuery p = ctx.store.exec(QStringLiteral("SELECT provider FROM auth_users WHERE id = ?"), {user->id});
    const QString provider = p.next() ? p.value(0).toString() : QString();
    nlohmann::json methods = nlohmann::json::array();
    if (user->hasPassword)
        methods.push_back({{"provider", "password"}, {"email", user->email.toStdString()}});
    // The password entry comes from hasPassword alone, so a provider of "password" is skipped here
    // to avoid listing it twice. An account with a password and another provider gets two entries.
    if (!provider.isEmpty() && provider != QLatin1String("password"))
        methods.push_back({{"provider", provider.toStdString()}, {"email", user->email.toStdString()}});
    nlohmann::json sessions = nlohmann::json::array();
    // Sessions that were revoked are left out, and the one used longest ago comes first. The entry
    // whose id equals the bearer's session is marked as the current one.
    QSqlQuery s = ctx.store.exec(QStringLiteral("SELECT id, device_name, last_used_at FROM auth_sessions WHERE user_id = ?"
                                                " AND revoked = 0 ORDER BY last_used_at"),
                                 {user->id});
    while (s.next())
        sessions.push_back({{"id", s.value(0).toString().toStdString()},
                            {"device_name", s.value(1).toString().toStdString()},
                            {"is_current", s.value(0).toString() == who.sessionID},
                            {"last_used_at", s.value(2).toString().toStdString()}});
    // An empty text becomes JSON null, so the client can tell a value that isn't set from a text.
    auto optionalText = [](const QString &t) { return t.isEmpty() ? nlohmann::json() : nlohmann::json(t.toStdString()); };
    nlohmann::json profile = {{"id", user->id.toStdString()},
                              {"email", user->email.toStdString()},
                              {"display_name", user->displayName.toStdString()},
                              {"first_name", optionalText(user->firstName)},
                              {"last_name", optionalText(user->lastName)},
                              {"has_password", user->hasPassword},
                              {"avatar_key", optionalText(user->avatarKey)},
                              {"avatar_source", user->avatarKey.isEmpty() ? "none" : "upload"},
                              {"google_avatar_available", false}};
    return jsonReply(200, {{"methods", methods},
                           {"profile", profile},
                           {"sessions", sessions},
                           {"usage", {{"available", false}, {"month", ""}}}});
}

// Starts a change of address: the account's email stays as it is until emailConfirm gets the code
// sent to the new address. The password is asked for first, so being signed in is not enough to
// start one.
HttpResponse emailChange(RouteContext &ctx, const Bearer &who)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    if (!passwordMatches(ctx.store, who.userID, field(*body, "current_password")))
        return errorResponse(400, QStringLiteral("Your current password isn't right."));
    const QString email = field(*body, "email").trimmed();
    // A rough check for typing slips: "a@b" passes, "a b@c" doesn't. Whether the address really
    // receives mail is shown by the code coming back.
    if (!email.contains(QLatin1Char('@')) || email.contains(QLatin1Char(' ')))
        return errorResponse(400, QStringLiteral("Enter a valid email address."));
    // Two keys are limited together: one bounds what an account can send in all, the other what a
    // single address can receive from any number of accounts. This stands before the lookup of the
    // address, so a taken address meets the same limit as a free one.
    if (const qint64 wait = mailWaitFor(ctx.store, {QStringLiteral("email-change-account:") + who.userID,
                                                    QStringLiteral("email-change-to:") + email},
                                        kMostCodeMails, kMailWindow);
        wait > 0) {
        HttpResponse later = errorResponse(429, QStringLiteral("Too many codes sent. Try again later."));
        later.setHeader("retry-after", QByteArray::number(wait));
        return later;
    }
    // The answer is the same for an address another account has: it tells the caller nothing
    // about who has an account. Only no code goes there, so the change can never be confirmed.
    const bool taken = userByEmail(ctx.store, email).has_value();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);   // lower case, as the service sends it
    const QString code = randomDigits(6);
    const qint64 expires = nowSeconds() + kCodeLifetime;
    // The row is written for a taken address too, so that emailConfirm finds the request and
    // counts wrong codes as for any other. For a free address only the hash of the code is kept in
    // this table.
    ctx.store.exec(QStringLiteral("INSERT INTO auth_email_changes (id, user_id, email, code_hash, expires_at) VALUES (?, ?, ?, ?, ?)"),
                   {id, who.userID, email, sha256Hex(taken ? randomToken() : code), expires});
    if (!taken)
        ctx.store.recordMail(email, QStringLiteral("email_change"), code, QString());
    return jsonReply(200, {{"request_id", id.toStdString()},
                           {"email", email.toStdString()},
                           {"expires_at", QDateTime::fromSecsSinceEpoch(expires, Qt::UTC).toString(Qt::ISODate).toStdString()}});
}

// Checks run from the request to the code: it must be this account's, unused and unexpired, then
// not void, then the account not locked, and only then is the code compared. A correct code is
// thus refused while the lock lasts.
HttpResponse emailConfirm(RouteContext &ctx, const Bearer &who)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    // Six digits are guessed in time unless wrong tries are bounded: a code is void after a few,
    // and the account's wrong codes lock its confirmations for a while, as wrong passwords do.
    const QString id = field(*body, "request_id").toLower();
    // The account is part of the lookup, so a request id belonging to someone else looks the same
    // as one that is unknown, used or expired.
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT email, code_hash, expires_at, failures FROM auth_email_changes"
                                                " WHERE id = ? AND user_id = ? AND used = 0"),
                                 {id, who.userID});
    if (!q.next() || q.value(2).toLongLong() < nowSeconds())
        return errorResponse(400, QStringLiteral("This code has expired. Request a new one."));
    const QString voided = QStringLiteral("Too many wrong codes. This code no longer works: request a new one.");
    // Tested before the code is compared, so that after five wrong codes even the right one no
    // longer works.
    if (q.value(3).toLongLong() >= kCodeTries)
        return errorResponse(400, voided);
    // The lock belongs to the account and not to the request, so asking for a new code doesn't
    // start the count afresh. The prefix gives these failures a key of their own.
    const QString lockKey = QStringLiteral("email-change:") + who.userID;
    if (const qint64 wait = signInLockedFor(ctx.store, lockKey); wait > 0) {
        HttpResponse locked = errorResponse(429, QStringLiteral("Too many attempts. Try again in a few minutes."));
        locked.setHeader("retry-after", QByteArray::number(wait));
        return locked;
    }
    // The typed code is trimmed and hashed the same way as the stored one, so a space pasted along
    // with it does no harm.
    if (q.value(1).toString() != sha256Hex(field(*body, "new_code").trimmed())) {
        // With 4 failures stored, another wrong code makes 5, which reaches kCodeTries: the answer
        // then says at once that the code is void, instead of inviting another try.
        const qint64 failures = q.value(3).toLongLong() + 1;
        ctx.store.exec(QStringLiteral("UPDATE auth_email_changes SET failures = ? WHERE id = ?"), {failures, id});
        recordSignInFailure(ctx.store, lockKey);
        return errorResponse(400, failures >= kCodeTries ? voided : QStringLiteral("That code isn't right."));
    }
    clearSignInFailures(ctx.store, lockKey);
    const QString email = q.value(0).toString();
    // The address was free when the code was sent, but another account may have taken it since.
    // The request stays unused in that case, and the account keeps its old address.
    if (userByEmail(ctx.store, email))
        return errorResponse(409, QStringLiteral("An account with this email already exists."));
    // Marks the request as spent, which the lookup above filters on, so one code changes the
    // address once.
    ctx.store.exec(QStringLiteral("UPDATE auth_email_changes SET used = 1 WHERE id = ?"), {id});
    ctx.store.exec(QStringLiteral("UPDATE auth_users SET email = ? WHERE id = ?"), {email, who.userID});
    return jsonReply(200, {{"email", email.toStdString()}});
}

HttpResponse passwordForgot(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    // The same answer whether or not the address has an account, and whether or not a mail went.
    const auto user = userByEmail(ctx.store, field(*body, "email").trimmed());
    // The limit is consulted only for an address that has an account. When the limit is reached,
    // no token is made and no mail goes out, but the answer below stays the same.
    if (user && mailWaitFor(ctx.store, {QStringLiteral("password-reset:") + user->id}, kMostResetMails, kMailWindow) == 0) {
        const QString token = randomToken(32);
        // The table gets only the token's hash, while the token itself goes into the mailed link.
        // Every later lookup therefore hashes what it is given first.
        ctx.store.exec(QStringLiteral("INSERT INTO auth_password_resets (token_hash, user_id, expires_at) VALUES (?, ?, ?)"),
                       {sha256Hex(token), user->id, nowSeconds() + kResetLifetime});
        ctx.store.recordMail(user->email, QStringLiteral("password_reset"), QString(),
                             ctx.baseUrl + QStringLiteral("/reset?token=") + token);
    }
    return jsonReply(200, {{"ok", true}});
}

// The account a live reset token belongs to; none when the token is spent, expired or unknown.
std::optional<QString> resetTokenAccount(Store &store, const QString &token)
{
    // This only reads: the token stays unspent, so a program can ask for the account and still use
    // the link afterwards.
    QSqlQuery q = store.exec(QStringLiteral("SELECT user_id, expires_at FROM auth_password_resets WHERE token_hash = ? AND used = 0"),
                             {sha256Hex(token)});
    if (!q.next() || q.value(1).toLongLong() < nowSeconds())
        return std::nullopt;
    return q.value(0).toString();
}

// Spends a reset token and sets the new password; the refusal's text when it cannot.
std::optional<QString> spendResetToken(Store &store, const QString &token, const QString &next, QString *resetUserID = nullptr)
{
    // The token is checked before the password, and both before anything is written. A password of
    // the wrong length therefore leaves the token live, and the person can try again with the same
    // link.
    const QString tokenHash = sha256Hex(token);
    QSqlQuery q = store.exec(QStringLiteral("SELECT user_id, expires_at FROM auth_password_resets WHERE token_hash = ? AND used = 0"),
                             {tokenHash});
    if (!q.next() || q.value(1).toLongLong() < nowSeconds())
        return QStringLiteral("invalid reset link");
    if (!acceptablePassword(next))
        return QStringLiteral("Use 8 to 200 characters for your password.");
    const QString userID = q.value(0).toString();
    if (resetUserID)
        *resetUserID = userID;
    // From here on the token is spent, and a second use of the link is refused by the used = 0
    // condition above.
    store.exec(QStringLiteral("UPDATE auth_password_resets SET used = 1 WHERE token_hash = ?"), {tokenHash});
    // A reset proves the address: the account is verified, and every session ends.
    store.exec(QStringLiteral("UPDATE auth_users SET password_hash = ?, verified = 1 WHERE id = ?"), {hashPassword(next), userID});
    // Unlike the password change in patchMe, no session is spared: the request carries a token and
    // no session that could be kept.
    store.exec(QStringLiteral("UPDATE auth_sessions SET revoked = 1 WHERE user_id = ?"), {userID});
    return std::nullopt;
}

HttpResponse passwordReset(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    QString userID;
    // userID is filled in only when the reset succeeds, so it is read only after this check.
    if (const auto refusal = spendResetToken(ctx.store, field(*body, "token"), field(*body, "new_password"), &userID))
        return errorResponse(400, *refusal);
    // Whose password changed, so that a program signed in as someone else stays signed in.
    return jsonReply(200, {{"ok", true}, {"user_id", userID.toStdString()}});
}

// Whose account a reset link resets, so that the program can name it before the new password is
// typed; the link's holder has the account's mail already.
HttpResponse passwordResetAccount(RouteContext &ctx)
{
    const auto body = jsonObject(ctx.request);
    if (!body)
        return notAnObject();
    const auto userID = resetTokenAccount(ctx.store, field(*body, "token"));
    // A bad token and an account that no longer exists both end as an empty user and get the same
    // answer.
    const auto user = userID ? userById(ctx.store, *userID) : std::nullopt;
    if (!user)
        return errorResponse(400, QStringLiteral("invalid reset link"));
    return jsonReply(200, {{"user_id", user->id.toStdString()}, {"email", user->email.toStdString()}});
}

// The web reset page a reset mail links to: a plain form that posts back to itself, and on
// success a link of the program's own scheme that brings the person back to sign in.
bool wellFormedResetToken(const QString &token)
{
    // resetFormPage puts the token into an HTML attribute without escaping it and converts it to
    // Latin-1. It relies on this set of characters, which has no quotes, angle brackets or
    // ampersands, so widening the set means escaping there.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return form.match(token).hasMatch();
}

// Title and content go into the page as HTML, unescaped, so text that may hold markup characters
// has to be escaped by the caller.
HttpResponse resetPage(int status, const QByteArray &title, const QByteArray &content)
{
    return HttpResponse::text(status,
                              "<!doctype html><meta charset=\"utf-8\"><title>" + title + "</title><h1>" + title + "</h1>" + content +
                                  "\n",
                              "text/html; charset=utf-8");
}

// Shows the form, with a problem above it when there is one; the status is 200 either way. The
// problem is inserted as HTML, and the token travels in a hidden field so that the next post
// carries it again.
HttpResponse resetFormPage(const QString &token, const QByteArray &problem = {})
{
    QByteArray content;
    if (!problem.isEmpty())
        content += "<p role=\"alert\">" + problem + "</p>";
    // The length limits here only help in the browser; acceptablePassword decides when the form is
    // posted.
    content += "<form method=\"post\" action=\"/reset\"><input type=\"hidden\" name=\"token\" value=\"" + token.toLatin1() +
               "\"><p><label>New password <input type=\"password\" name=\"new_password\" minlength=\"8\" maxlength=\"200\" "
               "required autocomplete=\"new-password\"></label></p><p><label>Confirm password <input type=\"password\" "
               "name=\"confirmation\" minlength=\"8\" maxlength=\"200\" required autocomplete=\"new-password\"></label></p>"
               "<p><button type=\"submit\">Update password</button></p></form>";
    return resetPage(200, "Set a new password", content);
}

// One page for a token that is malformed, unknown, used or expired, so the answer doesn't tell
// which it was.
HttpResponse invalidResetPage()
{
    return resetPage(404, "This link has expired",
                     "<p>This reset link is invalid or has already been used. Request a new link in Ostrel to try again.</p>");
}

HttpResponse resetPageGet(RouteContext &ctx)
{
    const QString token = ctx.request.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (!wellFormedResetToken(token))
        return invalidResetPage();
    // Opening the page only looks the token up. Loading it twice, or a mail program fetching the
    // link ahead of the person, doesn't use the link up.
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT expires_at FROM auth_password_resets WHERE token_hash = ? AND used = 0"),
                                 {sha256Hex(token)});
    if (!q.next() || q.value(0).toLongLong() < nowSeconds())
        return invalidResetPage();
    return resetFormPage(token);
}

HttpResponse resetPagePost(RouteContext &ctx)
{
    // The form's fields arrive form-encoded, '+' standing for a space.
    QByteArray raw = ctx.request.body;
    // This has to come before percent-decoding: "a%2Bb+c" becomes "a%2Bb c" and then "a+b c". Done
    // afterwards, it would also turn a plus sign that belongs to the password into a space.
    raw.replace('+', ' ');
    const QUrlQuery form(QString::fromUtf8(raw));
    const QString token = form.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const QString next = form.queryItemValue(QStringLiteral("new_password"), QUrl::FullyDecoded);
    if (!wellFormedResetToken(token))
        return invalidResetPage();
    // Compared before the token is spent, so a typing slip costs nothing and the form comes back
    // with the same token.
    if (next != form.queryItemValue(QStringLiteral("confirmation"), QUrl::FullyDecoded))
        return resetFormPage(token, "The passwords don't match.");
    if (const auto refusal = spendResetToken(ctx.store, token, next)) {
        // The two kinds of refusal are told apart by their text, so this string has to stay equal
        // to the one spendResetToken returns. Otherwise a dead link would show the form again
        // instead of the expired page.
        if (*refusal == QLatin1String("invalid reset link"))
            return invalidResetPage();
        // What remains is a refused password, with the token still live, so the form is offered
        // again.
        return resetFormPage(token, refusal->toHtmlEscaped().toUtf8());
    }
    return resetPage(200, "Password updated",
                     "<p>Sign in to Ostrel with your new password. Your other sessions have been signed out.</p>"
                     "<p><a href=\"ostrel://auth/sign-in\">Open Ostrel to sign in</a></p>");
}

HttpResponse putAvatar(RouteContext &ctx, const Bearer &who)
{
    const QByteArray &jpeg = ctx.request.body;
    // Both the declared type and the content must fit: FF D8 are the two bytes a JPEG starts with.
    // Since only the start of the header is compared, parameters after the type are allowed.
    if (!ctx.request.header("content-type").startsWith("image/jpeg") || !jpeg.startsWith("\xff\xd8"))
        return errorResponse(415, QStringLiteral("Send the photo as a JPEG."));
    if (jpeg.size() > kMaxAvatarBytes)
        return errorResponse(413, QStringLiteral("This photo is too large."));
    // The random part gives every upload a key of its own, so a replaced photo is seen by the
    // client as a new key.
    const QString key = QStringLiteral("avatars/%1/%2.jpg").arg(who.userID, randomToken(8));
    // The photo is written twice under the same key, here on the account and below among the
    // uploads.
    ctx.store.exec(QStringLiteral("UPDATE auth_users SET avatar = ?, avatar_key = ? WHERE id = ?"), {jpeg, key, who.userID});
    // The client fetches the photo by its key like any upload of the account's.
    ctx.store.exec(QStringLiteral("INSERT INTO uploads (key, token, mime, data, owner) VALUES (?, ?, ?, ?, ?)"),
                   {key, QUuid::createUuid().toString(QUuid::Id128), QStringLiteral("image/jpeg"), jpeg, QStringLiteral("user:") + who.userID});
    return jsonReply(200, {{"ok", true}, {"avatar_key", key.toStdString()}});
}

HttpResponse deleteAvatar(RouteContext &ctx, const Bearer &who)
{
    const auto user = userById(ctx.store, who.userID);
    // An empty key is what marks an account without a photo, so a second delete answers 404.
    if (!user || user->avatarKey.isEmpty())
        return errorResponse(404, QStringLiteral("There is no photo to remove."));
    // The key is cleared together with the picture, because account() goes by the key alone when
    // it reports the photo and its source.
    ctx.store.exec(QStringLiteral("UPDATE auth_users SET avatar = NULL, avatar_key = '' WHERE id = ?"), {who.userID});
    return jsonReply(200, {{"ok", true}});
}

// This object exists for its constructor, which takes the function that adds the routes. The
// schema is ensured before any route is added, since the handlers query its tables straight away.
// Handlers that take a Bearer are wrapped in signedIn; the forgotten-password and reset routes are
// not, as they serve people who can't sign in.
const RouteRegistrar accountRoutes([](Router &router, Store &store) {
    ensureSchema(store);
    router.add("PATCH", QStringLiteral("/api/auth/me"), signedIn(patchMe));
    router.add("GET", QStringLiteral("/api/auth/account"), signedIn(account));
    router.add("POST", QStringLiteral("/api/auth/email/change"), signedIn(emailChange));
    router.add("POST", QStringLiteral("/api/auth/email/confirm"), signedIn(emailConfirm));
    router.add("POST", QStringLiteral("/api/auth/password/forgot"), passwordForgot);
    router.add("POST", QStringLiteral("/api/auth/password/reset"), passwordReset);
    router.add("POST", QStringLiteral("/api/auth/password/reset/account"), passwordResetAccount);
    router.add("GET", QStringLiteral("/reset"), resetPageGet);
    router.add("POST", QStringLiteral("/reset"), resetPagePost);
    router.add("PUT", QStringLiteral("/api/auth/avatar"), signedIn(putAvatar));
    router.add("DELETE", QStringLiteral("/api/auth/avatar"), signedIn(deleteAvatar));
});

} // namespace
} // namespace ostrel::service
