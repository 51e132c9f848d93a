#pragma once

// The actions on chosen meetings: linking to a series or out of one, the archive, deletes, and
// their Markdown copied or saved. One runs at a time; a failure shows only to the account that
// started it. Owned by the meetings section, which lends it the list and the reload.

#include "Ostrel/Meetings/MeetingsSectionServices.h"

#include <QtCore/QObject>

namespace ostrel {

class WindowState;

class MeetingsSelectionActions : public QObject {
    Q_OBJECT
public:
    // What the actions touch of the section that owns them.
    struct Host {
        std::function<const std::vector<MeetingOut> &()> listed;
        // Takes the meetings with these ids off the list, without a notice.
        std::function<void(const std::function<bool(const QString &meetingID)> &)> dropListed;
        // The detail's loaded content is no longer the chosen meeting's.
        std::function<void()> clearContent;
        std::function<void()> notify;
        // The list read again, then `done`.
        std::function<void(std::function<void()> done)> reload;
        // The series' open items read again, then `done`; none leaves them.
        std::function<void(std::function<void()> done)> refreshSeries;
    };

    MeetingsSelectionActions(WindowState &state, const MeetingsSectionServices &services, Host host,
                             QObject *parent = nullptr);

    // Still uploading, queued or processing: in the service's hands.
    static bool inProgress(const MeetingOut &meeting);

    bool selectionBusy() const { return m_busy; }
    bool selectionActionError() const { return m_error; }
    void closeSelectionErrorDialog();

    void linkToSeries(const std::vector<MeetingOut> &meetings, const QString &seriesID);
    void removeFromSeries(const std::vector<MeetingOut> &meetings);
    void toggleArchived(const std::vector<MeetingOut> &meetings);
    // One meeting into or out of the archive, through the sync queue; a refused change is only
    // logged. A meeting still in the service's hands is not archived.
    void setMeetingArchived(const QString &meetingID, bool archived);
    void changeMeetings(const std::vector<MeetingOut> &meetings, const QString &action, std::optional<QString> seriesID);
    void writeMeetingsMarkdown(const std::vector<MeetingOut> &meetings, bool toFile);
    // An action asked for a meeting the section does not know (not listed, not opened from
    // elsewhere): it is refused with the failure dialog rather than in silence.
    void refuseUnknownMeeting();

Q_SIGNALS:
    // A bulk change ended: the list's multiple selection starts afresh.
    void listSelectionReset();

private:
    void changeNext(std::vector<MeetingOut> meetings, std::size_t index, QString action, std::optional<QString> seriesID,
                    bool archived, int epoch);
    void markdownNext(std::vector<MeetingOut> meetings, std::size_t index, QStringList parts, bool toFile, int epoch);
    // A failure is the user's to see only while the account that started the action is signed in.
    void failed(int epoch);

    WindowState &m_state;
    const MeetingsSectionServices &m_services;
    Host m_host;
    bool m_busy = false;
    bool m_error = false;
};

} // namespace ostrel
