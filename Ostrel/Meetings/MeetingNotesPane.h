#pragma once

// A meeting's notes pane: the stages of a meeting still being processed, the summary and the
// person's notes (plain fields, or the rich editors once the program makes them), the action
// items with their entry row, and what links to the meeting. It keeps the typed notes with the
// detail model after a pause and on a flush.

#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "Ostrel/Window/MeetingNotesEditor.h"

#include <QtCore/QPoint>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace ostrel {

class BacklinksSection;
class MeetingTasksCard;
class QuickAddField;
class TaskInlineCapture;
namespace capture {
class PipelineChecklist;
}

class MeetingNotesPane : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The rich editor of the notes; the plain fields stay when there is none or it makes none.
        MeetingNotesEditor::Factory notesEditor;
        std::function<Date()> now;
        // "More context" on a selected passage; none offers nothing.
        std::function<void(const QString &passage, const QPoint &globalAt)> openContext;
        // Shows an action item in the tasks section.
        std::function<void(const TaskOut &task)> revealTask;
        // The summary as its editor committed it.
        std::function<void(const QString &meetingID, const QString &markdown)> summaryChanged;
    };

    MeetingNotesPane(MeetingDetailModel &detail, Services services, QWidget *parent = nullptr);
    ~MeetingNotesPane() override;

    // The rich editors, tried once; none while the plain fields show.
    void ensureRichEditors(QWidget *dropTarget, QScrollArea *document);
    MeetingNotesEditor *summaryEditor() const { return m_richSummary; }
    MeetingNotesEditor *personalNotesEditor() const { return m_richPersonal; }
    QWidget *personalHeading() const { return m_personalHeading; }
    MeetingTasksCard *tasksCard() const { return m_tasksCard; }
    BacklinksSection *backlinks() const { return m_backlinks; }

    // Whether the editors are to take the meeting's text: another meeting, or rewritten notes.
    bool isFresh(const QString &meetingID) const;
    // Shows the meeting's notes (only when `fresh`, so typing is never overwritten by its own
    // echo) and its action items.
    void setContent(const MeetingContent &content, const std::optional<MeetingOut> &meeting, bool fresh);
    // The processing stages, or "Updating…" over notes being written again.
    void renderChecklist(const MeetingContent &content, const std::optional<MeetingOut> &meeting);
    void renderTasks();
    // No meeting shows.
    void forgetShown();
    // Hands the typed notes to the model now.
    void flush();
    // A block asked for from the Insert menu, carried out by the notes editor on the next draw.
    void insertBlock(const QString &block);

private:
    // Shows an action item in the tasks section; "Show tasks" shows the first open one.
    void openTask(const QString &taskID);
    void showTasks();
    void renderRichEditors(const MeetingContent &content, bool summary);
    void renderEntry();
    void submitNewTask();

    MeetingDetailModel *m_detail;
    Services m_services;
    bool m_rendering = false;
    QTimer m_notesDelay;
    std::optional<QString> m_shownContentID;
    int m_shownRevision = -1;
    QWidget *m_checklistHost = nullptr;
    capture::PipelineChecklist *m_checklist = nullptr;
    QWidget *m_updating = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QLabel *m_personalHeading = nullptr;
    QPlainTextEdit *m_personal = nullptr;
    MeetingNotesEditor *m_richSummary = nullptr;
    MeetingNotesEditor *m_richPersonal = nullptr;
    bool m_richTried = false;
    // The last block asked for from the Insert menu; the notes editor carries it out.
    std::optional<std::pair<QUuid, QString>> m_editorCommand;
    MeetingTasksCard *m_tasksCard = nullptr;
    std::optional<QString> m_tasksMeeting;
    // The entry row: its field, and the due date and priority chosen in it.
    TaskInlineCapture *m_entry = nullptr;
    QuickAddField *m_newTask = nullptr;
    std::optional<Date> m_newDue;
    std::int64_t m_newPriority = 0;
    QLabel *m_addError = nullptr;
    bool m_adding = false;
    // The model's count of opened meetings when the add was sent.
    int m_addingOpened = 0;
    BacklinksSection *m_backlinks = nullptr;
};

} // namespace ostrel
