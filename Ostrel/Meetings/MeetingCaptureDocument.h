#pragma once

// The page of one capture in the meetings section: its title, the state of the running capture
// or of the service's processing, the person's own notes (kept in the capture's notes file) and
// the ways on to the finished meeting. A thin widget; the capture and its files are reached
// through Services.

#include "Ostrel/Meetings/MeetingCaptureStatusBlock.h"
#include "Ostrel/Meetings/MeetingProcessingState.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ostrel {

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

    QPlainTextEdit *notesEditor() const { return m_notes; }
    QLabel *statusLabel() const { return m_status; }
    MeetingCaptureStatusBlock *sessionBlock() const { return m_session; }
    QLabel *processingTitle() const { return m_processingTitle; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void loadNotes();

    Services m_services;
    std::optional<QString> m_jobID;
    std::optional<QString> m_loadedJob;
    QString m_saved;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    MeetingCaptureStatusBlock *m_session = nullptr;
    QWidget *m_processing = nullptr;
    QLabel *m_processingTitle = nullptr;
    QLabel *m_processingDetail = nullptr;
    QPushButton *m_view = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_prepare = nullptr;
    QPushButton *m_takeNotes = nullptr;
    QWidget *m_notesColumn = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_saveError = nullptr;
    QTimer m_clock;
    QTimer m_saveDelay;
    QTimer m_changed;
    bool m_loading = false;
};

} // namespace ostrel
