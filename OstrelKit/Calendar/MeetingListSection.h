#pragma once

// Small helpers the meeting views share: day sections with their headers, the duration label,
// the processing status label of a row, the grouping of a meeting's tasks by topic and the
// time-range label.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

namespace MeetingListSection {

template <typename Item>
struct Bucket {
    QString id;
    QString header;
    std::vector<Item> items;
};

QString dayKey(Date date, const GregorianCalendar &calendar);
QString header(Date date, Date now, const GregorianCalendar &calendar, const std::optional<QString> &locale = std::nullopt);

// Consecutive items of one day form one bucket; the input order is kept.
template <typename Item>
std::vector<Bucket<Item>> buckets(const std::vector<Item> &items, Date now, const GregorianCalendar &calendar,
                                  const std::optional<QString> &locale, const std::function<Date(const Item &)> &date)
{
    std::vector<Bucket<Item>> out;
    for (const Item &item : items) {
        const Date d = date(item);
        const QString key = dayKey(calendar.startOfDay(d), calendar);
        if (out.empty() || out.back().id != key)
            out.push_back({key, header(d, now, calendar, locale), {}});
        out.back().items.push_back(item);
    }
    return out;
}

} // namespace MeetingListSection

namespace MeetingDuration {
QString text(double seconds);
} // namespace MeetingDuration

namespace MeetingRowStatus {
std::optional<QString> text(const std::optional<QString> &status);
} // namespace MeetingRowStatus

namespace MeetingTaskTopics {
struct Group {
    std::optional<QString> topic;
    std::vector<VisibleRow> rows;
    QString id() const { return topic.value_or(QString()); }
    friend bool operator==(const Group &, const Group &) = default;
};
std::vector<Group> groups(const std::vector<VisibleRow> &rows, const std::vector<TaskOut> &tasks, const std::optional<QString> &notes);
} // namespace MeetingTaskTopics

namespace MeetingTimeRange {
QString text(Date start, Date end, const GregorianCalendar &calendar, const std::optional<QString> &locale = std::nullopt);
} // namespace MeetingTimeRange

} // namespace ostrel
