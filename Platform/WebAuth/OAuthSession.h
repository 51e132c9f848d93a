#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

// One browser attempt: started once, cancelled at most once; it reports through the completion
// it was made with (a callback URL, or an error).
class OAuthBrowserSession {
public:
    virtual ~OAuthBrowserSession() = default;
    bool prefersEphemeralWebBrowserSession = false;
    // False when the browser could not be started.
    virtual bool start() = 0;
    virtual void cancel() = 0;
};

using OAuthBrowserCompletion = std::function<void(std::optional<QUrl> callback, std::exception_ptr error)>;

// The error a browser session reports when the user gave the attempt up.
class OAuthBrowserCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "the browser sign-in was cancelled"; }
};

// One web authorisation at a time: opens the service's authorize address in the browser, waits
// for "ostrel://oauth/callback?..." and hands back the callback's checked query parameters.
// Main thread only; each screen keeps its own.
class OAuthSession : public QObject {
    Q_OBJECT
public:
    class Failure : public std::exception {
    public:
        enum class Kind { cancelled, stateMismatch, badCallback, alreadyRunning };
        explicit Failure(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        const char *what() const noexcept override;
        friend bool operator==(const Failure &a, const Failure &b) { return a.m_kind == b.m_kind; }

    private:
        Kind m_kind;
    };

    using Factory = std::function<std::unique_ptr<OAuthBrowserSession>(const QUrl &authorizeURL, OAuthBrowserCompletion completion)>;

    // Without a factory: the system browser (SystemBrowserSession).
    explicit OAuthSession(Factory makeSession = {}, QObject *parent = nullptr);
    ~OAuthSession() override;

    QCoro::Task<QMap<QString, QString>> run(QUrl authorizeURL, QString expectedState);
    void cancel();
    bool isRunning() const { return m_session != nullptr || !m_activeID.isNull(); }

    // Adds "select_account" to the address's OpenID Connect `prompt`.
    static QUrl withSelectAccountPrompt(const QUrl &url);
    // The checks of a returned callback: its parameters, or the failure it ends with.
    static QMap<QString, QString> checkCallback(const QUrl &callback, const QString &expectedState);

private:
    void finish(const QUuid &id);

    std::shared_ptr<OAuthBrowserSession> m_session;
    QUuid m_activeID;
    Factory m_makeSession;
};

} // namespace ostrel
