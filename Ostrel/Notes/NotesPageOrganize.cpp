// Organising notes from the notes page: the counts, the commands on
// categories (create, open, rename, delete, drop notes on one), and the actions on a selection of
// several notes.

#include "Ostrel/Notes/NotesPageModel.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QDateTime>
#include "OstrelKit/Base/Json.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ostrel {

namespace {

constexpr int kMaxCategoriesPerNote = 12;

// Raised for a locked note that is not unlocked here, as a file read without permission would be.
class NoteReadRefused : public std::runtime_error {
public:
    NoteReadRefused() : std::runtime_error("This note is locked. Unlock it to read it.") {}
};

} // namespace

// --- counts ---

std::map<QString, int> NotesPageModel::tagCounts() const
{
    std::vector<NoteTagFilter::NoteTags> tags;
    for (const NoteOut *n : tagIndexNotes())
        if (!m_hidden.contains(n->id))
            tags.push_back({n->tags, n->locked});
    return NoteTagFilter::counts(tags);
}

NotesPageModel::SidebarCounts NotesPageModel::sidebarCounts(Date now) const
{
    NoteListRules::Place today;
    today.smart = SmartScope::today;
    today.now = now;
    today.countsAsToday = todayRule();
    SidebarCounts counts;
    for (const NoteOut *note : tagIndexNotes()) {
        const NoteOut &n = *note;
        if (m_hidden.contains(n.id) || n.archived || n.deleted)
            continue;
        ++counts.all;
        counts.pinned += n.pinned ? 1 : 0;
        counts.today += NoteListRules::isListed(today, n) ? 1 : 0;
        counts.uncategorized += n.categoryIds.empty() && !n.locked ? 1 : 0;
    }
    // Before the walk, with nothing kept from an earlier one, the notes at hand may be one page.
    if (!m_indexWalked && !m_keptIndex) {
        const bool activePlace = m_scope.kind != NoteScope::Kind::archived && m_scope.kind != NoteScope::Kind::deleted;
        counts.known = !NoteListRules::pageMayContinue(m_allNotesIndex) && !(activePlace && m_canLoadMore);
    }
    return counts;
}

// --- categories ---

std::vector<NoteCategoryOut> NotesPageModel::categories() const
{
    if (m_backend.categories)
        return m_backend.categories();
    return m_backend.categoryStore ? m_backend.categoryStore->categories() : std::vector<NoteCategoryOut>{};
}

std::optional<NoteCategoryOut> NotesPageModel::activeCategory() const
{
    return NoteListRules::selectedCategory(m_scope, categories(), m_backend.currentCategoryID);
}

void NotesPageModel::openScope(const NoteScope &scope)
{
    if (scope.kind == NoteScope::Kind::tag) {
        const std::vector<NoteCategoryOut> known = categories();
        for (const auto &c : known) {
            if (c.key == scope.tag || c.name == scope.tag || c.id == scope.tag) {
                showPlace(NoteScope{NoteScope::Kind::tag, c.id}, SmartScope::all);
                return;
            }
        }
    }
    showPlace(scope, SmartScope::all);
}

QCoro::Task<> NotesPageModel::createCategory(QString name)
{
    if (!m_backend.categoryStore)
        throw std::logic_error("no category store");
    QPointer<NotesPageModel> self(this);
    const NoteCategoryOut created = co_await m_backend.categoryStore->create(std::move(name));
    if (self)
        openScope(NoteScope{NoteScope::Kind::tag, created.id});
}

void NotesPageModel::renameCategory(const NoteCategoryOut &category, const QString &name)
{
    if (!m_backend.categoryStore)
        return;
    m_backend.categoryStore->rename(category, name);
    reloadAfterCategoryChange();
}

void NotesPageModel::deleteCategory(const NoteCategoryOut &category)
{
    if (!m_backend.categoryStore)
        return;
    const auto selected = activeCategory();
    const bool wasSelected = selected && selected->id == category.id;
    m_backend.categoryStore->remove(category);
    m_undoDeletedCategory = category;
    if (wasSelected)
        showPlace(NoteScope{NoteScope::Kind::active, {}}, SmartScope::all);
    reloadAfterCategoryChange();
    setNotice(DetailNotice{DetailNotice::Tone::status, Strings::Categories::categoryDeletedAllNotesKept(), std::nullopt});
}

void NotesPageModel::undoCategoryDeletion()
{
    if (!m_undoDeletedCategory || !m_backend.categoryStore)
        return;
    m_backend.categoryStore->restore(*m_undoDeletedCategory);
    m_undoDeletedCategory.reset();
    if (m_notice && m_notice->message == Strings::Categories::categoryDeletedAllNotesKept())
        m_notice.reset();
    reloadAfterCategoryChange();
}

void NotesPageModel::reloadAfterCategoryChange()
{
    if (m_backend.categoryStore)
        m_backend.categoryStore->reloadFromCache();
    if (auto cached = cachedList(listCacheKey()))
        m_notes = std::move(*cached);
    if (m_currentNote) {
        if (const auto cached = cachedNote(m_currentNote->id)) {
            m_currentNote->categoryIds = cached->categoryIds;
            m_currentNote->tags = cached->tags;
        }
    }
    keepSelectionListed();
    Q_EMIT listChanged();
    Q_EMIT detailChanged();
}

bool NotesPageModel::acceptDroppedNotes(const QStringList &ids, const NoteCategoryOut &category)
{
    if (!m_backend.categoryStore || ids.isEmpty())
        return false;
    std::optional<NoteCategoryOut> found;
    for (const auto &c : m_backend.categoryStore->categories())
        if (c.id == category.id) {
            found = c;
            break;
        }
    if (!found)
        return false;
    QStringList planned;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const NoteOut *note = findNote(id);
        if (!note || note->locked || note->archived || note->deleted)
            return false;
        if (std::find(note->categoryIds.begin(), note->categoryIds.end(), found->id) != note->categoryIds.end())
            continue;
        // The first note over the limit ends the plan with the notice; later notes are not read.
        if (note->categoryIds.size() >= std::size_t(kMaxCategoriesPerNote)) {
            setNotice(DetailNotice{DetailNotice::Tone::failure, Strings::Categories::aNoteCanHaveUp(), std::nullopt});
            return false;
        }
        planned << id;
    }
    for (const QString &id : planned)
        m_backend.categoryStore->categorize(id, *found, true);
    reloadAfterCategoryChange();
    return true;
}

void NotesPageModel::categorizeNotes(const std::vector<NoteOut> &notes, const NoteCategoryOut &category)
{
    if (!m_backend.categoryStore)
        return;
    for (const auto &n : notes)
        m_backend.categoryStore->categorize(n.id, category, true);
    reloadAfterCategoryChange();
}

void NotesPageModel::fileIntoActiveCategory(NoteOut &note)
{
    const auto category = activeCategory();
    if (!category || !m_backend.categoryStore)
        return;
    if (std::find(note.categoryIds.begin(), note.categoryIds.end(), category->id) != note.categoryIds.end())
        return;
    if (m_backend.cache) {
        // The blank note as the outbox would cache it, with this note's times and body, so that
        // opening it before the service answers shows the category already.
        nlohmann::ordered_json blank{{"id", note.id.toStdString()},
                                     {"title", ""},
                                     {"pinned", false},
                                     {"locked", false},
                                     {"tags", nlohmann::ordered_json::array()},
                                     {"category_ids", nlohmann::ordered_json::array()},
                                     {"snippet", ""},
                                     {"body_md", note.bodyMD.value_or(QString()).toStdString()},
                                     {"backlink_count", 0},
                                     {"created_at", note.createdAt.toQDateTime()
                                                        .toUTC()
                                                        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
                                                        .toStdString()},
                                     {"updated_at", note.updatedAtRaw.toStdString()}};
        try {
            m_backend.cache->write(QByteArray::fromStdString(blank.dump()), ReadCache::Kind::note, note.id);
        } catch (const std::exception &) {
            // only a head start for opening the note: the service's answer replaces this copy
        }
    }
    m_backend.categoryStore->categorize(note.id, *category, true);
    note.categoryIds.push_back(category->id);
    note.tags.push_back(category->key);
}

void NotesPageModel::applyCategoryRemaps()
{
    const auto &resolve = m_backend.currentCategoryID;
    if (!resolve)
        return;
    auto follow = [&](QString &id) {
        const QString to = resolve(id);
        if (to == id)
            return false;
        id = to;
        return true;
    };
    // As the cached notes are rewritten: the new id once, the ids in order.
    auto followAll = [&](std::vector<QString> &ids) {
        bool changed = false;
        for (QString &id : ids)
            changed = follow(id) || changed;
        if (changed) {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        }
        return changed;
    };
    bool list = false;
    if (m_scope.kind == NoteScope::Kind::tag && follow(m_scope.tag)) {
        // The same place under its new id: not a new place to present.
        if (m_presented && m_presented->kind == NoteScope::Kind::tag)
            m_presented->tag = m_scope.tag;
        list = true;
    }
    list = m_listFilter.followCategoryIDs(follow) || list;
    for (NoteOut &note : m_notes.edit())
        list = followAll(note.categoryIds) || list;
    if (m_undoDeletedCategory)
        follow(m_undoDeletedCategory->id);
    const bool detail = m_currentNote && followAll(m_currentNote->categoryIds);
    if (list)
        Q_EMIT listChanged();
    if (detail)
        Q_EMIT detailChanged();
}

QString NotesPageModel::categoryDisplayName(const QString &tag) const
{
    for (const auto &c : categories())
        if (c.key == tag)
            return c.name;
    return tag;
}

std::vector<QString> NotesPageModel::noteTagTitles() const
{
    std::vector<QString> out;
    if (m_currentNote)
        for (const QString &tag : m_currentNote->tags)
            out.push_back(categoryDisplayName(tag));
    return out;
}

void NotesPageModel::toggleCategory(const NoteCategoryOut &category, const QString &noteID)
{
    const bool included = !m_currentNote
        || std::find(m_currentNote->categoryIds.begin(), m_currentNote->categoryIds.end(), category.id)
               == m_currentNote->categoryIds.end();
    setCategory(category, noteID, included);
}

void NotesPageModel::setCategory(const NoteCategoryOut &category, const QString &noteID, bool included)
{
    if (!m_backend.categoryStore || isNoteLocked(noteID))
        return;
    if (included && m_currentNote && m_currentNote->categoryIds.size() >= std::size_t(kMaxCategoriesPerNote)) {
        setNotice(DetailNotice{DetailNotice::Tone::failure, Strings::Categories::aNoteCanHaveUp(), std::nullopt});
        return;
    }
    m_backend.categoryStore->categorize(noteID, category, included);
    reloadAfterCategoryChange();
}

void NotesPageModel::removeCategory(const QString &tag, const QString &noteID)
{
    if (m_selection != noteID || !m_currentNote || m_currentNote->id != noteID || !m_backend.categoryStore)
        return;
    for (const auto &c : m_backend.categoryStore->categories()) {
        if (c.name == tag || c.key == tag) {
            if (!isNoteLocked(noteID)) {
                m_backend.categoryStore->categorize(noteID, c, false);
                reloadAfterCategoryChange();
            }
            return;
        }
    }
}

// --- a selection of several notes ---

void NotesPageModel::setListSelection(const QStringList &ids)
{
    if (ids == m_listSelection)
        return;
    m_listSelection = ids;
    Q_EMIT detailChanged();
}

void NotesPageModel::resetListSelection()
{
    if (m_listSelection.isEmpty())
        return;
    m_listSelection.clear();
    Q_EMIT detailChanged();
}

std::vector<NoteOut> NotesPageModel::selectedNotes(const QStringList &ids) const
{
    std::vector<NoteOut> out;
    const QSet<QString> wanted(ids.begin(), ids.end());
    for (const auto &n : listedNotes())
        if (wanted.contains(n.id))
            out.push_back(n);
    return out;
}

std::vector<NoteSelectionCommand> NotesPageModel::selectionCommands(const QStringList &ids)
{
    const std::vector<NoteOut> notes = selectedNotes(ids);
    if (notes.empty())
        return {};
    const bool archived = m_scope.kind == NoteScope::Kind::archived;
    const bool deleted = m_scope.kind == NoteScope::Kind::deleted;
    const bool idle = !m_selectionBusy;
    const bool readable = std::all_of(notes.begin(), notes.end(), [this](const NoteOut &n) {
        return !n.locked || (m_backend.isUnlocked && m_backend.isUnlocked(n.id));
    });
    const bool one = notes.size() == 1;
    QPointer<NotesPageModel> self(this);
    const auto act = [self, notes](void (NotesPageModel::*op)(const std::vector<NoteOut> &)) {
        return [self, notes, op] {
            if (self)
                (self.data()->*op)(notes);
        };
    };
    const NoteSelectionCommand separator{{}, {}, {}, true, true, {}, {}};
    std::vector<NoteSelectionCommand> out;
    if (!archived && !deleted) {
        const bool anyUnpinned = std::any_of(notes.begin(), notes.end(), [](const NoteOut &n) { return !n.pinned; });
        out.push_back({QStringLiteral("pin"), anyUnpinned ? QStringLiteral("Pin") : QStringLiteral("Unpin"), QStringLiteral("pin"),
                       idle, false, {}, [self, notes, anyUnpinned] {
                           if (self)
                               self->setNotesPinned(notes, anyUnpinned);
                       }});
        NoteSelectionCommand tags{QStringLiteral("tags"), Strings::App::addTags(), QStringLiteral("tag"), false, false, {}, {}};
        for (const auto &c : categories()) {
            if (c.deleted)
                continue;
            tags.children.push_back({c.name, c.name, QStringLiteral("tag"), true, false, {}, [self, notes, c] {
                                         if (self)
                                             self->categorizeNotes(notes, c);
                                     }});
        }
        // A menu of deleted categories only would open on nothing.
        tags.enabled = readable && idle && !tags.children.empty();
        out.push_back(std::move(tags));
    }
    out.push_back(separator);
    out.push_back({QStringLiteral("copy"), one ? QStringLiteral("Copy") : Strings::App::copyAsMarkdown(),
                   QStringLiteral("doc.on.doc"), readable && idle, false, {}, act(&NotesPageModel::copySelectedNotes)});
    out.push_back({QStringLiteral("export"), one ? Strings::App::exportNote() : Strings::App::exportNotes(),
                   QStringLiteral("square.and.arrow.up"), readable && idle, false, {}, act(&NotesPageModel::exportSelectedNotes)});
    if (!archived && !deleted)
        out.push_back({QStringLiteral("duplicate"), QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc"), readable && idle, false,
                       {}, act(&NotesPageModel::duplicateNotes)});
    out.push_back(separator);
    if (deleted) {
        out.push_back({QStringLiteral("restore"), QStringLiteral("Restore"), QStringLiteral("arrow.uturn.backward"), idle, false, {},
                       act(&NotesPageModel::restoreNotes)});
    } else {
        out.push_back({QStringLiteral("archive"), archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive"),
                       QStringLiteral("archivebox"), idle, false, {}, act(&NotesPageModel::archiveNotes)});
        QStringList trashIDs;
        for (const auto &n : notes)
            trashIDs << n.id;
        out.push_back({QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("trash"), idle, false, {}, [self, trashIDs] {
                           if (self)
                               self->moveToTrash(trashIDs);
                       }});
    }
    return out;
}

std::vector<NoteSelectionCommand> NotesPageModel::arrangeSelectionCommands(const std::vector<NoteSelectionCommand> &commands)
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

QCoro::Task<> NotesPageModel::runSelectionAction(std::vector<NoteOut> notes, std::int64_t generation, SelectionStep step,
                                                 SelectionFinish finish)
{
    QPointer<NotesPageModel> self(this);
    for (const NoteOut &note : notes) {
        if (outboxGeneration() != generation)
            break;
        try {
            co_await step(note);
        } catch (...) {
            if (!self)
                co_return;
            if (outboxGeneration() == generation) {
                m_selectionActionError = true;
                reportNoteError(Strings::App::couldntFinishTheSelectionAction(), std::current_exception());
            }
            m_selectionBusy = false;
            Q_EMIT detailChanged();
            co_return;
        }
        if (!self)
            co_return;
    }
    // A sign-out on the way leaves the rest untouched and reports nothing.
    if (outboxGeneration() == generation && finish) {
        co_await finish();
        if (!self)
            co_return;
    }
    m_selectionBusy = false;
    Q_EMIT detailChanged();
}

void NotesPageModel::closeSelectionActionError()
{
    if (!m_selectionActionError)
        return;
    m_selectionActionError = false;
    Q_EMIT detailChanged();
}

bool NotesPageModel::beginSelectionAction()
{
    if (m_selectionBusy)
        return false;
    m_selectionBusy = true;
    Q_EMIT detailChanged();
    return true;
}

NotesPageModel::SelectionFinish NotesPageModel::reloadAfterSelection(std::vector<NoteOut> notes, bool clearsSelection)
{
    QPointer<NotesPageModel> self(this);
    return [self, notes, clearsSelection]() -> QCoro::Task<> {
        if (!self)
            co_return;
        if (clearsSelection) {
            self->resetListSelection();
            for (const auto &n : notes)
                if (self->m_selection == n.id) {
                    self->setSelection(std::nullopt);
                    break;
                }
        }
        co_await self->reloadNotes();
    };
}

void NotesPageModel::setNotesPinned(const std::vector<NoteOut> &notes, bool pinned)
{
    if (!beginSelectionAction())
        return;
    auto patch = m_backend.patchNote;
    runSelectionAction(notes, outboxGeneration(), [patch, pinned](const NoteOut &n) -> QCoro::Task<> {
        OpFields fields = OpFields::object();
        fields["pinned"] = pinned;
        co_await patch(n.id, std::move(fields));
    }, reloadAfterSelection(notes, false));
}

void NotesPageModel::duplicateNotes(const std::vector<NoteOut> &notes)
{
    if (!beginSelectionAction())
        return;
    QPointer<NotesPageModel> self(this);
    runSelectionAction(notes, outboxGeneration(), [self](const NoteOut &source) -> QCoro::Task<> {
        if (!self)
            throw CancelledError();
        const QString body = co_await self->bodyForNote(source, true);
        if (!self)
            throw CancelledError();
        const NoteOut copy = co_await self->m_backend.createNote();
        if (!self)
            throw CancelledError();
        self->commitBody(body, copy.id);
        OpFields fields = OpFields::object();
        fields["tags"] = OpFields::array();
        for (const auto &t : source.tags)
            fields["tags"].push_back(t.toStdString());
        co_await self->m_backend.patchNote(copy.id, std::move(fields));
    }, reloadAfterSelection(notes, false));
}

void NotesPageModel::archiveNotes(const std::vector<NoteOut> &notes)
{
    if (!beginSelectionAction())
        return;
    QPointer<NotesPageModel> self(this);
    auto archive = m_backend.archiveNote;
    runSelectionAction(notes, outboxGeneration(), [self, archive](const NoteOut &n) -> QCoro::Task<> {
        // Read at the note's turn: the place may have changed meanwhile.
        const bool unarchive = self && self->m_scope.kind == NoteScope::Kind::archived;
        co_await archive(n.id, !unarchive);
        if (self && !unarchive)
            self->dropFromIndex({n.id});
    }, reloadAfterSelection(notes, true));
}

void NotesPageModel::restoreNotes(const std::vector<NoteOut> &notes)
{
    if (!beginSelectionAction())
        return;
    auto restore = m_backend.restoreNote;
    runSelectionAction(notes, outboxGeneration(), [restore](const NoteOut &n) -> QCoro::Task<> { co_await restore(n.id); },
                       reloadAfterSelection(notes, true));
}

void NotesPageModel::copySelectedNotes(const std::vector<NoteOut> &notes)
{
    copyNotesAsMarkdown(notes, false);
}

void NotesPageModel::exportSelectedNotes(const std::vector<NoteOut> &notes)
{
    copyNotesAsMarkdown(notes, true);
}

void NotesPageModel::copyNotesAsMarkdown(const std::vector<NoteOut> &notes, bool exportFile)
{
    if (!beginSelectionAction())
        return;
    QPointer<NotesPageModel> self(this);
    // Nothing is written unless every body was read.
    auto parts = std::make_shared<QStringList>();
    runSelectionAction(notes, outboxGeneration(), [self, parts](const NoteOut &n) -> QCoro::Task<> {
        if (!self)
            throw CancelledError();
        *parts << co_await self->bodyForNote(n);
    }, [self, parts, exportFile]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const QString text = parts->join(QStringLiteral("\n\n---\n\n"));
        if (!exportFile && self->m_backend.copyText)
            self->m_backend.copyText(text);
        else if (exportFile && self->m_backend.saveMarkdownFile)
            self->m_backend.saveMarkdownFile(text, QStringLiteral("Notes.md"));
    });
}

QCoro::Task<QString> NotesPageModel::bodyForNote(NoteOut note, bool named)
{
    const auto unlocked = [this](const QString &id) { return m_backend.isUnlocked && m_backend.isUnlocked(id); };
    if (note.locked && !unlocked(note.id))
        throw NoteReadRefused();
    // A copy: QCoro moves a non-const lvalue given to co_return, which would empty the open body.
    if (m_selection == note.id && m_body)
        co_return QString(*m_body);
    if (const auto pending = pendingBody(note.id))
        co_return *pending;
    if (const auto cached = cachedNote(note.id); cached && cached->bodyMD)
        co_return named ? NoteTitle::writtenInto(cached->title, *cached->bodyMD) : *cached->bodyMD;
    QPointer<NotesPageModel> self(this);
    const NoteOut served = co_await m_backend.fetchNote(note.id);
    if (served.locked && !(self && self->m_backend.isUnlocked && self->m_backend.isUnlocked(note.id)))
        throw NoteReadRefused();
    const QString body = served.bodyMD.value_or(QString());
    co_return named ? NoteTitle::writtenInto(served.title, body) : body;
}

} // namespace ostrel
