/*
 * Shows a task's next planned session with its reschedule button and menu, a time-block control
 * when one is wanted, and the sync status underneath. showTask() stores the task; refresh() finds
 * the next session again, updates labels and menu, and replaces an existing control only when the
 * session or its block changed. A menu command sets m_blockRequest, which lets rebuildControl()
 * make a control for a session that has no block; dismissing it clears the request again. The
 * control's intent goes to commitCalendarBlock(), which edits the session, then reloads and starts
 * the drain.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"

#include "OstrelKit/Calendar/CalendarFormat.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>

namespace ostrel::calendar {

namespace {
// The end carries only its time, so a session running past midnight shows just the start's date.
// The accessible description, made by workSessionSummary(), gives both dates.
QString sessionLabel(const WorkSessionOut &session)
{
    const GregorianCalendar cal = GregorianCalendar::current();
    return formatDate(cal, session.startsAt, QStringLiteral("MMMdjmm")) + QStringLiteral(" \u2013 ") +
           formatDate(cal, session.endsAt, QStringLiteral("jmm"));
}
} // namespace

CalendarTaskReservations::CalendarTaskReservations(Environment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment))
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(10);
    m_scheduled = new QWidget(this);
    auto *scheduled = new QVBoxLayout(m_scheduled);
    scheduled->setContentsMargins(0, 0, 0, 0);
    scheduled->setSpacing(10);
    const QFont captionFont = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    auto *caption = new QLabel(Strings::App::scheduledFor(), m_scheduled);
    caption->setObjectName(QStringLiteral("reservations.caption"));
    caption->setFont(captionFont);
    followMutedTextColor(caption);
    scheduled->addWidget(caption);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // A done task's time: a plain label with the calendar symbol, in place of the button.
    m_timeLabel = new QWidget(m_scheduled);
    auto *timeRow = new QHBoxLayout(m_timeLabel);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->setSpacing(4);
    auto *symbol = new QLabel(m_timeLabel);
    symbol->setObjectName(QStringLiteral("reservations.time.symbol"));
    timeRow->addWidget(symbol, 0, Qt::AlignTop);
    m_time = new QLabel(m_timeLabel);
    m_time->setObjectName(QStringLiteral("reservations.time"));
    m_time->setFont(captionFont);
    m_time->setWordWrap(true);
    followMutedTextColor(m_time);
    // The symbol in the time's ink, drawn again when the appearance changes it.
    const auto paintSymbol = [symbol, time = m_time, captionFont] {
        symbol->setPixmap(Icons::pixmap(QStringLiteral("calendar"), QFontMetrics(captionFont).height(),
                                        time->palette().color(QPalette::WindowText), false, symbol->devicePixelRatioF()));
    };
    paintSymbol();
    // With symbol as the receiver, the connection ends when that label is destroyed, so the
    // captured pointers are not used after it.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, symbol, paintSymbol);
    timeRow->addWidget(m_time, 1);
    m_reschedule = new DetailActionButton(QStringLiteral("calendar"), QString(), m_scheduled);
    m_reschedule->setObjectName(QStringLiteral("reservations.reschedule"));
    m_reschedule->setTone(ActionTone::neutral);
    m_reschedule->setStyle(HeaderActionStyle::subtleSolid);
    m_reschedule->setIconPointSize(13.5);
    m_reschedule->setTitleInset(9);
    // The callback is looked up at the click, so setOnSchedule() may be called or changed after
    // construction.
    connect(m_reschedule, &QAbstractButton::clicked, this, [this] {
        if (m_onSchedule)
            m_onSchedule();
    });
    // The scheduling menu: no accessibility identifier of its own.
    m_menu = new DetailCommandMenu(QStringLiteral("ellipsis"), Strings::App::schedulingActions(), m_scheduled);
    m_menu->setTone(ActionTone::neutral);
    m_menu->setStyle(HeaderActionStyle::subtleSolid);
    row->addWidget(m_timeLabel, 1);
    row->addWidget(m_reschedule);
    row->addStretch(0);
    row->addWidget(m_menu);
    scheduled->addLayout(row);
    m_stack->addWidget(m_scheduled);
    m_scheduled->hide();
    // Must come before the status is built: it takes its environment by value, so a source filled
    // in later would not reach it.
    if (!m_env.status.sessionsForTask)
        m_env.status.sessionsForTask = m_env.sessionsForTask;
    m_status = new CalendarSessionStatus(m_env.status, this);
    m_stack->addWidget(m_status);
}

void CalendarTaskReservations::showTask(const Task &task)
{
    // Another task closes a control that was only requested.
    if (task.id != m_task.id)
        m_blockRequest.reset();
    m_task = task;
    m_status->showTask(task.id);
    refresh();
}

void CalendarTaskReservations::refresh()
{
    std::optional<WorkSessionOut> next;
    // Without a task or a session source, next stays empty and the scheduled part is hidden.
    if (!m_task.id.isEmpty() && m_env.sessionsForTask)
        next = nextPlannedSession(m_task.id, m_env.sessionsForTask(m_task.id), m_env.now());
    // Same means both absent, or both present with equal ids. This and the block comparison need
    // the old m_next, so they must stay above the move.
    const bool sameSession = next.has_value() == m_next.has_value() && (!next || next->id == m_next->id);
    // A request belongs to the session it was made for and must not open a control on another one.
    if (!sameSession)
        m_blockRequest.reset();
    const auto blockFields = [](const std::optional<WorkSessionOut> &s) {
        return s && s->calendarBlock ? std::optional(s->calendarBlock->wireFields()) : std::nullopt;
    };
    // An absent block differs from a present one: a session that gains a block compares nullopt
    // with its fields, so the control is rebuilt although the id is the same.
    const bool blockChanged = !sameSession || blockFields(next) != blockFields(m_next);
    m_next = std::move(next);

    m_scheduled->setVisible(m_next.has_value());
    if (m_next) {
        m_time->setText(sessionLabel(*m_next));
        m_timeLabel->setVisible(m_task.done);
        m_reschedule->setTitle(sessionLabel(*m_next));
        m_reschedule->setToolTip(Strings::App::rescheduleTaskTitle(m_task.title));
        m_reschedule->setActionEnabled(canSchedule());
        m_reschedule->setVisible(!m_task.done);
        const std::optional<WorkSessionSyncState> state =
            m_env.status.sessionState ? m_env.status.sessionState(m_next->id) : std::nullopt;
        const GregorianCalendar current = GregorianCalendar::current();
        m_reschedule->setAccessibleDescription(workSessionSummary(*m_next, state, current.timeZoneID(), current.locale()));
        m_menu->setVisible(!m_task.done);
        fillMenu();
    }
    // The control starts afresh for another session; one showing the same session keeps its state.
    if (blockChanged || !m_control)
        rebuildControl();
    // Needed even when the next session is unchanged, as the status covers the task's other
    // sessions too.
    m_status->showTask(m_task.id);
}

// Needs m_next to be set; refresh() calls it only under that check. The commands are made anew
// each time because their titles and enabled state depend on the session and on what is allowed at
// that moment.
void CalendarTaskReservations::fillMenu()
{
    const auto command = [](const QString &title, const QString &symbol, bool enabled, std::function<void()> action) {
        Command c;
        c.title = title;
        c.id = title;
        c.icon = symbol;
        c.enabled = enabled;
        c.action = std::move(action);
        return c;
    };
    std::vector<Command> commands;
    // A copy, so the command removes the session the menu was filled for, not whatever m_next
    // holds when it is chosen.
    const QString sessionID = m_next->id;
    QPointer<CalendarTaskReservations> self(this);
    commands.push_back(command(Strings::App::removeScheduledTime(), QStringLiteral("xmark"), canSchedule(), [self, sessionID] {
        if (self && self->m_onRemove)
            self->m_onRemove(sessionID);
    }));
    const bool hasBlock = m_next->calendarBlock.has_value();
    const bool available = m_env.blockingAvailable && m_env.blockingAvailable();
    // A new block needs both scheduling and blocking to be allowed. An existing block keeps its
    // command without either, so its control can still be opened.
    if ((canSchedule() && available) || hasBlock) {
        // The title follows whether the block is enabled: a block that is present but switched off
        // gets the same title as no block.
        const QString title = CalendarBlockRules::blockEnabled(*m_next) ? Strings::App::calendarBlock() : Strings::App::blockInCalendar();
        commands.push_back(command(title, QStringLiteral("calendar"), true, [self] {
            if (self)
                self->requestCalendarBlock();
        }));
    }
    m_menu->setCommands(std::move(commands));
}

void CalendarTaskReservations::requestCalendarBlock()
{
    if (!m_next)
        return;
    // A fresh id makes each request differ from the last, even when the control is already there.
    m_blockRequest = QUuid::createUuid();
    // A new control receives the request inside rebuildControl(); an existing one is kept and only
    // handed the new id.
    if (!m_control)
        rebuildControl();
    else
        m_control->setExpansionRequest(m_blockRequest);
}

void CalendarTaskReservations::rebuildControl()
{
    // Deletion is deferred because the control may be on the call stack: its save runs
    // commitCalendarBlock(), whose reload may lead back here through refresh().
    if (m_control)
        m_control->deleteLater();
    // Cleared by hand, since the QPointer stays set until the deferred deletion runs and the tests
    // of m_control would take the old control for the current one.
    m_control = nullptr;
    if (!m_next || (!m_blockRequest && !m_next->calendarBlock))
        return;
    QPointer<CalendarTaskReservations> self(this);
    auto *control = new CalendarBlockControl(*m_next, m_task.title, [self](const WorkCalendarBlockIntent &intent) {
        if (self)
            self->commitCalendarBlock(intent);
    }, m_env.blockServices, this);
    control->setCanEnable(m_env.blockingAvailable && m_env.blockingAvailable());
    control->setCompactEntry(true);
    // The scheduling menu opened it: the keyboard goes back there when it closes.
    control->setKeyboardReturn(m_menu);
    control->setOnDismiss([self] {
        if (!self)
            return;
        self->m_blockRequest.reset();
        // A requested control goes with its request; one of a session with a block stays.
        if (self->m_next && !self->m_next->calendarBlock)
            QMetaObject::invokeMethod(self, [self] {
                // Checked again because a new request may arrive between the dismissal and this
                // queued call; the control then stays.
                if (self && !self->m_blockRequest)
                    self->rebuildControl();
            }, Qt::QueuedConnection);
    });
    // Empty when the control is here only for an existing block; nothing then asks it to open.
    control->setExpansionRequest(m_blockRequest);
    // Inserting at the status's index pushes the status down: with the scheduled part at 0 and the
    // status at 1, the control takes 1 and the status moves to 2.
    m_stack->insertWidget(m_stack->indexOf(m_status), control);
    m_control = control;
}

void CalendarTaskReservations::commitCalendarBlock(const WorkCalendarBlockIntent &intent)
{
    // Nothing sent is no save: the control must say so, not close as if it had worked.
    if (!m_next)
        throw std::logic_error("no planned session to edit");
    if (!m_env.editWorkSession)
        throw std::logic_error("no way to edit work sessions here");
    WorkSessionEdit edit;
    edit.calendarBlock = intent;
    // If this throws, neither the reload nor the drain runs.
    m_env.editWorkSession(m_next->id, edit);
    if (m_env.reload)
        m_env.reload();
    if (m_env.startDrain)
        m_env.startDrain();
}

} // namespace ostrel::calendar

#include "moc_CalendarTaskReservations.cpp"
