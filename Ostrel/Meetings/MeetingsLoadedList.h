#pragma once

// The meetings the section lists for the shown collection, and their reloads: from the history,
// the read cache or the service by what is shown and searched, the newest read alone applying,
// and the first meeting chosen when nothing is. Owned by the meetings section.

#include "Ostrel/Meetings/MeetingsSectionServices.h"

#include <QtCore/QObject>

namespace ostrel {

class WindowState;

class MeetingsLoadedList : public QObject {
    Q_OBJECT
public:
    // What the list reaches of the section that owns it.
    struct Host {
        std::function<void()> notify;
        // The series store follows the list's account and series.
        std::function<void(std::optional<QString> owner, std::optional<QString> series)> setSeriesScope;
        // Opens a meeting a restored location names.
        std::function<void(const QString &meetingID)> showMeeting;
        // Works out again which recorded meetings belong to a shown desktop-calendar series.
        std::function<void()> refreshCaptureLinks;
    };

    MeetingsLoadedList(WindowState &state, const MeetingsSectionServices &services, Host host, QObject *parent = nullptr);

    const std::vector<MeetingOut> &meetings() const { return m_meetings; }
    bool canLoadMore() const { return m_canLoadMore; }
    bool loadingMore() const { return m_loadingMoreHistory; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool hasLoadedMeetings() const { return m_hasLoadedMeetings; }
    const QStringList &recoveryJobs() const { return m_recoveryJobs; }
    const QString &searchText() const { return m_searchText; }
    int upcomingLimit() const { return m_upcomingLimit; }
    // The listed meeting of this id; none when it is not listed.
    const MeetingOut *find(const QString &meetingID) const;
    // The collection's key: "archived" while the archive shows, else the collection's own.
    QString collectionKey() const;
    // The chosen meeting, as listed, is still uploading, queued or processing.
    bool selectedMeetingInFlight() const;

    void setSearchText(const QString &text);
    void clearSearch() { m_searchText.clear(); }
    void setMeetings(std::vector<MeetingOut> meetings);
    // A new summary of a listed meeting: its row's attachment mark follows the text.
    void summaryChanged(const QString &meetingID, const QString &markdown);
    // A failure of the section's own work that the list shows as its load error.
    void setLoadErrorText(const QString &text);
    // A title change reached the service: the listed meeting takes it while it still reads `expected`.
    void applyMeetingTitle(const QString &meetingID, const QString &expected, const QString &title);
    // The service's answer for a listed meeting replaces it; without a notice.
    void replace(const MeetingOut &meeting);
    // Takes the meetings with these ids off the list, without a notice.
    void drop(const std::function<bool(const QString &meetingID)> &dropped);
    // Another collection shows: nothing listed or searched, the upcoming limit back; no notice.
    void clearForCollection();
    // Nothing of one account's list stays for the next; no notice.
    void resetForAccount();

    // Reads the list again (`done` once it has finished, stale or not).
    void reload(std::function<void()> done = {});
    // The next older page of the past meetings, when the history offers one.
    void loadMoreHistory(std::function<void()> done = {});
    // "Load more upcoming meetings": 15 more of the `shown` events once `loadPage` (the store's
    // next page, when every event held already shows) has ended; nothing when the collection or
    // the account changed meanwhile.
    void loadMoreUpcoming(std::size_t events, std::function<void(std::function<void()> done)> loadPage);
    void selectFirstMeetingIfNeeded();
    // A stage of the list has loaded: the saved meeting, when one waits, is shown now.
    void finishMeetingRestore();

private:
    struct Stamp {
        int generation = 0;
        int epoch = 0;
        QString listKey;
        QString search;
    };

    bool signedIn() const { return m_services.signedIn && m_services.signedIn(); }
    std::optional<QString> accountUserID() const;
    bool currentResult(const Stamp &stamp) const;
    bool currentFailure(const Stamp &stamp) const;
    void reloadFromService(const Stamp &stamp, std::function<void()> done);
    void reloadFromHistory(const Stamp &stamp, std::function<void()> done);
    void reloadFailed(const Stamp &stamp, const std::exception_ptr &error);

    WindowState &m_state;
    const MeetingsSectionServices &m_services;
    Host m_host;
    QString m_searchText;
    std::vector<MeetingOut> m_meetings;
    bool m_canLoadMore = false;
    bool m_loadingMoreHistory = false;
    std::optional<QString> m_loadError;
    bool m_hasLoadedMeetings = false;
    int m_reloadGeneration = 0;
    QStringList m_recoveryJobs;
    int m_upcomingLimit = 20;
};

} // namespace ostrel
