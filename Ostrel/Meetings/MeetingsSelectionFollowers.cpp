/*
 * Watches the window's chosen place and passes it on to the views and services that depend on it:
 * series overview, series calendars, backlinks, follow-up switch and series activity. Apart from
 * the activity, each remembers what it last handled, so follow() can be called repeatedly without
 * repeating work. Installing a calendar, backlink or follow-up callback clears that memory and
 * follows the current place at once.
 */
#include "Ostrel/Meetings/MeetingsSelectionFollowers.h"

#include "Ostrel/Window/WindowState.h"

#include <QtCore/QPointer>

#include <utility>

namespace ostrel {

MeetingsSelectionFollowers::MeetingsSelectionFollowers(WindowState &state, const MeetingsSectionServices &services,
                                                       const MeetingsSeriesStorePort &seriesStore, Host host, QObject *parent)
    : QObject(parent), m_state(state), m_services(services), m_seriesStore(seriesStore), m_host(std::move(host))
{
}

void MeetingsSelectionFollowers::follow()
{
    refreshSeriesOverview();
    followSeriesCalendars();
    followChosenMeeting();
}

void MeetingsSelectionFollowers::setSeriesCalendars(std::function<void(const std::optional<MeetingsCollection> &series)> show)
{
    m_showSeriesCalendars = std::move(show);
    m_calendarsSeries.reset();
    followSeriesCalendars();
}

// The archive view returns early and keeps the remembered series, so coming back to the same one
// does not show it again.
void MeetingsSelectionFollowers::followSeriesCalendars()
{
    const auto place = m_state.meetingsPlace();
    if (place.archived)
        return;
    const auto kind = place.collection.kind;
    // A series shown again after the upcoming meetings starts afresh; the past meetings between
    // two looks at one series keep what was read.
    if (kind == MeetingsCollection::Kind::upcoming) {
        // Clears the memory and tells the view only if a series was remembered; repeated calls on
        // the upcoming meetings send nothing more.
        if (std::exchange(m_calendarsSeries, std::nullopt) && m_showSeriesCalendars)
            m_showSeriesCalendars(std::nullopt);
        return;
    }
    if (kind != MeetingsCollection::Kind::series && kind != MeetingsCollection::Kind::localSeries)
        return;
    const QString key = place.collection.key();
    if (m_calendarsSeries == key || !m_showSeriesCalendars)
        return;
    // Recorded before the call, so a callback that leads back here finds the series already
    // handled.
    m_calendarsSeries = key;
    m_showSeriesCalendars(place.collection);
}

void MeetingsSelectionFollowers::setFollowUpSwitch(std::function<void(std::function<void(bool on)> answer)> ask)
{
    m_askFollowUp = std::move(ask);
    m_followUpAskedFor.reset();
    followChosenMeeting();
}

void MeetingsSelectionFollowers::setMeetingBacklinks(std::function<void(const QString &meetingID)> show)
{
    m_showBacklinks = std::move(show);
    m_backlinksMeeting.reset();
    followChosenMeeting();
}

void MeetingsSelectionFollowers::setSeriesActivity(std::function<void(const std::vector<MeetingOut> &meetings)> start)
{
    m_startSeriesActivity = std::move(start);
    seriesActivityInputsChanged();
}

// Has no memory of its own: each call hands over the current list, changed or not.
void MeetingsSelectionFollowers::seriesActivityInputsChanged()
{
    if (m_startSeriesActivity)
        m_startSeriesActivity(m_host.listed());
}

// An upcoming event in the place outranks a meeting, so no past meeting counts as chosen then.
std::optional<QString> MeetingsSelectionFollowers::chosenMeeting() const
{
    const auto place = m_state.meetingsPlace();
    return place.upcoming ? std::nullopt : place.meeting;
}

void MeetingsSelectionFollowers::followChosenMeeting()
{
    const std::optional<QString> meeting = chosenMeeting();
    if (!meeting)
        return;
    if (m_showBacklinks && m_backlinksMeeting != meeting) {
        m_backlinksMeeting = meeting;
        m_showBacklinks(*meeting);
    }
    // Asked again for another meeting until it is on, so a service that answers later still brings it.
    if (!m_askFollowUp || m_followUpOn || m_followUpAsking || m_followUpAskedFor == meeting)
        return;
    m_followUpAskedFor = meeting;
    // Set before asking, because an answer given within the call would otherwise clear the flag
    // first and leave it stuck on.
    m_followUpAsking = true;
    m_askFollowUp([self = QPointer<MeetingsSelectionFollowers>(this)](bool on) {
        if (!self)
            return;
        self->m_followUpAsking = false;
        if (std::exchange(self->m_followUpOn, on) != on)
            Q_EMIT self->followUpOnChanged(on);
    });
}

// Gives the series only while its overview is what shows: no archive, open meeting, recording or
// known upcoming event over it. An event the service does not know leaves the overview in view.
std::optional<QString> MeetingsSelectionFollowers::overviewSeries() const
{
    const auto place = m_state.meetingsPlace();
    if (place.archived || place.meeting || place.collection.kind != MeetingsCollection::Kind::series || m_host.recording())
        return std::nullopt;
    if (place.upcoming && m_services.upcomingEventKnown && m_services.upcomingEventKnown(*place.upcoming))
        return std::nullopt;
    return place.collection.id;
}

void MeetingsSelectionFollowers::refreshSeriesOverview()
{
    const auto place = m_state.meetingsPlace();
    // A meeting or another collection closes the overview: opened again, it reads again. A
    // recording or an upcoming event over it leaves it as it was.
    if (place.archived || place.meeting || place.collection.kind != MeetingsCollection::Kind::series) {
        m_refreshedOverview.reset();
        return;
    }
    const std::optional<QString> series = overviewSeries();
    // During a recording the series is empty here while the remembered one stays, so the overview
    // is not read again when the recording ends.
    if (!series || series == m_refreshedOverview || !m_seriesStore.setScope || !m_seriesStore.refresh)
        return;
    m_refreshedOverview = series;
    // The scope goes in before the refresh, so that the read is for this account and series.
    m_seriesStore.setScope(m_services.accountUserID ? m_services.accountUserID() : std::nullopt, series);
    m_seriesStore.refresh([] {});
}

} // namespace ostrel

#include "moc_MeetingsSelectionFollowers.cpp"
