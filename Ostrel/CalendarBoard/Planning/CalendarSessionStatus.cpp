/*
 * Turns a task's work sessions and their sync states into rows, and draws the rows in a widget
 * that hides itself when there is nothing to report. visibleSessions() filters the sessions,
 * spec() turns those left into plain comparable data, and rebuild() makes the widgets from that
 * data. showTask(), refresh() and perform() all end on one path: compute a new Spec, compare it
 * with the one on screen, and rebuild only if they differ. The static functions touch no widget,
 * so what would be shown can be worked out without a view.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarSessionStatus.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace ostrel::calendar {

namespace {

// An absent state equals neither value, so a session without a state is neither waiting nor failed
// and gets no row.
bool waiting(const std::optional<WorkSessionSyncState> &state)
{
    return state == WorkSessionSyncState::localOnly || state == WorkSessionSyncState::pending;
}

// A conflict counts as a failure here; spec() tells the two apart when it picks the message and
// the buttons.
bool failure(const std::optional<WorkSessionSyncState> &state)
{
    return state == WorkSessionSyncState::failed || state == WorkSessionSyncState::conflict;
}

// Caption type in the muted foreground, as every text of the view.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    label->setWordWrap(true);
    followMutedTextColor(label);
    return label;
}

// The name depends on the action alone, so rows can share it; the row's box, named after the
// session, tells them apart.
QString buttonName(CalendarSessionStatus::Action action)
{
    switch (action) {
    case CalendarSessionStatus::Action::retry:
        return QStringLiteral("calendar.session-status.retry");
    case CalendarSessionStatus::Action::keepLocal:
        return QStringLiteral("calendar.session-status.keep");
    case CalendarSessionStatus::Action::dropLocal:
        return QStringLiteral("calendar.session-status.discard");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when an action is added.
    return {};
}

} // namespace

QString workSessionSummary(const WorkSessionOut &session, const std::optional<WorkSessionSyncState> &state,
                           const QString &timeZone, const QString &locale)
{
    static const QString dateTime = QStringLiteral("yMMMdjmm");
    const GregorianCalendar cal(timeZone, 0, locale);
    QStringList parts;
    parts << cal.format(session.startsAt, dateTime) + QStringLiteral(" \u2013 ") + cal.format(session.endsAt, dateTime);
    // Whole minutes, rounded down: 09:00:00 to 09:45:50 is 2750 s, or 45.83 minutes, and is given
    // as 45.
    parts << Strings::App::minutesText(qint64(std::floor(session.endsAt.secondsSince(session.startsAt) / 60)));
    parts << cal.timeZoneID();
    if (waiting(state))
        parts << Strings::App::waitingToSync();
    else if (state == WorkSessionSyncState::conflict)
        parts << Strings::App::thisSessionChangedElsewhere();
    else if (state == WorkSessionSyncState::failed)
        parts << Strings::App::couldntSyncThisSession();
    return parts.join(QStringLiteral(", "));
}

std::vector<WorkSessionOut> CalendarSessionStatus::visibleSessions(const Environment &env, const QString &taskID)
{
    std::vector<WorkSessionOut> shown;
    if (taskID.isEmpty() || !env.sessionsForTask)
        return shown;
    const bool completionWaits = env.hasPendingCompletion && env.hasPendingCompletion(taskID);
    // The returned vector lives until the loop ends, so its sessions can be moved out. The state
    // is looked up first, while the session still holds its id.
    for (WorkSessionOut &session : env.sessionsForTask(taskID)) {
        const std::optional<WorkSessionSyncState> state = env.sessionState ? env.sessionState(session.id) : std::nullopt;
        // With one pending and one failed session both are kept, but only the failed one while the
        // completion waits.
        if (failure(state) || (waiting(state) && !completionWaits))
            shown.push_back(std::move(session));
    }
    return shown;
}

CalendarSessionStatus::Spec CalendarSessionStatus::spec(const Environment &env, const QString &taskID, bool failed)
{
    Spec spec;
    spec.waitingCompletion = !taskID.isEmpty() && env.hasPendingCompletion && env.hasPendingCompletion(taskID);
    spec.failed = failed;
    // Without isDraining the buttons stay enabled. The flag is part of the Spec, so a drain that
    // starts or ends makes the next refresh() rebuild the view.
    spec.buttonsEnabled = !(env.isDraining && env.isDraining());
    for (const WorkSessionOut &session : visibleSessions(env, taskID)) {
        Row row;
        row.sessionID = session.id;
        row.start = Strings::CatalogueDates::abbreviatedDateShortTime(session.startsAt);
        // Called without a check: visibleSessions() keeps only sessions that have a state, so with
        // sessionState unset this loop has nothing to go through.
        const std::optional<WorkSessionSyncState> state = env.sessionState(session.id);
        if (waiting(state)) {
            row.message = Strings::App::waitingToSync();
            spec.rows.push_back(std::move(row));
            continue;
        }
        const bool conflict = state == WorkSessionSyncState::conflict;
        // Scheduling conflicts decide the message ahead of the sync state, but the buttons still
        // follow the state: a failed session with such conflicts gets the schedule message and
        // only the retry button.
        const bool scheduling = env.schedulingConflicts && !env.schedulingConflicts(session.id).empty();
        if (scheduling)
            row.message = Strings::App::theScheduleChangedBeforeThis();
        else if (!conflict)
            row.message = Strings::App::couldntSyncThisSession();
        else
            row.message = Strings::App::thisSessionChangedElsewhere();
        // Retry is for failed sessions alone. A conflict is settled by picking a side, and both
        // pairs of titles lead to the same two actions.
        if (!conflict)
            row.buttons = {{Strings::Common::tryAgain(), Action::retry}};
        else if (scheduling)
            row.buttons = {{Strings::App::scheduleAnyway(), Action::keepLocal}, {Strings::App::discardSchedule(), Action::dropLocal}};
        else
            row.buttons = {{Strings::App::keepThisTime(), Action::keepLocal}, {Strings::App::useSyncedTime(), Action::dropLocal}};
        spec.rows.push_back(std::move(row));
    }
    return spec;
}

CalendarSessionStatus::CalendarSessionStatus(Environment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("calendar.session-status"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // No Spec has been computed yet; rebuild() shows the view once there is something in it.
    hide();
}

void CalendarSessionStatus::showTask(const QString &taskID)
{
    // Compared before m_taskID is overwritten. Showing the same task again keeps its failure
    // message.
    if (taskID != m_taskID)
        m_failed = false;
    m_taskID = taskID;
    refresh();
}

void CalendarSessionStatus::refresh()
{
    Spec next = spec(m_env, m_taskID, m_failed);
    // m_spec starts out default-constructed and can equal the first computed one, so m_built makes
    // sure the first pass goes through.
    if (m_built && next == m_spec)
        return;
    m_spec = std::move(next);
    m_built = true;
    rebuild();
}

// A missing callback is thrown into the same catch as a change that could not be queued, so both
// set the failure flag. After a failure the reload is skipped and only the view is brought up to
// date.
void CalendarSessionStatus::perform(const QString &sessionID, Action action)
{
    try {
        if (action == Action::retry) {
            if (!m_env.retry)
                throw std::runtime_error("no retry");
            m_env.retry(sessionID);
        } else {
            if (!m_env.resolve)
                throw std::runtime_error("no resolution");
            m_env.resolve(sessionID, action == Action::keepLocal);
            m_failed = false;
        }
    } catch (const std::exception &) {
        m_failed = true;
        refresh();
        return;
    }
    // The reload comes first so that refresh() reads the sessions as they are after the change.
    if (m_env.reload)
        m_env.reload();
    refresh();
}

void CalendarSessionStatus::rebuild()
{
    // A button pressed from the keyboard usually changes its row: the keyboard stays in the view.
    QWidget *old = m_content;
    // Taken before the old content is hidden, because Qt moves the focus away from a widget that
    // gets hidden.
    const RebuildFocus focus = RebuildFocus::take(old);
    if (m_content) {
        // Out of the tree at once; deleted later, as a button of it may be what called.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
    }
    setVisible(!m_spec.empty());
    // A failure message alone does not keep the view open: empty() looks only at the completion
    // line and the rows.
    if (m_spec.empty())
        return;
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    auto *divider = new QFrame(m_content);
    divider->setObjectName(QStringLiteral("calendar.session-status.divider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, ostrel::Environment::appearance(this)));
    divider->setPalette(line);
    stack->addWidget(divider);
    if (m_spec.waitingCompletion)
        stack->addWidget(caption(Strings::App::waitingToSync(), m_content));
    for (const Row &row : m_spec.rows) {
        auto *box = new QWidget(m_content);
        box->setObjectName(QStringLiteral("calendar.session-status.") + row.sessionID);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(caption(row.start, box));
        column->addWidget(caption(row.message, box));
        if (!row.buttons.empty()) {
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            for (const Button &button : row.buttons) {
                auto *push = new StyledButton(box);
                push->setTitle(button.title);
                push->setLook(HeaderActionStyle::subtleSolid);
                ostrel::Environment::set(push, ostrel::Environment::quietStateAction, true);
                push->setObjectName(buttonName(button.action));
                push->setAccessibleName(button.title);
                push->setEnabled(m_spec.buttonsEnabled);
                // Copies, because row and button refer into m_spec, which perform() may replace
                // through refresh().
                const QString id = row.sessionID;
                const Action action = button.action;
                connect(push, &QAbstractButton::clicked, this, [this, id, action] { perform(id, action); });
                buttons->addWidget(push);
            }
            buttons->addStretch(1);
            column->addLayout(buttons);
        }
        stack->addWidget(box);
    }
    if (m_spec.failed) {
        QLabel *message = caption(Strings::App::couldntSaveThisChangeKeep(), m_content);
        message->setObjectName(QStringLiteral("calendar.session-status.failed"));
        stack->addWidget(message);
    }
    m_layout->addWidget(m_content);
    // The old content is only scheduled for deletion, so the pointer is still valid here, and the
    // new buttons already exist to take the focus.
    focus.restore(old, m_content);
}

} // namespace ostrel::calendar

#include "moc_CalendarSessionStatus.cpp"
