#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Editor/ImageDropProxy.h"
#include "Ostrel/Editor/WritingUndoGuard.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Writing/TemplateGenerateSheet.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/CalendarBoard/Tasks/MarkdownDetailField.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/TitleRetitle.h"
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"
#include "OstrelKit/Models/TaskPatch.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/QuickAddParser.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "OstrelKit/Tasks/TaskDueRules.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtGui/QTextLayout>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <functional>

namespace ostrel {

namespace {

QCoro::Task<> flushTypedNotes(QPointer<TaskNotesEditor> notes)
{
    if (notes && notes->editing()) {
        co_await notes->flush();
        co_return;
    }
    // Another editor may hold the focus; its typing is handed over the same way.
    const std::function<QCoro::Task<>()> focused = AccountScopeProbe::live().flushEditor;
    co_await focused();
}

} // namespace

const std::vector<std::pair<QString, QString>> &TaskDetailPane::recurrencePresets()
{
    static const std::vector<std::pair<QString, QString>> presets = {
        {Strings::Tasks::daily(), QStringLiteral("FREQ=DAILY")},
        {Strings::Tasks::weekly(), QStringLiteral("FREQ=WEEKLY")},
        {Strings::Tasks::every2Weeks(), QStringLiteral("FREQ=WEEKLY;INTERVAL=2")},
        {Strings::Tasks::monthly(), QStringLiteral("FREQ=MONTHLY")},
    };
    return presets;
}

std::optional<QString> TaskDetailPane::repeatBlocker(const TaskOut &task, const std::vector<TaskListOut> &lists)
{
    if (task.parentID)
        return Strings::App::subtasksDontRepeatRepeatThe();
    const auto list = std::find_if(lists.begin(), lists.end(), [&](const TaskListOut &l) { return l.id == task.listID; });
    if (list != lists.end() && list->systemKey == QStringLiteral("from_meetings"))
        return Strings::App::moveThisTaskToAnother();
    return std::nullopt;
}

void TaskDetailPane::applyRecurrence(const std::optional<QString> &rule)
{
    const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt;
    // Asked again at the choice: a rule can always be removed, never set where it may not be.
    if (!task || (rule && repeatBlocker(*task, m_model->reads().lists())))
        return;
    m_model->commands().patchTaskFields(*m_taskID, TaskPatch::recurrence(rule));
}

std::vector<Command> TaskDetailPane::insertCommands()
{
    std::vector<Command> commands;
    for (const EditorBlockTool &tool : editorBlockTools()) {
        Command block;
        block.title = tool.title;
        block.id = tool.raw;
        block.icon = tool.icon;
        block.action = [self = QPointer<TaskDetailPane>(this), raw = tool.raw] {
            if (self)
                self->insertBlock(raw);
        };
        commands.push_back(std::move(block));
    }
    commands.push_back(Command::separatorLine());
    Command generate;
    generate.title = generate.id = Strings::Notes::generateATemplate() + QChar(0x2026);
    generate.icon = QStringLiteral("sparkles");
    generate.action = [self = QPointer<TaskDetailPane>(this)] {
        if (self)
            self->handleEditorAction(QStringLiteral("template"));
    };
    commands.push_back(std::move(generate));
    return commands;
}

std::vector<Command> TaskDetailPane::taskActionsCommands()
{
    const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt;
    if (!task)
        return {};
    const std::optional<QString> blocker = repeatBlocker(*task, m_model->reads().lists());
    const QPointer<TaskDetailPane> self(this);
    std::vector<Command> repeat;
    if (task->recurrence) {
        Command current;
        current.title = QuickAddParser::describe(*task->recurrence);
        current.id = QStringLiteral("current");
        current.enabled = false;
        current.checked = true;
        repeat.push_back(std::move(current));
        repeat.push_back(Command::separatorLine());
    }
    for (const auto &[title, rule] : recurrencePresets()) {
        Command preset;
        preset.title = title;
        preset.id = rule;
        preset.enabled = !blocker;
        preset.action = [self, rule = rule] {
            if (self)
                self->applyRecurrence(rule);
        };
        repeat.push_back(std::move(preset));
    }
    if (task->recurrence) {
        repeat.push_back(Command::separatorLine());
        Command remove;
        remove.title = remove.id = Strings::Tasks::removeRepeat();
        remove.icon = QStringLiteral("xmark");
        remove.action = [self] {
            if (self)
                self->applyRecurrence(std::nullopt);
        };
        repeat.push_back(std::move(remove));
    }
    std::vector<Command> commands;
    Command repeatTask;
    repeatTask.title = repeatTask.id = Strings::App::repeatTask();
    repeatTask.icon = QStringLiteral("repeat");
    repeatTask.help = blocker;
    // A rule can still be removed where a task may not repeat.
    repeatTask.enabled = !blocker || task->recurrence;
    repeatTask.children = std::move(repeat);
    commands.push_back(std::move(repeatTask));
    commands.push_back(Command::separatorLine());
    Command remove;
    remove.title = remove.id = Strings::App::deleteText();
    remove.icon = QStringLiteral("trash");
    remove.action = [self, taskID = task->id] {
        if (!self)
            return;
        if (const std::optional<TaskOut> shown = self->m_model->commands().loadedTask(taskID))
            self->m_model->commands().deleteTasks({*shown});
    };
    commands.push_back(std::move(remove));
    return commands;
}

TaskDetailPane::TaskDetailPane(TaskPanelModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_bodyFocusRequest(model->taskDetailsFocusRequest())
{
    setObjectName(QStringLiteral("tasks.detail"));
    WindowRegions::mark(this, WindowRegions::Region::detail);
    // No layout of the pane's own: the column's place depends on the pane's width.
    m_placeholder = new QuietStateView(Strings::App::chooseATask(), QStringLiteral("checklist"), QuietStateView::Placement::detail,
                                       false, this);
    m_placeholder->setObjectName(QStringLiteral("tasks.detail.empty"));
    QVBoxLayout *body = makeScrollingSheet();
    makeHeader(body);
    makeTitleBlock(body);
    makeNotesSection(body);

    connect(m_title, &TaskTitleField::editingFinished, this, &TaskDetailPane::commitTitle);
    // A blank title offers no retitle, as typed.
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        if (const std::optional<TaskOut> task = m_taskID && !m_rendering ? m_model->commands().loadedTask(*m_taskID) : std::nullopt)
            refreshRetitle(*task);
    });
    // Return ends the title and goes on to the notes.
    connect(m_title, &TaskTitleField::returnPressed, this, [this] {
        commitTitle();
        focusNotes();
    });
    // Inks are resolved when set: a switch of the appearance on screen sets them again.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        recolour();
        update();
    });
    render();
}

// The column scrolls: a long title or a short window never squeezes what it holds. Answers
// the content's layout.
QVBoxLayout *TaskDetailPane::makeScrollingSheet()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("tasks.detail.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pane's own fill shows through the scroll view.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    auto *sheet = new QWidget;
    m_sheet = new QHBoxLayout(sheet);
    m_scroll->setWidget(sheet);
    // Set after: the scroll view makes its sheet opaque.
    sheet->setAutoFillBackground(false);
    m_body = new QWidget(sheet);
    m_body->setObjectName(QStringLiteral("tasks.detail.content"));
    m_sheet->addWidget(m_body);
    m_body->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { matchEditorSurface(); });
    m_scrollMarker = new SessionScrollMarker(m_scroll, SessionScrollMemory::shared());
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(kSectionSpacing);
    return body;
}

void TaskDetailPane::makeHeader(QVBoxLayout *body)
{
    // The header row is one widget: the planning form leaves it out whole, spacing and all.
    m_header = new QWidget(m_body);
    m_header->setObjectName(QStringLiteral("tasks.detail.header"));
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->setAlignment(Qt::AlignVCenter);
    header->addStretch(1);
    AIActionsModel::Services ai = AIActionsModel::Services::live();
    // Notes typed and not yet reported reach the task before an AI result is checked against it,
    // under the outbox generation the result was accepted in.
    ai.flushEditor = [pane = QPointer<TaskDetailPane>(this)]() -> QCoro::Task<> {
        const QPointer<TaskNotesEditor> notes = pane ? QPointer<TaskNotesEditor>(pane->m_notes) : QPointer<TaskNotesEditor>();
        std::function<QCoro::Task<>()> flush = [notes] { return flushTypedNotes(notes); };
        if (!pane || !pane->m_writing)
            return flush();
        std::shared_ptr<TaskWriting::Detail> detail = pane->m_writing;
        return TaskWriting::flushBeforeChange(detail, flush);
    };
    m_ai = new AIActionsButton(std::move(ai), m_header);
    m_ai->setObjectName(QStringLiteral("tasks.detail.ai"));
    m_ai->setShowsBusyFace(false);
    header->addWidget(m_ai);
    makeWritingDetail();
    // The insert menu drives the notes editor: a block tool, or a template written for the task.
    m_insert = new DetailCommandMenu(QStringLiteral("plus"), Strings::Notes::insert(), m_header);
    m_insert->setObjectName(QStringLiteral("tasks.detail.insert"));
    m_insert->setTone(ActionTone::neutral);
    m_insert->setStyle(HeaderActionStyle::subtleSolid);
    m_insert->setCommands(insertCommands());
    header->insertWidget(header->indexOf(m_ai), m_insert);
    m_actions = new DetailCommandMenu(QStringLiteral("ellipsis"), Strings::App::taskActions(), m_header);
    m_actions->setObjectName(QStringLiteral("tasks.detail.actions"));
    m_actions->setTone(ActionTone::neutral);
    m_actions->setStyle(HeaderActionStyle::subtleSolid);
    header->addWidget(m_actions);
    // The keyboard goes along the row as it is drawn; the insert menu, made after the writing
    // tools, would come after them.
    QWidget::setTabOrder(m_insert, m_ai->menu());
    QWidget::setTabOrder(m_ai->menu(), m_actions);
    body->addWidget(m_header);
    // The row may narrow past the titled "Insert": it then shows its symbol only.
    m_insert->setMinimumWidth(m_insert->sizeHint().width());
    m_insert->setTitle(Strings::Notes::insert());
    m_insertTitledWidth = m_insert->sizeHint().width();
    m_header->installEventFilter(this);
}

void TaskDetailPane::fitInsertTitle()
{
    auto *row = qobject_cast<QHBoxLayout *>(m_header->layout());
    if (!row)
        return;
    // The first of the two rows that fits: every other button at its hint, the titled insert.
    int needed = m_insertTitledWidth;
    int buttons = 1;
    for (QWidget *w : {static_cast<QWidget *>(m_ai), static_cast<QWidget *>(m_actions)}) {
        if (!w->isHidden()) {
            needed += w->sizeHint().width();
            ++buttons;
        }
    }
    needed += (buttons - 1) * row->spacing();
    const QString title = needed <= m_header->contentsRect().width() ? Strings::Notes::insert() : QString();
    if (m_insert->title() != title)
        m_insert->setTitle(title);
}

// What the writing actions read from and write to the shown task.
void TaskDetailPane::makeWritingDetail()
{
    m_writing = std::make_shared<TaskWriting::Detail>();
    QPointer<TaskDetailPane> self(this);
    TaskWriting::Detail &w = *m_writing;
    w.shownTaskID = [self] { return self ? self->m_taskID : std::nullopt; };
    w.titleField = [self] { return self ? self->m_title->text() : QString(); };
    w.setTitleField = [self](const QString &title) {
        if (!self)
            return;
        self->m_title->setText(title);
        self->m_shownTitle = title;
    };
    w.notes = [self] {
        if (!self || !self->m_taskID)
            return QString();
        const std::optional<TaskOut> task = self->m_model->commands().loadedTask(*self->m_taskID);
        return task ? task->detailMD.toString() : QString();
    };
    w.creating = [self] { return self && self->m_taskID && self->m_model->creatingTaskID() == self->m_taskID; };
    w.patch = [self](const QString &taskID, const QMap<QString, QString> &fields, const QMap<QString, QString> &expected) {
        if (!self)
            throw WritingChangeError(WritingChangeError::Kind::unavailable);
        self->m_model->applyWritingPatch(taskID, fields, expected);
    };
    w.notesRewritten = [self] {
        if (!self || !self->m_taskID)
            return;
        ++self->m_detailsRevision;
        if (const std::optional<TaskOut> task = self->m_model->commands().loadedTask(*self->m_taskID))
            self->refreshNotesField(*task);
    };
    w.transform = [](QString action, QString text) -> QCoro::Task<QString> {
        co_return co_await serviceAITransform(action, text, std::nullopt);
    };
    w.elaborate = [](QString taskID) -> QCoro::Task<QString> {
        const ServerClient client;
        co_return co_await client.elaborateTask(taskID);
    };
    w.probe = AccountScopeProbe::live();
}

void TaskDetailPane::makeTitleBlock(QVBoxLayout *body)
{
    m_title = new TaskTitleField(m_body);
    m_title->setObjectName(QStringLiteral("tasks.detail.title"));
    m_title->setPlaceholderText(Strings::Tasks::taskTitle());
    m_title->setAccessibleName(Strings::Tasks::taskTitle());
    QFont font = m_title->font();
    font.setPixelSize(kTitlePixelSize);
    font.setWeight(QFont::Medium);
    m_title->setFont(font);
    m_retitle = new TitleRetitleSelection(m_title);
    m_summary = new QLabel(m_body);
    m_summary->setObjectName(QStringLiteral("ostrel.task.schedule.summary"));
    m_summary->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)));
    m_summary->setWordWrap(true);
    // The title row and, under it behind the checkbox, the schedule line.
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(kTitleBlockSpacing);
    auto *summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(kNotesIndent, 0, 0, 0);
    summaryRow->addWidget(m_summary, 1);
    titleBlock->addLayout(summaryRow);
    body->addLayout(titleBlock);
    AppDetailHeader::publish(this, titleBlock);

    // The date and priority buttons beside the title, each opening its popover.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // The completion box before the title, level with its first line.
    m_done = new TaskCheckbox(20, m_body);
    m_done->setObjectName(QStringLiteral("tasks.detail.done"));
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt)
            m_model->commands().completeTask(task->id, !task->done);
    });
    auto *doneColumn = new QVBoxLayout;
    doneColumn->setContentsMargins(0, 5, 0, 0);
    doneColumn->addWidget(m_done);
    doneColumn->addStretch(1);
    titleRow->addLayout(doneColumn);
    titleRow->addWidget(m_title, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 3, 0, 0);
    buttons->setSpacing(6);
    // A 16-point icon with 4 around it, in the inline action style.
    const auto makeScheduleButton = [this](const QString &name) {
        auto *button = new InlineIconButton(16, 4, m_body);
        button->setObjectName(name);
        return button;
    };
    m_due = makeScheduleButton(QStringLiteral("ostrel.task.date.button"));
    m_due->setAccessibleName(Strings::Tasks::dueDate());
    connect(m_due, &QAbstractButton::clicked, this, &TaskDetailPane::showDatePicker);
    buttons->addWidget(m_due, 0, Qt::AlignTop);
    m_priority = makeScheduleButton(QStringLiteral("tasks.detail.priority"));
    connect(m_priority, &QAbstractButton::clicked, this, &TaskDetailPane::showPriorityPicker);
    buttons->addWidget(m_priority, 0, Qt::AlignTop);
    m_scheduleButton = new DetailActionButton(QStringLiteral("calendar"), Strings::App::scheduleTask(), m_body);
    m_scheduleButton->setObjectName(QStringLiteral("calendar.task.schedule"));
    m_scheduleButton->setTone(ActionTone::neutral);
    m_scheduleButton->setStyle(HeaderActionStyle::subtleSolid);
    m_scheduleButton->setIconPointSize(13.5);
    m_scheduleButton->setIconOpacity(1);
    m_scheduleButton->setTitleInset(9);
    m_scheduleButton->hide();
    connect(m_scheduleButton, &QAbstractButton::clicked, this, [this] {
        if (m_onSchedule && m_taskID)
            m_onSchedule(*m_taskID);
    });
    titleRow->addWidget(m_scheduleButton, 0, Qt::AlignTop);
    titleRow->addLayout(buttons);
    titleBlock->insertLayout(0, titleRow);
    // The title was made before the box drawn ahead of it: the keys follow the row as drawn.
    QWidget::setTabOrder(m_done, m_title);
    QWidget::setTabOrder(m_title, m_scheduleButton);
    QWidget::setTabOrder(m_scheduleButton, m_due);
    QWidget::setTabOrder(m_due, m_priority);
}

void TaskDetailPane::makeNotesSection(QVBoxLayout *body)
{
    // The page's schedule block and the notes sit behind the checkbox, under the title text.
    m_scheduleSlot = new QVBoxLayout;
    m_scheduleSlot->setContentsMargins(kNotesIndent, 0, 0, 0);
    body->addLayout(m_scheduleSlot);
    auto *notesSection = new QVBoxLayout;
    notesSection->setContentsMargins(kNotesIndent, 0, 0, 0);
    notesSection->setSpacing(kSectionSpacing);
    body->addLayout(notesSection, 1);

    m_editorDrop = new ImageDropProxy(this);
    // Files dropped anywhere on the task's detail go into its notes.
    m_editorDrop->watch(m_body);
    m_notes = TaskNotesEditor::make(m_body);
    notesSection->addWidget(m_notes, 1);
    // The editor shows one colour of its own: the one painted where it sits.
    m_notes->installEventFilter(this);
    makeContextFooter(notesSection);
}

namespace {

// Room around a link's label for its focus ring.
constexpr int kOriginLinkPad = 4;

// A link to a task's source: its symbol, "From …" on at most two lines (the second cut with an
// ellipsis) and a small outward arrow, in the metadata style and the link colour.
class OriginLinkButton : public QAbstractButton {
public:
    explicit OriginLinkButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }
    // The text's lines for a width: wrapped at words, two at most.
    QStringList lines(int width) const
    {
        const QString text = this->text();
        const QFontMetrics metrics(font());
        const int room = std::max(1, width - 2 * kPad - kIcon - 2 * kSpacing - kArrow);
        if (metrics.horizontalAdvance(text) <= room)
            return {text};
        QTextLayout layout(text, font());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(room);
        layout.endLayout();
        const int cut = std::max(1, first.textLength());
        const QString rest = text.mid(cut).trimmed();
        if (rest.isEmpty())
            return {text.left(cut).trimmed()};
        return {text.left(cut).trimmed(), metrics.elidedText(rest, Qt::ElideRight, room)};
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(2 * kPad + kIcon + 2 * kSpacing + kArrow + metrics.horizontalAdvance(text()) + 1, 2 * kPad + metrics.lineSpacing());
    }
    QSize minimumSizeHint() const override
    {
        return QSize(2 * kPad + kIcon + 2 * kSpacing + kArrow + 24, 2 * kPad + QFontMetrics(font()).lineSpacing());
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return 2 * kPad + int(lines(width).size()) * QFontMetrics(font()).lineSpacing(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor ink = SystemColors::color(SystemColor::link, Environment::appearance(this));
        const QFontMetrics metrics(font());
        const QStringList shown = lines(width());
        const int line = metrics.lineSpacing();
        const double dpr = devicePixelRatioF();
        // The focus ring takes the margin, so that it never crosses the text.
        FocusRing::paintIfFocused(painter, this, QRectF(rect()), 4);
        painter.translate(kPad, kPad);
        // The symbols sit on the first line, as the text's first baseline.
        const int iconTop = (line - kIcon) / 2;
        painter.drawPixmap(QRect(0, iconTop, kIcon, kIcon), Icons::pixmap(m_symbol, kIcon, ink, false, dpr));
        painter.setPen(ink);
        painter.setFont(font());
        int textWidth = 0;
        for (int i = 0; i < shown.size(); ++i) {
            painter.drawText(QRect(kIcon + kSpacing, i * line, width() - 2 * kPad, line), Qt::AlignLeft | Qt::AlignVCenter, shown[i]);
            textWidth = std::max(textWidth, metrics.horizontalAdvance(shown[i]));
        }
        const int arrowX = kIcon + kSpacing + textWidth + kSpacing;
        painter.drawPixmap(QRect(arrowX, (line - kArrow) / 2, kArrow, kArrow),
                           Icons::pixmap(QStringLiteral("arrow.up.right"), kArrow, ink, false, dpr));
    }

private:
    static constexpr int kIcon = 11;
    static constexpr int kArrow = 9;
    static constexpr int kSpacing = 6;
    static constexpr int kPad = kOriginLinkPad;
    QString m_symbol;
};

} // namespace

void TaskDetailPane::makeContextFooter(QVBoxLayout *notesSection)
{
    // Where the task came from, under its notes.
    m_contextFooter = new QWidget(m_body);
    m_contextFooter->setObjectName(QStringLiteral("ostrel.task.context.footer"));
    auto *footer = new QVBoxLayout(m_contextFooter);
    footer->setContentsMargins(0, 24, 0, 0);
    // The gaps are between the links' labels; each link's own margin holds its focus ring.
    footer->setSpacing(12 - kOriginLinkPad);
    // A hairline in the separator colour (a plain frame line takes the text colour).
    m_footerRule = new QFrame(m_contextFooter);
    m_footerRule->setObjectName(QStringLiteral("ostrel.task.context.rule"));
    m_footerRule->setFixedHeight(1);
    m_footerRule->setAutoFillBackground(true);
    footer->addWidget(m_footerRule);
    auto *links = new QWidget(m_contextFooter);
    auto *flow = new FlowLayout(links, 12 - 2 * kOriginLinkPad, 8 - 2 * kOriginLinkPad, true);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto makeLink = [&](const QString &name) {
        auto *link = new OriginLinkButton(links);
        link->setObjectName(name);
        flow->addWidget(link);
        return link;
    };
    m_meetingLink = makeLink(QStringLiteral("tasks.detail.origin.meeting"));
    m_noteLink = makeLink(QStringLiteral("tasks.detail.origin.note"));
    // The id is read when clicked: the link always opens the shown task's source.
    connect(m_meetingLink, &QToolButton::clicked, this, [this] {
        if (const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt)
            if (const std::optional<OriginLink> link = meetingLink(*task))
                Q_EMIT openMeetingRequested(link->id);
    });
    connect(m_noteLink, &QToolButton::clicked, this, [this] {
        if (const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt)
            if (const std::optional<OriginLink> link = noteLink(*task))
                Q_EMIT openNoteRequested(link->id);
    });
    footer->addWidget(links);
    notesSection->addWidget(m_contextFooter);
}

void TaskDetailPane::commitTitle()
{
    // Only what was typed here: a title left as it was shown is no edit, though the task may
    // have been renamed elsewhere (in its row) since.
    if (m_rendering || !m_taskID || m_title->text() == m_shownTitle)
        return;
    const std::optional<TaskOut> task = m_model->commands().loadedTask(*m_taskID);
    const QString title = m_title->text().trimmed();
    if (!task || title.isEmpty() || title == task->title)
        return;
    m_model->commands().patchTaskFields(*m_taskID, TaskPatch::title(title));
    // Return and the focus leaving both end the edit: the text as typed is sent once.
    m_shownTitle = m_title->text();
}

void TaskDetailPane::refreshRetitle(const TaskOut &task)
{
    // Withheld for notes with nothing to make a title of, and for the task just made from the
    // quick-add row.
    const bool creating = m_model->creatingTaskID() == task.id;
    m_retitle->update(task.id, m_title->text(), retitleText(task.detailMD.toString(), creating, false),
                      [self = QPointer<TaskDetailPane>(this)](const QString &text) {
                          if (self)
                              self->retitleFromSelection(text);
                      });
}

void TaskDetailPane::retitleFromSelection(const QString &text)
{
    if (!m_taskID)
        return;
    if (m_title->text() != text)
        m_title->setText(text);
    commitTitle();
    // Leaving the field would commit again; what was sent is already the shown title.
    if (m_title->hasFocus())
        m_title->clearFocus();
    handleEditorAction(QStringLiteral("title"));
}

void TaskDetailPane::commitNotes()
{
    // Notes are kept as they are reported; this asks the editor for what it has not reported yet.
    if (m_taskID)
        m_notes->reportNow();
}

void TaskDetailPane::saveNotes(const QString &taskID, const QString &text)
{
    // The save hub writes them to disk and sends them; the page shows them at once.
    m_model->commands().saveTaskNotes(taskID, text);
}

void TaskDetailPane::removeTag(const QString &taskID, const QString &tag)
{
    const std::optional<TaskOut> task = m_model->commands().loadedTask(taskID);
    if (!task)
        return;
    QStringList tags(task->tags.begin(), task->tags.end());
    if (tags.removeAll(tag))
        setTaskTags(taskID, tags);
}

MarkdownDetailField TaskDetailPane::notesField(const TaskOut &task)
{
    MarkdownDetailField field;
    field.markdown = task.detailMD.toString();
    field.documentID = task.id;
    // The drawer's planning form writes its notes in the smaller body text.
    field.compactBody = m_form.planningDetail;
    field.contentVersion = m_detailsRevision;
    field.aiActionIDs = QStringList{QStringLiteral("template")};
    if (const std::optional<QStringList> &offered = m_ai->model().inputs().actionIDs)
        field.aiActionIDs << *offered;
    QPointer<TaskDetailPane> self(this);
    field.onAIAction = [self](QString id) {
        if (self)
            self->handleEditorAction(id);
    };
    field.imageDrop = m_editorDrop;
    // Either the pane's own request or the page's focuses the notes.
    field.focusRequest = m_detailsFocusRequest + m_bodyFocusRequest;
    field.insertRequest = m_editorInsert;
    field.commandRequest = m_editorCommand;
    field.tags = QStringList(task.tags.begin(), task.tags.end());
    field.onEditTags = [self](QRectF anchor) {
        if (self)
            self->showTagPicker(anchor);
    };
    field.onOpenTag = [self](QString tag) {
        if (self)
            self->m_model->showTag(tag);
    };
    const QString taskID = task.id;
    field.onRemoveTag = [self, taskID](QString tag) {
        if (self)
            self->removeTag(taskID, tag);
    };
    field.onSave = [self, taskID](QString text) {
        if (self)
            self->saveNotes(taskID, text);
    };
    // The editor finishes the task it showed before it reports the next one: that text belongs to
    // its own task, by the same rule.
    field.onSaveElsewhere = [self](QString otherID, QString text) {
        if (!self)
            return;
        const std::optional<TaskOut> other = self->m_model->commands().loadedTask(otherID);
        if (!other)
            return;
        if (const std::optional<QString> changed = MarkdownDetailField::changedText(other->detailMD.toString(), text))
            self->saveNotes(otherID, *changed);
    };
    return field;
}

void TaskDetailPane::insertBlock(const QString &raw)
{
    if (!m_taskID)
        return;
    // A fresh id each time: the same tool chosen twice inserts twice.
    m_editorCommand = EditorCommand{QUuid::createUuid(), raw, std::nullopt};
    if (const std::optional<TaskOut> task = m_model->commands().loadedTask(*m_taskID))
        refreshNotesField(*task);
}

void TaskDetailPane::refreshNotesField(const TaskOut &task)
{
    m_notes->setField(notesField(task));
}

namespace {

// The detail's buttons sit at the window's trailing edge: a popover opens under its button with
// their right edges lined up, kept inside the screen.
void popUpUnder(QWidget *popover, QWidget *anchor, const std::function<void(const QPoint &)> &show = {})
{
    popover->adjustSize();
    const QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - popover->width(), anchor->height() + 4));
    if (show) {
        show(at);
    } else {
        popover->move(at);
        popover->show();
    }
    // Shown, the popover knows its frame: that is what must fit.
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        const QRect frame = popover->frameGeometry();
        const int x = std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
        const int y = std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
        if (x != frame.x() || y != frame.y())
            popover->move(x, y);
    }
}

} // namespace

QString TaskDetailPane::priorityName(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::low:
        return Strings::Tasks::low();
    case TaskPriority::medium:
        return Strings::Tasks::medium();
    case TaskPriority::high:
        return Strings::Tasks::high();
    case TaskPriority::none:
        break;
    }
    return Strings::Tasks::none();
}

void TaskDetailPane::showDatePicker()
{
    const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt;
    // One at a time; a closed one waiting for its deletion does not count. A press on the button
    // while it shows closes it there.
    if (m_datePicker && m_datePicker->isVisible()) {
        m_datePicker->close();
        return;
    }
    if (!task)
        return;
    // The choices go to the task the popover was opened for.
    const QString taskID = task->id;
    QPointer<TaskPanelModel> model(m_model);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [model, taskID](Date due) {
        if (model)
            model->commands().patchTaskFields(taskID, TaskPatch::due(due));
    };
    if (task->dueAt) {
        callbacks.onClear = [model, taskID] {
            if (model)
                model->commands().patchTaskFields(taskID, TaskPatch::due(std::nullopt));
        };
    }
    callbacks.removeLabel = Strings::Tasks::removeDueDate();
    callbacks.onApplySchedule = [model, taskID](Date due, std::optional<Date> start, TaskReminder reminder) {
        if (model)
            model->commands().applyTaskSchedule(taskID, due, start, reminder);
    };
    auto *picker = new DuePickerPopover(task->dueAt, task->deferUntil, m_model->commands().taskReminder(taskID), std::move(callbacks), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_datePicker = picker;
    picker->setAnchor(m_due);
    popUpUnder(picker, m_due, [picker](const QPoint &at) { picker->popUp(at); });
}

void TaskDetailPane::showPriorityPicker()
{
    const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt;
    if (!task || (m_priorityPicker && m_priorityPicker->isVisible()))
        return;
    const QString taskID = task->id;
    const TaskPriority current = taskPriority(task->priority).value_or(TaskPriority::none);
    QPointer<TaskPanelModel> model(m_model);
    QPointer<TaskDetailPane> self(this);
    auto *picker = new TaskCapturePriorityPicker(current, [model, self, taskID, current](TaskPriority picked) {
        // The same priority again sends nothing; either way the popover closes.
        if (model && picked != current)
            model->commands().patchTaskFields(taskID, TaskPatch::priority(std::int64_t(picked)));
        if (self && self->m_priorityPicker)
            self->m_priorityPicker->close();
    }, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_priorityPicker = picker;
    popUpUnder(picker, m_priority);
}

void TaskDetailPane::handleEditorAction(const QString &actionID)
{
    if (!m_taskID)
        return;
    if (actionID == QLatin1String("template")) {
        QPointer<TaskDetailPane> self(this);
        const QString taskID = *m_taskID;
        auto *sheet = new TemplateGenerateSheet([self, taskID](const QString &markdown) {
            if (!self || self->m_taskID != taskID)
                return;
            self->m_editorInsert = EditorInsert{QUuid::createUuid(), markdown};
            if (const std::optional<TaskOut> task = self->m_model->commands().loadedTask(taskID))
                self->refreshNotesField(*task);
        }, {}, this);
        sheet->setObjectName(QStringLiteral("tasks.detail.template"));
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_templateSheet = sheet;
        sheet->open();
        return;
    }
    m_ai->model().handleTrigger(actionID, [] {});
}

void TaskDetailPane::focusNotes()
{
    ++m_detailsFocusRequest;
    if (m_taskID)
        if (const std::optional<TaskOut> task = m_model->commands().loadedTask(*m_taskID))
            refreshNotesField(*task);
    m_notes->setFocus();
}

void TaskDetailPane::commit()
{
    commitTitle();
    commitNotes();
}

void TaskDetailPane::setTaskTags(const QString &taskID, QStringList tags)
{
    // A new tag goes at the end; the others keep the order the person gave them.
    tags.removeDuplicates();
    const std::optional<TaskOut> task = m_model->commands().loadedTask(taskID);
    if (!task || QStringList(task->tags.begin(), task->tags.end()) == tags)
        return;
    m_model->commands().patchTaskFields(taskID, TaskPatch::tags(tags));
}

NoteTagPicker::Input TaskDetailPane::tagPickerInput(const QString &taskID) const
{
    NoteTagPicker::Input input;
    input.title = Strings::App::tagsOnThisTask();
    input.searchPrompt = Strings::App::searchTags();
    // The task's picker opens with its search field unfocused.
    input.focusesSearch = false;
    // Names only: the task's picker shows no counts.
    if (m_availableTags)
        input.tags = m_availableTags();
    else
        for (const auto &[tag, count] : m_model->tagCounts())
            input.tags << tag;
    if (const std::optional<TaskOut> task = m_model->commands().loadedTask(taskID))
        input.selection = QSet<QString>(task->tags.begin(), task->tags.end());
    return input;
}

void TaskDetailPane::showTagPicker(const QRectF &anchor)
{
    if (!m_taskID || m_tagPicker)
        return;
    // The picker edits the task it was opened for, even when another is chosen meanwhile.
    const QString taskID = *m_taskID;
    NoteTagPicker::Actions actions;
    actions.onToggle = [this, taskID](const QString &tag) {
        const std::optional<TaskOut> task = m_model->commands().loadedTask(taskID);
        if (!task)
            return;
        QStringList tags(task->tags.begin(), task->tags.end());
        if (!tags.removeAll(tag))
            tags << tag;
        setTaskTags(taskID, tags);
    };
    actions.onAdd = [this, taskID](const QString &name) {
        const std::optional<TaskOut> task = m_model->commands().loadedTask(taskID);
        if (!task)
            return;
        try {
            QStringList tags(task->tags.begin(), task->tags.end());
            tags << TaskTagName::validated(name);
            setTaskTags(taskID, tags);
        } catch (const TaskTagName::ValidationError &) {
            // Too long or with control characters: nothing to create.
        }
    };
    m_tagPicker = NoteTagPicker::popUp(m_notes, QStringLiteral("tasks.detail.tagPopover"), tagPickerInput(taskID),
                                       std::move(actions));
    // It points at the editor's tag row, just under the control that opened it.
    m_tagPicker->window()->move(m_notes->mapToGlobal(anchor.bottomLeft().toPoint()));
    connect(m_model, &TaskPanelModel::changed, m_tagPicker, [this, taskID] {
        if (m_tagPicker)
            m_tagPicker->setInput(tagPickerInput(taskID));
    });
}

void TaskDetailPane::setScheduleBlock(calendar::CalendarTaskReservations *block)
{
    block->setParent(m_body);
    m_scheduleSlot->addWidget(block);
    m_schedule = block;
    render();
}

TaskDetailPane::Column TaskDetailPane::column(const Form &form)
{
    Column column;
    column.maxWidth = 660;
    column.bottomPadding = 96;
    column.topPadding = form.compact ? form.compactTopPadding : 32;
    column.horizontalPadding = form.compact ? 18 : 40;
    return column;
}

QRect TaskDetailPane::contentRect(const Column &column, QSize pane, int leastContentWidth)
{
    // The room beside a column at its widest is shared out evenly. A pane too narrow for the
    // content and both paddings gives up padding first: the content is never cut.
    const int least = std::max(0, std::min(pane.width(), leastContentWidth));
    const int shown = std::max(least, std::min(column.maxWidth, pane.width() - 2 * column.horizontalPadding));
    const int left = std::max(0, (pane.width() - shown) / 2);
    return {left, column.topPadding, shown, std::max(0, pane.height() - column.topPadding - column.bottomPadding)};
}

void TaskDetailPane::setForm(const Form &form)
{
    if (form == m_form)
        return;
    m_form = form;
    applyForm();
    render();
    placeColumn();
    updateGeometry();
    update();
}

void TaskDetailPane::setScheduling(std::function<void(const QString &)> onSchedule, std::function<bool()> canSchedule)
{
    m_onSchedule = std::move(onSchedule);
    m_canSchedule = std::move(canSchedule);
    applyForm();
    render();
}

QString TaskDetailPane::scrollKey(const QString &taskID, const Form &form)
{
    // The planning form is the drawer's.
    return QStringLiteral("tasks:document:") + taskID + (form.planningDetail ? QStringLiteral(":drawer") : QStringLiteral(":detail"));
}

void TaskDetailPane::applyForm()
{
    m_header->setVisible(!m_form.planningDetail);
    QFont font = m_title->font();
    const int size = m_form.planningDetail ? kPlanningTitlePixelSize : kTitlePixelSize;
    if (font.pixelSize() != size) {
        font.setPixelSize(size);
        m_title->setFont(font);
    }
    const bool schedules = bool(m_onSchedule);
    m_scheduleButton->setVisible(schedules);
    m_due->setVisible(!schedules && !m_form.planningDetail);
    m_priority->setVisible(!schedules && !m_form.planningDetail);
}

void TaskDetailPane::placeColumn(bool matchSurface)
{
    m_placeholder->setGeometry(rect());
    if (m_scroll->geometry() != rect())
        m_scroll->setGeometry(rect());
    const Column c = column(m_form);
    const int room = m_scroll->viewport()->width();
    const QRect area = contentRect(c, QSize(room, 0), m_body->minimumSizeHint().width());
    const QMargins margins(area.left(), c.topPadding, std::max(0, room - area.left() - area.width()), c.bottomPadding);
    if (m_sheet->contentsMargins() != margins)
        m_sheet->setContentsMargins(margins);
    if (matchSurface)
        matchEditorSurface();
}

QSize TaskDetailPane::minimumSizeHint() const
{
    if (!m_scroll->isVisibleTo(this))
        return {kMinimumWidth, m_placeholder->minimumSizeHint().height()};
    // Never narrower than the content beside a scroll bar: the paddings give way, the content
    // is not cut. Its height scrolls.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    return {std::max(kMinimumWidth, m_body->minimumSizeHint().width() + bar), m_placeholder->minimumSizeHint().height()};
}

QSize TaskDetailPane::sizeHint() const
{
    if (!m_scroll->isVisibleTo(this))
        return m_placeholder->sizeHint().expandedTo(minimumSizeHint());
    const Column c = column(m_form);
    const QSize hint = m_body->sizeHint();
    return QSize(std::min(c.maxWidth, hint.width()) + 2 * c.horizontalPadding, hint.height() + c.topPadding + c.bottomPadding)
        .expandedTo(minimumSizeHint());
}

void TaskDetailPane::resizeEvent(QResizeEvent *event)
{
    placeColumn();
    settleContent();
    QWidget::resizeEvent(event);
}

void TaskDetailPane::settleContent()
{
    // A title that takes more lines at a new width asks for another layout pass; it runs now,
    // before anything paints, so the title never shows over the rows under it however long
    // the page takes to return to its event loop.
    if (!m_scroll->isVisibleTo(this))
        return;
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(m_body, QEvent::LayoutRequest);
        fitContentHeight();
        QCoreApplication::sendPostedEvents(m_scroll->widget(), QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(m_scroll, QEvent::LayoutRequest);
    }
}

bool TaskDetailPane::event(QEvent *event)
{
    // The content's hints changed: so did the pane's, with no layout of its own to pass that on.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeColumn();
    }
    return QWidget::event(event);
}

bool TaskDetailPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::Resize)
        fitInsertTitle();
    if (watched == m_notes && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        matchEditorSurface();
    // The scroll view sizes its sheet by hints that lag behind a title's new line count: the
    // content asks for its height again once its layout is done. Shown again, or at another
    // width, it asks too: a hidden content's layout requests reach no one.
    const bool refits = event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Resize;
    if (watched == m_body && refits && !m_fitQueued) {
        m_fitQueued = true;
        QMetaObject::invokeMethod(this, &TaskDetailPane::fitContentHeight, Qt::QueuedConnection);
    }
    // A scroll bar coming or going changes the room the column is placed in.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QWidget::eventFilter(watched, event);
}

void TaskDetailPane::fitContentHeight()
{
    m_fitQueued = false;
    QLayout *layout = m_body->layout();
    layout->activate();
    int need = layout->totalMinimumSize().height();
    if (layout->hasHeightForWidth())
        need = std::max(need, layout->totalHeightForWidth(m_body->width()));
    if (m_body->minimumHeight() != need)
        m_body->setMinimumHeight(need);
    // The splitter gives the pane room only when told: the content's least width grows as its
    // rows fill in after the task is shown.
    const int leastWidth = minimumSizeHint().width();
    if (leastWidth != m_reportedLeastWidth) {
        m_reportedLeastWidth = leastWidth;
        updateGeometry();
    }
}

void TaskDetailPane::paintEvent(QPaintEvent *)
{
    // In the drawer the drawer's own surface shows through.
    if (!m_form.paintsBackground)
        return;
    QPainter painter(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    AppSurfaces::paintFill(painter, shape, this, AppSurfaceRole::content, Environment::colorIdentity(this));
}

QImage TaskDetailPane::paneFill() const
{
    return AppSurfaces::wholeContentFill(this);
}

QColor TaskDetailPane::surfaceColorAt(QPoint point) const
{
    if (!m_form.paintsBackground)
        return {};
    const QImage whole = paneFill();
    const QPoint inside(std::clamp(point.x(), 0, std::max(0, width() - 1)), std::clamp(point.y(), 0, std::max(0, height() - 1)));
    QColor color = whole.pixelColor((QPointF(inside) * whole.devicePixelRatio()).toPoint());
    color.setAlpha(255);
    return color;
}

void TaskDetailPane::matchEditorSurface()
{
    if (!m_notes)
        return;
    if (!m_form.paintsBackground) {
        // On the drawer the editor takes its host's colours like every other control.
        if (m_notes->testAttribute(Qt::WA_SetPalette))
            m_notes->setPalette(QPalette());
        m_editorSurface = {};
        m_matchedLook.reset();
        return;
    }
    // With no task open the editor is hidden and the pane's whole fill is not worth painting:
    // the task's recolour matches it as the task shows.
    if (!m_scroll->isVisibleTo(this))
        return;
    // Where the editor shows: part of it may be scrolled out of the pane.
    const QRect area(m_notes->mapTo(this, QPoint(0, 0)), m_notes->size());
    // Not laid out yet: there is no picture to take; the editor's first resize comes back here.
    if (area.isEmpty() || size().isEmpty())
        return;
    // Painting the whole fill costs a frame's worth on a large pane: only a change of look or of
    // the editor's place on the pane or the pane's on its window asks for it.
    SurfaceLook look{Environment::appearance(this), Environment::colorIdentity(this), FrostedSettings::shared().selection(),
                     AppPrimaryColor::shared().selection(), FrostedSurface::paintFrame(this), size(), devicePixelRatioF(), area};
    if (m_matchedLook == look && m_notes->testAttribute(Qt::WA_SetPalette))
        return;
    m_matchedLook = std::move(look);
    const QRect shown = area.intersected(rect());
    const QPoint centre = shown.isEmpty() ? QPoint(std::clamp(area.center().x(), 0, std::max(0, width() - 1)),
                                                   std::clamp(area.center().y(), 0, std::max(0, height() - 1)))
                                          : shown.center();
    const QImage whole = paneFill();
    const qreal ratio = whole.devicePixelRatio();
    QColor surface = whole.pixelColor((QPointF(centre) * ratio).toPoint());
    surface.setAlpha(255);
    // A fill that is not one colour (the frosted picture, a tinted gradient) is handed over as
    // the picture behind the editor, which draws no background of its own; where the editor
    // runs past the pane, the colour.
    QImage behind((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    behind.setDevicePixelRatio(ratio);
    behind.fill(surface);
    {
        QPainter painter(&behind);
        painter.drawImage(QPointF(-area.topLeft()), whole);
    }
    QImage flat(behind.size(), behind.format());
    flat.setDevicePixelRatio(behind.devicePixelRatio());
    flat.fill(surface);
    if (behind == flat)
        behind = QImage();
    QPalette palette = m_notes->palette();
    if (m_notes->testAttribute(Qt::WA_SetPalette) && palette.color(QPalette::Window) == surface && palette.color(QPalette::Base) == surface
        && behind == m_editorSurface)
        return;
    m_editorSurface = behind;
    QBrush window(surface);
    if (!behind.isNull()) {
        window = QBrush(behind);
        window.setColor(surface);
    }
    palette.setBrush(QPalette::Window, window);
    palette.setColor(QPalette::Base, surface);
    m_notes->setPalette(palette);
}

void TaskDetailPane::recolour()
{
    const Appearance appearance = Environment::appearance(this);
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(appearance);
    m_due->setSymbol(QStringLiteral("calendar"), muted);
    const std::optional<TaskOut> task = m_taskID ? m_model->commands().loadedTask(*m_taskID) : std::nullopt;
    const TaskPriority level = task ? taskPriority(task->priority).value_or(TaskPriority::none) : TaskPriority::none;
    const std::optional<DynamicColor> tint = taskPriorityColor(level);
    m_priority->setSymbol(level == TaskPriority::none ? QStringLiteral("flag") : QStringLiteral("flag.fill"),
                          tint ? tint->resolve(appearance) : muted);
    if (m_footerRule) {
        QPalette line = m_footerRule->palette();
        line.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, appearance));
        m_footerRule->setPalette(line);
    }
    if (task && task->dueAt) {
        QPalette palette = m_summary->palette();
        palette.setColor(QPalette::WindowText, dueDateColor(*task->dueAt, task->done, Date::now()).resolve(appearance));
        m_summary->setPalette(palette);
    }
    matchEditorSurface();
}

calendar::CalendarTaskReservations *TaskDetailPane::scheduleBlock() const
{
    return m_schedule;
}

QString TaskDetailPane::scheduleSummary(const TaskOut &task, Date now, const GregorianCalendar &calendar)
{
    const auto hasTimeOfDay = [&](Date date) {
        const std::optional<GregorianCalendar::Components> c = calendar.components(date);
        return c && !(c->hour == 0 && c->minute == 0) && !(c->hour == 23 && c->minute == 59);
    };
    const auto startLabel = [&](Date start) { return taskDateLabel(start, hasTimeOfDay(start), now, calendar); };
    if (!task.dueAt) {
        if (!task.deferUntil)
            return Strings::Tasks::dueDate();
        return Strings::Tasks::startsText(startLabel(*task.deferUntil));
    }
    const Date due = *task.dueAt;
    const std::optional<GregorianCalendar::Components> c = calendar.components(due);
    // The end of a day stands for the day; any other time, midnight too, is shown.
    const bool dueTime = !(c && c->hour == 23 && c->minute == 59);
    const QString dueLabel = taskDateLabel(due, dueTime, now, calendar);
    QString text = task.deferUntil ? Strings::App::Keys::dueAndStartText_key(dueLabel, startLabel(*task.deferUntil))
                                   : Strings::App::Keys::dueDateTimeText_key(dueLabel);
    if (!task.done && due < now) {
        // Whole days elapsed, counted on the calendar: late last night is not a day overdue.
        long days = calendar.daysBetween(due, now);
        const std::optional<Date> mark = calendar.addingDays(due, days);
        if (mark && *mark > now)
            --days;
        if (days >= 1)
            text += Strings::Tasks::daysOverdueText(days);
    }
    return text;
}

void TaskDetailPane::render()
{
    const qint64 bodyRequest = m_model->taskDetailsFocusRequest();
    const bool bodyFocusRequested = std::exchange(m_bodyFocusRequest, bodyRequest) != bodyRequest;
    const std::optional<QString> selected = m_model->selectedTaskID();
    std::optional<TaskOut> task = selected ? m_model->commands().loadedTask(*selected) : std::nullopt;
    if (task && m_selectionRowsOnly) {
        const std::vector<TaskOut> &rows = m_model->reads().rows().get();
        if (std::none_of(rows.begin(), rows.end(), [&](const TaskOut &t) { return t.id == task->id; }))
            task.reset();
    }
    // What was typed belongs to the task it was typed for, whatever moved the selection.
    if (m_taskID && (!task || task->id != *m_taskID))
        commit();
    const bool changedTask = m_taskID != (task ? std::optional<QString>(task->id) : std::nullopt);
    m_taskID = task ? std::optional<QString>(task->id) : std::nullopt;
    m_placeholder->setVisible(!task);
    if (task)
        m_scrollMarker->update(SessionScrollContext{scrollKey(task->id, m_form), true, true, QPointF(0, 0)});
    else
        m_scrollMarker->update(SessionScrollContext{QString(), false, false, std::nullopt}, false);
    if (m_scroll->isVisibleTo(this) != task.has_value()) {
        m_scroll->setVisible(task.has_value());
        updateGeometry();
    }
    // With a task shown, its recolour below matches the editor's surface, before anything paints.
    placeColumn(!task);
    if (!task)
        return;
    m_rendering = true;
    m_done->setDone(task->done);
    m_scheduleButton->setActionEnabled(!task->done && m_canSchedule && m_canSchedule());
    m_done->setAccessibleName(task->done ? Strings::Tasks::reopenTaskTitle(task->title) : Strings::Tasks::completeTaskTitle(task->title));
    // A title cleared and left sends nothing and stays empty until the task's title changes
    // elsewhere: a redraw for another field does not fill it again.
    const QString typed = m_title->text();
    const bool clearedAndLeft = typed.trimmed().isEmpty() && typed != m_shownTitle && task->title == m_shownTitle;
    const bool takesTitle = !m_title->hasFocus() && !clearedAndLeft;
    if (changedTask || takesTitle) {
        m_title->setText(task->title);
        // A long title reads from its start.
        m_title->moveCursorToStart();
        m_shownTitle = task->title;
        // Another task's title is not being edited: left in the field, it would stop taking
        // that task's renames from elsewhere. Only after the text above, so nothing is sent.
        if (changedTask && m_title->hasFocus())
            m_title->clearFocus();
    }
    const GregorianCalendar calendar = GregorianCalendar::current();
    const Date now = Date::now();
    const QString summary = scheduleSummary(*task, now, calendar);
    const bool anyDate = task->dueAt || task->deferUntil;
    m_due->setToolTip(anyDate ? Strings::Tasks::changeOrClearTheDue() + QLatin1Char('\n') + summary : Strings::Tasks::setADueDate());
    m_due->setAccessibleDescription(anyDate ? summary : Strings::Tasks::notSet());
    m_summary->setVisible(task->dueAt.has_value());
    if (task->dueAt)
        m_summary->setText(summary);
    recolour();
    {
        const TaskPriority level = taskPriority(task->priority).value_or(TaskPriority::none);
        const QString priority = Strings::Tasks::priorityText(priorityName(level));
        m_priority->setAccessibleName(priority);
        m_priority->setToolTip(priority);
    }
    const auto showLink = [](QAbstractButton *button, const std::optional<OriginLink> &link) {
        button->setVisible(link.has_value());
        if (!link)
            return;
        button->setText(link->text);
        button->setToolTip(link->help);
        button->setAccessibleName(link->text);
        static_cast<OriginLinkButton *>(button)->setSymbol(link->icon);
        button->updateGeometry();
    };
    const std::optional<OriginLink> meeting = meetingLink(*task);
    const std::optional<OriginLink> note = noteLink(*task);
    showLink(m_meetingLink, meeting);
    showLink(m_noteLink, note);
    m_contextFooter->setVisible(meeting || note);
    m_actions->setCommands(taskActionsCommands());
    refreshRetitle(*task);
    if (m_schedule)
        m_schedule->showTask({task->id, task->title, task->done});
    m_rendering = false;
    // The menu works on what the detail shows; another task closes its review and banner.
    AIActionsModel::Inputs inputs = TaskWriting::inputs(task->id, m_writing);
    const AIActionsModel::Inputs &shown = m_ai->model().inputs();
    if (changedTask || inputs.noteBody != shown.noteBody || inputs.feedbackKey != shown.feedbackKey)
        m_ai->model().setInputs(std::move(inputs));
    if (changedTask) {
        // Another task's notes are loaded afresh; what was pending for the last one is dropped,
        // and the popovers and the template sheet opened for it close.
        for (QWidget *popover : {static_cast<QWidget *>(m_datePicker), static_cast<QWidget *>(m_priorityPicker),
                                 static_cast<QWidget *>(m_tagPicker), m_templateSheet.data()})
            if (popover)
                popover->close();
        ++m_detailsRevision;
        m_editorInsert.reset();
        m_editorCommand.reset();
    }
    // The page sends the keyboard to the notes: the title gives it up, the editor takes it.
    if (bodyFocusRequested && m_title->hasFocus())
        m_title->clearFocus();
    refreshNotesField(*task);
    if (bodyFocusRequested)
        m_notes->setFocus(Qt::OtherFocusReason);
    settleContent();
}

std::optional<TaskDetailPane::OriginLink> TaskDetailPane::meetingLink(const TaskOut &task)
{
    if (!task.meetingID)
        return std::nullopt;
    const QString title = task.meetingTitle.value_or(Strings::Tasks::sourceMeeting());
    return OriginLink{QStringLiteral("waveform"), Strings::Tasks::fromSourceText(title),
                      Strings::Tasks::openTheMeetingThisTask(), *task.meetingID};
}

std::optional<TaskDetailPane::OriginLink> TaskDetailPane::noteLink(const TaskOut &task)
{
    if (!task.noteID)
        return std::nullopt;
    const QString title = task.noteTitle.value_or(Strings::Tasks::sourceNote());
    return OriginLink{QStringLiteral("note.text"), Strings::Tasks::fromSourceText(title),
                      Strings::Tasks::openTheNoteThisTask(), *task.noteID};
}

} // namespace ostrel

#include "moc_TaskDetailPane.cpp"
