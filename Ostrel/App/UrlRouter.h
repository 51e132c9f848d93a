#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace ostrel::app {

// The one routine every URL the program is asked to open goes through: links of the program's
// own scheme (from the desktop, the share command, a second launch, links in the window), the
// sign-in callback and password-reset links. It decides in a fixed order which part takes the
// URL; what each part then does is behind the actions, so the table can be tested alone.
class UrlRouter {
public:
    enum class Outcome {
        passwordReset,   // the reset flow took it
        oauthCallback,   // the waiting browser sign-in took it
        foreignScheme,   // dropped silently
        authHost,        // dropped silently
        bearImport,      // an import callback took it
        captureImage,
        captureText,
        captureDeclined, // nothing captured: blocked by policy, refused by the user, or empty
        openRoute,       // window brought forward, route posted
        malformedTarget, // logged
        unknownHost,     // logged
    };

    struct Actions {
        std::function<bool(const QUrl &)> passwordReset;
        std::function<bool(const QUrl &)> oauthCallback;
        std::function<bool(const QUrl &)> bearImport;
        // Whether an "app", "settings" or "help" URL names a place the window can show.
        std::function<bool(const QUrl &)> helpRouteValid;
        std::function<bool()> blocksEditing;
        // Any program on the machine can open our links, so a capture that would create a note
        // is confirmed by the user first; false drops it.
        std::function<bool(const QString &summary)> confirmCapture;
        std::function<void(const QString &fileName, const std::optional<QString> &title)> importSharedImage;
        std::function<void(const QString &text)> captureNote;
        std::function<void()> bringMainWindowForward;
        // Posts "ziririvi.openRoute" with {"url": absolute string}.
        std::function<void(const QUrl &)> openRoute;
    };

    UrlRouter(QSet<QString> schemes, Actions actions);

    // The address as it arrived: its host is compared as written.
    Outcome route(const QString &address) const;

    // The URL for a log line: scheme, host and path, never the query or fragment (a capture's
    // text or a token must not reach the log).
    static QString loggable(const QUrl &url);
    // The same cut of the text as it came, its host's case kept.
    static QString loggable(const QString &address);
    // Whether an "app", "settings" or "help" URL names a place the window can show.
    static bool isHelpRoute(const QUrl &url);
    // The host of "scheme://host/..." exactly as written; empty when there is none.
    static QString hostAsWritten(const QString &address);
    bool handlesScheme(const QUrl &url) const;
    static const char *outcomeName(Outcome outcome);

    static inline const QString kOpenRoute = QStringLiteral("ziririvi.openRoute");

private:
    Outcome capture(const QUrl &url) const;

    QSet<QString> m_schemes;
    Actions m_actions;
};

} // namespace ostrel::app
