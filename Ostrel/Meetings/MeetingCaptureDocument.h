#pragma once

// The page of one capture in the meetings section: its title, the state of the running capture
// or of the service's processing, the person's own notes (kept in the capture's notes file) and
// the ways on to the finished meeting. A thin widget; the capture and its files are reached
// through Services.

#include "Ostrel/Meetings/MeetingCaptureStatusBlock.h"
#include "Ostrel/Window/MeetingNotesEditor.h"
#include "Ostrel/Meetings/MeetingProcessingState.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Shell/ShellPlaces.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ostrel {

class MeetingDocumentHeader;
class StyledButton;
class MeetingProcessingStatusView;
namespace capture {
class MeetingConsentReminder;
}
class MeetingDocumentTabs;
class MeetingReviewLayout;

namespace transcript {
class LiveMeetingTranscriptView;
class LiveTranscriptScrollView;
class LiveTranscriptState;
} // namespace transcript

class MeetingCaptureDocument : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The capture to show: the one named, else the program's current (active, else last) one.
        std::function<std::optional<app::Job>(const std::optional<QString> &jobID)> job;
        std::function<std::optional<app::Job>()> currentJob;
        // The session status of the current capture now.
        std::function<std::optional<capture::MeetingSessionStatus>()> status;
        // The rest of what the status block reads: paused, phase, automatic stop and the live
        // transcript's status when it belongs to the given service meeting.
        std::function<MeetingCaptureStatusInput(const std::optional<QString> &serverMeetingID)> session;
        MeetingCaptureStatusBlock::Actions sessionActions;
        // Calls back whenever the program's capture state changes, while `context` lives.
        std::function<void(QObject *context, std::function<void()> changed)> observe;
        // The program's processing phase (the status and the job are the document's own).
        std::function<MeetingProcessing::Input()> processing;
        std::function<bool()> captureBusy;
        std::function<bool()> starting;
        std::function<QString(const QString &jobID)> loadNotes;
        // Throws when the notes could not be written.
        std::function<void(const QString &jobID, const QString &text)> saveNotes;
        // Places the capture's notes in its meeting once the service has it.
        std::function<void(const QString &jobID)> linkNotes;
        std::function<void()> takeNotes;
        std::function<void(const QString &jobID)> reprocess;
        std::function<void(const QString &meetingID)> viewMeeting;
        // Opens the service's meeting at a transcript turn; none: viewMeeting.
        std::function<void(const QString &meetingID, std::int64_t turnIndex)> transcriptJump;
        // The program's live transcript when it belongs to the given service meeting (or neither
        // names one); null otherwise.
        std::function<transcript::LiveTranscriptState *(const std::optional<QString> &serverMeetingID)> liveTranscript;
        // The cached transcript of a service meeting, for the question dock; never fetched here.
        std::function<std::optional<QString>(const QString &meetingID)> cachedTranscript;
        // The rich editor; none keeps a plain text field.
        MeetingNotesEditor::Factory notesEditor;
        // The question dock's store; null: the page's own on the shared archive.
        MeetingChatStore *chatStore = nullptr;
        // The account and service parts of the dock's actions (the jumps are the page's).
        MeetingQuestionDock::Actions dockActions;
        std::function<bool()> canTakeNotes;
        std::function<Date()> now;
    };

    explicit MeetingCaptureDocument(Services services, QWidget *parent = nullptr);
    ~MeetingCaptureDocument() override;

    // The capture shown; none for the current one. Its notes are read again.
    void setJobID(const std::optional<QString> &jobID);
    // Reads the capture and the session again (the program's state changed).
    void refresh();
    // Writes typed notes now.
    void flush();

    // The plain field (null while the rich editor serves) and the rich editor (null without one).
    QPlainTextEdit *notesEditor() const { return m_notes; }
    MeetingNotesEditor *richEditor() const { return m_rich; }
    MeetingDetailPane pane() const { return m_pane; }
    void setPane(MeetingDetailPane pane);
    MeetingDocumentTabs *tabs() const { return m_tabs; }
    transcript::LiveMeetingTranscriptView *transcriptView() const { return m_liveView; }
    transcript::LiveTranscriptScrollView *transcriptScroll() const { return m_liveScroll; }
    MeetingQuestionDock *dock() const { return m_dock; }
    const std::optional<Uuid> &selectedSource() const { return m_selectedSource; }
    // A dock's request to show a live source: cleared first, so the same source twice jumps twice.
    void jumpToLiveSource(const Uuid &source);
    // The editor's commit: a document id other than "capture:" and a job's id is ignored.
    void commitNotes(const QString &documentID, const QString &markdown);
    QLabel *statusLabel() const { return m_status; }
    QLabel *statusIcon() const { return m_statusIcon; }
    MeetingDocumentHeader *header() const { return m_header; }
    MeetingCaptureStatusBlock *sessionBlock() const { return m_session; }
    QLabel *processingTitle() const;
    MeetingProcessingStatusView *processingView() const { return m_processingView; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void loadNotes();
    // While a capture starts it has no job yet: the notes typed then are the capture's own and
    // go into its notes, after what the job starts with, once it is there.
    void showStartingNotes();
    void adoptStartingNotes(const app::Job &job);
    void ensureRichEditor();
    MeetingNotesEditor::Inputs notesInputs(const QString &documentID);
    void runSourceJump();
    void renderLive(const std::optional<app::Job> &job, bool isCurrent);
    void renderDock(const std::optional<app::Job> &job);
    void renderProcessing(const std::optional<app::Job> &job, std::optional<MeetingProcessingState> processing,
                          const std::optional<capture::MeetingSessionStatus> &status, bool isCurrent, bool busy);

    Services m_services;
    std::optional<QString> m_jobID;
    std::optional<QString> m_loadedJob;
    QString m_saved;
    // The editor's document of the notes typed while the capture started ("" when none), the
    // job they became (once it came) and their text as last handed over.
    QString m_startingDoc;
    std::optional<QString> m_startingJob;
    QString m_startingText;
    int m_startings = 0;
    MeetingDocumentHeader *m_header = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusIcon = nullptr;
    MeetingCaptureStatusBlock *m_session = nullptr;
    QWidget *m_processing = nullptr;
    MeetingProcessingStatusView *m_processingView = nullptr;
    StyledButton *m_view = nullptr;
    StyledButton *m_prepare = nullptr;
    StyledButton *m_relink = nullptr;
    QLabel *m_busyHint = nullptr;
    QWidget *m_start = nullptr;
    StyledButton *m_takeNotes = nullptr;
    capture::MeetingConsentReminder *m_consent = nullptr;
    QWidget *m_notesColumn = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_saveError = nullptr;
    MeetingNotesEditor *m_rich = nullptr;
    qint64 m_revision = 0;
    MeetingDetailPane m_pane = MeetingDetailPane::notes;
    MeetingDocumentTabs *m_tabs = nullptr;
    MeetingReviewLayout *m_review = nullptr;
    transcript::LiveTranscriptScrollView *m_liveScroll = nullptr;
    transcript::LiveMeetingTranscriptView *m_liveView = nullptr;
    QPointer<transcript::LiveTranscriptState> m_liveState;
    QMetaObject::Connection m_liveConnection;
    // What the page outside the pane reads from the live transcript, as of its last refresh.
    struct LiveShape {
        bool hasContent = false;
        transcript::MeetingTranscriptPresentation presentation{};
        bool hasWords = false;
        QSet<Uuid> sourceIDs;
        friend bool operator==(const LiveShape &, const LiveShape &) = default;
    };
    static LiveShape liveShape(const transcript::LiveTranscriptState &live);
    LiveShape m_liveShape;
    std::optional<Uuid> m_selectedSource;
    std::optional<Uuid> m_sourceJump;
    std::unique_ptr<MeetingChatStore> m_localChat;
    MeetingQuestionDock *m_dock = nullptr;
    QTimer m_clock;
    QTimer m_saveDelay;
    QTimer m_changed;
    bool m_loading = false;
};

} // namespace ostrel
