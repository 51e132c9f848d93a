/*
 * Shows the work sessions of one task that are still waiting or have failed, with buttons to retry
 * or settle a failure. All data and actions come through the callbacks in Environment, and every
 * callback is optional. showTask picks the task and refresh rebuilds the content from scratch;
 * retry and resolve call out, ask for a reload and then refresh, so the rows always come from
 * newly read state. workSessionSummary stands apart and gives one session as a line of text.
 */
#include "Ostrel/Calendar/CalendarSessionStatus.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel::calendar {

namespace {

// Shared by the summary and the rows, so both print a session's times in the same pattern.
const QString kDateTime = QStringLiteral("yMMMdjmm");

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

bool waiting(const std::optional<WorkSessionSyncState> &state)
{
    // A missing state equals no enumerator, so a session without one is neither waiting nor failed
    // and is not listed.
    return state == WorkSessionSyncState::localOnly || state == WorkSessionSyncState::pending;
}

bool failure(const std::optional<WorkSessionSyncState> &state)
{
    return state == WorkSessionSyncState::failed || state == WorkSessionSyncState::conflict;
}

} // namespace

QString workSessionSummary(const WorkSessionOut &session, const std::optional<WorkSessionSyncState> &state,
                           const QString &timeZone, const QString &locale)
{
    const GregorianCalendar cal(timeZone, 0, locale);
    QStringList parts;
    parts << cal.format(session.startsAt, kDateTime) + QStringLiteral(" \u2013 ") + cal.format(session.endsAt, kDateTime);
    // Whole minutes, rounded down: 9:00:00 to 10:00:30 is 60.5 minutes and reads as 60.
    parts << Strings::App::minutesText(qint64(std::floor(session.endsAt.secondsSince(session.startsAt) / 60)));
    // Names the zone the times above were formatted in.
    parts << cal.timeZoneID();
    if (waiting(state))
        parts << Strings::App::waitingToSync();
    else if (state == WorkSessionSyncState::conflict)
        parts << Strings::App::thisSessionChangedElsewhere();
    else if (state == WorkSessionSyncState::failed)
        parts << Strings::App::couldntSyncThisSession();
    return parts.join(QStringLiteral(", "));
}

CalendarSessionStatus::CalendarSessionStatus(Environment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("calendar.session-status"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Matches the initial m_empty; refresh makes the widget visible once there is content.
    hide();
}

std::vector<WorkSessionOut> CalendarSessionStatus::visibleSessions(const Environment &env, const QString &taskID)
{
    std::vector<WorkSessionOut> shown;
    if (taskID.isEmpty() || !env.sessionsForTask)
        return shown;
    // Without the callback no completion counts as waiting, and the waiting sessions are listed
    // one by one.
    const bool completionWaits = env.hasPendingCompletion && env.hasPendingCompletion(taskID);
    for (WorkSessionOut &session : env.sessionsForTask(taskID)) {
        const std::optional<WorkSessionSyncState> state = env.sessionState ? env.sessionState(session.id) : std::nullopt;
        // With one failed and two waiting sessions this keeps all three, or only the failed one
        // while the completion waits. Sessions in any other state are left out.
        if (failure(state) || (waiting(state) && !completionWaits))
            shown.push_back(std::move(session));
    }
    return shown;
}

void CalendarSessionStatus::showTask(const QString &taskID)
{
    // Showing the same task again keeps the failure line, as its last action still failed.
    if (taskID != m_taskID)
        m_failed = false;
    m_taskID = taskID;
    refresh();
}

void CalendarSessionStatus::refresh()
{
    if (m_content) {
        // Out of the tree at once; deleted later, as a button of it may be what called.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
    }
    const bool completionWaits = !m_taskID.isEmpty() && m_env.hasPendingCompletion && m_env.hasPendingCompletion(m_taskID);
    const std::vector<WorkSessionOut> sessions = visibleSessions(m_env, m_taskID);
    // The failure line does not count here: once no session and no completion is left to report,
    // the widget hides even if m_failed is set.
    m_empty = !completionWaits && sessions.empty();
    setVisible(!m_empty);
    if (m_empty)
        return;
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    auto *divider = new QFrame(m_content);
    divider->setObjectName(QStringLiteral("calendar.session-status.divider"));
    divider->setFixedHeight(1);
    // The divider is a plain one-pixel frame, so its color shows only if the background is filled
    // from the palette's Window role. The color is read at each rebuild and follows the appearance
    // of that moment.
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, ostrel::Environment::appearance(this)));
    divider->setPalette(line);
    stack->addWidget(divider);
    if (completionWaits)
        stack->addWidget(caption(Strings::App::waitingToSync(), m_content));
    for (const WorkSessionOut &session : sessions)
        stack->addWidget(row(session, m_content));
    if (m_failed) {
        QLabel *message = caption(Strings::App::couldntSaveThisChangeKeep(), m_content);
        message->setObjectName(QStringLiteral("calendar.session-status.failed"));
        stack->addWidget(message);
    }
    m_layout->addWidget(m_content);
}

QWidget *CalendarSessionStatus::row(const WorkSessionOut &session, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("calendar.session-status.") + session.id);
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(caption(GregorianCalendar::current().format(session.startsAt, kDateTime), row));
    // Read again because the session itself does not carry its sync state.
    const std::optional<WorkSessionSyncState> state = m_env.sessionState ? m_env.sessionState(session.id) : std::nullopt;
    // A waiting session needs no decision, so its row ends without buttons.
    if (waiting(state)) {
        stack->addWidget(caption(Strings::App::waitingToSync(), row));
        return row;
    }
    const bool scheduling = m_env.schedulingConflicts && !m_env.schedulingConflicts(session.id).empty();
    const bool conflict = state == WorkSessionSyncState::conflict;
    // A scheduling conflict takes precedence in the message whatever the state is. The buttons
    // further down go by the state first: a failed session with a scheduling conflict reads that
    // the schedule changed but offers only the retry, while one in conflict gets the keep and
    // discard pair with the scheduling titles.
    const QString message = scheduling ? Strings::App::theScheduleChangedBeforeThis()
                            : !conflict ? Strings::App::couldntSyncThisSession()
                                        : Strings::App::thisSessionChangedElsewhere();
    stack->addWidget(caption(message, row));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Taken once per build: the buttons stay disabled after draining ends until something calls
    // refresh.
    const bool draining = m_env.isDraining && m_env.isDraining();
    // The handlers need their own copy, since the session belongs to a vector local to refresh
    // that is gone by the time of a click.
    const QString id = session.id;
    const auto add = [&](const QString &title, const QString &name, std::function<void()> action) {
        auto *button = new StyledButton(row);
        button->setTitle(title);
        button->setLook(HeaderActionStyle::subtleSolid);
        ostrel::Environment::set(button, ostrel::Environment::quietStateAction, true);
        button->setObjectName(name);
        button->setAccessibleName(title);
        button->setEnabled(!draining);
        // This widget is the context object, so the connection ends with it and the handler cannot
        // run on a destroyed view.
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        buttons->addWidget(button);
    };
    // The old rows go with deleteLater, so a handler may rebuild the view under its own button.
    const auto later = [this](std::function<void(CalendarSessionStatus &)> f) { return [this, f = std::move(f)] { f(*this); }; };
    if (!conflict) {
        add(Strings::App::tryAgain(), QStringLiteral("calendar.session-status.retry"), later([id](CalendarSessionStatus &s) { s.retry(id); }));
    } else {
        // Keep and discard are the two answers to one question and reach resolve as keepLocal true
        // and false.
        add(scheduling ? Strings::App::scheduleAnyway() : Strings::App::keepThisTime(), QStringLiteral("calendar.session-status.keep"),
            later([id](CalendarSessionStatus &s) { s.resolve(id, true); }));
        add(scheduling ? Strings::App::discardSchedule() : Strings::App::useSyncedTime(), QStringLiteral("calendar.session-status.discard"),
            later([id](CalendarSessionStatus &s) { s.resolve(id, false); }));
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
    return row;
}

void CalendarSessionStatus::retry(const QString &sessionID)
{
    try {
        // A missing callback is thrown so that it takes the same path as a change that could not
        // be queued, and the user sees the failure line instead of a button that does nothing.
        if (!m_env.retry)
            throw std::runtime_error("no retry");
        m_env.retry(sessionID);
    } catch (const std::exception &) {
        m_failed = true;
        refresh();
        // No reload after a failure: nothing was queued, and refresh alone brings up the message.
        return;
    }
    // Reload comes before refresh, so the rows are built from the sessions as they stand after the
    // retry.
    if (m_env.reload)
        m_env.reload();
    refresh();
}

void CalendarSessionStatus::resolve(const QString &sessionID, bool keepLocal)
{
    try {
        if (!m_env.resolve)
            throw std::runtime_error("no resolution");
        m_env.resolve(sessionID, keepLocal);
    } catch (const std::exception &) {
        m_failed = true;
        refresh();
        return;
    }
    // Cleared only once the callback has returned, so the message of an earlier failure disappears
    // with the first choice that goes through.
    m_failed = false;
    if (m_env.reload)
        m_env.reload();
    refresh();
}

} // namespace ostrel::calendar
