#pragma once

// Work sessions as the pages see them while changes wait in the outbox, and the commands that
// queue those changes: create, edit, retry and the resolution of a refused change.
// Main thread only.

#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Sync/OpDispatchHost.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

class WorkSessionCommands {
public:
    explicit WorkSessionCommands(OpDispatchHost &host) : m_host(host) {}

    // The cached session with every pending change laid over it; none when it does not exist
    // (or no longer will, its task being deleted) or another account is signed in.
    std::optional<WorkSessionOut> workSession(const QString &scope, const QString &id, bool checkOverlaps = true) const;
    bool isOutboxEmpty() const;
    std::vector<SyncOp::SessionMutation> pendingSessionMutations(const QString &scope) const;
    bool hasPendingCompletionChange(const QString &taskID) const;
    std::set<QString> workSessionIDs(const QString &scope) const;
    bool overlapsPlannedSession(const QString &otherID, const QString &sessionID, const QString &scope, Date startsAt,
                                Date endsAt) const;
    std::set<QString> schedulingConflicts(const QString &sessionID) const;

    // Throw WorkSessionStoreFailure.
    WorkSessionOut createWorkSession(const QString &taskID, const WorkSessionDraft &draft, const QString &sessionID);
    WorkSessionOut editWorkSession(const QString &id, const WorkSessionEdit &edit);
    void retryWorkSession(const QString &id);
    void queueSessionMutation(const SyncOp::SessionMutation &mutation);
    void resolveWorkSessionConflict(const QString &id, bool keepLocal);

    // Tests move the clock (seconds since the reference date).
    void setNow(std::function<Date()> now) { m_now = std::move(now); }

private:
    std::vector<SyncOp> pendingOps() const;
    void clearFailureRecords(const QString &scope, const std::vector<SyncOp::SessionMutation> &mutations);

    OpDispatchHost &m_host;
    std::function<Date()> m_now = [] { return Date::now(); };
};

} // namespace ostrel
