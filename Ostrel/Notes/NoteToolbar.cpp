/*
 * Lays out the tools above the note editor and keeps them in step with the width, the focus mode
 * and the note's lock. A plain function turns those inputs into a spec, and render() applies the
 * spec to the widgets. It runs once at construction, then when the state changes or the width
 * crosses the threshold. Picks in the menu come back through callbacks and leave the toolbar as
 * signals.
 */
#include "Ostrel/Notes/NoteToolbar.h"

#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Notes/NoteEditingTools.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QHBoxLayout>

namespace ostrel {

namespace {
constexpr int kWideToolbarWidth = 430;
}

NoteToolbarSpec noteToolbarSpec(int width, bool focusMode, bool noteLocked, std::function<void(const QString &)> insertBlock,
                                std::function<void()> generateTemplate)
{
    NoteToolbarSpec spec;
    spec.insertShowsTitle = width >= kWideToolbarWidth;
    for (const NoteEditorBlockItem &block : noteEditorBlockItems()) {
        Command c;
        c.title = block.title;
        c.id = block.raw;
        c.icon = block.icon;
        // `raw` is copied into the command, which outlives this loop. An empty callback is allowed
        // and makes the pick do nothing.
        c.action = [insertBlock, raw = block.raw] {
            if (insertBlock)
                insertBlock(raw);
        };
        spec.insertCommands.push_back(std::move(c));
    }
    spec.insertCommands.push_back(Command::separatorLine());
    Command generate;
    // The shown text doubles as this command's id, unlike the blocks, whose id is their `raw`.
    generate.title = generate.id = Strings::Notes::generateATemplate() + QStringLiteral("\u2026");
    generate.icon = QStringLiteral("sparkles");
    generate.action = [generateTemplate] {
        if (generateTemplate)
            generateTemplate();
    };
    spec.insertCommands.push_back(std::move(generate));
    spec.showsAIButton = !noteLocked;
    spec.focusHelp = focusMode ? Strings::Notes::showOrganizer() : Strings::Notes::focusOnThisNote();
    return spec;
}

NoteToolbar::NoteToolbar(AIActionsModel::Services services, QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("ostrel.notes.toolbar"));
    m_row->setContentsMargins(18, 10, 18, 10);
    m_row->setSpacing(6);
    // The stretch takes the spare width, so leading widgets stay left and everything after it is
    // pushed right.
    m_row->addStretch(1);
    m_row->addSpacing(8);
    m_insert = new DetailCommandMenu(QStringLiteral("plus"), Strings::Notes::insert(), this);
    m_insert->setObjectName(QStringLiteral("ostrel.notes.insert"));
    m_insert->setStyle(HeaderActionStyle::subtleSolid);
    m_ai = new AIActionsButton(std::move(services), this);
    m_focus = new DetailActionButton(QStringLiteral("sidebar.left"), QString(), this);
    m_focus->setObjectName(QStringLiteral("ostrel.notes.focus"));
    m_focus->setStyle(HeaderActionStyle::subtleSolid);
    m_focus->setIconPointSize(13.5);
    m_focus->setTitleInset(9);
    m_row->addWidget(m_insert);
    m_row->addWidget(m_ai);
    m_row->addWidget(m_focus);
    connect(m_focus, &QAbstractButton::clicked, this, &NoteToolbar::focusToggled);
    // Needed here because setState() returns early for the initial state (no focus mode, not
    // locked), which would leave the menu without commands.
    render();
}

void NoteToolbar::addLeading(QWidget *widget)
{
    widget->setParent(this);
    // `m_leading` counts the widgets before the stretch: the first goes in at 0, the second at 1,
    // so they stand in call order.
    m_row->insertWidget(m_leading++, widget);
}

void NoteToolbar::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    // Made before the row, it would come first in the Tab order: it goes after the row's last one.
    QWidget *last = m_focus;
    // Searched before the new widget joins the row, or it would find itself. Spacers have no
    // widget and are passed over.
    for (int i = m_row->count() - 1; i >= 0; --i)
        if (QWidget *w = m_row->itemAt(i)->widget()) {
            last = w;
            break;
        }
    m_row->addWidget(widget);
    QWidget::setTabOrder(last, widget);
}

void NoteToolbar::setState(bool focusMode, bool noteLocked)
{
    if (focusMode == m_focusMode && noteLocked == m_locked)
        return;
    m_focusMode = focusMode;
    m_locked = noteLocked;
    render();
}

void NoteToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compared with what was last rendered, so the menu is rebuilt only on crossing 430: from 500
    // to 440 nothing happens, from 440 to 429 the title goes.
    if ((width() >= kWideToolbarWidth) != m_spec.insertShowsTitle)
        render();
}

void NoteToolbar::render()
{
    // The commands are held by the menu as well as by `m_spec`, so they reach the toolbar through
    // a guarded pointer.
    QPointer<NoteToolbar> self(this);
    m_spec = noteToolbarSpec(width(), m_focusMode, m_locked,
                             [self](const QString &raw) {
                                 if (self)
                                     Q_EMIT self->blockChosen(raw);
                             },
                             [self] {
                                 if (self)
                                     Q_EMIT self->templateRequested();
                             });
    m_insert->setTitle(m_spec.insertShowsTitle ? Strings::Notes::insert() : QString());
    m_insert->setCommands(m_spec.insertCommands);
    m_ai->setVisible(m_spec.showsAIButton);
    m_focus->setToolTip(m_spec.focusHelp);
    m_focus->setAccessibleName(m_spec.focusHelp);
}

} // namespace ostrel

#include "moc_NoteToolbar.cpp"
