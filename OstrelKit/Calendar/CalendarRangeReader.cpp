/*
 * Reads a time window of calendar data page by page, judges which sources in a page can be relied
 * on, and keeps finished reads per account in the cache. The paging loop gets its pages through a
 * fetch function, decodes the envelope of each to find the next cursor, and returns the raw bodies
 * only once the last page is in. Snapshots hold those raw bodies, stored as one JSON list per
 * account that is read, changed and written back as a whole. The source checks build on each
 * other: a source must first be readable, then its synced coverage must span the window.
 */
#include "OstrelKit/Calendar/CalendarRangeReader.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/JsonWriter.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/CalendarEventDraft.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ServerClient.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>

#include <algorithm>

namespace ostrel {

using Json = nlohmann::ordered_json;

namespace {

// The negated comparison refuses NaN along with zero and negative lengths. Exactly 31 days,
// 2678400 seconds, is still accepted.
void checkWindow(Date start, Date end)
{
    const double length = end.secondsSince(start);
    if (!(length > 0) || length > CalendarRangeReader::kLongestWindow)
        throw URLError(URLError::badURL);
}

// An explicit null counts as missing, so a required field must carry a real value.
JsonNode requiredMember(const JsonNode &node, std::string_view key)
{
    JsonNode member = node[key];
    if (member.isNull())
        member.fail(QStringLiteral("required"));
    return member;
}

CalendarRangeReader::Source decodeSource(const JsonNode &node)
{
    CalendarRangeReader::Source source;
    source.id = requiredMember(node, "id").integer();
    source.name = requiredMember(node, "name").string();
    source.enabled = requiredMember(node, "enabled").boolean();
    source.availability = requiredMember(node, "availability").string();
    source.syncState = requiredMember(node, "sync_state").string();
    // The coverage bounds stay as text here and are parsed in covers, so a bound that does not
    // parse leaves its source uncovered instead of failing the page.
    source.lastSyncedAt = node["last_synced_at"].optionalString();
    source.connectionID = node["connection_id"].optionalInteger();
    source.coverageStart = node["coverage_start"].optionalString();
    source.coverageEnd = node["coverage_end"].optionalString();
    return source;
}

CalendarRangeReader::Connection decodeConnection(const JsonNode &node)
{
    return {requiredMember(node, "id").integer(), requiredMember(node, "status").string(),
            requiredMember(node, "discovery_state").string()};
}

Json snapshotJson(const CalendarRangeReader::Snapshot &snapshot)
{
    // JSON strings must be valid UTF-8, while a page has to come back byte for byte, hence Base64.
    Json pages = Json::array();
    for (const QByteArray &page : snapshot.pages)
        pages.push_back(page.toBase64().toStdString());
    // These names and nesting are what snapshotFrom looks for; a change on one side alone makes
    // stored lists unreadable.
    return Json{{"scope", {{"server", snapshot.scope.server.toStdString()}, {"account", snapshot.scope.account.toStdString()}}},
                {"window",
                 {{"start", snapshot.window.start.timeIntervalSinceReferenceDate()}, {"duration", snapshot.window.duration()}}},
                {"loadedAt", snapshot.loadedAt.timeIntervalSinceReferenceDate()},
                {"pages", pages}};
}

std::optional<CalendarRangeReader::Snapshot> snapshotFrom(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    // Members that are absent read as null, so the checks below treat them like members of the
    // wrong type.
    const Json scope = object.value("scope", Json()), window = object.value("window", Json()),
               loadedAt = object.value("loadedAt", Json()), pages = object.value("pages", Json());
    // All types are checked before any get, which would throw on a mismatch; a damaged entry gives
    // no snapshot instead of an exception.
    if (!scope.is_object() || !scope.value("server", Json()).is_string() || !scope.value("account", Json()).is_string()
        || !window.is_object() || !window.value("start", Json()).is_number() || !window.value("duration", Json()).is_number()
        || !loadedAt.is_number() || !pages.is_array())
        return std::nullopt;
    CalendarRangeReader::Snapshot snapshot;
    snapshot.scope = {QString::fromStdString(scope["server"].get<std::string>()),
                      QString::fromStdString(scope["account"].get<std::string>())};
    const Date start(window["start"].get<double>());
    // The window is stored as start and length, so the end is rebuilt: start 1000 with duration
    // 604800 ends at 605800.
    snapshot.window = {start, start.addingSeconds(window["duration"].get<double>())};
    snapshot.loadedAt = Date(loadedAt.get<double>());
    for (const Json &page : pages) {
        if (!page.is_string())
            return std::nullopt;
        snapshot.pages.push_back(QByteArray::fromBase64(QByteArray::fromStdString(page.get<std::string>())));
    }
    return snapshot;
}

} // namespace

CalendarRangeReader::Envelope CalendarRangeReader::Envelope::decode(const QByteArray &page)
{
    const JsonDocument document(page);
    return decode(document.root());
}

CalendarRangeReader::Envelope CalendarRangeReader::Envelope::decode(const JsonNode &root)
{
    if (!root.isObject())
        root.fail(QStringLiteral("expected an object"));
    Envelope envelope;
    envelope.sources = requiredMember(root, "sources").list<Source>(decodeSource);
    envelope.connections = requiredMember(root, "connections").list<Connection>(decodeConnection);
    // A missing cursor marks the last page; readPages stops on it.
    envelope.nextCursor = root["next_cursor"].optionalString();
    return envelope;
}

// Always the configured service with the session's token: a caller cannot point the account's
// token at another address.
QCoro::Task<QByteArray> CalendarRangeReader::request(Date start, Date end, std::optional<QString> cursor,
                                                     const ServerClient &client)
{
    // Comes first, so a bad window is refused before a request is prepared.
    checkWindow(start, end);
    // The client arrives by reference, and the caller's object may be gone once this coroutine has
    // been suspended. The copy lives in the coroutine's frame and stays valid across the awaits.
    const ServerClient self = client;
    // The window is sent with every page, with the cursor added to it from the second page on.
    QueryItems items{{QStringLiteral("start"), utcSecondsText(start)}, {QStringLiteral("end"), utcSecondsText(end)}};
    if (cursor)
        items.append({QStringLiteral("cursor"), *cursor});
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarBrowse, items);
    request.setTimeout(std::chrono::seconds(20));
    const TransferReply reply = co_await self.perform(request);
    // The body is passed on only after this check has let the reply through.
    ServerClient::check(reply);
    co_return reply.body;
}

QCoro::Task<QByteArray> CalendarRangeReader::request(Date start, Date end, std::optional<QString> cursor)
{
    // The temporary client lives until the awaited call has finished.
    co_return co_await request(start, end, std::move(cursor), ServerClient());
}

// Gives all pages or none: an exception from the fetch, the decoding, the validation or a
// cancellation drops the pages collected so far. The functions are taken by value so that the
// coroutine's frame owns them while it is suspended.
QCoro::Task<std::vector<QByteArray>> CalendarRangeReader::readPages(Date start, Date end, PageFetch fetch,
                                                                    PageCheck validate, CancellationToken cancellation)
{
    checkWindow(start, end);
    QSet<QString> seen;
    std::vector<QByteArray> pages;
    std::optional<QString> cursor;
    cancellation.throwIfCancelled();
    for (;;) {
        QByteArray page = co_await fetch(start, end, cursor);
        // Cancellation may arrive while the fetch is waiting, and a page that comes in after it is
        // thrown away before being decoded.
        cancellation.throwIfCancelled();
        const Envelope envelope = Envelope::decode(page);
        // Runs after the envelope is decoded, so the caller's check sees only pages whose sources
        // and connections could be read.
        validate(page);
        // The move leaves the page empty, so it has to follow the decoding and the check.
        pages.push_back(std::move(page));
        if (!envelope.nextCursor)
            co_return pages;
        // A service that hands out a cursor twice would keep the loop going for ever.
        if (envelope.nextCursor->isEmpty() || seen.contains(*envelope.nextCursor))
            throw URLError(URLError::cannotParseResponse);
        // With the cursors a, b, a, the third page is refused, because a is already in the set.
        seen.insert(*envelope.nextCursor);
        cancellation.throwIfCancelled();
        cursor = envelope.nextCursor;
    }
}

// Not the account scope key: the server text is hashed as given, inside a keyed object.
QString CalendarRangeReader::cacheKey(const Scope &scope)
{
    // Sorted members give the same bytes, and so the same hash, for the same scope. Keeping the
    // two texts in separate members tells server "a" with account "bc" from server "ab" with
    // account "c".
    const Json object{{"server", scope.server.toStdString()}, {"account", scope.account.toStdString()}};
    return QString::fromLatin1(QCryptographicHash::hash(writeSortedJson(object), QCryptographicHash::Sha256).toHex());
}

std::vector<CalendarRangeReader::Snapshot> CalendarRangeReader::snapshots(const Scope &scope, ReadCache &cache)
{
    const auto bytes = cache.data(ReadCache::Kind::calendarRange, cacheKey(scope));
    std::vector<Snapshot> result;
    if (!bytes)
        return result;
    // Parsing with exceptions turned off yields a discarded value for broken text, which is not an
    // array and so gives an empty result.
    const Json list = Json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
    if (!list.is_array())
        return result;
    for (const Json &entry : list) {
        auto snapshot = snapshotFrom(entry);
        if (!snapshot)
            return {};   // an entry that does not read makes the whole file unreadable
        // The scope inside each entry is compared as well, so an entry written for another account
        // is not returned even from this account's file.
        if (snapshot->scope == scope)
            result.push_back(std::move(*snapshot));
    }
    return result;
}

// Reads the account's list, changes it and writes it back. If the old list could not be read, it
// counts as empty and the new snapshot starts a fresh one.
void CalendarRangeReader::store(const Snapshot &snapshot, ReadCache &cache)
{
    std::vector<Snapshot> list = snapshots(snapshot.scope, cache);
    // A newer read of exactly the same window takes the old one's place; windows that merely
    // overlap are kept side by side.
    std::erase_if(list, [&](const Snapshot &stored) { return stored.window == snapshot.window; });
    list.push_back(snapshot);
    // Sorting newest first before the cut means that a 65th entry pushes out the one loaded
    // longest ago. It is also the order in which snapshots returns them.
    std::stable_sort(list.begin(), list.end(), [](const Snapshot &a, const Snapshot &b) { return a.loadedAt > b.loadedAt; });
    if (list.size() > std::size_t(kStoredSnapshots))
        list.resize(kStoredSnapshots);
    Json array = Json::array();
    for (const Snapshot &entry : list)
        array.push_back(snapshotJson(entry));
    try {
        // The service's own pages, fetched again if lost: replaced whole, not flushed.
        cache.write(QByteArray::fromStdString(array.dump()), ReadCache::Kind::calendarRange, cacheKey(snapshot.scope),
                    WriteDurability::deferred);
    } catch (const nlohmann::json::exception &) {
        // Text that cannot be written as JSON: nothing is stored.
    }
}

void CalendarRangeReader::clear(const Scope &scope, ReadCache &cache)
{
    cache.remove(ReadCache::Kind::calendarRange, cacheKey(scope));
}

QSet<std::int64_t> CalendarRangeReader::readableSourceIDs(const Envelope &envelope)
{
    QSet<std::int64_t> ids;
    for (const Source &source : envelope.sources) {
        // Anything other than the exact word "available" makes the source unreadable, including
        // words this code does not know.
        if (!source.enabled || source.availability != QLatin1String("available"))
            continue;
        // A source without a connection id needs no connection. One that names a connection needs
        // it listed as active in the same envelope, so id 7 with no connection 7 is not readable.
        const bool connected = !source.connectionID
                               || std::any_of(envelope.connections.begin(), envelope.connections.end(), [&](const Connection &c) {
                                      return c.id == *source.connectionID && c.status == QLatin1String("active");
                                  });
        if (connected)
            ids.insert(source.id);
    }
    return ids;
}

// A source that is readable but not covered may lack events in this window, so the result can be
// smaller than readableSourceIDs.
QSet<std::int64_t> CalendarRangeReader::coveredSourceIDs(const Envelope &envelope, const DateInterval &window)
{
    const QSet<std::int64_t> readable = readableSourceIDs(envelope);
    QSet<std::int64_t> covered;
    for (const Source &source : envelope.sources) {
        if (readable.contains(source.id) && covers(source, window))
            covered.insert(source.id);
    }
    return covered;
}

bool CalendarRangeReader::covers(const Source &source, const DateInterval &window)
{
    // Coverage counts only while the sync state is "ok"; in other states the dates are not even
    // looked at.
    if (source.syncState != QLatin1String("ok"))
        return false;
    const auto start = APIDate::parse(source.coverageStart);
    const auto end = APIDate::parse(source.coverageEnd);
    // Both bounds are inclusive: coverage from 1 to 31 March spans a window with those same ends,
    // but not one that runs to 1 April. If either bound is absent, the source is not covered.
    return start && end && !(*start > window.start) && !(*end < window.end);
}

} // namespace ostrel
