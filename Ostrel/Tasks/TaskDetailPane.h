#pragma once

// The detail of the selected task beside the list: its title, notes, due date, priority, repeat
// and tags, each edited in place through its panel model. Typed text is committed to the task
// it was typed for before another task is shown.

#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Editor/EditorState.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "Ostrel/Tasks/TaskWriting.h"
#include "Ostrel/Tasks/TaskPanelModel.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace ostrel {

namespace calendar {
class CalendarTaskReservations;
}

class AIActionsButton;
class ImageDropProxy;
class QuietStateView;
class TaskCheckbox;
class TaskNotesEditor;
struct MarkdownDetailField;

class TaskDetailPane : public QWidget {
    Q_OBJECT
public:
    explicit TaskDetailPane(TaskPanelModel *model, QWidget *parent = nullptr);
    // The AI menu of the shown task, reading and writing through `detail`'s defaults (the page
    // and the service) unless a test hands its own.
    AIActionsButton *aiButton() const { return m_ai; }
    TaskWriting::Detail &writing() { return *m_writing; }

    // Shows the model's selected task; commits what was typed for the one shown before.
    void render();
    // Commits the typed title and notes of the task on show.
    void commit();
    const std::optional<QString> &taskID() const { return m_taskID; }

    // One line of the task's dates: "Due <date>", " · starts <date>", and how many whole days it
    // is overdue while open; "Due date" without any date.
    static QString scheduleSummary(const TaskOut &task, Date now, const GregorianCalendar &calendar);

    // The repeat presets: title and rule (none clears the repeat).
    static const std::vector<std::pair<QString, std::optional<QString>>> &repeatPresets();
    // Why the task may not repeat (the help text), or none: a subtask, or a task of the meetings
    // list.
    static std::optional<QString> repeatBlocker(const TaskOut &task, const std::vector<TaskListOut> &lists);
    // The task actions menu: "Repeat task" with its presets, then Delete.
    void fillActionsMenu(QMenu *menu);
    // The tag picker over the shown task's tags: ticking adds or removes one, the typed name creates one.
    void showTagPicker();
    NoteTagPicker *tagPicker() const { return m_tagPicker; }
    // The date button's popover (due, start and reminder) and the priority button's, for the
    // shown task; one of each at a time.
    void showDatePicker();
    void showPriorityPicker();
    DuePickerPopover *datePicker() const { return m_datePicker; }
    TaskCapturePriorityPicker *priorityPicker() const { return m_priorityPicker; }
    static QString priorityName(TaskPriority priority);
    NoteTagPicker::Input tagPickerInput(const QString &taskID) const;
    TaskNotesEditor *notesEditor() const { return m_notes; }
    // What the notes editor is handed for the shown task.
    MarkdownDetailField notesField(const TaskOut &task);
    // The editor's "/" menu: "template" opens the template sheet, the others run in the AI menu.
    void handleEditorAction(const QString &actionID);
    // The page's request to focus the notes.
    void focusNotes();
    // The insert menu's block tool: a one-shot command for the notes editor.
    void insertBlock(const QString &raw);
    const std::optional<EditorCommand> &editorCommand() const { return m_editorCommand; }
    // The footer's links back to where the task came from, meeting first; each applies only when
    // the task names its id.
    struct OriginLink {
        QString icon;
        QString text;
        QString help;
        QString id;
        friend bool operator==(const OriginLink &, const OriginLink &) = default;
    };
    static std::optional<OriginLink> meetingLink(const TaskOut &task);
    static std::optional<OriginLink> noteLink(const TaskOut &task);

Q_SIGNALS:
    void openMeetingRequested(const QString &meetingID);
    void openNoteRequested(const QString &noteID);

public:
    // The page's "Scheduled for" block, shown above the notes for each task rendered.
    void setScheduleBlock(calendar::CalendarTaskReservations *block);
    calendar::CalendarTaskReservations *scheduleBlock() const;

private:
    void applyRecurrence(const std::optional<QString> &rule);
    void commitTitle();
    void commitNotes();
    void saveNotes(const QString &taskID, const QString &text);
    void removeTag(const QString &taskID, const QString &tag);
    void refreshNotesField(const TaskOut &task);
    // Stores the tags (normal form, each once, sorted) when they differ from the task's.
    void setTaskTags(const QString &taskID, QStringList tags);

    TaskPanelModel *m_model = nullptr;
    std::optional<QString> m_taskID;
    bool m_rendering = false;
    QuietStateView *m_placeholder = nullptr;
    QWidget *m_body = nullptr;
    QLineEdit *m_title = nullptr;
    // The title as the field last showed it; the field commits only a change from it.
    QString m_shownTitle;
    TaskCheckbox *m_done = nullptr;
    QToolButton *m_due = nullptr;
    QLabel *m_summary = nullptr;
    QToolButton *m_priority = nullptr;
    QPointer<DuePickerPopover> m_datePicker;
    QPointer<TaskCapturePriorityPicker> m_priorityPicker;
    QComboBox *m_repeat = nullptr;
    QToolButton *m_actions = nullptr;
    AIActionsButton *m_ai = nullptr;
    std::shared_ptr<TaskWriting::Detail> m_writing;
    QLineEdit *m_tags = nullptr;
    QToolButton *m_tagButton = nullptr;
    QPointer<NoteTagPicker> m_tagPicker;
    QPointer<QWidget> m_templateSheet;
    TaskNotesEditor *m_notes = nullptr;
    // Raised when the notes must be loaded afresh (another task, a rewrite).
    qint64 m_detailsRevision = 0;
    qint64 m_detailsFocusRequest = 0;
    std::optional<EditorInsert> m_editorInsert;
    std::optional<EditorCommand> m_editorCommand;
    QToolButton *m_insert = nullptr;
    ImageDropProxy *m_editorDrop = nullptr;
    QWidget *m_contextFooter = nullptr;
    QToolButton *m_meetingLink = nullptr;
    QToolButton *m_noteLink = nullptr;
    QPointer<calendar::CalendarTaskReservations> m_schedule;
};

} // namespace ostrel
