/*
 * Builds the link that opens a draft in a mail program or on a web mail compose page. handoff
 * first cleans the recipients and subject, then takes one of two paths: mailto tries to carry the
 * body and falls back to a link without it, while the web path leaves it out. Both assemble their
 * query through withQuery, and the result's flag tells the caller whether the body still has to
 * travel by clipboard. isAllowed accepts mailto and the hosts in webMailHosts, and handoff puts
 * its own web links through it.
 */
#include "OstrelKit/Calendar/ComposeLink.h"

#include "OstrelKit/Tasks/TaskTagName.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QUrlQuery>

namespace ostrel::ComposeLink {

namespace {

// Query values encoded as URL query components: everything but unreserved characters.
QString encoded(const QString &value)
{
    // Percent-encoding yields plain ASCII, so Latin-1 loses nothing. A "&" or "=" in a body
    // becomes %26 or %3D and cannot start a new query item.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl withQuery(QUrl url, const std::vector<std::pair<QString, QString>> &items, bool alwaysSet)
{
    // Returning early keeps a mailto link without subject or body free of a query part.
    if (items.empty() && !alwaysSet)
        return url;
    QStringList parts;
    for (const auto &[name, value] : items)
        parts << encoded(name) + QLatin1Char('=') + encoded(value);
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    if (items.empty())
        url.setQuery(QStringLiteral(""));
    return url;
}

} // namespace

const QSet<QString> &webMailHosts()
{
    static const QSet<QString> hosts{QString::fromLatin1(gmailHost), QString::fromLatin1(outlookHost),
                                     QStringLiteral("outlook.office365.com"), QStringLiteral("outlook.live.com")};
    return hosts;
}

QString sanitizedSubject(const QString &subject)
{
    QString out;
    for (const QChar c : subject) {
        // Each character becomes its own space and runs are not merged: "Plan?\r\nB" gets three
        // spaces before the B. Only the ends are trimmed.
        const bool separator = c == u'\r' || c == u'\n' || c == u'?' || c == u'&' || c == u'<' || c == u'>' || c == u';';
        out += separator ? QChar(u' ') : c;
    }
    return TaskTagName::trimmedUnicode(out);
}

bool isValidAddress(const QString &raw)
{
    const QString address = TaskTagName::trimmedUnicode(raw);
    if (address.isEmpty() || graphemeCount(address) > 254)
        return false;
    for (const QChar c : address) {
        // The comma matters most here: handoff joins recipients with commas, so one inside an
        // address would split it in two.
        if (QStringLiteral("\r\n ?&<>;,").contains(c))
            return false;
    }
    const QStringList parts = address.split(QLatin1Char('@'));
    if (parts.size() != 2 || parts[0].isEmpty())
        return false;
    const QString &domain = parts[1];
    return domain.contains(QLatin1Char('.')) && !domain.startsWith(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.'));
}

std::vector<QString> normalizedRecipients(const std::vector<QString> &recipients)
{
    std::vector<QString> out;
    QSet<QString> seen;
    for (const QString &raw : recipients) {
        const QString address = TaskTagName::trimmedUnicode(raw);
        if (!isValidAddress(address))
            continue;
        // Lower case serves only for comparing. Of two spellings that differ in case, the first is
        // kept as written, and the order of recipients stays.
        const QString lowered = address.toLower();
        if (seen.contains(lowered))
            continue;
        seen.insert(lowered);
        out.push_back(address);
    }
    return out;
}

QString normalizedBody(const QString &body)
{
    QString out = body;
    // Only the pair is replaced; a lone "\r" stays.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

bool isAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return true;
    if (scheme != QLatin1String("https"))
        return false;
    // The host must equal a listed one, apart from case, so a subdomain of a listed host is
    // refused.
    return !url.host().isEmpty() && webMailHosts().contains(url.host().toLower());
}

std::optional<Handoff> handoff(const Draft &draft, Target target)
{
    const std::vector<QString> recipients = normalizedRecipients(draft.recipients);
    const QString subject = sanitizedSubject(draft.subject);
    QStringList joinedList(recipients.begin(), recipients.end());
    const QString joined = joinedList.join(QLatin1Char(','));

    if (target == Target::mail) {
        const QString body = normalizedBody(draft.body);
        QUrl base;
        base.setScheme(QStringLiteral("mailto"));
        base.setPath(joined);
        std::vector<std::pair<QString, QString>> items;
        if (!subject.isEmpty())
            items.emplace_back(QStringLiteral("subject"), subject);
        std::vector<std::pair<QString, QString>> full = items;
        if (!body.isEmpty())
            full.emplace_back(QStringLiteral("body"), body);
        const QUrl fullURL = withQuery(base, full, false);
        // The limit applies to the encoded text, which can be far longer than the body: a Cyrillic
        // letter takes six characters, so 300 of them use up all 1800 before the rest of the link
        // is counted. A link of exactly 1800 still passes.
        if (fullURL.isValid() && fullURL.toString(QUrl::FullyEncoded).size() <= maximumMailtoLength)
            return Handoff{fullURL, false};
        // Reached when the full link is invalid or too long. The subject stays, the body is
        // dropped and the flag becomes true.
        const QUrl shortURL = withQuery(base, items, false);
        if (!shortURL.isValid())
            return std::nullopt;
        return Handoff{shortURL, true};
    }

    const bool gmail = target == Target::gmail;
    const QString host = QString::fromLatin1(gmail ? gmailHost : outlookHost);
    if (!webMailHosts().contains(host))
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(gmail ? QStringLiteral("/mail/") : QStringLiteral("/mail/deeplink/compose"));
    std::vector<std::pair<QString, QString>> items;
    if (gmail) {
        items.emplace_back(QStringLiteral("view"), QStringLiteral("cm"));
        items.emplace_back(QStringLiteral("fs"), QStringLiteral("1"));
    }
    if (!recipients.empty())
        items.emplace_back(QStringLiteral("to"), joined);
    // The two services name the subject parameter differently, though both use "to" for
    // recipients.
    if (!subject.isEmpty())
        items.emplace_back(gmail ? QStringLiteral("su") : QStringLiteral("subject"), subject);
    url = withQuery(url, items, true);
    if (!url.isValid() || !isAllowed(url))
        return std::nullopt;
    return Handoff{url, true};
}

} // namespace ostrel::ComposeLink
