/*
 * Lists, adds, toggles, syncs and deletes calendar sources, and queries event access and calendar
 * search. Each method builds an authorized request, sets the method and body where needed, and
 * awaits the send. Replies with content go through check before the body is used, while the toggle
 * and the delete leave reply handling to sendExpectingNoBody. Sync and add further reduce their
 * decoded reply to an outcome or a text for display.
 */
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/CalendarSyncReplies.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ResponseDecoding.h"
#include "OstrelKit/Server/ServerLog.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTextBoundaryFinder>

namespace ostrel {

QCoro::Task<std::vector<CalendarSourceOut>> ServerClient::listCalendarSources() const
{
    const ServerClient self = *this;
    const ServerRequest request = co_await self.authedRequest(APIRoutes::calendarSources);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return decodeResponse<std::vector<CalendarSourceOut>>(reply.body, reply);
}

QCoro::Task<> ServerClient::setCalendarSourceEnabled(std::int64_t id, bool enabled) const
{
    const ServerClient self = *this;
    // Shares its route with deleteCalendarSource; only the HTTP method and the body tell the two
    // apart. The JSON header and body are set by hand because this doesn't go through jsonRequest.
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarSource(id));
    request.setMethod("PATCH");
    request.setHeader("Content-Type", "application/json");
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["enabled"] = enabled;
    request.setBody(QByteArray::fromStdString(body.dump()));
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<ServerClient::CalendarSyncOutcome> ServerClient::syncCalendarSource(std::int64_t id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarSourceSync(id));
    request.setMethod("POST");
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    const auto result = decodeResponse<CalendarSyncResult>(reply.body, reply);
    // A queued reply wins over any count: queued true with 12 events gives queued and 0. Without
    // the flag, 7 events gives synced and 7, and a reply with neither field gives synced and 0.
    if (result.queued.value_or(false))
        co_return CalendarSyncOutcome{CalendarSyncOutcome::Kind::queued, 0};
    co_return CalendarSyncOutcome{CalendarSyncOutcome::Kind::synced, result.events.value_or(0)};
}

QCoro::Task<QString> ServerClient::addCalendarSource(QString name, QString icsURL) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarSources);
    request.setMethod("POST");
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    QList<std::pair<QString, QString>> form;
    form.append({QString::fromLatin1("name"), name});
    form.append({QString::fromLatin1("ics_url"), icsURL});
    // A calendar address can itself contain & or =, which would break up the form if the pairs
    // were joined unencoded.
    request.setBody(formEncoded(form));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    const auto added = decodeResponse<SourceAdded>(reply.body, reply);
    // An error at this point means the source was added but its first sync failed, so the method
    // returns a message instead of throwing. Callers can't treat a normal return as proof that
    // events were loaded. An error that is present but empty also takes this branch.
    if (added.error) {
        qCCritical(ostrelAppLog, "calendar source added, first sync failed: %s", qUtf8Printable(*added.error));
        co_return Strings::Settings::calendarAddedButCouldntSync();
    }
    co_return Strings::Common::calendarAddedSyncedText(added.events.value_or(0));
}

QCoro::Task<> ServerClient::deleteCalendarSource(std::int64_t id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarSource(id));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<CalendarEventAccessOut> ServerClient::calendarEventAccess(std::int64_t eventID) const
{
    const ServerClient self = *this;
    const ServerRequest request = co_await self.authedRequest(APIRoutes::calendarEventAccess(eventID));
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return decodeResponse<CalendarEventAccessOut>(reply.body, reply);
}

QCoro::Task<QByteArray> ServerClient::searchCalendarData(QString query) const
{
    const ServerClient self = *this;
    QueryItems items;
    // The limit counts graphemes, not QChars, so an emoji made of several code units isn't cut in
    // half at the boundary.
    items.append({QString::fromLatin1("q"), leadingGraphemes(query, 200)});
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarSearch, items);
    request.setTimeout(std::chrono::seconds(15));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    // The body is returned undecoded, so parsing and its failures belong to the caller; check has
    // already run on the reply.
    co_return reply.body;
}

} // namespace ostrel
