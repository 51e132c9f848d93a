// Delivery of calendar event writes and work-session changes: both keep the service's account of
// the change in the read cache for the calendar pages.

#include "OstrelKit/Models/CalendarEventWrite.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpDispatcher.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

namespace ostrel {

// Takes the mutation by value, so it lives in the coroutine's frame across the wait for the
// service. The answer ends up in two records, one for this write alone and one in the scope's
// list.
QCoro::Task<> OpDispatcher::deliverCalendarEvent(SyncOp::EventMutation mutation, std::int64_t generation)
{
    const std::shared_ptr<SyncTransport> transport = m_host.transport();
    const QByteArray answer = co_await transport->sendCalendarEvent(mutation);
    // The account or the outbox may have changed during the send, so both checks come before
    // anything is cached.
    checkGeneration(generation);
    checkScope(mutation.scope);

    CalendarEventWrite write = CalendarEventWrite::fromJsonData(answer);
    // Case is ignored here: an answer for "AB12" settles a queued "ab12".
    if (write.operationID.compare(mutation.operationID, Qt::CaseInsensitive) != 0)
        throw WorkSessionStoreFailure(WorkSessionStoreFailure::Kind::invalidSession);
    // Kept under the queued spelling, so the accounts of one write always meet in the merge.
    write.operationID = mutation.operationID;
    const QString key = mutation.scope + mutation.operationID;
    std::optional<CalendarEventWrite> cached;
    if (const auto bytes = m_host.cacheData(CacheKind::calendarEventWrite, key))
        cached = CalendarEventWrite::read(*bytes);
    write = CalendarEventWrite::latest(write, cached);
    m_host.cacheReplace(write.jsonData(), CacheKind::calendarEventWrite, key);

    // The list shares the kind with the single records; the "list:" prefix keeps its id apart from
    // theirs.
    const QString listID = QStringLiteral("list:") + mutation.scope;
    std::vector<CalendarEventWrite> list;
    if (const auto bytes = m_host.cacheData(CacheKind::calendarEventWrite, listID))
        list = CalendarEventWrite::decodeList(*bytes);
    std::optional<CalendarEventWrite> previous;
    std::vector<CalendarEventWrite> kept;
    // Takes this write's entries out and remembers the first of them for the merge. The others
    // keep their order and the merged entry goes last: [A, B, C] with an answer for B becomes [A,
    // C, B].
    for (auto &entry : list) {
        if (entry.operationID == write.operationID) {
            if (!previous)
                previous = entry;
        } else {
            kept.push_back(std::move(entry));
        }
    }
    kept.push_back(CalendarEventWrite::latest(write, previous));
    m_host.cacheReplace(CalendarEventWrite::encodeList(kept), CacheKind::calendarEventWrite, listID);
    m_host.advanceCalendarEventRevision();
}

QCoro::Task<> OpDispatcher::deliverWorkSession(SyncOp::SessionMutation mutation, std::int64_t generation)
{
    const std::shared_ptr<SyncTransport> transport = m_host.transport();
    const WorkSessionOut session = co_await transport->sendWorkSession(mutation);
    checkGeneration(generation);
    checkScope(mutation.scope);
    // Throws before the cache is touched when the session does not fit the queued change.
    WorkSessionRecords::validate(session, mutation.id, mutation.taskID);

    bool taskGoing = false;
    // Both lists count, because a deletion that was set aside waits in the deferred one. With a
    // deletion pending the session is not cached, yet the pages are still told.
    for (const auto *list : {&m_host.deferred(), &m_host.queue()}) {
        for (const SyncOp &op : *list) {
            const auto *deletion = op.as<SyncOp::TaskDelete>();
            taskGoing = taskGoing || (deletion && deletion->id == mutation.taskID);
        }
    }
    if (!taskGoing)
        m_host.cacheReplace(session.cacheJsonData(), CacheKind::workSession,
                            WorkSessionRecords::recordID(mutation.scope, mutation.id));
    m_host.workSessionsChanged({});
}

} // namespace ostrel
