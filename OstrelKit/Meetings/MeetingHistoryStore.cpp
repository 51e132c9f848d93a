/*
 * Loads the meetings of one scope page by page, caches them and merges them into one list. show()
 * switches the scope, draws a new epoch and restores the cached pages; refresh() then fetches
 * again from the start, and loadMore() appends one older page. Both pass the fetched bytes through
 * decodePage() and save them with persist(), and the loading flag they share keeps one from
 * fetching while the other does. After each fetch they check that the store still exists and that
 * the epoch is unchanged, so an answer for an earlier scope is dropped.
 */
#include "OstrelKit/Meetings/MeetingHistoryStore.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Calendar/CalendarMeetingIdentity.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Navigation/ListPages.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace ostrel {

// One refresh in progress. It is held by shared_ptr in the store, in the refreshing frame and in
// each waiter, so it outlives a store that is destroyed meanwhile.
struct MeetingHistoryStore::Run {
    CancellationSource cancel;
    // Set before the waiters are taken out of `joined`, so a later await on this run doesn't
    // suspend and get left behind.
    bool done = false;
    // Refreshes that joined this one, resumed when it ends (also when the store went away). Not
    // through a queued signal: two ends in one turn would resume a waiter that was gone.
    std::vector<std::coroutine_handle<>> joined;

    // Awaiting this parks the caller in `joined` until the run ends; a run that is already done
    // doesn't suspend the caller at all.
    struct Finished {
        std::shared_ptr<Run> run;
        bool await_ready() const noexcept { return run->done; }
        void await_suspend(std::coroutine_handle<> waiter) { run->joined.push_back(waiter); }
        void await_resume() const noexcept {}
    };
};

namespace {

// A root that is not an array is an error rather than an empty list, so an unexpected answer can't
// pass for an account without meetings.
std::vector<MeetingOut> decodeMeetingArray(const QByteArray &bytes)
{
    const JsonDocument document(bytes);
    if (!document.root().isArray())
        document.root().fail(QStringLiteral("expected an array"));
    return document.root().list<MeetingOut>([](const JsonNode &row) { return MeetingOut::decode(row); });
}

QString meetingKey(const MeetingOut &meeting) { return meeting.id; }

// The objects of every page in page order, each id once at its first place; a page that is not
// an array of objects gives nothing.
QByteArray mergedPageObjects(const std::vector<QByteArray> &pages)
{
    QSet<QString> seen;
    // ordered_json keeps the keys of each object in the order they were read, where plain
    // nlohmann::json would sort them.
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (const QByteArray &page : pages) {
        // The final false turns parse exceptions off: unreadable bytes give a discarded value,
        // which is not an array, so the page is skipped below.
        const nlohmann::ordered_json parsed =
            nlohmann::ordered_json::parse(page.constData(), page.constData() + page.size(), nullptr, false);
        if (!parsed.is_array() || !std::all_of(parsed.begin(), parsed.end(), [](const auto &o) { return o.is_object(); }))
            continue;
        for (const auto &object : parsed) {
            const auto id = object.find("id");
            if (id == object.end() || !id->is_string())
                continue;
            const QString text = QString::fromStdString(id->template get<std::string>());
            // Pages with the ids a, b and then b, c give a, b, c, and b keeps the object of the
            // earlier page.
            if (seen.contains(text))
                continue;
            seen.insert(text);
            kept.push_back(object);
        }
    }
    const std::string compact = kept.dump();
    return QByteArray(compact.data(), qsizetype(compact.size()));
}

} // namespace

// Each page is stored as Base64 text, so its exact bytes come back from decode() without being
// parsed or escaped as JSON here.
QByteArray MeetingHistoryStore::Snapshot::encode() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["owner"] = owner.toStdString();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QByteArray &page : pages)
        list.push_back(page.toBase64().toStdString());
    json["pages"] = std::move(list);
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

MeetingHistoryStore::Snapshot MeetingHistoryStore::Snapshot::decode(const QByteArray &json)
{
    const JsonDocument document(json);
    const JsonNode root = document.root();
    if (!root.isObject())
        root.fail(QStringLiteral("expected an object"));
    const JsonNode owner = root["owner"], pages = root["pages"];
    if (!owner.isString())
        owner.fail(QStringLiteral("required text"));
    if (!pages.isArray())
        pages.fail(QStringLiteral("required array"));
    Snapshot snapshot;
    snapshot.owner = owner.string();
    pages.forEach([&](const JsonNode &page) {
        if (!page.isString())
            page.fail(QStringLiteral("expected Base64 text"));
        // Qt's default is to skip invalid characters and return damaged bytes. With this option a
        // single bad character rejects the whole snapshot.
        const auto decoded = QByteArray::fromBase64Encoding(page.string().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            page.fail(QStringLiteral("expected Base64 text"));
        snapshot.pages.push_back(*decoded);
    });
    return snapshot;
}

MeetingHistoryStore::Environment MeetingHistoryStore::Environment::production()
{
    Environment env;
    env.cache = &ReadCache::shared();
    // The lambda captures nothing and takes its arguments by value, so the suspended coroutine
    // refers to nothing its caller might destroy.
    env.fetch = [](std::optional<Cursor> cursor, std::optional<QString> series,
                   std::optional<QString> occurrence) -> QCoro::Task<QByteArray> {
        std::optional<ServerClient::MeetingCursor> before;
        if (cursor)
            before = ServerClient::MeetingCursor{cursor->first, cursor->second};
        // A local of the coroutine frame, so the client lives until the awaited read has ended.
        const ServerClient client;
        QCoro::Task<QByteArray> reading = client.meetingListData(std::nullopt, false, before, series, occurrence);
        co_return co_await reading;
    };
    env.overlay = [](const QByteArray &json) { return SaveHub::shared().overlayPending(json, SaveHub::Kind::meetingNotes); };
    return env;
}

MeetingHistoryStore::MeetingHistoryStore(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
}

// Only requests cancellation. A suspended load() may resume later and learns from its QPointer
// that the store is gone.
MeetingHistoryStore::~MeetingHistoryStore()
{
    if (m_refresh)
        m_refresh->cancel.cancel();
}

// Owner u1 with series s2 gives "u1:series:s2", and without filters just "u1". restore() and
// persist() both build their cache keys from this, so a changed format would no longer find the
// copies already stored.
QString MeetingHistoryStore::scopeKey() const
{
    QString key = m_owner.value_or(QString());
    if (m_seriesID)
        key += QStringLiteral(":series:") + *m_seriesID;
    if (m_occurrenceID)
        key += QStringLiteral(":occurrence:") + *m_occurrenceID;
    return key;
}

std::optional<MeetingHistoryStore::Cursor> MeetingHistoryStore::cursor(const std::vector<MeetingOut> &meetings)
{
    return ListPages::cursor(
        meetings, [](const MeetingOut &) { return true; }, [](const MeetingOut &m) { return m.startedAtRaw; }, meetingKey);
}

// In an occurrence scope one meeting with a missing or different occurrence id rejects the whole
// page, whether it was fetched or cached. The ids are compared without regard to case.
std::vector<MeetingOut> MeetingHistoryStore::decodePage(const QByteArray &bytes) const
{
    std::vector<MeetingOut> page = decodeMeetingArray(bytes);
    if (m_occurrenceID) {
        const QString wanted = m_occurrenceID->toLower();
        for (const MeetingOut &meeting : page)
            if (!meeting.occurrenceID || meeting.occurrenceID->toLower() != wanted)
                throw URLError(URLError::badServerResponse);
    }
    return page;
}

QCoro::Task<QByteArray> MeetingHistoryStore::fetchPage(std::optional<Cursor> cursor) const
{
    return m_env.fetch(std::move(cursor), m_seriesID, m_occurrenceID);
}

// An equal list sends no signal, so a refresh that brings nothing new doesn't disturb the views.
void MeetingHistoryStore::setMeetings(std::vector<MeetingOut> meetings)
{
    if (meetings == m_meetings)
        return;
    m_meetings = std::move(meetings);
    emit meetingsChanged();
}

void MeetingHistoryStore::setHasMore(bool hasMore)
{
    if (hasMore == m_hasMore)
        return;
    m_hasMore = hasMore;
    emit hasMoreChanged();
}

void MeetingHistoryStore::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

// Signals on every call, even when null replaces null, unlike the setters above.
void MeetingHistoryStore::setError(std::exception_ptr error)
{
    m_error = std::move(error);
    emit errorChanged();
}

void MeetingHistoryStore::show(const std::optional<QString> &owner, const std::optional<QString> &seriesID,
                               const std::optional<QString> &occurrenceID)
{
    // Showing the current scope again changes nothing: the list, the error and a running load all
    // stay.
    if (owner == m_owner && seriesID == m_seriesID && occurrenceID == m_occurrenceID)
        return;
    // The run is let go as well as cancelled, so the next refresh() starts its own instead of
    // joining one for the old scope.
    if (m_refresh) {
        m_refresh->cancel.cancel();
        m_refresh.reset();
    }
    m_seriesID = seriesID;
    m_occurrenceID = occurrenceID;
    m_owner = owner;
    // Set before the first signal, so a slot that reads the store finds the new scope and epoch
    // together.
    m_epoch = QUuid::createUuid();
    emit scopeChanged();
    setMeetings({});
    m_rawPages.clear();
    setHasMore(false);
    setError(nullptr);
    // A load of the old scope no longer clears this flag, because finishLoad() ignores a foreign
    // epoch. Left set, it would block loading in the new scope.
    setLoading(false);
    if (m_owner)
        restore();
}

void MeetingHistoryStore::showEvent(const UpcomingEvent &event, const std::optional<QString> &owner)
{
    const CalendarMeetingIdentity identity =
        CalendarMeetingIdentity::fromService(event.occurrenceID, event.seriesID, event.identityResolution);
    // Any other event shows a null owner, which empties the list and makes refresh() and
    // loadMore() return at once.
    if (identity.resolution == CalendarMeetingIdentity::Resolution::resolved && identity.occurrenceID)
        show(owner, std::nullopt, identity.occurrenceID->toString(QUuid::WithoutBraces).toLower());
    else
        show(std::nullopt, std::nullopt, std::nullopt);
}

void MeetingHistoryStore::restore()
{
    if (!m_env.cache)
        return;
    const QString key = scopeKey();
    const std::optional<QByteArray> stored = m_env.cache->data(ReadCache::Kind::meetingHistory, key);
    if (!stored)
        return;
    // Every page is decoded before any member is assigned, so one bad page leaves the store as
    // empty as show() made it.
    std::vector<std::vector<MeetingOut>> decoded;
    Snapshot snapshot;
    try {
        snapshot = Snapshot::decode(*stored);
        if (snapshot.owner != *m_owner)
            return;
        for (const QByteArray &page : snapshot.pages)
            decoded.push_back(decodePage(page));
    } catch (const std::exception &) {
        // A snapshot that no longer reads is only a missed head start.
        return;
    }
    m_rawPages = snapshot.pages;
    bool restored = false;
    // The merged copy is preferred because the overlay can be laid over it; the rebuild from pages
    // below doesn't apply the overlay.
    if (const std::optional<QByteArray> merged = m_env.cache->data(ReadCache::Kind::meetings, QStringLiteral("history-") + key)) {
        try {
            setMeetings(decodePage(m_env.overlay ? m_env.overlay(*merged) : *merged));
            restored = true;
        } catch (const std::exception &) {
            // `restored` stays false: the list is rebuilt from the pages below
        }
    }
    if (!restored) {
        std::vector<MeetingOut> meetings;
        for (const std::vector<MeetingOut> &page : decoded)
            meetings = ListPages::merge(page, std::move(meetings), meetingKey);
        setMeetings(std::move(meetings));
    }
    // A last page of 100 meetings allows a further page, one of 99 ends the list, and a snapshot
    // without pages gives false.
    setHasMore(!decoded.empty() && decoded.back().size() >= kFullPage);
}

// Both entries come from the same raw pages and share the scope key. restore() needs the first for
// the page count and the second for the list.
void MeetingHistoryStore::persist()
{
    if (!m_owner || !m_env.cache)
        return;
    const QString key = scopeKey();
    m_env.cache->write(Snapshot{*m_owner, m_rawPages}.encode(), ReadCache::Kind::meetingHistory, key);
    m_env.cache->write(mergedPageObjects(m_rawPages), ReadCache::Kind::meetings, QStringLiteral("history-") + key);
}

void MeetingHistoryStore::fail(const QUuid &epoch, const std::exception_ptr &error)
{
    if (epoch == m_epoch && !FriendlyError::isCancellation(error))
        setError(error);
}

// A stale load must leave the flag alone, since it may now belong to a load of the new scope.
void MeetingHistoryStore::finishLoad(const QUuid &epoch)
{
    if (epoch == m_epoch)
        setLoading(false);
}

QCoro::Task<void> MeetingHistoryStore::refresh()
{
    if (!m_owner)
        co_return;
    if (m_refresh) {
        // Named: GCC 12 destroys an owning temporary of a co_await expression twice.
        Run::Finished joined{m_refresh};
        // Nothing after this line touches the store, which may be gone when the waiter resumes.
        co_await joined;
        co_return;
    }
    QPointer<MeetingHistoryStore> self(this);
    const QUuid epoch = m_epoch;
    const auto run = std::make_shared<Run>();
    m_refresh = run;
    QCoro::Task<void> loading = load(epoch, run);
    co_await loading;
    run->done = true;
    // `self` is tested first because this frame can outlive the store. The comparison with `run`
    // keeps a newer refresh from being dropped.
    if (self && m_epoch == epoch && m_refresh == run)
        m_refresh.reset();
    // Resumed from the event loop, not inside this frame's end: a joined refresh may end the store
    // or the task that awaits this one.
    if (!run->joined.empty())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiters = std::exchange(run->joined, {})] {
                for (const std::coroutine_handle<> waiter : waiters)
                    waiter.resume();
            },
            Qt::QueuedConnection);
}

QCoro::Task<void> MeetingHistoryStore::load(QUuid epoch, std::shared_ptr<Run> run)
{
    // While loadMore() is running, a refresh ends here without fetching anything.
    if (epoch != m_epoch || run->cancel.isCancelled() || !m_owner || m_isLoading)
        co_return;
    const std::size_t target = std::max<std::size_t>(1, m_rawPages.size());
    setLoading(true);
    QPointer<MeetingHistoryStore> self(this);
    // Pages gather in locals and replace the members together, so a failure on the second page
    // leaves the shown list whole.
    std::vector<MeetingOut> accumulated;
    std::vector<QByteArray> collected;
    std::size_t counter = 0;
    std::exception_ptr failure;
    try {
        for (;;) {
            // The cursor comes from this run's own pages, not from m_meetings, so the reload walks
            // down from the start again.
            QCoro::Task<QByteArray> fetching = fetchPage(cursor(accumulated));
            const QByteArray page = co_await fetching;
            if (!self)
                co_return;
            // Throws into the catch below, where fail() recognises a cancellation and records no
            // error.
            run->cancel.token().throwIfCancelled();
            if (m_epoch != epoch)
                break;
            const std::vector<MeetingOut> decoded = decodePage(page);
            collected.push_back(page);
            accumulated = ListPages::merge(decoded, std::move(accumulated), meetingKey);
            const bool full = decoded.size() >= kFullPage;
            // With three pages held the target is 3: full pages at counter 0 and 1 continue, and
            // the one at counter 2 stops. A page that isn't full stops the loop earlier, so the
            // list may end up shorter.
            if (full && counter + 1 != target) {
                ++counter;
                continue;
            }
            setMeetings(std::move(accumulated));
            m_rawPages = std::move(collected);
            setHasMore(full);
            setError(nullptr);
            persist();
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again because the fetch may have thrown after the store was destroyed.
    if (!self)
        co_return;
    if (failure)
        fail(epoch, failure);
    finishLoad(epoch);
}

QCoro::Task<void> MeetingHistoryStore::loadMore()
{
    if (!m_owner || !m_hasMore || m_isLoading)
        co_return;
    const std::optional<Cursor> from = cursor(m_meetings);
    if (!from)
        co_return;
    const QUuid epoch = m_epoch;
    setLoading(true);
    QPointer<MeetingHistoryStore> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<QByteArray> fetching = fetchPage(from);
        const QByteArray page = co_await fetching;
        if (!self)
            co_return;
        if (m_epoch == epoch) {
            const std::vector<MeetingOut> decoded = decodePage(page);
            // m_meetings is copied, not moved, because the check below needs its old size: 200
            // held plus a page of 100 known ids stays 200 and is refused. An empty page passes and
            // ends the paging.
            std::vector<MeetingOut> merged = ListPages::merge(decoded, m_meetings, meetingKey);
            // A full page of meetings already held would be asked for again and again.
            if (!decoded.empty() && merged.size() <= m_meetings.size())
                throw URLError(URLError::badServerResponse);
            setMeetings(std::move(merged));
            m_rawPages.push_back(page);
            setHasMore(decoded.size() >= kFullPage);
            setError(nullptr);
            persist();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        fail(epoch, failure);
    finishLoad(epoch);
}

} // namespace ostrel

#include "moc_MeetingHistoryStore.cpp"
