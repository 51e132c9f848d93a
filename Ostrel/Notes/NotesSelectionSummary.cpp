/*
 * Shows how many notes are selected, above a centred row of buttons for the commands that apply to
 * them. The constructor builds only the fixed frame; render() fills in the count and makes the
 * whole row anew from the model's arranged commands. Nothing here listens to the model, so
 * render() has to be called again after the selection or its commands change.
 */
#include "Ostrel/Notes/NotesSelectionSummary.h"
#include "Ostrel/Design/MnemonicText.h"

#include "Ostrel/Notes/NotesPageModel.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

bool opensMenu(const NoteSelectionCommand &c)
{
    // The two ids count even with no children, so such a command becomes an empty menu and its own
    // `run` is not connected.
    return !c.children.empty() || c.id == QLatin1String("tags") || c.id == QLatin1String("more");
}

void addSummaryCommands(QMenu *menu, const std::vector<NoteSelectionCommand> &commands)
{
    for (const NoteSelectionCommand &c : commands) {
        if (c.separator) {
            menu->addSeparator();
        } else if (opensMenu(c)) {
            QMenu *sub = menu->addMenu(MnemonicText::literal(c.title));
            sub->setObjectName(c.id);
            sub->setEnabled(c.enabled);
            // Children may hold children of their own: each level becomes a submenu of the one
            // above.
            addSummaryCommands(sub, c.children);
        } else {
            QAction *a = menu->addAction(MnemonicText::literal(c.title));
            a->setObjectName(c.id);
            a->setEnabled(c.enabled);
            // `run` is copied into the connection because the command list may be gone by the time
            // the action is triggered.
            QObject::connect(a, &QAction::triggered, menu, [run = c.run] {
                if (run)
                    run();
            });
        }
    }
}

} // namespace

NotesSelectionSummary::NotesSelectionSummary(NotesPageModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("ostrel.notes.selectionSummary"));
    auto *layout = new QVBoxLayout(this);
    // With 1 part of the spare height above and 2 below, the block sits higher than the middle:
    // 300 spare pixels split into 100 and 200.
    layout->addStretch(1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("ostrel.notes.selectionCount"));
    m_count->setAlignment(Qt::AlignCenter);
    QFont font = m_count->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    m_count->setFont(font);
    layout->addWidget(m_count);
    m_actions = new QWidget(this);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_actions, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

void NotesSelectionSummary::render()
{
    const QStringList ids = m_model.listSelection();
    m_count->setText(QStringLiteral("%1 notes selected").arg(ids.size()));
    auto *row = static_cast<QHBoxLayout *>(m_actions->layout());
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately; a
    // spacing has no widget. Old buttons live on as children of `m_actions` until the event loop
    // deletes them.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto arranged = NotesPageModel::arrangeSelectionCommands(m_model.selectionCommands(ids));
    for (const NoteSelectionCommand &c : arranged) {
        if (c.separator) {
            row->addSpacing(12);
            continue;
        }
        auto *button = new QToolButton(m_actions);
        button->setObjectName(QStringLiteral("ostrel.notes.selection.") + c.id);
        button->setText(c.title);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setEnabled(c.enabled);
        if (opensMenu(c)) {
            // Owned by the button, the menu goes when the next render() discards it.
            auto *menu = new QMenu(button);
            addSummaryCommands(menu, c.children);
            button->setMenu(menu);
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            // Queued: the command redraws this row, and the button with it.
            connect(button, &QToolButton::clicked, this, [this, run = c.run] {
                QMetaObject::invokeMethod(this, [run] {
                    if (run)
                        run();
                }, Qt::QueuedConnection);
            });
        }
        row->addWidget(button);
    }
}

} // namespace ostrel

#include "moc_NotesSelectionSummary.cpp"
