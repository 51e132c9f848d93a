/*
 * Sorts a URL into sign-in link, usable reset link, broken reset link or none of ours. The order
 * of the tests carries the meaning: until scheme, host, port and path match, the answer is nothing
 * and the URL is left to others; after that, a defect gives Invalid, which the flow shows as a
 * dead link.
 */
#include "OstrelKit/Auth/PasswordResetLink.h"

#include "OstrelKit/Routes/APIRoutes.h"

#include <QtCore/QUrlQuery>
#include <QtNetwork/QHostAddress>

namespace ostrel::PasswordResetLink {

// Only ASCII letters and digits pass, so "é" is refused. Empty text gives false, which is why
// destination() tests for an empty token itself.
bool containsDisallowedCharacter(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        const bool ok = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'.'
                        || c == U'_' || c == U'-';
        if (!ok)
            return true;
    }
    return false;
}

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// https, or plain http when the program's own web address is a local service on loopback.
bool sameSecureOrigin(const QUrl &url, const QUrl &base)
{
    // Compares schemes only; the caller compares host and port.
    if (url.scheme() == QLatin1String("https") && base.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && base.scheme() == QLatin1String("http") && isLoopbackHost(base.host());
}

} // namespace

std::optional<Destination> destination(const QUrl &url, const QString &webURLString, const QSet<QString> &schemes)
{
    if (!url.isValid())
        return std::nullopt;
    // (QUrl keeps schemes in lower case, so an upper-case spelling of ours matches too.)
    if (!url.scheme().isEmpty() && schemes.contains(url.scheme()) && url.host() == QLatin1String("auth")
        && url.path() == QLatin1String("/sign-in") && !url.hasQuery() && !url.hasFragment() && url.userName().isEmpty()
        && url.password().isEmpty() && url.port() == -1)
        return Destination{Destination::Kind::SignIn, {}};

    const QUrl base(webURLString);
    if (!base.isValid())
        return std::nullopt;
    if (!sameSecureOrigin(url, base) || url.host() != base.host()
        || url.port() != base.port() || !url.userName().isEmpty() || !url.password().isEmpty()
        || url.path() != APIRoutes::webReset)
        return std::nullopt;

    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Runs before the Invalid cases, so a link meant for the browser is passed over even when its
    // token is bad.
    for (const auto &[name, value] : items)
        if (name == QLatin1String("web") && value == QLatin1String("1"))
            return std::nullopt;

    const Destination invalid{Destination::Kind::Invalid, {}};
    if (url.hasFragment())
        return invalid;
    QStringList tokens;
    for (const auto &[name, value] : items)
        if (name == QLatin1String("token"))
            tokens << value;
    // Works on decoded values: "a%2Fb" becomes "a/b" and is refused for the slash. Two token items
    // are refused too, as neither can be preferred; exactly kMaxTokenBytes bytes still pass.
    if (tokens.size() != 1 || tokens.front().isEmpty() || tokens.front().toUtf8().size() > kMaxTokenBytes
        || containsDisallowedCharacter(tokens.front()))
        return invalid;
    return Destination{Destination::Kind::Reset, tokens.front()};
}

} // namespace ostrel::PasswordResetLink
