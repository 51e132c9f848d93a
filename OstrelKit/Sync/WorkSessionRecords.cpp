/*
 * Turns a failed work-session change into a small JSON record in the cache, reads it back, and
 * checks that sessions are whole. recordFailure leads through most of it: failureFor sorts the
 * error into a reason, the service's current copy of the session is cached if there is a valid
 * one, then the record is written and the host is told. failure() later finds that record by the
 * same scope and operation id. validate throws on a bad session, while decodeValid turns any such
 * problem into "no session", which lets failureFor try bytes it cannot rely on.
 */
#include "OstrelKit/Sync/WorkSessionRecords.h"
#include "OstrelKit/Base/TimeZoneID.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Sync/DispatchRules.h"
#include "OstrelKit/Sync/OpDispatchHost.h"

#include <QtCore/QTimeZone>
#include "OstrelKit/Base/Json.h"

namespace ostrel {

using Json = nlohmann::ordered_json;

namespace {

// Exactly the 36-character form: the ids key cached records, and QUuid ignores a tail.
bool isUuid(const QString &text)
{
    // The all-zero UUID parses but identifies nothing, so it is refused as well.
    const auto uuid = Uuid::parse(text);
    return uuid && !uuid->isNull();
}

} // namespace

// These texts are the stored form, and WorkSessionFailure::decode compares against the same four.
// Changing one here alone would make the records unreadable.
QString workSessionFailureReasonText(WorkSessionFailure::Reason reason)
{
    switch (reason) {
    case WorkSessionFailure::Reason::conflict: return QStringLiteral("conflict");
    case WorkSessionFailure::Reason::rejected: return QStringLiteral("rejected");
    case WorkSessionFailure::Reason::deleted: return QStringLiteral("deleted");
    case WorkSessionFailure::Reason::unavailable: return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new reason is not handled above.
    return QStringLiteral("rejected");
}

QByteArray WorkSessionFailure::encode() const
{
    Json o = Json::object();
    o["reason"] = workSessionFailureReasonText(reason).toStdString();
    // The copy is raw bytes, and dump() throws on text that is not valid UTF-8, hence Base64. An
    // absent value leaves its key out, so an empty set of conflicts stays distinct from none.
    if (current)
        o["current"] = current->toBase64().toStdString();
    if (schedulingConflicts) {
        Json codes = Json::array();
        for (const QString &code : *schedulingConflicts)
            codes.push_back(code.toStdString());
        o["schedulingConflicts"] = codes;
    }
    return QByteArray::fromStdString(o.dump());
}

std::optional<WorkSessionFailure> WorkSessionFailure::decode(const QByteArray &bytes)
{
    // The last argument turns parse exceptions off: broken bytes give a discarded value, which the
    // object test below refuses.
    const Json o = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!o.is_object() || !o.value("reason", Json()).is_string())
        return std::nullopt;
    WorkSessionFailure failure;
    const QString reason = QString::fromStdString(o["reason"].get<std::string>());
    if (reason == QLatin1String("conflict"))
        failure.reason = Reason::conflict;
    else if (reason == QLatin1String("rejected"))
        failure.reason = Reason::rejected;
    else if (reason == QLatin1String("deleted"))
        failure.reason = Reason::deleted;
    else if (reason == QLatin1String("unavailable"))
        failure.reason = Reason::unavailable;
    else
        return std::nullopt;
    // A missing key and a null both mean "no copy". A value of the wrong type or with bad Base64
    // refuses the whole record, so a damaged one is not passed off as a failure without a copy.
    if (o.contains("current") && !o["current"].is_null()) {
        if (!o["current"].is_string())
            return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(o["current"].get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        failure.current = *decoded;
    }
    if (o.contains("schedulingConflicts") && !o["schedulingConflicts"].is_null()) {
        if (!o["schedulingConflicts"].is_array())
            return std::nullopt;
        // A set, so a code that is listed twice is kept once.
        std::set<QString> codes;
        for (const Json &code : o["schedulingConflicts"]) {
            if (!code.is_string())
                return std::nullopt;
            codes.insert(QString::fromStdString(code.get<std::string>()));
        }
        failure.schedulingConflicts = std::move(codes);
    }
    return failure;
}

namespace WorkSessionRecords {

void validate(const WorkSessionOut &session, const std::optional<QString> &id, const std::optional<QString> &taskID)
{
    const QString state = session.state.rawValue();
    // The ids are compared only when the caller names them. The version must be at least 1, and
    // the end must lie strictly after the start, so a session of zero length is refused. Any state
    // beyond the three listed is refused too.
    const bool whole = isUuid(session.id) && isUuid(session.taskID) && (!id || session.id == *id)
                       && (!taskID || session.taskID == *taskID) && session.version > 0
                       && session.endsAt.timeIntervalSinceReferenceDate() > session.startsAt.timeIntervalSinceReferenceDate()
                       && !session.updatedAtRaw.isEmpty()
                       && (session.timeZone == QLatin1String("UTC")
                           || isKnownTimeZoneID(session.timeZone))
                       && (state == QLatin1String("planned") || state == QLatin1String("cancelled")
                           || state == QLatin1String("released"));
    if (!whole)
        throw WorkSessionStoreFailure(WorkSessionStoreFailure::Kind::invalidSession);
}

std::optional<WorkSessionOut> decodeValid(const QByteArray &bytes, const std::optional<QString> &id,
                                          const std::optional<QString> &taskID)
{
    // Catches everything, so unreadable bytes and a session that fails validation look the same to
    // the caller.
    try {
        WorkSessionOut session = ServerClient::decodeWorkSession(bytes);
        validate(session, id, taskID);
        return session;
    } catch (...) {
        return std::nullopt;
    }
}

WorkSessionFailure failureFor(const SyncOp::SessionMutation &mutation, const std::exception_ptr &error,
                              std::optional<QByteArray> *currentCopy)
{
    WorkSessionFailure failure;
    const auto server = DispatchRules::serverError(error);
    // A change without a base version counts as the creation of a session, and the same status can
    // mean something else for it.
    const bool create = !mutation.baseVersion.has_value();
    if (server && server->kind() == ServerError::Kind::conflict) {
        failure.reason = WorkSessionFailure::Reason::conflict;
    } else if (server && server->kind() == ServerError::Kind::http) {
        const int status = server->status();
        // A session being created cannot have been deleted, so 404 says the service does not offer
        // the route: unavailable. For a change to an existing session 404 means deleted, while 405
        // falls through to rejected, as does a 500 for either.
        if (create && (status == 404 || status == 405 || status == 501))
            failure.reason = WorkSessionFailure::Reason::unavailable;
        else if (status == 404)
            failure.reason = WorkSessionFailure::Reason::deleted;
        else
            failure.reason = WorkSessionFailure::Reason::rejected;
    } else {
        failure.reason = WorkSessionFailure::Reason::rejected;
    }
    // Only the conflict branch sets that reason, and it has tested `server`, so the uses of it
    // below cannot meet a null.
    if (failure.reason != WorkSessionFailure::Reason::conflict)
        return failure;

    if (const auto current = server->conflictCurrent()) {
        const QByteArray bytes = QByteArray::fromStdString(current->dump());
        // The copy is kept only if it is a whole session with this change's id and task.
        if (decodeValid(bytes, mutation.id, mutation.taskID)) {
            failure.current = bytes;
            if (currentCopy)
                *currentCopy = bytes;
        }
    }
    // The scheduling codes are looked for only when a create got no usable copy.
    if (!failure.current && create) {
        const QByteArray &body = server->conflictBody();
        const Json root = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
        // value() throws on anything but an object, so each level is tested before it is asked.
        const Json detail = root.is_object() ? root.value("detail", Json()) : Json();
        if (detail.is_object() && detail.value("reason", Json()) == "scheduling_conflict"
            && detail.value("conflicts", Json()).is_array()) {
            std::set<QString> codes;
            // All or nothing: once one entry is not a string or not a known code, `known` stays
            // false and the codes already collected are dropped. An empty array passes and gives
            // an empty set.
            bool known = true;
            for (const Json &code : detail["conflicts"]) {
                known = known && code.is_string()
                        && conflictCodes().contains(QString::fromStdString(code.get<std::string>()));
                if (known)
                    codes.insert(QString::fromStdString(code.get<std::string>()));
            }
            if (known)
                failure.schedulingConflicts = std::move(codes);
        }
    }
    return failure;
}

bool recordFailure(OpDispatchHost &host, const SyncOp::SessionMutation &mutation, const std::exception_ptr &error)
{
    std::optional<QByteArray> current;
    const WorkSessionFailure failure = failureFor(mutation, error, &current);
    if (current) {
        try {
            host.cacheReplace(*current, CacheKind::workSession, recordID(mutation.scope, mutation.id));
        } catch (...) {
            // The copy is a convenience; the record below is what counts.
        }
    }
    // The record is what failure() reads later. If it cannot be written, false tells the caller so
    // and the host is not notified.
    try {
        host.cacheReplace(failure.encode(), CacheKind::workSessionFailure, failureID(mutation.scope, mutation.operationID));
    } catch (...) {
        return false;
    }
    host.workSessionsChanged({});
    return true;
}

std::optional<WorkSessionFailure> failure(const OpDispatchHost &host, const SyncOp::SessionMutation &mutation)
{
    // No record and an unreadable one both give nothing.
    const auto bytes = host.cacheData(CacheKind::workSessionFailure, failureID(mutation.scope, mutation.operationID));
    return bytes ? WorkSessionFailure::decode(*bytes) : std::nullopt;
}

} // namespace WorkSessionRecords
} // namespace ostrel
