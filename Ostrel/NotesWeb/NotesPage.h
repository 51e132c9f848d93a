#pragma once

// The notes section of the main window: the sidebar of places, the list of the place and the
// open note in the editor, over one page model. Observes conflicts, drained changes and notes
// created elsewhere, and reads the list again every 30 seconds while the program is in front.

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QScrollArea;
class QUndoStack;

class QFileDialog;

namespace ostrel {

class NoteChecklistTasks;
class NotesListColumn;
class ListSelectionSummary;
class NotesSidebar;
class QuietStateView;
class VeskEditor;
class ImageDropProxy;
class NoteLock;
class WindowState;
namespace app {
class AppSections;
}
class ActionFeedbackStore;
class NoteCategorySuggester;
class NoteEditingTools;
class NoteToolbar;
class NoteCategoryStore;
class NoteConflictBanner;
class BacklinksSection;
class EditorCaretFollower;
class SessionScrollMarker;


class NotesPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NotesBackend backend = NotesBackend::live();
        NoteLock *lock = nullptr;   // none: the shared lock
        NotificationCenter *center = nullptr;
        // Told of every change of the open note (the window's history keeps it).
        std::function<void(const std::optional<QString> &)> selectionChanged;
        // Posts a notice (export results).
        std::function<void(const QString &title, const QString &body)> postNotice;
        // The window's result cards; none: the store of the window the page is shown in.
        ActionFeedbackStore *feedback = nullptr;
        // The window whose notes sidebar and focus mode the page shows and changes (the window's
        // sidebar command reaches the page through it); none: the page keeps both itself.
        WindowState *window = nullptr;
    };
    explicit NotesPage(Options options, QWidget *parent = nullptr);
    ~NotesPage() override;

    NotesPageModel &model() { return *m_model; }
    NotesListColumn *listColumn() const { return m_list; }
    NotesSidebar *sidebar() const { return m_sidebar; }
    NoteChecklistTasks *checklistTasks() const { return m_checklistTasks; }
    VeskEditor *editor() const { return m_editor; }
    // The open note's column, scrolling as one document.
    QScrollArea *document() const { return m_document; }
    QWidget *detailStateWidget() const;
    // Writes an exported note whole; a failure opens the house sheet with the friendly reason.
    void writeMarkdownFile(const QString &path, const QString &text);
    DetailCommandMenu *actionsButton() const { return m_actions; }
    QLabel *wordCountLabel() const { return m_wordCount; }
    // The banner of a conflicted save; shown (in its slot) while the model holds a conflict.
    QWidget *conflictBanner() const { return m_conflictBanner; }
    // Shown in place of the detail while several notes are selected.
    ListSelectionSummary *selectionSummary() const { return m_selectionSummary; }
    NoteToolbar *toolbar() const { return m_toolbar; }
    NoteEditingTools &editingTools() const { return *m_tools; }
    NoteCategorySuggester &categorySuggester() const { return *m_suggester; }
    bool focusMode() const;
    // The person hid the categories pane (apart from focus mode).
    bool sidebarCollapsed() const;
    QUndoStack *organizerUndo() const { return m_organizerUndo; }
    void exportAllNotes(bool asPlainText) { exportAll(this, asPlainText, m_options); }
    // Asks for a folder, writes every note into it and posts the outcome as a notice.
    static void exportAll(QWidget *parent, bool asPlainText, const Options &options);
    // The folder chooser of the export of all notes: folders only, confirmed with "Export".
    static std::unique_ptr<QFileDialog> exportFolderDialog(QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shown or back in front: categories, the list and the index read again.
    void refreshOnActivation();
    void renderDetail();
    void takeKeysForNewNote();
    void giveChosenNoteTheKeyboard();
    void renderDocumentScroll();
    bool documentLaidOut(const QString &noteID) const;
    void followEditorHeight();
    void renderWordCount();
    void placeWordCount();
    void pushEditor();
    void showActions();
    std::vector<Command> noteActionMenu();
    void exportNote(bool asPlainText);
    void showHistory();
    void showCategoryPicker(const QString &noteID, const QRectF &anchor);
    void linkWindowHistory();
    void buildEditingTools(QWidget *detailPane);
    // The constructor's parts.
    struct DetailParts;
    NoteCategoryStore *makeModel(NoteLock *lock);
    void makeSidebarAndList();
    DetailParts makeDetailPane();
    // Categories, list and detail as one row of panes; focus mode leaves the detail alone.
    void layoutRow();
    void makeDetailStates(DetailParts &parts);
    BacklinksSection *makeEditorPane();
    void connectDetail(const DetailParts &detail, NoteCategoryStore *categories, NoteLock *lock);
    void observeNotifications();
    void renderToolbar(bool shown);
    void toggleFocusMode();
    void setFocusMode(bool on);
    void setSidebarCollapsed(bool collapsed);
    // The categories pane shown or hidden by the person: showing it ends focus mode too.
    void setSidebarPresented(bool presented);
    void showTemplateSheet();
    void attachFeedback();
    // The receipt of notes waiting in their undo window: a card in the page's bottom trailing corner.
    void renderTrashReceipt();
    void placeTrashReceipt();
public:
    NotificationCard *trashReceipt() const { return m_trashReceipt; }
private:

    Options m_options;
    std::unique_ptr<NotesPageModel> m_model;
    NotesSidebar *m_sidebar = nullptr;
    NotesListColumn *m_list = nullptr;
    QStackedWidget *m_detail = nullptr;
    QuietStateView *m_noSelection = nullptr;
    QuietStateView *m_locked = nullptr;
    NoteLock *m_lock = nullptr;
    QuietStateView *m_failed = nullptr;
    QuietStateView *m_opening = nullptr;
    ListSelectionSummary *m_selectionSummary = nullptr;
    QWidget *m_editorPane = nullptr;
    // The editor stays shown for a note being opened until the note left has handed back its text.
    bool m_handingBack = false;
    bool m_tookKeysForNew = false;
    // A note chosen in quick open whose row is still to take the keyboard.
    std::optional<QString> m_keysForChosen;
    // The open note's document: the column scrolling as a whole, its place kept per note.
    QScrollArea *m_document = nullptr;
    EditorCaretFollower *m_caretFollower = nullptr;
    SessionScrollMarker *m_documentMemory = nullptr;
    std::optional<QString> m_documentNote;
    VeskEditor *m_editor = nullptr;
    ImageDropProxy *m_editorDrop = nullptr;
    QLabel *m_wordCount = nullptr;
    DetailCommandMenu *m_actions = nullptr;
    QWidget *m_conflictBanner = nullptr;
    QWidget *m_conflictSlot = nullptr;
    std::vector<ScopedObserver> m_observers;
    std::optional<QString> m_shownNote;
    QPointer<WindowState> m_history;
    NoteChecklistTasks *m_checklistTasks = nullptr;
    NoteToolbar *m_toolbar = nullptr;
    NoteEditingTools *m_tools = nullptr;
    NoteCategorySuggester *m_suggester = nullptr;
    // Without a window: focus mode and the categories pane hidden.
    bool m_focusMode = false;
    bool m_sidebarCollapsed = false;
    app::AppSections *m_sections = nullptr;
    QWidget *m_detailPane = nullptr;
    // The organizer's undo steps (suggested categories), on the sidebar's and list's keys.
    QUndoStack *m_organizerUndo = nullptr;
    QPointer<NotificationCard> m_trashReceipt;
    int m_trashReceiptCount = 0;
    // The open note's category popover and history sheet: another note open closes them.
    QPointer<QWidget> m_categoryPicker;
    QPointer<QDialog> m_historySheet;
};

} // namespace ostrel
