/*
 * Keeps the corpora the palette searches and turns them, with the query, the type filter and the
 * preferred type, into sections and one flat list of rows. New inputs go through `update` or
 * `adopt`, which swap the corpora, partition the local one and rank again. The partitions hold
 * pointers into the current corpora, so they have to be rebuilt after each swap and before the
 * rows. The selection is stored as an id apart from the rows and is looked up when needed.
 */
#include "Ostrel/QuickOpen/QuickOpenProjection.h"

#include "OstrelKit/Base/ReleaseOffThread.h"
#include "OstrelKit/Navigation/QuickOpenMatch.h"

#include <unordered_set>

namespace ostrel {

namespace {

// The two overloads let `ranked` take the corpus itself or a partition of pointers into it.
const QuickOpenItem &itemOf(const QuickOpenItem &item) { return item; }
const QuickOpenItem &itemOf(const QuickOpenProjection::ItemRef &ref) { return *ref.item; }

template <typename Items>
std::vector<QuickOpenProjection::Row> ranked(const Items &items, const QString &query, int limit)
{
    std::vector<QuickOpenProjection::Row> out;
    for (const auto &result : QuickOpenMatch::matches(items, query, limit)) {
        const QuickOpenItem &item = itemOf(items[std::size_t(result.index)]);
        // A result found through a tag shows why it matched: a hit on the tag plan reads #plan
        // where the subtitle would be.
        out.push_back({item, result.matchedTag ? QStringLiteral("#") + *result.matchedTag : item.subtitle});
    }
    return out;
}

} // namespace

// The corpora start as an empty set, not null, and `adopt` refuses null, so the other methods
// dereference them without a check.
QuickOpenProjection::QuickOpenProjection(std::function<void()> didBuildCorpus, std::function<void()> didBuildRows,
                                         QObject *parent)
    : QObject(parent), m_didBuildCorpus(std::move(didBuildCorpus)), m_didBuildRows(std::move(didBuildRows)),
      m_corpora(std::make_shared<const Corpora>())
{
}

// The id is not checked against the rows; `selectedRow` and `moveSelection` cope with one that is
// not there.
void QuickOpenProjection::setSelectedID(std::optional<QString> id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = std::move(id);
    Q_EMIT selectionChanged();
}

std::optional<QuickOpenProjection::Row> QuickOpenProjection::selectedRow() const
{
    if (m_rows.empty())
        return std::nullopt;
    if (m_selectedID) {
        for (const Row &row : m_rows) {
            if (row.item.id == *m_selectedID)
                return row;
        }
    }
    // An id that matches no row falls back to the first row but stays stored, so its row is
    // selected again if a later rebuild brings it back.
    return m_rows.front();
}

void QuickOpenProjection::moveSelection(int step)
{
    if (m_rows.empty())
        return;
    const int count = int(m_rows.size());
    // Without a known selection the step counts from the first row, the one `selectedRow` reports,
    // so one step down lands on the second.
    int index = 0;
    if (m_selectedID) {
        for (int i = 0; i < count; ++i) {
            if (m_rows[i].item.id == *m_selectedID) {
                index = i;
                break;
            }
        }
    }
    // The remainder of a negative number is negative in C++, hence the added count. With 5 rows, a
    // step of -1 from index 0 gives -1, then 4: the last row.
    setSelectedID(m_rows[std::size_t(((index + step) % count + count) % count)].item.id);
}

// Starts over for another owner; `update` and `adopt` then refuse anything made for a different
// one. The partitions are cleared before the corpora they point into are released, and the signals
// come last, so that a slot sees the whole cleared state.
void QuickOpenProjection::reset(const std::optional<QString> &owner)
{
    m_owner = owner;
    m_scoped.clear();
    m_favored.clear();
    m_remaining.clear();
    releaseOffThread(std::exchange(m_corpora, std::make_shared<const Corpora>()));
    references.clear();
    m_local.clear();
    m_preferred.clear();
    m_settings.clear();
    m_extra.clear();
    m_recent.clear();
    m_rows.clear();
    typeFilter = QuickOpenTypeFilter::allTypes();
    preferredType = QuickOpenScope::all;
    m_selectedID.reset();
    Q_EMIT sectionsChanged();
    Q_EMIT selectionChanged();
}

// True means the corpora were replaced and the rows rebuilt. False means another owner or equal
// inputs, and then nothing is ranked, so a change of query alone needs `rebuildRows`.
bool QuickOpenProjection::update(const std::optional<QString> &owner, const std::vector<QuickOpenItem> &inputs,
                                 const std::vector<QuickOpenItem> &remoteInputs,
                                 const std::vector<QuickOpenItem> &resolvedInputs)
{
    if (owner != m_owner)
        return false;
    if (inputs == *m_corpora->inputs && remoteInputs == m_corpora->remoteInputs && resolvedInputs == m_corpora->resolvedInputs)
        return false;
    // The inputs the corpora stand on, handed again with other hits: kept, not copied.
    if (&inputs == m_corpora->inputs.get())
        return adopt(owner, corpora(m_corpora->inputs, remoteInputs, resolvedInputs));
    return adopt(owner, corpora(inputs, remoteInputs, resolvedInputs));
}

// One shared empty list stands in for a missing one, so that `inputs` can be dereferenced.
QuickOpenProjection::Corpora::Items QuickOpenProjection::Corpora::none()
{
    static const Items empty = std::make_shared<const std::vector<QuickOpenItem>>();
    return empty;
}

QuickOpenProjection::Corpora QuickOpenProjection::corpora(std::vector<QuickOpenItem> inputs,
                                                          std::vector<QuickOpenItem> remoteInputs,
                                                          std::vector<QuickOpenItem> resolvedInputs)
{
    return corpora(std::make_shared<const std::vector<QuickOpenItem>>(std::move(inputs)), std::move(remoteInputs),
                   std::move(resolvedInputs));
}

// Works from its arguments alone and leaves the projection as it is; the result takes effect
// through `adopt`.
QuickOpenProjection::Corpora QuickOpenProjection::corpora(Corpora::Items inputs, std::vector<QuickOpenItem> remoteInputs,
                                                          std::vector<QuickOpenItem> resolvedInputs)
{
    Corpora out;
    out.inputs = inputs ? std::move(inputs) : Corpora::none();
    const std::vector<QuickOpenItem> &local = *out.inputs;
    Corpora::Items merged;
    // A merge only folds or drops: one as long as its input is that input.
    const auto mergedInputs = [&] {
        if (!merged) {
            merged = QuickOpenItems::folds(local) ? std::make_shared<const std::vector<QuickOpenItem>>(QuickOpenItems::merge(local))
                                                  : out.inputs;
        }
        return merged;
    };
    if (remoteInputs.empty()) {
        out.local = mergedInputs();
    } else {
        // Remote hits may fold into local items but add none of their own here. With a and b local
        // and b and c remote, c is dropped from this list; `rebuildRows` can still show it from
        // `remoteInputs`.
        std::unordered_set<QString> localIDs;
        localIDs.reserve(local.size());
        for (const QuickOpenItem &item : local)
            localIDs.insert(item.id);
        std::vector<QuickOpenItem> combined = local;
        combined.insert(combined.end(), remoteInputs.begin(), remoteInputs.end());
        std::vector<QuickOpenItem> kept;
        for (QuickOpenItem &item : QuickOpenItems::merge(std::move(combined))) {
            if (localIDs.count(item.id))
                kept.push_back(std::move(item));
        }
        out.local = std::make_shared<const std::vector<QuickOpenItem>>(std::move(kept));
    }
    if (resolvedInputs.empty()) {
        out.recent = mergedInputs();
    } else {
        // Unlike the local list, this one keeps items without a local id, so that a stored
        // reference to such an item can still be resolved.
        std::vector<QuickOpenItem> combined = local;
        combined.insert(combined.end(), resolvedInputs.begin(), resolvedInputs.end());
        out.recent = std::make_shared<const std::vector<QuickOpenItem>>(QuickOpenItems::merge(std::move(combined)));
    }
    // Moved last because the merges above read them. They are kept for the comparison in `update`,
    // and the remote ones for the extra rows.
    out.remoteInputs = std::move(remoteInputs);
    out.resolvedInputs = std::move(resolvedInputs);
    return out;
}

bool QuickOpenProjection::adopt(const std::optional<QString> &owner, Corpora corpora)
{
    return adopt(owner, std::make_shared<const Corpora>(std::move(corpora)));
}

bool QuickOpenProjection::adopt(const std::optional<QString> &owner, std::shared_ptr<const Corpora> corpora)
{
    if (owner != m_owner || !corpora)
        return false;
    // The corpora let go may be the last hold on thousands of items: freed off the window's thread
    // once the rows are ranked (freed meanwhile, the pool thread's frees slowed the ranking's
    // allocations by half as much again).
    std::shared_ptr<const Corpora> previous = std::exchange(m_corpora, std::move(corpora));
    // Has to come before the rows are ranked: until it runs, the partitions still point into
    // `previous`, which stays alive to the end of this method. The corpus callback therefore sees
    // new partitions but the old rows.
    partitionLocalCorpus();
    if (m_didBuildCorpus)
        m_didBuildCorpus();
    rebuildRows();
    releaseOffThread(std::move(previous));
    return true;
}

// Settings have a section of their own and are not in the local ranking's preference, so
// preferring them counts as no preference, like all types.
std::optional<QuickOpenScope> QuickOpenProjection::preferredKind() const
{
    if (preferredType == QuickOpenScope::all || preferredType == QuickOpenScope::setting)
        return std::nullopt;
    return preferredType;
}

// Must run again when the filter or the preferred type changes, before `rebuildRows`. A preferred
// kind splits the matching items in two, and a narrower filter lists them in `m_scoped`. With all
// types and no preference just a flag is set, and the corpus is ranked directly.
void QuickOpenProjection::partitionLocalCorpus()
{
    m_scoped.clear();
    m_favored.clear();
    m_remaining.clear();
    m_scopedIsAll = false;
    if (const auto kind = preferredKind()) {
        for (const QuickOpenItem &item : *m_corpora->local) {
            if (!item.matches(typeFilter.selected))
                continue;
            (item.scope() == *kind ? m_favored : m_remaining).push_back({&item});
        }
        return;
    }
    if (typeFilter == QuickOpenTypeFilter::allTypes()) {
        m_scopedIsAll = true;
        return;
    }
    for (const QuickOpenItem &item : *m_corpora->local) {
        if (item.matches(typeFilter.selected))
            m_scoped.push_back({&item});
    }
}

// Ranks a list from outside by the current query; neither the type filter nor the stored sections
// are involved.
std::vector<QuickOpenProjection::Row> QuickOpenProjection::rankedRows(const std::vector<QuickOpenItem> &items,
                                                                     int limit) const
{
    return ranked(items, query, limit);
}

// Fills either the recents or the search sections and empties the other, so the two never show
// together. The selected id is left alone and `selectionChanged` is not sent, though `selectedRow`
// may now give another row.
void QuickOpenProjection::rebuildRows()
{
    if (m_didBuildRows)
        m_didBuildRows();
    if (query.trimmed().isEmpty()) {
        std::vector<QuickOpenItem> recent;
        for (QuickOpenItem &item : QuickOpenRecents::resolve(references, *m_corpora->recent, updatesAvailable)) {
            if (item.matches(typeFilter.selected))
                recent.push_back(std::move(item));
        }
        m_local.clear();
        m_preferred.clear();
        m_settings.clear();
        m_extra.clear();
        m_rows.clear();
        // The rows are made before `recent` is moved away, which would leave nothing to read.
        for (const QuickOpenItem &item : recent)
            m_rows.push_back({item, item.subtitle});
        m_recent = std::move(recent);
        Q_EMIT sectionsChanged();
        return;
    }
    m_recent.clear();
    const auto kind = preferredKind();
    if (kind) {
        // Items of the preferred kind take the places first, even over better matches of other
        // kinds, which get what is left. Were the limit 8 with 5 preferred matches, the second
        // ranking would be asked for 3.
        m_local = ranked(m_favored, query, kLocalLimit);
        if (int(m_local.size()) < kLocalLimit) {
            auto more = ranked(m_remaining, query, kLocalLimit - int(m_local.size()));
            m_local.insert(m_local.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
    } else {
        m_local = m_scopedIsAll ? ranked(*m_corpora->local, query, kLocalLimit) : ranked(m_scoped, query, kLocalLimit);
    }
    m_settings = typeFilter.selected.count(QuickOpenScope::setting)
                     ? SettingsSearch::matches(query, updatesAvailable, kSettingsLimit)
                     : std::vector<SettingsSearch::Match>{};

    // Only ids already among the local rows are barred from the extra ones. A local item that the
    // ranking missed or the limit cut off can still come in as a remote hit.
    std::unordered_set<QString> localIDs;
    std::vector<QuickOpenItem> candidates;
    candidates.reserve(m_local.size() + m_corpora->remoteInputs.size());
    for (const Row &row : m_local) {
        localIDs.insert(row.item.id);
        candidates.push_back(row.item);
    }
    candidates.insert(candidates.end(), m_corpora->remoteInputs.begin(), m_corpora->remoteInputs.end());
    const std::vector<QuickOpenItem> merged = QuickOpenItems::merge(std::move(candidates));
    const auto eligible = [&](const QuickOpenItem &item) {
        return !localIDs.count(item.id) && item.matches(typeFilter.selected);
    };
    m_extra.clear();
    if (kind) {
        std::vector<Row> others;
        for (const QuickOpenItem &item : merged) {
            if (int(m_extra.size()) >= kServerLimit)
                break;
            if (!eligible(item))
                continue;
            if (item.scope() == *kind) {
                if (int(m_extra.size()) < kServerLimit)
                    m_extra.push_back({item, item.subtitle});
            } else if (int(others.size()) < kServerLimit) {
                // Other kinds wait here while the loop goes on, since a later hit of the preferred
                // kind still comes first. Were the limit 5, with 2 preferred hits and 7 others, 5
                // others would be held and 3 of them used.
                others.push_back({item, item.subtitle});
            }
        }
        const int room = kServerLimit - int(m_extra.size());
        for (int i = 0; i < room && i < int(others.size()); ++i)
            m_extra.push_back(std::move(others[std::size_t(i)]));
    } else {
        for (const QuickOpenItem &item : merged) {
            if (int(m_extra.size()) >= kServerLimit)
                break;
            if (eligible(item))
                m_extra.push_back({item, item.subtitle});
        }
    }

    m_preferred.clear();
    if (kind) {
        // Rows of the preferred kind are lifted out of both sections, local ones first, then
        // erased there by id so that none is listed twice.
        std::unordered_set<QString> lifted;
        for (auto *section : {&m_local, &m_extra}) {
            for (const Row &row : *section) {
                if (row.item.scope() == *kind) {
                    m_preferred.push_back(row);
                    lifted.insert(row.item.id);
                }
            }
        }
        for (auto *section : {&m_local, &m_extra})
            std::erase_if(*section, [&](const Row &row) { return lifted.count(row.item.id) > 0; });
    }

    m_rows = m_preferred;
    m_rows.insert(m_rows.end(), m_local.begin(), m_local.end());
    m_rows.insert(m_rows.end(), m_extra.begin(), m_extra.end());
    for (const auto &match : m_settings) {
        QuickOpenItem item = QuickOpenItem::setting(match.destination);
        // Copied before the item is moved: a braced list is evaluated left to right, so reading
        // the subtitle inside it would read a moved-from item.
        QString subtitle = item.subtitle;
        m_rows.push_back({std::move(item), std::move(subtitle)});
    }
    Q_EMIT sectionsChanged();
}

} // namespace ostrel

#include "moc_QuickOpenProjection.cpp"
