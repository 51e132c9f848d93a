#pragma once

// The service's calendar range pages (events, sources and connections of a time window): the fetch
// of one page, the paging loop with its guards, which sources of a page can be relied on, and the
// per-account store of complete reads that views show before fresh reads finish. Main thread.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/DateInterval.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class JsonNode;
class ReadCache;
class ServerClient;

class CalendarRangeReader {
public:
    CalendarRangeReader() = delete;

    struct Scope {
        QString server;
        QString account;
        friend bool operator==(const Scope &, const Scope &) = default;
    };
    struct Snapshot {
        Scope scope;
        DateInterval window;
        Date loadedAt;
        std::vector<QByteArray> pages;   // raw bodies, in page order
    };
    struct Source {
        std::int64_t id = 0;
        QString name;
        bool enabled = false;
        QString availability;
        QString syncState;
        std::optional<QString> lastSyncedAt;
        std::optional<std::int64_t> connectionID;
        std::optional<QString> coverageStart;
        std::optional<QString> coverageEnd;
    };
    struct Connection {
        std::int64_t id = 0;
        QString status;
        QString discoveryState;
    };
    // What the reader needs of a page; callers decode the rest with their own records.
    struct Envelope {
        std::vector<Source> sources;
        std::vector<Connection> connections;
        std::optional<QString> nextCursor;
        // Throws JsonError when "sources" or "connections" is missing or malformed.
        static Envelope decode(const QByteArray &page);
        // The same from a page already parsed, so a page is read once for its events and this.
        static Envelope decode(const JsonNode &root);
    };
    using PageFetch = std::function<QCoro::Task<QByteArray>(Date start, Date end, std::optional<QString> cursor)>;
    using PageCheck = std::function<void(const QByteArray &page)>;

    static constexpr double kLongestWindow = 2678400;   // 31 days
    static constexpr int kStoredSnapshots = 64;

    // One page from the configured service, with the signed-in account's token. Throws URLError
    // badURL for a window of no length or over 31 days, and the server client's errors.
    static QCoro::Task<QByteArray> request(Date start, Date end, std::optional<QString> cursor, const ServerClient &client);
    static QCoro::Task<QByteArray> request(Date start, Date end, std::optional<QString> cursor);
    // Follows the cursors; an empty or repeated cursor throws URLError cannotParseResponse.
    static QCoro::Task<std::vector<QByteArray>> readPages(Date start, Date end, PageFetch fetch, PageCheck validate,
                                                          CancellationToken cancellation = {});

    static QString cacheKey(const Scope &scope);
    static std::vector<Snapshot> snapshots(const Scope &scope, ReadCache &cache);
    // Never throws: the cache reports its own write failures.
    static void store(const Snapshot &snapshot, ReadCache &cache);
    static void clear(const Scope &scope, ReadCache &cache);

    static QSet<std::int64_t> readableSourceIDs(const Envelope &envelope);
    static QSet<std::int64_t> coveredSourceIDs(const Envelope &envelope, const DateInterval &window);
    static bool covers(const Source &source, const DateInterval &window);
};

} // namespace ostrel
