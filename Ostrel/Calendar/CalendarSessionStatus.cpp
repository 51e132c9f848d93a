#include "Ostrel/Calendar/CalendarSessionStatus.h"

#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

using Kind = ostrel::WorkSessionSyncState::Kind;
using Reason = WorkSessionFailure::Reason;

std::vector<WorkSessionOut> CalendarSessionStatus::visibleSessions(const QString &taskID, const Environment &env)
{
    if (taskID.isEmpty() || !env.sessionsForTask)
        return {};
    const bool completionWaits = env.hasPendingCompletion && env.hasPendingCompletion(taskID);
    std::vector<WorkSessionOut> shown;
    for (const WorkSessionOut &session : env.sessionsForTask(taskID)) {
        const std::optional<ostrel::WorkSessionSyncState> state = env.state ? env.state(session.id) : std::nullopt;
        if (!state || state->kind == Kind::synced)
            continue;
        if (state->kind != Kind::failed && completionWaits)
            continue;
        shown.push_back(session);
    }
    return shown;
}

CalendarSessionStatus::Spec CalendarSessionStatus::spec(const QString &taskID, const Environment &env, bool failed)
{
    Spec spec;
    spec.waitingCompletion = !taskID.isEmpty() && env.hasPendingCompletion && env.hasPendingCompletion(taskID);
    spec.failed = failed;
    spec.buttonsEnabled = !(env.isDraining && env.isDraining());
    for (const WorkSessionOut &session : visibleSessions(taskID, env)) {
        Row row;
        row.sessionID = session.id;
        row.start = Strings::CatalogueDates::abbreviatedDateShortTime(session.startsAt);
        const std::optional<ostrel::WorkSessionSyncState> state = env.state(session.id);
        if (state->kind != Kind::failed) {
            row.message = Strings::App::waitingToSync();
            spec.rows.push_back(std::move(row));
            continue;
        }
        const Reason reason = state->reason.value_or(Reason::rejected);
        const bool scheduling = env.schedulingConflicts && !env.schedulingConflicts(session.id).empty();
        if (scheduling)
            row.message = Strings::App::theScheduleChangedBeforeThis();
        else if (reason != Reason::conflict)
            row.message = Strings::App::couldntSyncThisSession();
        else
            row.message = Strings::App::thisSessionChangedElsewhere();
        if (reason != Reason::conflict)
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
    setObjectName(QStringLiteral("sessionStatus"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(14, 14, 14, 14);
    m_stack->setSpacing(10);
    hide();
}

void CalendarSessionStatus::showTask(const QString &taskID)
{
    if (taskID != m_taskID)
        m_failed = false;
    m_taskID = taskID;
    refresh();
}

void CalendarSessionStatus::refresh()
{
    Spec next = spec(m_taskID, m_env, m_failed);
    const bool same = next.waitingCompletion == m_spec.waitingCompletion && next.rows == m_spec.rows && next.failed == m_spec.failed
                      && next.buttonsEnabled == m_spec.buttonsEnabled;
    m_spec = std::move(next);
    if (!same || isHidden() != m_spec.empty())
        rebuild();
}

void CalendarSessionStatus::perform(const QString &sessionID, Action action)
{
    try {
        if (action == Action::retry) {
            if (m_env.retry)
                m_env.retry(sessionID);
        } else {
            if (m_env.resolve)
                m_env.resolve(sessionID, action == Action::keepLocal);
            m_failed = false;
        }
    } catch (const std::exception &) {
        m_failed = true;
        refresh();
        return;
    }
    if (m_env.reload)
        m_env.reload();
    refresh();
}

void CalendarSessionStatus::rebuild()
{
    while (QLayoutItem *item = m_stack->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Later: the pressed button may be among them.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (m_spec.empty()) {
        hide();
        return;
    }
    const auto caption = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setWeight(QFont::Medium);
        font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));
        label->setFont(font);
        return label;
    };
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    m_stack->addWidget(divider);
    if (m_spec.waitingCompletion)
        m_stack->addWidget(caption(Strings::App::waitingToSync()));
    for (const Row &row : m_spec.rows) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("sessionStatus.row.") + row.sessionID);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(caption(row.start));
        column->addWidget(caption(row.message));
        if (!row.buttons.empty()) {
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            for (const Button &button : row.buttons) {
                auto *push = new QPushButton(button.title, box);
                push->setEnabled(m_spec.buttonsEnabled);
                const QString id = row.sessionID;
                const Action action = button.action;
                connect(push, &QPushButton::clicked, this, [this, id, action] { perform(id, action); });
                buttons->addWidget(push);
            }
            buttons->addStretch(1);
            column->addLayout(buttons);
        }
        m_stack->addWidget(box);
    }
    if (m_spec.failed)
        m_stack->addWidget(caption(Strings::App::couldntSaveThisChangeKeep()));
    show();
}

} // namespace ostrel::calendar
