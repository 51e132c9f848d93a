#include "OstrelKit/Meetings/MeetingsListOrder.h"

#include <QtCore/QCollator>

#include <algorithm>

namespace ostrel {

bool MeetingsListOrder::titlePrecedes(const MeetingOut &a, const MeetingOut &b)
{
    static thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a.title, b.title) < 0;
}

std::vector<MeetingOut> MeetingsListOrder::orderedByDay(std::vector<MeetingOut> meetings, bool oldestFirst,
                                                        const GregorianCalendar &calendar)
{
    std::vector<std::pair<Date, MeetingOut>> keyed;
    keyed.reserve(meetings.size());
    for (MeetingOut &m : meetings)
        keyed.emplace_back(calendar.startOfDay(m.startedAt), std::move(m));
    std::stable_sort(keyed.begin(), keyed.end(), [oldestFirst](const auto &x, const auto &y) {
        if (x.first != y.first)
            return oldestFirst ? x.first < y.first : y.first < x.first;
        return x.second.startedAt < y.second.startedAt;
    });
    std::vector<MeetingOut> out;
    out.reserve(keyed.size());
    for (auto &[day, m] : keyed)
        out.push_back(std::move(m));
    return out;
}

std::vector<MeetingOut> MeetingsListOrder::listed(std::vector<MeetingOut> meetings, const QString &sortSetting,
                                                  const QString &searchText, const GregorianCalendar &calendar)
{
    const bool byTitle = sortSetting == QLatin1String("title");
    if (byTitle) {
        std::stable_sort(meetings.begin(), meetings.end(), titlePrecedes);
        return meetings;
    }
    // A search keeps the order of its results.
    if (!searchText.isEmpty())
        return meetings;
    return orderedByDay(std::move(meetings), sortSetting == QLatin1String("oldest"), calendar);
}

} // namespace ostrel
