#include "Platform/WebAuth/WebAuthenticationSession.h"

#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Base/Coro.h"

#include <QtCore/QUrlQuery>

namespace ostrel {

struct WebAuthenticationSession::Pending {
    detail::FlightSignal signal;
    bool done = false;
    bool cancelled = false;
    QUrl callback;
};

WebAuthenticationSession::WebAuthenticationSession(std::shared_ptr<UrlOpener> opener, QString callbackScheme, QObject *parent)
    : QObject(parent), m_opener(std::move(opener)), m_scheme(std::move(callbackScheme))
{
}

WebAuthenticationSession::~WebAuthenticationSession()
{
    cancel();
}

QCoro::Task<QUrl> WebAuthenticationSession::authenticate(QUrl authorizeUrl)
{
    cancel();
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    if (!m_opener->open(authorizeUrl)) {
        if (m_pending == pending)
            m_pending.reset();
        throw WebAuthError("the browser could not be opened");
    }
    if (!pending->done)
        co_await qCoro(&pending->signal, &detail::FlightSignal::finished);
    if (pending->cancelled)
        throw OAuthSessionCancelled();
    co_return QUrl(pending->callback);
}

bool WebAuthenticationSession::handleCallback(const QUrl &url)
{
    if (url.scheme().compare(m_scheme, Qt::CaseInsensitive) != 0 || url.host() != QLatin1String("oauth")
        || url.path() != QLatin1String("/callback"))
        return false;
    if (auto pending = std::exchange(m_pending, nullptr)) {
        pending->callback = url;
        pending->done = true;
        Q_EMIT pending->signal.finished();
    }
    return true;
}

void WebAuthenticationSession::cancel()
{
    if (auto pending = std::exchange(m_pending, nullptr)) {
        pending->cancelled = true;
        pending->done = true;
        Q_EMIT pending->signal.finished();
    }
}

bool WebAuthenticationSession::isWaiting() const
{
    return static_cast<bool>(m_pending);
}

QMap<QString, QString> WebAuthenticationSession::callbackParameters(const QUrl &url)
{
    QMap<QString, QString> out;
    const QUrlQuery query(url);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        out.insert(name, value);
    return out;
}

} // namespace ostrel
