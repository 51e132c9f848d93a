// The open note's toolbar on the notes page: block and template insertion, AI writing results,
// focus mode, and the category suggestions with their undo steps.

#include "Ostrel/NotesWeb/NotesPage.h"

#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Notes/NoteCategorySuggester.h"
#include "Ostrel/Notes/NoteEditingTools.h"
#include "Ostrel/Notes/NoteToolbar.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Writing/TemplateGenerateSheet.h"

#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace ostrel {

namespace {

// A step whose first redo is the change already made when it is pushed.
class NotesUndoStep : public QUndoCommand {
public:
    NotesUndoStep(const QString &name, std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(name)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
    {
    }
    // Runs the stored undo closure; the change itself was made before the step existed, so the
    // closure must hold all it needs to reverse it.
    void undo() override { m_undo(); }
    void redo() override
    {
        // QUndoStack::push calls redo() at once. That first call only clears the flag and returns;
        // after an undo, the next redo() finds it false and runs m_redo. Without this, pushing
        // would apply the change twice.
        if (std::exchange(m_pushed, false))
            return;
        m_redo();
    }

private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_pushed = true;
};

} // namespace

// Needs the model, sidebar, list and actions button to exist already, since it dereferences or
// hands on each of them.
void NotesPage::buildEditingTools(QWidget *detailPane)
{
    m_tools = new NoteEditingTools(*m_model, NoteEditingTools::Environment::live(), this);
    m_organizerUndo = new QUndoStack(this);
    NoteCategorySuggester::Environment suggestions = NoteCategorySuggester::Environment::live();
    // The closure holds a guarded pointer, so a step registered after the stack is gone is dropped
    // instead of reaching a deleted object.
    QPointer<QUndoStack> undo(m_organizerUndo);
    suggestions.registerUndo = [undo](const QString &name, std::function<void()> undoStep, std::function<void()> redoStep) {
        if (undo)
            undo->push(new NotesUndoStep(name, std::move(undoStep), std::move(redoStep)));
    };
    // The environment is moved in here, so registerUndo has to be set before this line.
    m_suggester = new NoteCategorySuggester(*m_model, *m_tools, std::move(suggestions), this);
    m_toolbar = new NoteToolbar(AIActionsModel::Services::live(), detailPane);
    m_toolbar->addTrailing(m_actions);
    // With no store in the options, both consumers stay unconnected until attachFeedback() finds
    // one.
    if (m_options.feedback) {
        m_suggester->setFeedback(m_options.feedback);
        m_toolbar->aiButton()->model().setFeedback(m_options.feedback);
    }
    // Both widgets get their own actions on the one shared stack. The widget-with-children context
    // limits the keys to focus inside the sidebar or list, so undo typed in the editor does not
    // take back a category change.
    for (QWidget *organizer : {static_cast<QWidget *>(m_sidebar), static_cast<QWidget *>(m_list)}) {
        QAction *undoAction = m_organizerUndo->createUndoAction(organizer);
        undoAction->setShortcut(QKeySequence::Undo);
        undoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        organizer->addAction(undoAction);
        QAction *redoAction = m_organizerUndo->createRedoAction(organizer);
        redoAction->setShortcut(QKeySequence::Redo);
        redoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        organizer->addAction(redoAction);
    }
    connect(m_toolbar, &NoteToolbar::blockChosen, m_tools, &NoteEditingTools::insertBlock);
    connect(m_toolbar, &NoteToolbar::templateRequested, this, &NotesPage::showTemplateSheet);
    connect(m_toolbar, &NoteToolbar::focusToggled, this, &NotesPage::toggleFocusMode);
    connect(m_tools, &NoteEditingTools::templateSheetRequested, this, &NotesPage::showTemplateSheet);
    connect(m_tools, &NoteEditingTools::editorRequestChanged, this, &NotesPage::pushEditor);
    connect(m_tools, &NoteEditingTools::slashAIActionChanged, this,
            [this] { renderToolbar(m_detail->currentWidget() == m_editorPane); });
    connect(m_suggester, &NoteCategorySuggester::busyChanged, this, &NotesPage::pushEditor);
    connect(m_suggester, &NoteCategorySuggester::started, this, [this] {
        if (m_categoryPicker)
            m_categoryPicker->close();
    });
}

// Does nothing once a store is known, so repeated calls are harmless; when none is found, a later
// call can try again. It must run after buildEditingTools(), which creates the suggester and
// toolbar.
void NotesPage::attachFeedback()
{
    if (m_options.feedback)
        return;
    ActionFeedbackStore *store = ActionFeedbackHost::storeFor(this);
    if (!store)
        return;
    m_options.feedback = store;
    m_suggester->setFeedback(store);
    m_toolbar->aiButton()->model().setFeedback(store);
}

void NotesPage::renderToolbar(bool shown)
{
    const auto &selection = m_model->selection();
    const auto &note = m_model->currentNote();
    // The loaded note can differ from the selection. If "b" is selected while currentNote() is
    // still a locked "a", the ids differ and the toolbar is not shown as locked.
    const bool locked = selection && note && note->id == *selection && note->locked;
    m_toolbar->setVisible(shown);
    m_toolbar->setState(focusMode(), locked);
    m_toolbar->focusButton()->setVisible(true);
    // A hidden toolbar or an empty selection leaves the AI model with its previous inputs.
    if (!shown || !selection)
        return;
    const QString id = *selection;
    AIActionsModel &ai = m_toolbar->aiButton()->model();
    AIActionsModel::Inputs inputs;
    inputs.noteBody = m_model->body().value_or(QString());
    inputs.actionIDs = m_tools->aiActionIDs(id, inputs.noteBody);
    inputs.noteID = id;
    inputs.feedbackKey = QStringLiteral("note:") + id;
    QPointer<NoteEditingTools> tools(m_tools);
    // The id is captured by value, so a result that arrives after another note is selected still
    // names the note it was requested for. If the tools are gone, the throw reports failure to the
    // caller.
    inputs.onRetitle = [tools, id](QString title, QString input) {
        if (!tools)
            throw WritingChangeError(WritingChangeError::Kind::unavailable);
        return tools->applyWritingResult(QStringLiteral("title"), title, id, input);
    };
    inputs.onApply = [tools, id](QString action, QString text, QString input) -> std::optional<WritingUndo> {
        if (!tools)
            throw WritingChangeError(WritingChangeError::Kind::unavailable);
        return tools->applyWritingResult(action, text, id, input);
    };
    ai.setInputs(std::move(inputs));
    // Inputs are set first, so the trigger is handled against this note. The pending action is not
    // cleared here but through the callback, which does nothing once the tools are gone.
    if (const auto trigger = m_tools->slashAIAction())
        ai.handleTrigger(trigger, [tools] {
            if (tools)
                tools->consumeSlashAIAction();
        });
}

void NotesPage::toggleFocusMode()
{
    // Focus mode folds the organizer away; showing the organizer again ends it.
    if (focusMode())
        setSidebarPresented(true);
    else
        setFocusMode(true);
    // Runs after the mode change because renderToolbar() reads focusMode() afresh.
    renderToolbar(m_detail->currentWidget() == m_editorPane);
}

void NotesPage::showTemplateSheet()
{
    QPointer<NoteEditingTools> tools(m_tools);
    auto *sheet = new TemplateGenerateSheet([tools](const QString &markdown) {
        if (tools)
            tools->insertMarkdown(markdown);
    }, {}, this);
    // open() returns immediately, so the sheet lives on the heap and deletes itself when closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace ostrel
