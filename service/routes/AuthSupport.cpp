/*
 * Supplies the account routes with their tables, password hashing, random tokens, sessions,
 * invitations and rate limits. Passwords are kept as salted PBKDF2 hashes and session tokens as
 * SHA-256 hashes, so a plain token exists only in the reply that hands it out. issueSession and
 * rotateSession both end in pairFor, which adds a short-lived access token; bearer() later finds
 * that token by hash and checks its session. The state lives in the Store, and times come from
 * ServiceClock, so expiry, locks and mail quotas all follow one clock.
 */
#include "routes/AuthSupport.h"
#include "ServiceClock.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QUuid>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ostrel::service::auth {
namespace {

// Written into each stored hash and read back by verifyPassword, so changing it affects new hashes
// only and older ones still verify.
constexpr int kIterations = 60000;
// Seconds. The replay window for renewals in AuthRoutes.cpp is also 900 seconds and is meant to
// match this lifetime, so change the two together.
constexpr qint64 kAccessLifetime = 900;

// Throws when the generator fails, because the buffer is uninitialised and must not be passed on
// as a token, salt or nonce.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw std::runtime_error("no random bytes");
    return bytes;
}

// PBKDF2 with HMAC-SHA-256 over the UTF-8 form of the password. The 32 bytes of output are one
// SHA-256 block; verifyPassword compares against this length.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

// Reads by position, so the indexes must follow the order of kUserColumns. The password hash is
// reduced to a yes or no and does not travel in User.
User readUser(QSqlQuery &q)
{
    User u;
    u.id = q.value(0).toString();
    u.email = q.value(1).toString();
    u.displayName = q.value(2).toString();
    u.firstName = q.value(3).toString();
    u.lastName = q.value(4).toString();
    u.verified = q.value(5).toInt() != 0;
    u.hasPassword = !q.value(6).toString().isEmpty();
    u.avatarKey = q.value(7).toString();
    u.provider = q.value(8).toString();
    return u;
}

const char *kUserColumns = "id, email, display_name, first_name, last_name, verified, password_hash, avatar_key, provider";

} // namespace

// Can be run on a new database and on an existing one: tables are created only if missing, and
// later columns are added after a look at the table. The tables must come first, since the DELETE
// and the column checks below need them. The DELETE spares sealed replies because base64 text does
// not contain '{'.
void ensureSchema(Store &store)
{
    store.ensureSchema(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS auth_invites (code TEXT PRIMARY KEY, used_by TEXT);"
        "CREATE TABLE IF NOT EXISTS auth_users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        " password_hash TEXT, display_name TEXT NOT NULL DEFAULT '', first_name TEXT NOT NULL DEFAULT '',"
        " last_name TEXT NOT NULL DEFAULT '', verified INTEGER NOT NULL DEFAULT 0, avatar_key TEXT NOT NULL DEFAULT '',"
        " avatar BLOB, provider TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS auth_verifications (token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS auth_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, refresh_hash TEXT NOT NULL,"
        " revoked INTEGER NOT NULL DEFAULT 0, device_name TEXT NOT NULL DEFAULT '', last_used_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS auth_access (token_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL,"
        " user_id TEXT NOT NULL, expires_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS auth_renewals (idempotency_key TEXT NOT NULL, refresh_hash TEXT NOT NULL,"
        " session_id TEXT NOT NULL, reply TEXT NOT NULL, PRIMARY KEY (idempotency_key, refresh_hash));"
        // Older versions kept the replies in clear: live tokens.
        "DELETE FROM auth_renewals WHERE reply LIKE '{%';"
        "CREATE TABLE IF NOT EXISTS auth_oauth_states (state TEXT PRIMARY KEY, provider TEXT NOT NULL,"
        " return_scheme TEXT NOT NULL, invite_code TEXT NOT NULL DEFAULT '', device_name TEXT NOT NULL DEFAULT '',"
        " used INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS auth_handoffs (code_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
        " device_name TEXT NOT NULL DEFAULT '', used INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS auth_email_changes (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, email TEXT NOT NULL,"
        " code_hash TEXT NOT NULL, expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS auth_password_resets (token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
        " expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS auth_login_failures (email TEXT PRIMARY KEY COLLATE NOCASE, failures INTEGER NOT NULL,"
        " locked_until INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS auth_mail_sends (key TEXT NOT NULL COLLATE NOCASE, sent_at INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS auth_mail_sends_key ON auth_mail_sends (key, sent_at)"));
    // Wrong codes tried against each e-mail change; tables of earlier versions had no count.
    QSqlQuery columns = store.exec(QStringLiteral("SELECT 1 FROM pragma_table_info('auth_email_changes') WHERE name = 'failures'"));
    // SQLite's ADD COLUMN has no "if not exists" form and fails on a duplicate, hence the check
    // first. A new database takes this path too, because the CREATE statement above does not have
    // the column.
    if (!columns.next())
        store.exec(QStringLiteral("ALTER TABLE auth_email_changes ADD COLUMN failures INTEGER NOT NULL DEFAULT 0"));
    // When each renewal's reply was stored; replies of earlier versions (0) are past replaying.
    QSqlQuery stamped = store.exec(QStringLiteral("SELECT 1 FROM pragma_table_info('auth_renewals') WHERE name = 'stored_at'"));
    if (!stamped.next())
        store.exec(QStringLiteral("ALTER TABLE auth_renewals ADD COLUMN stored_at INTEGER NOT NULL DEFAULT 0"));
}

// Gives "pbkdf2-sha256$60000$<32 hex digits>$<64 hex digits>". Method, iterations and salt travel
// with the hash, so verifyPassword needs nothing else. The random salt makes two equal passwords
// give different texts.
QString hashPassword(const QString &password)
{
    const QByteArray salt = randomBytes(16);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt, kIterations).toHex()));
}

bool acceptablePassword(const QString &password)
{
    // Counts code points and not UTF-16 units: four emoji outside the basic plane are 8 units in a
    // QString but only 4 here, and so are too short.
    const qsizetype scalars = password.toUcs4().size();
    return scalars >= 8 && scalars <= 200;
}

// Repeats the derivation with the salt and iteration count from the stored text. A text that does
// not have the four expected parts, or has a count below 1, counts as a wrong password and does
// not throw.
bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray actual = derive(password, QByteArray::fromHex(parts[2].toLatin1()), iterations);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. It takes the same time wherever the first difference is, unlike an ordinary
    // comparison.
    return expected.size() == actual.size() && CRYPTO_memcmp(expected.constData(), actual.constData(), actual.size()) == 0;
}

void spendPasswordWork(const QString &password)
{
    // Made once and kept, so later calls cost one derivation, like a real check at the current
    // iteration count. It hashes a random token that nobody is given.
    static const QString stand = hashPassword(randomToken());
    (void)verifyPassword(password, stand);
}

// URL-safe base64 without padding, so the text can go into a query string as it is. 24 bytes give
// 32 characters.
QString randomToken(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// One digit for each random byte: a byte of 137 gives '7'. The result is text, so leading zeros
// count and must be kept.
QString randomDigits(int count)
{
    const QByteArray bytes = randomBytes(count);
    QString digits;
    for (char c : bytes)
        digits += QChar(u'0' + static_cast<unsigned char>(c) % 10);
    return digits;
}

namespace {
// Capitals and digits without the look-alikes 0/O and 1/I.
constexpr char kReadableAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
} // namespace

bool isReadableCode(const QString &code, int length)
{
    // Both limits on the character are needed. strchr also finds the terminating zero, so a NUL
    // would pass as a letter; and the cast to char drops the high bits, so U+0141 would turn into
    // 'A'.
    return code.size() == length && std::all_of(code.begin(), code.end(), [](QChar c) {
               return c.unicode() < 128 && c.unicode() != 0 && std::strchr(kReadableAlphabet, char(c.unicode()));
           });
}

// The alphabet must keep exactly 32 letters: 256 divides evenly by 32, giving each letter 8 byte
// values, and a different length would need a different way of choosing.
QString readableCode(int length)
{
    const char *alphabet = kReadableAlphabet;
    const QByteArray bytes = randomBytes(length);
    QString code;
    // 32 letters: five bits of each byte, without bias.
    for (char c : bytes)
        code += QLatin1Char(alphabet[static_cast<unsigned char>(c) % 32]);
    return code;
}

// Used to look up tokens by their hash. It has no salt, so equal texts give equal hashes, as the
// WHERE clauses need; passwords go through hashPassword instead.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString nowText() { return ServiceClock::now().toString(Qt::ISODateWithMs); }
// Whole seconds, rounded down. The expiry, lock and quota columns are compared in this unit, while
// nowText() fills the text columns.
qint64 nowSeconds() { return ServiceClock::nowMicroseconds() / 1000000; }

// Gives nothing both for text that does not parse and for valid JSON that is not an object, such
// as an array. Callers answer both with notAnObject().
std::optional<nlohmann::json> jsonObject(const HttpRequest &request)
{
    auto value = parseBody<nlohmann::json>(request.body);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// A missing key and a value of another type both give an empty text, so a caller cannot tell them
// from a field sent empty.
QString field(const nlohmann::json &object, const char *key)
{
    // Never a null text: SQLite would store it as NULL.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QStringLiteral("");
}

// The email column is declared COLLATE NOCASE, so this finds an account whatever the case of the
// ASCII letters, in line with the UNIQUE rule on the same column.
std::optional<User> userByEmail(Store &store, const QString &email)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT %1 FROM auth_users WHERE email = ?").arg(QLatin1String(kUserColumns)),
                             {email});
    if (!q.next())
        return std::nullopt;
    return readUser(q);
}

std::optional<User> userById(Store &store, const QString &id)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT %1 FROM auth_users WHERE id = ?").arg(QLatin1String(kUserColumns)), {id});
    if (!q.next())
        return std::nullopt;
    return readUser(q);
}

// Finds the caller from the Authorization header, or gives nothing for any missing, malformed,
// unknown, expired or revoked token.
std::optional<Bearer> bearer(Store &store, const HttpRequest &request)
{
    // The scheme name is case-insensitive ("bearer" counts as "Bearer").
    const QByteArray header = request.header("authorization").trimmed();
    // indexOf gives -1 when there is no space, as for a header with the scheme alone. For "Bearer
    // abc" it is 6, and the token starts at 7.
    const qsizetype space = header.indexOf(' ');
    if (space <= 0 || header.left(space).toLower() != "bearer")
        return std::nullopt;
    const QString token = QString::fromLatin1(header.mid(space + 1).trimmed());
    if (token.isEmpty())
        return std::nullopt;
    // The token is valid only while expires_at lies after now. Joining the session makes signing
    // out take effect at once, not after the up to 900 seconds the access token still has.
    QSqlQuery q = store.exec(QStringLiteral("SELECT a.user_id, a.session_id FROM auth_access a JOIN auth_sessions s"
                                            " ON s.id = a.session_id WHERE a.token_hash = ? AND a.expires_at > ?"
                                            " AND s.revoked = 0"),
                             {sha256Hex(token), nowSeconds()});
    if (!q.next())
        return std::nullopt;
    return Bearer{q.value(0).toString(), q.value(1).toString()};
}

// Wraps a handler so that it runs only with a known caller. The handler is captured by value
// because the returned route outlives this call.
RouteHandler signedIn(SignedInHandler handler)
{
    RouteHandler route([handler](RouteContext &ctx) {
        const auto who = bearer(ctx.store, ctx.request);
        return who ? handler(ctx, *who) : errorResponse(401, QStringLiteral("Not signed in."));
    });
    route.needsAccount = true;
    return route;
}

HttpResponse notAnObject()
{
    return errorResponse(400, QStringLiteral("Expected a JSON object."));
}

// Adds a new access token to the session and builds the reply. The refresh token is passed in as
// plain text because the session row holds only its hash. Access tokens given out earlier are left
// in place and run until their own expiry.
static nlohmann::json pairFor(Store &store, const QString &sessionID, const User &user, const QString &refresh)
{
    const QString access = randomToken();
    store.exec(QStringLiteral("INSERT INTO auth_access (token_hash, session_id, user_id, expires_at) VALUES (?, ?, ?, ?)"),
               {sha256Hex(access), sessionID, user.id, nowSeconds() + kAccessLifetime});
    return {{"access_token", access.toStdString()},
            {"refresh_token", refresh.toStdString()},
            {"email", user.email.toStdString()},
            {"display_name", user.displayName.toStdString()},
            {"user_id", user.id.toStdString()}};
}

namespace {
// The key of a renewal's stored reply: only the caller who presents the old refresh token can
// open it again; the store keeps that token's SHA-256, from which this key does not follow.
QByteArray replyKey(const QString &refreshToken)
{
    return QCryptographicHash::hash("ostrel-renewal-reply\0" + refreshToken.toUtf8(), QCryptographicHash::Sha256);
}
// 12 bytes is the default nonce length for GCM in OpenSSL, so no call is needed to set it. Both
// sizes are part of the stored layout: changing them makes replies already stored unreadable.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
} // namespace

// Encrypts with AES-256-GCM and returns base64 of nonce, ciphertext and tag, in that order. GCM
// does not lengthen the text: a 100-byte reply gives 12 + 100 + 16 = 128 bytes, or 172 base64
// characters. Throws on failure, so a reply is never stored half sealed.
QByteArray sealReply(const QByteArray &reply, const QString &refreshToken)
{
    const QByteArray key = replyKey(refreshToken);
    // Must be new for each call: GCM loses its protection if a nonce is used twice with the same
    // key.
    const QByteArray nonce = randomBytes(kNonceBytes);
    QByteArray sealed(reply.size(), Qt::Uninitialized);
    QByteArray tag(kTagBytes, Qt::Uninitialized);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    // The chain stops at the first failing step, also when no context could be made. The tag can
    // be read only after the final step.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                              reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
                    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(sealed.data()), &length,
                                      reinterpret_cast<const unsigned char *>(reply.constData()), int(reply.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(sealed.data()) + length, &finalLength) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1;
    // Runs on success and failure alike, before the throw; it accepts a null context.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("cannot seal a reply");
    return (nonce + sealed + tag).toBase64();
}

// The reverse of sealReply. Text that is too short or altered, or another refresh token, gives
// nothing and no exception, and refresh() then goes on as if no reply had been stored.
std::optional<QByteArray> openReply(const QByteArray &stored, const QString &refreshToken)
{
    const QByteArray raw = QByteArray::fromBase64(stored);
    // At least 28 bytes are needed, or the length computed for the ciphertext would be negative.
    // Exactly 28 means an empty reply.
    if (raw.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const QByteArray key = replyKey(refreshToken);
    const QByteArray nonce = raw.left(kNonceBytes);
    const QByteArray sealed = raw.mid(kNonceBytes, raw.size() - kNonceBytes - kTagBytes);
    QByteArray tag = raw.right(kTagBytes);
    QByteArray reply(sealed.size(), Qt::Uninitialized);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    // The tag has to be set before the final step, which checks it. Until that succeeds the bytes
    // in reply are unverified, so they are returned only if the whole chain passed.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                              reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
                    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(reply.data()), &length,
                                      reinterpret_cast<const unsigned char *>(sealed.constData()), int(sealed.size())) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(reply.data()) + length, &finalLength) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return reply;
}

// Starts a new session with its own id and refresh token, and leaves the user's other sessions
// alone. COALESCE is there for callers that pass a null device name: SQLite would get NULL, which
// the column refuses.
nlohmann::json issueSession(Store &store, const User &user, const QString &deviceName)
{
    const QString sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString refresh = randomToken();
    store.exec(QStringLiteral("INSERT INTO auth_sessions (id, user_id, refresh_hash, device_name, last_used_at)"
                              " VALUES (?, ?, ?, COALESCE(?, ''), ?)"),
               {sessionID, user.id, sha256Hex(refresh), deviceName, nowText()});
    return pairFor(store, sessionID, user, refresh);
}

// Keeps the session and its id but overwrites the refresh hash, so a session has one valid refresh
// token at a time. The caller must have checked that the session is not revoked; the UPDATE does
// not.
nlohmann::json rotateSession(Store &store, const QString &sessionID, const User &user)
{
    const QString refresh = randomToken();
    store.exec(QStringLiteral("UPDATE auth_sessions SET refresh_hash = ?, last_used_at = ? WHERE id = ?"),
               {sha256Hex(refresh), nowText(), sessionID});
    return pairFor(store, sessionID, user, refresh);
}

QString createInvite(Store &store)
{
    // 60 bits, as hard to guess as the 72 of a token and easier to pass on.
    const QString code = readableCode(12);
    store.exec(QStringLiteral("INSERT INTO auth_invites (code) VALUES (?)"), {code});
    return code;
}

namespace {

// A user's invitation (the invitation routes' table): {"code", "used", "expires_at", ...}.
std::optional<std::pair<QString, nlohmann::ordered_json>> userInvite(Store &store, const QString &code)
{
    // The table belongs to other routes and may not exist yet, and a SELECT on a missing table
    // would be an error.
    if (!store.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'invites'")).next())
        return std::nullopt;
    QSqlQuery q = store.exec(QStringLiteral("SELECT owner, doc FROM invites WHERE id = ?"), {code});
    if (!q.next())
        return std::nullopt;
    // The ordered type keeps the keys in their order when useInvite writes the document back. Text
    // that does not parse gives a discarded value, which the next check turns away.
    auto doc = nlohmann::ordered_json::parse(q.value(1).toString().toStdString(), nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    return std::pair{q.value(0).toString(), std::move(doc)};
}

} // namespace

// Looks first among the codes made by createInvite, then among users' invitations. It only reads:
// the code stays usable until useInvite is called.
bool inviteUsable(Store &store, const QString &code)
{
    if (code.isEmpty())
        return false;
    if (store.exec(QStringLiteral("SELECT 1 FROM auth_invites WHERE code = ? AND used_by IS NULL"), {code}).next())
        return true;
    const auto invite = userInvite(store, code);
    if (!invite || invite->second.value("used", false))
        return false;
    // An invitation without an expiry text does not expire. With one, the time must lie after now,
    // so it has already run out at the exact moment named.
    const auto expires = invite->second.find("expires_at");
    return expires == invite->second.end() || !expires->is_string()
        || QDateTime::fromString(QString::fromStdString(expires->get<std::string>()), Qt::ISODate) > ServiceClock::now();
}

// Marks the code in whichever table holds it; the UPDATE of auth_invites simply matches no row for
// a user's invitation. It does not check whether the code was used before and would overwrite
// used_by, so inviteUsable must come first.
void useInvite(Store &store, const QString &code, const QString &userID)
{
    store.exec(QStringLiteral("UPDATE auth_invites SET used_by = ? WHERE code = ?"), {userID, code});
    if (auto invite = userInvite(store, code)) {
        invite->second["used"] = true;
        invite->second["used_by"] = userID.toStdString();
        store.exec(QStringLiteral("UPDATE invites SET doc = ? WHERE owner = ? AND id = ?"),
                   {QString::fromStdString(invite->second.dump()), invite->first, code});
    }
}

namespace {
constexpr qint64 kFreeFailures = 5;         // wrong passwords before the first lock
constexpr qint64 kFirstLockSeconds = 30;
constexpr qint64 kLongestLockSeconds = 15 * 60;
} // namespace

// Seconds left of the lock, or 0 if there is none. With locked_until 1030 and now 1010 it gives
// 20; a lock that has run out would give a negative number, which max turns into 0.
qint64 signInLockedFor(Store &store, const QString &email)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT locked_until FROM auth_login_failures WHERE email = ?"), {email});
    return q.next() ? std::max<qint64>(0, q.value(0).toLongLong() - nowSeconds()) : 0;
}

void recordSignInFailure(Store &store, const QString &email)
{
    // Inserts the first failure or adds to the count in one statement. The address column ignores
    // ASCII case, so changing the case does not start a new count.
    store.exec(QStringLiteral("INSERT INTO auth_login_failures (email, failures) VALUES (?, 1)"
                              " ON CONFLICT(email) DO UPDATE SET failures = failures + 1"),
               {email});
    QSqlQuery q = store.exec(QStringLiteral("SELECT failures FROM auth_login_failures WHERE email = ?"), {email});
    const qint64 failures = q.next() ? q.value(0).toLongLong() : 0;
    if (failures < kFreeFailures)
        return;
    // 30 s after the fifth, doubling with each further failure, at most 15 minutes.
    const qint64 lock = std::min(kLongestLockSeconds, kFirstLockSeconds << std::min<qint64>(failures - kFreeFailures, 10));
    store.exec(QStringLiteral("UPDATE auth_login_failures SET locked_until = ? WHERE email = ?"), {nowSeconds() + lock, email});
}

// Removes the row with its count and lock, so the next wrong password is again the first of five.
void clearSignInFailures(Store &store, const QString &email)
{
    store.exec(QStringLiteral("DELETE FROM auth_login_failures WHERE email = ?"), {email});
}

// Checks a sliding window for several keys at once and, if none is full, records a send for each.
// Returning 0 therefore uses up quota, so call it only when the mail will follow. Otherwise it
// returns the seconds until the fullest wait is over and records nothing.
qint64 mailWaitFor(Store &store, const QStringList &keys, int most, qint64 windowSeconds)
{
    const qint64 now = nowSeconds();
    qint64 wait = 0;
    for (const QString &key : keys) {
        store.exec(QStringLiteral("DELETE FROM auth_mail_sends WHERE key = ? AND sent_at <= ?"), {key, now - windowSeconds});
        QSqlQuery q = store.exec(QStringLiteral("SELECT COUNT(*), MIN(sent_at) FROM auth_mail_sends WHERE key = ?"), {key});
        // The wait ends when the oldest send leaves the window: sent at 1000 with a window of 3600
        // and now 1600, that is 3000 s. The floor of 1 keeps a full key from being read as
        // permission, for example with most = 0, where MIN is NULL and counts as 0.
        if (q.next() && q.value(0).toInt() >= most)
            wait = std::max(wait, std::max<qint64>(1, q.value(1).toLongLong() + windowSeconds - now));
    }
    if (wait > 0)
        return wait;
    // A separate loop, so that one full key does not cost the others a send.
    for (const QString &key : keys)
        store.exec(QStringLiteral("INSERT INTO auth_mail_sends (key, sent_at) VALUES (?, ?)"), {key, now});
    return 0;
}

HttpResponse jsonReply(int status, const nlohmann::json &body)
{
    return HttpResponse::json(status, QByteArray::fromStdString(body.dump()));
}

// Nests the code and the message under "detail", so a client can act on the fixed code and show
// the message.
HttpResponse codedError(int status, const char *code, const QString &message)
{
    return jsonReply(status, {{"detail", {{"code", code}, {"message", message.toStdString()}}}});
}

} // namespace ostrel::service::auth
