#pragma once

// The notes section's state: the place and its list (read from the cache, then the service),
// search, sort and filters, the open note with its body, and the commands on notes. Every write
// of a body goes through the document saves; every other change through the operation queue.
// QtCore only, main thread only. Reads remember a token and drop their answer when it changed.

#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Notes/NotesListFilter.h"
#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NoteCategoryStore;
class ReadCache;
class UserDefaults;
namespace app {
class UndoableDeletion;
}

struct NotesListQuery {
    std::optional<QString> query;
    bool archived = false;
    bool deleted = false;
    std::optional<ServerClient::NoteCursor> before;
    std::optional<QString> categoryID;
    bool uncategorized = false;
};

// What the page reads and changes outside itself; `live()` is the program's own.
struct NotesBackend {
    std::function<QCoro::Task<std::vector<NoteOut>>(NotesListQuery)> listNotes;
    std::function<QCoro::Task<NoteOut>(QString id)> fetchNote;
    // The body writer's send: fields against a base version.
    std::function<QCoro::Task<NoteOut>(QString id, OpFields fields, std::optional<QString> base)> updateNote;
    std::function<QCoro::Task<NoteOut>()> createNote;
    // The focused editor hands its newest text to its host (none: no editor is focused).
    std::function<QCoro::Task<>()> flushEditor;
    std::function<QCoro::Task<std::optional<NoteOut>>(QString id, OpFields fields)> patchNote;
    std::function<QCoro::Task<>(QString id, bool archived)> archiveNote;
    std::function<QCoro::Task<>(QString id)> restoreNote;
    std::function<QCoro::Task<>(QString id, bool permanent)> deleteNote;
    std::function<std::vector<NoteCategoryOut>()> categories;
    std::function<bool(const QString &noteID)> isUnlocked;
    std::function<void(const QString &noteID)> renewUnlock;
    std::function<void(const QString &noteID)> lockNow;
    // Asked before a note is locked: none to go ahead; else why not (empty: the owner declined).
    std::function<QCoro::Task<std::optional<QString>>(QString noteID)> confirmLock;
    std::function<void()> noteViewed;
    // Forgets a note's media still waiting to upload (the note is being locked).
    std::function<void(const QString &noteID)> dropUploads;
    // The account scope key and outbox generation a deletion belongs to; none while signed out.
    std::function<std::optional<QString>()> deletionScope;
    // Whether a note counts as one of today: imported today and not changed since does not. None:
    // updated since the start of the day. `observeImportActivity` calls `changed` whenever the
    // import times change.
    std::function<bool(const QString &noteID, Date updatedAt, Date now)> countsAsToday;
    std::function<void(QObject *receiver, std::function<void()> changed)> observeImportActivity;
    // The account the page's reads belong to; none while signed out.
    std::function<std::optional<QString>()> accountScope;
    // The wait of the undo window (tests shorten it).
    std::function<QCoro::Task<>(double seconds)> sleep;
    // The outbox generation: a selection action stops quietly when it changes (sign-out).
    std::function<std::int64_t()> outboxGeneration;
    // Calls `changed` (in `receiver`'s thread) whenever the outbox generation changes.
    std::function<void(QObject *receiver, std::function<void()> changed)> observeOutboxGeneration;
    // A sign-in or sign-out began another session.
    std::function<void(QObject *receiver, std::function<void()> changed)> observeSessions;
    // The id the service gave a category made here (identity when none), and a call of
    // `changed` (in `receiver`'s thread) whenever such an id is recorded.
    std::function<QString(const QString &)> currentCategoryID;
    std::function<void(QObject *receiver, std::function<void()> changed)> observeCategoryRemaps;
    // A selection's Markdown: onto the clipboard, or offered as a file with a proposed name.
    std::function<void(const QString &text)> copyText;
    std::function<void(const QString &text, const QString &fileName)> saveMarkdownFile;
    SaveHub *saves = nullptr;
    ReadCache *cache = nullptr;
    UserDefaults *defaults = nullptr;
    // The page's categories; the commands on categories need it. `categories` reads it when unset.
    NoteCategoryStore *categoryStore = nullptr;

    static NotesBackend live();
};

struct DetailNotice {
    enum class Tone { status, failure };
    Tone tone = Tone::status;
    QString message;
    std::optional<QString> detail;
    friend bool operator==(const DetailNotice &, const DetailNotice &) = default;
};

// A command of the multi-selection summary; a separator has no title and no action.
struct NoteSelectionCommand {
    QString id;
    QString title;
    QString icon;
    bool enabled = true;
    bool separator = false;
    std::vector<NoteSelectionCommand> children;
    std::function<void()> run;
};

// The single action of a row's trailing swipe.
struct NoteRowSwipe {
    enum class Tint { accent, orange };
    QString id;
    QString title;
    QString symbol;
    Tint tint = Tint::orange;
    friend bool operator==(const NoteRowSwipe &, const NoteRowSwipe &) = default;
};

// What the open note's actions menu hands back to the page that shows it.
struct NoteActionHooks {
    std::function<void()> showHistory;
    std::function<void(bool plainText)> exportNote;
};

struct NoteConflict {
    QString copyID;
    QString title;
};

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
    // Reads every active note of the account, page after page, and keeps them without their bodies;
    // a later refresh, or one whose account changed meanwhile, wins. A failure keeps the index
    // (filled from the cache when empty).
    // `firstPage`: the first page of all notes, when just read.
    QCoro::Task<> refreshAllNotesIndex(std::optional<std::vector<NoteOut>> firstPage = std::nullopt);
    const std::vector<NoteOut> &allNotesIndex() const { return m_allNotesIndex; }
    // The index with the loaded rows laid over it (in the archive and Recently Deleted the index
    // alone), in no particular order: what the sidebar and the tag pickers count. The pointers
    // hold until the rows or the index change.
    std::vector<const NoteOut *> tagIndexNotes() const;
    // Hidden ids of pending deletions (the undo window).
    void setHiddenIDs(QSet<QString> ids);
    // Whether a loaded note is left once the pending deletions are hidden.
    bool hasVisibleNotes() const;

    // --- search, filter, order ---
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int searchGeneration() const { return m_searchGeneration; }
    const NoteFilter &filter() const { return m_listFilter.filter(); }
    NotesListFilter &listFilter() { return m_listFilter; }
    const NotesListFilter &listFilter() const { return m_listFilter; }
    // Notes per category key over the unlocked notes of the tag index.
    std::map<QString, int> tagCounts() const;
    QString sortRaw() const;
    void setSortRaw(const QString &raw);
    bool pinnedFirst() const;
    void setPinnedFirst(bool on);
    bool showPreview() const;
    void setShowPreview(bool on);

    // The sidebar's counts over the active notes of the tag index. Not `known` while the notes
    // counted are only the first page of a longer list: no number is better than a wrong one.
    struct SidebarCounts {
        int all = 0;
        int pinned = 0;
        int today = 0;
        int uncategorized = 0;
        bool known = true;
    };
    SidebarCounts sidebarCounts(Date now = Date::now()) const;
    // The index of all active notes; the loaded rows are fresher.
    const std::vector<NoteOut> &indexedNotes() const { return m_allNotesIndex; }
    // The loaded rows and the index with their revisions, for what is derived from them.
    const Revised<std::vector<NoteOut>> &revisedNotes() const { return m_notes; }
    const Revised<std::vector<NoteOut>> &revisedIndex() const { return m_allNotesIndex; }

    // --- categories ---
    std::vector<NoteCategoryOut> categories() const;
    std::optional<NoteCategoryOut> activeCategory() const;
    // Shows a place; a category may be named by key, name or id.
    void openScope(const NoteScope &scope);
    // Throws the store's error; on success opens the new category's place.
    QCoro::Task<> createCategory(QString name);
    // Throws NoteCategoryStore::CategoryError for an invalid or taken name.
    void renameCategory(const NoteCategoryOut &category, const QString &name);
    void deleteCategory(const NoteCategoryOut &category);
    const std::optional<NoteCategoryOut> &undoDeletedCategory() const { return m_undoDeletedCategory; }
    // Brings the deleted category back, with its name and key; its notes show it again.
    void undoCategoryDeletion();
    // Files dropped notes into a category: all or nothing; false when refused.
    bool acceptDroppedNotes(const QStringList &ids, const NoteCategoryOut &category);
    void categorizeNotes(const std::vector<NoteOut> &notes, const NoteCategoryOut &category);
    void reloadAfterCategoryChange();
    // A category made here got the service's id: the place, filter and notes held follow it.
    void applyCategoryRemaps();
    // A new note made in a category place joins that category.
    void fileIntoActiveCategory(NoteOut &note);
    // The open note's categories: a tag equal to a category's key reads as its name.
    QString categoryDisplayName(const QString &tag) const;
    std::vector<QString> noteTagTitles() const;
    void toggleCategory(const NoteCategoryOut &category, const QString &noteID);
    // Adds or removes one category of a note; a thirteenth is refused with a notice.
    void setCategory(const NoteCategoryOut &category, const QString &noteID, bool included);
    // The editor's chip removal: the tag names a category by name, else by key.
    void removeCategory(const QString &tag, const QString &noteID);

    // --- a selection of several notes ---
    const QStringList &listSelection() const { return m_listSelection; }
    void setListSelection(const QStringList &ids);
    bool multipleSelected() const { return m_listSelection.size() > 1; }
    // The listed notes among the ids, in the list's order.
    std::vector<NoteOut> selectedNotes(const QStringList &ids) const;
    std::vector<NoteSelectionCommand> selectionCommands(const QStringList &ids);
    static std::vector<NoteSelectionCommand> arrangeSelectionCommands(const std::vector<NoteSelectionCommand> &commands);
    bool selectionBusy() const { return m_selectionBusy; }
    bool selectionActionError() const { return m_selectionActionError; }
    // The alert of a failed selection action was closed.
    void closeSelectionActionError();
    void setNotesPinned(const std::vector<NoteOut> &notes, bool pinned);
    void duplicateNotes(const std::vector<NoteOut> &notes);
    void archiveNotes(const std::vector<NoteOut> &notes);
    void restoreNotes(const std::vector<NoteOut> &notes);
    void copySelectedNotes(const std::vector<NoteOut> &notes);
    void exportSelectedNotes(const std::vector<NoteOut> &notes);
    // A note's Markdown: the editor's text, the unsent text, the cache, then the service.
    // A copy to the clipboard or a file carries the stored body as it is; a duplicate (`named`)
    // gets the note's title as its first line, so the new note keeps the name.
    QCoro::Task<QString> bodyForNote(NoteOut note, bool named = false);

    // --- the open note ---
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &id);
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
    const std::optional<NoteConflict> &conflict() const { return m_conflict; }
    void dismissConflict();
    void openConflictCopy();
    const std::optional<DetailNotice> &notice() const { return m_notice; }
    void dismissNotice();
    void showNotice(DetailNotice notice) { setNotice(std::move(notice)); }
    void reportNoteError(const QString &prefix, const std::exception_ptr &error);
    bool isNoteLocked(const QString &id) const;
    // The open note can be read: not locked, or unlocked on this machine.
    bool isReadable(const QString &id) const;
    // The heading of a locked note's placeholder: its display title from the open note or the
    // list; empty when neither has the note.
    QString lockedNoteTitle(const QString &id) const;
    // The open note's editor took or lost the keyboard: while it has it the list keeps the order
    // it had, so a saved change does not move the row being written in.
    void editorFocusChanged(const QString &noteID, bool focused);
    const std::optional<std::map<QString, int>> &editingOrder() const { return m_editingOrder; }
    // The pointer is over the rows or they have the keys: the order shown while editing stays
    // until they are left, so a row never slides away from a click.
    void setListInUse(bool inUse);
    const std::optional<QString> &autofocusNoteID() const { return m_autofocusNoteID; }
    qint64 editorFocusRequest() const { return m_editorFocusRequest; }
    const QSet<QString> &editedNoteIDs() const { return m_editedNoteIDs; }

    QCoro::Task<> loadSelectedNote();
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
    bool creatingNote() const { return m_creatingNote; }
    void requestNewNote(bool reuseBlank);
    QCoro::Task<> createOrReuseNote(bool reuseBlank);
    QCoro::Task<> duplicateNote(QString body, std::vector<QString> tags);
    // Opens the note titled with today's date, or makes it with yesterday's open checklist items.
    QCoro::Task<> openTodaysNote(Date now = Date::now());
    QCoro::Task<> setPinned(QString id, bool pinned);
    QCoro::Task<> setLocked(QString id);
    QCoro::Task<> archive(QString id, bool archived);
    // A row's one swipe action, by the place shown: restore in Recently Deleted, unarchive in the
    // archive, archive everywhere else; it closes the note when it is open, and asks nothing.
    NoteRowSwipe rowSwipeAction() const;
    void runRowSwipe(const QString &noteID);
    // The open note's actions menu, built from the note, the body the toolbar holds and the place.
    std::vector<NoteSelectionCommand> noteActionCommands(const QString &body, NoteActionHooks hooks);
    void setArchived(const NoteOut &note, bool archived);
    // Closes the note when it is open, then restores it.
    void restoreFromTrash(const NoteOut &note);
    QCoro::Task<> restore(QString id);
    // Deletes for good: closes the note when open and forgets its unsent text and cached copy at
    // once, before anything is sent, then queues the deletion and reads the list again.
    QCoro::Task<> deletePermanently(QString id);
    // Moves to Recently Deleted after a 5-second undo window; hidden from the list meanwhile.
    void moveToTrash(const QStringList &ids);
    bool undoTrash();
    int pendingTrashCount() const;
    bool trashReceiptShown() const { return pendingTrashCount() > 0 && !m_trashReceiptDismissed; }
    void dismissTrashReceipt();
    // Another outbox generation (a sign-out, a reset): deletions waiting in their window are
    // forgotten, never sent, and their notes show again.
    void outboxGenerationChanged();

    // Sync events.
    void documentConflicted(const QVariantMap &info);
    // A note made elsewhere (quick capture, a share) joins the top of the active place's list.
    void noteCreatedElsewhere(const NoteOut &note);
    // After the outbox was sent: categories, the list, then the open note's categories and tags
    // as the service now holds them (its text stays as the editor has it).
    QCoro::Task<> opsDrained();

    static bool isPristineBlankNote(const NoteOut &note);
    static bool isBlankBody(const QString &body);

Q_SIGNALS:
    void listChanged();
    void selectionChanged();
    // The open note's record, body (by the page, not by typing), notices or states changed.
    void detailChanged();
    void bodyReplaced();
    // Every commit of a note's body, from the editor or from outside it (the linked checklist
    // follows).
    void bodyCommitted(const QString &noteID, const QString &markdown);
    // After `outboxGenerationChanged`: what belongs to the old generation goes too.
    void outboxGenerationReset();

private:
    struct ListRead;
    NotesListFilter::Host filterHost();
    void setNotes(std::vector<NoteOut> notes);
    std::function<bool(const NoteOut &, Date)> todayRule() const;
    std::optional<QString> accountScope() const { return m_backend.accountScope ? m_backend.accountScope() : std::nullopt; }
    // Trashed or archived here: out of the index at once, whether or not the service answers.
    void dropFromIndex(const QSet<QString> &ids);
    // The last walked index, kept in the read cache with only what is counted, stands in for the
    // pages not read yet until this run's walk answers.
    void readKeptIndex();
    void keepIndex() const;
    void presentPlace();
    std::optional<std::vector<NoteOut>> cachedList(const QString &key) const;
    // The place's rows less those waiting to go to the trash (which the trash itself shows).
    std::vector<NoteOut> visibleNotes() const;
    // loadNotes; answers the page read when it was the first page of all notes, of the account of now.
    QCoro::Task<std::optional<std::vector<NoteOut>>> readListPage();
    std::optional<NoteOut> cachedNote(const QString &id) const;
    // Offline: the place's cached rows, else those of the cached all-notes rows that belong to it.
    std::optional<std::vector<NoteOut>> offlineList(const NoteScope &scope, const QString &key) const;
    // A note never opened here, with its body, from the cached rows of all notes.
    std::optional<NoteOut> cachedListedNote(const QString &id) const;
    std::optional<QString> pendingBody(const QString &id) const;
    void keepSelectionListed();
    // True when the revealed note, now known, was not listed and the place moved to All notes.
    bool followRevealedNote();
    // The selected note's record and body as this machine holds them (unsent words, then the
    // cache); nothing of another note.
    void takeLocalBody();
    NoteOut *findNote(const QString &id);
    void insertAtTop(const NoteOut &note);
    void setNotice(std::optional<DetailNotice> notice);
    QCoro::Task<> reloadAndOpen(QString id);
    using SelectionStep = std::function<QCoro::Task<>(const NoteOut &)>;
    using SelectionFinish = std::function<QCoro::Task<>()>;
    // One note after the other while the outbox generation holds; `finish` once all went through.
    QCoro::Task<> runSelectionAction(std::vector<NoteOut> notes, std::int64_t generation, SelectionStep step,
                                     SelectionFinish finish);
    bool beginSelectionAction();
    SelectionFinish reloadAfterSelection(std::vector<NoteOut> notes, bool clearsSelection);
    void copyNotesAsMarkdown(const std::vector<NoteOut> &notes, bool exportFile);
    std::int64_t outboxGeneration() const { return m_backend.outboxGeneration ? m_backend.outboxGeneration() : 0; }
    void resetListSelection();

    NotesBackend m_backend;
    NoteScope m_scope;
    SmartScope m_smart = SmartScope::all;
    std::optional<NoteScope> m_presented;
    Uuid m_placeGeneration = Uuid::random();
    Uuid m_listReadID = Uuid::random();
    Revised<std::vector<NoteOut>> m_notes;
    QSet<QString> m_hidden;
    Revised<std::vector<NoteOut>> m_allNotesIndex;
    Uuid m_tagIndexGeneration = Uuid::random();
    bool m_indexWalked = false;
    std::optional<std::vector<NoteOut>> m_keptIndex;
    bool m_listLoading = true;
    std::optional<QString> m_loadError;
    bool m_canLoadMore = false;
    bool m_loadingMore = false;
    bool m_loadedBeyondFirstPage = false;
    QString m_searchText;
    int m_searchGeneration = 0;
    NotesListFilter m_listFilter;
    std::optional<std::map<QString, int>> m_editingOrder;
    bool m_listInUse = false;
    bool m_editingOrderEnds = false;
    void holdEditingOrder();
    // Drops the order held while editing, at once or, while the list is in use, once it is left.
    void endEditingOrder();

    std::optional<QString> m_selection;
    std::optional<QString> m_revealedNote;
    std::optional<NoteOut> m_currentNote;
    std::optional<QString> m_body;
    // The note whose text `m_body` is.
    std::optional<QString> m_bodyNoteID;
    qint64 m_bodyRevision = 0;
    std::optional<QString> m_noteLoadError;
    std::optional<NoteConflict> m_conflict;
    std::optional<DetailNotice> m_notice;
    std::optional<QString> m_autofocusNoteID;
    std::optional<QString> m_creatingNoteID;
    qint64 m_editorFocusRequest = 0;
    QSet<QString> m_editedNoteIDs;
    bool m_creatingNote = false;
    int m_selectionRead = 0;
    app::UndoableDeletion *m_deletion = nullptr;
    // The rows of notes sent to the trash here, by id, for Recently Deleted until the service has them.
    std::map<QString, NoteOut> m_trashing;
    bool m_trashReceiptDismissed = false;
    std::optional<NoteCategoryOut> m_undoDeletedCategory;
    QStringList m_listSelection;
    bool m_selectionBusy = false;
    bool m_selectionActionError = false;
};

} // namespace ostrel
