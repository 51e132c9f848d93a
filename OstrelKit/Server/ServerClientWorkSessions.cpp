/*
 * Reads and writes work sessions and asks the service which planning features are on. Each request
 * is tied to a scope supplied by the workPlanning neighbour, which is compared again once the
 * request is built, so that it is not sent under another scope. workSessionData returns raw bytes,
 * which decodeWorkSessions turns into records one by one through decodeWorkSession; the reply to a
 * write is decoded by the same function. A lost scope or an unusable record is thrown as
 * WorkSessionFailure.
 */
#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

namespace ostrel {

using server::ServerNeighbours;
using server::WorkSessionFailure;

namespace {

// A missing neighbour and a neighbour without a scope look the same to callers: both give nullopt.
std::optional<QString> currentScope()
{
    const auto &planning = ServerNeighbours::current().workPlanning;
    return planning ? planning->currentScope() : std::nullopt;
}

// ISO-8601 with fractional seconds and a zone offset written without a colon ("+0200"); UTC when
// no zone is written.
std::optional<Date> parseCompactOffset(const QString &text)
{
    // The fraction is required and the offset must have no colon, so "10:00:00Z" and "+02:00" do
    // not match and are left to the fallback in parseServerDate.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{1,9})(Z|[+-]\d{4})?$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern checks digits, not ranges: month 13 or hour 24 gets past it and is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    const QString zone = match.captured(8);
    if (!zone.isEmpty() && zone != QLatin1String("Z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // "-0330" splits into the sign -1, 03 and 30, giving -(10800 + 1800) = -12600 seconds.
        offsetSeconds = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60);
    }
    // The written time is local, so the offset is subtracted to reach UTC. For
    // "1970-01-01T02:00:10.25+0200", the time read as UTC is 7210 seconds; less 7200 that is 10,
    // and the fraction "25" adds 25 / 100, giving 10.25.
    const qint64 whole = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - offsetSeconds;
    const QString fraction = match.captured(7);
    const double part = fraction.toDouble() / std::pow(10.0, fraction.size());
    return Date::fromUnixSeconds(double(whole) + part);
}

} // namespace

std::optional<Date> ServerClient::parseServerDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The compact form is tried first; a text it refuses, whether for its shape or its ranges,
    // goes unchanged to the general parser.
    if (const auto compact = parseCompactOffset(*text))
        return compact;
    return APIDate::parse(text);
}

WorkSessionOut ServerClient::decodeWorkSession(const QByteArray &bytes, ostrel::SourceLocation where)
{
    WorkSessionOut session = decodeResponse<WorkSessionOut>(bytes, nullptr, where);
    // The record tolerates missing dates; a usable session needs its start and end.
    const JsonDocument document(bytes);
    const JsonNode root = document.root();
    // An absent date, one that is not a string and one that does not parse all come back as
    // nullopt.
    auto dateAt = [&](const char *key) -> std::optional<Date> {
        if (!root.isObject() || !root[key].isString())
            return std::nullopt;
        return parseServerDate(root[key].string());
    };
    const auto starts = dateAt("starts_at");
    const auto ends = dateAt("ends_at");
    if (!starts || !ends)
        throw WorkSessionFailure(WorkSessionFailure::Kind::invalidSession);
    session.startsAt = *starts;
    session.endsAt = *ends;
    // These two are optional: when one is unreadable, the value from the first decoding stays.
    if (const auto created = dateAt("created_at"))
        session.createdAt = *created;
    if (const auto updated = dateAt("updated_at"))
        session.updatedAt = *updated;
    return session;
}

std::vector<WorkSessionOut> ServerClient::decodeWorkSessions(const QByteArray &bytes)
{
    const auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end());   // a parse error is thrown
    if (!parsed.is_array())
        throw WorkSessionFailure(WorkSessionFailure::Kind::invalidSession);
    // One element that is not an object rejects the whole list, before a single record is decoded.
    // An empty array passes and gives an empty result.
    for (const auto &element : parsed) {
        if (!element.is_object())
            throw WorkSessionFailure(WorkSessionFailure::Kind::invalidSession);
    }
    std::vector<WorkSessionOut> sessions;
    sessions.reserve(parsed.size());
    for (const auto &element : parsed)
        sessions.push_back(decodeWorkSession(QByteArray::fromStdString(element.dump())));
    return sessions;
}

QCoro::Task<QByteArray> ServerClient::workSessionData(Date start, Date end) const
{
    const ServerClient self = *this;
    const std::optional<QString> scope = currentScope();
    if (!scope)
        throw WorkSessionFailure(WorkSessionFailure::Kind::signedOut);
    QueryItems items;
    items.append({QString::fromLatin1("start"), microsecondTimestamp(start)});
    items.append({QString::fromLatin1("end"), microsecondTimestamp(end)});
    // Cancelled sessions are asked for too, so callers must expect them in the data.
    items.append({QString::fromLatin1("include_cancelled"), QString::fromLatin1("true")});
    const ServerRequest request = co_await self.authedRequest(APIRoutes::workSessions, items);
    // The scope may change while the request is being built, and losing it altogether counts as a
    // change. The test stands before perform, so that nothing is sent in that case.
    if (currentScope() != scope)
        throw WorkSessionFailure(WorkSessionFailure::Kind::scopeChanged);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return reply.body;
}

QCoro::Task<WorkSessionOut> ServerClient::sendWorkSession(server::SessionMutation mutation) const
{
    const ServerClient self = *this;
    // Run both before and after the await that builds the request. The captured mutation is a
    // by-value parameter and so lives as long as the coroutine does.
    auto requireScope = [&mutation] {
        const std::optional<QString> scope = currentScope();
        if (!scope || *scope != mutation.scope)
            throw WorkSessionFailure(WorkSessionFailure::Kind::scopeChanged);
    };
    requireScope();
    const QByteArray body = workSessionBody(mutation);
    QString path = APIRoutes::workSessions;
    QByteArray method = "POST";
    // A base version means an edit to an existing session, sent as PATCH to its own path; without
    // one the session is created by a POST to the collection.
    if (mutation.baseVersion) {
        path = APIRoutes::workSession(pathSegment(mutation.id));
        method = "PATCH";
    }
    ServerRequest request = co_await self.authedRequest(path);
    request.setMethod(method);
    request.setHeader("Content-Type", "application/json");
    request.setBody(body);
    requireScope();
    const TransferReply reply = co_await self.perform(std::move(request));
    // Tested ahead of check so that the error keeps the reply body, from which conflictCurrent can
    // read the service's current record.
    if (reply.status == 409)
        throw ServerError::conflict(reply.body).logged();
    check(reply);
    WorkSessionOut session = decodeWorkSession(reply.body);
    // The neighbour gets the ids the edit was made for next to the decoded answer, before the
    // caller sees it. Without a neighbour this step is skipped.
    if (const auto &planning = ServerNeighbours::current().workPlanning)
        planning->validate(session, mutation.id, mutation.taskID);
    co_return session;
}

QCoro::Task<ServerClient::PlanningCapability> ServerClient::workPlanningCapability() const
{
    const ServerClient self = *this;
    const std::optional<QString> scope = currentScope();
    if (!scope)
        throw WorkSessionFailure(WorkSessionFailure::Kind::signedOut);
    const ServerRequest request = co_await self.authedRequest(APIRoutes::features);
    if (currentScope() != scope)
        throw WorkSessionFailure(WorkSessionFailure::Kind::scopeChanged);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    const auto parsed = nlohmann::json::parse(reply.body.begin(), reply.body.end());   // a parse error is thrown
    // Checked once more after the reply, because the flags below are stored in the neighbour and
    // an answer obtained under an earlier scope must not be recorded.
    if (currentScope() != scope)
        throw WorkSessionFailure(WorkSessionFailure::Kind::scopeChanged);

    // Strict on purpose of the type: an absent key, the text "true", the number 1 and a reply that
    // is not an object all count as false.
    auto isTrue = [&](const char *key) {
        return parsed.is_object() && parsed.contains(key) && parsed[key].is_boolean() && parsed[key].get<bool>();
    };
    if (const auto &planning = ServerNeighbours::current().workPlanning) {
        // Blocking needs both flags: with "task_planning" false it is stored as false whatever
        // "session_calendar_blocks" says.
        planning->setWorkCalendarBlocking(*scope, isTrue("session_calendar_blocks") && isTrue("task_planning"));
        planning->setCalendarEventEditing(*scope, isTrue("calendar_event_editing"));
    }
    PlanningCapability capability;
    // Supported means the service reports the flag at all, enabled that it is on:
    // {"task_planning": false} gives true and false, {} gives false for both.
    capability.supported = parsed.is_object() && parsed.contains("task_planning") && parsed["task_planning"].is_boolean();
    capability.enabled = isTrue("task_planning");
    co_return capability;
}

} // namespace ostrel
