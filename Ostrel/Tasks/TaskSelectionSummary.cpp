/*
 * Lays out a centred column of icon, title, action buttons and a clear button. The constructor
 * builds the fixed parts once; setContent then replaces the title and the whole button row on each
 * call, turning commands into buttons, menus or divider lines. A button without a menu runs its
 * command's action directly, while the clear button only emits cleared and leaves the rest to
 * whoever listens.
 */
#include "Ostrel/Tasks/TaskSelectionSummary.h"

#include "Ostrel/Design/Icons.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

TaskSelectionSummary::TaskSelectionSummary(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tasks.selection-summary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(QStringLiteral("checklist"), 28, palette().color(QPalette::WindowText), false,
                                  devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("tasks.selection-summary.title"));
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    m_title->setFont(font);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    column->addLayout(m_actions);
    m_clear = new QPushButton(Strings::App::clearSelection(), this);
    m_clear->setObjectName(QStringLiteral("tasks.selection-summary.clear"));
    connect(m_clear, &QPushButton::clicked, this, &TaskSelectionSummary::cleared);
    column->addWidget(m_clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void TaskSelectionSummary::setContent(const QString &title, std::vector<SelectionCommand> actions, bool busy)
{
    m_title->setText(title);
    // takeAt hands over the layout item but not its widget, which still belongs to this summary,
    // so both need deleting. The stretches have no widget. deleteLater lets a button whose click
    // led here finish handling that click.
    while (QLayoutItem *item = m_actions->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_actions->addStretch(1);
    for (const SelectionCommand &command : actions) {
        if (command.separator) {
            auto *line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            m_actions->addWidget(line);
            continue;
        }
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("tasks.selection-summary.") + command.id);
        button->setIcon(Icons::symbolIcon(command.icon));
        button->setToolTip(command.title);
        button->setAccessibleName(command.title);
        // While busy every action is disabled, but the clear button isn't touched and stays
        // usable.
        button->setEnabled(command.enabled && !busy);
        // A command with children only opens its menu; its own action isn't connected. The menu is
        // the button's child and goes with it.
        if (!command.children.empty()) {
            auto *menu = new QMenu(button);
            TaskSelectionCommands::fill(menu, command.children);
            button->setMenu(menu);
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            // The connection keeps its own copy of the action, which therefore outlives `actions`.
            // It must not be empty, since calling an empty std::function throws.
            connect(button, &QToolButton::clicked, this, command.action);
        }
        m_actions->addWidget(button);
    }
    m_actions->addStretch(1);
}

} // namespace ostrel

#include "moc_TaskSelectionSummary.cpp"
