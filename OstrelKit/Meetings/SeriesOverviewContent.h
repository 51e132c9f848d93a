#pragma once

// What a series' own page lists: its previous meetings (completed, or with notes, and started),
// its open action items (the store's tasks with this device's unsent creations for those
// meetings winning, not done, soonest due first), each item's detail texts, and the card's
// placeholder and failure texts. Pure values.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QSet>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

namespace SeriesOverviewContent {

std::vector<MeetingOut> completedMeetings(const std::vector<MeetingOut> &meetings, Date now);

// `pendingCreates` answers the tasks still waiting in the outbox for a set of meetings.
std::vector<TaskOut> allActionItems(const std::vector<TaskOut> &storeTasks, const QSet<QString> &storeMeetingIDs,
                                    const std::vector<MeetingOut> &completed,
                                    const std::function<std::vector<TaskOut>(const QSet<QString> &)> &pendingCreates);

// Not done, by due date (none last), then by id as plain text.
std::vector<TaskOut> openActionItems(std::vector<TaskOut> all);

// "Due Today", "Due Mar 5": none without a due date.
std::optional<QString> dueText(const TaskOut &task, Date now, const GregorianCalendar &calendar);
// "Meeting · Mar 4, 2027" (or the meeting's title, or the series title): none without a meeting.
std::optional<QString> meetingLinkText(const TaskOut &task, const QString &seriesTitle, const GregorianCalendar &calendar);

// "Loading action items…", "No open action items", or none (items listed, or an error shown).
std::optional<QString> placeholder(bool hasOpenItems, bool isLoading, bool hasError);
QString errorText(const std::exception_ptr &error);

} // namespace SeriesOverviewContent

} // namespace ostrel
