/*
 * Keeps the ids picked in the notes list, builds the commands offered for them and runs those
 * commands note by note. A command holds a snapshot of the notes taken when the menu was built.
 * Pin, duplicate, archive, restore, copy and export pass through beginSelectionAction, which
 * raises the busy flag, then runSelectionAction, which awaits a step per note, runs a closing step
 * and lowers the flag. Adding a category and deleting go straight to the host without taking that
 * flag. Work can outlive this object, so a QPointer is looked at after a wait before members are
 * touched again.
 */
#include "Ostrel/Notes/NotesSelectionActions.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ostrel {

namespace {

// Raised for a locked note that is not unlocked here, as a file read without permission would be.
class NoteReadRefused : public std::runtime_error {
public:
    NoteReadRefused() : std::runtime_error("This note is locked. Unlock it to read it.") {}
};

} // namespace

// Of the host's functions only holdsAnyCategory may be left empty; the others are called
// unchecked. In the backend isUnlocked, copyText and saveMarkdownFile may be empty, while the
// calls that read or write notes may not.
NotesSelectionActions::NotesSelectionActions(const NotesBackend &backend, Host host, QObject *parent)
    : QObject(parent), m_backend(backend), m_host(std::move(host))
{
}

void NotesSelectionActions::setListSelection(const QStringList &ids, const std::optional<QString> &anchor)
{
    // Stored before the comparison below, so a new anchor over the same ids is kept without
    // announcing a change. An empty selection has no anchor.
    m_anchor = ids.isEmpty() ? std::nullopt : anchor;
    if (ids == m_ids)
        return;
    m_ids = ids;
    m_host.changed();
}

void NotesSelectionActions::resetListSelection()
{
    m_anchor.reset();
    if (m_ids.isEmpty())
        return;
    m_ids.clear();
    m_host.changed();
}

void NotesSelectionActions::pruneListSelection(const QSet<QString> &listed)
{
    if (m_ids.isEmpty())
        return;
    QStringList kept;
    for (const QString &id : m_ids)
        if (listed.contains(id))
            kept << id;
    // The kept ids are a subset in the same order, so equal sizes mean that nothing was dropped.
    if (kept.size() == m_ids.size())
        return;
    m_ids = kept;
    if (m_ids.isEmpty())
        m_anchor.reset();
    m_host.changed();
}

// The answer follows the order of the list, not that of the ids, which is also the order in which
// bodies are copied or exported. Ids no longer listed are left out.
std::vector<NoteOut> NotesSelectionActions::selectedNotes(const QStringList &ids) const
{
    std::vector<NoteOut> out;
    const QSet<QString> wanted(ids.begin(), ids.end());
    for (const auto &n : m_host.listed())
        if (wanted.contains(n.id))
            out.push_back(n);
    return out;
}

std::vector<NoteSelectionCommand> NotesSelectionActions::selectionCommands(const QStringList &ids)
{
    const std::vector<NoteOut> notes = selectedNotes(ids);
    if (notes.empty())
        return {};
    const bool archived = m_host.scope().kind == NoteScope::Kind::archived;
    const bool deleted = m_host.scope().kind == NoteScope::Kind::deleted;
    const bool idle = !m_busy;
    // One locked note that is not unlocked here turns off the commands that need a body, and
    // adding categories, for the whole selection. Without an isUnlocked function a locked note
    // counts as unreadable. Pin, archive, restore and delete wait only for the busy flag.
    const bool readable = std::all_of(notes.begin(), notes.end(), [this](const NoteOut &n) {
        return !n.locked || (m_backend.isUnlocked && m_backend.isUnlocked(n.id));
    });
    const bool one = notes.size() == 1;
    QPointer<NotesSelectionActions> self(this);
    // The notes are captured by value, so the command acts on what was selected when the menu was
    // built, even if the selection has moved on. It does nothing once this object is gone.
    const auto act = [self, notes](void (NotesSelectionActions::*op)(const std::vector<NoteOut> &)) {
        return [self, notes, op] {
            if (self)
                (self.data()->*op)(notes);
        };
    };
    const NoteSelectionCommand separator{{}, {}, {}, true, true, {}, {}};
    std::vector<NoteSelectionCommand> out;
    if (!archived && !deleted) {
        // A mixed selection is pinned first: with three notes of which one is unpinned the command
        // reads Pin and pins all three; it reads Unpin only when all are pinned.
        const bool anyUnpinned = std::any_of(notes.begin(), notes.end(), [](const NoteOut &n) { return !n.pinned; });
        out.push_back({QStringLiteral("pin"), anyUnpinned ? QStringLiteral("Pin") : QStringLiteral("Unpin"), QStringLiteral("pin"),
                       idle, false, {}, [self, notes, anyUnpinned] {
                           if (self)
                               self->setNotesPinned(notes, anyUnpinned);
                       }});
        NoteSelectionCommand tags{QStringLiteral("tags"), Strings::App::addTags(), QStringLiteral("tag"), false, false, {}, {}};
        for (const auto &c : m_host.categories()) {
            if (c.deleted)
                continue;
            tags.children.push_back({c.name, c.name, QStringLiteral("tag"), true, false, {}, [self, notes, c] {
                                         if (self)
                                             self->m_host.categorize(notes, c);
                                     }});
        }
        // Deleted categories count: with only those the menu opens empty.
        tags.enabled = readable && idle && (m_host.holdsAnyCategory ? m_host.holdsAnyCategory() : !m_host.categories().empty());
        out.push_back(std::move(tags));
    }
    out.push_back(separator);
    out.push_back({QStringLiteral("copy"), one ? QStringLiteral("Copy") : Strings::App::copyAsMarkdown(),
                   QStringLiteral("doc.on.doc"), readable && idle, false, {}, act(&NotesSelectionActions::copySelectedNotes)});
    out.push_back({QStringLiteral("export"), one ? Strings::App::exportNote() : Strings::App::exportNotes(),
                   QStringLiteral("square.and.arrow.up"), readable && idle, false, {}, act(&NotesSelectionActions::exportSelectedNotes)});
    if (!archived && !deleted)
        out.push_back({QStringLiteral("duplicate"), QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc"), readable && idle, false,
                       {}, act(&NotesSelectionActions::duplicateNotes)});
    out.push_back(separator);
    if (deleted) {
        out.push_back({QStringLiteral("restore"), QStringLiteral("Restore"), QStringLiteral("arrow.uturn.backward"), idle, false, {},
                       act(&NotesSelectionActions::restoreNotes)});
    } else {
        out.push_back({QStringLiteral("archive"), archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive"),
                       QStringLiteral("archivebox"), idle, false, {}, act(&NotesSelectionActions::archiveNotes)});
        QStringList trashIDs;
        for (const auto &n : notes)
            trashIDs << n.id;
        out.push_back({QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("trash"), idle, false, {}, [self, trashIDs] {
                           if (self)
                               self->m_host.moveToTrash(trashIDs);
                       }});
    }
    return out;
}

// Tags come before pin whatever their order in the input, then a menu with the full list, so those
// two appear there again. In an ordinary place the result is tags, pin, more, separator, archive,
// delete; in Recently Deleted it is more, separator, restore.
std::vector<NoteSelectionCommand> NotesSelectionActions::arrangeSelectionCommands(const std::vector<NoteSelectionCommand> &commands)
{
    std::vector<NoteSelectionCommand> out;
    for (const char *id : {"tags", "pin"}) {
        const auto it = std::find_if(commands.begin(), commands.end(),
                                     [id](const NoteSelectionCommand &c) { return c.id == QLatin1String(id); });
        if (it != commands.end())
            out.push_back(*it);
    }
    out.push_back({QStringLiteral("more"), Strings::App::moreActions(), QStringLiteral("ellipsis"), true, false, commands, {}});
    out.push_back({{}, {}, {}, true, true, {}, {}});
    for (const auto &c : commands)
        if (c.id == QLatin1String("archive") || c.id == QLatin1String("delete") || c.id == QLatin1String("restore"))
            out.push_back(c);
    return out;
}

// Notes, step and finish are taken by value: the callers drop the task, and the coroutine frame
// then keeps the captures and the note a step refers to alive across its waits. The generation is
// the one read at the start, so a later difference means the outbox was reset.
QCoro::Task<> NotesSelectionActions::runSelectionAction(std::vector<NoteOut> notes, std::int64_t generation, SelectionStep step,
                                                 SelectionFinish finish)
{
    QPointer<NotesSelectionActions> self(this);
    for (const NoteOut &note : notes) {
        if (m_host.outboxGeneration() != generation)
            break;
        try {
            co_await step(note);
        } catch (...) {
            // Steps throw CancelledError when this object has gone; that ends here, before any
            // member is touched.
            if (!self)
                co_return;
            // The first failure ends the run. If the third of five notes throws, the first two
            // stay changed, the last two are untouched and finish is not called. After a
            // generation change the failure goes unreported, but the flag is still lowered.
            if (m_host.outboxGeneration() == generation) {
                m_error = true;
                m_host.reportError(Strings::App::couldntFinishTheSelectionAction(), std::current_exception());
            }
            m_busy = false;
            m_host.changed();
            co_return;
        }
        if (!self)
            co_return;
    }
    // A sign-out on the way leaves the rest untouched and reports nothing.
    if (m_host.outboxGeneration() == generation && finish) {
        co_await finish();
        if (!self)
            co_return;
    }
    m_busy = false;
    m_host.changed();
}

void NotesSelectionActions::closeSelectionActionError()
{
    // Starting another action does not lower the error flag, so a notice can stay up until it is
    // closed here.
    if (!m_error)
        return;
    m_error = false;
    m_host.changed();
}

// Answers false while an action runs, which also stops a command from a menu built before that
// action began. After true the caller has to start runSelectionAction, since that is what lowers
// the flag.
bool NotesSelectionActions::beginSelectionAction()
{
    if (m_busy)
        return false;
    m_busy = true;
    m_host.changed();
    return true;
}

// The selection is cleared, and the open note closed if it was among those acted on, before the
// list is read again. Pin and duplicate pass false and keep both.
NotesSelectionActions::SelectionFinish NotesSelectionActions::reloadAfterSelection(std::vector<NoteOut> notes, bool clearsSelection)
{
    QPointer<NotesSelectionActions> self(this);
    return [self, notes, clearsSelection]() -> QCoro::Task<> {
        if (!self)
            co_return;
        if (clearsSelection) {
            self->resetListSelection();
            for (const auto &n : notes)
                if (self->m_host.selection() == n.id) {
                    self->m_host.closeNote();
                    break;
                }
        }
        co_await self->m_host.reload();
    };
}

void NotesSelectionActions::setNotesPinned(const std::vector<NoteOut> &notes, bool pinned)
{
    if (!beginSelectionAction())
        return;
    // A copy of the function, so the step needs nothing from this object if it goes away during
    // the run.
    auto patch = m_backend.patchNote;
    runSelectionAction(notes, m_host.outboxGeneration(), [patch, pinned](const NoteOut &n) -> QCoro::Task<> {
        OpFields fields = OpFields::object();
        fields["pinned"] = pinned;
        co_await patch(n.id, std::move(fields));
    }, reloadAfterSelection(notes, false));
}

void NotesSelectionActions::duplicateNotes(const std::vector<NoteOut> &notes)
{
    if (!beginSelectionAction())
        return;
    QPointer<NotesSelectionActions> self(this);
    runSelectionAction(notes, m_host.outboxGeneration(), [self](const NoteOut &source) -> QCoro::Task<> {
        if (!self)
            throw CancelledError();
        // Asks for the title to be written into the text, because only the body and the tags are
        // carried over to the copy.
        const QString body = co_await self->bodyForNote(source, true);
        if (!self)
            throw CancelledError();
        const NoteOut copy = co_await self->m_backend.createNote();
        if (!self)
            throw CancelledError();
        self->m_host.commitBody(body, copy.id);
        OpFields fields = OpFields::object();
        fields["tags"] = OpFields::array();
        for (const auto &t : source.tags)
            fields["tags"].push_back(t.toStdString());
        co_await self->m_backend.patchNote(copy.id, std::move(fields));
    }, reloadAfterSelection(notes, false));
}

void NotesSelectionActions::archiveNotes(const std::vector<NoteOut> &notes)
{
    if (!beginSelectionAction())
        return;
    QPointer<NotesSelectionActions> self(this);
    auto archive = m_backend.archiveNote;
    runSelectionAction(notes, m_host.outboxGeneration(), [self, archive](const NoteOut &n) -> QCoro::Task<> {
        // Read at the note's turn: the place may have changed meanwhile.
        const bool unarchive = self && self->m_host.scope().kind == NoteScope::Kind::archived;
        co_await archive(n.id, !unarchive);
        // Only archiving takes the note out of the index; unarchiving leaves the index to the
        // reload that follows.
        if (self && !unarchive)
            self->m_host.dropFromIndex(n.id);
    }, reloadAfterSelection(notes, true));
}

void NotesSelectionActions::restoreNotes(const std::vector<NoteOut> &notes)
{
    if (!beginSelectionAction())
        return;
    auto restore = m_backend.restoreNote;
    runSelectionAction(notes, m_host.outboxGeneration(), [restore](const NoteOut &n) -> QCoro::Task<> { co_await restore(n.id); },
                       reloadAfterSelection(notes, true));
}

void NotesSelectionActions::copySelectedNotes(const std::vector<NoteOut> &notes)
{
    copyNotesAsMarkdown(notes, false);
}

void NotesSelectionActions::exportSelectedNotes(const std::vector<NoteOut> &notes)
{
    copyNotesAsMarkdown(notes, true);
}

void NotesSelectionActions::copyNotesAsMarkdown(const std::vector<NoteOut> &notes, bool exportFile)
{
    if (!beginSelectionAction())
        return;
    QPointer<NotesSelectionActions> self(this);
    // Nothing is written unless every body was read.
    auto parts = std::make_shared<QStringList>();
    runSelectionAction(notes, m_host.outboxGeneration(), [self, parts](const NoteOut &n) -> QCoro::Task<> {
        if (!self)
            throw CancelledError();
        *parts << co_await self->bodyForNote(n);
    }, [self, parts, exportFile]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The rule goes between bodies only: three notes give two rules, and a single note is
        // written as it is.
        const QString text = parts->join(QStringLiteral("\n\n---\n\n"));
        if (!exportFile && self->m_backend.copyText)
            self->m_backend.copyText(text);
        else if (exportFile && self->m_backend.saveMarkdownFile)
            self->m_backend.saveMarkdownFile(text, QStringLiteral("Notes.md"));
    });
}

// The newest text wins: the open editor's, then unsent words, then the cache, then the service.
// The named flag affects only the last two, where the title is written into the text.
QCoro::Task<QString> NotesSelectionActions::bodyForNote(NoteOut note, bool named)
{
    const auto unlocked = [this](const QString &id) { return m_backend.isUnlocked && m_backend.isUnlocked(id); };
    if (note.locked && !unlocked(note.id))
        throw NoteReadRefused();
    // A copy: QCoro moves a non-const lvalue given to co_return, which would empty the open body.
    if (const auto open = m_host.openBody(note.id))
        co_return QString(*open);
    if (const auto pending = m_host.pendingBody(note.id))
        co_return *pending;
    // A cached record without a body is not enough and falls through to the service.
    if (const auto cached = m_host.cachedNote(note.id); cached && cached->bodyMD)
        co_return named ? NoteTitle::writtenInto(cached->title, *cached->bodyMD) : *cached->bodyMD;
    QPointer<NotesSelectionActions> self(this);
    const NoteOut served = co_await m_backend.fetchNote(note.id);
    // The lock is checked again on the served record, as the row held here may be older. The
    // lambda above uses this object directly, so after the wait the check goes through the
    // QPointer, and a vanished object counts as locked.
    if (served.locked && !(self && self->m_backend.isUnlocked && self->m_backend.isUnlocked(note.id)))
        throw NoteReadRefused();
    const QString body = served.bodyMD.value_or(QString());
    co_return named ? NoteTitle::writtenInto(served.title, body) : body;
}

} // namespace ostrel
