#include "OstrelKit/Calendar/CalendarEventText.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Calendar/LinkDetector.h"
#include "OstrelKit/Calendar/MeetingLink.h"
#include "OstrelKit/Support/NaturalOrder.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>

namespace ostrel::calendar {

namespace {

int standardCompare(const QString &a, const QString &b)
{
    static thread_local const NaturalOrder order;
    return order.compare(a, b);
}

QString attendeeName(const CalendarEventAttendee &attendee)
{
    if (attendee.name && !attendee.name->isEmpty())
        return *attendee.name;
    return attendee.email.value_or(QString());
}

QString firstWord(const QString &text)
{
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return words.isEmpty() ? text : words.first();
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isLineTrim(QChar c)
{
    static const QString marks = QStringLiteral(":;|\u2022,\u2013-()");
    return c.isSpace() || isNewline(c) || marks.contains(c);
}

QString trimmedLine(QStringView line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && isLineTrim(line[from]))
        ++from;
    while (to > from && isLineTrim(line[to - 1]))
        --to;
    return line.mid(from, to - from).toString();
}

const QSet<QString> &meetingBoilerplateLines()
{
    static const QSet<QString> lines{
        QStringLiteral("online"), QStringLiteral("online meeting"), QStringLiteral("video call"),
        QStringLiteral("video meeting"), QStringLiteral("join"), QStringLiteral("join meeting"),
        QStringLiteral("join video call"), QStringLiteral("google meet"), QStringLiteral("zoom"),
        QStringLiteral("zoom meeting"), QStringLiteral("microsoft teams"), QStringLiteral("microsoft teams meeting"),
        QStringLiteral("webex"),
    };
    return lines;
}

} // namespace

bool attendeeDisplayOrder(const CalendarEventAttendee &a, const CalendarEventAttendee &b)
{
    const QString nameA = attendeeName(a), nameB = attendeeName(b);
    if (const int c = standardCompare(firstWord(nameA), firstWord(nameB)); c != 0)
        return c < 0;
    if (const int c = standardCompare(nameA, nameB); c != 0)
        return c < 0;
    return standardCompare(a.email.value_or(QString()), b.email.value_or(QString())) < 0;
}

std::vector<CalendarEventAttendee> displayAttendees(const std::vector<CalendarEventAttendee> &details,
                                                    const std::vector<QString> &names)
{
    std::vector<CalendarEventAttendee> list = details;
    if (list.empty()) {
        list.reserve(names.size());
        for (const QString &name : names)
            list.emplace_back(name, std::nullopt, CalendarEventAttendee::Response::unknown);
    }
    std::stable_sort(list.begin(), list.end(), attendeeDisplayOrder);
    return list;
}

std::optional<QString> organizerLabel(const std::optional<QString> &name, const std::optional<QString> &email)
{
    const QString n = name.value_or(QString()).trimmed();
    const QString e = email.value_or(QString()).trimmed();
    if (e.isEmpty())
        return n.isEmpty() ? std::nullopt : std::optional<QString>(n);
    if (n.isEmpty())
        return e;
    if (n.compare(e, Qt::CaseInsensitive) == 0 || n.compare(QStringLiteral("mailto:") + e, Qt::CaseInsensitive) == 0)
        return e;
    return Strings::App::titleWithDetailText(n, e);
}

std::optional<QString> meetingServiceName(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    const auto is = [&](const char *service) { return host == QLatin1String(service); };
    const auto under = [&](const char *service) { return host.endsWith(QLatin1Char('.') + QLatin1String(service)); };
    if (is("g.co") || is("meet.google.com") || under("meet.google.com"))
        return Strings::App::googleMeet();
    if (is("zoom.us") || under("zoom.us"))
        return QStringLiteral("Zoom");
    if (is("teams.microsoft.com") || is("teams.live.com"))
        return Strings::App::microsoftTeams();
    if (is("webex.com") || under("webex.com"))
        return QStringLiteral("Webex");
    return std::nullopt;
}

std::optional<QString> meetingLocationText(const std::optional<QString> &text, bool removingMeetingLinks)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!removingMeetingLinks)
        return trimmed;
    const std::vector<LinkDetector::Link> links = LinkDetector::links(trimmed);
    // Last to first, so that cutting one keeps the earlier ranges valid.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if (it->start < 0 || it->end > trimmed.size() || it->start >= it->end)
            continue;
        if (MeetingLink::conferenceURL(it->url))
            trimmed.remove(it->start, it->end - it->start);
    }
    QStringList kept;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        if (i < trimmed.size() && !isNewline(trimmed[i]))
            continue;
        const QString line = trimmedLine(QStringView(trimmed).mid(lineStart, i - lineStart));
        lineStart = i + 1;
        if (line.isEmpty() || meetingBoilerplateLines().contains(line.toLower()))
            continue;
        kept.push_back(line);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char('\n'));
}

std::optional<QUrl> providerCalendarLink(const std::optional<QUrl> &link)
{
    if (!link || link->scheme() != QLatin1String("https") || !link->userName().isEmpty() || !link->password().isEmpty())
        return std::nullopt;
    const QString host = link->host();
    if (host != QLatin1String("calendar.google.com") && host != QLatin1String("www.google.com"))
        return std::nullopt;
    return link;
}

std::optional<QString> descriptionMarkdown(const std::optional<QString> &description)
{
    if (!description || description->trimmed().isEmpty())
        return std::nullopt;
    static const QRegularExpression anyTag(QStringLiteral("</?[a-zA-Z][^>]*>"));
    if (!description->contains(anyTag))
        return description->trimmed();
    // Images of an invitation are not fetched: they are left out.
    const QString text = ImportHTML::convert(*description, [](const QString &, const std::optional<QString> &) {
                             return std::optional<QString>();
                         }).markdown.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace ostrel::calendar
