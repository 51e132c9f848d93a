#include "OstrelKit/Meetings/MeetingsPlainList.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Calendar/MeetingListSection.h"
#include "OstrelKit/Meetings/MeetingsListOrder.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QSet>

#include <algorithm>
#include <numeric>

namespace ostrel {

namespace MeetingsPlainList {

namespace {

const QString kMeetingPrefix = QStringLiteral("meeting:");
const QString kEventPrefix = QStringLiteral("event:");
const QString kRecoveryPrefix = QStringLiteral("recovery:");

EmptyState state(const QuietStateContent &content, const char *symbol, const char *action = "", QString actionTitle = {})
{
    return {content.title, content.body, QString::fromLatin1(symbol), QString::fromLatin1(action), std::move(actionTitle), false};
}

EmptyState emptyState(const Input &in)
{
    namespace T = Strings::App;
    if (in.loadError)
        return state(T::couldntLoadYourMeetings(), "wifi.exclamationmark", "reload", T::tryAgain());
    if (!in.hasLoadedMeetings) {
        EmptyState loading = state(T::loadingMeetings(), "doc.text");
        loading.loading = true;
        return loading;
    }
    if (!in.searchText.isEmpty())
        return state(T::noMatchingMeetings(), "magnifyingglass", "clearSearch", T::clearSearch());
    if (in.showingArchived)
        return state(T::noArchivedMeetings(), "archivebox");
    if (in.collection == Collection::upcoming) {
        if (in.showAvailabilityEvents)
            return state({T::noUpcomingMeetings(), T::chooseAMeetingToSee()}, "calendar");
        return state({T::noUpcomingMeetings(), T::allDayAvailabilityOooAnd()}, "calendar", "showAllEvents", T::showAllEvents());
    }
    return state(T::noMeetingsYet(), "waveform");
}

// Flags the elements whose day differs from the one before; only neighbours are compared.
std::vector<bool> dayStarts(const std::vector<std::size_t> &order, const std::vector<std::int64_t> &dayOf)
{
    std::vector<bool> out(order.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i)
        out[i] = i == 0 || dayOf[order[i]] != dayOf[order[i - 1]];
    return out;
}

} // namespace

std::vector<std::size_t> visibleMeetings(const Input &in)
{
    std::vector<std::size_t> out;
    if (!in.showingArchived && in.collection == Collection::upcoming)
        return out;
    if (!in.showingArchived && in.collection == Collection::localSeries) {
        const QSet<QString> linked(in.localSeriesMeetingIDs.begin(), in.localSeriesMeetingIDs.end());
        for (std::size_t i = 0; i < in.meetings.size(); ++i) {
            if (linked.contains(in.meetings[i].id))
                out.push_back(i);
        }
        return out;
    }
    // Series ids compare as UUIDs, whatever their letter case.
    std::optional<Uuid> series;
    if (!in.showingArchived && in.collection == Collection::series) {
        series = Uuid::parse(in.seriesID);
        if (!series)
            return out;
    }
    for (std::size_t i = 0; i < in.meetings.size(); ++i) {
        const MeetingOut &m = in.meetings[i];
        if (m.startedAt > in.now || m.status.rawValue() == QLatin1String("live"))
            continue;
        if (series && !(m.seriesID && Uuid::parse(*m.seriesID) == series))
            continue;
        out.push_back(i);
    }
    return out;
}

Result build(const Input &in, const GregorianCalendar &calendar)
{
    Result r;
    const std::vector<std::size_t> visible = visibleMeetings(in);

    if (!in.showingArchived) {
        for (std::size_t i = 0; i < in.events.size(); ++i) {
            if (in.showAvailabilityEvents || !in.events[i].availabilityOnly)
                r.keptEvents.push_back(i);
        }
    }
    r.shownEvents = std::min<std::size_t>(r.keptEvents.size(), std::size_t(std::max(0, in.upcomingLimit)));

    // Display order: by title, by day, or as loaded while searching.
    const bool byTitle = in.sortRaw == QLatin1String("title");
    r.dayGrouped = in.searchText.isEmpty() && !byTitle;
    r.listedMeetings = visible;
    const auto &ms = in.meetings;
    if (byTitle) {
        std::stable_sort(r.listedMeetings.begin(), r.listedMeetings.end(),
                         [&](std::size_t a, std::size_t b) { return MeetingsListOrder::titlePrecedes(ms[a], ms[b]); });
    }
    // The day of every listed meeting, read once.
    std::vector<std::int64_t> day(ms.size(), 0);
    if (r.dayGrouped) {
        std::vector<Date> starts;
        starts.reserve(visible.size());
        for (std::size_t i : visible)
            starts.push_back(ms[i].startedAt);
        const auto numbers = calendar.dayNumbers(starts);
        for (std::size_t k = 0; k < visible.size(); ++k)
            day[visible[k]] = numbers[k];
    }
    if (r.dayGrouped) {
        const bool oldestFirst = in.sortRaw == QLatin1String("oldest");
        std::stable_sort(r.listedMeetings.begin(), r.listedMeetings.end(), [&](std::size_t a, std::size_t b) {
            if (day[a] != day[b])
                return oldestFirst ? day[a] < day[b] : day[b] < day[a];
            return ms[a].startedAt < ms[b].startedAt;
        });
    }

    const bool showsRecovery = !in.showingArchived && in.collection == Collection::all && in.searchText.isEmpty()
                               && !in.recoveryJobs.empty();
    if (showsRecovery) {
        r.rows.push_back({Row::Kind::recoveryHeader, QString(), 0, false});
        for (std::size_t i = 0; i < in.recoveryJobs.size(); ++i) {
            r.rows.push_back({Row::Kind::recovery, kRecoveryPrefix + in.recoveryJobs[i].id, i, false});
            r.rowOrder.push_back(r.rows.back().id);
        }
    }
    if (visible.empty() && r.keptEvents.empty()) {
        r.empty = emptyState(in);
        r.rows.push_back({Row::Kind::empty, QString(), 0, false});
    }

    if (!in.showingArchived) {
        const std::vector<std::size_t> shown(r.keptEvents.begin(), r.keptEvents.begin() + std::ptrdiff_t(r.shownEvents));
        std::vector<Date> eventStarts;
        for (const Event &e : in.events)
            eventStarts.push_back(e.startsAt);
        const auto starts = dayStarts(shown, calendar.dayNumbers(eventStarts));
        for (std::size_t k = 0; k < shown.size(); ++k)
            r.rows.push_back({Row::Kind::event, kEventPrefix + in.events[shown[k]].id, shown[k], starts[k]});
        if (std::size_t(std::max(0, in.upcomingLimit)) < r.keptEvents.size() || in.upcomingHasNextPage)
            r.rows.push_back({Row::Kind::loadMoreUpcoming, QString(), 0, false});
    }
    // Every kept event is in the row order and the keyboard items, shown or not.
    for (std::size_t i : r.keptEvents) {
        r.rowOrder.push_back(kEventPrefix + in.events[i].id);
        r.keyboardItems.push_back(kEventPrefix + in.events[i].id);
    }

    std::vector<bool> starts(r.listedMeetings.size(), false);
    if (r.dayGrouped)
        starts = dayStarts(r.listedMeetings, day);
    for (std::size_t k = 0; k < r.listedMeetings.size(); ++k) {
        const std::size_t i = r.listedMeetings[k];
        r.rows.push_back({Row::Kind::meeting, kMeetingPrefix + ms[i].id, i, starts[k]});
        r.rowOrder.push_back(r.rows.back().id);
        r.keyboardItems.push_back(ms[i].id);
    }
    if (in.canLoadMore && !in.showingArchived && in.collection != Collection::upcoming && in.searchText.isEmpty())
        r.rows.push_back({Row::Kind::loadMore, QString(), 0, false});
    return r;
}

} // namespace MeetingsPlainList

MeetingRowDetails MeetingRowDetails::of(const MeetingOut &m, Date now, const GregorianCalendar &calendar)
{
    MeetingRowDetails d;
    const auto days = calendar.dayNumbers({m.startedAt, now});
    const bool thisYear = days[0] != 0 && days[0] / 10000 == days[1] / 10000;
    d.date = calendar.format(m.startedAt, thisYear ? QStringLiteral("MMMdhmma") : QStringLiteral("yMMMdhmma"));
    d.notes = m.hasNotes.value_or(false) || m.enhanced || !m.personalPreview.isEmpty();
    d.transcript = m.hasTranscript.value_or(false);
    d.matchAt = m.matchAt;
    if (m.endedAt)
        d.duration = MeetingDuration::text(m.endedAt->secondsSince(m.startedAt));
    return d;
}

} // namespace ostrel
