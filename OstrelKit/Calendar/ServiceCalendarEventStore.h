#pragma once

// The service's calendar events of one account scope: held by 28-day windows, each window read
// from the service's range feed (widened by a day on each side, all pages), every completed read
// saved to the read cache so that a restart or an account switch shows events at once, and the
// service's source envelope kept to tell complete, fresh answers from partial ones. Main thread;
// a scope change or reset replaces the generation so that reads started before it are dropped.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "OstrelKit/Models/CalendarEventWrite.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Server/SyncPayloads.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace ostrel {
class ReadCache;
}

namespace ostrel::calendar {

struct ServiceCalendarEventStoreEnvironment {
    std::function<Date()> now = [] { return Date::now(); };
    std::function<GregorianCalendar()> calendar = [] { return GregorianCalendar::current(); };
    // One page of the range feed; the signed-in account's by default.
    CalendarRangeReader::PageFetch fetchPage = [](Date start, Date end, std::optional<QString> cursor) {
        return CalendarRangeReader::request(start, end, std::move(cursor));
    };
    // Left empty: the signed-in account's scope key, the service's write list, a timer.
    std::function<std::optional<QString>()> owner;
    std::function<QCoro::Task<std::vector<CalendarEventWrite>>()> readWrites;
    std::function<QCoro::Task<>(double seconds)> wait;
    // Left empty: the event writes of the signed-in account still in the local outbox.
    std::function<std::vector<server::EventMutation>()> queuedWrites;
};

class ServiceCalendarEventStore : public CalendarEventStore {
    Q_OBJECT
public:
    using Environment = ServiceCalendarEventStoreEnvironment;

    static constexpr double kFreshSeconds = 300;
    static constexpr double kSourceSyncSeconds = 1800;
    static constexpr double kFirstPoll = 3;
    static constexpr double kPollGrowth = 1.6;
    static constexpr double kLongestPoll = 60;

    ServiceCalendarEventStore(ReadCache &disk, Environment environment = {}, QObject *parent = nullptr);
    ~ServiceCalendarEventStore() override;

    std::optional<CalendarEventScope> scope() const override { return m_scope; }
    QUuid projectionRevision() const override { return m_projectionRevision; }
    std::vector<TaskCalendarEvent> events(const DateInterval &range, const CalendarEventScope &scope) const override;
    std::vector<TaskCalendarEvent> projectPendingWrites(std::vector<TaskCalendarEvent> events, const DateInterval &range) const override;
    bool isLoading(const DateInterval &range) const override;
    bool hasFailed(const DateInterval &range) const override;
    bool isFresh(const DateInterval &range) const override;
    bool needsSourceRefresh() const override;
    std::optional<QString> statusMessage() const override;
    bool cacheHolds(Date window) const override { return m_cache.holds(window); }
    QSet<std::int64_t> coveredSources(const DateInterval &span, const CalendarEventScope &scope, const GregorianCalendar &calendar) const override;
    void setScope(const CalendarEventScope &scope) override;
    void reset() override;
    void forgetStoredRanges(const CalendarEventScope &scope) override;
    void refreshEventWrites(bool active, bool force) override;
    QCoro::Task<> load(const DateInterval &range, const CalendarEventScope &scope, bool force, CancellationToken cancel = {}) override;

    // Complete and current: every window fresh and unfailed, sources synced over the range, every
    // connection active.
    bool isSettled(const DateInterval &range) const;
    // Whether the service's calendars are known to have lost the event: its calendar is gone, or
    // every window it spans was read after `seenAt` without it (nor among `shownElsewhere`'s).
    bool confirmsRemoval(const TaskCalendarEvent &event, Date seenAt,
                         const std::function<std::vector<TaskCalendarEvent>(const std::vector<TaskCalendarEvent> &, const DateInterval &)> &shownElsewhere) const;
    // The same with this store's pending writes as what is shown elsewhere.
    bool confirmsRemoval(const TaskCalendarEvent &event, Date seenAt) const override;

    // Awaitable form of load(): returns when the range's windows are read, one failed, the scope
    // changed or `cancel` was cancelled (checked before each window).
    QCoro::Task<> loadRange(DateInterval range, CalendarEventScope scope, bool force, CancellationToken cancel = {});
    // Reads one window of the scope from the service (all pages), saves the read and gives its
    // events. Throws the read's failure, or CancelledError when the scope changed meanwhile.
    QCoro::Task<std::vector<TaskCalendarEvent>> fetchWindow(DateInterval window, std::uint64_t generation, CalendarEventScope scope,
                                                            GregorianCalendar calendar);

    // The signed-in account's pending event writes; empty for another account's.
    std::vector<CalendarEventWrite> currentEventWrites() const;
    bool isRefreshingWrites() const { return m_writesRunning; }

    // Which connected account each calendar source of the scope belongs to, by source id.
    const QHash<std::int64_t, CalendarConnectionRef> &sourceAccounts() const { return m_sourceAccounts; }
    // The same as provider names ("google"), as the calendar sidebars label them.
    QHash<std::int64_t, QString> sourceProviders() const;
    // Reads the sources again unless a read of the scope is under 300 seconds old (or `force`);
    // while a read runs, another call starts none and waits for that read to end (it brings the
    // answer for every caller). A read that lands after a reset or a
    // change of scope is dropped; a failure changes nothing.
    using SourceReader = std::function<QCoro::Task<std::vector<CalendarSourceOut>>()>;
    QCoro::Task<> refreshSourceAccounts(bool force, SourceReader reader);

    const CalendarEventCache &cache() const { return m_cache; }
    const std::optional<CalendarRangeReader::Envelope> &sourceEnvelope() const { return m_envelope; }
    void setSourceEnvelope(std::optional<CalendarRangeReader::Envelope> envelope);

Q_SIGNALS:
    void windowSettled();
    // The running read of the sources' accounts ended (read, failed or dropped by a reset).
    void sourceAccountsSettled();

private:
    void touchProjection();
    bool overlapsAny(const std::map<Date, Date> &windows, const DateInterval &range) const;
    bool windowFresh(const DateInterval &window) const;
    std::vector<CalendarEventWrite> savedWrites(const QString &owner) const;
    void stopWrites();
    QCoro::Task<> pollWrites(std::uint64_t generation, QString owner);

    ReadCache &m_disk;
    Environment m_env;
    std::optional<CalendarEventScope> m_scope;
    QUuid m_projectionRevision = QUuid::createUuid();
    std::optional<CalendarRangeReader::Envelope> m_envelope;
    CalendarEventCache m_cache{64};
    std::map<Date, Date> m_loading;   // window start -> end
    std::map<Date, Date> m_failed;
    std::uint64_t m_generation = 1;
    // Cancelled with each reset, so a window read of the old scope stops at its next page.
    CancellationSource m_readCancel;
    std::vector<CalendarEventWrite> m_writes;
    std::optional<QString> m_writeOwner;
    std::optional<Date> m_writesReadAt;
    std::uint64_t m_writeGeneration = 1;
    bool m_writesRunning = false;
    QHash<std::int64_t, CalendarConnectionRef> m_sourceAccounts;
    std::optional<Date> m_sourceAccountsReadAt;
    bool m_sourceAccountsReading = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ostrel::calendar
