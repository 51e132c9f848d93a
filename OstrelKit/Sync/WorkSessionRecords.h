#pragma once

// The cached form of work sessions and of refused work-session changes: the failure record, the
// check of a session the service returned, and the record ids the cache files are named by.

#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Server/Neighbours/WorkPlanning.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>
#include <optional>
#include <set>

namespace ostrel {

class OpDispatchHost;

using WorkSessionStoreFailure = server::WorkSessionFailure;

// Why the service refused a work-session change, kept until the user retries or resolves it.
struct WorkSessionFailure {
    enum class Reason { conflict, rejected, deleted, unavailable };
    Reason reason = Reason::rejected;
    std::optional<QByteArray> current;                  // the service's copy of the session
    std::optional<std::set<QString>> schedulingConflicts;

    QByteArray encode() const;
    static std::optional<WorkSessionFailure> decode(const QByteArray &bytes);
    friend bool operator==(const WorkSessionFailure &, const WorkSessionFailure &) = default;
};
QString workSessionFailureReasonText(WorkSessionFailure::Reason reason);

namespace WorkSessionRecords {

inline const QStringList &conflictCodes()
{
    static const QStringList codes{QStringLiteral("before_task_start"), QStringLiteral("after_task_deadline"),
                                   QStringLiteral("session_overlap")};
    return codes;
}

inline QString recordID(const QString &scope, const QString &sessionID) { return scope + QLatin1Char('-') + sessionID; }
inline QString failureID(const QString &scope, const QString &operationID) { return scope + QLatin1Char('-') + operationID; }

// Throws WorkSessionStoreFailure(invalidSession) unless the session is whole and, when given, the
// expected session and task.
void validate(const WorkSessionOut &session, const std::optional<QString> &id, const std::optional<QString> &taskID);
// The session from record or answer bytes, or none when it does not decode or validate.
std::optional<WorkSessionOut> decodeValid(const QByteArray &bytes, const std::optional<QString> &id,
                                          const std::optional<QString> &taskID);

// The failure record of a refused change, from the refusal.
WorkSessionFailure failureFor(const SyncOp::SessionMutation &mutation, const std::exception_ptr &error,
                              std::optional<QByteArray> *currentCopy);
// Writes the failure record (and the service's copy when it came with the refusal); false when
// the record could not be written.
bool recordFailure(OpDispatchHost &host, const SyncOp::SessionMutation &mutation, const std::exception_ptr &error);
std::optional<WorkSessionFailure> failure(const OpDispatchHost &host, const SyncOp::SessionMutation &mutation);

} // namespace WorkSessionRecords
} // namespace ostrel
