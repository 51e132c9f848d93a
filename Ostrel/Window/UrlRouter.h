#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <deque>
#include <functional>
#include <memory>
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
        captureDeclined, // nothing captured: blocked by policy, refused by the user or the intake, or empty
        captureQueued,   // waits for the question that is open to be answered
        captureDropped,  // too many captures were waiting: dropped unasked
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
        // is confirmed by the user first: the question is asked without blocking, and `answer`
        // is called once (false drops it). Only one question is open at a time.
        std::function<void(const QString &summary, std::function<void(bool)> answer)> confirmCapture;
        // False when the intake refused the image.
        std::function<bool(const QString &fileName, const std::optional<QString> &title)> importSharedImage;
        // A shared image's capture ended without a note (blocked, answered no, dropped): its
        // inbox copy goes.
        std::function<void(const QString &fileName)> discardSharedImage;
        std::function<void(const QString &text)> captureNote;
        std::function<void()> bringMainWindowForward;
        // Posts "ziririvi.openRoute" with {"url": absolute string}.
        std::function<void(const QUrl &)> openRoute;
        // Runs the given work on a later turn of the event loop. With it, a place to show waits
        // there, and a later link replaces one still waiting: whatever the number of launches,
        // one place is opened per turn. Without it, places open at once.
        std::function<void(std::function<void()>)> later;
    };

    UrlRouter(QSet<QString> schemes, Actions actions);

    // The address as it arrived: its host is compared as written. A capture whose question is
    // answered at once reports its result; otherwise it reports captureQueued.
    Outcome route(const QString &address);

    // Captures waiting behind the open question, at most: any program of the user can write
    // links to the program, and each one waiting costs a question.
    static constexpr int kMaxWaitingCaptures = 16;
    int waitingCaptures() const { return int(m_waiting.size()); }
    // A place asked for (a note, a meeting, a page) that waits for the next turn.
    bool placeWaiting() const { return m_waitingPlace.has_value(); }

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
    struct PendingCapture {
        QString summary;
        std::optional<QString> image;
        std::optional<QString> title;
        QString text;
    };

    Outcome capture(const QUrl &url);
    void discard(const PendingCapture &capture) const;
    Outcome perform(const PendingCapture &capture) const;
    // Asks about the first waiting capture unless a question is open.
    void askNext();
    void openPlace(const QUrl &url);

    QSet<QString> m_schemes;
    Actions m_actions;
    std::deque<PendingCapture> m_waiting;
    std::optional<QUrl> m_waitingPlace;
    bool m_asking = false;
    // Where the capture being routed puts its outcome when its answer comes at once.
    std::optional<Outcome> *m_firstOutcome = nullptr;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace ostrel::app
