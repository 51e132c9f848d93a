/*
 * Commands on categories write to the category store and then ask the host to reload, so that the
 * list and the open note are read again with the change in them. Places are opened through the
 * host, with a known category named by its id. A deletion leaves a copy of the category in
 * `m_undoDeletedCategory`, from which the undo restores it and whose id has to follow any change
 * of ids. Without a store the changes are not made, and `createCategory` throws.
 */
#include "Ostrel/Notes/NotesPageCategories.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <algorithm>
#include <stdexcept>

namespace ostrel {

namespace {

constexpr int kMaxCategoriesPerNote = 12;

} // namespace

NotesPageCategories::NotesPageCategories(const NotesBackend &backend, Host host, QObject *parent)
    : QObject(parent), m_backend(backend), m_host(std::move(host))
{
}

std::vector<NoteCategoryOut> NotesPageCategories::categories() const
{
    // The backend's own function goes before the store; with neither, the list is empty.
    if (m_backend.categories)
        return m_backend.categories();
    return m_backend.categoryStore ? m_backend.categoryStore->categories() : std::vector<NoteCategoryOut>{};
}

bool NotesPageCategories::holdsAnyCategory() const
{
    return m_backend.categoryStore ? m_backend.categoryStore->holdsAnyCategory() : !categories().empty();
}

std::optional<NoteCategoryOut> NotesPageCategories::activeCategory() const
{
    return NoteListRules::selectedCategory(m_host.scope(), categories(), m_backend.currentCategoryID);
}

void NotesPageCategories::openScope(const NoteScope &scope)
{
    if (scope.kind == NoteScope::Kind::tag) {
        const std::vector<NoteCategoryOut> known = categories();
        for (const auto &c : known) {
            // The first category matching in any of the three ways wins. Its id is what gets
            // shown, so naming one category by key or by name leads to the same place.
            if (c.key == scope.tag || c.name == scope.tag || c.id == scope.tag) {
                m_host.showPlace(NoteScope{NoteScope::Kind::tag, c.id});
                return;
            }
        }
    }
    // Other kinds of place, and a tag that fits no known category, are shown as they were given.
    m_host.showPlace(scope);
}

// `name` is taken by value because a coroutine's reference parameter could dangle once it
// suspends.
QCoro::Task<> NotesPageCategories::createCategory(QString name)
{
    if (!m_backend.categoryStore)
        throw std::logic_error("no category store");
    // The page can be destroyed while the store works; the pointer is then null and no place is
    // opened.
    QPointer<NotesPageCategories> self(this);
    const NoteCategoryOut created = co_await m_backend.categoryStore->create(std::move(name));
    if (self)
        openScope(NoteScope{NoteScope::Kind::tag, created.id});
}

void NotesPageCategories::renameCategory(const NoteCategoryOut &category, const QString &name)
{
    if (!m_backend.categoryStore)
        return;
    // A refused name throws out of here, which skips the reload as nothing has changed.
    m_backend.categoryStore->rename(category, name);
    m_host.reload();
}

void NotesPageCategories::deleteCategory(const NoteCategoryOut &category)
{
    if (!m_backend.categoryStore)
        return;
    // Asked before the removal: afterwards the category may be missing from the list, and the page
    // could not tell that its place was the deleted one.
    const auto selected = activeCategory();
    const bool wasSelected = selected && selected->id == category.id;
    m_backend.categoryStore->remove(category);
    // There is one slot, so a second deletion replaces the first and only the latest can be
    // undone.
    m_undoDeletedCategory = category;
    // The place moves to the active notes before the reload, which would otherwise read the place
    // of a category just removed.
    if (wasSelected)
        m_host.showPlace(NoteScope{NoteScope::Kind::active, {}});
    m_host.reload();
    m_host.showNotice(DetailNotice{DetailNotice::Tone::status, Strings::Categories::categoryDeletedAllNotesKept(), std::nullopt});
}

void NotesPageCategories::undoCategoryDeletion()
{
    if (!m_undoDeletedCategory || !m_backend.categoryStore)
        return;
    // The slot is emptied only after the restore, so a restore that throws leaves the undo
    // available.
    m_backend.categoryStore->restore(*m_undoDeletedCategory);
    m_undoDeletedCategory.reset();
    m_host.dropNotice(Strings::Categories::categoryDeletedAllNotesKept());
    m_host.reload();
}

bool NotesPageCategories::acceptDroppedNotes(const QStringList &ids, const NoteCategoryOut &category)
{
    if (!m_backend.categoryStore || ids.isEmpty())
        return false;
    // The category is looked up again by id, so a drop onto one the store no longer lists is
    // refused, and the store's present copy is the one filed into.
    std::optional<NoteCategoryOut> found;
    for (const auto &c : m_backend.categoryStore->categories())
        if (c.id == category.id) {
            found = c;
            break;
        }
    if (!found)
        return false;
    // Checks come first and writes last, which keeps the drop all or nothing. With ids A, B, B, C
    // and A already in the category, the plan is B, C; if C is locked, B is not filed either.
    QStringList planned;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const NoteOut *note = m_host.findNote(id);
        if (!note || note->locked || note->archived || note->deleted)
            return false;
        // Tested before the limit, so a note with 12 categories that already has this one is
        // passed over and does not refuse the drop. A note with 11 others is planned and ends with
        // 12.
        if (std::find(note->categoryIds.begin(), note->categoryIds.end(), found->id) != note->categoryIds.end())
            continue;
        // The first note over the limit ends the plan with the notice; later notes are not read.
        if (note->categoryIds.size() >= std::size_t(kMaxCategoriesPerNote)) {
            m_host.showNotice(DetailNotice{DetailNotice::Tone::failure, Strings::Categories::aNoteCanHaveUp(), std::nullopt});
            return false;
        }
        planned << id;
    }
    // The plan is empty when every note already had the category; that still counts as accepted.
    for (const QString &id : planned)
        m_backend.categoryStore->categorize(id, *found, true);
    m_host.reload();
    return true;
}

void NotesPageCategories::categorizeNotes(const std::vector<NoteOut> &notes, const NoteCategoryOut &category)
{
    if (!m_backend.categoryStore)
        return;
    for (const auto &n : notes)
        m_backend.categoryStore->categorize(n.id, category, true);
    m_host.reload();
}

// Changes the caller's note as well as the store, so that a caller can put it in its lists with
// the category already on it.
void NotesPageCategories::fileIntoActiveCategory(NoteOut &note)
{
    const auto category = activeCategory();
    if (!category || !m_backend.categoryStore)
        return;
    // Leaves a note that already has the category alone, or its id and key would be added a second
    // time.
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
            // Written before `categorize` below: this copy has empty `category_ids`, and writing
            // it later could put them over the category just filed.
            m_backend.cache->write(QByteArray::fromStdString(blank.dump()), ReadCache::Kind::note, note.id);
        } catch (const std::exception &) {
            // only a head start for opening the note: the service's answer replaces this copy
        }
    }
    m_backend.categoryStore->categorize(note.id, *category, true);
    note.categoryIds.push_back(category->id);
    note.tags.push_back(category->key);
}

QString NotesPageCategories::categoryDisplayName(const QString &tag) const
{
    for (const auto &c : categories())
        if (c.key == tag)
            return c.name;
    return tag;
}

std::vector<QString> NotesPageCategories::noteTagTitles() const
{
    std::vector<QString> out;
    if (const auto &current = m_host.currentNote())
        for (const QString &tag : current->tags)
            out.push_back(categoryDisplayName(tag));
    return out;
}

// Whether the category is on is read from the open note, so `noteID` is expected to name that
// note. With no note open the toggle adds.
void NotesPageCategories::toggleCategory(const NoteCategoryOut &category, const QString &noteID)
{
    const auto &current = m_host.currentNote();
    const bool included = !current
        || std::find(current->categoryIds.begin(), current->categoryIds.end(), category.id) == current->categoryIds.end();
    setCategory(category, noteID, included);
}

void NotesPageCategories::setCategory(const NoteCategoryOut &category, const QString &noteID, bool included)
{
    if (!m_backend.categoryStore || m_host.isNoteLocked(noteID))
        return;
    const auto &current = m_host.currentNote();
    // An open note with 11 categories may take a twelfth; at 12 the addition is refused. Removing
    // is not held to the limit.
    if (included && current && current->categoryIds.size() >= std::size_t(kMaxCategoriesPerNote)) {
        m_host.showNotice(DetailNotice{DetailNotice::Tone::failure, Strings::Categories::aNoteCanHaveUp(), std::nullopt});
        return;
    }
    m_backend.categoryStore->categorize(noteID, category, included);
    m_host.reload();
}

void NotesPageCategories::removeCategory(const QString &tag, const QString &noteID)
{
    const auto &current = m_host.currentNote();
    // The id must match both the selection and the loaded note, so a removal that arrives after
    // another note was opened does nothing.
    if (m_host.selection() != noteID || !current || current->id != noteID || !m_backend.categoryStore)
        return;
    for (const auto &c : m_backend.categoryStore->categories()) {
        // Name and key are tested in one pass: where one category's name equals another's key, the
        // store's order decides.
        if (c.name == tag || c.key == tag) {
            if (!m_host.isNoteLocked(noteID)) {
                m_backend.categoryStore->categorize(noteID, c, false);
                m_host.reload();
            }
            // The first match ends the search even when the note is locked and nothing was
            // removed.
            return;
        }
    }
}

bool NotesPageCategories::followCategoryIDs(const std::function<bool(QString &)> &follow)
{
    // Without a deleted category `follow` is not called. With one, its id is rewritten here so
    // that a later undo restores it under the new id.
    return m_undoDeletedCategory && follow(m_undoDeletedCategory->id);
}

} // namespace ostrel
