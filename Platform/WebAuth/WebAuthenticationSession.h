#pragma once

#include "Platform/WebAuth/UrlOpener.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <memory>
#include <stdexcept>

namespace ostrel {

class WebAuthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sign-in in the system browser: opens the provider's page and waits until the program's URL
// handling hands back "<scheme>://oauth/callback?...". One session at a time; a new one, or
// cancel(), ends the waiting one with OAuthSessionCancelled.
class WebAuthenticationSession : public QObject {
    Q_OBJECT
public:
    explicit WebAuthenticationSession(std::shared_ptr<UrlOpener> opener, QString callbackScheme = QStringLiteral("ostrel"),
                                      QObject *parent = nullptr);
    ~WebAuthenticationSession() override;

    // The callback URL. Throws WebAuthError when no browser opens, OAuthSessionCancelled when
    // the session is cancelled or replaced.
    QCoro::Task<QUrl> authenticate(QUrl authorizeUrl);
    // The program's URL handling offers every incoming URL here first: true when it is this
    // program's sign-in callback (delivered to the waiting session, or dropped when none waits).
    bool handleCallback(const QUrl &url);
    void cancel();
    bool isWaiting() const;

    // The callback's query as a map (each name once; the last value wins).
    static QMap<QString, QString> callbackParameters(const QUrl &url);

private:
    struct Pending;
    std::shared_ptr<UrlOpener> m_opener;
    QString m_scheme;
    std::shared_ptr<Pending> m_pending;
};

} // namespace ostrel
