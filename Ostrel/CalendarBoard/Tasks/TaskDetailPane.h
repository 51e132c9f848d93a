#pragma once

// The detail of the selected task beside the list: its title, notes, due date, priority, repeat
// and tags, each edited in place through its panel model. Typed text is committed to the task
// it was typed for before another task is shown.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/Environment.h"
#include "OstrelKit/Appearance/FrostedAppearance.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Editor/EditorState.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "Ostrel/CalendarBoard/Tasks/TaskWriting.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QScrollArea;
class QFrame;
class QLabel;
class QMenu;
class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace ostrel {

namespace calendar {
class CalendarTaskReservations;
}

class AIActionsButton;
class DetailActionButton;
class DetailCommandMenu;
class InlineIconButton;
class ImageDropProxy;
class SessionScrollMarker;
class QuietStateView;
class TaskCheckbox;
class TaskNotesEditor;
class TaskTitleField;
class TitleRetitleSelection;
struct MarkdownDetailField;

class TaskDetailPane : public QWidget {
    Q_OBJECT
public:
    explicit TaskDetailPane(TaskPanelModel *model, QWidget *parent = nullptr);
    // The AI menu of the shown task, reading and writing through `detail`'s defaults (the page
    // and the service) unless a test hands its own.
    AIActionsButton *aiButton() const { return m_ai; }
    TaskWriting::Detail &writing() { return *m_writing; }

    // How the pane sits in its place: beside the list, beside the week (compact) or in the
    // calendar's drawer (compact, nearer the top, on the drawer's own background).
    struct Form {
        bool compact = false;
        int compactTopPadding = 46;
        bool paintsBackground = true;
        // The drawer's planning form: no header row, a smaller title, no date or priority buttons.
        bool planningDetail = false;
        friend bool operator==(const Form &, const Form &) = default;
    };
    void setForm(const Form &form);
    const Form &form() const { return m_form; }
    // Beside a list: only a task of the selection's rows is shown, not one the index of all
    // tasks still holds from another list.
    void setSelectionRowsOnly(bool only) { m_selectionRowsOnly = only; }
    // Where the page offers planning: a schedule button takes the date and priority buttons'
    // place, enabled while `canSchedule` holds and the task is open. None takes it away.
    void setScheduling(std::function<void(const QString &taskID)> onSchedule, std::function<bool()> canSchedule);
    // The key each task's detail keeps its own scroll position under, apart in the drawer.
    static QString scrollKey(const QString &taskID, const Form &form);
    static constexpr int kTitlePixelSize = 25;
    static constexpr int kPlanningTitlePixelSize = 19;
    // The column a shown task sits in: centred, at most `maxWidth` wide, with
    // `horizontalPadding` on each side while the pane has room for it.
    struct Column {
        int maxWidth = 0;
        int topPadding = 0;
        int horizontalPadding = 0;
        int bottomPadding = 0;
        friend bool operator==(const Column &, const Column &) = default;
    };
    static Column column(const Form &form);
    // Where the content goes in a pane of `width`, given the least width the content needs.
    static QRect contentRect(const Column &column, QSize pane, int leastContentWidth);
    // Between the sections, between the title row and its schedule line, and the indent of the
    // schedule line, the schedule block and the notes, which line up with the title text behind
    // the checkbox.
    static constexpr int kSectionSpacing = 16;
    static constexpr int kTitleBlockSpacing = 6;
    static constexpr int kNotesIndent = 32;
    static constexpr int kMinimumWidth = 260;
    // The colour the pane paints at `point` (its own coordinates): the notes editor's background
    // colour, and all of it where the fill is flat.
    QColor surfaceColorAt(QPoint point) const;

    // Shows the model's selected task; commits what was typed for the one shown before.
    void render();
    // Commits the typed title and notes of the task on show.
    void commit();
    const std::optional<QString> &taskID() const { return m_taskID; }

    // One line of the task's dates: "Due <date>", " · starts <date>", and how many whole days it
    // is overdue while open; "Due date" without any date.
    static QString scheduleSummary(const TaskOut &task, Date now, const GregorianCalendar &calendar);

    // The repeat presets, in menu order: title and rule. No repeat is not one of them: it clears
    // the rule.
    static const std::vector<std::pair<QString, QString>> &recurrencePresets();
    // Why the task may not repeat (the help text), or none: a subtask, or a task of the meetings
    // list.
    static std::optional<QString> repeatBlocker(const TaskOut &task, const std::vector<TaskListOut> &lists);
    // The header's menus: the insert menu's block tools and template, and the task actions,
    // "Repeat task" with its presets, then Delete, for the shown task.
    std::vector<Command> insertCommands();
    std::vector<Command> taskActionsCommands();
    DetailCommandMenu *insertMenu() const { return m_insert; }
    DetailCommandMenu *actionsMenu() const { return m_actions; }
    // The tag picker over the shown task's tags: ticking adds or removes one, the typed name creates one.
    // The editor's tag row asked for the picker; `anchor` is in the editor's coordinates.
    void showTagPicker(const QRectF &anchor);
    NoteTagPicker *tagPicker() const { return m_tagPicker; }
    // The date button's popover (due, start and reminder) and the priority button's, for the
    // shown task; one of each at a time.
    void showDatePicker();
    void showPriorityPicker();
    DuePickerPopover *datePicker() const { return m_datePicker; }
    TaskCapturePriorityPicker *priorityPicker() const { return m_priorityPicker; }
    static QString priorityName(TaskPriority priority);
    NoteTagPicker::Input tagPickerInput(const QString &taskID) const;
    // The tag names the picker offers, in the order the page keeps them (its sidebar's); without
    // one, every tag the page knows by name.
    void setAvailableTags(std::function<QStringList()> tags) { m_availableTags = std::move(tags); }
    TaskNotesEditor *notesEditor() const { return m_notes; }
    // "Retitle" beside a selection in the title: the title as it stands is sent, the field gives
    // up the focus, and the AI menu makes a title from the notes.
    TitleRetitleSelection *retitle() const { return m_retitle; }
    void retitleFromSelection(const QString &text);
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    // The constructor's parts, top to bottom.
    QVBoxLayout *makeScrollingSheet();
    void makeHeader(QVBoxLayout *body);
    void makeWritingDetail();
    void makeTitleBlock(QVBoxLayout *body);
    void makeNotesSection(QVBoxLayout *body);
    void makeContextFooter(QVBoxLayout *notesSection);
    // The empty state over the whole pane, the content in its column.
    // `matchSurface`: the editor takes the fill behind it again (a full paint of the pane's fill).
    void placeColumn(bool matchSurface = true);
    // The header row, title size and trailing buttons of the form and the scheduling offered.
    void applyForm();
    // Every ink and icon of the pane drawn again for the appearance of the moment.
    void recolour();
    void matchEditorSurface();
    void fitInsertTitle();
    // The content fill over the whole pane, as the pane paints it.
    QImage paneFill() const;
    // Keeps the content at least as tall as its wrapped texts need, so the column scrolls.
    void fitContentHeight();
    // Runs the content's pending layout passes at once.
    void settleContent();
    void applyRecurrence(const std::optional<QString> &rule);
    void commitTitle();
    void refreshRetitle(const TaskOut &task);
    void commitNotes();
    void saveNotes(const QString &taskID, const QString &text);
    void removeTag(const QString &taskID, const QString &tag);
    void refreshNotesField(const TaskOut &task);
    // Stores the tags (normal form, each once, sorted) when they differ from the task's.
    void setTaskTags(const QString &taskID, QStringList tags);

    TaskPanelModel *m_model = nullptr;
    Form m_form;
    bool m_selectionRowsOnly = false;
    std::optional<QString> m_taskID;
    bool m_rendering = false;
    QuietStateView *m_placeholder = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The scrolled sheet's layout: its margins are the column's paddings.
    QHBoxLayout *m_sheet = nullptr;
    bool m_fitQueued = false;
    // The picture behind the notes editor last handed to it; none over a flat fill.
    QImage m_editorSurface;
    // What the pane's fill behind the editor was last taken for: while it holds, the fill is not
    // painted again.
    struct SurfaceLook {
        Appearance appearance;
        std::optional<AppColorIdentity> identity;
        FrostedAppearance::Selection frosted;
        AppPrimaryColor::Choice accent = AppPrimaryColor::Choice::blue;
        std::optional<QRectF> frame;
        QSize size;
        qreal ratio = 1;
        QRect area;
        friend bool operator==(const SurfaceLook &, const SurfaceLook &) = default;
    };
    std::optional<SurfaceLook> m_matchedLook;
    int m_reportedLeastWidth = 0;
    QWidget *m_body = nullptr;
    QWidget *m_header = nullptr;
    SessionScrollMarker *m_scrollMarker = nullptr;
    DetailActionButton *m_scheduleButton = nullptr;
    std::function<void(const QString &)> m_onSchedule;
    std::function<bool()> m_canSchedule;
    std::function<QStringList()> m_availableTags;
    TaskTitleField *m_title = nullptr;
    TitleRetitleSelection *m_retitle = nullptr;
    // The title as the field last showed it; the field commits only a change from it.
    QString m_shownTitle;
    TaskCheckbox *m_done = nullptr;
    InlineIconButton *m_due = nullptr;
    QLabel *m_summary = nullptr;
    InlineIconButton *m_priority = nullptr;
    QPointer<DuePickerPopover> m_datePicker;
    QPointer<TaskCapturePriorityPicker> m_priorityPicker;
    DetailCommandMenu *m_actions = nullptr;
    AIActionsButton *m_ai = nullptr;
    std::shared_ptr<TaskWriting::Detail> m_writing;
    QPointer<NoteTagPicker> m_tagPicker;
    QPointer<QWidget> m_templateSheet;
    TaskNotesEditor *m_notes = nullptr;
    // Raised when the notes must be loaded afresh (another task, a rewrite).
    qint64 m_detailsRevision = 0;
    qint64 m_detailsFocusRequest = 0;
    // The page's request last seen (its count when the pane was made, at first).
    qint64 m_bodyFocusRequest = 0;
    std::optional<EditorInsert> m_editorInsert;
    std::optional<EditorCommand> m_editorCommand;
    DetailCommandMenu *m_insert = nullptr;
    int m_insertTitledWidth = 0;
    ImageDropProxy *m_editorDrop = nullptr;
    QWidget *m_contextFooter = nullptr;
    QFrame *m_footerRule = nullptr;
    QAbstractButton *m_meetingLink = nullptr;
    QAbstractButton *m_noteLink = nullptr;
    QPointer<calendar::CalendarTaskReservations> m_schedule;
    QVBoxLayout *m_scheduleSlot = nullptr;
};

} // namespace ostrel
