#include "Platform/DesktopCalendar/DesktopCalendarConversion.h"

#include "OstrelKit/Calendar/CalendarSourceStatus.h"
#include "OstrelKit/Calendar/MeetingLink.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QRegularExpression>

#include <charconv>
#include <cmath>

namespace ostrel::calendar::DesktopCalendarConversion {
namespace {

using platform::DesktopCalendarEvent;
using platform::DesktopParticipant;
using platform::DesktopParticipantStatus;

std::optional<QString> mailto(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    return mailtoAddress(QUrl(*url));
}

CalendarEventAttendee::Response response(DesktopParticipantStatus status)
{
    switch (status) {
    case DesktopParticipantStatus::pending: return CalendarEventAttendee::Response::pending;
    case DesktopParticipantStatus::accepted: return CalendarEventAttendee::Response::accepted;
    case DesktopParticipantStatus::declined: return CalendarEventAttendee::Response::declined;
    case DesktopParticipantStatus::tentative: return CalendarEventAttendee::Response::tentative;
    default: return CalendarEventAttendee::Response::unknown;
    }
}

std::optional<QString> organizerText(const DesktopCalendarEvent &event)
{
    if (!event.organizer)
        return std::nullopt;
    if (event.organizer->name)
        return event.organizer->name;
    return event.organizer->url;
}

QString eventIdentifier(const DesktopCalendarEvent &event) { return event.itemID; }

// The shortest decimal that reads back to the same double, always with a fraction and never
// with an exponent (a start of 1737000000 s is "1737000000.0", not "1.737e+09").
QString secondsText(double seconds)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// JSON text of two strings, compact, "/" written as "\/".
QByteArray jsonPair(const QString &a, const QString &b)
{
    auto quote = [](const QString &s) {
        QByteArray out = "\"";
        for (const char c : s.toUtf8()) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\')
                out += '\\', out += c;
            else if (c == '/')
                out += "\\/";
            else if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toLatin1();
            else
                out += c;
        }
        return out + '"';
    };
    return '[' + quote(a) + ',' + quote(b) + ']';
}

} // namespace

std::vector<std::optional<QString>> joinTexts(const DesktopCalendarEvent &event)
{
    return {event.url, event.location, event.notes};
}

std::optional<QUrl> meetingLink(const DesktopCalendarEvent &event) { return MeetingLink::firstConferenceURL(joinTexts(event)); }

std::optional<TaskCalendarEvent> calendarEvent(const DesktopCalendarEvent &event, const platform::DesktopCalendar *calendar,
                                               bool deferJoinDetection)
{
    if (!event.start || !event.end)
        return std::nullopt;
    TaskCalendarEvent e;
    e.id = QStringLiteral("mac:") + event.itemID + QLatin1Char(':') + secondsText(event.start->unixSeconds());
    e.title = event.title ? *event.title : Strings::TextLookup::localizedText("Busy");
    e.startDate = *event.start;
    e.endDate = *event.end;
    e.isAllDay = event.isAllDay;
    e.sourceName = calendar ? calendar->title : QString();
    e.externalUID = event.externalID.isEmpty() ? std::nullopt : std::optional<QString>(event.externalID);
    if (calendar)
        e.color = calendarColor(calendar->color);
    e.location = event.location;
    e.eventDescription = event.notes;
    e.organizer = organizerText(event);
    e.organizerEmail = event.organizer ? mailto(event.organizer->url) : std::nullopt;
    for (const DesktopParticipant &p : event.attendees) {
        if (p.name)
            e.attendees.push_back(*p.name);
        else if (std::optional<QString> address = mailto(p.url))
            e.attendees.push_back(*address);
        // Shown by the name as written, else the address: a name of blanks still counts.
        const std::optional<QString> address = mailto(p.url);
        const QString display = p.name && !p.name->isEmpty() ? *p.name : address.value_or(QString());
        if (!display.isEmpty())
            e.attendeeDetails.emplace_back(p.name, address, response(p.status));
    }
    if (deferJoinDetection) {
        e.rawJoinURL = event.url;
        e.joinNotes = event.notes;
    } else if (std::optional<QUrl> link = meetingLink(event)) {
        e.rawJoinURL = link->toString(QUrl::FullyEncoded);
    }
    e.joinDetectionDeferred = deferJoinDetection;
    e.canEditTime = false;
    e.availability = event.availability == platform::DesktopAvailability::free ? CalendarDayPlan::Availability::free
                                                                                 : CalendarDayPlan::Availability::busy;
    e.macCalendarID = event.calendarID;
    e.macEventID = eventIdentifier(event);
    return e;
}

MeetingContext meetingContext(const DesktopCalendarEvent &event)
{
    MeetingContext context;
    for (const DesktopParticipant &p : event.attendees) {
        if (p.isCurrentUser)
            continue;
        if (p.name && !p.name->isEmpty())
            context.attendees << *p.name;
        else if (p.url && p.url->startsWith(QLatin1String("mailto:")))
            context.attendees << p.url->mid(7);
    }
    context.title = event.title ? *event.title : QStringLiteral("Meeting");
    context.eventID = eventIdentifier(event);
    return context;
}

std::optional<UpcomingEvent> upcomingEvent(const DesktopCalendarEvent &event, const std::optional<QUrl> &joinURL)
{
    if (!event.start || !event.end)
        return std::nullopt;
    const MeetingContext context = meetingContext(event);
    UpcomingEvent u;
    u.localEventID = eventIdentifier(event);
    u.localSeriesKey = localSeriesKey(event);
    u.uid = event.externalID.isEmpty() ? *u.localEventID : event.externalID;
    u.title = context.title;
    u.startsAt = *event.start;
    u.endsAt = *event.end;
    u.location = event.location;
    u.attendees = context.attendees;
    u.organizer = organizerText(event);
    u.isAllDay = event.isAllDay;
    if (joinURL)
        u.rawJoinURL = joinURL->toString(QUrl::FullyEncoded);
    return u;
}

std::optional<QString> localSeriesKey(const DesktopCalendarEvent &event)
{
    if (event.isAllDay || UpcomingEvent::isOutOfOfficeTitle(event.title.value_or(QString())))
        return std::nullopt;
    if (!event.hasRecurrenceRules && !event.isDetached)
        return std::nullopt;
    if (event.calendarID.isEmpty())
        return std::nullopt;
    return seriesKey(event.calendarID, event.externalID.isEmpty() ? std::nullopt : std::optional<QString>(event.externalID),
                     event.itemID, event.isDetached);
}

std::optional<QString> seriesKey(const QString &calendarID, const std::optional<QString> &externalID, const QString &itemID,
                                 bool detached)
{
    QString second = itemID;
    if (externalID) {
        QString trimmed = externalID->trimmed();
        if (detached) {
            static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
            const qsizetype at = trimmed.lastIndexOf(QLatin1String("/RID="));
            if (at > 0 && digits.match(trimmed.mid(at + 5)).hasMatch())
                trimmed = trimmed.left(at);
        }
        second = trimmed.isEmpty() ? itemID : QStringLiteral("uid:") + trimmed;
    }
    return QString::fromLatin1(jsonPair(calendarID, second).toBase64());
}

} // namespace ostrel::calendar::DesktopCalendarConversion
