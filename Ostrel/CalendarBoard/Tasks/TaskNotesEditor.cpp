/*
 * Picks the editor for a task's notes and implements the plain-text one. The factory tries the
 * installed maker first, so a maker affects only editors made after it is set. In the plain field,
 * setField keeps the field and loads its text, and later edits go back through that same field's
 * commit.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"

#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

TaskNotesEditor::Maker &installedMaker()
{
    static TaskNotesEditor::Maker maker;
    return maker;
}

} // namespace

void TaskNotesEditor::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}

QCoro::Task<> TaskNotesEditor::flush()
{
    reportNow();
    co_return;
}

TaskNotesEditor *TaskNotesEditor::make(QWidget *parent)
{
    // With no maker installed, or one that returns null, the plain field is used.
    if (const Maker &maker = installedMaker())
        if (TaskNotesEditor *editor = maker(parent))
            return editor;
    return new PlainTaskNotesEditor(parent);
}

PlainTaskNotesEditor::PlainTaskNotesEditor(QWidget *parent) : TaskNotesEditor(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("tasks.detail.notes"));
    m_text->setMinimumHeight(120);
    layout->addWidget(m_text);
    setFocusProxy(m_text);
    // setPlainText emits textChanged before it returns, so m_loading keeps a load from being
    // committed as typing.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            reportNow();
    });
}

QWidget *PlainTaskNotesEditor::textField() const
{
    return m_text;
}

bool PlainTaskNotesEditor::editing() const
{
    return m_text->hasFocus();
}

void PlainTaskNotesEditor::setField(const MarkdownDetailField &field)
{
    // Compared before m_field is overwritten below; afterwards the two IDs would always match.
    const bool otherDocument = field.documentID != m_field.documentID;
    const bool reload = otherDocument || field.contentVersion != m_field.contentVersion;
    m_field = field;
    m_text->setPlaceholderText(field.editorInputs().placeholder);
    // Like the web editor: the text is loaded for another task or a new content version, never
    // under the typing.
    if (reload || (!m_text->hasFocus() && m_text->toPlainText().trimmed() != field.markdown.trimmed())) {
        // A reload replaces the text even with focus. Otherwise only an unfocused field whose
        // trimmed text differs is loaded: "a" against "a\n" stays.
        m_loading = true;
        m_text->setPlainText(field.markdown);
        m_loading = false;
    }
}

void PlainTaskNotesEditor::reportNow()
{
    // Until a field with a document ID is set, there is no task to commit to.
    if (!m_field.documentID.isEmpty())
        m_field.commit(m_field.documentID, m_text->toPlainText());
}

} // namespace ostrel

#include "moc_TaskNotesEditor.cpp"
