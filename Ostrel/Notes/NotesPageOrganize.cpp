// What the notes page holds after a change of categories.

#include "Ostrel/Notes/NotesPageModel.h"

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"

#include <algorithm>

namespace ostrel {

// --- categories ---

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
    m_categories.followCategoryIDs(follow);
    const bool detail = m_currentNote && followAll(m_currentNote->categoryIds);
    if (list)
        Q_EMIT listChanged();
    if (detail)
        Q_EMIT detailChanged();
}

} // namespace ostrel
