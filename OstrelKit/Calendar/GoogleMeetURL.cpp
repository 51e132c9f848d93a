/*
 * Sorts a text into Meet room, other Meet link or neither, where a room also counts as a link.
 * classify does this by elimination: size and characters, scheme, host, then the path split into
 * segments, with each failed check returning both flags false. isMeetingCode and isValidName judge
 * single segments, and the two short functions at the end each run classify and read one flag.
 */
#include "OstrelKit/Calendar/GoogleMeetURL.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace ostrel::GoogleMeetURL {

namespace {

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

// Group lengths are free; only the three-part shape counts. "abc-defg-hij" and "a-b-c" pass, while
// "abc--hij" has an empty middle group and "abc-def1-hij" a digit.
bool isMeetingCode(const QString &segment)
{
    if (segment.toUtf8().size() > 128)
        return false;
    const QStringList groups = segment.split(QLatin1Char('-'));
    if (groups.size() != 3)
        return false;
    for (const QString &group : groups) {
        if (group.isEmpty() || !std::all_of(group.begin(), group.end(), isAsciiLetter))
            return false;
    }
    return true;
}

bool isValidName(const QString &segment)
{
    const qsizetype bytes = segment.toUtf8().size();
    // "." and ".." are made of permitted characters but are path steps, so they need their own
    // test.
    if (bytes < 1 || bytes > 128 || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return false;
    return std::all_of(segment.begin(), segment.end(), [](QChar c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
    });
}

Classification classify(const QString &text)
{
    if (text.toUtf8().size() > 2048)
        return {};
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7F)
            return {};
    }
    const qsizetype sep = text.indexOf(QLatin1String("://"));
    if (sep < 0 || text.left(sep).toLower() != QLatin1String("https"))
        return {};
    // QUrl serves only as a syntax check. The parts below are cut from the text itself, so they
    // are compared as written, not as QUrl would normalise them.
    if (!QUrl(text, QUrl::StrictMode).isValid())
        return {};
    const QString rest = text.mid(sep + 3);
    qsizetype authorityEnd = rest.size();
    // The earliest of the three ends the host part; a "/" inside a query must not move that end.
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    const QString authority = rest.left(authorityEnd).toLower();
    const QString meet = QLatin1String(meetingHost), shortLink = QLatin1String(shortLinkHost);
    bool onMeet;
    // The whole authority is compared, so user info, another port or a longer host name fails. 443
    // is the default https port and changes nothing.
    if (authority == meet || authority == meet + QStringLiteral(":443"))
        onMeet = true;
    else if (authority == shortLink || authority == shortLink + QStringLiteral(":443"))
        onMeet = false;
    else
        return {};
    QString path = rest.mid(authorityEnd);
    for (const QChar stop : {u'?', u'#'}) {
        const qsizetype at = path.indexOf(stop);
        if (at >= 0)
            path = path.left(at);
    }
    // Refusing "%" keeps an encoded slash from hiding a separator from the split below.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('%')) || path.contains(QLatin1Char('\\')))
        return {};
    QStringList segments = path.mid(1).split(QLatin1Char('/'));
    // One trailing slash is forgiven. A second leaves an empty segment, which the later checks
    // turn down.
    if (!segments.isEmpty() && segments.last().isEmpty())
        segments.removeLast();
    if (!onMeet) {
        if (segments.size() == 2 && segments[0] == QLatin1String("meet") && isValidName(segments[1]))
            return {false, true};
        return {};
    }
    // Drops an account prefix: "/u/1/abc-defg-hij" goes on as "abc-defg-hij". At least three
    // segments are needed so that something remains after the cut.
    if (!segments.isEmpty() && segments[0] == QLatin1String("u")) {
        if (segments.size() < 3)
            return {};
        const QString &account = segments[1];
        if (account.isEmpty() || account.size() > 10 || !std::all_of(account.begin(), account.end(), isAsciiDigit))
            return {};
        segments = segments.mid(2);
    }
    if (segments.size() == 2 && segments[0] == QLatin1String("lookup"))
        return isValidName(segments[1]) ? Classification{false, true} : Classification{};
    // The "meet" segment is optional before a code. Alone it leaves no segments, and the result is
    // neither.
    if (!segments.isEmpty() && segments[0] == QLatin1String("meet"))
        segments.removeFirst();
    if (segments.size() == 1 && isMeetingCode(segments[0]))
        return {true, true};
    return {};
}

bool isMeetingRoom(const QString &text) { return classify(text).isMeetingRoom; }
bool isMeetingLink(const QString &text) { return classify(text).isMeetingLink; }

} // namespace ostrel::GoogleMeetURL
