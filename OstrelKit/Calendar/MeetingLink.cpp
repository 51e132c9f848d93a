/*
 * Decides from scheme, host and, for some services, path whether a URL counts as a conference
 * link, and finds the first such link in text. Both conferenceURL overloads end in recognise,
 * which unwraps one safe-link by calling itself with unwrapping switched off. The text overload
 * takes its candidates from LinkDetector, firstConferenceURL tries several texts in order, and
 * Cache keeps its detector's answer for each set of texts.
 */
#include "OstrelKit/Calendar/MeetingLink.h"

#include "OstrelKit/Calendar/GoogleMeetURL.h"
#include "OstrelKit/Calendar/LinkDetector.h"

#include <QtCore/QUrlQuery>

namespace ostrel::MeetingLink {

namespace {

const QString kZoom = QStringLiteral("zoom.us");
const QString kMeet = QStringLiteral("meet.google.com");
const QString kShortLink = QStringLiteral("g.co");
const QString kTeamsWork = QStringLiteral("teams.microsoft.com");
const QString kTeamsPersonal = QStringLiteral("teams.live.com");
const QString kWebex = QStringLiteral("webex.com");
const QString kSafeLinks = QStringLiteral("safelinks.protection.outlook.com");

bool isUnder(const QString &host, const QString &domain)
{
    // The added dot keeps lookalikes out: us02web.zoom.us is under zoom.us, notzoom.us is not.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

bool recognise(const QUrl &url, bool allowSafeLink)
{
    if (url.scheme().toLower() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    // Text before an @ can look like a host, so a URL with a user name or password is refused
    // whatever its host.
    if (host.isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    if (host == kShortLink || isUnder(host, kMeet))
        return GoogleMeetURL::isMeetingLink(url.toString(QUrl::FullyEncoded));
    if (isUnder(host, kSafeLinks)) {
        if (!allowSafeLink || (url.port() != -1 && url.port() != 443) || !url.hasQuery())
            return false;
        const QUrlQuery query(url);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        const QString *value = nullptr;
        int count = 0;
        // Exactly one non-empty url parameter may go on, since two would leave the target
        // ambiguous. The pointer stays valid after the loop because items outlives it.
        for (const auto &item : items) {
            if (item.first == QLatin1String("url")) {
                ++count;
                value = &item.second;
            }
        }
        if (count != 1 || !value || value->isEmpty())
            return false;
        const QUrl inner(*value, QUrl::StrictMode);
        if (!inner.isValid() || inner.scheme().isEmpty())
            return false;
        if (inner.host().toLower().endsWith(kSafeLinks))
            return false;  // a safe-link inside a safe-link is never followed
        return recognise(inner, false);
    }
    // These two hosts also need a meeting path: /l/meetup-join/ passes, while /l/channel/ gets
    // false here and never reaches the host loop below.
    if (host == kTeamsWork || host == kTeamsPersonal) {
        const QString path = url.path().toLower();
        return path.startsWith(QLatin1String("/l/meetup-join/")) || path.startsWith(QLatin1String("/meet/"));
    }
    for (const QString &domain : knownHosts()) {
        if (isUnder(host, domain))
            return true;
    }
    return false;
}

bool endsToken(QChar c)
{
    return c.isSpace() || c == u'<' || c == u'>' || c == u'"' || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
}

} // namespace

const std::vector<QString> &knownHosts()
{
    static const std::vector<QString> hosts{kZoom, kMeet, kTeamsWork, kTeamsPersonal, kWebex};
    return hosts;
}

bool conferenceURL(const QUrl &url)
{
    return recognise(url, true);
}

std::optional<QUrl> conferenceURL(const QString &rawText)
{
    if (rawText.isEmpty())
        return std::nullopt;
    QString text = rawText;
    // Undoes HTML escaping first, so that later query parameters keep their names. Link positions
    // below refer to this changed text, not to rawText.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    for (const LinkDetector::Link &link : LinkDetector::links(text)) {
        QUrl candidate = link.url;
        if (candidate.host().toLower().endsWith(QLatin1Char('.') + kSafeLinks)) {
            // Reads the safe-link again from its start to the next ending character. The
            // detector's own URL stays the candidate if this longer reading fails strict parsing.
            qsizetype end = link.start;
            while (end < text.size() && !endsToken(text[end]))
                ++end;
            const QUrl token(text.mid(link.start, end - link.start), QUrl::StrictMode);
            if (token.isValid() && !token.scheme().isEmpty())
                candidate = token;
        }
        if (conferenceURL(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QUrl> firstConferenceURL(const std::vector<std::optional<QString>> &texts)
{
    for (const auto &text : texts) {
        if (!text)
            continue;
        if (auto url = conferenceURL(*text))
            return url;
    }
    return std::nullopt;
}

std::optional<QUrl> Cache::link(const Texts &texts)
{
    // A match needs equal texts in equal order, and a missing text differs from an empty one.
    for (const auto &entry : m_entries)
        if (entry.first == texts)
            return entry.second;
    std::optional<QUrl> found = m_detect(texts);
    qsizetype bytes = 0;
    for (const auto &text : texts)
        bytes += text ? text->toUtf8().size() : 0;
    // Checked after detection, so an oversized set still gets its answer but is searched again on
    // every call.
    if (bytes > kMaxBytes)
        return found;
    if (m_entries.size() >= kCapacity)
        m_entries.erase(m_entries.begin());
    m_entries.emplace_back(texts, found);
    return found;
}

} // namespace ostrel::MeetingLink
