#pragma once

// The notes section's state: the place and its list (read from the cache, then the service),
// search, sort and filters, the open note with its body, and the commands on notes. Every write
// of a body goes through the document saves; every other change through the operation queue.
// QtCore only, main thread only. Reads remember a token and drop their answer when it changed.

#include "Ostrel/Notes/NoteCommands.h"
#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Notes/NoteLocks.h"
#include "Ostrel/Notes/NoteNotices.h"
#include "Ostrel/Notes/NotesAllNotesIndex.h"
#include "Ostrel/Notes/NotesBackend.h"
#include "Ostrel/Notes/NotesEditingOrder.h"
#include "Ostrel/Notes/NotesListFilter.h"
#include "Ostrel/Notes/NotesListSettings.h"
#include "Ostrel/Notes/NotesPageCategories.h"
#include "Ostrel/Notes/NotesSelectionActions.h"
#include "Ostrel/Notes/NotesTrash.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NotesPageModel : public QObject {
    Q_OBJECT
public:
    explicit NotesPageModel(NotesBackend backend, QObject *parent = nullptr);
    ~NotesPageModel() override;

    // --- the place and its list ---
    const NoteScope &scope() const { return m_scope; }
    SmartScope smartScope() const { return m_smart; }
    // Shows a place from the sidebar: the filter and search start again when it is the same one.
    void showPlace(const NoteScope &scope, SmartScope smart = SmartScope::all);
    // Archived and deleted notes take no new note; the menus learn it from the shared menu state,
    // written when the place changes and when the page comes on screen.
    bool canCreateNotes() const;
    void publishMenuState() const;
    const std::vector<NoteOut> &notes() const { return m_notes; }
    PinnedTagsStore *pinnedTags() const { return m_backend.pinnedTags; }
    NoteListRules::Place place() const;
    std::vector<NoteOut> pinnedNotes() const;
    std::vector<NoteOut> unpinnedNotes() const;
    // Pinned section then the other one.
    std::vector<NoteOut> listedNotes() const;
    QString listTitle() const { return NoteListRules::listTitle(place()); }
    QString listCacheKey() const { return NoteListRules::listCacheKey(place()); }
    bool listLoading() const { return m_listLoading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool canLoadMore() const { return m_canLoadMore; }
    // The list's result line: the rows shown after the filter and the smart list ("1 note", "12 notes").
    QString listResultText() const;
    // Each place, smart list, search and filter keeps its own scroll position; the memory waits
    // for the first loaded note or load error, and for the load of that view (until then the
    // rows shown are the previous view's).
    QString listScrollKey() const;
    bool listScrollReady() const { return !m_listLoading && (!m_notes.empty() || m_loadError.has_value()); }
    bool loadingMore() const { return m_loadingMore; }

    QCoro::Task<> loadNotes();
    QCoro::Task<> loadMore();
    // The list, then the index of all notes.
    QCoro::Task<> reloadNotes();
    // The index of every active note, and its counts.
    NotesAllNotesIndex &notesIndex() { return m_index; }
    const NotesAllNotesIndex &notesIndex() const { return m_index; }
    // Hidden ids of pending deletions (the undo window).
    void setHiddenIDs(QSet<QString> ids);
    // Whether a loaded note is left once the pending deletions are hidden.
    bool hasVisibleNotes() const;

    // --- search, filter, order ---
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int searchGeneration() const { return m_searchGeneration; }
    // Counts the resets of the place (each empties the search), so the search field can follow.
    int placeResets() const { return m_placeResets; }
    const NoteFilter &filter() const { return m_listFilter.filter(); }
    NotesListFilter &listFilter() { return m_listFilter; }
    const NotesListFilter &listFilter() const { return m_listFilter; }
    // Notes per category key over the unlocked notes of the tag index.
    std::map<QString, int> tagCounts() const;
    NotesListSettings &listSettings() { return m_listSettings; }
    const NotesListSettings &listSettings() const { return m_listSettings; }

    // The loaded rows with their revision, for what is derived from them.
    const Revised<std::vector<NoteOut>> &revisedNotes() const { return m_notes; }

    // --- categories ---
    NotesPageCategories &pageCategories() { return m_categories; }
    const NotesPageCategories &pageCategories() const { return m_categories; }
    void reloadAfterCategoryChange();
    // A category made here got the service's id: the place, filter and notes held follow it.
    void applyCategoryRemaps();

    // --- a selection of several notes ---
    NotesSelectionActions &selectionActions() { return m_selectionActions; }
    const NotesSelectionActions &selectionActions() const { return m_selectionActions; }

    // --- the open note ---
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &id);
    // The page is in view (not for a window minimised): a note is opened, told as viewed and read
    // from the service each time the page comes into view and for each selection while in view.
    void setShown(bool shown);
    // A note the window asks for (quick open, a link, going back): selected even when the place
    // in view does not list it (another category, say), the list then showing All notes.
    void revealNote(const std::optional<QString> &id);
    // A note made elsewhere a moment ago: shown with its editor taking the keyboard.
    void revealNewNote(const QString &id);
    const std::optional<NoteOut> &currentNote() const { return m_currentNote; }
    const std::optional<QString> &body() const { return m_body; }
    qint64 bodyRevision() const { return m_bodyRevision; }
    std::optional<int> wordCount() const { return NoteListRules::wordCount(m_body); }
    const std::optional<QString> &noteLoadError() const { return m_noteLoadError; }
    // The open note's notice and conflict banner.
    NoteNotices &notices() { return m_notices; }
    const NoteNotices &notices() const { return m_notices; }
    // Whether a note is locked and can be read here.
    const NoteLocks &locks() const { return m_locks; }
    // While the open note is written the list keeps the order it had.
    NotesEditingOrder &editingOrder() { return m_editingOrder; }
    const NotesEditingOrder &editingOrder() const { return m_editingOrder; }
    const std::optional<QString> &autofocusNoteID() const { return m_autofocusNoteID; }
    qint64 editorFocusRequest() const { return m_editorFocusRequest; }
    const QSet<QString> &editedNoteIDs() const { return m_editedNoteIDs; }

    // The selected note told as viewed, then read.
    void openSelectedNote();
    // The open note read again; false when words typed while it was read were kept over its text.
    QCoro::Task<bool> loadSelectedNote();
    // A locked note was unlocked or closed on this machine: the rows' lock marks and previews
    // and the open note follow.
    void unlockStateChanged();
    // A version restored from the history: the note read again, the editor given its text
    // afresh, then the list.
    QCoro::Task<> reloadRestoredNote(QString id);
    // The one commit of a note body: the page's copies, then the document saves.
    void commitBody(const QString &markdown, const QString &noteID);
    // A body written from outside the editor (a writing result, its undo): the open editor loads
    // it afresh, then it is committed like an edit.
    void replaceBody(const QString &markdown, const QString &noteID);
    const std::optional<QString> &creatingNoteID() const { return m_creatingNoteID; }
    NoteCategoryStore *categoryStore() const { return m_backend.categoryStore; }
    SaveHub::Writer bodyWriter(const QString &noteID);

    // --- commands ---
    NoteCommands &noteCommands() { return m_noteCommands; }
    const NoteCommands &noteCommands() const { return m_noteCommands; }
    bool creatingNote() const { return m_creatingNote; }
    void requestNewNote(bool reuseBlank);
    QCoro::Task<> createOrReuseNote(bool reuseBlank);
    QCoro::Task<> duplicateNote(QString body, std::vector<QString> tags);
    // Opens the note titled with today's date, or makes it with yesterday's open checklist items.
    QCoro::Task<> openTodaysNote(Date now = Date::now());
    // Notes sent to Recently Deleted wait out an undo window.
    NotesTrash &trash() { return m_trash; }
    const NotesTrash &trash() const { return m_trash; }

    // Sync events.
    // A note made elsewhere (quick capture, a share) joins the top of the active place's list.
    void noteCreatedElsewhere(const NoteOut &note);
    // After the outbox was sent: categories, the list, then the open note's categories and tags
    // as the service now holds them (its text stays as the editor has it).
    QCoro::Task<> opsDrained();
    // Back in front or shown again: categories first (a category place reads by its category),
    // then the list and the index.
    QCoro::Task<> refreshOnActivation();


Q_SIGNALS:
    void listChanged();
    void selectionChanged();
    // The open note's record, body (by the page, not by typing), notices or states changed.
    void detailChanged();
    void bodyReplaced();
    // Every commit of a note's body, from the editor or from outside it (the linked checklist
    // follows).
    void bodyCommitted(const QString &noteID, const QString &markdown);
    // After the trash heard of another outbox generation: what belongs to the old one goes too.
    void outboxGenerationReset();

private:
    struct ListRead;
    NotesListFilter::Host filterHost();
    NoteLocks::Host locksHost();
    NoteNotices::Host noticesHost();
    NotesAllNotesIndex::Host indexHost();
    NotesEditingOrder::Host editingOrderHost();
    NotesListSettings::Host settingsHost();
    NotesPageCategories::Host categoriesHost();
    NotesSelectionActions::Host selectionHost();
    NotesTrash::Host trashHost();
    NoteCommands::Host commandsHost();
    void setNotes(std::vector<NoteOut> notes);
    std::function<bool(const NoteOut &, Date)> todayRule() const;
    std::optional<QString> accountScope() const { return m_backend.accountScope ? m_backend.accountScope() : std::nullopt; }
    void presentPlace();
    std::optional<std::vector<NoteOut>> cachedList(const QString &key) const;
    // The place's rows less those waiting to go to the trash (which the trash itself shows).
    std::vector<NoteOut> visibleNotes() const;
    // loadNotes; answers the page read when it was the first page of all notes, of the account of now.
    QCoro::Task<std::optional<std::vector<NoteOut>>> readListPage();
    std::optional<NoteOut> cachedNote(const QString &id) const;
    // Offline: the place's cached rows, else those of the cached all-notes rows that belong to it.
    std::optional<std::vector<NoteOut>> offlineList(const NoteScope &scope, const QString &key) const;
    std::optional<QString> pendingBody(const QString &id) const;
    void keepSelectionListed();
    // True when the revealed note, now known, was not listed and the place moved to All notes.
    bool followRevealedNote();
    // The selected note's record and body as this machine holds them (unsent words, then the
    // cache); nothing of another note.
    void takeLocalBody();
    NoteOut *findNote(const QString &id);
    void insertAtTop(const NoteOut &note);
    std::int64_t outboxGeneration() const { return m_backend.outboxGeneration ? m_backend.outboxGeneration() : 0; }

    NotesBackend m_backend;
    NoteLocks m_locks;
    NoteNotices m_notices;
    NotesAllNotesIndex m_index;
    NotesPageCategories m_categories;
    NotesSelectionActions m_selectionActions;
    NotesTrash m_trash;
    NoteCommands m_noteCommands;
    NotesListSettings m_listSettings;
    NoteScope m_scope;
    SmartScope m_smart = SmartScope::all;
    std::optional<NoteScope> m_presented;
    Uuid m_placeGeneration = Uuid::random();
    Uuid m_listReadID = Uuid::random();
    Revised<std::vector<NoteOut>> m_notes;
    QSet<QString> m_hidden;
    bool m_shown = true;
    bool m_listLoading = true;
    std::optional<QString> m_loadError;
    bool m_canLoadMore = false;
    bool m_loadingMore = false;
    bool m_loadedBeyondFirstPage = false;
    QString m_searchText;
    int m_searchGeneration = 0;
    int m_placeResets = 0;
    NotesListFilter m_listFilter;
    NotesEditingOrder m_editingOrder;

    std::optional<QString> m_selection;
    std::optional<QString> m_revealedNote;
    std::optional<NoteOut> m_currentNote;
    std::optional<QString> m_body;
    // The note whose text `m_body` is.
    std::optional<QString> m_bodyNoteID;
    qint64 m_bodyRevision = 0;
    // Commits of the open note's body: a read of the note answered after one is older than it.
    qint64 m_bodyCommits = 0;
    std::optional<QString> m_noteLoadError;
    std::optional<QString> m_autofocusNoteID;
    std::optional<QString> m_creatingNoteID;
    qint64 m_editorFocusRequest = 0;
    QSet<QString> m_editedNoteIDs;
    bool m_creatingNote = false;
    int m_selectionRead = 0;
};

// The menu's New Note and Open Today's Note: taken only while the program is the active one and
// the place holds writable notes; every other command is another section's.
void handleNotesShellCommand(NotesPageModel &model, const ShellCommand &command, bool appActive);

} // namespace ostrel
