/*
 * Runs the placement bar and the notice strip of the calendar, and turns drops, edits, removals
 * and undo into calls on the editing service. A dropped task or an opened session becomes a draft
 * in openBar, and submitBar writes it when the bar asks; editSession writes at once and falls back
 * to the bar on overlaps, conflicts or errors. One bar and one undo are held at a time, and a
 * newer one replaces the older. After a successful change, reload asks the planning model to load
 * again.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Calendar/CalendarSources.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

// The model is held by reference and must outlive this widget. From the body on, only m_services
// may be used, since the parameter has been moved from.
CalendarSessionPlanner::CalendarSessionPlanner(TasksCalendarModel &model, CalendarPlanningServices services, QWidget *parent)
    : QWidget(parent), m_model(model), m_services(std::move(services))
{
    setObjectName(QStringLiteral("calendar.planner"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("calendar.planner.notice"));
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(18, 6, 18, 6);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("calendar.planner.noticeText"));
    m_noticeText->setWordWrap(true);
    row->addWidget(m_noticeText, 1);
    m_undoButton = new QPushButton(Strings::Common::undo(), m_notice);
    m_undoButton->setObjectName(QStringLiteral("calendar.planner.undo"));
    connect(m_undoButton, &QPushButton::clicked, this, &CalendarSessionPlanner::undo);
    row->addWidget(m_undoButton);
    auto *dismiss = new QPushButton(Strings::App::dismiss(), m_notice);
    dismiss->setObjectName(QStringLiteral("calendar.planner.dismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // Dismissing gives up the undo as well, so none is held that the user can no longer see.
        m_undo = std::monostate{};
        m_notice->hide();
    });
    row->addWidget(dismiss);
    m_notice->hide();
    m_layout->addWidget(m_notice);
    // A bar opened before the service said whether sessions can be planned, or before the
    // sessions were read, follows what arrives.
    if (m_services.planning)
        connect(m_services.planning, &CalendarPlanningModel::changed, this, &CalendarSessionPlanner::refreshBarInputs);
    // The task under an open bar completed, deleted or moved away: the bar closes.
    connect(&m_model, &TasksCalendarModel::changed, this, [this] {
        if (m_barModel) {
            const std::optional<TaskOut> task = taskOf(m_barModel->draft().taskID);
            if (!task || task->done)
                closeBar();
        }
    });
}

void CalendarSessionPlanner::refreshBarInputs()
{
    if (!m_barModel)
        return;
    // If the task is gone the inputs stay as they are; closing the bar is left to the handler of
    // the tasks model.
    if (const std::optional<TaskOut> task = taskOf(m_barModel->draft().taskID))
        m_barModel->setInputs(inputsFor(*task, canSchedule()));
}

// The callbacks capture this object directly, so they must not be called after it is destroyed.
// Only the drop reports back, telling whether a bar was opened.
void CalendarSessionPlanner::install(TasksCalendarModel::Callbacks &callbacks)
{
    callbacks.onDropTask = [this](const CalendarTaskTransfer &transfer, Date start) { return placeTask(transfer, start); };
    callbacks.onEditSession = [this](const CalendarSessionEditIntent &intent) { editSession(intent); };
    callbacks.onOpenSessionEditor = [this](const WorkSessionOut &session) { openSessionEditor(session); };
    callbacks.onRemoveSession = [this](const QString &id) { removeSession(id); };
}

QString CalendarSessionPlanner::systemZone() const
{
    const QString zone = m_services.calendar().timeZoneID();
    return zone.isEmpty() ? QStringLiteral("UTC") : zone;
}

// Returns a copy, so the result stays usable when the model's list changes during a later call.
std::optional<TaskOut> CalendarSessionPlanner::taskOf(const QString &taskID) const
{
    for (const TaskOut &task : m_model.tasks())
        if (task.id == taskID)
            return task;
    return std::nullopt;
}

bool CalendarSessionPlanner::canSchedule() const
{
    return m_services.planning && m_services.planning->canSchedule();
}

std::vector<WorkSessionOut> CalendarSessionPlanner::sessions() const
{
    return m_services.planning ? m_services.planning->taskSessions() : std::vector<WorkSessionOut>{};
}

CalendarPlacementInputs CalendarSessionPlanner::inputsFor(const TaskOut &task, bool schedulable)
{
    CalendarPlacementInputs inputs;
    inputs.task = task;
    inputs.sessions = sessions();
    inputs.canSchedule = schedulable;
    std::vector<TaskCalendarEvent> events = m_model.periodEvents();
    // Calendar copies of planned sessions are taken out, or a session could be shown as
    // overlapping its own event.
    inputs.events = m_services.planning ? m_services.planning->eventsExcludingPlannedSessionCopies(std::move(events)) : std::move(events);
    return inputs;
}

// Writes nothing: it opens a bar whose submission creates the session. False means the task is
// unknown or there is no planning model.
bool CalendarSessionPlanner::placeTask(const CalendarTaskTransfer &transfer, Date start)
{
    const std::optional<TaskOut> task = taskOf(transfer.taskID);
    if (!task || !m_services.planning)
        return false;
    CalendarPlacementDraft draft;
    draft.taskID = task->id;
    draft.start = start;
    draft.minutes = defaultSessionMinutes(*task, m_services.planning->sessionsForTask(task->id), m_services.now());
    openBar(std::move(draft), *task);
    return true;
}

void CalendarSessionPlanner::openSessionEditor(const WorkSessionOut &session)
{
    const std::optional<TaskOut> task = taskOf(session.taskID);
    // The scope is needed because the intent stores it and submit compares it with the one current
    // at that time.
    if (!task || !m_model.sessionScope())
        return;
    CalendarPlacementDraft draft;
    draft.taskID = task->id;
    draft.start = session.startsAt;
    draft.minutes = sessionLengthMinutes(session.startsAt, session.endsAt);
    // The timing starts equal to the baseline, so submitting the bar untouched changes nothing and
    // offers no undo.
    draft.sessionEdit = CalendarSessionEditIntent{
        session, WorkSessionDraft{session.startsAt, session.endsAt, session.timeZone, {}}, *m_model.sessionScope()};
    openBar(std::move(draft), *task);
}

void CalendarSessionPlanner::openBar(CalendarPlacementDraft draft, const TaskOut &task)
{
    // The old bar goes first, so listeners get its placementClosed before the placementOpened of
    // the new one.
    closeBar();
    auto *model = new CalendarPlacementBarModel(std::move(draft), inputsFor(task, canSchedule()), m_services.calendar(),
                                                m_services.now, this);
    m_barModel = model;
    // With a host the bar is made without a parent and handed over; otherwise it is a child placed
    // at the top of the layout, above the notice.
    m_bar = new CalendarPlacementBar(model, m_barHost ? nullptr : this);
    connect(model, &CalendarPlacementBarModel::submitRequested, this, &CalendarSessionPlanner::submitBar);
    connect(model, &CalendarPlacementBarModel::cancelRequested, this, &CalendarSessionPlanner::closeBar);
    if (m_barHost) {
        m_barHost(m_bar);
    } else {
        m_layout->insertWidget(0, m_bar);
        m_bar->show();
    }
    m_bar->setFocus();
    // The draft is read back from the model, as the parameter was moved into it.
    Q_EMIT placementOpened(model->draft());
}

bool CalendarSessionPlanner::openPlacement(CalendarPlacementDraft draft)
{
    const std::optional<TaskOut> task = taskOf(draft.taskID);
    if (!task)
        return false;
    openBar(std::move(draft), *task);
    return true;
}

void CalendarSessionPlanner::closePlacement()
{
    closeBar();
}

void CalendarSessionPlanner::closeBar()
{
    // The bar's own signal may be on the stack.
    if (m_bar) {
        m_bar->hide();
        m_bar->deleteLater();
    }
    // Noted before the pointers are cleared, so that closing when no bar is open emits nothing.
    const bool open = m_bar || m_barModel;
    if (m_barModel)
        m_barModel->deleteLater();
    // Cleared before the signal, so a listener that opens or closes a placement in response does
    // not meet the old bar.
    m_bar = nullptr;
    m_barModel = nullptr;
    if (open)
        Q_EMIT placementClosed();
}

void CalendarSessionPlanner::submitBar()
{
    if (!m_barModel)
        return;
    // A copy, because closeBar lets go of the model while the draft is still in use.
    CalendarPlacementDraft draft = m_barModel->draft();
    // The conflicts the bar shows count as accepted only if the user confirmed them; otherwise
    // submit gets an empty set and refuses any conflict.
    const std::set<QString> accepted = draft.acceptedConflicts ? m_barModel->conflictCodes() : std::set<QString>{};
    WorkSessionDraft timing = draft.workSessionDraft(systemZone());
    try {
        if (draft.sessionEdit) {
            CalendarSessionEditIntent intent = *draft.sessionEdit;
            intent.timing = timing;
            const std::optional<CalendarSessionUndo> undo =
                m_services.editing.submit(intent, taskOf(draft.taskID), sessions(), canSchedule(), accepted);
            // Closing waits until the write has returned: if it throws, the bar is still open for
            // the handlers below to show the failure.
            closeBar();
            // Without an undo record the timing was unchanged, and the bar closes with no notice.
            if (undo) {
                m_undo = *undo;
                showNotice(Strings::App::workSessionMoved(), true);
            }
        } else {
            // A new session does not pass through submit, so the accepted codes are put on the
            // draft here.
            timing.conflictOverrides = accepted;
            m_services.create(draft.taskID, timing);
            closeBar();
        }
    } catch (const CalendarSessionEditFailure &failure) {
        // This type derives from std::exception, so its handler has to stand before the general
        // one.
        if (failure.kind() == CalendarSessionEditFailure::Kind::conflicts) {
            // New conflicts since the bar drew: it shows them and asks again.
            draft.acceptedConflicts = false;
            m_barModel->setDraft(draft);
        } else {
            closeBar();
            showNotice(Strings::App::thisWorkSessionChangedElsewhere(), false);
        }
        return;
    } catch (const std::exception &) {
        // Other errors keep the bar and its draft, marked as failed, so the entered time is not
        // lost.
        draft.failed = true;
        m_barModel->setDraft(draft);
        return;
    }
    reload();
}

// Handles a finished edit such as a drag, without asking when nothing stands in the way. A missing
// task is left for submit to refuse.
void CalendarSessionPlanner::editSession(const CalendarSessionEditIntent &intent)
{
    const std::optional<TaskOut> task = taskOf(intent.baseline.taskID);
    CalendarPlacementDraft draft;
    draft.taskID = intent.baseline.taskID;
    draft.start = intent.timing.startsAt;
    draft.minutes = sessionLengthMinutes(intent.timing.startsAt, intent.timing.endsAt);
    // The whole intent goes along, so a bar opened from this draft keeps the exact timing and not
    // just the whole minutes.
    draft.sessionEdit = intent;
    // A new time over calendar events is confirmed in the bar before anything is written.
    if (task) {
        // A temporary model that is only asked for overlaps and is never shown. Calendar overlaps
        // need this separate look because submit is given sessions but no events.
        CalendarPlacementBarModel probe(draft, inputsFor(*task, canSchedule()), m_services.calendar(), m_services.now);
        if (!probe.overlapping().empty()) {
            openBar(std::move(draft), *task);
            return;
        }
    }
    try {
        // Nothing has been accepted yet, so any conflict throws and leads to the bar, where it can
        // be confirmed.
        const std::optional<CalendarSessionUndo> undo = m_services.editing.submit(intent, task, sessions(), canSchedule(), {});
        if (undo) {
            m_undo = *undo;
            showNotice(Strings::App::workSessionMoved(), true);
        }
    } catch (const CalendarSessionEditFailure &failure) {
        if (failure.kind() == CalendarSessionEditFailure::Kind::conflicts && task)
            openBar(std::move(draft), *task);
        else
            showNotice(Strings::App::thisWorkSessionChangedElsewhere(), false);
        return;
    } catch (const std::exception &) {
        if (task) {
            draft.failed = true;
            openBar(std::move(draft), *task);
        }
        return;
    }
    reload();
}

void CalendarSessionPlanner::removeSession(const QString &sessionID)
{
    try {
        // Assigned only once the removal has succeeded. If it throws, the failure notice below
        // also drops the undo of an earlier change.
        m_undo = m_services.editing.removal(sessionID, canSchedule());
        showNotice(Strings::App::workSessionRemovedFromThe(), true);
    } catch (const std::exception &) {
        showNotice(Strings::App::thisWorkSessionCouldNot(), false);
        return;
    }
    reload();
}

void CalendarSessionPlanner::undo()
{
    // The offer is taken out before it runs, so a second click finds nothing, and a function that
    // offers a new undo does not overwrite the one being executed.
    const auto offered = std::exchange(m_undo, std::monostate{});
    m_notice->hide();
    try {
        if (const auto *edit = std::get_if<CalendarSessionUndo>(&offered)) {
            const CalendarSessionEditIntent back = edit->reverseIntent();
            // The reversal passes the same checks as any edit and accepts no conflicts, so it is
            // refused if the old time is now taken. The returned record is ignored: an undo cannot
            // itself be undone.
            m_services.editing.submit(back, taskOf(back.baseline.taskID), sessions(), canSchedule(), {});
        } else if (const auto *removal = std::get_if<CalendarSessionRemoval>(&offered)) {
            m_services.editing.restore(*removal, taskOf(removal->before.taskID), sessions(), canSchedule());
        } else if (const auto *other = std::get_if<std::function<void()>>(&offered)) {
            (*other)();
        } else {
            // Nothing was on offer, so there is nothing to reload.
            return;
        }
    } catch (const std::exception &) {
        showNotice(Strings::App::thisChangeCanNoLonger(), false);
        return;
    }
    reload();
}

// The function is kept until it is used, dismissed or replaced by a later notice or undo, so
// whatever it captures must stay valid that long.
void CalendarSessionPlanner::offerUndo(const QString &text, std::function<void()> undo)
{
    m_undo = std::move(undo);
    showNotice(text, true);
}

bool CalendarSessionPlanner::scheduleTask(const QString &taskID, Date day, const std::vector<TaskCalendarEvent> &dayEvents)
{
    const std::optional<TaskOut> task = taskOf(taskID);
    if (!canSchedule() || !m_model.sessionScope() || !task || task->done)
        return false;
    // A task that already has a planned session gets that one opened instead of a second. This
    // includes a past one, since the latest is returned when none is running or to come.
    if (const std::optional<WorkSessionOut> planned = nextPlannedSession(taskID, sessions(), m_services.now())) {
        openSessionEditor(*planned);
        return true;
    }
    CalendarPlacementDraft draft;
    draft.taskID = taskID;
    draft.minutes = 30;
    // The length must be set first, as the search looks for a gap of that many minutes.
    draft.start = firstFreeSessionStart(day, draft.minutes, dayEvents, sessions(), m_services.calendar());
    openBar(std::move(draft), *task);
    return true;
}

void CalendarSessionPlanner::showNotice(const QString &text, bool undoable)
{
    // A plain notice hides the button, so an earlier undo is dropped with it. Callers that offer
    // one set m_undo before coming here.
    if (!undoable)
        m_undo = std::monostate{};
    m_noticeText->setText(text);
    m_undoButton->setVisible(undoable);
    m_notice->show();
}

std::optional<QString> CalendarSessionPlanner::noticeText() const
{
    // isVisibleTo ignores whether the planner itself is on screen, so the text is also reported
    // while the planner or its window is hidden.
    return m_notice->isVisibleTo(this) ? std::optional(m_noticeText->text()) : std::nullopt;
}

void CalendarSessionPlanner::reload()
{
    if (m_services.planning)
        m_services.planning->reload();
}

} // namespace ostrel::calendar

#include "moc_CalendarSessionPlanner.cpp"
