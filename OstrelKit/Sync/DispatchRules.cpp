/*
 * Turns the exception of a failed send into a decision about its SyncOp (delivered, parked or
 * refused) and answers narrower yes/no questions about the same errors. Errors arrive as
 * exception_ptr and are told apart by rethrowing and catching by type, mostly through one helper
 * that hands back a copy. The remaining functions read an op's stored JSON fields, tell whether it
 * concerns given tasks, and name it for logs. Nothing here keeps state, so the calls need no order
 * among themselves.
 */
#include "OstrelKit/Sync/DispatchRules.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/KitError.h"

namespace ostrel::DispatchRules {

using Json = nlohmann::ordered_json;

namespace {

// The typed error behind an exception_ptr, kept alive by the pointer itself.
template <typename T>
std::optional<T> errorCopy(const std::exception_ptr &error)
{
    // std::rethrow_exception must not be given a null pointer, so null is answered here as "not
    // this type".
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const T &typed) {
        // The handler also matches classes derived from T; the copy then holds the T part only.
        return typed;
    } catch (...) {
        // a different error type: the caller takes "not this type"
    }
    return std::nullopt;
}

// Only a KitError whose origin is AuthClient counts; a KitError of another origin gives false. The
// pointer must not be null, since it is rethrown without a test.
bool isAuthError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KitError &kit) {
        return kit.origin() == KitError::Origin::AuthClient;
    } catch (...) {
        // any other error is simply not an auth error
    }
    return false;
}

// Statuses that speak of the service or the session rather than of the change: 503 and 401 pass,
// 400, 404 and 409 do not. classify(), isRetryableFailure() and isServiceRefusal() share this set,
// so a status added here changes all three; isOutage() has its own range.
bool isPassingStatus(int status)
{
    return (status >= 500 && status <= 599) || status == 401 || status == 403 || status == 426;
}

// A URL-loading failure that means the service was not reached.
bool isUnreachable(const std::exception_ptr &error)
{
    if (FriendlyError::isConnectivityFailure(error))
        return true;
    // A URLError timeout is tested here in its own right, so it counts whatever the helper above
    // answers for it.
    const auto url = errorCopy<URLError>(error);
    return url && url->code() == URLError::timedOut;
}

// True for what FriendlyError takes as a cancellation and, tested separately, for a URLError with
// the code cancelled.
bool isOwnCancellation(const std::exception_ptr &error)
{
    if (FriendlyError::isCancellation(error))
        return true;
    const auto url = errorCopy<URLError>(error);
    return url && url->code() == URLError::cancelled;
}

// Kinds that change or remove an existing item: a 404 means the item is gone, which is the end
// the change wanted anyway.
bool goneCountsAsDelivered(const SyncOp &op)
{
    return std::visit(
        [](const auto &c) {
            using T = std::decay_t<decltype(c)>;
            // The match is on the exact payload type, so a kind missing from this list gives false
            // and its 404 is refused. A new kind that edits or removes an existing item has to be
            // added by hand; the compiler will not ask for it.
            return std::is_same_v<T, SyncOp::NoteCategoryChange> || std::is_same_v<T, SyncOp::NoteCategorize>
                   || std::is_same_v<T, SyncOp::MeetingChange> || std::is_same_v<T, SyncOp::NotePatch>
                   || std::is_same_v<T, SyncOp::NoteArchive> || std::is_same_v<T, SyncOp::NoteRestore>
                   || std::is_same_v<T, SyncOp::NoteDelete> || std::is_same_v<T, SyncOp::TaskPatch>
                   || std::is_same_v<T, SyncOp::TaskDelete> || std::is_same_v<T, SyncOp::TaskReorder>
                   || std::is_same_v<T, SyncOp::NotePromote> || std::is_same_v<T, SyncOp::TaskListPatch>
                   || std::is_same_v<T, SyncOp::TaskListDelete> || std::is_same_v<T, SyncOp::VocabTermPatch>
                   || std::is_same_v<T, SyncOp::VocabTermDelete>;
        },
        op.payload());
}

} // namespace

std::optional<ServerError> serverError(const std::exception_ptr &error)
{
    return errorCopy<ServerError>(error);
}

// Parses without exceptions: malformed bytes give a discarded value, which is not an object. That,
// like a valid array, number or null, comes back as an empty object, so callers can look up keys
// without testing the type first.
Json jsonObject(const QByteArray &bytes)
{
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

// Keeps every key but only simple values: numbers, booleans, strings and arrays of strings.
// Anything else becomes null under its key. For example {"a":1,"b":["x",2],"c":{}} gives
// {"a":1,"b":null,"c":null}.
Json patchFieldValues(const QByteArray &bytes)
{
    Json typed = Json::object();
    // Held in a named variable because items() refers to the object it walks; a temporary would be
    // gone before the loop ran.
    const Json stored = jsonObject(bytes);
    for (const auto &[key, value] : stored.items()) {
        bool keep = value.is_number() || value.is_boolean() || value.is_string();
        if (value.is_array()) {
            // Starts true and one non-string element clears it, so an empty array is kept as it
            // is.
            keep = true;
            for (const auto &element : value)
                keep = keep && element.is_string();
        }
        typed[key] = keep ? value : Json();
    }
    return typed;
}

// Looks at the status alone, 404 or 405 in an http ServerError. A 404 can equally mean a missing
// item, so the caller has to know which request it came from.
bool isEndpointMissing(const std::exception_ptr &error)
{
    const auto server = errorCopy<ServerError>(error);
    return server && server->kind() == ServerError::Kind::http && (server->status() == 404 || server->status() == 405);
}

// An op touches a task when it names it as its own id, as the parent in its fields, or in a
// reorder list. A patch that moves task B under a held task A therefore counts even if B is not in
// the set.
bool touchesTasks(const SyncOp &op, const std::set<QString> &taskIDs)
{
    auto parentHeld = [&](const QByteArray &fields) {
        // A missing parent_id reads as null, and so does an explicit null; neither is a string, so
        // both mean no parent here.
        const Json parent = jsonObject(fields).value("parent_id", Json());
        return parent.is_string() && taskIDs.count(QString::fromStdString(parent.get<std::string>())) > 0;
    };
    if (const auto *create = op.as<SyncOp::TaskCreate>())
        return taskIDs.count(create->id) > 0 || parentHeld(create->fields);
    if (const auto *patch = op.as<SyncOp::TaskPatch>())
        return taskIDs.count(patch->id) > 0 || parentHeld(patch->fields);
    if (const auto *deletion = op.as<SyncOp::TaskDelete>())
        return taskIDs.count(deletion->id) > 0;
    if (const auto *reorder = op.as<SyncOp::TaskReorder>()) {
        for (const QString &id : reorder->ids) {
            if (taskIDs.count(id))
                return true;
        }
    }
    return false;
}

// Wider than isOutage(): a 401, a 403, a 426 or an auth client error is retryable too, although
// the service did answer.
bool isRetryableFailure(const std::exception_ptr &error)
{
    if (isUnreachable(error))
        return true;
    const auto server = errorCopy<ServerError>(error);
    if (server && server->kind() == ServerError::Kind::http && isPassingStatus(server->status()))
        return true;
    return isAuthError(error);
}

// True only when the server answered with a passing status; a timeout or lost connection is not a
// refusal.
bool isServiceRefusal(const std::exception_ptr &error)
{
    const auto server = errorCopy<ServerError>(error);
    return server && server->kind() == ServerError::Kind::http && isPassingStatus(server->status());
}

// Says that the service is down or out of reach, not that it turned the caller away: 503 is an
// outage, 401 is not. Null means no error and so no outage.
bool isOutage(const std::exception_ptr &error)
{
    if (!error)
        return false;
    if (isUnreachable(error))
        return true;
    const auto server = errorCopy<ServerError>(error);
    return server
           && (server->kind() == ServerError::Kind::connectivity
               || (server->kind() == ServerError::Kind::http && server->status() >= 500 && server->status() <= 599));
}

// A ServerError is settled first, by its kind and status; the other tests serve errors of other
// types. With 503 any op is parked; with 404 a NoteDelete is delivered but a NoteCreate is
// refused; with 400 any op is refused.
SendOutcome classify(const std::exception_ptr &error, const SyncOp &op)
{
    if (const auto server = errorCopy<ServerError>(error)) {
        switch (server->kind()) {
        case ServerError::Kind::http:
            // Tested before 404 and the general refusal, so a passing status parks the op whatever
            // its kind.
            if (isPassingStatus(server->status()))
                return SendOutcome::parked;
            if (server->status() == 404)
                return goneCountsAsDelivered(op) ? SendOutcome::delivered : SendOutcome::refused;
            return SendOutcome::refused;
        case ServerError::Kind::connectivity:
            return SendOutcome::parked;
        case ServerError::Kind::conflict:
        case ServerError::Kind::badURL:
            return SendOutcome::refused;
        }
    }
    // Our own cancellation (shutdown, sign-out) says nothing about the change: keep it for every
    // kind, never drop it as refused.
    if (isOwnCancellation(error))
        return SendOutcome::parked;
    // An OpPark error asks for parking by its type alone; nothing in it is read.
    if (errorCopy<OpPark>(error))
        return SendOutcome::parked;
    if (isUnreachable(error) || isAuthError(error))
        return SendOutcome::parked;
    // The default is refusal, so a new error type that should keep the op needs a test above this
    // line.
    return SendOutcome::refused;
}

// Builds the text from the kind with ids or a count, never from the op's field contents.
QString logText(const SyncOp &op)
{
    return std::visit(
        [](const auto &c) -> QString {
            using T = std::decay_t<decltype(c)>;
            // The branches must be if constexpr, because each payload type has its own members and
            // a plain if would have to compile all of them for every type. The last else takes
            // whatever is left, so a new kind needs its own branch before it or, if it has a
            // fitting id, it is logged as vocabTermDelete.
            if constexpr (std::is_same_v<T, SyncOp::InvitationEmail>)
                return QStringLiteral("invitationEmail(requestID: %1)").arg(c.requestID);
            else if constexpr (std::is_same_v<T, SyncOp::ContentImport>)
                return QStringLiteral("contentImport(%1)").arg(c.mutation.operationID);
            else if constexpr (std::is_same_v<T, SyncOp::CalendarEvent>)
                return QStringLiteral("calendarEvent(%1)").arg(c.mutation.operationID);
            else if constexpr (std::is_same_v<T, SyncOp::WorkSession>)
                return QStringLiteral("workSession(%1, operation: %2)").arg(c.mutation.id, c.mutation.operationID);
            else if constexpr (std::is_same_v<T, SyncOp::NoteCategoryCreate>)
                return QStringLiteral("noteCategoryCreate(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::NoteCategoryChange>)
                return QStringLiteral("noteCategoryChange(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::NoteCategorize>)
                return QStringLiteral("noteCategorize(%1, %2)").arg(c.noteID, c.categoryID);
            else if constexpr (std::is_same_v<T, SyncOp::PreparationCreate>)
                return QStringLiteral("preparationCreate(%1)").arg(c.occurrenceID);
            else if constexpr (std::is_same_v<T, SyncOp::MeetingChange>)
                return QStringLiteral("meetingChange(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::NoteCreate>)
                return QStringLiteral("noteCreate(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::NotePatch>)
                return QStringLiteral("notePatch(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::NoteArchive>)
                return QStringLiteral("noteArchive(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::NoteRestore>)
                return QStringLiteral("noteRestore(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::NoteDelete>)
                return QStringLiteral("noteDelete(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::TaskCreate>)
                return QStringLiteral("taskCreate(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::TaskPatch>)
                return QStringLiteral("taskPatch(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::TaskTagChange>)
                return QStringLiteral("taskTagChange");
            else if constexpr (std::is_same_v<T, SyncOp::TaskDelete>)
                return QStringLiteral("taskDelete(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::TaskReorder>)
                return QStringLiteral("taskReorder(%1 tasks)").arg(c.ids.size());
            else if constexpr (std::is_same_v<T, SyncOp::NotePromote>)
                return QStringLiteral("notePromote(%1)").arg(c.noteID);
            else if constexpr (std::is_same_v<T, SyncOp::TaskListCreate>)
                return QStringLiteral("taskListCreate(%1)").arg(c.tempID);
            else if constexpr (std::is_same_v<T, SyncOp::TaskListPatch>)
                return QStringLiteral("taskListPatch(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::TaskListDelete>)
                return QStringLiteral("taskListDelete(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::VocabTermCreate>)
                return QStringLiteral("vocabTermCreate(%1)").arg(c.id);
            else if constexpr (std::is_same_v<T, SyncOp::VocabTermPatch>)
                return QStringLiteral("vocabTermPatch(%1)").arg(c.id);
            else
                return QStringLiteral("vocabTermDelete(%1)").arg(c.id);
        },
        op.payload());
}

} // namespace ostrel::DispatchRules
