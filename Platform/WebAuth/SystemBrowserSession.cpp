#include "Platform/WebAuth/SystemBrowserSession.h"

#include <algorithm>
#include <vector>

namespace ostrel {

namespace {

std::vector<SystemBrowserSession *> &waitingSessions()
{
    static std::vector<SystemBrowserSession *> sessions;
    return sessions;
}

std::shared_ptr<UrlOpener> &defaultOpener()
{
    static std::shared_ptr<UrlOpener> opener = std::make_shared<XdgUrlOpener>();
    return opener;
}

void forget(SystemBrowserSession *session)
{
    auto &all = waitingSessions();
    all.erase(std::remove(all.begin(), all.end(), session), all.end());
}

} // namespace

SystemBrowserSession::SystemBrowserSession(QUrl authorizeURL, OAuthBrowserCompletion completion, std::shared_ptr<UrlOpener> opener)
    : m_authorizeURL(std::move(authorizeURL)), m_completion(std::move(completion)),
      m_opener(opener ? std::move(opener) : defaultOpener())
{
}

SystemBrowserSession::~SystemBrowserSession()
{
    forget(this);
}

bool SystemBrowserSession::start()
{
    if (m_waiting || !m_completion)
        return false;
    // Waiting before the browser opens: a scripted browser may answer at once.
    m_waiting = true;
    waitingSessions().push_back(this);
    if (!m_opener->open(m_authorizeURL)) {
        forget(this);
        m_waiting = false;
        return false;
    }
    return true;
}

void SystemBrowserSession::cancel()
{
    if (!m_waiting)
        return;
    complete(std::nullopt, std::make_exception_ptr(OAuthBrowserCancelled()));
}

void SystemBrowserSession::complete(std::optional<QUrl> url, std::exception_ptr error)
{
    forget(this);
    m_waiting = false;
    // The completion may end the attempt that owns this session: nothing of it is touched after.
    OAuthBrowserCompletion completion = std::exchange(m_completion, nullptr);
    if (completion)
        completion(std::move(url), std::move(error));
}

bool SystemBrowserSession::deliverCallback(const QUrl &url)
{
    if (url.scheme().toLower() != QLatin1String("ostrel") || url.host().toLower() != QLatin1String("oauth"))
        return false;
    auto &all = waitingSessions();
    if (all.empty())
        return true;
    SystemBrowserSession *latest = all.back();
    latest->complete(url, nullptr);
    return true;
}

void SystemBrowserSession::setDefaultOpener(std::shared_ptr<UrlOpener> opener)
{
    defaultOpener() = opener ? std::move(opener) : std::make_shared<XdgUrlOpener>();
}

} // namespace ostrel
