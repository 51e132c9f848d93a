#pragma once

// The read side of work sessions for the signed-in account: cached sessions with the outbox laid
// over them, their sync state, and the loading of date ranges from the service into the cache.
// Main thread only; queries never fail, an empty answer means no such session or signed out.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class OpHub;

struct WorkSessionSyncState {
    enum class Kind { failed, localOnly, pending, synced };
    Kind kind = Kind::synced;
    std::optional<WorkSessionFailure::Reason> reason;   // failed only
    friend bool operator==(const WorkSessionSyncState &, const WorkSessionSyncState &) = default;
};

class WorkSessionStore {
public:
    // What a session map was built from; none while anything waits in the outbox.
    struct Revision {
        QString owner;
        std::int64_t generation = 0;
        std::int64_t operations = 0;
        ReadCache::Revision rows;
        friend bool operator==(const Revision &, const Revision &) = default;
    };
    // One stored answer of the service for a date range; the sessions are in their own files.
    struct RangeSnapshot {
        QString scope;
        Date start;
        Date end;
        Date fetchedAt;
        QStringList ids;
        QByteArray encode() const;
        static std::optional<RangeSnapshot> decode(const QByteArray &bytes);
    };
    using RangeReader = std::function<QCoro::Task<QByteArray>(DateInterval range)>;

    static constexpr double kLongestRange = 2678400;   // 31 days
    static constexpr double kFreshFor = 300;

    WorkSessionStore(OpHub &hub, OpDispatchHost &host, std::function<std::optional<QString>()> scope, RangeReader read,
                     std::function<Date()> now = [] { return Date::now(); });
    ~WorkSessionStore();

    std::optional<Revision> revision() const;
    std::optional<WorkSessionOut> session(const QString &id);
    std::optional<WorkSessionSyncState> syncState(const QString &id);
    std::vector<WorkSessionOut> sessions(const std::optional<QString> &taskID, bool allStates);
    std::vector<WorkSessionOut> sessions(const DateInterval &in, bool allStates);
    // Every state's sessions as sessions(nullopt, true) gives them, their files read and decoded
    // off the main thread; none when nothing is cached for the revision's account in one piece
    // (the outbox holds changes: those are laid over on the main thread) or the store no longer
    // stands at `revision` when the read is done. The map it leaves makes the next queries cheap.
    QCoro::Task<std::optional<std::vector<WorkSessionOut>>> sessionsOffThread(Revision revision);

    bool isRangeFresh(const DateInterval &range, double maxAge) const;
    // The planned sessions of the range, fetched unless a fresh answer is cached. Throws
    // WorkSessionStoreFailure, the reader's error, the cache's error or CancelledError.
    QCoro::Task<std::vector<WorkSessionOut>> load(DateInterval range, bool force);

private:
    const std::map<QString, WorkSessionOut> &sessionsByID(const Revision &revision);
    QStringList cachedSessionIDs(const QString &scope) const;
    QCoro::Task<std::vector<WorkSessionOut>> fetch(DateInterval range, QString scope, std::int64_t generation,
                                                   std::int64_t operations);
    // An answer decoded, with the stored copies of its sessions by record id as read when it came
    // (none: read them here).
    struct Fetched {
        std::vector<WorkSessionOut> sessions;
        std::optional<std::map<QString, QByteArray>> stored;
    };
    // Checks the whole answer before writing any of it; none once it is written (the caller reads
    // the range back), else the sessions that stand because local changes won over it.
    std::optional<std::vector<WorkSessionOut>> storeFetched(const Fetched &answer, const DateInterval &range, const QString &scope,
                                             std::int64_t operations);
    void dropRangeSnapshots(const QString &scope);

    OpHub &m_hub;
    OpDispatchHost &m_host;
    WorkSessionCommands m_fold;
    std::function<std::optional<QString>()> m_scope;
    RangeReader m_read;
    std::function<Date()> m_now;
    std::map<QString, std::shared_ptr<SingleFlight<std::vector<WorkSessionOut>>>> m_inFlight;   // one fetch per range key
    std::optional<std::pair<Revision, std::map<QString, WorkSessionOut>>> m_snapshot;
    // Lets a read resuming after the store is gone know it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ostrel
