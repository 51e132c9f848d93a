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
class QToolButton;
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
namespace transcript {
class MeetingTranscriptStatusView;
}
class MeetingTasksCard;
class TaskInlineCapture;
class RowActionButton;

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
    static constexpr auto kSortKey = "meetingsSort";

    MeetingsPage(MeetingsSection &section, Services services, QWidget *parent = nullptr);
    ~MeetingsPage() override;

    MeetingDetailModel &detail() { return *m_detail; }
    QListWidget *list() const { return m_list; }
    // A series' timeline, shown in place of the list while a series is.
    MeetingRecurringTimelineList *timeline() const { return m_timeline; }
    TranscriptMessagesModel *transcript() const { return m_transcript.get(); }
    // A turn's "New name…": asks for the name in the "Reassign speaker" dialog.
    void reassignWithNewName(std::int64_t turnID, bool everyTurn = false);
    RowActionButton *turnEditButton() const { return m_turnEdit; }
    MeetingCaptureDocument *captureDocument() const { return m_capture; }
    MeetingQuestionDock *dock() const { return m_dock; }
    MeetingChatStore &chat() { return *m_chat; }
    MeetingRetitle &retitle() { return *m_retitle; }
    // The invisible writing host that proposes the shown meeting's title; none without one.
    AIActionsButton *titleHost() const { return m_titleHost; }
    MeetingDocumentHeader *header() const { return m_header; }
    BacklinksSection *backlinks() const { return m_backlinks; }
    // The rich editors of the summary and the person's notes; none while the plain fields show.
    MeetingNotesEditor *summaryEditor() const { return m_richSummary; }
    MeetingNotesEditor *personalNotesEditor() const { return m_richPersonal; }
    // The notes pane's Insert menu; shown only with the rich editors.
    DetailCommandMenu *insertMenu() const { return m_insert; }
    AIActionsButton *writingMenu() const { return m_writing; }
    MeetingReviewLayout *reviewLayout() const { return m_review; }
    QWidget *shownDetail() const;
    MeetingSeriesStore *seriesStore() const { return m_seriesStore.get(); }
    MeetingSeriesCalendarStore *upcomingOccurrences() const { return m_upcomingOccurrences.get(); }
    MeetingSeriesCalendarStore *pastOccurrences() const { return m_pastOccurrences.get(); }
    MeetingsSidebarColumn *sidebarColumn() const { return m_sidebar; }
    MeetingCollectionsList *collections() const { return m_sidebar->collections(); }
    // The sidebar's capture status; none without a status source.
    MeetingsStatusBlock *statusBlock() const { return m_sidebar->statusBlock(); }
    // The list header's filter menu and whether availability entries are listed.
    DetailCommandMenu *filterMenu() const { return m_filter; }
    // The commands of a right-click or of the selection summary for these rows.
    std::vector<Command> rowCommands(const QSet<QString> &rowIDs);
    bool showsAvailabilityEvents() const { return m_showAvailabilityEvents; }
    void setShowAvailabilityEvents(bool show);
    OrganizerPreferences *organizer() const { return m_sidebar->organizer(); }
    MeetingOrganizerActivity *organizerActivity() const { return m_sidebar->organizerActivity(); }
    QUndoStack *organizerUndo() const { return m_sidebar->organizerUndo(); }
    // "Move up" and "Move down" of one series row (its collection key), as its menu offers them.
    std::vector<OrganizerMoveCommand> seriesMoveCommands(const QString &collectionKey) { return m_sidebar->seriesMoveCommands(collectionKey); }

    // The rows chosen for the bulk commands: every listed meeting and event by Ctrl+A; Escape,
    // a click on a row or a change of the list's rows clears or prunes it.
    const CollectionSelectionState &rowSelection() const { return m_listSelection; }
    void selectAllRows();
    bool clearRowSelection();
    ListSelectionKeys *selectionKeys() const { return m_selectionKeys; }

    // The row commands on one meeting.
    void copyMeeting(const QString &meetingID);
    // The detail's "More options" menu for the shown meeting; none without one.
    std::unique_ptr<QMenu> moreMenu();
    void exportMeeting(const QString &meetingID);
    void toggleArchived(const QString &meetingID);
    void deleteMeeting(const QString &meetingID);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Touchpad swipes on a row arrive as horizontal wheel events: far enough, they archive it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeListColumn();
    QWidget *makeDetailColumn();
    // The detail column's parts, made in this order.
    void makeDetailPlaceholder();
    void makeCaptureDocument();
    void makeMeetingBody();
    void makeDetailToolbar(QHBoxLayout *toolbar);
    void makeDetailHeader(QVBoxLayout *v);
    void makeNotesPane();
    void makeTranscriptPane();
    void makeUpcomingDetail();
    void renderList();
    // The parts of the list column, drawn in this order.
    void watchListSelection(const WindowState::MeetingsPlace &place);
    void renderListTitle(const WindowState::MeetingsPlace &place);
    // The collections sidebar, the list and the detail as one row of panes.
    void layoutRow();
    MeetingsPlainList::Input plainListInput() const;
    // An upcoming event's row, under its day's header when it begins a day.
    std::vector<MeetingsListRow> eventRows(const MeetingsPlainList::Event &event, bool dayStart, Date now) const;
    void renderSortMenu(const QString &sortRaw);
    // The past meetings' rows, made again only when what they show changed.
    void renderPlainRows(const MeetingsPlainList::Input &input, const MeetingsPlainList::Result &result);
    void renderListEmpty(const MeetingsPlainList::Result &result);
    // The stored order of the list: "newest", "oldest" or "title".
    QString sortRaw() const;
    void setSortRaw(const QString &raw);
    // The timeline rows of the shown series or the week's events; false when neither is shown.
    bool renderRecurringTimeline();
    void renderListHeader();
    // Whether the shown meeting was opened from the Calendar page (its task source or its event).
    bool isCalendarOrigin(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const;
    // Both "Take notes" buttons follow the capture and the policy, not only the list.
    void renderTakeNotes();
    // The upcoming events the list shows: those of the coming week, availability entries only on request.
    // Shows more of the upcoming collection's events ("Load more upcoming meetings").
    void loadMoreUpcoming();
    std::vector<UpcomingEvent> visibleUpcomingEvents() const;
    // Moves the upcoming selection off an availability entry that no longer shows.
    void reconcileUpcomingSelection();
    // The section shows a series: its local recordings' memberships, then both occurrence stores.
    void showSeriesCalendars(const MeetingsCollection &collection);
    // Points both occurrence stores at the shown series and loads them.
    void prepareSeriesCalendars(const MeetingsCollection &collection);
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
    void renderNotesEditors(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting, bool fresh);
    // The transcript's model for the shown text, and the jumps waiting for its turns.
    void renderTranscriptModel(const std::optional<MeetingContent> &content);
    void renderTranscript();
    void syncSelection();
    void rowActivated(QListWidgetItem *item);
    // Before a row's menu opens: a row outside the selection becomes the one selection and opens.
    void prepareRowMenu(const QString &rowID);
    // A series' timeline from its key and the reads' status.
    void renderSeriesTimeline(const MeetingRecurringTimeline::Key &key, const UpcomingMeetingRows::SeriesStatus &status);
    void autoSelectTimelineRow(const MeetingRecurringTimeline &shown);
    // The chosen occurrence among the shown series' own, which reach beyond the upcoming week.
    std::optional<UpcomingEvent> seriesOccurrence(const WindowState::MeetingsPlace &place) const;
    // The trailing marks of a recorded meeting's row: its step's spinner or the failure's warning,
    // the unread notes' dot, the attachments' clip.
    void addStatusAccessories(QHBoxLayout &slot, const MeetingOut &meeting, QWidget *parent) const;
    QWidget *timelineMeetingRow(const MeetingOut &meeting, bool divider, QWidget *parent);
    void showMoreMenu();
    bool showsMeeting() const;
    // The meeting whose row is the list's current one.
    std::optional<QString> currentMeeting() const;
    std::optional<MeetingOut> meetingOut(const QString &id) const;
    void flushNotes();
    // What the dock over the detail column asks about; none where no dock lies there.
    std::optional<MeetingsDockSpec> dockSpec() const;
    void renderDock();
    void ensureRichEditors();
    // Shows an action item in the tasks section; "Show tasks" shows the first open one.
    void openTask(const QString &taskID);
    void showTasks();
    void renderRichEditors(const MeetingContent &content, bool summary);
    // Whether the shown meeting's title can be retitled now, and the hidden host that asks for one.
    bool retitleAllowed(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const;
    void renderTitleHost(const MeetingContent &content, const std::optional<MeetingOut> &meeting);
    void renderChecklist(const MeetingContent &content, const std::optional<MeetingOut> &meeting);
    void jumpToTurn(std::int64_t turnIndex);
    void openContext(const QString &passage, const QPoint &globalAt);
    QStringList listRowIDs() const;
    void setRowSelection(CollectionSelectionState selection);
    void pruneRowSelection();
    std::vector<MeetingOut> selectedMeetings() const;
    void renderSelectionSummary();
    void openSeriesSource(const SeriesSource &source);
    void returnToAnswer();

    MeetingsSection &m_section;
    Services m_services;
    MeetingDetailModel *m_detail = nullptr;
    std::unique_ptr<TranscriptMessagesModel> m_transcript;
    QString m_transcriptSource;
    GregorianCalendar m_calendar = GregorianCalendar::current();

    MeetingsSidebarColumn *m_sidebar = nullptr;
    app::AppSections *m_sections = nullptr;
    QWidget *m_listColumn = nullptr;
    QWidget *m_detailColumn = nullptr;
    QLabel *m_listTitle = nullptr;
    QLineEdit *m_search = nullptr;
    QAbstractButton *m_takeNotes = nullptr;
    DetailActionButton *m_backToCalendar = nullptr;
    QWidget *m_updating = nullptr;
    QLabel *m_failureMessage = nullptr;
    QLabel *m_failureRaw = nullptr;
    AppDisclosureGroup *m_failureDetails = nullptr;
    DetailCommandMenu *m_sort = nullptr;
    // "Meetings only": availability entries (all day, out of office, working from home) are
    // left out of the upcoming events unless the person asks for them; not kept between runs.
    DetailCommandMenu *m_filter = nullptr;
    // How many upcoming events the upcoming collection held when it was last drawn.
    std::size_t m_upcomingHeld = 0;
    bool m_showAvailabilityEvents = false;
    QPushButton *m_listEmptyAction = nullptr;
    // What the empty list's button does.
    MeetingsListEmptySpec::Action m_listEmptyActionKind = MeetingsListEmptySpec::Action::none;
    SidebarFooterButton *m_backToMeetings = nullptr;
    std::optional<QString> m_sortRaw;
    QListWidget *m_list = nullptr;
    QWidget *m_listEmptyHost = nullptr;
    QLabel *m_listEmpty = nullptr;
    QTimer m_searchDelay;

    QStackedWidget *m_detailStack = nullptr;
    QuietStateView *m_placeholder = nullptr;
    QAbstractButton *m_tryAgain = nullptr;
    QAbstractButton *m_firstTakeNotes = nullptr;
    QPushButton *m_writtenNote = nullptr;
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
    CollectionSelectionState m_listSelection;
    ListSelectionKeys *m_selectionKeys = nullptr;
    ListSelectionSummary *m_selectionSummary = nullptr;
    QWidget *m_body = nullptr;
    MeetingDocumentHeader *m_header = nullptr;
    MeetingRetitle *m_retitle = nullptr;
    AIActionsButton *m_titleHost = nullptr;
    QString m_titleHostID;
    int m_retitleGeneration = 0;
    // A search hit's meeting and the transcript time it matched at, until its transcript shows.
    std::optional<std::pair<QString, QString>> m_pendingJump;
    std::optional<std::pair<QString, std::int64_t>> m_pendingTurn;
    // A series answer's source on its way to its meeting.
    std::optional<SeriesSource> m_pendingSource;
    QLabel *m_personalHeading = nullptr;
    QLabel *m_details = nullptr;
    QLabel *m_notice = nullptr;
    // The processing stages of a meeting the service is still working on, and what they show.
    QWidget *m_checklistHost = nullptr;
    capture::PipelineChecklist *m_checklist = nullptr;
    QPushButton *m_retry = nullptr;
    MeetingDocumentTabs *m_tabs = nullptr;
    QToolButton *m_more = nullptr;
    // "Draft a follow-up email": shown once the service's switch is known to be on.
    DetailActionButton *m_followUp = nullptr;
    BacklinksSection *m_backlinks = nullptr;
    void openFollowUp();
    bool m_copied = false;
    DetailCommandMenu *m_insert = nullptr;
    // The AI writing menu over the meeting's notes; none without the writing service.
    AIActionsButton *m_writing = nullptr;
    MeetingReviewLayout *m_review = nullptr;
    // What the bulk selection belongs to: the collection, the open meeting and the account.
    struct SelectionWatch {
        QString collection;
        std::optional<QString> meeting;
        int epoch = 0;
        friend bool operator==(const SelectionWatch &, const SelectionWatch &) = default;
    };
    std::optional<SelectionWatch> m_selectionWatch;
    std::shared_ptr<MeetingNotesWritingDetail> m_writingDetail;
    // The last block asked for from the Insert menu; the notes editor carries it out.
    std::optional<std::pair<QUuid, QString>> m_editorCommand;
    QStackedWidget *m_panes = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QPlainTextEdit *m_personal = nullptr;
    MeetingNotesEditor *m_richSummary = nullptr;
    MeetingNotesEditor *m_richPersonal = nullptr;
    bool m_richTried = false;
    MeetingTasksCard *m_tasksCard = nullptr;
    std::optional<QString> m_tasksMeeting;
    void renderTasks();
    // The entry row: its field, and the due date and priority chosen in it.
    TaskInlineCapture *m_entry = nullptr;
    QLineEdit *m_newTask = nullptr;
    std::optional<Date> m_newDue;
    std::int64_t m_newPriority = 0;
    void renderEntry();
    QLabel *m_addError = nullptr;
    bool m_adding = false;
    void submitNewTask();
    transcript::MeetingTranscriptStatusView *m_transcriptStatus = nullptr;
    QLineEdit *m_transcriptFilter = nullptr;
    QListWidget *m_turns = nullptr;
    // The pencil of the turn under the pointer (else the chosen one): starts that turn's edit.
    RowActionButton *m_turnEdit = nullptr;
    void placeTurnEdit(QListWidgetItem *item);
    QLabel *m_transcriptEmpty = nullptr;
    QPushButton *m_transcriptAction = nullptr;
    // The turn editor's own typing: its row is not made again under the cursor.
    bool m_typingDraft = false;
    // What the transcript's rows show: they are made again only when it changes, so that a
    // redraw of the detail keeps a press or a double click under way on a turn.
    QStringList transcriptRows() const;
    // The turn chosen before the rows were made again, or the one a jump highlights.
    void chooseTurn(QListWidgetItem *item, std::optional<qlonglong> chosen);
    std::optional<QStringList> m_drawnTranscript;
    // What the meetings list rows showed when they were last made.
    QStringList m_drawnList;
    std::optional<QString> m_sourceReturnChecked;
    void applyChatSourceReturn(const QString &meetingID);
    QTimer m_notesDelay;
    QString m_placeholderKey;
    int m_shownRevision = -1;
    std::optional<QString> m_shownContentID;
    // The meeting whose pane was last drawn, and whether it had a transcript.
    std::optional<std::pair<QString, bool>> m_transcriptPresence;
    bool m_rendering = false;
    bool m_shownOnce = false;
    bool m_listStale = false;
    bool m_listFocusEntering = false;
    // The shown meeting's id and status as the list last reported them.
    std::optional<std::pair<QString, QString>> m_shownStatus;
    int m_swipe = 0;
    QString m_swipeRow;
    UpcomingMeetingDetail *m_upcomingDetail = nullptr;
    std::unique_ptr<MeetingSeriesStore> m_seriesStore;
    MeetingSeriesOverview *m_seriesOverview = nullptr;
    QSet<QString> m_seriesPendingTasks;
    // Server meeting id to the desktop series (and occurrence) it was captured for.
    QHash<QString, MeetingLocalCaptureMembership::Membership> m_localMemberships;
    void renderSeriesOverview();
    // The series store forgets the series once the overview no longer shows.
    void leaveSeriesOverview();
    // Rows of each series' past section shown, by account and series, for the window's life:
    // 20 at first, and each page asked for adds kOccurrencePage.
    QHash<QString, std::size_t> m_pastShown;
    // The series, default row and calendar readiness the last automatic selection looked at.
    QString m_autoSelectedFor;
    QString pastShownKey() const;
    std::size_t pastShown() const;
    QString m_shownSeries;
    MeetingRecurringTimelineList *m_timeline = nullptr;
    // Bumped when a row is clicked or chosen: the list shown (plain or timeline) takes the keys.
    ViewFocusRequest *m_listFocus = nullptr;
    std::unique_ptr<MeetingSeriesCalendarStore> m_upcomingOccurrences;
    std::unique_ptr<MeetingSeriesCalendarStore> m_pastOccurrences;
    QTimer m_occurrencesChanged;
    QTimer m_rowSpinner;
    static constexpr std::size_t kOccurrencePage = 15;
    static constexpr std::size_t kFirstPastRows = 20;
};

} // namespace ostrel
