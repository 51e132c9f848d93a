#pragma once

// The meetings section's page: the collections, the list column (title, search, "Take notes",
// the rows with their day headers and row menu) and the detail column (the selected meeting's
// header, actions, summary, own notes, action items and transcript). A thin widget over the
// section's state (MeetingsSection), the list's rows (MeetingsPlainList) and the detail model.

#include "Ostrel/Design/FollowUpEmail.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Meetings/MeetingCaptureDocument.h"
#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "Ostrel/Meetings/MeetingLocalCaptureMembership.h"
#include "Ostrel/Meetings/MeetingsListColumn.h"
#include "Ostrel/Meetings/MeetingNotesPane.h"
#include "Ostrel/Meetings/MeetingOrganizerActivity.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingsPageSpec.h"
#include "Ostrel/Meetings/MeetingsSidebarColumn.h"
#include "Ostrel/Meetings/MeetingsStatusBlock.h"
#include "Ostrel/Window/MeetingNotesEditor.h"
#include "Ostrel/Meetings/MeetingRetitle.h"
#include "Ostrel/Writing/AIActions.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "Ostrel/Shell/ShellPlaces.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Meetings/MeetingPreparationDrafts.h"
#include "OstrelKit/Meetings/MeetingHistoryStore.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "OstrelKit/Meetings/MeetingSeriesCalendarStore.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QAbstractButton;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QUndoStack;

namespace ostrel {
class AppDialogPresentation;
namespace app {
class AppSections;
}
class SessionScrollMarker;

namespace capture {
class PipelineChecklist;
}
class MeetingTasksCard;
class MeetingTranscriptPane;
class MeetingPaneSwitch;
class TaskInlineCapture;

class AIActionsButton;
class MeetingReviewLayout;
struct MeetingNotesWritingDetail;
class BacklinksSection;
class AppDisclosureGroup;
class DetailActionButton;
class DetailCommandMenu;
struct Command;
class SidebarFooterButton;
class MeetingCollectionsList;
class MeetingsSection;
class OrganizerPreferences;
class OrganizerSortMenu;
class UserDefaults;
class MeetingSeriesOverview;
class MeetingsSeriesViews;
class MeetingsListColumn;
class MeetingsDockRoute;
class MeetingsRowCommands;
class MeetingsRowSelection;
class MeetingDocumentHeader;
class MeetingDocumentTabs;
class MeetingContextPopover;
class QuietStateView;
class UpcomingMeetingDetail;
class MeetingRecurringTimelineList;
class UpcomingMeetingStore;
class ViewFocusRequest;
class TranscriptMessagesModel;
class VocabCorrectionStore;

class MeetingsPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        MeetingDetailModel::Services detail;
        MeetingCaptureDocument::Services capture;
        // The chat's archive (the program's shared one when none) and its answer runs.
        MeetingChatArchive *chatArchive = nullptr;
        MeetingChatStore::Runs chatRuns;
        // The vocabulary's correction ledger, told of each corrected transcript turn (the
        // program's shared one when none).
        VocabCorrectionStore *corrections = nullptr;
        std::function<void()> takeNotes;
        // Whether "Take notes" can start a capture now.
        std::function<bool()> canTakeNotes;
        // Why it cannot when the person can change that (the microphone); none otherwise.
        std::function<std::optional<QString>()> takeNotesBlockedReason;
        // Reads the microphone's state again (a device may have come or gone); the page asks
        // when it shows and when the program becomes active.
        std::function<void()> refreshCaptureAccess;
        // Calls `changed` whenever the microphone's state changes, while `context` lives.
        std::function<void(QObject *context, std::function<void()> changed)> observeCaptureAccess;
        std::function<void(const QString &text)> copyText;
        // Asks before a delete; true to go on.
        std::function<bool(QWidget *parent, int count)> confirmDelete;
        // The person's own name, offered when reassigning a transcript speaker.
        std::function<QString()> selfName;
        std::function<Date()> now;
        // The meetings whose completion notice is unread, and a call whenever that set changes
        // (while `context` lives).
        std::function<QSet<QString>()> unreadNotes;
        std::function<void(QObject *context, std::function<void()> changed)> observeUnreadNotes;
        // A capture that did not finish, as its unfinished row shows it; none when it is gone.
        std::function<std::optional<MeetingsPlainList::RecoveryJob>(const QString &jobID)> recoveryJob;
        // The week's calendar events and the series they name; none leaves the page without them.
        UpcomingMeetingStore *upcoming = nullptr;
        // Starts a capture for the event.
        std::function<void(const UpcomingEvent &event)> takeNotesFor;
        // Preparation notes of upcoming events; none leaves the upcoming detail without them.
        std::shared_ptr<MeetingPreparationDrafts> preparation;
        std::function<std::optional<QString>()> accountUserID;
        // Where a quoted live-transcript segment lies now.
        MeetingQuote::Resolver resolveLiveSource;
        // Checks a cited series source with the service; the answer is its current copy.
        std::function<QCoro::Task<SeriesSource>(QString seriesID, SeriesSource source)> verifySeriesSource;
        std::function<bool()> isSignedIn;
        // The follow-up e-mail: whether the service offers it (its "followup_email" switch) and
        // the sheet's services; without either the button stays away.
        std::function<QCoro::Task<bool>()> followUpEnabled;
        std::optional<FollowUpEmailModel::Services> followUp;
        // The meeting's chat for one fixed question about a passage of its notes.
        std::function<QCoro::Task<MeetingChatResult>(QString meetingID, QString question)> askContext;
        // The series page's action items; none leaves a series without its own page.
        std::optional<MeetingSeriesStore::Environment> seriesTasks;
        // Plans a series' follow-ups on the Calendar page, offered only while that page is on
        // (`calendarAppEnabled`); either none offers no "Plan follow-ups".
        std::function<void(const QString &seriesID, const QString &title)> planFollowUps;
        std::function<bool()> calendarAppEnabled;
        std::function<std::vector<TaskOut>(const QSet<QString> &meetingIDs)> pendingTaskCreates;
        // The captures stored here, the server they were sent to and the signed-in e-mail:
        // what ties recorded meetings to a series of the desktop's calendars.
        std::function<std::vector<app::Job>()> captureJobs;
        std::function<QString()> serverIdentity;
        std::function<std::optional<QString>()> accountEmail;
        // The service's meeting recorded for a desktop calendar's event, for an owner: what ties
        // the event to its recording once the captures stored here are gone.
        std::function<QCoro::Task<std::optional<QString>>(UpcomingEvent event, QString owner)> recordedEventMeeting;
        // Sets up the stores of a series' coming and past occurrences (cache, service, clock);
        // none leaves a series with the week's events only.
        std::function<void(MeetingSeriesCalendarStore &store)> seriesCalendar;
        // The desktop's calendars for a desktop series' occurrences; none when they are not read.
        std::function<std::optional<MeetingSeriesCalendarStore::LocalReader>(const QString &seriesKey)> seriesLocalReader;
        // Where the person's order of the series is kept, per account; none leaves the series
        // in the calendar's order without a sort button.
        UserDefaults *defaults = nullptr;
        std::function<std::optional<QString>()> accountScope;
        // What dates the series for the date sorts; none leaves them undated.
        std::optional<MeetingOrganizerActivity::Environment> organizerActivity;
        // The meetings recorded for an upcoming event's occurrence; none leaves them out.
        std::optional<MeetingHistoryStore::Environment> upcomingHistory;
        // The writing service that proposes a meeting's title and the queue that sends the new
        // one; without both no title is offered for retitling.
        std::optional<AIActionsModel::Services> titleWriting;
        std::function<QCoro::Task<>(QString id, OpFields fields)> changeMeeting;
        AccountScopeProbe retitleProbe;
        // The rich editor of the notes, asked for once a meeting shows; the plain text fields
        // stay when there is none or it makes none.
        MeetingNotesEditor::Factory notesEditor;
        // The capture's status for the sidebar's status block, the policy and the actions on it
        // ("open" is the page's own); without a status source the sidebar has no block.
        MeetingsStatusBlock::Source sessionStatus;
        // Calls `changed` whenever the program's capture state changes, while `context` lives.
        std::function<void(QObject *context, std::function<void()> changed)> observeSession;
        // A new empty note, for the empty section's "Start a written note"; none leaves it out.
        std::function<QCoro::Task<QString>()> createNote;
    };
    static constexpr auto kSeriesOrganizerList = MeetingsSidebarColumn::kSeriesOrganizerList;
    static constexpr auto kSortKey = MeetingsListColumn::kSortKey;

    MeetingsPage(MeetingsSection &section, Services services, QWidget *parent = nullptr);
    ~MeetingsPage() override;

    MeetingDetailModel &detail() { return *m_detail; }
    QListWidget *list() const { return m_list; }
    // A series' timeline, shown in place of the list while a series is.
    MeetingRecurringTimelineList *timeline() const { return m_timeline; }
    // The shown meeting's transcript pane and its model (none while no meeting shows).
    MeetingTranscriptPane *transcriptPane() const { return m_transcriptPane; }
    MeetingCaptureDocument *captureDocument() const { return m_capture; }
    MeetingQuestionDock *dock() const { return m_dock; }
    MeetingChatStore &chat() { return *m_chat; }
    MeetingRetitle &retitle() { return *m_retitle; }
    // The invisible writing host that proposes the shown meeting's title; none without one.
    AIActionsButton *titleHost() const { return m_titleHost; }
    MeetingDocumentHeader *header() const { return m_header; }
    // The notes pane: the summary, the person's notes (rich editors or plain fields), the action
    // items and the backlinks.
    MeetingNotesPane *notesPane() const { return m_notes; }
    // The notes pane's Insert menu; shown only with the rich editors.
    DetailCommandMenu *insertMenu() const { return m_insert; }
    AIActionsButton *writingMenu() const { return m_writing; }
    MeetingReviewLayout *reviewLayout() const { return m_review; }
    QWidget *shownDetail() const;
    // The series' timeline and own page, and the stores they read.
    MeetingsSeriesViews *seriesViews() const { return m_series.get(); }
    MeetingsSidebarColumn *sidebarColumn() const { return m_sidebar; }
    // The list column: its header, search, plain list and the place of a series' timeline.
    MeetingsListColumn *listColumn() const { return m_listColumn; }
    // The commands of a right-click or of the selection summary for these rows.
    std::vector<Command> rowCommands(const QSet<QString> &rowIDs);

    // The rows chosen for the bulk commands: every listed meeting and event by Ctrl+A; Escape,
    // a click on a row or a change of the list's rows clears or prunes it.
    MeetingsRowSelection *selection() const { return m_selection.get(); }

    // The row commands on one meeting.
    void copyMeeting(const QString &meetingID);
    // The detail's "More options" commands for the shown meeting; none without one.
    std::vector<Command> moreCommands();
    DetailCommandMenu *moreButton() const { return m_more; }
    void exportMeeting(const QString &meetingID);
    void toggleArchived(const QString &meetingID);
    void deleteMeeting(const QString &meetingID);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Touchpad swipes on a row arrive as horizontal wheel events: far enough, they archive it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeListColumn();
    QWidget *makeDetailColumn();
    void makeSeriesViews();
    // The detail column's parts, made in this order.
    void makeDetailPlaceholder();
    void makeCaptureDocument();
    void makeMeetingBody();
    void makeDetailToolbar(QHBoxLayout *toolbar);
    void makeDetailHeader(QVBoxLayout *v);
    void makeUpcomingDetail();
    void renderList();
    void watchListSelection(const WindowState::MeetingsPlace &place);
    void renderListTitle(const WindowState::MeetingsPlace &place);
    // The collections sidebar, the list and the detail as one row of panes.
    void layoutRow();
    // Whether the shown meeting was opened from the Calendar page (its task source or its event).
    bool isCalendarOrigin(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const;
    // Both "Take notes" buttons follow the capture and the policy, not only the list.
    void renderTakeNotes();
    void renderDetail();
    // What the column shows, without the dock over it.
    void renderDetailView();
    // The parts of the detail column, drawn in this order.
    void renderPlaceholder();
    void renderMeetingHeader(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting);
    void renderDetailToolbar(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting);
    // Puts the pane back on the notes when the meeting has no transcript as it is first shown or
    // loses it; false when that drew the page again.
    bool followTranscriptPresence(const MeetingContent &content);
    // Brings a cited source into view; false when it switched to the transcript pane, which draws
    // the detail again.
    bool landPendingSource(const std::optional<MeetingContent> &content);
    // The transcript's model for the shown text, and the jumps waiting for its turns.
    void renderTranscriptModel(const std::optional<MeetingContent> &content);
    void syncSelection();
    void rowActivated(QListWidgetItem *item);
    // Before a row's menu opens: a row outside the selection becomes the one selection and opens.
    void prepareRowMenu(const QString &rowID);
    bool showsMeeting() const;
    // The meeting whose row is the list's current one.
    std::optional<QString> currentMeeting() const;
    std::optional<MeetingOut> meetingOut(const QString &id) const;
    // Whether the shown meeting's title can be retitled now, and the hidden host that asks for one.
    bool retitleAllowed(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const;
    void renderTitleHost(const MeetingContent &content, const std::optional<MeetingOut> &meeting);
    void jumpToTurn(std::int64_t turnIndex);
    void openContext(const QString &passage, const QPoint &globalAt);

    MeetingsSection &m_section;
    Services m_services;
    MeetingDetailModel *m_detail = nullptr;
    GregorianCalendar m_calendar = GregorianCalendar::current();

    MeetingsSidebarColumn *m_sidebar = nullptr;
    app::AppSections *m_sections = nullptr;
    MeetingsListColumn *m_listColumn = nullptr;
    QWidget *m_detailColumn = nullptr;
    DetailActionButton *m_backToCalendar = nullptr;
    QWidget *m_failureCard = nullptr;
    QLabel *m_failureIcon = nullptr;
    QLabel *m_failureTitle = nullptr;
    QLabel *m_failureMessage = nullptr;
    QLabel *m_failureRaw = nullptr;
    AppDisclosureGroup *m_failureDetails = nullptr;
    QListWidget *m_list = nullptr;

    QStackedWidget *m_detailStack = nullptr;
    QuietStateView *m_placeholder = nullptr;
    QAbstractButton *m_tryAgain = nullptr;
    QAbstractButton *m_firstTakeNotes = nullptr;
    QWidget *m_firstActions = nullptr;
    QAbstractButton *m_writtenNote = nullptr;
    MeetingCaptureDocument *m_capture = nullptr;
    MeetingChatStore *m_chat = nullptr;
    MeetingQuestionDock *m_dock = nullptr;
    QPointer<MeetingContextPopover> m_context;
    // The failure dialog of the selection actions, while the section holds their error.
    QPointer<AppDialogPresentation> m_selectionError;
    // The series actions' notices: a changed source, a failed action item, a failed series change.
    std::array<QPointer<AppDialogPresentation>, 3> m_seriesDialogs;
    void presentSeriesDialogs();
    // A failed transcript save, in its alert until it is closed.
    QPointer<AppDialogPresentation> m_transcriptAlert;
    void presentTranscriptError();
    // Where the document was, per meeting and pane, for the run of the program.
    SessionScrollMarker *m_documentMemory = nullptr;
    void rememberDocumentScroll(const QString &meetingID, bool restore);
    void presentSelectionError();
    ListSelectionSummary *m_selectionSummary = nullptr;
    QWidget *m_body = nullptr;
    MeetingDocumentHeader *m_header = nullptr;
    MeetingRetitle *m_retitle = nullptr;
    AIActionsButton *m_titleHost = nullptr;
    QString m_titleHostID;
    // The open meeting as the list last held it: its header keeps it while a search hides the row.
    std::optional<MeetingOut> m_headerMeeting;
    int m_retitleGeneration = 0;
    // A search hit's meeting and the transcript time it matched at, until its transcript shows.
    std::optional<std::pair<QString, QString>> m_pendingJump;
    std::optional<std::pair<QString, std::int64_t>> m_pendingTurn;
    // A series answer's source on its way to its meeting.
    QLabel *m_details = nullptr;
    QLabel *m_notice = nullptr;
    DetailActionButton *m_retry = nullptr;
    MeetingDocumentTabs *m_tabs = nullptr;
    DetailCommandMenu *m_more = nullptr;
    // "Draft a follow-up email": shown once the service's switch is known to be on.
    DetailActionButton *m_followUp = nullptr;
    void openFollowUp();
    bool m_copied = false;
    DetailCommandMenu *m_insert = nullptr;
    // The AI writing menu over the meeting's notes; none without the writing service.
    AIActionsButton *m_writing = nullptr;
    MeetingReviewLayout *m_review = nullptr;
    std::shared_ptr<MeetingNotesWritingDetail> m_writingDetail;
    MeetingPaneSwitch *m_panes = nullptr;
    MeetingNotesPane *m_notes = nullptr;
    MeetingTranscriptPane *m_transcriptPane = nullptr;
    std::optional<QString> m_sourceReturnChecked;
    QString m_placeholderKey;
    // The meeting whose pane was last drawn, and whether it had a transcript.
    std::optional<std::pair<QString, bool>> m_transcriptPresence;
    bool m_rendering = false;
    bool m_shownOnce = false;
    bool m_listStale = false;
    // The shown meeting's id and status as the list last reported them.
    std::optional<std::pair<QString, QString>> m_shownStatus;
    UpcomingMeetingDetail *m_upcomingDetail = nullptr;
    MeetingRecurringTimelineList *m_timeline = nullptr;
    std::unique_ptr<MeetingsSeriesViews> m_series;
    std::unique_ptr<MeetingsDockRoute> m_route;
    std::unique_ptr<MeetingsRowCommands> m_rowCommands;
    std::unique_ptr<MeetingsRowSelection> m_selection;
    // The list column's focus request: the list shown (plain or timeline) takes the keys.
    ViewFocusRequest *m_listFocus = nullptr;
};

} // namespace ostrel
