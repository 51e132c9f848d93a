// The open note of the notes page: opening it, committing its body, creating notes and the
// trash with its undo window.

#include "Ostrel/Notes/NotesPageModel.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UndoableDeletion.h"
#include "Ostrel/Notes/NoteChecklists.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/PinnedTagsStore.h"
#include "OstrelKit/Import/ImportActivityStore.h"
#include "OstrelKit/Notes/BlankNotes.h"
#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QTimer>

namespace ostrel {

// Switches the open note in one synchronous pass: what belonged to the old one is ended, the local
// text is taken, listeners are told, and only then is the note read from the service.
void NotesPageModel::setSelection(const std::optional<QString> &id)
{
    if (id == m_selection)
        return;
    m_selection = id;
    // Another open note ends a selection of several (a plain click, the arrows, quick open).
    m_selectionActions.resetListSelection();
    m_editingOrder.end();
    // Selecting the note just created keeps its mark, while selecting another drops it. The
    // creating code sets the mark before it calls here for that reason.
    if (m_creatingNoteID != id)
        m_creatingNoteID.reset();
    m_notices.clear();
    ++m_selectionRead;
    // Whoever hears of the new selection reads its body, never the note left behind.
    takeLocalBody();
    Q_EMIT selectionChanged();
    // Out of view the note opens when the page shows again.
    if (m_shown)
        openSelectedNote();
}

void NotesPageModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        openSelectedNote();
}

// A view is counted here and not in `loadSelectedNote`, so reading the open note again after an
// unlock or a restore does not count as another view.
void NotesPageModel::openSelectedNote()
{
    if (m_selection && m_backend.noteViewed)
        m_backend.noteViewed();
    // The task is not awaited. It guards itself against the page being destroyed or another note
    // being selected while it waits.
    loadSelectedNote();
}

// Fills the open note from what the device holds, without waiting: unsent words first, then the
// cached body. An unset `m_body` means there is no text to show, which differs from an empty note,
// whose body is set but empty.
void NotesPageModel::takeLocalBody()
{
    m_noteLoadError.reset();
    if (m_selection && m_body && m_bodyNoteID == m_selection && m_locks.isReadable(*m_selection)) {
        // The open note read again (a lock change, a conflict, a restore): the text held for it is
        // newer than its cached copy, which a finished save does not rewrite; only unsent words
        // replace it. The cached copy would show an older text (an empty one for a new note) and
        // the next keystroke would save that over the note.
        const std::optional<QString> unsaved = pendingBody(*m_selection);
        if (unsaved && unsaved != m_body) {
            // The revision rises only when the text really changes, so reading the same note again
            // leaves it as it was.
            m_body = unsaved;
            ++m_bodyRevision;
        }
        return;
    }
    ++m_bodyRevision;
    m_bodyNoteID = m_selection;
    if (!m_selection) {
        m_body.reset();
        m_currentNote.reset();
        return;
    }
    const QString id = *m_selection;
    // The old note goes at once, so its tags are not shown beside the new selection. A copy of the
    // same note may stay until a newer one arrives.
    if (m_currentNote && m_currentNote->id != id)
        m_currentNote.reset();
    // A note absent from the list counts as showable. A listed locked one needs `isUnlocked` to
    // say yes; where that function is not set, it stays hidden.
    bool mayShow = true;
    for (const auto &n : m_notes)
        if (n.id == id) {
            mayShow = !n.locked || (m_backend.isUnlocked && m_backend.isUnlocked(id));
            break;
        }
    const std::optional<NoteOut> cached = cachedNote(id);
    const std::optional<QString> unsaved = pendingBody(id);
    if (unsaved && mayShow) {
        // There may be unsent words without a cached copy; the body is then shown while
        // `m_currentNote` stays empty.
        m_currentNote = cached;
        m_body = unsaved;
    } else if (!cached) {
        m_body.reset();
    } else if (mayShow && cached->bodyMD) {
        m_currentNote = cached;
        // Built by the same call as a fetched body in `loadSelectedNote`, so an unchanged note
        // compares equal there and is not handed to the editor again.
        m_body = NoteTitle::writtenInto(cached->title, *cached->bodyMD);
    } else {
        m_body.reset();
    }
}

// Shows the local copy first, then replaces it with the service's answer. The result is false only
// when words were committed during the read and the answer's text was therefore not taken; a
// failure, a changed selection or a destroyed page all give true. `reloadRestoredNote` relies on
// this.
QCoro::Task<bool> NotesPageModel::loadSelectedNote()
{
    QPointer<NotesPageModel> self(this);
    takeLocalBody();
    Q_EMIT detailChanged();
    Q_EMIT bodyReplaced();
    if (!m_selection)
        co_return true;
    const QString id = *m_selection;
    // Words committed from here on were typed into what is shown now: the answer read below can
    // be older than they are (it may have been read before their save reached the service).
    const qint64 commits = m_bodyCommits;

    // A save of this note still under way is waited for first, so that the answer is less likely
    // to predate it.
    if (m_backend.saves)
        co_await m_backend.saves->waitForSave(SaveHub::Kind::note, id, 2000);
    // Repeated after each wait: by then the page may be gone or another note open, and this answer
    // must not be written over that one.
    if (!self || m_selection != id)
        co_return true;
    try {
        NoteOut note = co_await m_backend.fetchNote(id);
        if (!self || m_selection != id)
            co_return true;
        if (m_backend.saves)
            m_backend.saves->setBaseVersion(note.updatedAtRaw, SaveHub::Kind::note, id);
        // Unsent words are the person's own text; a stored body shows the note's title as its
        // first line, or the first edit would rename the note after whatever line came first.
        const std::optional<QString> unsaved = pendingBody(id);
        // Worked out before `note` is moved from below. A note without a body counts as having an
        // empty one.
        const QString body = unsaved ? *unsaved : NoteTitle::writtenInto(note.title, note.bodyMD.value_or(QString()));
        m_currentNote = std::move(note);
        followRevealedNote();
        m_notices.dropFailure();
        // Keys the editor holds but has not reported would go with the text it is given: they
        // are taken first, and count as words typed meanwhile. (No text shown: nothing to type in.)
        if (m_body && *m_body != body && m_backend.flushEditor) {
            // Keys reported by this flush reach `commitBody`, which raises `m_bodyCommits` for the
            // open note; the comparison below then sees them.
            co_await m_backend.flushEditor();
            if (!self || m_selection != id)
                co_return true;
        }
        // Typed while the note was read: those words are newer than the answer and stay (their save
        // meets another device's edit as a conflict, never silently).
        if (m_bodyCommits != commits) {
            Q_EMIT detailChanged();
            co_return false;
        }
        // An equal text raises no revision and sends no `bodyReplaced`, so the editor is left as
        // it is.
        if (m_body != body) {
            m_body = body;
            m_bodyNoteID = id;
            ++m_bodyRevision;
            Q_EMIT bodyReplaced();
        }
        Q_EMIT detailChanged();
        co_return true;
    } catch (const std::exception &e) {
        // With a text on show a failed read stays silent and that text remains; the error is for a
        // page that has nothing to show.
        if (!self || FriendlyError::isCancellation(e) || m_selection != id || m_body)
            co_return true;
        const auto *server = dynamic_cast<const ServerError *>(&e);
        // A note the service reports as gone closes only if the list does not hold it either.
        // While it is still listed, the error is shown in its place.
        if (server && server->isGone() && !findNote(id)) {
            setSelection(std::nullopt);
            co_return true;
        }
        m_noteLoadError = FriendlyError::message(e);
        Q_EMIT detailChanged();
    }
    co_return true;
}

void NotesPageModel::unlockStateChanged()
{
    Q_EMIT listChanged();
    loadSelectedNote();
}

QCoro::Task<> NotesPageModel::reloadRestoredNote(QString id)
{
    QPointer<NotesPageModel> self(this);
    if (m_selection == id) {
        const bool taken = co_await loadSelectedNote();
        if (!self)
            co_return;
        // The editor is handed the restored text even if the load found it equal and sent nothing.
        // Words typed meanwhile make `taken` false and are left in place.
        if (taken && m_selection == id) {
            ++m_bodyRevision;
            Q_EMIT bodyReplaced();
        }
    }
    co_await loadNotes();
}

// Takes a new text for a note, open or not: the page's copy and the list row change first, then
// listeners hear of it, and last the save hub gets it with a writer. `m_bodyRevision` is not
// raised, because the text normally comes from the editor itself; `replaceBody` raises it for text
// that does not.
void NotesPageModel::commitBody(const QString &markdown, const QString &noteID)
{
    if (noteID.isEmpty())
        return;
    // The id is noted even for an empty text, so a note typed in and then cleared is not reused by
    // `createOrReuseNote` as an untouched blank.
    m_editedNoteIDs.insert(noteID);
    if (m_selection == noteID) {
        m_body = markdown;
        m_bodyNoteID = noteID;
        // Counted for the open note alone. `loadSelectedNote` compares the count from before and
        // after its read to learn whether words came in between.
        ++m_bodyCommits;
    }
    if (NoteOut *entry = findNote(noteID)) {
        entry->title = NoteTitle::from(markdown);
        // The row of a locked note takes the new title but keeps its snippet and attachment mark.
        if (!entry->locked) {
            entry->snippet = NoteSnippet::from(markdown);
            entry->hasAttachments = MediaAttachments::hasAttachments(markdown);
        }
        Q_EMIT listChanged();
    }
    Q_EMIT bodyCommitted(noteID, markdown);
    // Each commit to a locked note renews its unlock, so the unlock is extended while the person
    // types.
    const bool locked = m_locks.isNoteLocked(noteID);
    if (locked && m_backend.renewUnlock)
        m_backend.renewUnlock(noteID);
    if (m_backend.saves)
        m_backend.saves->save(markdown, SaveHub::Kind::note, noteID, locked, bodyWriter(noteID));
}

// For text that does not come from typing. The open note's editor is told to take it before the
// commit; a note that is not open is only committed.
void NotesPageModel::replaceBody(const QString &markdown, const QString &noteID)
{
    if (m_selection == noteID) {
        m_body = markdown;
        m_bodyNoteID = noteID;
        ++m_bodyRevision;
        Q_EMIT bodyReplaced();
    }
    commitBody(markdown, noteID);
}

// Makes the function the save hub calls to send a body. It holds a copy of `updateNote` and only a
// weak pointer to the page, so a save can finish after the page is gone, without the reload or the
// notice.
SaveHub::Writer NotesPageModel::bodyWriter(const QString &noteID)
{
    QPointer<NotesPageModel> page(this);
    auto update = m_backend.updateNote;
    // The captures live in the lambda object and not in the coroutine's frame, so whoever runs the
    // writer must keep it alive until its task ends.
    return [page, update, noteID](QString body, std::optional<QString> base) -> QCoro::Task<std::optional<QString>> {
        OpFields fields = OpFields::object();
        fields["body_md"] = body.toStdString();
        // The title is derived from the very body being sent, so the two cannot drift apart
        // between saves.
        fields["title"] = NoteTitle::from(body).toStdString();
        try {
            const NoteOut note = co_await update(noteID, std::move(fields), base);
            // Not awaited: the save's result does not wait for the list to be read.
            if (page)
                page->loadNotes();
            co_return note.updatedAtRaw;
        } catch (const std::exception &e) {
            // A cancelled save ends quietly and returns no version.
            if (FriendlyError::isCancellation(e))
                co_return std::nullopt;
            // A lost connection gives no notice here, while other failures do. Both are thrown on,
            // so the hub learns that the save did not succeed.
            if (!FriendlyError::isConnectivityFailure(e) && page)
                page->m_notices.reportNoteError(Strings::App::yourWordsAreSavedOn(),
                                      std::current_exception());
            throw;
        }
    };
}

void NotesPageModel::noteCreatedElsewhere(const NoteOut &note)
{
    // New notes belong in the active place only, and one already listed is not inserted twice.
    if (m_scope.kind != NoteScope::Kind::active || note.id.isEmpty() || findNote(note.id))
        return;
    insertAtTop(note);
}

// Refreshes in turn the categories, the list, the index and the open note's labels, checking after
// each wait that the page still exists.
QCoro::Task<> NotesPageModel::opsDrained()
{
    QPointer<NotesPageModel> self(this);
    if (m_backend.categoryStore)
        co_await m_backend.categoryStore->refresh();
    if (!self)
        co_return;
    co_await loadNotes();
    if (!self)
        co_return;
    co_await m_index.refresh();
    if (!self || !m_currentNote || !m_backend.fetchNote)
        co_return;
    const QString id = m_currentNote->id;
    std::optional<NoteOut> fresh;
    try {
        fresh = co_await m_backend.fetchNote(id);
    } catch (...) {
        // The labels stay as they were; the next refresh reads them again.
    }
    if (!self || !fresh || m_selection != id || !m_currentNote)
        co_return;
    // Only the labels are taken from this answer. The body is left to `loadSelectedNote`, which
    // knows how to keep words typed during a read.
    m_currentNote->categoryIds = fresh->categoryIds;
    m_currentNote->tags = fresh->tags;
    Q_EMIT detailChanged();
}

QCoro::Task<> NotesPageModel::refreshOnActivation()
{
    QPointer<NotesPageModel> self(this);
    if (m_backend.categoryStore)
        co_await m_backend.categoryStore->refresh();
    if (!self)
        co_return;
    co_await reloadNotes();
}

// --- creating notes ---

void NotesPageModel::requestNewNote(bool reuseBlank)
{
    // A second request while a note is being made is dropped, so two quick commands do not make
    // two notes.
    if (m_creatingNote)
        return;
    m_creatingNote = true;
    // The editor hears of it at once: keys typed from here on wait for the note being made.
    Q_EMIT detailChanged();
    createOrReuseNote(reuseBlank);
}

void handleNotesShellCommand(NotesPageModel &model, const ShellCommand &command, bool appActive)
{
    if (!appActive || !model.canCreateNotes())
        return;
    if (command.kind == ShellCommand::Kind::newItem)
        model.requestNewNote(true);
    else if (command.kind == ShellCommand::Kind::dailyNote)
        model.openTodaysNote();
}

// Opens an untouched blank note if one may be reused, otherwise creates one. `m_creatingNote`
// stays set until the note is selected or the attempt has failed, and `detailChanged` announces
// each end.
QCoro::Task<> NotesPageModel::createOrReuseNote(bool reuseBlank)
{
    QPointer<NotesPageModel> self(this);
    m_creatingNote = true;
    // The open note's last keystrokes are committed first: they count as an edit when blank
    // notes are judged, and never land in the note opened next.
    if (m_backend.flushEditor) {
        co_await m_backend.flushEditor();
        if (!self)
            co_return;
    }
    if (reuseBlank) {
        // Gathers each note once by id, later sources replacing earlier ones: the cached list,
        // then the index, then the list on show, which has the last word.
        std::map<QString, NoteOut> known;
        for (auto &n : cachedList(QStringLiteral("all")).value_or(std::vector<NoteOut>{}))
            known[n.id] = n;
        for (const auto &n : m_index.notes())
            known[n.id] = n;
        for (const auto &n : m_notes)
            known[n.id] = n;
        std::vector<NoteOut> notes;
        notes.reserve(known.size());
        for (auto &[id, n] : known)
            notes.push_back(std::move(n));
        const std::optional<NoteOut> candidate = BlankNotes::reusableBlankNote(notes, m_editedNoteIDs);
        if (candidate && !pendingBody(candidate->id)) {
            std::optional<NoteOut> fresh;
            try {
                // The candidate was judged from local copies, and another device may have written
                // in it since; it is read again before it is reused.
                fresh = co_await m_backend.fetchNote(candidate->id);
            } catch (const std::exception &) {
                // `fresh` stays empty: the cached copy below stands in
            }
            if (!self)
                co_return;
            if (!fresh)
                fresh = cachedNote(candidate->id);
            // Covers a candidate that is open right now and already shows text its stored copy may
            // not have yet.
            const bool openWithText = m_selection == candidate->id && m_body && BlankNotes::isMeaningfulTagName(*m_body);
            // The edit and unsent-words checks are made again because the person could have typed
            // in the note while it was being fetched.
            if (fresh && BlankNotes::isUntouchedBlankNote(*fresh) && !m_editedNoteIDs.contains(fresh->id) && !pendingBody(fresh->id)
                && !openWithText) {
                m_categories.fileIntoActiveCategory(*fresh);
                m_creatingNoteID = fresh->id;
                m_autofocusNoteID = fresh->id;
                // `setSelection` returns at once for the note already open, so focus is asked for
                // through the counter instead.
                if (m_selection == fresh->id)
                    ++m_editorFocusRequest;
                else
                    setSelection(fresh->id);
                m_creatingNote = false;
                Q_EMIT detailChanged();
                co_return;
            }
        }
    }
    try {
        NoteOut note = co_await m_backend.createNote();
        if (!self)
            co_return;
        m_categories.fileIntoActiveCategory(note);
        // Goes into the index and the list after the category was added, so both receive the note
        // with its category.
        m_index.putFirst(note);
        insertAtTop(note);
        // The note opens once the list shows the outbox's state, as every change here waits for it.
        std::optional<std::vector<NoteOut>> firstPage = co_await readListPage();
        if (!self)
            co_return;
        // Both ids are set before the selection changes, so whoever hears `selectionChanged`
        // already finds them.
        m_creatingNoteID = note.id;
        m_autofocusNoteID = note.id;
        setSelection(note.id);
        m_creatingNote = false;
        Q_EMIT detailChanged();
        // The page read above is passed on to the index refresh, which is not awaited.
        m_index.refresh(std::move(firstPage));
    } catch (...) {
        if (!self)
            co_return;
        // Cleared for a cancellation too, ahead of the check below: left set, it would make
        // `requestNewNote` return at once from then on.
        m_creatingNote = false;
        Q_EMIT detailChanged();
        if (!FriendlyError::isCancellation(std::current_exception()))
            m_notices.reportNoteError(Strings::Notes::couldntCreateTheNote(), std::current_exception());
    }
}

QCoro::Task<> NotesPageModel::duplicateNote(QString body, std::vector<QString> tags)
{
    QPointer<NotesPageModel> self(this);
    try {
        const NoteOut note = co_await m_backend.createNote();
        if (!self)
            co_return;
        insertAtTop(note);
        // Selected before the commit, so that `commitBody` treats the copied text as the open
        // note's body.
        setSelection(note.id);
        commitBody(body, note.id);
        // The tags travel in a patch of their own, as the body's writer sends only text and title.
        OpFields fields = OpFields::object();
        fields["tags"] = OpFields::array();
        for (const auto &t : tags)
            fields["tags"].push_back(t.toStdString());
        co_await m_backend.patchNote(note.id, std::move(fields));
        if (self)
            co_await self->loadNotes();
    } catch (...) {
        if (self)
            self->m_notices.reportNoteError(Strings::Notes::couldntCreateTheNote(), std::current_exception());
    }
}

// Finds today's note by its title and opens it, or creates one whose body is built with the help
// of yesterday's. The first note with a matching title is taken.
QCoro::Task<> NotesPageModel::openTodaysNote(Date now)
{
    QPointer<NotesPageModel> self(this);
    const GregorianCalendar calendar = GregorianCalendar::current();
    const QString today = NoteChecklists::dailyNoteTitle(now, calendar);
    std::vector<NoteOut> list;
    try {
        list = co_await m_backend.listNotes(NotesListQuery{});
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Only a lost connection falls back to the cached list. Other failures end here, with a
        // notice unless the read was cancelled.
        if (!FriendlyError::isConnectivityFailure(e)) {
            if (!FriendlyError::isCancellation(e))
                m_notices.reportNoteError(Strings::Notes::couldntOpenTodaysNote(), std::current_exception());
            co_return;
        }
        list = cachedList(QStringLiteral("all")).value_or(std::vector<NoteOut>{});
    }
    if (!self)
        co_return;
    for (const NoteOut &n : list)
        if (n.title == today) {
            // The list just read becomes the page's before the selection, so the opened note is
            // among its rows.
            setNotes(list);
            m_autofocusNoteID = n.id;
            setSelection(n.id);
            co_return;
        }
    std::optional<QString> yesterdayBody;
    // If the day before cannot be worked out, this is today's title again, which the loop above
    // did not find, so no earlier body is used.
    const QString yesterday = NoteChecklists::dailyNoteTitle(calendar.addingDays(now, -1).value_or(now), calendar);
    for (const NoteOut &n : list)
        if (n.title == yesterday) {
            try {
                yesterdayBody = (co_await m_backend.fetchNote(n.id)).bodyMD;
            } catch (const std::exception &) {
                // `yesterdayBody` stays empty: the cached copy below stands in
            }
            if (!self)
                co_return;
            // The cached copy also stands in when the fetched note came without a body.
            if (!yesterdayBody)
                if (const auto cached = cachedNote(n.id))
                    yesterdayBody = cached->bodyMD;
            break;
        }
    const QString body = NoteChecklists::dailyNoteBody(today, yesterdayBody);
    try {
        const NoteOut note = co_await m_backend.createNote();
        if (!self)
            co_return;
        // Inserted before the commit, so `commitBody` can find its row and give it the title and
        // snippet.
        insertAtTop(note);
        commitBody(body, note.id);
        co_await loadNotes();
        if (!self)
            co_return;
        m_creatingNoteID = note.id;
        m_autofocusNoteID = note.id;
        setSelection(note.id);
    } catch (...) {
        if (self && !FriendlyError::isCancellation(std::current_exception()))
            self->m_notices.reportNoteError(Strings::Notes::couldntOpenTodaysNote(), std::current_exception());
    }
}

// --- the program's backend ---

NotesBackend NotesBackend::live()
{
    // Functions not set here stay empty, which is why the page tests ones such as `flushEditor`
    // and `renewUnlock` before calling them.
    NotesBackend b;
    b.listNotes = [](NotesListQuery q) -> QCoro::Task<std::vector<NoteOut>> {
        // Awaiting inside the lambda keeps this local client alive in the coroutine's frame until
        // the answer is in.
        const ServerClient client;
        co_return co_await client.listNotes(q.query, q.archived, q.deleted, q.before, q.categoryID, q.uncategorized);
    };
    b.fetchNote = [](QString id) -> QCoro::Task<NoteOut> {
        const ServerClient client;
        co_return co_await client.fetchNote(id);
    };
    // Goes straight to the service with the base version, for the save hub's writer; `patchNote`
    // below goes through `OpHub` and carries no base.
    b.updateNote = [](QString id, OpFields fields, std::optional<QString> base) -> QCoro::Task<NoteOut> {
        const ServerClient client;
        co_return co_await client.patchNote(id, std::move(fields), base);
    };
    b.createNote = []() -> QCoro::Task<NoteOut> { co_return co_await OpHub::shared().noteChanges().createNote(); };
    b.patchNote = [](QString id, OpFields fields) -> QCoro::Task<std::optional<NoteOut>> {
        co_return co_await OpHub::shared().noteChanges().patchNote(id, std::move(fields));
    };
    b.archiveNote = [](QString id, bool archived) -> QCoro::Task<> { co_await OpHub::shared().noteChanges().archiveNote(id, archived); };
    b.restoreNote = [](QString id) -> QCoro::Task<> { co_await OpHub::shared().noteChanges().restoreNote(id); };
    b.deleteNote = [](QString id, bool permanent) -> QCoro::Task<> { co_await OpHub::shared().noteChanges().deleteNote(id, permanent); };
    b.noteViewed = [] { ProductTelemetry::track(ProductEvent::noteViewed); };
    b.dropUploads = [](const QString &id) {
        if (UploadHub *hub = UploadHub::shared())
            hub->dropLocked(server::SaveKind::note, id);
    };
    // Joins account and outbox generation, so a change in either gives another scope: account `a`
    // at generation 3 gives `a:3`. Without an account there is none.
    b.deletionScope = []() -> std::optional<QString> {
        const auto scope = OpHub::currentAccountScope();
        if (!scope)
            return std::nullopt;
        return *scope + QLatin1Char(':') + QString::number(OpHub::shared().generation());
    };
    b.outboxGeneration = [] { return OpHub::shared().generation(); };
    b.observeOutboxGeneration = [](QObject *receiver, std::function<void()> changed) {
        // `receiver` is the connection's context: Qt drops the connection when it is destroyed, so
        // `changed` is not called for a page that is gone.
        QObject::connect(&OpHub::shared(), &OpHub::generationChanged, receiver, std::move(changed));
    };
    b.accountScope = [] { return OpHub::currentAccountScope(); };
    b.observeSessions = [](QObject *receiver, std::function<void()> changed) {
        QObject::connect(&AuthClient::shared(), &AuthClient::sessionGenerationChanged, receiver, std::move(changed));
    };
    b.countsAsToday = [](const QString &id, Date updatedAt, Date now) {
        return ImportActivityStore::shared().changedToday(id, updatedAt, now);
    };
    b.observeImportActivity = [](QObject *receiver, std::function<void()> changed) {
        QObject::connect(&ImportActivityStore::shared(), &ImportActivityStore::changed, receiver, std::move(changed));
    };
    b.currentCategoryID = [](const QString &id) { return OpHub::shared().currentCategoryID(id); };
    b.observeCategoryRemaps = [](QObject *receiver, std::function<void()> changed) {
        QObject::connect(&OpHub::shared(), &OpHub::noteCategoryRemapsChanged, receiver, std::move(changed));
    };
    // These point at shared objects that the backend does not own.
    b.saves = &SaveHub::shared();
    b.cache = &ReadCache::shared();
    b.defaults = &UserDefaults::standard();
    b.pinnedTags = &PinnedTagsStore::shared();
    return b;
}

} // namespace ostrel
