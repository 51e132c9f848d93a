/*
 * Decides which action takes an address the program is asked to open, and reports the choice as an
 * outcome. route() offers it to the password-reset action, drops schemes it does not handle, then
 * goes by callbacks and by the host as written. Captures join a queue that askNext() works off one
 * question at a time; the answer performs or discards the front one and asks about the next.
 * Places go through openPlace(), which can hold one back for a later turn. Both late callbacks
 * test a weak reference to m_alive, so they do nothing once the router is gone.
 */
#include "Ostrel/Window/UrlRouter.h"

#include "OstrelKit/Help/HelpRoute.h"
#include "OstrelKit/Help/URLSchemes.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QUrlQuery>

namespace ostrel::app {

namespace {

// The first item of that name with a value, in URL order.
std::optional<QString> firstValue(const QList<std::pair<QString, QString>> &items, const QString &name)
{
    // The first item with the name decides: for "text=&text=a" its empty value gives none, and the
    // second item is not looked at.
    for (const auto &[key, value] : items)
        if (key == name)
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    return std::nullopt;
}

} // namespace

UrlRouter::UrlRouter(QSet<QString> schemes, Actions actions) : m_schemes(std::move(schemes)), m_actions(std::move(actions))
{
}

const char *UrlRouter::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::passwordReset: return "passwordReset";
    case Outcome::oauthCallback: return "oauthCallback";
    case Outcome::foreignScheme: return "foreignScheme";
    case Outcome::authHost: return "authHost";
    case Outcome::bearImport: return "bearImport";
    case Outcome::captureImage: return "captureImage";
    case Outcome::captureText: return "captureText";
    case Outcome::captureDeclined: return "captureDeclined";
    case Outcome::captureQueued: return "captureQueued";
    case Outcome::captureDropped: return "captureDropped";
    case Outcome::openRoute: return "openRoute";
    case Outcome::malformedTarget: return "malformedTarget";
    case Outcome::unknownHost: return "unknownHost";
    }
    return "unknown";
}

bool UrlRouter::handlesScheme(const QUrl &url) const
{
    // The scheme is lower-cased before the lookup, so m_schemes must hold lower-case names; an
    // address without a scheme is not handled.
    const QString scheme = url.scheme();
    return !scheme.isEmpty() && m_schemes.contains(scheme.toLower());
}

QString UrlRouter::loggable(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString UrlRouter::loggable(const QString &address)
{
    qsizetype end = address.size();
    for (const QChar mark : {QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = address.indexOf(mark); at >= 0 && at < end)
            end = at;
    QString out = address.left(end);
    const qsizetype colon = out.indexOf(QLatin1Char(':'));
    if (colon > 0 && out.mid(colon + 1, 2) == QLatin1String("//")) {
        const qsizetype from = colon + 3;
        qsizetype to = out.indexOf(QLatin1Char('/'), from);
        if (to < 0)
            to = out.size();
        const qsizetype at = out.lastIndexOf(QLatin1Char('@'), to - 1);
        if (at >= from)
            out.remove(from, at - from + 1);
    }
    return out;
}

bool UrlRouter::isHelpRoute(const QUrl &url)
{
    return HelpRoute::fromURL(url, URLSchemes::all()).has_value();
}

QString UrlRouter::hostAsWritten(const QString &address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon <= 0 || address.mid(colon + 1, 2) != QLatin1String("//"))
        return {};
    const qsizetype from = colon + 3;
    qsizetype to = from;
    while (to < address.size() && address[to] != u'/' && address[to] != u'?' && address[to] != u'#')
        ++to;
    QString authority = address.mid(from, to - from);
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    if (const qsizetype port = authority.lastIndexOf(QLatin1Char(':')); port >= 0 && !authority.endsWith(QLatin1Char(']')))
        authority.truncate(port);
    return authority;
}

UrlRouter::Outcome UrlRouter::route(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    // Asked before the scheme check, so a reset link may have a scheme the router does not handle.
    if (m_actions.passwordReset && m_actions.passwordReset(url)) {
        if (m_actions.bringMainWindowForward)
            m_actions.bringMainWindowForward();
        return Outcome::passwordReset;
    }
    if (!handlesScheme(url))
        return Outcome::foreignScheme;
    // Hosts match exactly: QUrl lower-cases them, so the host is read from the text as written.
    const QString host = hostAsWritten(address);
    // The browser sign-in's callback comes back on our scheme; only a session this program
    // started takes it.
    if (m_actions.oauthCallback && m_actions.oauthCallback(url))
        return Outcome::oauthCallback;
    // Reached when no sign-in took the URL; the link ends here, before the import callback sees
    // it.
    if (host == QLatin1String("auth"))
        return Outcome::authHost;
    if (m_actions.bearImport && m_actions.bearImport(url))
        return Outcome::bearImport;

    if (host == QLatin1String("capture"))
        return capture(url);
    if (host == QLatin1String("note") || host == QLatin1String("meeting")) {
        openPlace(url);
        return Outcome::openRoute;
    }
    if (host == QLatin1String("app") || host == QLatin1String("settings") || host == QLatin1String("help")) {
        if (!m_actions.helpRouteValid || !m_actions.helpRouteValid(url)) {
            qCCritical(Log::app()).noquote() << "Ignored a malformed ostrel:// target:" << loggable(address);
            return Outcome::malformedTarget;
        }
        openPlace(url);
        return Outcome::openRoute;
    }
    qCCritical(Log::app()).noquote() << "Ignored an unknown ostrel:// host:" << loggable(address);
    return Outcome::unknownHost;
}

UrlRouter::Outcome UrlRouter::capture(const QUrl &url)
{
    QList<std::pair<QString, QString>> items;
    if (url.isValid() && url.hasQuery())
        items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    PendingCapture pending;
    // An image wins over a text in the same link, and its title, or else its file name, becomes
    // the question's summary.
    if (const auto image = firstValue(items, QStringLiteral("image"))) {
        pending.image = image;
        pending.title = firstValue(items, QStringLiteral("title"));
        pending.summary = pending.title.value_or(*image);
        if (!m_actions.importSharedImage || (m_actions.blocksEditing && m_actions.blocksEditing())) {
            discard(pending);
            return Outcome::captureDeclined;
        }
    } else {
        if (m_actions.blocksEditing && m_actions.blocksEditing())
            return Outcome::captureDeclined;
        pending.text = firstValue(items, QStringLiteral("text")).value_or(QString());
        // Nothing would be captured: ask nobody.
        if (pending.text.trimmed().isEmpty() || !m_actions.captureNote)
            return Outcome::captureDeclined;
        pending.summary = pending.text;
    }
    if (!m_actions.confirmCapture)
        return perform(pending);
    // A flood of links must neither stack questions nor grow without bound.
    if (m_waiting.size() >= size_t(kMaxWaitingCaptures)) {
        // m_waiting still holds the capture whose question is open, so the limit of 16 covers that
        // one and 15 behind it.
        qCWarning(Log::app()) << "Dropped a capture link: too many are waiting for an answer";
        discard(pending);
        return Outcome::captureDropped;
    }
    m_waiting.push_back(std::move(pending));
    if (m_asking)
        return Outcome::captureQueued;
    // The answer may come inside askNext(), and the callback then writes to `own` through
    // m_firstOutcome. The pointer is cleared afterwards, since a later answer would otherwise
    // write to a local that no longer exists.
    std::optional<Outcome> own;
    m_firstOutcome = &own;
    askNext();
    m_firstOutcome = nullptr;
    return own.value_or(Outcome::captureQueued);
}

void UrlRouter::askNext()
{
    if (m_asking || m_waiting.empty())
        return;
    // Set before the call, because an answer given inside it clears the flag; set afterwards, it
    // would stay true and block further questions.
    m_asking = true;
    auto answered = std::make_shared<bool>(false);
    m_actions.confirmCapture(m_waiting.front().summary, [this, alive = std::weak_ptr<int>(m_alive), answered](bool yes) {
        // The weak reference is tested before any member is touched. `answered` belongs to this
        // one question, so calling its answer twice cannot consume the next capture in the queue.
        if (alive.expired() || std::exchange(*answered, true) || m_waiting.empty())
            return;
        const PendingCapture next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_asking = false;
        if (!yes)
            discard(next);
        const Outcome outcome = yes ? perform(next) : Outcome::captureDeclined;
        // The exchange lets just the first answer report, as askNext() below may have further
        // captures answered within the same call.
        if (m_firstOutcome)
            *std::exchange(m_firstOutcome, nullptr) = outcome;
        askNext();
    });
}

void UrlRouter::openPlace(const QUrl &url)
{
    const auto open = [this](const QUrl &place) {
        if (m_actions.bringMainWindowForward)
            m_actions.bringMainWindowForward();
        if (m_actions.openRoute)
            m_actions.openRoute(place);
    };
    if (!m_actions.later) {
        open(url);
        return;
    }
    // Every place opened starts reading it; a flood of links from any number of launches must not
    // start a read for each. The window shows one place, so only the last one asked for is kept.
    const bool scheduled = m_waitingPlace.has_value();
    // Stored even when a turn is already scheduled: links A, B and C in one turn make one call,
    // which opens C.
    m_waitingPlace = url;
    if (scheduled)
        return;
    m_actions.later([this, alive = std::weak_ptr<int>(m_alive), open] {
        if (alive.expired() || !m_waitingPlace)
            return;
        // The slot is emptied before the place opens, so a link arriving during that schedules a
        // turn of its own.
        open(*std::exchange(m_waitingPlace, std::nullopt));
    });
}

void UrlRouter::discard(const PendingCapture &capture) const
{
    if (capture.image && m_actions.discardSharedImage)
        m_actions.discardSharedImage(*capture.image);
}

UrlRouter::Outcome UrlRouter::perform(const PendingCapture &capture) const
{
    // capture() lets nothing through unless the action needed here is set, so neither
    // importSharedImage nor captureNote is tested again.
    if (capture.image) {
        if (!m_actions.importSharedImage(*capture.image, capture.title))
            return Outcome::captureDeclined;
        return Outcome::captureImage;
    }
    m_actions.captureNote(capture.text);
    return Outcome::captureText;
}

} // namespace ostrel::app
