#pragma once

// What follows the meetings section's chosen meeting and shown series, each read once per
// choice: the series overview's open items, the series timeline's calendars, the follow-up
// email's switch, the meeting's backlinks, and the series' activity pass. Owned by the section,
// which calls follow() as its place moves.

#include "Ostrel/Meetings/MeetingsSectionServices.h"
#include "Ostrel/Shell/ShellPlaces.h"

#include <QtCore/QObject>

namespace ostrel {

class WindowState;

class MeetingsSelectionFollowers : public QObject {
    Q_OBJECT
public:
    // What the followers read of the section that owns them.
    struct Host {
        // The detail shows the recording.
        std::function<bool()> recording;
        std::function<const std::vector<MeetingOut> &()> listed;
    };

    MeetingsSelectionFollowers(WindowState &state, const MeetingsSectionServices &services,
                               const MeetingsSeriesStorePort &seriesStore, Host host, QObject *parent = nullptr);

    // Points the series timeline's calendars at a series and reads them; called once each time the
    // list shows a series after the upcoming meetings or another series, and with none when the
    // upcoming meetings show. Set by whoever holds them.
    void setSeriesCalendars(std::function<void(const std::optional<MeetingsCollection> &series)> show);
    // The series whose overview the detail shows: a series chosen without a meeting, outside the
    // archive, while neither a recording nor a known upcoming event takes the detail.
    std::optional<QString> overviewSeries() const;
    // The follow-up email's switch, asked of the service (`answer` called with it) once each time
    // another meeting is chosen, until it is on. Set by whoever offers the email; none leaves it off.
    void setFollowUpSwitch(std::function<void(std::function<void(bool on)> answer)> ask);
    bool followUpOn() const { return m_followUpOn; }
    // Points the meeting's backlinks at the chosen meeting; called once each time another meeting
    // is chosen. Set by whoever shows them.
    void setMeetingBacklinks(std::function<void(const QString &meetingID)> show);
    // Starts the series' activity pass with the section's list: once when set, each time the section
    // changes and each time seriesActivityInputsChanged() says an input outside it moved; the pass
    // reads again only when its inputs differ. Set by whoever holds the pass.
    void setSeriesActivity(std::function<void(const std::vector<MeetingOut> &meetings)> start);
    // The upcoming events, the series' sort or the showing of the pass's page changed.
    void seriesActivityInputsChanged();

    // The section's place or detail moved: the overview, the calendars and the chosen meeting's
    // followers read what is new.
    void follow();
    // Another series store, or another account: the overview reads again when it next shows.
    void forgetOverview() { m_refreshedOverview.reset(); }
    void refreshSeriesOverview();

Q_SIGNALS:
    // The service's answer turned the follow-up email's switch.
    void followUpOnChanged(bool on);

private:
    void followSeriesCalendars();
    void followChosenMeeting();
    // The meeting the detail reads: the chosen one, unless an upcoming event is chosen.
    std::optional<QString> chosenMeeting() const;

    WindowState &m_state;
    const MeetingsSectionServices &m_services;
    const MeetingsSeriesStorePort &m_seriesStore;
    Host m_host;
    // The series overview's open items are read once each time it opens on a series.
    std::optional<QString> m_refreshedOverview;
    std::function<void(const std::optional<MeetingsCollection> &)> m_showSeriesCalendars;
    std::optional<QString> m_calendarsSeries;
    std::function<void(std::function<void(bool)>)> m_askFollowUp;
    bool m_followUpOn = false;
    bool m_followUpAsking = false;
    std::optional<QString> m_followUpAskedFor;
    std::function<void(const QString &)> m_showBacklinks;
    std::optional<QString> m_backlinksMeeting;
    std::function<void(const std::vector<MeetingOut> &)> m_startSeriesActivity;
};

} // namespace ostrel
