#pragma once

// The meetings section's state beside the window's places: the detail mode, the selection
// remembered per collection, the question detour and the work that keeps the section current
// while the window shows. It owns the loaded list, the selection actions and what follows the
// chosen meeting. The list page, the stores, the cache and the service are reached through
// Services, each of which may be left empty, so the section runs before and without its page.
// QtCore only, main thread only.

#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "Ostrel/Meetings/MeetingsLoadedList.h"
#include "Ostrel/Meetings/MeetingsSectionServices.h"
#include "Ostrel/Meetings/MeetingsSelectionActions.h"
#include "Ostrel/Meetings/MeetingsSelectionFollowers.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Meetings/MeetingsPollRhythm.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/SeriesSource.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

class MeetingsSection : public QObject {
    Q_OBJECT
public:
    enum class DetailMode { meeting, recording };

    using Services = MeetingsSectionServices;
    using Cancel = Services::Cancel;
    using Done = Services::Done;
    using HistorySnapshot = Services::HistorySnapshot;
    using CaptureSnapshot = Services::CaptureSnapshot;
    using MeetingsQuery = Services::MeetingsQuery;
    using LocalEvent = Services::LocalEvent;
    // A request of the import page to show an imported item.
    using ImportedItem = WindowState::ImportedItem;

    // Where a question's source detour started.
    struct QuestionSourceOrigin {
        std::optional<QString> meetingID;
        QString seriesID;
        QString title;
        std::optional<QString> transcript;
        // The pane the answer was read beside, shown again on the way back.
        MeetingDetailPane pane = MeetingDetailPane::notes;
    };

    MeetingsSection(WindowState &state, NotificationCenter &center, QObject *parent = nullptr);
    ~MeetingsSection() override;

    void setServices(Services services);

    using SeriesStorePort = MeetingsSeriesStorePort;
    void setSeriesStore(SeriesStorePort port);
    // Run first in every reload of the list: the series views' capture links.
    void setLocalCaptureLinks(std::function<void()> refresh) { m_refreshCaptureLinks = std::move(refresh); }
    // What follows the chosen meeting and the shown series: the overview's items, the series
    // calendars, the follow-up switch, the backlinks and the series' activity.
    MeetingsSelectionFollowers &followers() { return m_followers; }
    const MeetingsSelectionFollowers &followers() const { return m_followers; }
    WindowState &state() { return m_state; }

    // State.
    DetailMode mode() const { return m_mode; }
    const std::optional<QString> &contentID() const { return m_contentID; }
    const std::optional<MeetingOut> &sourceMeeting() const { return m_sourceMeeting; }
    const std::optional<QString> &recoveryJobID() const { return m_recoveryJobID; }
    // The list and its loading, passed through for the page.
    MeetingsLoadedList &list() { return m_list; }
    const MeetingsLoadedList &list() const { return m_list; }
    const std::vector<MeetingOut> &meetings() const { return m_list.meetings(); }
    bool canLoadMore() const { return m_list.canLoadMore(); }
    bool loadingMore() const { return m_list.loadingMore(); }
    const std::optional<QString> &loadError() const { return m_list.loadError(); }
    bool hasLoadedMeetings() const { return m_list.hasLoadedMeetings(); }
    const QStringList &recoveryJobs() const { return m_list.recoveryJobs(); }
    const QString &searchText() const { return m_list.searchText(); }
    int upcomingLimit() const { return m_list.upcomingLimit(); }
    void loadMoreUpcoming(std::size_t events, std::function<void(std::function<void()> done)> loadPage)
    {
        m_list.loadMoreUpcoming(events, std::move(loadPage));
    }
    bool questionScopeSeries() const { return m_questionScopeSeries; }
    const std::optional<QuestionSourceOrigin> &questionSourceOrigin() const { return m_questionOrigin; }
    const std::optional<QString> &questionSourceDestination() const { return m_questionDestination; }
    // The cited source the detour's meeting lands on once its content is here; it ends with the detour.
    const std::optional<SeriesSource> &pendingSeriesSource() const { return m_pendingSeriesSource; }
    std::optional<SeriesSource> takePendingSeriesSource() { return std::exchange(m_pendingSeriesSource, std::nullopt); }
    bool meetingControlsPresented() const { return m_meetingControlsPresented; }
    bool headerMeetingControlsPresented() const { return m_headerMeetingControlsPresented; }
    QString collectionKey() const { return m_list.collectionKey(); }

    // What the list page writes.
    void setSearchText(const QString &text) { m_list.setSearchText(text); }
    void setContent(std::optional<QString> meetingID, bool fresh);
    void setMeetings(std::vector<MeetingOut> meetings) { m_list.setMeetings(std::move(meetings)); }
    void summaryChanged(const QString &meetingID, const QString &markdown) { m_list.summaryChanged(meetingID, markdown); }
    void setLoadErrorText(const QString &text) { m_list.setLoadErrorText(text); }
    void setRecoveryJobID(std::optional<QString> jobID);
    void setMode(DetailMode mode);
    void setQuestionScopeSeries(bool on);
    void beginQuestionSourceDetour(QuestionSourceOrigin origin, const QString &destination, std::optional<SeriesSource> pending = std::nullopt);
    void setKeepRestoredPane(bool keep) { m_keepRestoredPane = keep; }
    void setMeetingControlsPresented(bool shown);
    void setHeaderMeetingControlsPresented(bool shown);

    // The series the detail offers to link a meeting to, and the one change of a meeting's series
    // under way (a second waits for it to end).
    const std::vector<MeetingSeriesChoice> &seriesChoices() const { return m_seriesChoices; }
    bool seriesLinkPending() const { return m_seriesLinkPending; }
    void setMeetingSeries(const QString &meetingID, std::optional<QString> seriesID);

    // Whether the service takes new meeting titles, asked once per signed-in session. A new ask
    // forgets the last answer and raises the generation, so a retitle started before it ends.
    bool retitleSupported() const { return m_retitleSupported; }
    int retitleGeneration() const { return m_retitleGeneration; }
    int beginRetitleCheck();
    // The answer of the ask of that generation; a later ask or another session drops it.
    void finishRetitleCheck(int generation, bool supported);
    void applyMeetingTitle(const QString &meetingID, const QString &expected, const QString &title)
    {
        m_list.applyMeetingTitle(meetingID, expected, title);
    }

    // Opening meetings.
    void showMeeting(const QString &meetingID);
    // A row the person picks: the meeting being recorded opens on its recording view.
    void openMeetingRow(const QString &meetingID);
    void setMeetingCollection(const MeetingsCollection &collection, bool archived);
    void selectUpcoming(std::optional<QString> eventID);
    // The upcoming events were read again: a chosen event the store did not hold yet is checked now.
    void upcomingEventsChanged() { confirmUpcomingSelection(); }
    void openCapture();
    // The active recording: the meetings section in its recording view, help closed.
    void openActive();
    // A capture became busy: its recording view, over any recovery shown.
    void showRecording();
    // The capture phase changed: the meetings list is read again while it shows.
    void reloadAfterPhaseChange();
    void revealMeeting(const QString &meetingID);
    void clearQuestionSourceReturn();
    // No meeting or event chosen, the detail back to its meeting mode, the series' cached items.
    void resetMeetingSelection();

    // What the calendar and archive pages open.
    void openMeetingFromCalendar(const QString &meetingID);
    void openScheduledMeetingFromCalendar(const UpcomingEvent &event);
    void openTaskTagFromCalendar(const QString &tag, std::optional<QString> calendarTaskID);
    void openNoteFromCalendar(const QString &noteID);
    void openMeetingFromArchive(const QString &meetingID);
    void openNoteFromArchive(const QString &noteID, NoteScope scope);

    // The window's reactions.
    std::optional<QString> freshCompletedMeetingID() const;
    // Followed while the window is hidden too; it reacts only on screen.
    void captureStartingChanged(bool isStarting, bool onScreen = true);
    // `status` is the kind of the meeting session status ("starting", "capture", ...); none
    // when there is none.
    void sessionStatusChanged(const std::optional<QString> &status);
    void meetingDiscarded(const std::optional<QString> &meetingID);
    void openImportedItem(const ImportedItem &item);
    void openImportedDestination(const QString &scope, const WindowState::ImportDestination &destination);

    void reloadMeetings(std::function<void()> done = {}) { m_list.reload(std::move(done)); }
    void loadMoreHistory(std::function<void()> done = {}) { m_list.loadMoreHistory(std::move(done)); }
    void selectFirstMeetingIfNeeded() { m_list.selectFirstMeetingIfNeeded(); }
    void finishMeetingRestore() { m_list.finishMeetingRestore(); }

    // The actions on chosen meetings.
    MeetingsSelectionActions &actions() { return m_actions; }
    const MeetingsSelectionActions &actions() const { return m_actions; }
    // The local reader of the series calendars.
    std::vector<LocalEvent> readLocalSeries(Date from, Date to) const;

    // The series dialogs.
    enum class SeriesDialog { sourceChanged, taskError, linkError };
    static QString seriesDialogTitle(SeriesDialog dialog);
    bool seriesDialogShown(SeriesDialog dialog) const;
    void showSeriesDialog(SeriesDialog dialog);
    void closeSeriesDialog(SeriesDialog dialog);

    // Whether the window shows its content; the section's work runs only then, and only while
    // someone is signed in.
    void setOnScreen(bool onScreen);
    bool workRunning() const { return m_working; }
    bool selectedMeetingInFlight() const { return m_list.selectedMeetingInFlight(); }
    // The upcoming series or the foreground read gate changed.
    void workKeysChanged() { evaluateWork(); }

    // userInfo "meetingID": the discarded meeting's service id, when it had one.
    static constexpr auto kMeetingDiscardedNotification = "ostrel.meetingDiscarded";
    static constexpr auto kOpenImportedItemNotification = WindowState::kOpenImportedItemNotification;
    static constexpr auto kOpsDrainedNotification = "ostrel.opsDrained";
    static constexpr auto kCalendarsChangedNotification = "ostrel.calendarsChanged";
    static constexpr auto kArchiveChangedNotification = "ostrelArchiveChanged";
    static constexpr auto kDocumentConflictedNotification = "ostrel.documentConflicted";

Q_SIGNALS:
    void changed();
    // A timed read found the shown meeting in the service's hands: its content is read again.
    void selectedContentDue(const QString &meetingID);

private:
    struct Keyed {
        std::optional<QString> key;
        Cancel cancel;
        void stop();
    };

    MeetingsLoadedList::Host listHost();
    MeetingsSelectionFollowers::Host followersHost();
    MeetingsSelectionActions::Host actionsHost();
    bool react();
    void resetForAccount();
    void afterChange();
    void selectionChanged(const std::optional<QString> &selection);
    void evaluateWork();
    void stopWork();
    void pollWait();
    void pollElapsed();
    void restart(Keyed &task, const QString &key, const std::function<Cancel()> &start);
    bool signedIn() const { return m_services.signedIn && m_services.signedIn(); }
    std::optional<QString> accountUserID() const;
    void notify();

    WindowState &m_state;
    // Gone when the window state goes first.
    QPointer<WindowState> m_stateAlive;
    NotificationCenter &m_center;
    Services m_services;
    SeriesStorePort m_seriesStore;
    std::function<void()> m_refreshCaptureLinks;
    MeetingsLoadedList m_list;
    MeetingsSelectionActions m_actions;
    MeetingsSelectionFollowers m_followers;

    DetailMode m_mode = DetailMode::meeting;
    std::optional<QString> m_contentID;
    std::optional<QString> m_freshContentMeetingID;
    std::optional<MeetingOut> m_sourceMeeting;
    std::optional<QString> m_recoveryJobID;
    std::map<QString, QString> m_rememberedMeetings;
    std::map<QString, QString> m_rememberedUpcoming;
    // The upcoming event last checked with the service: each event chosen is checked once, while
    // the store holds it and no recording shows.
    std::optional<QString> m_confirmedUpcoming;
    void confirmUpcomingSelection();
    bool m_questionScopeSeries = false;
    std::optional<QuestionSourceOrigin> m_questionOrigin;
    std::optional<SeriesSource> m_pendingSeriesSource;
    std::optional<QString> m_questionDestination;
    bool m_keepRestoredPane = false;
    bool m_meetingControlsPresented = false;
    bool m_headerMeetingControlsPresented = false;
    bool m_isStarting = false;
    std::map<SeriesDialog, bool> m_dialogs;

    // What the reactions last saw of the window state.
    std::optional<QString> m_seenSelection;
    MeetingsCollection m_seenCollection;
    bool m_seenArchived = false;
    AppSection m_seenSection = AppSection::meetings;
    int m_seenEpoch = 0;
    bool m_reloadPending = false;
    bool m_sectionReloadPending = false;

    bool m_onScreen = false;
    bool m_working = false;
    bool m_retitleSupported = false;
    std::vector<MeetingSeriesChoice> m_seriesChoices;
    int m_seriesChoicesGeneration = 0;
    bool m_seriesLinkPending = false;
    int m_retitleGeneration = 0;
    int m_retitleEpoch = 0;
    Keyed m_choicesTask, m_retitleTask, m_restoreTask, m_upcomingTask;
    // The timed reads of the list; a read that ends after the work stopped or restarted waits no more.
    QTimer m_pollTimer;
    MeetingsPollRhythm m_poll;
    int m_pollRun = 0;
    std::vector<ScopedObserver> m_receivers;
};

} // namespace ostrel

