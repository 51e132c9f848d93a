/*
 * Counts the account's active notes from up to three layers: the list's loaded rows, the index
 * walked from the service, and the index kept in the read cache by an earlier run. refresh() fills
 * the gaps from the cache, walks the pages and then replaces the index, while tagIndexNotes()
 * merges the layers for the tag and sidebar counts. Local edits go through relabel(), drop() and
 * putFirst(), so the counts need not wait for the next walk. A walk that was overtaken by another,
 * or whose account changed, writes nothing.
 */
#include "Ostrel/Notes/NotesAllNotesIndex.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/SharedTexts.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Navigation/ListPages.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

namespace {

// keep() writes and readKept() reads under this one key; an index stored under another key would
// not be found.
const QString kKeptIndexKey = QStringLiteral("counted-index");

struct KeptIndex {
    QString account;
    std::vector<NoteOut> notes;
};

// The index is counted, dated and titled, never shown as rows: at a large account every note's
// preview would be megabytes no view reads.
std::vector<NoteOut> indexRows(std::vector<NoteOut> notes)
{
    for (NoteOut &n : notes) {
        n.bodyMD.reset();
        n.snippet = QString();
    }
    return notes;
}

// Thousands of index rows name the same few dozen categories and tags: each text is held once.
std::vector<NoteOut> sharingLabels(std::vector<NoteOut> notes)
{
    // The pool lives for one call only; QString's reference counting keeps the shared texts alive
    // afterwards.
    SharedTexts held;
    for (NoteOut &n : notes) {
        for (QString &c : n.categoryIds)
            held.share(c);
        for (QString &t : n.tags)
            held.share(t);
    }
    return notes;
}

} // namespace

// Sizes are compared first because std::equal takes its length from `a` alone and would run past a
// shorter `b`. The same notes in another order count as different.
bool sameNoteRows(const std::vector<NoteOut> &a, const std::vector<NoteOut> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const NoteOut &x, const NoteOut &y) {
               return x.wireFields() == y.wireFields();
           });
}

NotesAllNotesIndex::NotesAllNotesIndex(const NotesBackend &backend, Host host, QObject *parent)
    : QObject(parent), m_backend(backend), m_host(std::move(host))
{
}

QCoro::Task<> NotesAllNotesIndex::refresh(std::optional<std::vector<NoteOut>> firstPage)
{
    QPointer<NotesAllNotesIndex> self(this);
    const std::optional<QString> account = m_host.accountScope();
    const Uuid generation = Uuid::random();
    // Taking a new generation retires a walk still under way: its current() turns false, and it
    // ends without writing.
    m_generation = generation;
    // Captures the bare `this`, so it may run only before the first co_await or after current()
    // has shown that the object still lives.
    const auto fillFromCache = [this] {
        if (!m_index.empty())
            return;
        if (auto cached = m_host.cachedAll(); cached && !cached->empty()) {
            m_index = sharingLabels(indexRows(std::move(*cached)));
            m_host.changed();
        }
    };
    fillFromCache();
    readKept();
    // `self` is tested first, since the other two conditions read members of an object that may be
    // gone.
    const auto current = [self, generation, account] {
        return self && self->m_generation == generation && self->m_host.accountScope() == account;
    };
    // A copy, so the function stays valid through the walk even if this object and its backend go
    // away.
    auto list = m_backend.listNotes;
    if (!list)
        co_return;
    std::optional<std::vector<NoteOut>> all;
    try {
        // Each page leaves its bodies and previews at once: the walk never holds more than one page's.
        std::vector<NoteOut> first;
        if (firstPage)
            first = std::move(*firstPage);
        else
            first = co_await list(NotesListQuery{});
        first = indexRows(std::move(first));
        const auto unpinned = [](const NoteOut &n) { return !n.pinned; };
        const auto key = [](const NoteOut &n) { return n.updatedAtRaw; };
        const auto id = [](const NoteOut &n) { return n.id; };
        const auto fetch = [list, current](QString before, QString beforeID) -> QCoro::Task<std::vector<NoteOut>> {
            // Keeps an overtaken walk from asking for further pages. The throw ends in the catch
            // below and leaves `all` empty.
            if (!current())
                throw CancelledError();
            NotesListQuery query;
            query.before = ServerClient::NoteCursor{std::move(before), std::move(beforeID)};
            std::vector<NoteOut> page = co_await list(std::move(query));
            co_return indexRows(std::move(page));
        };
        all = co_await ListPages::loadAll(std::move(first), unpinned, key, id, ListPages::pageSize, fetch);
    } catch (...) {
        // Nothing is shown: the index keeps what it held.
    }
    if (!current())
        co_return;
    // A walk that succeeds with no notes still counts and empties the index; only a failed one
    // leaves `all` unset.
    if (all) {
        // The walk repeats every 30 seconds in use: an unchanged index is not written again.
        const bool unchanged = m_walked && sameNoteRows(*all, m_index);
        // The comparison above has to come first, as the rows are moved out of `all` here.
        m_index = sharingLabels(std::move(*all));
        m_walked = true;
        m_kept.reset();
        // keep() writes what `m_index` holds, so it runs after the replacement. The first walk of
        // a run is always written.
        if (!unchanged)
            keep();
        m_host.changed();
    } else {
        // Tried again because the cache may have gained rows during the walk; an index that has
        // rows is left alone.
        fillFromCache();
    }
}

// Earlier layers win by id. With A and B loaded, B and C in the index and C and D kept, the result
// is A and B as loaded, C from the index and D from the kept one. Once a walk has answered, the
// kept layer is left out.
std::vector<const NoteOut *> NotesAllNotesIndex::tagIndexNotes() const
{
    // Pointers, not copies: the counts read this on every list change, over every note.
    std::vector<const NoteOut *> out;
    QSet<QString> loaded;
    if (m_host.scope().kind != NoteScope::Kind::archived && m_host.scope().kind != NoteScope::Kind::deleted) {
        out.reserve(m_host.loaded().size() + m_index.size());
        for (const auto &n : m_host.loaded())
            if (!loaded.contains(n.id)) {
                loaded.insert(n.id);
                out.push_back(&n);
            }
    } else {
        // The rows loaded in these places are not active notes, so they are not counted and
        // `loaded` stays empty.
        out.reserve(m_index.size());
    }
    // The index holds each note once (its pages are merged by id).
    for (const auto &n : m_index)
        if (!loaded.contains(n.id))
            out.push_back(&n);
    if (m_walked || !m_kept)
        return out;
    // The index's ids join the set only now, so that a kept row cannot repeat a note already
    // listed.
    for (const auto &n : m_index)
        loaded.insert(n.id);
    for (const auto &n : *m_kept)
        if (!loaded.contains(n.id))
            out.push_back(&n);
    return out;
}

// Does nothing once a walk has answered or a kept index is in place, so repeated calls are cheap.
// An absent or undecodable entry leaves `m_kept` unset.
void NotesAllNotesIndex::readKept()
{
    if (m_walked || m_kept || !m_backend.cache)
        return;
    // Read past the cache's memo: the kept index stands in only until the walk answers, and a memo
    // of it would outlive it for the whole run.
    std::optional<KeptIndex> kept;
    try {
        const std::optional<QByteArray> bytes = m_backend.cache->data(ReadCache::Kind::notes, kKeptIndexKey);
        if (!bytes)
            return;
        const JsonDocument document(*bytes);
        const JsonNode node = document.root();
        KeptIndex k;
        k.account = node["account"].string();
        k.notes = sharingLabels(node["notes"].list<NoteOut>([](const JsonNode &row) { return NoteOut::decode(row); }));
        kept = std::move(k);
    } catch (const std::exception &) {
        return;
    }
    // Another account's counts are no one's here.
    if (kept && kept->account == m_host.accountScope().value_or(QString()))
        m_kept = std::move(kept->notes);
}

// Writes only what counting needs. Titles are not among it, so rows that tagIndexNotes() takes
// from the kept index are fit for counting but not for showing.
void NotesAllNotesIndex::keep() const
{
    if (!m_backend.cache)
        return;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const NoteOut &n : m_index) {
        // Notes archived or deleted since the walk would otherwise be counted again after a
        // restart.
        if (n.archived || n.deleted)
            continue;
        nlohmann::ordered_json row;
        row["id"] = n.id.toStdString();
        row["updated_at"] = n.updatedAtRaw.toStdString();
        if (n.pinned)
            row["pinned"] = true;
        if (n.locked)
            row["locked"] = true;
        const auto strings = [](const std::vector<QString> &values) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const QString &v : values)
                list.push_back(v.toStdString());
            return list;
        };
        if (!n.categoryIds.empty())
            row["category_ids"] = strings(n.categoryIds);
        if (!n.tags.empty())
            row["tags"] = strings(n.tags);
        rows.push_back(std::move(row));
    }
    nlohmann::ordered_json kept;
    // Without an account an empty text is written, and readKept() falls back to the same when it
    // compares.
    kept["account"] = m_host.accountScope().value_or(QString()).toStdString();
    kept["notes"] = std::move(rows);
    try {
        m_backend.cache->write(QByteArray::fromStdString(kept.dump()), ReadCache::Kind::notes, kKeptIndexKey);
    } catch (const nlohmann::json::exception &) {
        // text that cannot be written as JSON: the older kept index stays
    }
}

// Takes the notes out of both layers; a row left in the kept one would come back through
// tagIndexNotes(). When neither holds any of the ids, it returns without a change signal.
void NotesAllNotesIndex::drop(const QSet<QString> &ids)
{
    const auto dropped = [&](const NoteOut &n) { return ids.contains(n.id); };
    const bool inKept = m_kept && std::any_of(m_kept->begin(), m_kept->end(), dropped);
    if (std::none_of(m_index.begin(), m_index.end(), dropped) && !inKept)
        return;
    auto &index = m_index.edit();
    index.erase(std::remove_if(index.begin(), index.end(), dropped), index.end());
    if (inKept)
        m_kept->erase(std::remove_if(m_kept->begin(), m_kept->end(), dropped), m_kept->end());
    m_host.changed();
}

std::map<QString, int> NotesAllNotesIndex::tagCounts() const
{
    std::vector<NoteTagFilter::NoteTags> tags;
    // Notes in their undo window are left out here but stay in the index, so an undo brings them
    // back into the counts without a new walk.
    for (const NoteOut *n : tagIndexNotes())
        if (!m_host.hidden().contains(n->id))
            tags.push_back({n->tags, n->locked});
    return NoteTagFilter::counts(tags);
}

// One note can add to several counts: a pinned, unlocked note without categories adds one each to
// `all`, `pinned` and `uncategorized`. A locked note is never counted as uncategorized.
NotesAllNotesIndex::SidebarCounts NotesAllNotesIndex::sidebarCounts(Date now) const
{
    NoteListRules::Place today;
    today.smart = SmartScope::today;
    today.now = now;
    today.countsAsToday = m_host.todayRule();
    SidebarCounts counts;
    for (const NoteOut *note : tagIndexNotes()) {
        const NoteOut &n = *note;
        if (m_host.hidden().contains(n.id) || n.archived || n.deleted)
            continue;
        ++counts.all;
        counts.pinned += n.pinned ? 1 : 0;
        counts.today += NoteListRules::isListed(today, n) ? 1 : 0;
        counts.uncategorized += n.categoryIds.empty() && !n.locked ? 1 : 0;
    }
    // Before the walk, with nothing kept from an earlier one, the notes at hand may be one page.
    if (!m_walked && !m_kept) {
        // Whether the shown list has more pages matters only in an active place; in the archive or
        // Recently Deleted it says nothing about active notes. After a walk, or with a kept index,
        // `known` stays true.
        const bool activePlace = m_host.scope().kind != NoteScope::Kind::archived && m_host.scope().kind != NoteScope::Kind::deleted;
        counts.known = !NoteListRules::pageMayContinue(m_index) && !(activePlace && m_host.canLoadMore());
    }
    return counts;
}

// Edits matching rows in both layers and signals once at the end, however many rows changed.
// `touches` should refuse rows that already are as wanted, or the views are told of a change that
// is none.
void NotesAllNotesIndex::relabel(const std::function<bool(const NoteOut &)> &touches, const std::function<void(NoteOut &)> &edit)
{
    bool changed = false;
    // Only the rows touched are copied: the index may be thousands of rows.
    for (std::size_t i = 0; i < m_index.size(); ++i)
        if (touches(m_index.get()[i])) {
            edit(m_index.edit()[i]);
            changed = true;
        }
    if (m_kept)
        for (NoteOut &row : *m_kept)
            if (touches(row)) {
                edit(row);
                changed = true;
            }
    if (changed)
        m_host.changed();
}

namespace {

bool holds(const std::vector<QString> &values, const QString &value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

void NotesAllNotesIndex::noteCategorized(const QString &noteID, const NoteCategoryOut &category, bool included)
{
    // A row already in the wanted state is not touched, so repeating the call changes nothing.
    relabel([&](const NoteOut &n) { return n.id == noteID && !n.locked && holds(n.categoryIds, category.id) != included; },
            [&](NoteOut &n) {
                // Removing before adding keeps each value single: a note tagged with the key but
                // lacking the id ends with one of each.
                std::erase(n.categoryIds, category.id);
                std::erase(n.tags, category.key);
                if (included) {
                    n.categoryIds.push_back(category.id);
                    n.tags.push_back(category.key);
                }
            });
}

// Records the notes it strips under the category's id, which is what categoryRestored() works
// from. A note found in both layers is recorded once, as the record is a set.
void NotesAllNotesIndex::categoryRemoved(const NoteCategoryOut &category)
{
    QSet<QString> &removed = m_removedFrom[category.id];
    relabel([&](const NoteOut &n) { return holds(n.categoryIds, category.id); },
            [&](NoteOut &n) {
                std::erase(n.categoryIds, category.id);
                std::erase(n.tags, category.key);
                removed.insert(n.id);
            });
}

void NotesAllNotesIndex::categoryRestored(const NoteCategoryOut &category)
{
    const auto found = m_removedFrom.find(category.id);
    if (found == m_removedFrom.end())
        return;
    // The record is moved out and erased before the edit, so a second restore finds nothing to do.
    const QSet<QString> removed = std::move(found->second);
    m_removedFrom.erase(found);
    relabel([&](const NoteOut &n) { return removed.contains(n.id); },
            [&](NoteOut &n) {
                // A walk since the deletion may have brought the category back already; the checks
                // prevent a double entry.
                if (!holds(n.categoryIds, category.id))
                    n.categoryIds.push_back(category.id);
                if (!category.key.isEmpty() && !holds(n.tags, category.key))
                    n.tags.push_back(category.key);
            });
}

// Both the id and the old key must be there, so an equal tag on a note outside the category stays.
// The key is replaced in place: tags "old", "x" become "new", "x".
void NotesAllNotesIndex::categoryRenamed(const QString &categoryID, const QString &previousKey, const QString &key)
{
    relabel([&](const NoteOut &n) { return holds(n.categoryIds, categoryID) && holds(n.tags, previousKey); },
            [&](NoteOut &n) { std::replace(n.tags.begin(), n.tags.end(), previousKey, key); });
}

// An older row of the same note goes first, because tagIndexNotes() relies on each id being in the
// index once. No change is signalled here, so a caller whose views depend on it has to tell them.
void NotesAllNotesIndex::putFirst(const NoteOut &note)
{
    auto &index = m_index.edit();
    index.erase(std::remove_if(index.begin(), index.end(), [&](const NoteOut &n) { return n.id == note.id; }), index.end());
    index.insert(index.begin(), note);
}

} // namespace ostrel
