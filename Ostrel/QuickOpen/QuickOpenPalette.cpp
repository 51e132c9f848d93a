#include "Ostrel/QuickOpen/QuickOpenPalette.h"

#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/ReleaseOffThread.h"
#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Navigation/QuickOpenMatch.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace ostrel {

namespace {

// A sync writes the three lists one after another: one build after the last of them.
constexpr int kCorpusFeedPauseMilliseconds = 400;

template <typename T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

template <typename T>
std::vector<T> orEmpty(std::optional<std::vector<T>> list)
{
    return list ? std::move(*list) : std::vector<T>{};
}

// The local corpus of one pass: the records' items, then the events' (the meeting records decide
// which stand behind a meeting).
std::vector<QuickOpenItem> passItems(const QuickOpenPalette::Lists &lists, const std::vector<calendar::TaskCalendarEvent> *events,
                                     Date now)
{
    auto records = QuickOpenItems::localItems(lists.notes, lists.meetings, lists.tasks);
    if (events) {
        const auto calendar = QuickOpenItems::calendarItems(*events, lists.meetings, {}, now);
        records.insert(records.end(), calendar.begin(), calendar.end());
    }
    return QuickOpenItems::merge(std::move(records));
}

} // namespace

QuickOpenPalette::QuickOpenPalette(Ports ports, UserDefaults &recentDefaults, QObject *parent)
    : QObject(parent), m_ports(std::move(ports)), m_recentDefaults(recentDefaults)
{
    connect(&m_projection, &QuickOpenProjection::sectionsChanged, this, [this] {
        // A selection whose row is gone is cleared.
        if (const auto &selected = m_projection.selectedID()) {
            const auto &rows = m_projection.rows();
            if (std::none_of(rows.begin(), rows.end(), [&](const auto &row) { return row.item.id == *selected; }))
                m_projection.setSelectedID(std::nullopt);
        }
        Q_EMIT stateChanged();
    });
    connect(&m_projection, &QuickOpenProjection::selectionChanged, this, &QuickOpenPalette::stateChanged);
    m_corpusFeed.setSingleShot(true);
    m_corpusFeed.setInterval(kCorpusFeedPauseMilliseconds);
    connect(&m_corpusFeed, &QTimer::timeout, this, &QuickOpenPalette::prepareCorpus);
}

bool QuickOpenPalette::ownerCurrent(const std::optional<QString> &owner) const
{
    return m_ports.scope() == owner;
}

const std::vector<QuickOpenProjection::Row> &QuickOpenPalette::visibleRows() const
{
    static const std::vector<QuickOpenProjection::Row> none;
    if (m_session.awaitsLocalCalendar(m_localCalendarLoaded, m_typeFilter))
        return none;
    return m_projection.rows();
}

std::optional<QuickOpenItem> QuickOpenPalette::selectedItem() const
{
    if (m_session.awaitsLocalCalendar(m_localCalendarLoaded, m_typeFilter))
        return std::nullopt;
    if (auto row = m_projection.selectedRow())
        return row->item;
    return std::nullopt;
}

void QuickOpenPalette::setPresented(bool presented)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    if (presented) {
        prepareForOpen();
        openItems();
        startSearch();
    } else {
        ++m_searchGeneration;
        m_searching = false;
        resumeCorpusFeed();
    }
    Q_EMIT presentedChanged(presented);
    Q_EMIT stateChanged();
}

void QuickOpenPalette::setPreferredType(QuickOpenScope type)
{
    m_preferredType = type;
    // Closed, the next opening partitions for it: each section switch would otherwise copy the
    // whole corpus here.
    if (!m_presented || m_projection.preferredType == type)
        return;
    m_projection.preferredType = type;
    m_projection.setSelectedID(std::nullopt);
    m_projection.partitionLocalCorpus();
    m_projection.rebuildRows();
}

void QuickOpenPalette::setQuery(const QString &query)
{
    if (query == m_session.query())
        return;
    m_session.setQuery(query);
    queryDidChange();
}

void QuickOpenPalette::prepareForOpen()
{
    const auto scope = m_ports.scope();
    m_session.setRecentReferences(QuickOpenRecents(m_recentDefaults).references(scope));
    if (!m_recentResolved.empty()) {
        m_recentResolved.clear();
        ++m_inputsRevision;
    }
    if (m_projection.owner() != scope) {
        m_projection.reset(scope);
        ++m_inputsRevision;
    }
    m_projection.query = m_session.query();
    m_projection.references = m_session.recentReferences();
    m_projection.updatesAvailable = m_ports.updatesAvailable && m_ports.updatesAvailable();
    m_projection.typeFilter = m_typeFilter;
    m_projection.preferredType = m_preferredType;
    m_projection.partitionLocalCorpus();
    m_projection.rebuildRows();
    m_projection.setSelectedID(std::nullopt);
}

void QuickOpenPalette::syncProjectionInputs()
{
    handOverInputs();
    Q_EMIT stateChanged();
}

bool QuickOpenPalette::handOverInputs()
{
    const auto scope = m_ports.scope();
    // Nothing changed since the last hand-over to this owner: the projection would only compare
    // the whole corpus with itself (every opening asks twice).
    if (m_synced && m_synced->revision == m_inputsRevision && m_synced->owner == scope && m_projection.owner() == scope)
        return false;
    bool rebuilt = false;
    if (m_serverHits.empty() && !m_projection.remoteCorpus().empty() && m_noHits && m_noHits->owner == scope
        && m_projection.owner() == scope && m_noHits->itemsRevision == m_itemsRevision
        && m_noHits->corpora->resolvedInputs == m_recentResolved)
        rebuilt = m_projection.adopt(scope, m_noHits->corpora);
    else {
        rebuilt = m_projection.update(scope, *m_items, m_serverHits, m_recentResolved);
        if (rebuilt) {
            ++m_corporaMergedHere;
            if (m_serverHits.empty())
                m_noHits = NoHits{scope, m_itemsRevision, m_projection.sharedCorpora()};
        }
    }
    m_synced = Synced{m_inputsRevision, scope};
    return rebuilt;
}

void QuickOpenPalette::queryDidChange()
{
    m_projection.setSelectedID(std::nullopt);
    if (!m_serverHits.empty()) {
        m_serverHits.clear();
        ++m_inputsRevision;
    }
    const bool queryMoved = m_projection.query != m_session.query();
    m_projection.query = m_session.query();
    // The corpora without the old hits go in first, so the letter's rows are ranked once, over
    // them, and not first over the corpora that still held the hits.
    if (!handOverInputs() && queryMoved)
        m_projection.rebuildRows();
    Q_EMIT stateChanged();
    if (m_presented)
        startSearch();
}

void QuickOpenPalette::corpusSourcesChanged()
{
    m_corpusFeed.start();
}

void QuickOpenPalette::resumeCorpusFeed()
{
    if (m_corpusWanted && !m_presented && !m_warming && !m_refreshRunning)
        m_corpusFeed.start();
}

void QuickOpenPalette::prepareCorpus()
{
    if (!m_ports.cachedListsOffThread)
        return;
    // A refresh still running after a close finishes on its own; the build follows it.
    if (m_presented || m_warming || m_refreshRunning) {
        m_corpusWanted = true;
        return;
    }
    m_corpusWanted = false;
    m_corpusFeed.stop();
    const auto owner = m_ports.scope();
    const QString stamp = m_ports.cacheStamp ? m_ports.cacheStamp() : QString();
    if (m_corpus && m_corpus->owner == owner && !stamp.isEmpty() && stamp == m_corpus->stamp && m_localCalendarLoaded)
        return;
    m_warming = true;
    m_loadGeneration = QUuid::createUuid();
    warmCorpus(owner, m_loadGeneration, stamp);
}

QCoro::Task<> QuickOpenPalette::warmCorpus(std::optional<QString> owner, QUuid generation, QString stamp)
{
    QPointer<QuickOpenPalette> self(this);
    const auto current = [&] { return self && ownerCurrent(owner) && m_loadGeneration == generation; };
    // Dropped by a newer load or reset (which cleared the flag), or by another account: an
    // opening that waited for this build then loads as it would have.
    const auto dropped = [&] {
        if (self && m_loadGeneration == generation) {
            m_warming = false;
            if (m_presented)
                loadItems();
            else
                resumeCorpusFeed();
        }
    };
    Lists read;
    try {
        read = co_await m_ports.cachedListsOffThread();
    } catch (const std::exception &) {
        // An unreadable cache is an empty one.
    }
    if (!current()) {
        dropped();
        co_return;
    }
    std::vector<calendar::TaskCalendarEvent> gathered;
    if (m_ports.calendarEvents)
        gathered = orEmpty(co_await attempt(m_ports.calendarEvents()));
    if (!current()) {
        dropped();
        co_return;
    }
    const auto lists = std::make_shared<const Lists>(std::move(read));
    const PassBuild work = passBuild(lists, std::make_shared<const Events>(std::move(gathered)));
    Pass pass = co_await built(work);
    if (!current()) {
        dropped();
        co_return;
    }
    m_warming = false;
    // The projection is the account's before the corpora go in, as the opening would make it;
    // else that opening resets it and builds them again on the window's thread.
    if (m_projection.owner() != owner) {
        m_projection.reset(owner);
        ++m_inputsRevision;
    }
    showPass(std::move(pass), work);
    m_corpus = Corpus{owner, stamp, keptLists(lists), work.events};
    // An opening waited for this build: it goes on from the corpus now standing.
    if (m_presented)
        openItems();
    else
        resumeCorpusFeed();
}

void QuickOpenPalette::openItems()
{
    const auto owner = m_ports.scope();
    if (m_warming) {
        // The corpus is being built off the window's thread; its end goes on with this opening.
        m_searchOwner = owner;
        syncProjectionInputs();
        return;
    }
    const QString stamp = m_ports.cacheStamp ? m_ports.cacheStamp() : QString();
    if (!m_corpus || m_corpus->owner != owner || stamp.isEmpty() || stamp != m_corpus->stamp || !m_localCalendarLoaded) {
        loadItems();
        return;
    }
    // Nothing the corpus was built from changed: it shows as it is, without reading or building.
    m_searchOwner = owner;
    syncProjectionInputs();
    // Every opening asks the service for fresh lists, also while an earlier opening's refresh still
    // waits (its answer is then dropped); the built corpus shows meanwhile.
    m_loadGeneration = QUuid::createUuid();
    refreshItems(owner, m_loadGeneration, m_corpus->lists);
}

void QuickOpenPalette::loadItems()
{
    const auto owner = m_ports.scope();
    m_searchOwner = owner;
    m_localCalendarLoaded = false;
    m_loadGeneration = QUuid::createUuid();
    m_refreshRunning = false;
    m_warming = false;
    const QString stamp = m_ports.cacheStamp ? m_ports.cacheStamp() : QString();
    if (m_ports.cachedListsOffThread) {
        loadCachedListsOffThread(owner, m_loadGeneration, stamp);
        return;
    }
    auto lists = std::make_shared<Lists>();
    lists->notes = m_ports.cachedNotes ? m_ports.cachedNotes() : std::vector<NoteOut>{};
    lists->meetings = m_ports.cachedMeetings ? m_ports.cachedMeetings() : std::vector<MeetingOut>{};
    lists->tasks = m_ports.cachedTasks ? m_ports.cachedTasks() : std::vector<TaskOut>{};
    m_items = std::make_shared<const std::vector<QuickOpenItem>>(passItems(*lists, nullptr, Date::now()));
    ++m_itemsRevision;
    ++m_inputsRevision;
    syncProjectionInputs();
    startRefresh(std::move(lists), stamp);
}

QCoro::Task<> QuickOpenPalette::loadCachedListsOffThread(std::optional<QString> owner, QUuid generation, QString stamp)
{
    QPointer<QuickOpenPalette> self(this);
    const auto current = [&] { return self && ownerCurrent(owner) && m_loadGeneration == generation; };
    Lists read;
    try {
        read = co_await m_ports.cachedListsOffThread();
    } catch (const std::exception &) {
        // An unreadable cache is an empty one; the service's lists follow.
    }
    if (!current())
        co_return;
    const PassBuild work = passBuild(std::make_shared<const Lists>(std::move(read)), nullptr);
    Pass pass = co_await built(work);
    if (!current())
        co_return;
    showPass(std::move(pass), work);
    startRefresh(work.lists, stamp);
}

QuickOpenPalette::PassBuild QuickOpenPalette::passBuild(std::shared_ptr<const Lists> lists, std::shared_ptr<const Events> events) const
{
    // Off the window's thread, the corpora without the hits cost the window nothing; built here they
    // would double the pass for a letter that may never come.
    const bool withoutHits = bool(m_ports.cachedListsOffThread) && !m_serverHits.empty();
    return PassBuild{std::move(lists), std::move(events), m_serverHits, m_recentResolved, Date::now(), withoutHits};
}

QuickOpenPalette::Pass QuickOpenPalette::PassBuild::operator()() const
{
    Pass out;
    out.items = std::make_shared<const std::vector<QuickOpenItem>>(passItems(*lists, events.get(), now));
    out.corpora = QuickOpenProjection::corpora(out.items, remote, resolved);
    if (alsoWithoutHits)
        out.withoutHits = QuickOpenProjection::corpora(out.items, {}, resolved);
    return out;
}

namespace {

// A build that ended before it was awaited resumes at once, inside the call that asked for it;
// what it built goes in from the event loop either way, after what the caller shows at once.
QCoro::Task<> landLater()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

QCoro::Task<QuickOpenPalette::Pass> QuickOpenPalette::built(const PassBuild &work) const
{
    // Thousands of items, each with its dates formatted, and the corpora over them: built off the
    // window's thread where the program decodes its cached lists there.
    if (!m_ports.cachedListsOffThread)
        co_return work();
    Pass pass = co_await offThread(work);
    co_await landLater();
    co_return std::move(pass);
}

void QuickOpenPalette::showPass(Pass pass, const PassBuild &work)
{
    m_items = std::move(pass.items);
    ++m_itemsRevision;
    ++m_inputsRevision;
    m_localCalendarLoaded = m_localCalendarLoaded || work.events;
    const auto scope = m_ports.scope();
    if (m_serverHits != work.remote || m_recentResolved != work.resolved || m_projection.owner() != scope) {
        // A search or a recent came in while it was built: the corpora are built again over what stands.
        syncProjectionInputs();
        return;
    }
    auto corpora = std::make_shared<const QuickOpenProjection::Corpora>(std::move(pass.corpora));
    if (work.remote.empty())
        m_noHits = NoHits{scope, m_itemsRevision, corpora};
    else if (pass.withoutHits)
        m_noHits = NoHits{scope, m_itemsRevision,
                          std::make_shared<const QuickOpenProjection::Corpora>(std::move(*pass.withoutHits))};
    m_projection.adopt(scope, std::move(corpora));
    m_synced = Synced{m_inputsRevision, scope};
    Q_EMIT stateChanged();
}

std::shared_ptr<const QuickOpenPalette::Lists> QuickOpenPalette::keptLists(std::shared_ptr<const Lists> lists) const
{
    // Decoded records of every note, meeting and task (bodies and details included) are far larger
    // than the items built from them; where they can be read again off the window's thread, the
    // rare refresh that needs them does so instead of the palette holding them for the program's life.
    return m_ports.cachedListsOffThread ? nullptr : std::move(lists);
}

void QuickOpenPalette::startRefresh(std::shared_ptr<const Lists> lists, const QString &stamp)
{
    const auto owner = m_ports.scope();
    m_corpus = Corpus{owner, stamp, keptLists(lists), nullptr};
    refreshItems(owner, m_loadGeneration, std::move(lists));
}

QCoro::Task<> QuickOpenPalette::refreshItems(std::optional<QString> owner, QUuid generation,
                                             std::shared_ptr<const Lists> cached)
{
    QPointer<QuickOpenPalette> self(this);
    const auto current = [&] { return self && ownerCurrent(owner) && m_loadGeneration == generation; };
    m_refreshing = generation;
    // Not kept since the corpus was built: read again, off the window's thread.
    const auto readCached = [&]() -> QCoro::Task<bool> {
        if (cached)
            co_return true;
        Lists read;
        try {
            read = co_await m_ports.cachedListsOffThread();
        } catch (const std::exception &) {
            // An unreadable cache is an empty one; the service's lists follow.
        }
        if (!current())
            co_return false;
        cached = std::make_shared<const Lists>(std::move(read));
        co_return true;
    };
    std::vector<calendar::TaskCalendarEvent> gathered;
    if (m_ports.calendarEvents)
        gathered = orEmpty(co_await attempt(m_ports.calendarEvents()));
    if (!current())
        co_return;
    // The events are gathered once; the meeting records decide which stand behind a meeting.
    auto events = std::make_shared<const Events>(std::move(gathered));
    // The items shown were built from the cached lists as they stand (the caller checked their
    // stamp), or from a later answer, with these same events: nothing to read or build again.
    if (m_corpus && m_corpus->owner == owner && m_corpus->events && *m_corpus->events == *events) {
        events = m_corpus->events;
    } else {
        const bool read = co_await readCached();
        if (!read)
            co_return;
        const PassBuild withCalendar = passBuild(cached, events);
        Pass pass = co_await built(withCalendar);
        if (!current())
            co_return;
        showPass(std::move(pass), withCalendar);
        if (m_corpus && m_corpus->owner == owner)
            m_corpus->events = events;
    }

    m_refreshRunning = true;
    auto freshNotes = attempt(m_ports.notes());
    auto freshMeetings = attempt(m_ports.meetings());
    auto freshTasks = attempt(m_ports.tasks());
    auto gotNotes = co_await std::move(freshNotes);
    auto gotMeetings = co_await std::move(freshMeetings);
    auto gotTasks = co_await std::move(freshTasks);
    if (!current())
        co_return;
    // Unreachable counts only when nothing answered and nothing local shows (judged on the items
    // shown when it answered).
    const bool nothingAnswered = !(gotNotes || gotMeetings || gotTasks);
    const bool nothingShown = m_items->empty();
    // A list the service did not give stays as cached.
    if (!(gotNotes && gotMeetings && gotTasks)) {
        const bool read = co_await readCached();
        if (!read)
            co_return;
    }
    auto lists = std::make_shared<Lists>();
    // Not "answer ? move(answer) : cached": with the cached list const, that conditional is a
    // const lvalue and copied every answered list on the window's thread.
    lists->notes = gotNotes ? std::move(*gotNotes) : std::vector<NoteOut>(cached->notes);
    lists->meetings = gotMeetings ? std::move(*gotMeetings) : std::vector<MeetingOut>(cached->meetings);
    lists->tasks = gotTasks ? std::move(*gotTasks) : std::vector<TaskOut>(cached->tasks);
    PassBuild refreshed = passBuild(std::move(lists), events);
    Pass pass = co_await built(refreshed);
    if (!current())
        co_return;
    // Loaded with the refreshed items, not before them.
    m_refreshRunning = false;
    m_refreshing.reset();
    resumeCorpusFeed();
    m_loaded = true;
    m_unavailable = nothingAnswered && nothingShown;
    showPass(std::move(pass), refreshed);
    // The generation is current, so the corpus is this load's.
    if (m_corpus && m_corpus->owner == owner) {
        m_corpus->lists = keptLists(refreshed.lists);
        m_corpus->events = events;
    }
    // The decoded records (every note's body, every task's detail) are let go on the pool: freed
    // here they held the window for milliseconds after each opening.
    releaseOffThread(std::move(refreshed.lists));
    releaseOffThread(std::move(cached));
    co_await resolveRecents(owner, generation);
}

void QuickOpenPalette::startSearch()
{
    const std::int64_t generation = ++m_searchGeneration;
    const auto owner = m_ports.scope();
    const QString query = QuickOpenMatch::trimmedQuery(m_session.query());
    // Characters as a person counts them: one accented letter or emoji is one.
    if (graphemeCount(query) < 2) {
        m_searching = false;
        if (!m_serverHits.empty()) {
            m_serverHits.clear();
            ++m_inputsRevision;
        }
        syncProjectionInputs();
        return;
    }
    m_searching = true;
    Q_EMIT stateChanged();
    runSearch(generation, owner, query);
}

QCoro::Task<> QuickOpenPalette::runSearch(std::int64_t generation, std::optional<QString> owner, QString query)
{
    QPointer<QuickOpenPalette> self(this);
    const auto current = [&] { return self && m_searchGeneration == generation && ownerCurrent(owner); };
    if (m_ports.sleep)
        co_await m_ports.sleep(kSearchDelayMilliseconds);
    if (!current())
        co_return;
    auto notesTask = attempt(m_ports.searchNotes(query));
    auto meetingsTask = attempt(m_ports.searchMeetings(query));
    auto tasksTask = attempt(m_ports.searchTasks(query));
    // Without a calendar search (no calendar service here) that request counts as failed.
    auto calendarTask = m_ports.searchCalendar ? attempt(m_ports.searchCalendar(leadingGraphemes(query, 200)))
                                               : []() -> QCoro::Task<std::optional<std::vector<QuickOpenItem>>> {
        co_return std::nullopt;
    }();
    auto notes = co_await std::move(notesTask);
    auto meetings = co_await std::move(meetingsTask);
    auto tasks = co_await std::move(tasksTask);
    auto calendar = co_await std::move(calendarTask);
    if (!current())
        co_return;
    const bool failed = !notes && !meetings && !tasks && !calendar;
    auto hits = QuickOpenItems::searchItems(orEmpty(std::move(notes)), orEmpty(std::move(meetings)), orEmpty(std::move(tasks)));
    const auto calendarHits = orEmpty(std::move(calendar));
    hits.insert(hits.end(), calendarHits.begin(), calendarHits.end());
    const bool adopted = co_await adoptHitsOffThread(generation, owner, hits);
    if (!current())
        co_return;
    m_searching = false;
    m_unavailable = failed;
    if (!adopted) {
        m_serverHits = std::move(hits);
        ++m_inputsRevision;
    }
    syncProjectionInputs();
}

QCoro::Task<bool> QuickOpenPalette::adoptHitsOffThread(std::int64_t generation, std::optional<QString> owner,
                                                       std::vector<QuickOpenItem> hits)
{
    // Only over corpora that stand for what is here now: then the build needs nothing of this thread.
    const bool standing = m_synced && m_synced->revision == m_inputsRevision && m_synced->owner == owner
                          && m_projection.owner() == owner;
    if (!m_ports.cachedListsOffThread || hits.empty() || !standing)
        co_return false;
    QPointer<QuickOpenPalette> self(this);
    const std::int64_t revision = m_inputsRevision;
    const auto base = m_projection.sharedCorpora();
    const auto build = [base, hits] {
        return std::make_shared<const QuickOpenProjection::Corpora>(
            QuickOpenProjection::corpora(base->inputs, hits, base->resolvedInputs));
    };
    auto corpora = co_await offThread(build);
    co_await landLater();
    // Items, recents or another answer moved meanwhile: the caller merges over what stands.
    if (!self || m_searchGeneration != generation || !ownerCurrent(owner) || m_inputsRevision != revision
        || m_projection.sharedCorpora() != base)
        co_return false;
    m_serverHits = std::move(hits);
    ++m_inputsRevision;
    m_projection.adopt(owner, std::move(corpora));
    m_synced = Synced{m_inputsRevision, owner};
    co_return true;
}

QCoro::Task<> QuickOpenPalette::resolveRecents(std::optional<QString> owner, QUuid generation)
{
    if (!owner)
        co_return;
    QPointer<QuickOpenPalette> self(this);
    const auto current = [&] {
        return self && m_ports.scope() && ownerCurrent(owner) && m_loadGeneration == generation && m_presented;
    };
    using Kind = QuickOpenRecents::Reference::Kind;
    std::vector<QuickOpenItem> resolved;
    std::map<std::int64_t, std::vector<TaskOut>> tasksByList;
    const bool updates = m_ports.updatesAvailable && m_ports.updatesAvailable();
    const auto references = m_session.recentReferences();
    for (const auto &reference : references) {
        if (!current())
            co_return;
        if (reference.kind == Kind::calendar || reference.kind == Kind::setting)
            continue;
        if (!QuickOpenRecents::resolve({reference}, *m_items, updates).empty())
            continue;
        if (reference.kind == Kind::note) {
            if (auto note = co_await attempt(m_ports.note(reference.id)); note && !note->archived && !note->deleted)
                resolved.push_back(QuickOpenItems::localItems({*note}, {}, {}).front());
        } else if (reference.kind == Kind::meeting) {
            if (auto meeting = co_await attempt(m_ports.meeting(reference.id)); meeting && !meeting->archived)
                resolved.push_back(QuickOpenItems::localItems({}, {*meeting}, {}).front());
        } else if (reference.kind == Kind::task) {
            if (!reference.listID)
                continue;
            auto list = tasksByList.find(*reference.listID);
            if (list == tasksByList.end()) {
                auto fetched = co_await attempt(m_ports.tasksOfList(*reference.listID));
                if (fetched)
                    list = tasksByList.emplace(*reference.listID, std::move(*fetched)).first;
            }
            if (list != tasksByList.end()) {
                const auto &tasks = list->second;
                const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == reference.id; });
                if (found != tasks.end())
                    resolved.push_back(QuickOpenItems::searchItems({}, {}, {*found}).front());
            }
        }
        if (!current())
            co_return;
        if (m_recentResolved != resolved) {
            m_recentResolved = resolved;
            ++m_inputsRevision;
        }
        syncProjectionInputs();
    }
}

void QuickOpenPalette::setTypeFilter(const QuickOpenTypeFilter &filter)
{
    m_typeFilter = filter;
    m_projection.setSelectedID(std::nullopt);
    if (m_projection.typeFilter != filter) {
        m_projection.typeFilter = filter;
        m_projection.setSelectedID(std::nullopt);
        m_projection.partitionLocalCorpus();
        m_projection.rebuildRows();
    }
    Q_EMIT stateChanged();
}

void QuickOpenPalette::stepSelection(int step)
{
    if (m_session.awaitsLocalCalendar(m_localCalendarLoaded, m_typeFilter))
        return;
    m_projection.moveSelection(step);
}

void QuickOpenPalette::recordChoice(const QuickOpenItem &item)
{
    QuickOpenRecents(m_recentDefaults).record(item, m_ports.scope());
}

std::optional<QuickOpenItem> QuickOpenPalette::chooseRow(const QuickOpenItem &item)
{
    m_projection.setSelectedID(item.id);
    return chooseSelected();
}

std::optional<QuickOpenItem> QuickOpenPalette::chooseSelected()
{
    const auto item = selectedItem();
    if (!item)
        return std::nullopt;
    // Items loaded for another account are never handed back.
    if (!item->isSetting() && (!m_searchOwner || m_searchOwner != m_ports.scope())) {
        setPresented(false);
        return std::nullopt;
    }
    if (const auto *calendarKind = std::get_if<QuickOpenItem::Calendar>(&item->kind)) {
        const auto &event = calendarKind->event();
        if (event.macCalendarID) {
            const auto watched = m_ports.watchedCalendarIDs ? m_ports.watchedCalendarIDs() : std::set<QString>{};
            if (!watched.count(*event.macCalendarID))
                return std::nullopt;
        } else if (event.id.startsWith(QLatin1String("mac:"))) {
            return std::nullopt;
        }
    }
    recordChoice(*item);
    setPresented(false);
    resetSearch();
    Q_EMIT chosen(*item);
    return item;
}

void QuickOpenPalette::resetSearch()
{
    m_session.setQuery(QString());
    m_typeFilter = QuickOpenTypeFilter::allTypes();
    if (m_projection.typeFilter != m_typeFilter) {
        m_projection.typeFilter = m_typeFilter;
        m_projection.setSelectedID(std::nullopt);
        m_projection.partitionLocalCorpus();
        m_projection.rebuildRows();
    }
    queryDidChange();
}

void QuickOpenPalette::activateSettingRow(const QuickOpenItem &item)
{
    m_projection.setSelectedID(item.id);
    recordChoice(item);
}

void QuickOpenPalette::toggleSelectedSetting()
{
    const auto item = selectedItem();
    if (!item || !item->isSetting() || !m_ports.settingValue || !m_ports.setSettingValue)
        return;
    const SettingsDestination destination = std::get<QuickOpenItem::Setting>(item->kind).destination;
    if (destination != SettingsDestination::callDetection && destination != SettingsDestination::meetingReminders)
        return;
    const bool value = m_ports.settingValue(destination);
    m_projection.setSelectedID(item->id);
    m_ports.setSettingValue(destination, !value);
    recordChoice(*item);
    Q_EMIT stateChanged();
}

void QuickOpenPalette::flipSettingRow(const QuickOpenItem &item)
{
    if (!item.isSetting() || !m_ports.settingValue || !m_ports.setSettingValue)
        return;
    const SettingsDestination destination = std::get<QuickOpenItem::Setting>(item.kind).destination;
    if (destination != SettingsDestination::callDetection && destination != SettingsDestination::meetingReminders)
        return;
    m_ports.setSettingValue(destination, !m_ports.settingValue(destination));
    activateSettingRow(item);
    Q_EMIT stateChanged();
}

void QuickOpenPalette::clearRecents()
{
    QuickOpenRecents(m_recentDefaults).clear(m_ports.scope());
    m_session.setRecentReferences({});
    m_projection.references.clear();
    m_projection.rebuildRows();
    m_projection.setSelectedID(std::nullopt);
}

void QuickOpenPalette::retry()
{
    loadItems();
    startSearch();
}

void QuickOpenPalette::resetForAccountChange()
{
    m_loadGeneration = QUuid::createUuid();
    ++m_searchGeneration;
    m_items = QuickOpenProjection::Corpora::none();
    ++m_itemsRevision;
    m_serverHits.clear();
    m_recentResolved.clear();
    ++m_inputsRevision;
    m_loaded = m_localCalendarLoaded = false;
    m_searchOwner.reset();
    m_corpus.reset();
    m_noHits.reset();
    m_refreshRunning = false;
    m_warming = false;
    m_session.setQuery(QString());
    m_session.setRecentReferences({});
    m_typeFilter = QuickOpenTypeFilter::allTypes();
    m_projection.reset(m_ports.scope());
    if (m_presented) {
        prepareForOpen();
        loadItems();
        startSearch();
    }
    Q_EMIT stateChanged();
}

void QuickOpenPalette::reloadForCalendarChange()
{
    m_loadGeneration = QUuid::createUuid();
    ++m_searchGeneration;
    m_items = QuickOpenProjection::Corpora::none();
    ++m_itemsRevision;
    m_serverHits.clear();
    m_recentResolved.clear();
    ++m_inputsRevision;
    m_loaded = m_localCalendarLoaded = false;
    m_refreshRunning = false;
    m_warming = false;
    // The lists stay for the next opening; the events are gathered again.
    if (m_corpus)
        m_corpus->stamp.clear();
    syncProjectionInputs();
    if (m_presented) {
        loadItems();
        startSearch();
    }
}

} // namespace ostrel

#include "moc_QuickOpenPalette.cpp"
