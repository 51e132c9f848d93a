#include "Ostrel/Meetings/MeetingNotesPane.h"

#include "Ostrel/Capture/PipelineChecklist.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

QString notesPaneText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// The in-progress banner of a meeting whose notes are being written again: the accent, faint,
// in a rounded card with an outline of the same colour.
class UpdatingBanner : public QWidget {
public:
    explicit UpdatingBanner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("meetings.detail.updating"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Spacing::large, Spacing::medium, Spacing::large, Spacing::medium);
        row->setSpacing(Spacing::medium);
        row->addWidget(new DelayedProgressView(std::chrono::milliseconds(0), true, this));
        auto *text = new QLabel(Strings::TextLookup::localizedText("Updating…"), this);
        text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        row->addWidget(text);
        row->addStretch(1);
        connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor accent = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = accent;
        fill.setAlphaF(0.08);
        accent.setAlphaF(0.3);
        p.setPen(QPen(accent, 1));
        p.setBrush(fill);
        p.drawRoundedRect(card, 10, 10);
    }
};

} // namespace

MeetingNotesPane::MeetingNotesPane(MeetingDetailModel &detail, Services services, QWidget *parent)
    : QWidget(parent), m_detail(&detail), m_services(std::move(services))
{
    auto *notes = this;
    auto *nv = new QVBoxLayout(this);
    nv->setContentsMargins(Spacing::flush);
    // The stages of a meeting still being processed head the notes they will write: the
    // transcript pane does not move under the reader when they go.
    m_checklistHost = new QWidget(notes);
    m_checklistHost->setObjectName(QStringLiteral("meetings.detail.processing"));
    (new QVBoxLayout(m_checklistHost))->setContentsMargins(Spacing::flush);
    m_checklistHost->hide();
    nv->addWidget(m_checklistHost);
    // Notes written before, being written again: they stay readable under a banner.
    m_updating = new UpdatingBanner(notes);
    m_updating->hide();
    nv->addWidget(m_updating);
    m_summary = new QPlainTextEdit(notes);
    m_summary->setObjectName(QStringLiteral("meetings.detail.summary"));
    nv->addWidget(m_summary, 2);
    m_personalHeading = new QLabel(notesPaneText("My notes"), notes);
    m_personalHeading->setObjectName(QStringLiteral("meeting.source.personal_note"));
    m_personalHeading->setFont(Typography::font(16, QFont::DemiBold));
    nv->addWidget(m_personalHeading);
    m_personal = new QPlainTextEdit(notes);
    m_personal->setObjectName(QStringLiteral("meetings.detail.personalNotes"));
    m_personal->setPlaceholderText(notesPaneText("Write notes here"));
    nv->addWidget(m_personal, 1);
    for (QPlainTextEdit *editor : {m_summary, m_personal}) {
        connect(editor, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_rendering)
                m_notesDelay.start();
        });
        // A selected passage can be explained from the meeting.
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint &at) {
            std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
            const QString passage = editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            if (m_services.openContext && m_detail->selection() && !passage.trimmed().isEmpty()) {
                menu->addSeparator();
                menu->addAction(notesPaneText("More context"), this,
                                [this, passage, origin = editor->mapToGlobal(at)] { m_services.openContext(passage, origin); });
            }
            menu->exec(editor->mapToGlobal(at));
        });
    }
    MeetingTasksCard::Actions cardActions;
    cardActions.onToggle = [this](const TaskOut &task) { m_detail->toggleTask(task.id); };
    cardActions.onOpen = [this](const TaskOut &task) { openTask(task.id); };
    cardActions.onShowTasks = [this] { showTasks(); };
    cardActions.onReorder = [this](const QStringList &ids) { m_detail->reorderTasks(ids); };
    cardActions.onPatch = [this](const TaskOut &task, const OpFields &fields) { m_detail->patchTask(task.id, fields); };
    cardActions.onDelete = [this](const TaskOut &task) { m_detail->deleteTask(task.id); };
    cardActions.focusEntry = [this] { m_newTask->setFocus(Qt::OtherFocusReason); };
    cardActions.now = m_services.now;
    m_tasksCard = new MeetingTasksCard(std::move(cardActions), notes);
    nv->addSpacing(Spacing::xxxLarge);
    nv->addWidget(m_tasksCard);
    // The task pages' quick-add box, with its due and priority pickers; the title goes as typed.
    m_entry = new TaskInlineCapture(nullptr, notes);
    m_entry->setObjectName(QStringLiteral("meetings.detail.entry"));
    m_entry->setContextID(QStringLiteral("meeting-action-items"));
    m_newTask = m_entry->field();
    m_newTask->setObjectName(QStringLiteral("meetings.detail.newTask"));
    connect(m_entry, &TaskInlineCapture::submitted, this, &MeetingNotesPane::submitNewTask);
    connect(m_entry, &TaskInlineCapture::dueSet, this, [this](std::optional<Date> due) {
        m_newDue = due;
        renderEntry();
    });
    connect(m_entry, &TaskInlineCapture::prioritySet, this, [this](std::int64_t level) {
        m_newPriority = level;
        renderEntry();
    });
    renderEntry();
    m_addError = new QLabel(notesPaneText("Couldn't add the task. Try again."), notes);
    m_addError->setObjectName(QStringLiteral("meetings.detail.addError"));
    m_addError->hide();
    // Both belong to the card: the entry row closes its stack.
    m_tasksCard->setEntry(m_entry, m_addError);
    // What links to the meeting, last under its summary and action items.
    m_backlinks = BacklinksSection::make(NotificationCenter::defaultCenter(), notes);
    m_backlinks->setObjectName(QStringLiteral("meetings.detail.backlinks"));
    // The column's spacing also stands above the card: the two make its padding.
    nv->addSpacing(std::max(0, BacklinksSection::kTopPadding - nv->spacing()));
    nv->addWidget(m_backlinks);
    nv->addStretch(1);
    m_notesDelay.setSingleShot(true);
    m_notesDelay.setInterval(600);
    connect(&m_notesDelay, &QTimer::timeout, this, &MeetingNotesPane::flush);
}

MeetingNotesPane::~MeetingNotesPane()
{
    // The rich editors' last commits reach a whole pane.
    delete m_richSummary;
    delete m_richPersonal;
}

void MeetingNotesPane::flush()
{
    m_notesDelay.stop();
    // The rich editors hand in their text by document themselves; the plain fields are stale then.
    if (m_richSummary) {
        m_richSummary->flush();
        m_richPersonal->flush();
        return;
    }
    const auto &content = m_detail->content();
    if (!content || !m_shownContentID || content->id != *m_shownContentID)
        return;
    if (!m_summary->isReadOnly() && m_summary->toPlainText() != content->notes)
        m_detail->saveNotes(m_summary->toPlainText());
    if (m_personal->toPlainText() != content->personalNotes)
        m_detail->savePersonalNotes(m_personal->toPlainText());
}

bool MeetingNotesPane::isFresh(const QString &meetingID) const
{
    return m_shownContentID != meetingID || m_shownRevision != m_detail->notesRevision();
}

void MeetingNotesPane::setContent(const MeetingContent &shown, const std::optional<MeetingOut> &meeting, bool fresh)
{
    const std::optional<MeetingContent> content = shown;
    const MeetingDetailModel &d = *m_detail;
    m_rendering = true;
    if (m_richSummary) {
        renderRichEditors(*content, MeetingDetailModel::hasSummary(*content, meeting));
        m_shownContentID = content->id;
        m_shownRevision = d.notesRevision();
    } else if (fresh) {
        const bool summary = MeetingDetailModel::hasSummary(*content, meeting);
        m_summary->setVisible(summary);
        m_summary->setReadOnly(!summary);
        if (m_summary->toPlainText() != content->notes)
            m_summary->setPlainText(content->notes);
        if (m_personal->toPlainText() != content->personalNotes)
            m_personal->setPlainText(content->personalNotes);
        m_shownContentID = content->id;
        m_shownRevision = d.notesRevision();
    }
    if (m_tasksMeeting != content->id) {
        m_tasksMeeting = content->id;
        m_tasksCard->resetState();
        // An add of the meeting before is not heard back: the entry row starts afresh.
        m_adding = false;
        m_entry->setEnabled(true);
        m_addError->hide();
    } else if (m_adding && m_addingOpened != m_detail->opened()) {
        // The same meeting opened again after another one, before that one was drawn: its add is
        // not heard back either.
        m_adding = false;
        m_entry->setEnabled(true);
    }
    renderTasks();
    m_rendering = false;
}

void MeetingNotesPane::renderTasks()
{
    std::optional<QString> notes;
    if (const auto &content = m_detail->content())
        notes = content->notes;
    m_tasksCard->setTasks(m_detail->meetingTasks(), notes);
}

void MeetingNotesPane::renderEntry()
{
    TaskInlineCapture::Content content;
    content.dueAt = m_newDue;
    const Date now = m_services.now ? m_services.now() : Date::now();
    if (m_newDue) {
        const QString label = taskDateLabel(*m_newDue, !isDateOnlyDue(*m_newDue), now);
        content.dueText = label;
        content.dueLabel = QStringLiteral("Due ") + label;
    } else {
        content.dueText = content.dueLabel = Strings::Tasks::dueDate();
    }
    content.priority = m_newPriority;
    const QString priority = ostrel::title(taskPriority(m_newPriority).value_or(TaskPriority::none));
    content.priorityText = m_newPriority == 0 ? Strings::IOS::priority() : priority;
    content.priorityLabel = QStringLiteral("Priority: ") + priority;
    content.inputHelp = Strings::App::newTaskCommandN();
    m_entry->setContent(content);
}

void MeetingNotesPane::submitNewTask()
{
    if (m_newTask->text().trimmed().isEmpty() || m_adding)
        return;
    m_addError->hide();
    // Set before the send: a reply may come back at once.
    m_adding = true;
    m_addingOpened = m_detail->opened();
    m_entry->setEnabled(false);
    const QPointer<MeetingNotesPane> self(this);
    const bool sent = m_detail->addTask(m_newTask->text(), m_newDue, m_newPriority, [self](bool ok) {
        if (!self)
            return;
        self->m_adding = false;
        self->m_entry->setEnabled(true);
        // A failed add keeps the typed title, date and priority for another try.
        if (ok) {
            self->m_newTask->clear();
            self->m_newDue.reset();
            self->m_newPriority = 0;
            self->renderEntry();
            self->m_newTask->setFocus();
        } else {
            self->m_addError->show();
        }
    });
    if (!sent) {
        m_adding = false;
        m_entry->setEnabled(true);
    }
}

void MeetingNotesPane::openTask(const QString &taskID)
{
    const auto &tasks = m_detail->meetingTasks();
    const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (it == tasks.end())
        return;
    const TaskOut task = *it;
    // Not inside the list's own signal: the section switch makes pages.
    QTimer::singleShot(0, this, [this, task] {
        if (m_services.revealTask)
            m_services.revealTask(task);
    });
}

void MeetingNotesPane::showTasks()
{
    // The first open top-level item and its subtasks first; else the first finished one.
    const TaskTree tree(m_detail->meetingTasks());
    std::vector<VisibleRow> rows = tree.visibleRows(tree.openTopLevelTasks(), {}, false);
    if (rows.empty())
        rows = tree.visibleRows(tree.completedRoots(), {}, false);
    if (!rows.empty())
        openTask(rows.front().id());
}

void MeetingNotesPane::ensureRichEditors(QWidget *dropTarget, QScrollArea *document)
{
    if (m_richTried || !m_services.notesEditor)
        return;
    m_richTried = true;
    QWidget *notes = this;
    auto *column = qobject_cast<QVBoxLayout *>(notes->layout());
    m_richSummary = m_services.notesEditor(notes);
    m_richPersonal = m_richSummary ? m_services.notesEditor(notes) : nullptr;
    if (!m_richPersonal || !column) {
        delete m_richSummary;
        delete m_richPersonal;
        m_richSummary = m_richPersonal = nullptr;
        return;
    }
    m_richSummary->setObjectName(QStringLiteral("meetings.detail.summary.editor"));
    m_richPersonal->setObjectName(QStringLiteral("meetings.detail.personalNotes.editor"));
    // As tall as their text: the document around them scrolls.
    column->insertWidget(column->indexOf(m_summary) + 1, m_richSummary);
    column->insertWidget(column->indexOf(m_personal) + 1, m_richPersonal);
    m_summary->hide();
    m_personal->hide();
    // Made late, they would come last in Tab order, after the action items drawn below them.
    keepWholeTabPlace(m_richSummary, m_summary);
    keepWholeTabPlace(m_richPersonal, m_personal);
    // What is dropped on the detail column goes into the summary, never the personal notes.
    m_richSummary->takeDropsOn(dropTarget);
    // Typing at the foot of either keeps the caret in view of the meeting's document.
    m_richSummary->keepCaretIn(document);
    m_richPersonal->keepCaretIn(document);
    // The empty part of the pane, under the action items too, leads to the person's own notes.
    m_richPersonal->takePressesOn(this);
    if (document && document->widget())
        m_richPersonal->takePressesOn(document->widget());
}

void MeetingNotesPane::renderRichEditors(const MeetingContent &content, bool summary)
{
    // The person's notes stand apart from a summary above them.
    m_personalHeading->setContentsMargins(0, summary ? Spacing::xxxLarge : 0, 0, 0);
    m_summary->hide();
    m_personal->hide();
    m_richSummary->setVisible(summary);
    const QPointer<MeetingDetailModel> detail(m_detail);
    const QPointer<MeetingNotesPane> self(this);
    MeetingNotesEditor::Inputs notes;
    notes.markdown = content.notes;
    notes.documentID = content.id;
    notes.placeholder = notesPaneText("Edit meeting notes…");
    notes.accessibleName = Strings::Meeting::notes();
    notes.contentVersion = m_detail->notesRevision();
    notes.saveKind = server::SaveKind::meetingNotes;
    // Commits may come after the page is gone (the editor's last flush): nothing is kept then
    // but what the editor's own save already holds.
    notes.onCommit = [detail, self](QString id, QString markdown) {
        // The save may draw the editors again and replace this function: only locals after it.
        const QPointer<MeetingNotesPane> pane = self;
        if (detail)
            detail->saveDocumentFor(server::SaveKind::meetingNotes, id, markdown);
        if (pane && pane->m_services.summaryChanged)
            pane->m_services.summaryChanged(id, markdown);
    };
    if (m_services.openContext && content.transcript)
        notes.onMeetingContext = [self](QString passage, QPoint at) {
            if (self && !passage.trimmed().isEmpty())
                self->m_services.openContext(passage, at);
        };
    MeetingNotesEditor::Inputs mine = notes;
    mine.markdown = content.personalNotes;
    mine.placeholder = notesPaneText("Add your notes…");
    mine.accessibleName = Strings::App::myNotes();
    mine.saveKind = server::SaveKind::meetingPersonalNotes;
    mine.onCommit = [detail](QString id, QString markdown) {
        if (detail)
            detail->saveDocumentFor(server::SaveKind::meetingPersonalNotes, id, markdown);
    };
    mine.onMeetingContext = {};
    // An inserted block goes to the summary when there is one, else to the person's notes.
    if (m_editorCommand) {
        MeetingNotesEditor::Inputs &target = summary ? notes : mine;
        target.commandID = m_editorCommand->first;
        target.commandName = m_editorCommand->second;
    }
    m_richSummary->setInputs(notes);
    m_richPersonal->setInputs(mine);
}

void MeetingNotesPane::renderChecklist(const MeetingContent &content, const std::optional<MeetingOut> &meeting)
{
    const bool inProgress = meeting && MeetingsSelectionActions::inProgress(*meeting);
    const bool summary = MeetingDetailModel::hasSummary(content, meeting);
    m_updating->setVisible(inProgress && summary);
    // Without notes yet, the stages say how far their writing is.
    const bool processing = inProgress && !summary;
    if (processing) {
        std::vector<capture::PipelineSteps::Row> rows = capture::PipelineSteps::rows(meeting->status.rawValue(), meeting->stages);
        const bool transcriptReady = !content.transcript.value_or(QString()).trimmed().isEmpty();
        // Updated in place: a running row keeps its spinner turning.
        if (!m_checklist) {
            m_checklist = new capture::PipelineChecklist(std::move(rows), transcriptReady, m_checklistHost);
            m_checklistHost->layout()->addWidget(m_checklist);
        } else {
            m_checklist->setRows(std::move(rows), transcriptReady);
        }
    }
    m_checklistHost->setVisible(processing);
}

void MeetingNotesPane::insertBlock(const QString &block)
{
    m_editorCommand = std::make_pair(QUuid::createUuid(), block);
}

void MeetingNotesPane::forgetShown()
{
    m_shownContentID.reset();
}

} // namespace ostrel

#include "moc_MeetingNotesPane.cpp"
