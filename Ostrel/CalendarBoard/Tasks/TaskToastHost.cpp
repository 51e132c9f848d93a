#include "Ostrel/CalendarBoard/Tasks/TaskToastHost.h"

#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QUndoStack>
#include <QtWidgets/QWidget>

#include <cmath>

namespace ostrel {

namespace {

// An undo step of the task commands on a QUndoStack: the first redo is the command itself.
class ModelUndoCommand : public QUndoCommand {
public:
    ModelUndoCommand(TaskCommandModel::UndoStep step, TaskCommandModel &commands)
        : QUndoCommand(step.name), m_step(std::move(step)), m_commands(&commands)
    {
    }
    const Uuid &stepID() const { return m_step.id; }
    // A notice's Undo took the step back while later steps stood above it: the stack passes
    // over it once, so that it is not taken back twice.
    void markTakenBack() { m_takenBack = true; }
    void undo() override
    {
        if (std::exchange(m_takenBack, false))
            return;
        m_step.undo();
        if (m_commands)
            m_commands->undoStepUndone(m_step.id);
    }
    void redo() override
    {
        if (m_pushed)
            m_step.redo();
        m_pushed = true;
    }

private:
    TaskCommandModel::UndoStep m_step;
    QPointer<TaskCommandModel> m_commands;
    bool m_pushed = false;
    bool m_takenBack = false;
};

} // namespace

TaskToastHost::TaskToastHost(QWidget *page, TaskCommandModel &commands)
    : QObject(page)
    , m_page(page)
    , m_commands(&commands)
{
    m_undo = new QUndoStack(page);
    QAction *undo = m_undo->createUndoAction(page);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    page->addAction(undo);
    QAction *redo = m_undo->createRedoAction(page);
    // The desktop's Redo keys and Ctrl+Shift+Z, each once: where Redo is Ctrl+Shift+Z already (the
    // X11 scheme), naming it twice makes the key ambiguous and it runs nothing.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (const QKeySequence shiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z); !redoKeys.contains(shiftZ))
        redoKeys.prepend(shiftZ);
    redo->setShortcuts(redoKeys);
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    page->addAction(redo);
    // The next render finds no notice: its card goes without leaving.
    connect(&commands, &TaskCommandModel::toastForgotten, this, [this] { m_pressed = true; });
    connect(&commands, &TaskCommandModel::undoStepAdded, page,
            [this](const TaskCommandModel::UndoStep &step) { m_undo->push(new ModelUndoCommand(step, *m_commands)); });
    // The notice's Undo and the window's are one step: Ctrl+Z after the notice's Undo takes back
    // the step before it, and Ctrl+Shift+Z makes the change again.
    commands.setUndoStepRunner([undo = QPointer<QUndoStack>(m_undo)](const Uuid &id) {
        if (!undo)
            return false;
        for (int i = undo->count() - 1; i >= 0; --i) {
            const auto *command = dynamic_cast<const ModelUndoCommand *>(undo->command(i));
            if (!command || command->stepID() != id)
                continue;
            if (i >= undo->index())
                return true;   // taken back already
            if (i == undo->index() - 1) {
                undo->undo();
                return true;
            }
            const_cast<ModelUndoCommand *>(command)->markTakenBack();
            return false;
        }
        return false;
    });
}

NotificationCard *TaskToastHost::card() const
{
    return m_card;
}

QRect TaskToastHost::restingGeometry() const
{
    if (!m_card)
        return {};
    const QSize size = m_card->sizeHint().expandedTo(m_card->minimumSize());
    return QRect(QPoint(m_page->width() - 20 - size.width(), m_page->height() - 18 - size.height()), size);
}

void TaskToastHost::place()
{
    if (!m_card || m_card->handedOff())
        return;
    // An entering card follows its resting place on its own.
    if (!m_entering)
        m_card->setGeometry(restingGeometry());
    m_card->raise();
}

void TaskToastHost::render(const std::optional<QString> &text, const QString &symbol, const std::optional<QString> &action)
{
    if (!text) {
        if (m_card)
            remove(!m_pressed);
        m_pressed = false;
        return;
    }
    const std::optional<Uuid> toastID = m_commands && m_commands->toast() ? std::optional(m_commands->toast()->id) : std::nullopt;
    if (m_card && m_text == *text && m_symbol == symbol && m_action == action) {
        m_toastID = toastID;
        place();
        return;
    }
    // A newer notice takes the card's place at once; only a card coming onto an empty corner slides in.
    const bool replacing = m_card != nullptr;
    if (m_card)
        remove(false);
    m_pressed = false;
    m_text = *text;
    m_symbol = symbol;
    m_action = action;
    m_toastID = toastID;
    NotificationCardContent content;
    content.headline = *text;
    content.primaryLabel = action;
    content.symbol = symbol;
    content.tone = symbol == QLatin1String("checkmark.circle.fill") ? ActionTone::success : ActionTone::neutral;
    auto *card = new NotificationCard(content, NotificationCardPresentation::inApp, QIcon::fromTheme(QStringLiteral("ostrel")), m_page);
    card->setObjectName(QStringLiteral("tasks.toast"));
    // A card answers for the notice it shows: once it leaves or another takes the model's place
    // before the page draws, its press reaches no other notice's action.
    const bool offersUndo = action == Strings::Common::undo();
    connect(card, &NotificationCard::activated, this, [this, card, offersUndo] {
        m_pressed = true;
        if (!m_commands)
            return;
        const std::optional<Uuid> shown = card == m_card ? m_toastID : std::nullopt;
        m_commands->triggerToastAction(shown, offersUndo);
    });
    connect(card, &NotificationCard::closeRequested, this, [this, card] {
        m_pressed = true;
        if (m_commands && card == m_card && m_commands->toast() && m_commands->toast()->id == m_toastID)
            m_commands->dismissToast();
    });
    m_card = card;
    card->setGeometry(restingGeometry());
    // Under a window's feedback stack the card hands its notice over as it is shown.
    card->show();
    if (card->handedOff())
        return;
    place();
    if (!replacing)
        animate(card, true);
}

void TaskToastHost::remove(bool animated)
{
    NotificationCard *card = m_card;
    m_card = nullptr;
    if (m_entering)
        m_entering->stop();
    // No longer the notice's card, though it may still be on its way out.
    card->setObjectName(QStringLiteral("tasks.toast.leaving"));
    if (animated && !card->handedOff() && card->isVisible()) {
        animate(card, false);
        return;
    }
    // Its own button may be what got here: it goes once the click has returned.
    card->hide();
    card->deleteLater();
}

void TaskToastHost::animate(NotificationCard *card, bool entering)
{
    const QRect from = card->geometry();
    auto *motion = new QVariantAnimation(card);
    motion->setDuration(entering ? 200 : 250);
    motion->setEasingCurve(entering ? Motion::easeOut() : Motion::easeIn());
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    // From (or to) just below the page's foot.
    const auto step = [this, card, entering, from](double t) {
        const QRect rest = entering ? restingGeometry() : from;
        const int below = m_page->height() - rest.top();
        const double shown = entering ? t : 1 - t;
        card->move(rest.left(), rest.top() + int(std::lround(below * (1 - shown))));
        Motion::setOpacity(card, shown);
    };
    connect(motion, &QVariantAnimation::valueChanged, card, [step](const QVariant &v) { step(v.toDouble()); });
    if (entering) {
        m_entering = motion;
        connect(motion, &QVariantAnimation::finished, card, [this, card] {
            Motion::setOpacity(card, 1);
            if (card == m_card)
                place();
        });
    } else {
        connect(motion, &QVariantAnimation::finished, card, &QObject::deleteLater);
    }
    step(0);
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void TaskToastHost::showPlanningNotice(TaskCommandModel &commands, TaskCalendarPlanning::Notice notice)
{
    TaskCommandModel::TaskToast toast;
    toast.text = notice.text;
    toast.taskID = notice.taskID;
    toast.symbol = notice.symbol;
    if (notice.undo) {
        toast.actionLabel = Strings::Common::undo();
        toast.action = std::move(notice.undo);
    }
    commands.showToast(std::move(toast));
}

} // namespace ostrel

#include "moc_TaskToastHost.cpp"
