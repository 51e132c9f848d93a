#include "Ostrel/NotesWeb/MeetingNotesWebEditor.h"

#include "Ostrel/Editor/EditorCaretFollower.h"
#include "Ostrel/Editor/ImageDropProxy.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"

#include <QtCore/QEvent>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

MeetingNotesWebEditor::MeetingNotesWebEditor(QWidget *parent) : MeetingNotesEditor(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new VeskEditor(this);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);
    // The page tells its height through the view's size hint; the scrolling document around the
    // notes must not squeeze them into a box of their own.
    m_editor->installEventFilter(this);
}

bool MeetingNotesWebEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::LayoutRequest)
        followContentHeight();
    return MeetingNotesEditor::eventFilter(watched, event);
}

void MeetingNotesWebEditor::followContentHeight()
{
    const int height = m_editor->sizeHint().height();
    if (m_editor->minimumHeight() != height)
        m_editor->setMinimumHeight(height);
}

void MeetingNotesWebEditor::setInputs(const Inputs &inputs)
{
    // A caret of the meeting shown before is no place in this one's document.
    if (m_caret && inputs.documentID != m_documentID)
        m_caret->stop();
    m_documentID = inputs.documentID;
    EditorInputs in;
    in.markdown = inputs.markdown;
    in.documentID = inputs.documentID;
    in.mode = EditorMode::inline_;
    in.placeholder = inputs.placeholder;
    in.accessibleName = inputs.accessibleName;
    in.editable = true;
    in.contentVersion = inputs.contentVersion;
    in.autofocus = inputs.autofocus;
    in.autofocusBelowText = inputs.autofocusBelowText;
    // Each meeting's notes are shown as in an editor of their own.
    in.identity = inputs.documentID;
    in.saveKind = inputs.saveKind;
    in.allowsRemoteRequests = inputs.allowsRemoteRequests;
    in.onCommit = inputs.onCommit;
    in.imageDrop = m_drop;
    if (inputs.commandID)
        in.commandRequest = EditorCommand{*inputs.commandID, inputs.commandName, inputs.commandArgument};
    if (inputs.insertID)
        in.insertRequest = EditorInsert{*inputs.insertID, inputs.insertMarkdown};
    if (const auto context = inputs.onMeetingContext) {
        // The page reports the passage's rectangle in its web view's coordinates, which may
        // cover only the shown part of the notes.
        in.onMeetingContext = [context, view = QPointer<EditorWebView>(m_editor->webView())](QString passage, QRectF rect) {
            const QPoint at = view ? view->mapToGlobal(rect.bottomLeft().toPoint()) : QPoint();
            context(std::move(passage), at);
        };
    }
    m_editor->setInputs(in);
}

void MeetingNotesWebEditor::takeDropsOn(QWidget *host)
{
    if (!m_drop)
        m_drop = new ImageDropProxy(this);
    m_drop->watch(host);
}

void MeetingNotesWebEditor::keepCaretIn(QScrollArea *document)
{
    delete m_caret;
    // Long notes in a scrolling document: the web view covers only what the document shows of
    // them, so the page tells its caret in the notes' own coordinates.
    if (document)
        m_editor->showOnlyWhatIsVisibleIn(document);
    m_caret = document ? new EditorCaretFollower(document, m_editor) : nullptr;
    if (!m_caret || !m_editor->coordinator())
        return;
    // Goes with the notes, not with the document they may leave.
    m_caret->setParent(this);
    connect(m_editor->coordinator(), &VeskEditorCoordinator::caretRevealRequested, m_caret, [this](QRectF caret) {
        // Notes hidden behind another pane have no caret to show.
        if (isVisible())
            m_caret->follow(caret);
    });
}

void MeetingNotesWebEditor::takePressesOn(QWidget *surface)
{
    m_editor->takePressesOn(surface);
}

QCoro::Task<bool> MeetingNotesWebEditor::flushForHost()
{
    // No page yet: nothing typed can be vouched for.
    QPointer<VeskEditorCoordinator> coordinator(m_editor->coordinator());
    if (!coordinator)
        co_return false;
    co_return co_await coordinator->flushForHost();
}

void MeetingNotesWebEditor::flush()
{
    if (m_editor->coordinator())
        m_editor->coordinator()->flushBeforeTeardown();
}

} // namespace ostrel

#include "moc_MeetingNotesWebEditor.cpp"
