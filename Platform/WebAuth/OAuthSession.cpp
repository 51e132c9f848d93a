#include "Platform/WebAuth/OAuthSession.h"

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "Platform/WebAuth/SystemBrowserSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>

namespace ostrel {

const char *OAuthSession::Failure::what() const noexcept
{
    switch (m_kind) {
    case Kind::cancelled: return "the sign-in was cancelled";
    case Kind::stateMismatch: return "the sign-in callback belongs to another attempt";
    case Kind::badCallback: return "the sign-in callback was not usable";
    case Kind::alreadyRunning: return "a sign-in is already running";
    }
    return "sign-in failed";
}

OAuthSession::OAuthSession(Factory makeSession, QObject *parent) : QObject(parent), m_makeSession(std::move(makeSession))
{
    if (!m_makeSession)
        m_makeSession = [](const QUrl &url, OAuthBrowserCompletion completion) -> std::unique_ptr<OAuthBrowserSession> {
            return std::make_unique<SystemBrowserSession>(url, std::move(completion));
        };
}

OAuthSession::~OAuthSession()
{
    cancel();
}

namespace {

struct RunOutcome {
    detail::FlightSignal signal;
    bool done = false;
    std::optional<QUrl> url;
    std::exception_ptr error;
};

// A session may report from inside its own calls: it is let go on the next turn, not while it runs.
void releaseLater(std::shared_ptr<OAuthBrowserSession> session)
{
    if (!session)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [session = std::move(session)] {}, Qt::QueuedConnection);
}

} // namespace

QCoro::Task<QMap<QString, QString>> OAuthSession::run(QUrl authorizeURL, QString expectedState)
{
    if (m_session || !m_activeID.isNull())
        throw Failure(Failure::Kind::alreadyRunning);
    const QUuid id = QUuid::createUuid();
    m_activeID = id;
    auto outcome = std::make_shared<RunOutcome>();
    OAuthBrowserCompletion completion = [weak = std::weak_ptr<RunOutcome>(outcome)](std::optional<QUrl> url, std::exception_ptr error) {
        const auto o = weak.lock();
        // The run resumes exactly once.
        if (!o || o->done)
            return;
        o->done = true;
        if (error)
            o->error = error;
        else if (url)
            o->url = std::move(url);
        else
            o->error = std::make_exception_ptr(Failure(Failure::Kind::badCallback));
        Q_EMIT o->signal.finished();
    };
    std::shared_ptr<OAuthBrowserSession> session = m_makeSession(authorizeURL, completion);
    session->prefersEphemeralWebBrowserSession = false;
    m_session = session;
    if (!session->start())
        completion(std::nullopt, std::make_exception_ptr(Failure(Failure::Kind::badCallback)));
    QPointer<OAuthSession> self(this);
    if (!outcome->done)
        co_await qCoro(&outcome->signal, &detail::FlightSignal::finished);
    // The browser's answer arrives on a later turn: the session may be gone by then.
    if (!self)
        throw Failure(Failure::Kind::cancelled);

    if (outcome->error) {
        try {
            std::rethrow_exception(outcome->error);
        } catch (const OAuthBrowserCancelled &) {
            finish(id);
            throw Failure(Failure::Kind::cancelled);
        } catch (...) {
            // The error's text may carry the provider's words: it stays out of the log.
            qCCritical(Log::app()) << "oauth session failed: <private>";
            FailureScope::shared().report(FailureOperation::oauthCallback, outcome->error);
            finish(id);
            throw;
        }
    }
    finish(id);
    co_return checkCallback(*outcome->url, expectedState);
}

QMap<QString, QString> OAuthSession::checkCallback(const QUrl &callback, const QString &expectedState)
{
    const auto bad = [] { return Failure(Failure::Kind::badCallback); };
    if (!callback.isValid() || callback.isRelative())
        throw bad();
    if (callback.scheme().toLower() != QLatin1String("ostrel"))
        throw bad();
    if (callback.host().toLower() != QLatin1String("oauth"))
        throw bad();
    const QString path = callback.path(QUrl::FullyEncoded);
    if (!path.isEmpty() && path != QLatin1String("/callback"))
        throw bad();
    QMap<QString, QString> table;
    if (callback.hasQuery()) {
        const QUrlQuery query(callback);
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (table.contains(name))
                throw bad();
            table.insert(name, value);
        }
    }
    if (!table.contains(QStringLiteral("state")) || table.value(QStringLiteral("state")) != expectedState) {
        qCCritical(Log::app()) << "oauth state mismatch — discarding callback";
        throw Failure(Failure::Kind::stateMismatch);
    }
    if (table.value(QStringLiteral("status")) == QLatin1String("denied") && table.contains(QStringLiteral("status")))
        throw Failure(Failure::Kind::cancelled);
    return table;
}

void OAuthSession::finish(const QUuid &id)
{
    // A cancelled attempt, or one a newer run replaced, leaves the newer state alone.
    if (m_activeID != id)
        return;
    releaseLater(std::exchange(m_session, nullptr));
    m_activeID = QUuid();
}

void OAuthSession::cancel()
{
    std::shared_ptr<OAuthBrowserSession> session = std::exchange(m_session, nullptr);
    m_activeID = QUuid();
    if (session) {
        session->cancel();
        releaseLater(std::move(session));
    }
}

QUrl OAuthSession::withSelectAccountPrompt(const QUrl &url)
{
    if (!url.isValid())
        return url;
    QStringList words;
    QStringList kept;
    const QString encoded = url.query(QUrl::FullyEncoded);
    if (url.hasQuery()) {
        for (const QString &piece : encoded.split(QLatin1Char('&'))) {
            const qsizetype eq = piece.indexOf(QLatin1Char('='));
            const QString name = QUrl::fromPercentEncoding(piece.left(eq < 0 ? piece.size() : eq).toUtf8());
            if (name != QLatin1String("prompt")) {
                kept << piece;
                continue;
            }
            if (eq < 0)
                continue;
            // A "+" in a query is a plus, not a space (no form encoding here).
            const QString value = piece.mid(eq + 1);
            for (const QString &word : QUrl::fromPercentEncoding(value.toUtf8()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                words << word;
        }
    }
    if (!words.contains(QLatin1String("select_account")))
        words << QStringLiteral("select_account");
    kept << QStringLiteral("prompt=") + QString::fromLatin1(QUrl::toPercentEncoding(words.join(QLatin1Char(' ')), "!$'()*,;:@/?"));
    QUrl out = url;
    out.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return out.isValid() ? out : url;
}

} // namespace ostrel

#include "moc_OAuthSession.cpp"
