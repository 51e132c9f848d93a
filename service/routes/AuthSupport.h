#pragma once

// Shared pieces of the stand-in's account families (AuthRoutes, AccountRoutes): the schema,
// password hashing, token issue and lookup. Secrets are stored only as hashes, except the
// replayable reply of a renewal, which the service must be able to send again.

#include "Router.h"
#include "Store.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "OstrelKit/Base/Json.h"
#include <optional>

namespace ostrel::service::auth {

void ensureSchema(Store &store);

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);
// The work of verifyPassword, against a hash of no account's password: a sign-in for an address
// without a password takes as long to refuse as a wrong password, so its time tells nothing.
void spendPasswordWork(const QString &password);
// 8 to 200 Unicode scalars.
bool acceptablePassword(const QString &password);

QString randomToken(int bytes = 32);        // URL-safe base64, no padding
QString randomDigits(int count);            // a mailed code
// Capitals and digits without the look-alikes 0/O and 1/I: a code a person reads aloud, types or
// pastes into another program, where a leading '-' or '_' would read as an option or be dropped.
QString readableCode(int length);
// Whether `code` is `length` characters of the alphabet readableCode() draws from.
bool isReadableCode(const QString &code, int length);
QString sha256Hex(const QString &text);
QString nowText();
qint64 nowSeconds();

// The JSON object body of a request, or nullopt.
std::optional<nlohmann::json> jsonObject(const HttpRequest &request);
QString field(const nlohmann::json &object, const char *key);

struct User {
    QString id;
    QString email;
    QString displayName;
    QString firstName;
    QString lastName;
    bool verified = false;
    bool hasPassword = false;
    QString avatarKey;
    QString provider;   // "password", or the sign-in provider that made the account or was linked to it
};
std::optional<User> userByEmail(Store &store, const QString &email);
std::optional<User> userById(Store &store, const QString &id);

struct Bearer {
    QString userID;
    QString sessionID;
};
// The signed-in user of a request's "Authorization: Bearer" header, or nullopt.
std::optional<Bearer> bearer(Store &store, const HttpRequest &request);

// A route for the signed-in caller: 401 "Not signed in." without a live token.
using SignedInHandler = HttpResponse (*)(RouteContext &, const Bearer &who);
RouteHandler signedIn(SignedInHandler handler);
// 400 for a body that is not a JSON object.
HttpResponse notAnObject();

// Opens a session and answers with a fresh token pair.
nlohmann::json issueSession(Store &store, const User &user, const QString &deviceName);
// A renewal's reply as stored for its replay: sealed (AES-256-GCM, base64) under a key only the
// old refresh token gives. openReply answers none for another token or a damaged record.
QByteArray sealReply(const QByteArray &reply, const QString &refreshToken);
std::optional<QByteArray> openReply(const QByteArray &stored, const QString &refreshToken);
// A new access token and refresh token for an existing session.
nlohmann::json rotateSession(Store &store, const QString &sessionID, const User &user);

// Invitation codes: those made here (test control, a local run's console) and those a signed-in
// user made (the invitation routes) both let a newcomer sign up, once.
QString createInvite(Store &store);
bool inviteUsable(Store &store, const QString &code);
void useInvite(Store &store, const QString &code, const QString &userID);

// Repeated wrong passwords for one address lock it for a while, longer each time: the seconds
// left, or 0 when a sign-in may be tried.
qint64 signInLockedFor(Store &store, const QString &email);
void recordSignInFailure(Store &store, const QString &email);
void clearSignInFailures(Store &store, const QString &email);

// Mail the service sends on a request bounds how often it does so: each key (an address, an
// account) names at most `most` mails within the window. 0 when one may go now (and it is
// counted against every key), else the seconds until one may.
qint64 mailWaitFor(Store &store, const QStringList &keys, int most, qint64 windowSeconds);

HttpResponse jsonReply(int status, const nlohmann::json &body);
HttpResponse codedError(int status, const char *code, const QString &message);

} // namespace ostrel::service::auth
