/*
 * Keeps the rows of the notes list for the place being shown and ties together the helpers that
 * lock, index, categorize, trash, sort and filter them. A helper gets a Host of callbacks built
 * here, through which it reads the current scope, selection and rows and asks the page for
 * changes. Showing a place presents cached rows first and then reads a page from the backend; the
 * answer reaches the list only while the read id, place generation, scope and search it began with
 * still hold. What is listed is worked out on demand from m_notes, less the hidden ids, by the
 * list rules, and listChanged tells views to ask again.
 */
#include "Ostrel/Notes/NotesPageModel.h"

#include <QtCore/QUrl>

#include "Ostrel/Shell/ShellCommand.h"

#include "OstrelKit/Base/UndoableDeletion.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <map>

namespace ostrel {

namespace {

// The list shows titles and previews; an open note's text comes from its own cache file or the
// service. A page of a large account's notes with their bodies is megabytes of UTF-16.
std::vector<NoteOut> withoutBodies(std::vector<NoteOut> notes)
{
    // The vector comes by value, so a caller that moves its rows in pays for no copy, and one that
    // passes a named vector keeps its bodies.
    for (NoteOut &n : notes)
        n.bodyMD.reset();
    return notes;
}

} // namespace

// Members are initialised in the order the header declares them, whatever the order here, so
// m_backend has to stay declared ahead of the helpers that take it. The hosts capture only this,
// so a callback may name a helper that is built later, as long as it isn't called before
// construction ends.
NotesPageModel::NotesPageModel(NotesBackend backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_locks(m_backend, locksHost())
    , m_notices(noticesHost())
    , m_index(m_backend, indexHost())
    , m_categories(m_backend, categoriesHost())
    , m_selectionActions(m_backend, selectionHost())
    , m_trash(m_backend, trashHost())
    , m_noteCommands(m_backend, commandsHost())
    , m_listSettings(m_backend, settingsHost())
    , m_listFilter(filterHost())
    , m_editingOrder(editingOrderHost())
{
    // What notes carry changes in the index at once, as in the cached lists the list reads.
    if (NoteCategoryStore *store = m_backend.categoryStore) {
        connect(store, &NoteCategoryStore::noteCategorized, &m_index, &NotesAllNotesIndex::noteCategorized);
        connect(store, &NoteCategoryStore::categoryRemoved, &m_index, &NotesAllNotesIndex::categoryRemoved);
        connect(store, &NoteCategoryStore::categoryRestored, &m_index, &NotesAllNotesIndex::categoryRestored);
        connect(store, &NoteCategoryStore::categoryRenamed, &m_index, &NotesAllNotesIndex::categoryRenamed);
    }
    // The backend's hooks are optional: one left empty is skipped, and the page runs without that
    // signal.
    if (m_backend.observeCategoryRemaps)
        m_backend.observeCategoryRemaps(this, [this] { applyCategoryRemaps(); });
    if (m_backend.observeOutboxGeneration)
        m_backend.observeOutboxGeneration(this, [this] { m_trash.outboxGenerationChanged(); });
    // Right after a sign-in the first page of the list is read once, whether the page is shown or
    // not: the read leaves it in the cache, which is what every list shows offline.
    if (m_backend.observeSessions)
        m_backend.observeSessions(this, [this] {
            // QCoro tasks start at once and go on when the returned task is dropped, so the read
            // needs no one to await it.
            if (accountScope())
                loadNotes();
        });
    if (m_backend.observeImportActivity)
        m_backend.observeImportActivity(this, [this] {
            // The selection is settled before the signal, so whoever answers listChanged finds a
            // selection that fits the rows.
            keepSelectionListed();
            Q_EMIT listChanged();
        });
    // Notes that leave the list (a search, a filter, the trash) leave a selection of several.
    connect(this, &NotesPageModel::listChanged, this, [this] {
        if (m_selectionActions.listSelection().isEmpty())
            return;
        // Building this set runs the list rules over the rows held, which is why the handler
        // returns early when nothing is selected.
        QSet<QString> listed;
        for (const NoteOut &n : listedNotes())
            listed.insert(n.id);
        m_selectionActions.pruneListSelection(listed);
    });
    // Comes last because it uses the selection helper and the cache to fill the list before
    // anything is read online.
    presentPlace();
}

NotesPageModel::~NotesPageModel() = default;

// --- the place and its list ---

NoteListRules::Place NotesPageModel::place() const
{
    // A snapshot taken anew on each call, so a changed filter, sort or category counts from the
    // next ask. The search text isn't in it, because searching is left to the service.
    NoteListRules::Place p;
    p.scope = m_scope;
    p.smart = m_smart;
    p.filter = m_listFilter.filter();
    p.pinnedFirst = m_listSettings.pinnedFirst();
    p.sort = NoteListRules::sortFromRaw(m_listSettings.sortRaw());
    p.editingOrder = m_editingOrder.order();
    p.category = m_categories.activeCategory();
    p.countsAsToday = todayRule();
    return p;
}

std::function<bool(const NoteOut &, Date)> NotesPageModel::todayRule() const
{
    if (!m_backend.countsAsToday)
        return {};
    // The rule is copied into the lambda, so the function returned doesn't depend on the page
    // staying alive.
    return [rule = m_backend.countsAsToday](const NoteOut &n, Date now) { return rule(n.id, n.updatedAt, now); };
}

std::vector<NoteOut> NotesPageModel::visibleNotes() const
{
    // A note in its undo window is out of every place, Recently Deleted too: it reaches the trash
    // when the list is read after its deletion was sent.
    std::vector<NoteOut> visible;
    for (const auto &n : m_notes)
        if (!m_hidden.contains(n.id))
            visible.push_back(n);
    return visible;
}

std::vector<NoteOut> NotesPageModel::pinnedNotes() const
{
    return NoteListRules::pinnedNotes(place(), visibleNotes());
}

std::vector<NoteOut> NotesPageModel::unpinnedNotes() const
{
    return NoteListRules::unpinnedNotes(place(), visibleNotes());
}

std::vector<NoteOut> NotesPageModel::listedNotes() const
{
    // Pinned rows come before the rest, and keepSelectionListed relies on this order when it opens
    // the first row.
    std::vector<NoteOut> all = pinnedNotes();
    std::vector<NoteOut> rest = unpinnedNotes();
    all.insert(all.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return all;
}

void NotesPageModel::setHiddenIDs(QSet<QString> ids)
{
    // The rows themselves stay in m_notes, so an undone deletion brings a note back without a read
    // as long as its row is still held.
    if (ids == m_hidden)
        return;
    m_hidden = std::move(ids);
    Q_EMIT listChanged();
}

void NotesPageModel::showPlace(const NoteScope &scope, SmartScope smart)
{
    // Every place shown starts without a filter and a search, the one already shown too; the
    // smart lists belong to all notes.
    m_smart = scope.kind == NoteScope::Kind::active ? smart : SmartScope::all;
    m_listFilter.reset();
    m_searchText.clear();
    ++m_placeResets;
    // The scope is set before presentPlace, which compares it with the place last presented and
    // looks up the cached rows. The selection is judged against those new rows, then views are
    // told. The reload comes last, as it copies scope and search when it starts.
    m_scope = scope;
    publishMenuState();
    presentPlace();
    keepSelectionListed();
    Q_EMIT listChanged();
    reloadNotes();
}

bool NotesPageModel::canCreateNotes() const
{
    return m_scope.kind != NoteScope::Kind::archived && m_scope.kind != NoteScope::Kind::deleted;
}

bool NotesPageModel::hasVisibleNotes() const
{
    return !visibleNotes().empty();
}

QString NotesPageModel::listResultText() const
{
    // Counts the rows held that pass the list rules, not the account's total: one row gives "1
    // note", none gives "0 notes".
    const std::size_t n = pinnedNotes().size() + unpinnedNotes().size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

QString NotesPageModel::listScrollKey() const
{
    QStringList tags;
    const NoteFilter &shown = m_listFilter.filter();
    for (const QString &tag : shown.tags)
        tags << QString::fromLatin1(QUrl::toPercentEncoding(tag));
    const QString filter = QStringLiteral("tags=%1;date=%2;any=%3").arg(tags.join(QLatin1Char(',')))
                               .arg(int(shown.date)).arg(shown.matchAny ? 1 : 0);
    return QStringLiteral("notes:list:") + listCacheKey() + QLatin1Char(':') + QString::number(int(m_smart)) + QLatin1Char(':') +
           m_searchText + QLatin1Char(':') + filter;
}

void NotesPageModel::publishMenuState() const
{
    // The menu state is shared by the whole app, so it has to be published again whenever the
    // scope changes.
    ShellMenuState::shared().setNotesCanCreate(canCreateNotes());
}

void NotesPageModel::presentPlace()
{
    // The place already shown keeps its rows, its further pages and its selection of several; only
    // another scope starts over.
    if (m_presented && *m_presented == m_scope)
        return;
    m_presented = m_scope;
    // A selection of several belongs to the rows of the place it was made in.
    m_selectionActions.resetListSelection();
    // Reads still under way hold the old generation, and drop their answers when they find a new
    // one here.
    m_placeGeneration = Uuid::random();
    // No cache and no stored list both give an empty list here, which readListPage then fills.
    std::vector<NoteOut> cached = cachedList(listCacheKey()).value_or(std::vector<NoteOut>{});
    const bool pagesEnd = m_scope.kind == NoteScope::Kind::archived || m_scope.kind == NoteScope::Kind::deleted;
    m_canLoadMore = !pagesEnd && NoteListRules::pageMayContinue(cached);
    m_notes = std::move(cached);
    m_loadedBeyondFirstPage = false;
    // A loadMore begun for the last place leaves this flag alone once the generation has changed.
    // If it weren't cleared here, loadMore would return at once in the new place.
    m_loadingMore = false;
    m_loadError.reset();
}

std::optional<std::vector<NoteOut>> NotesPageModel::cachedList(const QString &key) const
{
    if (!m_backend.cache)
        return std::nullopt;
    // A stored list that can't be decoded counts as not cached, so callers turn to the service
    // instead of failing. An empty vector is different: it is a stored list with no rows.
    try {
        // Memoised without bodies under its own decoding, so the cache's memo holds rows only.
        return m_backend.cache->read<std::vector<NoteOut>>(
            ReadCache::Kind::notes, key,
            [](const JsonNode &node) {
                if (!node.isArray())
                    node.fail(QStringLiteral("expected an array"));
                return withoutBodies(node.list<NoteOut>([](const JsonNode &row) { return NoteOut::decode(row); }));
            },
            QStringLiteral("rows"));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<std::vector<NoteOut>> NotesPageModel::offlineList(const NoteScope &scope, const QString &key) const
{
    if (auto cached = cachedList(key))
        return cached;
    // A place never read online: the rows of all notes read before hold its notes too.
    const bool untagged = scope.kind == NoteScope::Kind::untagged;
    // The category comes from the page's current place and not from the scope passed in, so the
    // two have to match. readListPage makes sure of that by testing for a stale read before it
    // calls this.
    const std::optional<NoteCategoryOut> category = place().category;
    if (!untagged && !category)
        return std::nullopt;
    std::optional<std::vector<NoteOut>> all = cachedList(QStringLiteral("all"));
    if (!all)
        return std::nullopt;
    std::vector<NoteOut> rows;
    for (NoteOut &n : *all) {
        if (n.archived || n.deleted)
            continue;
        // A note with categories a and b belongs to the place of b and to that of a, but not to
        // untagged, which takes only notes with no category at all.
        const bool inPlace = untagged ? n.categoryIds.empty()
                                      : std::find(n.categoryIds.begin(), n.categoryIds.end(), category->id) != n.categoryIds.end();
        if (inPlace)
            rows.push_back(std::move(n));
    }
    // An empty result is still an answer: all notes were read before and none of the cached ones
    // belongs here. The caller then shows an empty list and no error.
    return rows;
}

std::optional<NoteOut> NotesPageModel::cachedNote(const QString &id) const
{
    if (!m_backend.cache)
        return std::nullopt;
    // Decoded on each ask, not memoised: the memo would keep the body of every note opened this run.
    try {
        // This is the note's own cache entry, decoded whole, with the body that the cached lists
        // leave out.
        const std::optional<QByteArray> bytes = m_backend.cache->data(ReadCache::Kind::note, id);
        if (!bytes)
            return std::nullopt;
        const JsonDocument document(*bytes);
        return NoteOut::decode(document.root());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> NotesPageModel::pendingBody(const QString &id) const
{
    // Without a save hub nothing can be pending, so the answer is the same as for a note with no
    // waiting text.
    return m_backend.saves ? m_backend.saves->pendingContent(SaveHub::Kind::note, id) : std::nullopt;
}

void NotesPageModel::setNotes(std::vector<NoteOut> notes)
{
    notes = withoutBodies(std::move(notes));
    // When the rows compare equal, m_notes is left untouched and no signal is sent from here.
    if (sameNoteRows(notes, m_notes))
        return;
    m_notes = std::move(notes);
    Q_EMIT listChanged();
}

QCoro::Task<> NotesPageModel::loadNotes()
{
    // Refreshes the list alone and drops the page it gets back; reloadNotes hands that page on to
    // the index as well.
    co_await readListPage();
}

// Reads the first page for the current place. The result is filled only when that was the first
// page of all notes, read for one and the same account. It doesn't depend on the read being
// current: the index can use such a page even if the user has moved to another place meanwhile.
QCoro::Task<std::optional<std::vector<NoteOut>>> NotesPageModel::readListPage()
{
    QPointer<NotesPageModel> self(this);
    std::optional<std::vector<NoteOut>> allNotesPage;
    // These copies outlive the wait below, where the members may change; comparing the two
    // afterwards shows whether the answer still fits.
    const NoteScope scope = m_scope;
    const QString search = m_searchText;
    const Uuid placeGeneration = m_placeGeneration;
    const Uuid readID = Uuid::random();
    // The newest read owns m_listLoading. An older one that comes back finds another id here,
    // drops its rows and leaves the flag for the newer one to clear.
    m_listReadID = readID;
    m_listLoading = true;
    const QString key = listCacheKey();
    const bool pagesEnd = scope.kind == NoteScope::Kind::archived || scope.kind == NoteScope::Kind::deleted;
    m_index.readKept();
    // Rows already shown stay until the answer arrives, so the cache fills in only for an empty
    // list. Under a search an empty list may be the true result, so it is left empty.
    if (m_notes.empty() && search.isEmpty()) {
        if (auto cached = cachedList(key)) {
            m_canLoadMore = !pagesEnd && NoteListRules::pageMayContinue(*cached);
            m_notes = std::move(*cached);
        }
    }
    Q_EMIT listChanged();

    NotesListQuery query;
    if (!search.isEmpty())
        query.query = search;
    query.archived = scope.kind == NoteScope::Kind::archived;
    query.deleted = scope.kind == NoteScope::Kind::deleted;
    if (const auto category = place().category)
        query.categoryID = category->id;
    query.uncategorized = scope.kind == NoteScope::Kind::untagged;
    // The smart list and the filter aren't sent with the query; they are applied to the rows
    // afterwards. A smart list therefore reads the same page as all notes and can serve the index
    // too.
    const bool readsAllNotes = !query.query && !query.archived && !query.deleted && !query.categoryID && !query.uncategorized;
    const std::optional<QString> account = accountScope();

    std::optional<std::vector<NoteOut>> page;
    std::exception_ptr error;
    try {
        page = co_await m_backend.listNotes(std::move(query));
    } catch (...) {
        // Held back until the staleness test, so the failure of an outdated read is dropped as
        // quietly as its rows would be.
        error = std::current_exception();
    }
    // The page may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return allNotesPage;
    // The account is compared with the one from before the wait, so one account's notes don't
    // reach the index of another.
    if (page && readsAllNotes && accountScope() == account)
        allNotesPage = *page;
    // A cancelled read counts as stale too: it changes no rows and shows no error.
    const bool stale = m_listReadID != readID || m_placeGeneration != placeGeneration || !(m_scope == scope)
        || m_searchText != search || (error && FriendlyError::isCancellation(error));
    if (!stale) {
        if (page) {
            if (pagesEnd || !search.isEmpty()) {
                m_canLoadMore = false;
                m_loadedBeyondFirstPage = false;
                setNotes(std::move(*page));
            } else {
                std::vector<NoteOut> merged = *page;
                // Rows from further pages are kept below the fresh ones. With a, b, c, d held and
                // x, a, b read, the list becomes x, a, b, c, d. A pinned row missing from the
                // fresh page is not carried over.
                if (m_loadedBeyondFirstPage) {
                    QSet<QString> ids;
                    for (const auto &n : merged)
                        ids.insert(n.id);
                    for (const auto &n : m_notes)
                        if (!n.pinned && !ids.contains(n.id))
                            merged.push_back(n);
                }
                m_canLoadMore = NoteListRules::pageMayContinue(*page);
                setNotes(std::move(merged));
            }
            m_loadError.reset();
        } else if (FriendlyError::isConnectivityFailure(error) && search.isEmpty() && m_notes.empty()
                   && offlineList(scope, key)) {
            // With no connection and an empty list, cached rows stand in and no error is recorded.
            // With rows already held, the branch after this one leaves them as they are.
            setNotes(*offlineList(scope, key));
        } else if (FriendlyError::isConnectivityFailure(error) && !m_notes.empty()) {
        } else {
            // Reached by failures other than a lost connection, and by a lost connection when no
            // rows are held and either a search is on or the cache has nothing to offer.
            const QString message = FriendlyError::message(error);
            qCCritical(Log::app()).noquote() << "Notes list load failed:" << message;
            m_loadError = message;
        }
        keepSelectionListed();
    }
    // Stands outside the staleness test, because a cancelled read that is still the newest has to
    // end the loading state as well.
    if (m_listReadID == readID) {
        m_listLoading = false;
        Q_EMIT listChanged();
    }
    co_return allNotesPage;
}

QCoro::Task<> NotesPageModel::reloadNotes()
{
    QPointer<NotesPageModel> self(this);
    // While all notes show, the list's page is the index's first page: read once.
    std::optional<std::vector<NoteOut>> first = co_await readListPage();
    if (self)
        co_await self->m_index.refresh(std::move(first));
}

QCoro::Task<> NotesPageModel::loadMore()
{
    // The archive, the trash and a search have no further pages.
    const bool pagesEnd = m_scope.kind == NoteScope::Kind::archived || m_scope.kind == NoteScope::Kind::deleted;
    // One page at a time: a second call during a request would ask again with the same cursor.
    if (pagesEnd || !m_searchText.isEmpty() || m_loadingMore)
        co_return;
    // The cursor is the oldest unpinned note held, whatever order the rows came in.
    const NoteOut *oldest = nullptr;
    // Rows with equal updatedAtRaw are told apart by id: of a and b at the same time, a counts as
    // the older and becomes the cursor.
    for (const auto &n : m_notes)
        if (!n.pinned && (!oldest || n.updatedAtRaw < oldest->updatedAtRaw
                          || (n.updatedAtRaw == oldest->updatedAtRaw && n.id < oldest->id)))
            oldest = &n;
    // With no rows, or only pinned ones, there is nothing to continue from.
    if (!oldest)
        co_return;
    // The values are copied out now because oldest points into m_notes, whose rows may be replaced
    // once listeners run or the wait begins.
    const ServerClient::NoteCursor cursor{oldest->updatedAtRaw, oldest->id};
    QPointer<NotesPageModel> self(this);
    const Uuid placeGeneration = m_placeGeneration;
    // The current read id is noted, not replaced. A full read begun later makes this page stale,
    // while this request doesn't disturb a full read already under way.
    const Uuid readID = m_listReadID;
    const NoteScope scope = m_scope;
    const QString search = m_searchText;
    m_loadingMore = true;
    Q_EMIT listChanged();
    NotesListQuery query;
    query.before = cursor;
    if (const auto category = place().category)
        query.categoryID = category->id;
    query.uncategorized = m_scope.kind == NoteScope::Kind::untagged;
    try {
        std::vector<NoteOut> page = co_await m_backend.listNotes(std::move(query));
        if (!self)
            co_return;
        // A full read, another place or a search begun meanwhile makes the page stale.
        if (m_listReadID == readID && m_placeGeneration == placeGeneration && m_scope == scope && m_searchText == search) {
            QSet<QString> ids;
            for (const auto &n : m_notes)
                ids.insert(n.id);
            // Every row of the answer counts, repeated and pinned ones too.
            m_canLoadMore = page.size() >= std::size_t(NoteListRules::kPageSize);
            std::vector<NoteOut> merged = m_notes.get();
            for (auto &n : page)
                if (!ids.contains(n.id))
                    merged.push_back(std::move(n));
            // From here on a read of the first page keeps the older rows instead of cutting the
            // list back to one page.
            m_loadedBeyondFirstPage = true;
            m_notes = std::move(merged);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // A failure leaves the rows and m_canLoadMore as they were, so another call can try again
        // from there.
        if (!FriendlyError::isCancellation(e))
            qCWarning(Log::app()).noquote() << "Notes page load failed:" << FriendlyError::message(e);
    }
    // Presenting another place has already reset the flag for that place.
    if (m_placeGeneration != placeGeneration || !(m_scope == scope))
        co_return;
    // A search or a full read begun meanwhile drops the page but doesn't reset the flag, so it is
    // cleared here in those cases too.
    m_loadingMore = false;
    Q_EMIT listChanged();
}

void NotesPageModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    // Set before loadNotes, which copies it at its start. Answers to earlier texts then no longer
    // match and are dropped, so quick typing can't bring old results back.
    m_searchText = text;
    if (!text.isEmpty())
        ++m_searchGeneration;
    loadNotes();
}

NotesPageCategories::Host NotesPageModel::categoriesHost()
{
    NotesPageCategories::Host host;
    // References to members are handed out so the helper sees the value of the moment; one
    // shouldn't be kept across a call or a wait that may change the member.
    host.scope = [this]() -> const NoteScope & { return m_scope; };
    host.showPlace = [this](const NoteScope &scope) { showPlace(scope, SmartScope::all); };
    host.selection = [this]() -> const std::optional<QString> & { return m_selection; };
    host.currentNote = [this]() -> const std::optional<NoteOut> & { return m_currentNote; };
    host.findNote = [this](const QString &id) -> const NoteOut * { return findNote(id); };
    host.isNoteLocked = [this](const QString &id) { return m_locks.isNoteLocked(id); };
    host.showNotice = [this](DetailNotice notice) { m_notices.setNotice(std::move(notice)); };
    host.dropNotice = [this](const QString &message) { m_notices.dropNotice(message); };
    host.reload = [this] { reloadAfterCategoryChange(); };
    return host;
}

NotesSelectionActions::Host NotesPageModel::selectionHost()
{
    NotesSelectionActions::Host host;
    host.listed = [this] { return listedNotes(); };
    host.scope = [this]() -> const NoteScope & { return m_scope; };
    host.categories = [this] { return m_categories.categories(); };
    host.holdsAnyCategory = [this] { return m_categories.holdsAnyCategory(); };
    host.categorize = [this](const std::vector<NoteOut> &notes, const NoteCategoryOut &category) {
        m_categories.categorizeNotes(notes, category);
    };
    host.moveToTrash = [this](const QStringList &ids) { m_trash.moveToTrash(ids); };
    host.selection = [this]() -> const std::optional<QString> & { return m_selection; };
    host.closeNote = [this] { setSelection(std::nullopt); };
    // Answers only for the note that is open and whose body has been read; for other ids the
    // helper has pendingBody and cachedNote to ask.
    host.openBody = [this](const QString &id) -> std::optional<QString> {
        if (m_selection == id && m_body)
            return m_body;
        return std::nullopt;
    };
    host.pendingBody = [this](const QString &id) { return pendingBody(id); };
    host.cachedNote = [this](const QString &id) { return cachedNote(id); };
    host.commitBody = [this](const QString &markdown, const QString &noteID) { commitBody(markdown, noteID); };
    host.dropFromIndex = [this](const QString &noteID) { m_index.drop({noteID}); };
    host.reload = [this] { return reloadNotes(); };
    // A cancelled request is no failure worth a notice, so it is dropped before it reaches
    // m_notices.
    host.reportError = [this](const QString &prefix, const std::exception_ptr &error) {
        if (!FriendlyError::isCancellation(error))
            m_notices.reportNoteError(prefix, error);
    };
    host.outboxGeneration = [this] { return outboxGeneration(); };
    host.changed = [this] { Q_EMIT detailChanged(); };
    return host;
}

NoteCommands::Host NotesPageModel::commandsHost()
{
    NoteCommands::Host host;
    host.scope = [this]() -> const NoteScope & { return m_scope; };
    host.selection = [this]() -> const std::optional<QString> & { return m_selection; };
    host.currentNote = [this]() -> const std::optional<NoteOut> & { return m_currentNote; };
    // Hands out a copy, which a command can keep while the rows are replaced. It searches for
    // itself because findNote opens the rows for editing.
    host.loadedNote = [this](const QString &id) -> std::optional<NoteOut> {
        const auto found = std::find_if(m_notes.begin(), m_notes.end(), [&](const NoteOut &n) { return n.id == id; });
        return found == m_notes.end() ? std::nullopt : std::optional<NoteOut>(*found);
    };
    host.closeNote = [this] { setSelection(std::nullopt); };
    // Clears the selection without going through setSelection, so nothing that function does on
    // leaving a note runs here, and both signals have to be sent by hand.
    host.letGo = [this] {
        m_selection.reset();
        Q_EMIT selectionChanged();
        Q_EMIT detailChanged();
    };
    // The open note is a separate copy of its row, so the lock has to be set on both, or the list
    // and the open note would disagree until the next read.
    host.lockedHere = [this](const QString &id) {
        if (NoteOut *entry = findNote(id))
            entry->locked = true;
        if (m_selection == id && m_currentNote)
            m_currentNote->locked = true;
        Q_EMIT detailChanged();
    };
    host.dropFromIndex = [this](const QString &id) { m_index.drop({id}); };
    host.moveToTrash = [this](const QStringList &ids) { m_trash.moveToTrash(ids); };
    host.duplicateNote = [this](QString body, std::vector<QString> tags) { return duplicateNote(std::move(body), std::move(tags)); };
    host.loadNotes = [this] { return loadNotes(); };
    host.reloadNotes = [this] { return reloadNotes(); };
    host.loadSelectedNote = [this]() -> QCoro::Task<> { co_await loadSelectedNote(); };
    host.showNotice = [this](DetailNotice notice) { m_notices.setNotice(std::move(notice)); };
    host.reportError = [this](const QString &prefix, const std::exception_ptr &error) {
        if (!FriendlyError::isCancellation(error))
            m_notices.reportNoteError(prefix, error);
    };
    return host;
}

NotesTrash::Host NotesPageModel::trashHost()
{
    NotesTrash::Host host;
    host.scope = [this]() -> const NoteScope & { return m_scope; };
    host.selection = [this]() -> const std::optional<QString> & { return m_selection; };
    host.closeNote = [this] { setSelection(std::nullopt); };
    host.dropFromIndex = [this](const QString &id) { m_index.drop({id}); };
    host.resetListSelection = [this] { m_selectionActions.resetListSelection(); };
    host.loadNotes = [this] { return loadNotes(); };
    host.reloadNotes = [this] { return reloadNotes(); };
    // Failures of the trash use the same error field as a failed list read, so the next successful
    // read clears them.
    host.loadFailed = [this](const QString &message) {
        m_loadError = message;
        Q_EMIT listChanged();
    };
    host.hiddenChanged = [this](QSet<QString> ids) { setHiddenIDs(std::move(ids)); };
    host.changed = [this] { Q_EMIT listChanged(); };
    host.generationReset = [this] { Q_EMIT outboxGenerationReset(); };
    return host;
}

NotesEditingOrder::Host NotesPageModel::editingOrderHost()
{
    NotesEditingOrder::Host host;
    host.selection = [this]() -> const std::optional<QString> & { return m_selection; };
    // Sorts the loaded, unhidden rows by the chosen sort alone, leaving filter and pins aside.
    // listedNotes wouldn't do here, since place() carries the editing order already held and would
    // feed it into the new one.
    host.sortedIDs = [this] {
        std::vector<NoteOut> visible;
        for (const auto &n : m_notes)
            if (!m_hidden.contains(n.id))
                visible.push_back(n);
        std::vector<QString> ids;
        for (const auto &n : NoteListRules::sorted(std::move(visible), place().sort))
            ids.push_back(n.id);
        return ids;
    };
    host.changed = [this] { Q_EMIT listChanged(); };
    return host;
}

NotesAllNotesIndex::Host NotesPageModel::indexHost()
{
    NotesAllNotesIndex::Host host;
    host.scope = [this]() -> const NoteScope & { return m_scope; };
    host.loaded = [this]() -> const std::vector<NoteOut> & { return m_notes; };
    host.hidden = [this]() -> const QSet<QString> & { return m_hidden; };
    host.todayRule = [this] { return todayRule(); };
    host.canLoadMore = [this] { return m_canLoadMore; };
    host.accountScope = [this] { return accountScope(); };
    host.cachedAll = [this] { return cachedList(QStringLiteral("all")); };
    host.changed = [this] { Q_EMIT listChanged(); };
    return host;
}

NoteNotices::Host NotesPageModel::noticesHost()
{
    NoteNotices::Host host;
    host.selection = [this]() -> const std::optional<QString> & { return m_selection; };
    host.openNote = [this](const QString &id) { setSelection(id); };
    host.loadNotes = [this] { loadNotes(); };
    // The revision goes up before the note is read again, and does so even if the body comes back
    // the same.
    host.reopen = [this] {
        ++m_bodyRevision;
        loadSelectedNote();
    };
    host.changed = [this] { Q_EMIT detailChanged(); };
    return host;
}

NoteLocks::Host NotesPageModel::locksHost()
{
    NoteLocks::Host host;
    // The open note is offered beside the loaded rows because it may not be among them, for
    // instance after a search has replaced the list.
    host.currentNote = [this]() -> const std::optional<NoteOut> & { return m_currentNote; };
    host.loaded = [this]() -> const std::vector<NoteOut> & { return m_notes; };
    return host;
}

NotesListFilter::Host NotesPageModel::filterHost()
{
    NotesListFilter::Host host;
    host.scope = [this]() -> const NoteScope & { return m_scope; };
    host.smart = [this] { return m_smart; };
    host.categories = [this] { return m_categories.categories(); };
    // A filter change reads nothing from the service; the rows already held are judged anew, and
    // the selection is moved if its note dropped out.
    host.changed = [this] {
        keepSelectionListed();
        Q_EMIT listChanged();
    };
    return host;
}

NotesListSettings::Host NotesPageModel::settingsHost()
{
    NotesListSettings::Host host;
    host.sortChanged = [this] {
        // A sort chosen while a note is edited shows at once, and is what the edit then holds.
        m_editingOrder.retake();
    };
    host.changed = [this] { Q_EMIT listChanged(); };
    return host;
}

void NotesPageModel::revealNewNote(const QString &id)
{
    // Set before the selection changes, so whoever reacts to that change already finds the note to
    // focus.
    m_autofocusNoteID = id;
    revealNote(id);
}

void NotesPageModel::revealNote(const std::optional<QString> &id)
{
    // Remembered because the note may not be loaded yet; keepSelectionListed tries again after
    // later reads until the note is found or the selection moves on.
    m_revealedNote = id;
    setSelection(id);
    followRevealedNote();
}

// Returns true only when it has switched to all notes to bring the revealed note into view. False
// covers the rest: nothing to reveal, a selection that has moved on, a note not read yet, or one
// that is listed where it is.
bool NotesPageModel::followRevealedNote()
{
    if (!m_revealedNote || m_selection != m_revealedNote) {
        m_revealedNote.reset();
        return false;
    }
    std::optional<NoteOut> note;
    if (const NoteOut *listed = findNote(*m_revealedNote))
        note = *listed;
    else if (m_currentNote && m_currentNote->id == *m_revealedNote)
        note = m_currentNote;
    // Not read yet: looked at again once it is.
    if (!note)
        return false;
    // Cleared before showPlace is called, since showPlace runs keepSelectionListed, which comes
    // back into this function and must find nothing left to reveal.
    m_revealedNote.reset();
    // The archive and the trash list only what the service keeps there, so a note that is
    // neither archived nor deleted never shows in them.
    const bool archiveOrTrash = m_scope.kind == NoteScope::Kind::archived || m_scope.kind == NoteScope::Kind::deleted;
    // Passing the list rules isn't enough in the archive or the trash: a newly made note revealed
    // while the trash shows still leads to all notes.
    if (NoteListRules::isListed(place(), *note) && !(archiveOrTrash && !note->archived && !note->deleted))
        return false;
    showPlace(NoteScope{NoteScope::Kind::active, {}}, SmartScope::all);
    return true;
}

void NotesPageModel::keepSelectionListed()
{
    // When the reveal has switched places, showPlace has already settled the selection, so there
    // is nothing left to do.
    if (!m_selection || followRevealedNote())
        return;
    std::optional<NoteOut> selected;
    for (const auto &n : m_notes)
        if (n.id == *m_selection) {
            selected = n;
            break;
        }
    if (!selected && m_currentNote && m_currentNote->id == *m_selection)
        selected = m_currentNote;
    // A selected note that isn't known yet is left alone, because whether it belongs here can't be
    // judged before it is read.
    if (!selected || NoteListRules::isListed(place(), *selected))
        return;
    const auto listed = listedNotes();
    // The first listed row takes over: with A, B and C shown and B selected, a filter that drops B
    // opens A. With no rows left the note is closed.
    setSelection(listed.empty() ? std::nullopt : std::optional<QString>(listed.front().id));
}

NoteOut *NotesPageModel::findNote(const QString &id)
{
    // The pointer returned holds only until m_notes changes again, so it must not be kept across a
    // wait or a call that may replace the rows.
    const auto found = std::find_if(m_notes.begin(), m_notes.end(), [&](const NoteOut &n) { return n.id == id; });
    if (found == m_notes.end())
        return nullptr;
    // The caller may change the row.
    return &m_notes.edit()[std::size_t(found - m_notes.begin())];
}

void NotesPageModel::insertAtTop(const NoteOut &note)
{
    auto &notes = m_notes.edit();
    // An earlier row with the same id goes first, so the note moves instead of showing twice: b
    // inserted into a, b, c gives b, a, c. The argument must not refer to a row of m_notes, since
    // erasing shifts them. Where the note finally shows is still up to the list rules.
    notes.erase(std::remove_if(notes.begin(), notes.end(), [&](const NoteOut &n) { return n.id == note.id; }), notes.end());
    notes.insert(notes.begin(), note);
    Q_EMIT listChanged();
}

} // namespace ostrel

#include "moc_NotesPageModel.cpp"
