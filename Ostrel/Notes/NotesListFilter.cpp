/*
 * Changes start from a copy of the held filter and go through `setFilter`, which stores the copy
 * and tells the host only when it differs. `followCategoryIDs` instead rewrites the held tags in
 * place and leaves the telling to its caller. The place and the categories are asked of the host
 * at each call, so nothing read from it is kept here.
 */
#include "Ostrel/Notes/NotesListFilter.h"

#include <algorithm>

namespace ostrel {

NotesListFilter::NotesListFilter(Host host) : m_host(std::move(host)) {}

void NotesListFilter::setFilter(const NoteFilter &filter)
{
    if (filter == m_filter)
        return;
    // Stored before the host hears, so a callback that reads `filter()` gets the new one.
    m_filter = filter;
    if (m_host.changed)
        m_host.changed();
}

void NotesListFilter::toggleFilterTag(const QString &tag)
{
    NoteFilter f = m_filter;
    const auto it = std::find(f.tags.begin(), f.tags.end(), tag);
    if (it != f.tags.end())
        f.tags.erase(it);
    else
        f.tags.push_back(tag);
    setFilter(f);
}

void NotesListFilter::removeFilterTag(const QString &tag)
{
    NoteFilter f = m_filter;
    // Takes out every equal tag; when there is none the copy stays equal and `setFilter` stays
    // quiet.
    f.tags.erase(std::remove(f.tags.begin(), f.tags.end(), tag), f.tags.end());
    setFilter(f);
}

void NotesListFilter::clearDateFilter()
{
    NoteFilter f = m_filter;
    f.date = NoteDateWindow::any;
    setFilter(f);
}

void NotesListFilter::clearFilter()
{
    setFilter(NoteFilter{});
}

bool NotesListFilter::filterInForce() const
{
    return !m_filter.tags.empty() || m_filter.date != NoteDateWindow::any;
}

bool NotesListFilter::filterButtonShown() const
{
    const NoteScope::Kind kind = m_host.scope().kind;
    return kind != NoteScope::Kind::archived && kind != NoteScope::Kind::deleted;
}

bool NotesListFilter::offersMatchAny() const
{
    return m_host.scope().kind == NoteScope::Kind::active && m_host.smart() == SmartScope::all;
}

std::vector<NoteFilterToken> NotesListFilter::filterTokens() const
{
    std::vector<QString> tags = m_filter.tags;
    // Plain code-point order, not the locale's.
    std::sort(tags.begin(), tags.end(), [](const QString &a, const QString &b) { return a.toStdU32String() < b.toStdU32String(); });
    const std::vector<NoteCategoryOut> known = m_host.categories ? m_host.categories() : std::vector<NoteCategoryOut>{};
    std::vector<NoteFilterToken> tokens;
    for (const QString &tag : tags) {
        // A tag that is no known category's key keeps itself as title.
        QString title = tag;
        for (const auto &c : known)
            if (c.key == tag) {
                title = c.name;
                break;
            }
        tokens.push_back({QStringLiteral("category:") + tag, title, tag});
    }
    if (m_filter.date != NoteDateWindow::any)
        tokens.push_back({QStringLiteral("updated"), NoteDateWindows::title(m_filter.date), std::nullopt});
    return tokens;
}

bool NotesListFilter::followCategoryIDs(const std::function<bool(QString &)> &follow)
{
    bool changed = false;
    // `follow` stands left of `||` so that it runs for each tag; the other way round, the first
    // rewritten id would keep the later ones from being followed.
    for (QString &tag : m_filter.tags)
        changed = follow(tag) || changed;
    return changed;
}

} // namespace ostrel
