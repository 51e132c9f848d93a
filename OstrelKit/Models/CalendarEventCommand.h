#pragma once

// A typed reading of one calendar event write: what is done to which event, the event as
// displayed beside the write, and its editable fields.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct CalendarEventDisplay {
    QString calendar;
    QString startDate;
    Date startsAt = Date::distantPast();
    QString title;

    static CalendarEventDisplay decode(const JsonNode &node);
    auto wireFields() const { return std::tie(calendar, startDate, startsAt, title); }
};

struct CalendarEventFields {
    QString availability;
    QString conference;
    QString description;
    QString endDate;
    Date endsAt = Date::distantPast();
    std::vector<QString> guests;
    bool isAllDay = false;
    QString location;
    QString startDate;
    Date startsAt = Date::distantPast();
    QString timeZone;
    QString title;
    QString visibility;

    static CalendarEventFields decode(const JsonNode &node);
    auto wireFields() const { return std::tie(availability, conference, description, endDate, endsAt, guests, isAllDay, location, startDate, startsAt, timeZone, title, visibility); }
};

struct CalendarEventCommand {
    QString action;
    CalendarEventDisplay display;
    std::int64_t eventID = 0;
    QString expectedEtag;
    CalendarEventFields fields;
    bool notifyGuests = false;
    QString occurrenceID;
    QString operationID;
    QString response;
    QString scope;
    QString seriesID;
    std::int64_t sourceID = 0;

    static CalendarEventCommand decode(const JsonNode &node);
    auto wireFields() const { return std::tie(action, display, eventID, expectedEtag, fields, notifyGuests, occurrenceID, operationID, response, scope, seriesID, sourceID); }
};

OSTREL_WIRE_RECORD(CalendarEventDisplay);
OSTREL_WIRE_RECORD(CalendarEventFields);
OSTREL_WIRE_RECORD(CalendarEventCommand);

} // namespace ostrel
