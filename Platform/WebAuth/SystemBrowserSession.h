#pragma once

#include "Platform/WebAuth/OAuthSession.h"
#include "Platform/WebAuth/UrlOpener.h"

namespace ostrel {

// The browser session of this desktop: the authorize address opens in the user's browser, and
// the program's URL handling hands the callback back through deliverCallback. Closing the
// browser's tab tells the program nothing, so an attempt waits until its screen cancels it.
class SystemBrowserSession final : public OAuthBrowserSession {
public:
    SystemBrowserSession(QUrl authorizeURL, OAuthBrowserCompletion completion, std::shared_ptr<UrlOpener> opener = {});
    ~SystemBrowserSession() override;

    bool start() override;
    void cancel() override;

    // An incoming "ostrel://oauth..." address (scheme and host in any case): handed to the attempt
    // started last, or dropped when none waits. False for every other address.
    static bool deliverCallback(const QUrl &url);
    // The browser every session opens with when it is given none (tests put a scripted one here).
    static void setDefaultOpener(std::shared_ptr<UrlOpener> opener);

private:
    void complete(std::optional<QUrl> url, std::exception_ptr error);

    QUrl m_authorizeURL;
    OAuthBrowserCompletion m_completion;
    std::shared_ptr<UrlOpener> m_opener;
    bool m_waiting = false;
};

} // namespace ostrel
