/*
 * Follows imports of the current account and turns finished ones into notices, shown one at a
 * time, each with a place to open. An import is either recorded at once from its receipt or
 * watched, which is kept in the defaults until a refresh finds its result. A refresh works from
 * cached receipts first, then from the server's list, and also collects when notes were imported,
 * so that an import isn't taken for an edit of today. Account changes are noticed by comparing
 * scopes on entry. Coroutines take a generation token before they wait and give up afterwards if
 * it or the account has changed.
 */
#include "OstrelKit/Import/ImportActivityStore.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Server/ImportReplies.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QPointer>
#include <unicode/timezone.h>
#include <memory>
#include <optional>

#include <set>

namespace ostrel {

// The client lives in the coroutine's frame until the reply is in, here and in the two readers
// below. Returning the client's task without awaiting it would destroy the client too early.
// Errors are passed on to the caller.
QCoro::Task<std::vector<ImportReceipt>> ImportActivityReader::imports()
{
    const ServerClient client;
    ImportHistory history = co_await client.importHistory();
    co_return std::move(history.batches);
}

QCoro::Task<ImportReceipt> ImportActivityReader::importJob(QString id)
{
    const ServerClient client;
    co_return co_await client.importReport(id);
}

QCoro::Task<std::vector<NoteCategoryOut>> ImportActivityReader::noteCategories()
{
    const ServerClient client;
    co_return co_await client.listNoteCategories();
}

namespace {

const QString kActivityImported = QStringLiteral("imported");

// Keeps the entries this import really brought in; those in any other state neither count in a
// notice nor decide its destination.
std::vector<ImportReceipt::Entry> importedEntries(const ImportReceipt &receipt)
{
    std::vector<ImportReceipt::Entry> out;
    for (const ImportReceipt::Entry &entry : receipt.items)
        if (entry.state == kActivityImported)
            out.push_back(entry);
    return out;
}

// Reads {"import id": {"noteTags": {"item id": ["tag"]}}}, the form persistWatched() writes. One
// value of the wrong type rejects the whole record, so no half-read watch is ever used.
std::optional<std::map<QString, ImportActivityStore::Watch>> decodeWatched(const QByteArray &bytes)
{
    // With exceptions turned off, bad JSON gives a discarded value, which isn't an object and so
    // ends in nullopt.
    const nlohmann::json root = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!root.is_object())
        return std::nullopt;
    std::map<QString, ImportActivityStore::Watch> out;
    for (const auto &[importID, value] : root.items()) {
        // The key must be checked before it is read: on a const object, operator[] has no defined
        // result for a missing key.
        if (!value.is_object() || !value.contains("noteTags") || !value["noteTags"].is_object())
            return std::nullopt;
        ImportActivityStore::Watch watch;
        for (const auto &[itemID, tags] : value["noteTags"].items()) {
            if (!tags.is_array())
                return std::nullopt;
            QStringList list;
            for (const auto &tag : tags) {
                if (!tag.is_string())
                    return std::nullopt;
                list << QString::fromStdString(tag.get<std::string>());
            }
            watch.noteTags.emplace(QString::fromStdString(itemID), list);
        }
        out.emplace(QString::fromStdString(importID), std::move(watch));
    }
    return out;
}

} // namespace

// Does no reading itself. The account and its watched imports are loaded by the first
// alignWithScope() that finds a scope.
ImportActivityStore::ImportActivityStore(ReadCache *cache, UserDefaults &defaults, std::shared_ptr<ImportActivityReading> reader,
                                         Scope scope, Clock now, std::chrono::milliseconds noticeLifetime, QObject *parent)
    : QObject(parent), m_cache(cache), m_defaults(defaults), m_reader(std::move(reader)), m_scope(std::move(scope)), m_now(std::move(now))
{
    m_expiry.setInterval(noticeLifetime);
    // Dismissing stops it; the next notice starts it afresh.
    connect(&m_expiry, &ContinuousTimer::timeout, this, &ImportActivityStore::dismissNotice);
}

ImportActivityStore &ImportActivityStore::shared()
{
    // Allocated once and never deleted, so it is not torn down during exit while others may still
    // use it.
    static auto *store = new ImportActivityStore(
        &ReadCache::shared(), UserDefaults::standard(), std::make_shared<ImportActivityReader>(),
        [] { return OpHub::shared().sessionScope(); }, [] { return Date::now(); });
    return *store;
}

// One key per account: the prefix and 64 hex digits of the scope's SHA-256. Changing the prefix or
// the hash would leave watches already stored unfound.
QString ImportActivityStore::defaultsKey(const QString &scope)
{
    return QStringLiteral("importReview.")
        + QString::fromLatin1(QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Brings the state in line with the current account and does nothing if that is unchanged. Methods
// that read or change account state call it first, so that one account's notices, dates and
// watches don't reach another.
void ImportActivityStore::alignWithScope()
{
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    if (scope == m_account)
        return;
    // Coroutines still waiting for the former account hold the old token and stop when they
    // resume.
    m_generation = QUuid::createUuid();
    m_expiry.stop();
    m_notice.reset();
    m_notices.clear();
    m_importedAt.clear();
    m_account = scope;
    // Clears memory alone; the former account's stored watches stay and are loaded again when it
    // returns. A record that can't be decoded counts as empty.
    m_watched.clear();
    if (m_account)
        if (const std::optional<QByteArray> stored = m_defaults.data(defaultsKey(*m_account)))
            m_watched = decodeWatched(*stored).value_or(std::map<QString, Watch>{});
    emit changed();
}

// Writes the whole map each time, so it must follow every change to m_watched. With no watches
// left it stores an empty object, which decodes to an empty map.
void ImportActivityStore::persistWatched()
{
    if (!m_account)
        return;
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const auto &[importID, watch] : m_watched) {
        nlohmann::ordered_json tags = nlohmann::ordered_json::object();
        for (const auto &[itemID, list] : watch.noteTags) {
            nlohmann::ordered_json array = nlohmann::ordered_json::array();
            for (const QString &tag : list)
                array.push_back(tag.toStdString());
            tags[itemID.toStdString()] = std::move(array);
        }
        root[importID.toStdString()] = nlohmann::ordered_json{{"noteTags", std::move(tags)}};
    }
    m_defaults.set(defaultsKey(*m_account), QByteArray::fromStdString(root.dump()));
}

std::map<QString, QStringList> ImportActivityStore::noteTags(const std::vector<ImportItem> &items)
{
    std::map<QString, QStringList> out;
    for (const ImportItem &item : items) {
        if (item.kind != QLatin1String("note"))
            continue;
        const auto category = item.sourceMetadata.find(QStringLiteral("category"));
        // A category in the metadata replaces the item's tags, as a list of one. If an id occurs
        // twice, the first item's tags stay.
        out.emplace(item.id, category != item.sourceMetadata.end() ? QStringList{category->second} : item.tags);
    }
    return out;
}

// The tags are saved with the import because the items themselves are no longer at hand when a
// later refresh resolves it. Watching the same import again replaces its entry.
void ImportActivityStore::watch(const QString &importID, const std::vector<ImportItem> &items)
{
    alignWithScope();
    if (!m_account)
        return;
    m_watched[importID] = Watch{noteTags(items)};
    persistWatched();
    emit changed();
}

// Parameters are taken by value, since the coroutine may outlive the caller's objects. A receipt
// of an account other than the current one is dropped, as is one with nothing imported.
QCoro::Task<> ImportActivityStore::record(ImportReceipt receipt, std::vector<ImportItem> items, QString scope)
{
    alignWithScope();
    if (!m_account || *m_account != scope)
        co_return;
    const QUuid token = m_generation;
    std::vector<ImportReceipt::Entry> entries = importedEntries(receipt);
    if (entries.empty())
        co_return;
    // The store may be destroyed during the wait, so `self` must be tested before any member is
    // touched.
    QPointer<ImportActivityStore> self(this);
    const QString account = *m_account;
    const QString importID = receipt.id;
    Destination place = co_await destination(importID, entries, noteTags(items));
    if (!self || !current(token, account))
        co_return;
    enqueueNotice(receipt, entries, account, place);
    showNextNotice();
}

// The scope is asked for afresh because m_account follows a change only at the next
// alignWithScope(). The token also changes with each refresh that has an account, so an older
// coroutine of the same account ends too.
bool ImportActivityStore::current(const QUuid &token, const QString &scope) const
{
    const std::optional<QString> now = m_scope ? m_scope() : std::nullopt;
    return m_generation == token && now && *now == scope && m_account == scope;
}

// Picks the most specific place that holds all entries: a category or the notes for notes alone, a
// task list for tasks alone, otherwise the import's history. Callers pass at least one entry; an
// empty list would pass the note test.
QCoro::Task<ImportActivityStore::Destination> ImportActivityStore::destination(QString importID, std::vector<ImportReceipt::Entry> entries,
                                                                               std::map<QString, QStringList> tags)
{
    const auto allOf = [&](const char *kind) {
        return std::all_of(entries.begin(), entries.end(), [kind](const ImportReceipt::Entry &e) { return e.kind == QLatin1String(kind); });
    };
    if (allOf("note")) {
        std::set<QString> keys;
        for (const ImportReceipt::Entry &entry : entries) {
            const auto found = tags.find(entry.id);
            if (found != tags.end())
                for (const QString &tag : found->second)
                    keys.insert(NoteCategoryName::normalized(tag).toLower());
        }
        // Untagged notes add no key. One note tagged "Work" and one without tags leave a single
        // key and may lead to that category; no tags at all lead to the notes, and two different
        // tags to the history.
        if (keys.empty())
            co_return NotesDestination{};
        if (keys.size() > 1)
            co_return HistoryDestination{importID};
        std::vector<NoteCategoryOut> categories;
        QPointer<ImportActivityStore> self(this);
        // This copy keeps the reader alive through the wait even if the store is gone.
        const std::shared_ptr<ImportActivityReading> reader = m_reader;
        bool read = false;
        try {
            categories = co_await reader->noteCategories();
            read = true;
        } catch (...) {
            // `read` stays false: the cached categories below answer instead
        }
        // The cache answers only after a failed read. An empty list from the server is taken as it
        // is and ends in the history.
        if (!read && self && self->m_cache)
            categories = self->m_cache->readList<NoteCategoryOut>(ReadCache::Kind::noteCategories, QStringLiteral("all"))
                             .value_or(std::vector<NoteCategoryOut>{});
        for (const NoteCategoryOut &category : categories)
            if (category.key == *keys.begin())
                co_return CategoryDestination{category.id};
        co_return HistoryDestination{importID};
    }
    if (allOf("task")) {
        std::set<std::int64_t> lists;
        // Tasks without a current list are passed over: two in list 7 and one with none still lead
        // to list 7. Two lists, or none, lead to the history.
        for (const ImportReceipt::Entry &entry : entries)
            if (entry.currentListID)
                lists.insert(*entry.currentListID);
        if (lists.size() == 1)
            co_return TaskListDestination{*lists.begin()};
    }
    co_return HistoryDestination{importID};
}

// Only queues; the caller then calls showNextNotice(). Each comparison adds 0 or 1, so entries of
// other kinds count in neither number.
void ImportActivityStore::enqueueNotice(const ImportReceipt &receipt, const std::vector<ImportReceipt::Entry> &entries,
                                        const QString &scope, const Destination &destination)
{
    qint64 notes = 0, tasks = 0;
    for (const ImportReceipt::Entry &entry : entries) {
        notes += entry.kind == QLatin1String("note");
        tasks += entry.kind == QLatin1String("task");
    }
    m_notices.push_back({receipt.id, scope, Strings::App::importedCountText(notes, tasks), destination});
    emit changed();
}

// Does nothing while a notice is up, so it may be called after any change to the queue. The first
// queued is the first shown, and each gets the full lifetime.
void ImportActivityStore::showNextNotice()
{
    if (m_notice || m_notices.empty())
        return;
    m_notice = m_notices.front();
    m_notices.erase(m_notices.begin());
    m_expiry.start();
    emit changed();
}

// Used by the timer as well as by openNotice(). With a second notice waiting, `changed` is emitted
// twice: once with no notice, once with the next.
void ImportActivityStore::dismissNotice()
{
    m_expiry.stop();
    m_notice.reset();
    emit changed();
    showNextNotice();
}

std::optional<ImportActivityStore::Destination> ImportActivityStore::openNotice()
{
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    // A notice made for another account must not lead anywhere in this one; aligning then clears
    // it.
    if (!m_notice || !scope || *scope != m_notice->scope) {
        alignWithScope();
        return std::nullopt;
    }
    // Copied first, because dismissing resets m_notice and may put the next one in its place.
    const Destination place = m_notice->destination;
    dismissNotice();
    return place;
}

namespace {
// The first moment of `now`'s day in the zone of the moment. A list's count asks it for each of its
// notes at one instant: the answer is kept for that instant and zone (a calendar made per note
// was most of a redraw of the notes sidebar on a large account).
Date startOfDayAt(Date now)
{
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    zone->getID(zoneID);
    struct Kept {
        Date now;
        icu::UnicodeString zoneID;
        Date start;
    };
    // One answer per thread, so no lock is needed. The zone is asked for on each call, and a new
    // zone or another instant replaces the kept answer.
    thread_local std::optional<Kept> kept;
    if (!kept || kept->now != now || kept->zoneID != zoneID) {
        // The length is passed because the ICU buffer need not end in a null.
        const QString zoneName(reinterpret_cast<const QChar *>(zoneID.getBuffer()), zoneID.length());
        kept = Kept{now, zoneID, GregorianCalendar(zoneName).startOfDay(now)};
    }
    return kept->start;
}
} // namespace

// Tells whether a note was updated today other than by its import. Updates before today are ruled
// out first, without a look at the account.
bool ImportActivityStore::changedToday(const QString &noteID, Date updatedAt, Date now) const
{
    if (updatedAt < startOfDayAt(now))
        return false;
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    // The import dates belong to m_account. Under another scope they say nothing, so the update
    // counts as a change.
    if (scope != m_account)
        return true;
    const auto found = m_importedAt.find(noteID);
    if (found == m_importedAt.end())
        return true;
    // An update within a millisecond of the import date is the import itself: 0.0005 s later gives
    // false, 5 s later gives true. An update dated before the import gives false as well.
    return updatedAt.secondsSince(found->second) > 0.001;
}

// --- refresh ---

void ImportActivityStore::cacheImportReceipt(const ImportReceipt &receipt, const QString &scope, ReadCache &cache)
{
    const QString id = scope + receipt.id;
    ImportReceipt written = receipt;
    if (receipt.items.empty()) {
        const std::optional<ImportReceipt> cached = cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, id);
        if (cached && !cached->items.empty() && cached->state == receipt.state && cached->counts == receipt.counts)
            written.items = cached->items;
    }
    cache.replace(written.encode(), ReadCache::Kind::importReceipt, id);
}

std::vector<ImportReceipt> ImportActivityStore::cachedReceipts(const QString &scope) const
{
    std::vector<ImportReceipt> out;
    if (!m_cache)
        return out;
    // The cache holds receipts of several accounts under scope plus receipt id, so the prefix
    // selects this account's. Entries that can't be read are left out.
    for (const QString &id : m_cache->ids(ReadCache::Kind::importReceipt))
        if (id.startsWith(scope))
            if (std::optional<ImportReceipt> receipt = m_cache->read<ImportReceipt>(ReadCache::Kind::importReceipt, id))
                out.push_back(std::move(*receipt));
    return out;
}

// Builds the map anew and replaces the old one, so it needs all of the account's receipts, not
// just the latest.
void ImportActivityStore::recordImportDates(const std::vector<ImportReceipt> &receipts)
{
    std::map<QString, Date> dates;
    for (const ImportReceipt &receipt : receipts) {
        const std::optional<Date> created = ImportReceiptReport::creationDate(receipt);
        if (!created)
            continue;
        for (const ImportReceipt::Entry &entry : receipt.items) {
            if (entry.kind != QLatin1String("note") || (entry.state != kActivityImported && entry.state != QLatin1String("protected")))
                continue;
            // The earliest import wins: a note in receipts of 9:00 and 11:00 keeps 9:00, whatever
            // the order of the receipts.
            const auto [at, inserted] = dates.emplace(entry.id, *created);
            if (!inserted && *created < at->second)
                at->second = *created;
        }
    }
    // Signals a real difference only, so a refresh that finds nothing new causes no redraw from
    // here.
    if (dates != m_importedAt) {
        m_importedAt = std::move(dates);
        emit changed();
    }
}

// Ends the watch of each import whose result is known. Notices are queued on the way and the first
// is shown after the loop.
QCoro::Task<> ImportActivityStore::resolveWatched(std::vector<ImportReceipt> receipts, QUuid token, QString scope)
{
    QPointer<ImportActivityStore> self(this);
    for (const ImportReceipt &receipt : receipts) {
        if (!self)
            co_return;
        const auto watched = m_watched.find(receipt.id);
        if (watched == m_watched.end())
            continue;
        if (receipt.items.empty() && receipt.state != QLatin1String("cancelled"))
            continue; // still running
        std::vector<ImportReceipt::Entry> entries = importedEntries(receipt);
        // Cancelled, or finished with nothing imported: the watch ends without a notice.
        if (entries.empty()) {
            m_watched.erase(watched);
            persistWatched();
            emit changed();
            continue;
        }
        // Copied because the map may change during the wait, which could leave the iterator
        // invalid. For the same reason the entry is erased by its id afterwards.
        const std::map<QString, QStringList> tags = watched->second.noteTags;
        const QString importID = receipt.id;
        Destination place = co_await destination(importID, entries, tags);
        if (!self || !current(token, scope))
            co_return;
        // The watch is removed only once its notice is queued. If the coroutine stops before this
        // point, the import stays watched and the next refresh takes it up again.
        enqueueNotice(receipt, entries, scope, place);
        m_watched.erase(receipt.id);
        persistWatched();
    }
    if (self)
        showNextNotice();
}

// Runs the same two steps twice, on the cached receipts and again after the server has been asked,
// so dates and notices don't have to wait for the network. A failure on the way ends it quietly;
// what was cached by then is used by the next refresh.
QCoro::Task<> ImportActivityStore::refresh()
{
    alignWithScope();
    if (!m_account)
        co_return;
    const QString account = *m_account;
    const QUuid token = QUuid::createUuid();
    // A new token makes this refresh the one that counts: an earlier one still waiting stops at
    // its next check.
    m_generation = token;
    QPointer<ImportActivityStore> self(this);
    const std::shared_ptr<ImportActivityReading> reader = m_reader;

    recordImportDates(cachedReceipts(account));
    co_await resolveWatched(cachedReceipts(account), token, account);
    if (!self || !current(token, account))
        co_return;
    std::vector<ImportReceipt> listed;
    try {
        listed = co_await reader->imports();
    } catch (...) {
        co_return;
    }
    if (!self || !current(token, account) || !m_cache)
        co_return;
    const Date dayStart = GregorianCalendar::current().startOfDay(m_now ? m_now() : Date::now());
    for (const ImportReceipt &summary : listed) {
        try {
            // Must come before the read below: storing the summary decides whether the cached
            // entries are still good.
            cacheImportReceipt(summary, account, *m_cache);
        } catch (...) {
            co_return;
        }
        const std::optional<ImportReceipt> cached = m_cache->read<ImportReceipt>(ReadCache::Kind::importReceipt, account + summary.id);
        const std::optional<Date> created = ImportReceiptReport::creationDate(summary);
        const bool today = created && *created >= dayStart;
        std::int64_t notes = 0;
        // Counts protected notes too, as recordImportDates() gives them a date as well.
        if (summary.counts) {
            for (const char *name : {"note_imported", "note_protected"})
                if (const auto found = summary.counts->find(QString::fromLatin1(name)); found != summary.counts->end())
                    notes += found->second;
        }
        // Full receipts cost a request each, so they are fetched for watched imports and for
        // today's imports with notes whose entries aren't cached. Today's import of 5 notes is
        // fetched once; later refreshes find its entries as long as state and counts stay the
        // same. Watched ones are fetched at each refresh until resolved.
        const bool needsEntries = m_watched.count(summary.id) || (today && notes > 0 && (!cached || cached->items.empty()));
        if (!needsEntries)
            continue;
        ImportReceipt full;
        try {
            const QString id = summary.id;
            full = co_await reader->importJob(id);
        } catch (...) {
            co_return;
        }
        if (!self || !current(token, account))
            co_return;
        try {
            cacheImportReceipt(full, account, *m_cache);
        } catch (...) {
            co_return;
        }
    }
    if (!self || !current(token, account))
        co_return;
    // The cache is read again because the loop may have added entries, which can bring new dates
    // and settle watched imports.
    recordImportDates(cachedReceipts(account));
    co_await resolveWatched(cachedReceipts(account), token, account);
}

} // namespace ostrel

#include "moc_ImportActivityStore.cpp"
