#include "OstrelKit/Models/CalendarEventDraft.h"
#include "OstrelKit/Base/TimeZoneID.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QDateTime>

#include <QtCore/QSet>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimeZone>

#include <cmath>
#include <stdexcept>

namespace ostrel {

using Json = nlohmann::ordered_json;

namespace {

QString requiredText(const Json &o, const char *key)
{
    const Json value = o.value(key, Json());
    if (!value.is_string())
        throw std::invalid_argument(std::string("calendar event draft: ") + key);
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> optionalText(const Json &o, const char *key)
{
    const Json value = o.value(key, Json());
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw std::invalid_argument(std::string("calendar event draft: ") + key);
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

CalendarEventDraft CalendarEventDraft::defaultDraft(const QString &title, Date start, std::optional<Date> end,
                                                    const QString &timeZone)
{
    CalendarEventDraft draft;
    draft.title = title;
    draft.startsAt = microsecondTimestamp(start);
    draft.endsAt = microsecondTimestamp(end.value_or(Date(start.timeIntervalSinceReferenceDate() + 1800)));
    draft.timeZone = timeZone;
    return draft;
}

QString calendarDayText(Date date, const GregorianCalendar &calendar)
{
    const auto parts = calendar.components(date);
    if (!parts)
        return QString();
    return QString::asprintf("%04d-%02d-%02d", parts->year, parts->month, parts->day);
}

QString utcSecondsText(Date date)
{
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(date.unixSeconds())), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

void CalendarEventDraft::setAllDay(Date start, Date end, const GregorianCalendar &calendar)
{
    const Date startDay = calendar.startOfDay(start);
    Date endDay = calendar.startOfDay(end);
    if (endDay.timeIntervalSinceReferenceDate() < startDay.timeIntervalSinceReferenceDate())
        endDay = startDay;
    const std::optional<Date> exclusiveEnd = calendar.addingDays(endDay, 1);
    if (!exclusiveEnd)
        return;
    isAllDay = true;
    startDate = calendarDayText(startDay, calendar);
    endDate = calendarDayText(*exclusiveEnd, calendar);
    startsAt = utcSecondsText(startDay);
    endsAt = utcSecondsText(*exclusiveEnd);
}

bool isValidGuestAddress(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char('@'));
    if (pieces.size() != 2 || pieces[0].isEmpty() || text.toUtf8().size() >= 255)
        return false;
    const QString &domain = pieces[1];
    if (!domain.contains(QLatin1Char('.')) || domain.startsWith(QLatin1Char('.')) || domain.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : text) {
        if (c.isSpace() || c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("<>,;\"").contains(c))
            return false;
    }
    return true;
}

bool CalendarEventDraft::isValid() const
{
    if (title.trimmed().isEmpty() || graphemeCount(title) > 500)
        return false;
    const auto start = APIDate::parse(startsAt);
    const auto end = APIDate::parse(endsAt);
    if (!start || !end || !(end->timeIntervalSinceReferenceDate() > start->timeIntervalSinceReferenceDate()))
        return false;
    if (!isKnownTimeZoneID(timeZone))
        return false;
    if (guests.size() > 100)
        return false;
    if ((availability != QLatin1String("busy") && availability != QLatin1String("free"))
        || (visibility != QLatin1String("private") && visibility != QLatin1String("default")
            && visibility != QLatin1String("public"))
        || (conference != QLatin1String("keep") && conference != QLatin1String("google_meet")))
        return false;
    if (graphemeCount(description) > 10000 || graphemeCount(location) > 2000)
        return false;
    QSet<QString> lowered;
    for (const QString &guest : guests) {
        if (!isValidGuestAddress(guest))
            return false;
        lowered.insert(guest.toLower());
    }
    if (lowered.size() != qsizetype(guests.size()))
        return false;
    if (isAllDay && (!startDate || !endDate || !(*startDate < *endDate)))
        return false;
    return true;
}

Json CalendarEventDraft::toJson() const
{
    Json o = Json::object();
    o["title"] = title.toStdString();
    o["location"] = location.toStdString();
    o["description"] = description.toStdString();
    Json list = Json::array();
    for (const QString &guest : guests)
        list.push_back(guest.toStdString());
    o["guests"] = list;
    o["availability"] = availability.toStdString();
    o["visibility"] = visibility.toStdString();
    o["conference"] = conference.toStdString();
    o["starts_at"] = startsAt.toStdString();
    o["ends_at"] = endsAt.toStdString();
    o["time_zone"] = timeZone.toStdString();
    o["is_all_day"] = isAllDay;
    if (startDate)
        o["start_date"] = startDate->toStdString();
    if (endDate)
        o["end_date"] = endDate->toStdString();
    return o;
}

CalendarEventDraft CalendarEventDraft::fromJson(const Json &o)
{
    if (!o.is_object())
        throw std::invalid_argument("calendar event draft: not an object");
    CalendarEventDraft draft;
    draft.title = requiredText(o, "title");
    draft.location = requiredText(o, "location");
    draft.description = requiredText(o, "description");
    const Json guests = o.value("guests", Json());
    if (!guests.is_array())
        throw std::invalid_argument("calendar event draft: guests");
    for (const Json &guest : guests) {
        if (!guest.is_string())
            throw std::invalid_argument("calendar event draft: guests");
        draft.guests.push_back(QString::fromStdString(guest.get<std::string>()));
    }
    draft.availability = requiredText(o, "availability");
    draft.visibility = requiredText(o, "visibility");
    draft.conference = requiredText(o, "conference");
    draft.startsAt = requiredText(o, "starts_at");
    draft.endsAt = requiredText(o, "ends_at");
    draft.timeZone = requiredText(o, "time_zone");
    if (!o.value("is_all_day", Json()).is_boolean())
        throw std::invalid_argument("calendar event draft: is_all_day");
    draft.isAllDay = o["is_all_day"].get<bool>();
    draft.startDate = optionalText(o, "start_date");
    draft.endDate = optionalText(o, "end_date");
    return draft;
}

} // namespace ostrel
