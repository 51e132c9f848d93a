#pragma once

// The notes list's filter: the chosen categories and date window, its tokens in the list's
// summary, and the places that offer it. Owned by the notes page model, which lends it the place
// shown and the categories, and hears of every change. QtCore only, main thread only.

#include "Ostrel/Notes/NoteListRules.h"

#include <functional>
#include <vector>

namespace ostrel {

// One part of the active filter in the list's summary; a date window has no tag.
struct NoteFilterToken {
    QString id;
    QString title;
    std::optional<QString> tag;
    friend bool operator==(const NoteFilterToken &, const NoteFilterToken &) = default;
};

class NotesListFilter {
public:
    // What the filter reads of the page that owns it.
    struct Host {
        std::function<const NoteScope &()> scope;
        std::function<SmartScope()> smart;
        std::function<std::vector<NoteCategoryOut>()> categories;
        // The filter changed (not by `reset` or `followCategoryIDs`).
        std::function<void()> changed;
    };

    explicit NotesListFilter(Host host);

    const NoteFilter &filter() const { return m_filter; }
    void setFilter(const NoteFilter &filter);
    void toggleFilterTag(const QString &tag);
    void removeFilterTag(const QString &tag);
    void clearDateFilter();
    void clearFilter();
    // A category or a date window narrows the list (matching any alone does not).
    bool filterInForce() const;
    // The filter button exists in the active, uncategorized and category places.
    bool filterButtonShown() const;
    // Only all notes offer the choice between any and all chosen categories.
    bool offersMatchAny() const;
    std::vector<NoteFilterToken> filterTokens() const;

    // A place shown afresh: no filter, and no change to hear of.
    void reset() { m_filter = {}; }
    // Categories got other ids: `follow` rewrites one in place and says whether it did.
    bool followCategoryIDs(const std::function<bool(QString &)> &follow);

private:
    Host m_host;
    NoteFilter m_filter;
};

} // namespace ostrel
