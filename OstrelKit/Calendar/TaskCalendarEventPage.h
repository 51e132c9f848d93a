#pragma once

// One page of the service's calendar feed ("items" and "next_after" of a browse answer) and the
// conversion of its items into calendar events. The page reads only its own keys of the body;
// the browse envelope beside them is read elsewhere. A page with one bad item fails whole.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"

#include <QtCore/QByteArray>
#include <QtCore/QUuid>

#include <functional>

namespace ostrel {
class JsonNode;
}

namespace ostrel::calendar {

struct TaskCalendarEventPage {
    struct Person {
        std::optional<QString> name;
        std::optional<QString> email;
        friend bool operator==(const Person &, const Person &) = default;
    };

    struct Item {
        std::int64_t id = 0;
        std::optional<QUuid> occurrenceID;
        std::optional<QUuid> seriesID;
        std::optional<QString> identityResolution;
        std::int64_t sourceID = 0;
        QString sourceName;
        QString sourceKind;
        std::optional<QString> icalUID;
        QString uid;
        QString title;
        Date startsAt;
        Date endsAt;
        bool isAllDay = false;
        std::optional<QString> color;
        std::optional<QString> location;
        std::optional<QString> description;
        std::optional<Person> organizer;
        std::optional<std::vector<QString>> attendees;
        std::optional<std::vector<CalendarEventAttendee>> attendeeDetails;
        std::optional<QString> joinURL;
        std::optional<QString> linkedMeetingID;
        std::optional<QString> availability;
        std::optional<QString> providerURL;
        std::optional<bool> canEdit;
        std::optional<QString> providerID;

        // All-day Google items carry midnight UTC of their day: that day at local midnight.
        Date displayDate(Date wire, const GregorianCalendar &calendar) const;

        friend bool operator==(const Item &, const Item &) = default;
    };

    std::vector<Item> items;
    std::optional<std::int64_t> nextAfter;

    // Throws JsonError (a date that does not read: "Invalid calendar date").
    static TaskCalendarEventPage decode(const QByteArray &body);
    static TaskCalendarEventPage decode(const JsonNode &root);
    // Each item of the page in turn, without holding them all; throws as `decode` does.
    static void readItems(const JsonNode &root, const std::function<void(Item &&)> &take);
    // How many items the page holds, for reserving room; 0 when it has no list of items.
    static std::size_t itemCount(const JsonNode &root);

    friend bool operator==(const TaskCalendarEventPage &, const TaskCalendarEventPage &) = default;
};

// The event of one page item; never fails.
TaskCalendarEvent calendarEvent(const TaskCalendarEventPage::Item &item, const GregorianCalendar &calendar);
TaskCalendarEvent calendarEvent(TaskCalendarEventPage::Item &&item, const GregorianCalendar &calendar);
// The item's event made in place at the end of `events` (no move of the whole event); returns it.
TaskCalendarEvent &appendCalendarEvent(std::vector<TaskCalendarEvent> &events, TaskCalendarEventPage::Item &&item,
                                       const GregorianCalendar &calendar);

// The events of a window's stored pages, in page order; throws at the first page that fails.
std::vector<TaskCalendarEvent> calendarEvents(const std::vector<QByteArray> &pages, const GregorianCalendar &calendar);

} // namespace ostrel::calendar
