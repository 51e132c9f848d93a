#pragma once

#include "Ostrel/Design/CommandMenu.h"

// The middle pane of the notes section: the list's title, the new-note button, the search field,
// the rows of the place (pinned first) with their previews, "Load more", and the empty, loading
// and failed states. It renders the page model and hands intents back to it.

#include "Ostrel/Shell/NoteTagPicker.h"
#include "OstrelKit/Strings/QuietStateContent.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTimer;

namespace ostrel {

class AppDialogPresentation;
class AppSidebarHeader;
class ListSelectionKeys;
class LoadMoreRow;
class NoteCategoryEmptyState;
class NotesPageModel;
class QuietActionButton;
class QuietStateView;
class SessionScrollMarker;
class SidebarFooterButton;

// What the list shows in place of rows, and the one action that helps.
struct NotesListEmptyState {
    enum class Action { none, retry, clearSearch, clearFilters, createInCategory };
    QuietStateContent content;
    QString symbol;
    bool loading = false;
    Action action = Action::none;
    friend bool operator==(const NotesListEmptyState &, const NotesListEmptyState &) = default;
};

class NotesListColumn : public QWidget {
    Q_OBJECT
public:
    explicit NotesListColumn(NotesPageModel &model, QWidget *parent = nullptr);

    // None while a row is listed, and when loaded notes exist but none is listed.
    static std::optional<NotesListEmptyState> emptyState(const NotesPageModel &model);
    QuietStateView *emptyView() const { return m_empty; }
    QuietActionButton *emptyActionButton() const { return m_retry; }
    // The chosen category's own empty state, with its "Create a note".
    NoteCategoryEmptyState *categoryEmptyState() const { return m_categoryEmpty; }
    // The footer: a failed refresh over listed rows, and "Back to Notes" in the archive and trash.
    QWidget *footer() const { return m_footer; }
    QLabel *footerError() const { return m_footerError; }
    SidebarFooterButton *backToNotesButton() const { return m_backToNotes; }

    QListWidget *list() const { return m_list; }
    // Where text typed while the rows have the keys goes (the open note); it answers whether it
    // took the text. Arrows, Return, Delete and shortcuts stay the list's.
    void setTypingTarget(std::function<bool(const QString &)> target);
    DetailActionButton *newNoteButton() const { return m_newNote; }
    QLineEdit *searchField() const { return m_search; }
    // The "Load more" row closing the list; none while no more pages of the place may be asked for.
    LoadMoreRow *loadMoreRow() const;
    DetailActionButton *filterButton() const { return m_filter; }
    // The number of notes shown ("12 notes").
    // The filter's tokens as shown, each a button that removes its part.
    QWidget *filterTokens() const { return m_tokens; }
    // The filter popover: the categories as tags, the date window and the match switch.
    void showFilterPicker();
    NoteTagPicker *filterPicker() const { return m_picker; }
    // The alert of a failed action on several notes; none while none is shown.
    AppDialogPresentation *selectionErrorAlert() const { return m_selectionError; }
    DetailCommandMenu *optionsButton() const { return m_options; }
    AppSidebarHeader *header() const { return m_header; }
    ListSelectionKeys *selectionKeys() const { return m_selectionKeys; }
    // Rows as shown: note ids in list order.
    QStringList rowIDs() const;
    // The row of a note; none when it is not listed.
    QListWidgetItem *rowItem(const QString &noteID) const;

Q_SIGNALS:

private:
    void render();
    void renderSelection();
    void renderDividers();
    void renderLoadMoreRow(int index);
    // The empty state on its own page, or over the rows when they hold "Load more" alone.
    void showEmptyState(QWidget *empty, bool overRows);
    void renderFilter();
    NoteTagPicker::Input filterPickerInput() const;
    // A row clicked: the multi-selection and the open note as Shift and Ctrl make them.
    void clickNote(const QString &noteID, Qt::KeyboardModifiers modifiers);
    void selectionEdited();
    void presentSelectionError();
    std::vector<Command> viewOptionCommands();

    NotesPageModel &m_model;
    QTimer *m_rowDates = nullptr;
    AppSidebarHeader *m_header = nullptr;
    SessionScrollMarker *m_scrollMarker = nullptr;
    DetailActionButton *m_newNote = nullptr;
    DetailCommandMenu *m_options = nullptr;
    DetailActionButton *m_filter = nullptr;
    QPointer<NoteTagPicker> m_picker;
    QPointer<AppDialogPresentation> m_selectionError;
    ListSelectionKeys *m_selectionKeys = nullptr;
    QWidget *m_tokens = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_rowsPage = nullptr;
    QListWidget *m_list = nullptr;
    QuietStateView *m_empty = nullptr;
    QuietActionButton *m_retry = nullptr;
    NoteCategoryEmptyState *m_categoryEmpty = nullptr;
    std::optional<NotesListEmptyState::Action> m_emptyAction;
    int m_seenPlaceResets = 0;
    QTimer *m_searchDebounce = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_footerError = nullptr;
    SidebarFooterButton *m_backToNotes = nullptr;
    void runEmptyAction();
    void backToNotes();
    bool m_rendering = false;
};

} // namespace ostrel
