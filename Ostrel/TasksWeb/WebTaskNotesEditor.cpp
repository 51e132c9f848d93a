#include "Ostrel/TasksWeb/WebTaskNotesEditor.h"

#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"

#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QCoro::Task<> flushCoordinator(QPointer<VeskEditorCoordinator> coordinator)
{
    if (coordinator)
        co_await coordinator->flushForHost();
}

} // namespace

WebTaskNotesEditor::WebTaskNotesEditor(QWidget *parent) : TaskNotesEditor(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new VeskEditor(this);
    m_editor->setObjectName(QStringLiteral("tasks.detail.notes"));
    m_editor->setMinimumHeight(120);
    layout->addWidget(m_editor);
    // Straight to the web view: the editor's own box has no name and would take the keyboard.
    setFocusProxy(m_editor->webView());
}

WebTaskNotesEditor::~WebTaskNotesEditor()
{
    // The editor's last report reaches the detail while the detail is still whole.
    delete m_editor;
    m_editor = nullptr;
}

void WebTaskNotesEditor::setField(const MarkdownDetailField &field)
{
    m_editor->setInputs(field.editorInputs());
}

void WebTaskNotesEditor::reportNow()
{
    // The page answers with a commit of the document it shows, which the field's rule takes.
    if (VeskEditorCoordinator *coordinator = m_editor->coordinator())
        flushCoordinator(coordinator);
}

QCoro::Task<> WebTaskNotesEditor::flush()
{
    // Nothing of this editor is touched after the wait: it may be gone by then.
    co_await flushCoordinator(m_editor->coordinator());
}

bool WebTaskNotesEditor::editing() const
{
    return m_editor->coordinator() && m_editor->coordinator()->focused();
}

void WebTaskNotesEditor::install()
{
    TaskNotesEditor::setMaker([](QWidget *parent) -> TaskNotesEditor * { return new WebTaskNotesEditor(parent); });
}

} // namespace ostrel

#include "moc_WebTaskNotesEditor.cpp"
