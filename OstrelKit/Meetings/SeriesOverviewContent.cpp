/*
 * Turns a series' meetings and tasks into the rows and texts of its page, keeping no state between
 * calls. The result of completedMeetings can widen the set of meetings for which allActionItems
 * asks for pending creations, and openActionItems then filters and sorts such a merged list. The
 * text functions work on one task, an error or the caller's flags.
 */
#include "OstrelKit/Meetings/SeriesOverviewContent.h"

#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>

#include <algorithm>

namespace ostrel::SeriesOverviewContent {

namespace {

QString overviewText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

// Input order is kept. A start equal to now counts as started, a complete meeting with a later
// start is left out, and an unset hasNotes counts as no notes.
std::vector<MeetingOut> completedMeetings(const std::vector<MeetingOut> &meetings, Date now)
{
    std::vector<MeetingOut> out;
    for (const MeetingOut &m : meetings)
        if ((m.status.rawValue() == QLatin1String("complete") || m.hasNotes.value_or(false)) && !(m.startedAt > now))
            out.push_back(m);
    return out;
}

std::vector<TaskOut> allActionItems(const std::vector<TaskOut> &storeTasks, const QSet<QString> &storeMeetingIDs,
                                    const std::vector<MeetingOut> &completed,
                                    const std::function<std::vector<TaskOut>(const QSet<QString> &)> &pendingCreates)
{
    QHash<QString, std::size_t> slot;
    std::vector<TaskOut> items;
    // The slot map gives each id one place in the list. With A and B in the store and B and C
    // pending, the result is A, the pending B, then C.
    const auto enter = [&](const TaskOut &task) {
        const auto found = slot.constFind(task.id);
        if (found != slot.cend()) {
            items[*found] = task;
            return;
        }
        slot.insert(task.id, items.size());
        items.push_back(task);
    };
    for (const TaskOut &task : storeTasks)
        enter(task);
    // The completed list may hold meetings that the store's ids lack; without this union their
    // pending creations would not be asked for.
    QSet<QString> meetings = storeMeetingIDs;
    for (const MeetingOut &m : completed)
        meetings.insert(m.id);
    if (pendingCreates)
        for (const TaskOut &task : pendingCreates(meetings))
            enter(task);
    return items;
}

std::vector<TaskOut> openActionItems(std::vector<TaskOut> all)
{
    all.erase(std::remove_if(all.begin(), all.end(), [](const TaskOut &t) { return t.done; }), all.end());
    std::sort(all.begin(), all.end(), [](const TaskOut &a, const TaskOut &b) {
        // A missing date reads as the far future and so sorts last. Equal dates fall back to the
        // id, because std::sort promises no order among equals.
        const Date da = a.dueAt.value_or(Date::distantFuture());
        const Date db = b.dueAt.value_or(Date::distantFuture());
        if (da != db)
            return da < db;
        return a.id < b.id;
    });
    return all;
}

std::optional<QString> dueText(const TaskOut &task, Date now, const GregorianCalendar &calendar)
{
    if (!task.dueAt)
        return std::nullopt;
    return overviewText("Due ") + taskDateLabel(*task.dueAt, false, now, calendar);
}

std::optional<QString> meetingLinkText(const TaskOut &task, const QString &seriesTitle, const GregorianCalendar &calendar)
{
    if (!task.meetingID)
        return std::nullopt;
    // The start date wins over the meeting's title, and an absent or empty title leaves the series
    // title.
    QString what = seriesTitle;
    if (task.meetingStartedAt)
        what = calendar.format(*task.meetingStartedAt, QStringLiteral("yMMMd"));
    else if (task.meetingTitle && !task.meetingTitle->isEmpty())
        what = *task.meetingTitle;
    return overviewText("Meeting · ") + what;
}

std::optional<QString> placeholder(bool hasOpenItems, bool isLoading, bool hasError)
{
    if (hasOpenItems)
        return std::nullopt;
    // Loading is tested before the error, so with both set the loading text shows.
    if (isLoading)
        return overviewText("Loading action items…");
    if (hasError)
        return std::nullopt;
    return overviewText("No open action items");
}

QString errorText(const std::exception_ptr &error)
{
    if (error && FriendlyError::isConnectivityFailure(error))
        return overviewText("Showing saved action items. Changes sync when you're online.");
    return overviewText("Couldn't update action items. Try again.");
}

} // namespace ostrel::SeriesOverviewContent
