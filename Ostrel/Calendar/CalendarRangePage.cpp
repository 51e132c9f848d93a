/*
 * Decodes the items of a calendar range page into calendar events. decodeCalendarRangeItems checks
 * the envelope and passes each item to readItem, which reads its members through the required
 * helpers or as optionals. A failed check throws out of the whole decode, so the caller gets every
 * event of the page or none.
 */
#include "Ostrel/Calendar/CalendarRangePage.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QUuid>

namespace ostrel::calendar {

namespace {

QString requiredText(const JsonNode &item, std::string_view key)
{
    const JsonNode node = item[key];
    if (!node.isString())
        node.fail(QStringLiteral("expected a string"));
    return node.string();
}

Date requiredDate(const JsonNode &item, std::string_view key)
{
    const JsonNode node = item[key];
    if (!node.isString())
        node.fail(QStringLiteral("expected a string"));
    const std::optional<Date> date = APIDate::parse(node.stringView());
    // The dereference below relies on fail throwing and not returning.
    if (!date)
        node.fail(QStringLiteral("Invalid calendar date"));
    return *date;
}

std::int64_t requiredInteger(const JsonNode &item, std::string_view key)
{
    const JsonNode node = item[key];
    // Reports a missing or null member with its own message before the number is read.
    if (node.isNull())
        node.fail(QStringLiteral("expected an integer"));
    return node.integer();
}

std::optional<std::uint32_t> hexColor(const std::optional<QString> &text)
{
    // Takes exactly "#RRGGBB"; other lengths, such as "#RGB", give no color instead of a wrong
    // one.
    if (!text || text->size() != 7 || !text->startsWith(QLatin1Char('#')))
        return std::nullopt;
    bool ok = false;
    const uint rgb = text->mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The top byte makes the color opaque: "#3366FF" becomes 0xFF3366FF.
    return 0xFF000000u | rgb;
}

// Google's all-day events arrive as UTC midnights: shown on that calendar day wherever the user is.
Date displayDate(Date wire, bool allDay, const QString &kind, const GregorianCalendar &calendar)
{
    if (!allDay || kind != QLatin1String("google"))
        return wire;
    // Reads the day in UTC and rebuilds it as a date in the user's calendar. Midnight UTC on March
    // 4 is still the evening of March 3 in New York; taking year, month and day over keeps it on
    // March 4. If either step fails, the wire instant is used unchanged.
    const std::optional<GregorianCalendar::Components> parts = GregorianCalendar(QStringLiteral("UTC")).components(wire);
    if (!parts)
        return wire;
    return calendar.date(parts->year, parts->month, parts->day).value_or(wire);
}

TaskCalendarEvent readItem(const JsonNode &item, const GregorianCalendar &calendar)
{
    if (!item.isObject())
        item.fail(QStringLiteral("expected an object"));
    TaskCalendarEvent event;
    const std::int64_t id = requiredInteger(item, "id");
    // Only checked for presence; the value is not kept.
    requiredText(item, "uid");
    event.title = requiredText(item, "title");
    const std::optional<QString> color = item["color"].optionalString();
    const std::optional<QString> availability = item["availability"].optionalString();
    const std::optional<bool> canEdit = item["can_edit"].optionalBoolean();
    const std::optional<QString> occurrence = item["occurrence_id"].optionalString();
    const std::optional<QString> resolution = item["identity_resolution"].optionalString();
    const std::int64_t sourceID = requiredInteger(item, "source_id");
    event.sourceName = requiredText(item, "source_name");
    const QString kind = requiredText(item, "source_kind");
    const Date starts = requiredDate(item, "starts_at");
    const Date ends = requiredDate(item, "ends_at");
    const JsonNode allDay = item["is_all_day"];
    if (allDay.isNull())
        allDay.fail(QStringLiteral("expected a boolean"));
    event.isAllDay = allDay.boolean();

    std::optional<QUuid> occurrenceUuid;
    if (occurrence) {
        const QUuid parsed = QUuid::fromString(*occurrence);
        // An occurrence may be absent, but one that is present and does not parse fails the page.
        if (parsed.isNull())
            item["occurrence_id"].fail(QStringLiteral("expected a UUID"));
        occurrenceUuid = parsed;
    }
    const QString occurrenceText = occurrenceUuid ? occurrenceUuid->toString(QUuid::WithoutBraces).toUpper() : QString();
    // Without an occurrence, or with one in conflict, the identity comes from the source and the
    // item: source 3, item 42 gives "server:3:42". Otherwise the uppercase UUID is used, so the
    // same occurrence gets the same id however its letters were cased on the wire.
    if (!occurrenceUuid || resolution == QStringLiteral("conflict"))
        event.id = QStringLiteral("server:%1:%2").arg(sourceID).arg(id);
    else
        event.id = QStringLiteral("occurrence:") + occurrenceText;
    // Stricter than the id above: an occurrence whose resolution is absent or anything but
    // "resolved" shapes the id, yet occurrenceID stays unset.
    if (occurrenceUuid && resolution == QStringLiteral("resolved"))
        event.occurrenceID = occurrenceText;
    event.startDate = displayDate(starts, event.isAllDay, kind, calendar);
    event.endDate = displayDate(ends, event.isAllDay, kind, calendar);
    event.sourceID = sourceID;
    event.color = hexColor(color);
    // An item that does not say whether it can be edited is treated as read-only.
    event.canEditTime = canEdit.value_or(false);
    if (kind == QLatin1String("google"))
        event.serverID = id;
    // Absent and unrecognized values both end as unknown, so a new value from the service does not
    // fail the page.
    if (availability == QStringLiteral("busy"))
        event.availability = CalendarDayPlan::Availability::busy;
    else if (availability == QStringLiteral("free"))
        event.availability = CalendarDayPlan::Availability::free;
    else
        event.availability = CalendarDayPlan::Availability::unknown;
    return event;
}

} // namespace

std::vector<TaskCalendarEvent> decodeCalendarRangeItems(const QByteArray &page, const GregorianCalendar &calendar)
{
    const JsonDocument document(page);
    const JsonNode root = document.root();
    if (!root.isObject())
        root.fail(QStringLiteral("expected an object"));
    const JsonNode items = root["items"];
    if (!items.isArray())
        items.fail(QStringLiteral("expected an array"));
    std::vector<TaskCalendarEvent> events;
    items.forEach([&](const JsonNode &item) { events.push_back(readItem(item, calendar)); });
    return events;
}

} // namespace ostrel::calendar
