#include "Ostrel/Calendar/TaskCalendarPanelHeader.h"

#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Design/TaskCaptureBar.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOptionToolButton>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// Another scope is another context for the quick-add box, which folds on a change.
QString scopeKey(const calendar::CalendarTaskScope &scope)
{
    QString key = QString::number(scope.value.index());
    if (const auto *list = std::get_if<calendar::CalendarTaskScope::List>(&scope.value))
        key += QLatin1Char(':') + QString::number(list->id);
    else if (const auto *series = std::get_if<calendar::CalendarTaskScope::Series>(&scope.value))
        key += QLatin1Char(':') + series->id;
    else if (const auto *due = std::get_if<calendar::CalendarTaskScope::Due>(&scope.value))
        key += QLatin1Char(':') + QString::number(due->date.unixSeconds());
    return key;
}

} // namespace

TaskCalendarPanelHeader::TaskCalendarPanelHeader(TaskPanelModel *model, CalendarPageState *state, calendar::CalendarPage *board,
                                                 QWidget *parent)
    : QWidget(parent), m_model(model), m_state(state), m_board(board)
{
    setObjectName(QStringLiteral("calendar.tasks.header"));
    // Its rows take their own height; the panel's list below takes the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 10, 14, 10);
    auto *title = new QLabel(Strings::App::planTasks(), this);
    title->setFont(Typography::font(15, QFont::DemiBold));
    row->addWidget(title);
    row->addStretch(1);
    // The header's buttons are the house's subtle solid header actions, icons with help texts.
    const auto headerButton = [row](DetailActionButton *b, const char *name) {
        b->setObjectName(QString::fromLatin1(name));
        b->useDrawerHeaderLook();
        row->addWidget(b);
    };
    auto *add = new DetailActionButton(QStringLiteral("plus"), Strings::Tasks::addTask(), this);
    headerButton(add, "calendar.tasks.add");
    m_add = add;
    auto *more = new DetailCommandMenu(QStringLiteral("ellipsis"), Strings::App::morePlanningActions(), this);
    headerButton(more, "calendar.tasks.more");
    Command summary;
    summary.title = Strings::App::daySummary();
    summary.id = QStringLiteral("Day summary");
    summary.icon = QStringLiteral("text.alignleft");
    summary.action = [this] {
        const Date day = m_state->anchorDate();
        m_state->showDaySummary(day);
        if (m_board)
            m_board->reviewDay(day);
    };
    more->setCommands({summary});
    m_more = more;
    auto *close = new DetailActionButton(QStringLiteral("xmark"), Strings::Common::close(), this);
    headerButton(close, "calendar.drawer.close");
    m_close = close;
    column->addLayout(row);
    // A divider under the header row, as on the drawer's other pages.
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("calendar.tasks.header.divider"));
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    // The capture row: the quick-add box, then the chosen time with its checkbox.
    auto *capture = new QWidget(this);
    capture->setObjectName(QStringLiteral("calendar.tasks.capture"));
    auto *captureColumn = new QVBoxLayout(capture);
    captureColumn->setContentsMargins(14, 0, 14, 12);
    captureColumn->setSpacing(6);
    m_capture = new TaskInlineCapture(nullptr, capture);
    m_capture->field()->setObjectName(QStringLiteral("calendar.tasks.quick-add"));
    // Escape, a click outside the capture row or leaving the program folds it back to "Add task".
    m_capture->setFoldsAway(capture);
    captureColumn->addWidget(m_capture);
    auto *timeRow = new QWidget(capture);
    // The time above its checkbox: side by side they do not fit the panel's width.
    auto *timeLayout = new QVBoxLayout(timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(4);
    // The capture bar: the time, how long the task's block lasts, and a way out of the capture.
    m_captureBar = new TaskCaptureBar(QStringLiteral("calendar.tasks.capture"), timeRow);
    m_accept = new QCheckBox(Strings::App::scheduleAtThisTime(), timeRow);
    m_accept->setObjectName(QStringLiteral("calendar.tasks.capture.accept"));
    // The house caption at medium weight, as the banner and the load line below.
    const QFont captionMedium = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    m_accept->setFont(captionMedium);
    timeLayout->addWidget(m_captureBar);
    timeLayout->addWidget(m_accept);
    captureColumn->addWidget(timeRow);
    m_captureRow = capture;
    column->addWidget(capture);

    // A series whose action items could not be read again offers another try.
    m_followUpBanner = new QWidget(this);
    m_followUpBanner->setObjectName(QStringLiteral("calendar.tasks.followups.error"));
    auto *banner = new QVBoxLayout(m_followUpBanner);
    banner->setContentsMargins(14, 0, 14, 12);
    banner->setSpacing(8);
    auto *bannerText = new QLabel(Strings::App::couldntUpdateActionItemsTry(), m_followUpBanner);
    bannerText->setFont(captionMedium);
    bannerText->setWordWrap(true);
    // The house's subtle solid button, its title in the body style.
    auto *retry = new StyledButton(m_followUpBanner);
    retry->setTitle(Strings::Common::tryAgain());
    retry->setAccessibleName(Strings::Common::tryAgain());
    m_followUpRetry = retry;
    m_followUpRetry->setObjectName(QStringLiteral("calendar.tasks.followups.retry"));
    banner->addWidget(bannerText);
    banner->addWidget(m_followUpRetry, 0, Qt::AlignLeading);
    column->addWidget(m_followUpBanner);
    connect(m_followUpRetry, &QAbstractButton::clicked, this, [this] { m_model->reads().refreshFollowUps(); });

    m_loadError = new QLabel(this);
    m_loadError->setObjectName(QStringLiteral("calendar.tasks.load-error"));
    m_loadError->setContentsMargins(14, 0, 14, 12);
    m_loadError->setFont(captionMedium);
    // The contrast-aware foreground: its role and the contrast amount where it stands, following
    // the appearance.
    tintLoadError();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_loadError, [this] { tintLoadError(); });
    m_loadError->setWordWrap(true);
    column->addWidget(m_loadError);

    connect(m_add, &QAbstractButton::clicked, this, [this] { m_state->addTask(m_model->reads().lists()); });
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_state->closeDrawer(); });
    connect(m_capture->field(), &QuickAddField::lineChanged, this, [this](const QString &text) {
        if (!m_rendering)
            m_model->quickAdd().setNewTaskTitle(text);
    });
    connect(m_capture, &TaskInlineCapture::submitted, this, [this] { m_model->submitQuickAdd(); });
    connect(m_capture, &TaskInlineCapture::foldedAway, this, [this] { m_state->setCapturePresented(false); });
    connect(m_capture, &TaskInlineCapture::presentRequested, this, [this] { m_state->setCapturePresented(true); });
    connect(m_capture, &TaskInlineCapture::rejectParsedDate, this, [this] { m_model->quickAdd().rejectParsedQuickAddDate(); });
    connect(m_capture, &TaskInlineCapture::dueSet, this, [this](std::optional<Date> due) { m_model->quickAdd().setQuickAddDue(due); });
    connect(m_capture, &TaskInlineCapture::prioritySet, this, [this](std::int64_t level) { m_model->quickAdd().setQuickAddPriority(level); });
    connect(m_accept, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_rendering)
            m_state->setCaptureAccepted(on);
    });
    connect(m_captureBar, &TaskCaptureBar::minutesChosen, this, [this](int minutes) {
        if (!m_rendering)
            m_state->setCaptureMinutes(minutes);
    });
    // Ends the capture; the chosen length stays for the next one.
    connect(m_captureBar, &TaskCaptureBar::cancelled, this, [this] { m_state->setCaptureDate(std::nullopt); });
    connect(m_model, &TaskPanelModel::changed, this, &TaskCalendarPanelHeader::render);
    connect(m_state, &CalendarPageState::changed, this, &TaskCalendarPanelHeader::render);
    // A chosen time collides with the events the page gathered for the review.
    if (m_board)
        connect(m_board->dayReviewModel(), &calendar::CalendarDayReviewModel::changed, this, &TaskCalendarPanelHeader::render);
    render();
}

QSet<QString> TaskCalendarPanelHeader::conflicts() const
{
    std::vector<calendar::TaskCalendarEvent> events;
    std::vector<WorkSessionOut> sessions;
    if (m_board) {
        events = m_board->dayReviewModel()->events();
        if (calendar::CalendarPlanningModel *planning = m_board->model().planning())
            sessions = planning->taskSessions();
    }
    return CalendarPageState::captureConflicts(m_state->captureDate(), m_state->captureMinutes(), sessions, m_model->quickAdd().quickAddDue(), events);
}

void TaskCalendarPanelHeader::render()
{
    // Folded away, the box is its "Add task" button; a meeting's scope takes no new task.
    const bool shown = !m_state->isMeetingScope(m_model->reads().lists());
    const bool presented = shown && m_state->capturePresented();
    const QString scope = scopeKey(m_state->taskScope());
    // A scope changed under the open row folds it away (the page renders again without it); a
    // row coming on screen (the page may change the scope and present it in one step) starts in
    // the new scope.
    if (presented && !m_captureRow->isHidden() && m_capture->presented() && m_capture->contextID() != scope) {
        m_capture->setContextID(scope);
        if (!m_state->capturePresented())
            return;
    }
    m_rendering = true;
    m_captureRow->setVisible(shown);
    m_capture->setPresented(presented);
    if (presented) {
        TaskInlineCapture::Content content;
        content.dueAt = m_model->quickAdd().quickAddDue();
        content.priority = m_model->quickAdd().quickAddPriority();
        const QuickAddParser::Result parse = m_model->quickAdd().quickAddParse();
        for (const QuickAddParser::Token &token : parse.tokens) {
            content.tokenRanges.push_back(token.range);
            if (token.category == QuickAddParser::Category::due)
                content.dateTokenRanges.push_back(token.range);
        }
        content.inputHelp = Strings::App::newTask();
        TaskInlineCapture::labelChips(content, Date::now());
        m_capture->setContent(content);
        m_capture->takeContextID(scope);
        if (m_capture->field()->text() != m_model->quickAdd().newTaskTitle())
            m_capture->field()->setText(m_model->quickAdd().newTaskTitle());
        if (m_state->quickAddFocusRequest()) {
            m_state->setQuickAddFocusRequest(false);
            m_capture->field()->requestFocus();
        }
    }
    const std::optional<Date> &date = m_state->captureDate();
    m_captureBar->parentWidget()->setVisible(presented && date);
    m_captureBar->setCapture(presented ? date : std::nullopt, m_state->captureMinutes());
    if (presented && date) {
        // A new set of collisions asks again.
        const QSet<QString> found = conflicts();
        if (found != m_shownConflicts) {
            m_shownConflicts = found;
            m_state->setCaptureAccepted(false);
        }
        m_accept->setVisible(!found.isEmpty());
        m_accept->setChecked(m_state->captureAccepted());
    }
    const MeetingSeriesStore *series = m_model->reads().followUpStore();
    const bool seriesScope = std::holds_alternative<calendar::CalendarTaskScope::Series>(m_state->taskScope().value);
    m_followUpBanner->setVisible(seriesScope && series && series->error());
    m_followUpRetry->setEnabled(series && !series->isLoading());
    const std::optional<QString> &error = m_model->reads().loadError();
    m_loadError->setVisible(error.has_value());
    if (error) {
        m_loadError->setText(m_model->reads().rows().get().empty() ? FriendlyError::messageFromText(*error) : Strings::App::showingSavedDataUpdatesAre());
        tintLoadError();
    }
    m_rendering = false;
}


void TaskCalendarPanelHeader::tintLoadError()
{
    QPalette palette = m_loadError->palette();
    palette.setColor(QPalette::WindowText, ContrastForeground::color(m_loadError, false));
    m_loadError->setPalette(palette);
}

QLabel *TaskCalendarPanelHeader::captureDateLabel() const
{
    return m_captureBar->timeLabel();
}

QComboBox *TaskCalendarPanelHeader::captureMinutes() const
{
    return m_captureBar->durations();
}

QAbstractButton *TaskCalendarPanelHeader::cancelCapture() const
{
    return m_captureBar->cancelButton();
}

} // namespace ostrel

#include "moc_TaskCalendarPanelHeader.cpp"
