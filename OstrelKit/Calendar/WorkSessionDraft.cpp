/*
 * Checks the values a page supplies for a work session and turns them into JSON request fields.
 * Timing and calendar block each have a validate() that throws invalidSession and a fields() that
 * builds the object; fields() checks nothing itself, so validation has to come first. An edit
 * nests the other two and writes just the parts that are set.
 */
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Base/TimeZoneID.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/CalendarEventDraft.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimeZone>

#include <cmath>

namespace ostrel {

using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void invalid()
{
    throw WorkSessionStoreFailure(WorkSessionStoreFailure::Kind::invalidSession);
}

} // namespace

Json overridesObject(const std::set<QString> &codes)
{
    Json o = Json::object();
    for (const QString &code : codes)
        o[code.toStdString()] = true;
    return o;
}

void WorkSessionDraft::validate() const
{
    const double start = startsAt.timeIntervalSinceReferenceDate();
    const double end = endsAt.timeIntervalSinceReferenceDate();
    if (!std::isfinite(start) || !std::isfinite(end) || !(end > start))
        invalid();
    // The end must stay after the start once both went through their wire text.
    const auto wireStart = APIDate::parse(microsecondTimestamp(startsAt));
    const auto wireEnd = APIDate::parse(microsecondTimestamp(endsAt));
    // Times closer together than the text can show pass the first check but fail here: starts and
    // ends of 10.0000001 and 10.0000002 seconds become the same microsecond text.
    if (!wireStart || !wireEnd || !(wireEnd->timeIntervalSinceReferenceDate() > wireStart->timeIntervalSinceReferenceDate()))
        invalid();
    if (timeZone != QLatin1String("UTC") && !isKnownTimeZoneID(timeZone))
        invalid();
    for (const QString &code : conflictOverrides) {
        if (!WorkSessionRecords::conflictCodes().contains(code))
            invalid();
    }
}

Json WorkSessionDraft::fields() const
{
    Json o = Json::object();
    o["starts_at"] = microsecondTimestamp(startsAt).toStdString();
    o["ends_at"] = microsecondTimestamp(endsAt).toStdString();
    o["time_zone"] = timeZone.toStdString();
    o["conflict_overrides"] = overridesObject(conflictOverrides);
    return o;
}

void WorkCalendarBlockIntent::validate() const
{
    if (!enabled)
        return;
    // An enabled block needs a positive source and a title that is not blank. The length limit
    // counts the untrimmed title: 500 graphemes pass, 501 do not. keepExternal belongs to
    // switching a block off, so it is refused here.
    if (!sourceID || *sourceID <= 0 || title.trimmed().isEmpty() || graphemeCount(title) > 500
        || (availability != QLatin1String("busy") && availability != QLatin1String("free"))
        || (visibility != QLatin1String("private") && visibility != QLatin1String("default")) || keepExternal)
        invalid();
}

Json WorkCalendarBlockIntent::fields() const
{
    Json o = Json::object();
    o["enabled"] = enabled;
    // A disabled block sends just these two keys; whatever title or source it still holds is left
    // out.
    if (!enabled) {
        o["keep_external"] = keepExternal;
        return o;
    }
    if (sourceID)
        o["source_id"] = *sourceID;
    o["title"] = title.toStdString();
    o["availability"] = availability.toStdString();
    o["visibility"] = visibility.toStdString();
    o["upgrade_legacy"] = upgradeLegacy;
    return o;
}

Json WorkSessionEdit::fields() const
{
    // Optional parts left unset add no key, so an empty edit gives {}. For cancelled, unset
    // differs from false, which writes "planned".
    Json o = timing ? timing->fields() : Json::object();
    if (cancelled)
        o["state"] = *cancelled ? "cancelled" : "planned";
    if (calendarBlock)
        o["calendar_block"] = calendarBlock->fields();
    return o;
}

} // namespace ostrel
