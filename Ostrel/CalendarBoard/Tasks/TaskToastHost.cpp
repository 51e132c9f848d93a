#include "Ostrel/CalendarBoard/Tasks/TaskToastHost.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QUndoStack>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace ostrel {

namespace {

// The page's notice: a rounded plate like the app's in-app notice cards.
class TasksToastCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const Appearance a = Environment::appearance(this);
        const QColor background = SystemColors::color(SystemColor::windowBackground, a);
        painter.fillPath(plate, background);
        painter.setPen(QPen(compositeOver(SystemColors::color(SystemColor::separator, a), background), 1));
        painter.drawPath(plate);
    }
};

// An undo step of the task commands on a QUndoStack: the first redo is the command itself.
class ModelUndoCommand : public QUndoCommand {
public:
    explicit ModelUndoCommand(TaskCommandModel::UndoStep step) : QUndoCommand(step.name), m_step(std::move(step)) {}
    void undo() override { m_step.undo(); }
    void redo() override
    {
        if (m_pushed)
            m_step.redo();
        m_pushed = true;
    }

private:
    TaskCommandModel::UndoStep m_step;
    bool m_pushed = false;
};

} // namespace

TaskToastHost::TaskToastHost(QWidget *page, TaskCommandModel &commands)
    : QObject(page)
    , m_page(page)
    , m_commands(commands)
{
    m_toast = new TasksToastCard(page);
    m_toast->setObjectName(QStringLiteral("tasks.toast"));
    auto *toastLayout = new QHBoxLayout(m_toast);
    toastLayout->setContentsMargins(14, 10, 10, 10);
    toastLayout->setSpacing(10);
    m_icon = new QLabel(m_toast);
    m_icon->setObjectName(QStringLiteral("tasks.toast.icon"));
    m_text = new QLabel(m_toast);
    m_text->setObjectName(QStringLiteral("tasks.toast.text"));
    m_text->setWordWrap(true);
    m_action = new QPushButton(m_toast);
    m_action->setObjectName(QStringLiteral("tasks.toast.action"));
    auto *close = new QToolButton(m_toast);
    close->setObjectName(QStringLiteral("tasks.toast.close"));
    close->setAutoRaise(true);
    close->setIcon(Icons::symbolIcon(QStringLiteral("xmark")));
    close->setToolTip(Strings::Common::close());
    close->setAccessibleName(Strings::Common::close());
    toastLayout->addWidget(m_icon, 0, Qt::AlignTop);
    toastLayout->addWidget(m_text, 1);
    toastLayout->addWidget(m_action);
    toastLayout->addWidget(close, 0, Qt::AlignTop);
    m_toast->hide();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &TaskToastHost::paintSymbol);
    connect(m_action, &QPushButton::clicked, page, [this] { m_commands.triggerToastAction(); });
    connect(close, &QToolButton::clicked, page, [this] { m_commands.dismissToast(); });

    m_undo = new QUndoStack(page);
    QAction *undo = m_undo->createUndoAction(page);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    page->addAction(undo);
    QAction *redo = m_undo->createRedoAction(page);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    page->addAction(redo);
    connect(&commands, &TaskCommandModel::undoStepAdded, page,
            [this](const TaskCommandModel::UndoStep &step) { m_undo->push(new ModelUndoCommand(step)); });
}

void TaskToastHost::place()
{
    if (!m_toast->isVisibleTo(m_page))
        return;
    const int widest = std::min(NotificationCard::kWidth, std::max(0, m_page->width() - 40));
    const int shown = std::min(widest, m_toast->sizeHint().width());
    const int height = m_toast->hasHeightForWidth() ? m_toast->heightForWidth(shown) : m_toast->sizeHint().height();
    m_toast->setGeometry(m_page->width() - 20 - shown, m_page->height() - 18 - height, shown, height);
    m_toast->raise();
}

void TaskToastHost::render(const std::optional<QString> &text, const QString &symbol, const std::optional<QString> &action)
{
    m_toast->setVisible(text.has_value());
    m_text->setText(text.value_or(QString()));
    // The notice's symbol before its text.
    if (text && m_icon->property("symbol").toString() != symbol) {
        m_icon->setProperty("symbol", symbol);
        paintSymbol();
    }
    m_icon->setVisible(text.has_value() && !symbol.isEmpty());
    m_action->setText(action.value_or(QString()));
    m_action->setVisible(action.has_value());
    place();
}

void TaskToastHost::paintSymbol()
{
    // In the tone of a notice card: a done step's check in the success colour, any other symbol
    // in the neutral one.
    const QString symbol = m_icon->property("symbol").toString();
    if (symbol.isEmpty())
        return;
    const ActionTone tone = symbol == QLatin1String("checkmark.circle.fill") ? ActionTone::success : ActionTone::neutral;
    const QColor tint = actionToneColor(tone, true, true).resolve(Environment::appearance(m_icon));
    m_icon->setPixmap(Icons::pixmap(symbol, 16, tint, false, m_icon->devicePixelRatioF()));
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
