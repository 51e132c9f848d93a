#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/AudioCapabilities.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

using server::ReadCacheKind;
using server::ServerNeighbours;

namespace {

std::optional<Uuid> currentGeneration()
{
    const auto &auth = ServerNeighbours::current().auth;
    return auth ? std::optional(auth->sessionGeneration()) : std::nullopt;
}

// Cancelled, or another session began since `generation` was read: the answer belongs to no one.
void requireSameSession(const CancellationToken &cancellation, const std::optional<Uuid> &generation)
{
    cancellation.throwIfCancelled();
    if (!generation || currentGeneration() != generation)
        throw CancelledError();
}

// Plain functions: conditional expressions with temporaries are kept out of coroutines (GCC 12
// destroys such temporaries twice).
QString listCacheID(bool archived)
{
    return archived ? QStringLiteral("archived") : QStringLiteral("all");
}

bool isCached(const std::optional<QString> &query, const std::optional<ServerClient::MeetingCursor> &before,
              const std::optional<QString> &seriesID, const std::optional<QString> &occurrenceID)
{
    return !(query && !query->isEmpty()) && !before && !seriesID && !occurrenceID;
}

} // namespace

QCoro::Task<QByteArray> ServerClient::meetingListData(std::optional<QString> query, bool archived,
                                                      std::optional<MeetingCursor> before,
                                                      std::optional<QString> seriesID,
                                                      std::optional<QString> occurrenceID) const
{
    const ServerClient self = *this;
    QueryItems items;
    if (query && !query->isEmpty())
        items.append({QString::fromLatin1("q"), *query});
    if (archived)
        items.append({QString::fromLatin1("archived"), QString::fromLatin1("true")});
    if (before) {
        items.append({QString::fromLatin1("before"), before->at});
        items.append({QString::fromLatin1("before_id"), before->id});
    }
    if (seriesID)
        items.append({QString::fromLatin1("series_id"), *seriesID});
    if (occurrenceID)
        items.append({QString::fromLatin1("occurrence_id"), *occurrenceID});
    const ServerRequest request = co_await self.authedRequest(APIRoutes::meetings, items);
    const TransferReply reply = co_await self.perform(request);
    check(reply);

    QByteArray json = reply.body;
    const QString cacheID = listCacheID(archived);
    const auto &n = ServerNeighbours::current();
    if (n.saveHub)
        json = n.saveHub->overlayPendingListMeta(json, server::SaveKind::meetingNotes);
    if (n.opHub)
        json = n.opHub->overlay(json, ReadCacheKind::meetings, cacheID);
    co_return json;
}

QCoro::Task<std::vector<MeetingOut>> ServerClient::listMeetings(std::optional<QString> query, bool archived,
                                                                std::optional<MeetingCursor> before,
                                                                std::optional<QString> seriesID,
                                                                std::optional<QString> occurrenceID) const
{
    const ServerClient self = *this;
    const std::optional<Uuid> generation = currentGeneration();
    const QByteArray json = co_await self.meetingListData(query, archived, before, seriesID, occurrenceID);
    auto meetings = decodeResponse<std::vector<MeetingOut>>(json, nullptr);
    if (!isCached(query, before, seriesID, occurrenceID))
        co_return meetings;
    requireSameSession(self.m_cancellation, generation);
    if (const auto &cache = ServerNeighbours::current().readCache)
        cache->store(json, ReadCacheKind::meetings, listCacheID(archived));
    co_return meetings;
}

QCoro::Task<MeetingOut> ServerClient::send(ServerRequest request) const
{
    const ServerClient self = *this;
    std::exception_ptr failure;
    try {
        const TransferReply reply = co_await self.perform(std::move(request));
        check(reply);
        co_return decodeResponse<MeetingOut>(reply.body, reply);
    } catch (const ServerError &) {
        throw;
    } catch (const JsonError &e) {
        throw ServerError::http(0, QStringLiteral("unexpected response: ") + QString::fromUtf8(e.what())).logged();
    } catch (...) {
        failure = std::current_exception();
    }
    throw ServerError::connectivity(failure).logged();
}

QCoro::Task<MeetingOut> ServerClient::fetchStatus(QString meetingID) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::meeting(pathSegment(meetingID)));
    co_return co_await self.send(std::move(request));
}

QCoro::Task<QByteArray> ServerClient::meetingSummaryData(QString meetingID) const
{
    const ServerClient self = *this;
    const ServerRequest request = co_await self.authedRequest(APIRoutes::meeting(pathSegment(meetingID)));
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return reply.body;
}

QCoro::Task<MeetingContent> ServerClient::fetchContent(QString meetingID) const
{
    const ServerClient self = *this;
    const std::optional<Uuid> generation = currentGeneration();
    const ServerRequest request = co_await self.authedRequest(APIRoutes::meetingContent(pathSegment(meetingID)));
    std::exception_ptr failure;
    try {
        const TransferReply reply = co_await self.perform(request);
        check(reply);
        MeetingContent content = decodeResponse<MeetingContent>(reply.body, reply);
        requireSameSession(self.m_cancellation, generation);
        if (const auto &cache = ServerNeighbours::current().readCache)
            cache->store(reply.body, ReadCacheKind::meetingContent, meetingID);
        co_return content;
    } catch (const ServerError &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    throw ServerError::connectivity(failure).logged();
}

QCoro::Task<std::optional<QString>> ServerClient::updateNotes(QString meetingID, QString markdown,
                                                              std::optional<QString> baseVersion) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::meetingNotes(pathSegment(meetingID)));
    request.setMethod("PUT");
    request.setHeader("Content-Type", "text/markdown");
    if (baseVersion)
        request.setHeader("X-Base-Updated-At", baseVersion->toUtf8());
    request.setBody(markdown.toUtf8());
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    // An answer without a readable stamp is not an error: the save went through.
    try {
        const JsonDocument document(reply.body);
        const JsonNode stamp = document.root()["notes_updated_at"];
        if (document.root().isObject() && stamp.isString())
            co_return stamp.string();
    } catch (const JsonError &) {
        // the save went through; only the stamp is missing
    }
    co_return std::nullopt;
}

QCoro::Task<> ServerClient::updateTranscript(QString meetingID, QString markdown) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::meetingTranscript(pathSegment(meetingID)));
    request.setMethod("PUT");
    request.setHeader("Content-Type", "text/markdown");
    request.setBody(markdown.toUtf8());
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<MeetingOut> ServerClient::linkMeetingSeries(QString meetingID, std::optional<QString> seriesID,
                                                        std::int64_t baseVersion) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["series_id"] = nullptr;
    if (seriesID)
        body["series_id"] = seriesID->toStdString();
    body["base_version"] = baseVersion;
    const ServerRequest request = co_await self.jsonRequest(APIRoutes::meetingSeries(pathSegment(meetingID)), "PUT",
                                                            std::move(body));
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return decodeResponse<MeetingOut>(reply.body, reply);
}

QCoro::Task<> ServerClient::renameMeetingTitle(QString meetingID, QString title, QString expectedTitle) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["title"] = title.toStdString();
    body["expected_title"] = expectedTitle.toStdString();
    const ServerRequest request = co_await self.jsonRequest(APIRoutes::meetingTitle(pathSegment(meetingID)), "PUT",
                                                            std::move(body));
    co_await self.sendExpectingNoBody(request);
}

QCoro::Task<bool> ServerClient::supportsMeetingRetitle() const
{
    const ServerClient self = *this;
    const ServerRequest request = co_await self.authedRequest(APIRoutes::audioCapabilities);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    // Read without a failure report: an old service simply lacks the capability.
    const JsonDocument document(reply.body);
    const AudioCapabilities capabilities = AudioCapabilities::decode(document.root());
    co_return capabilities.meetingTitleVersion == 1;
}

QCoro::Task<> ServerClient::retryStage(QString meetingID, QString stage) const
{
    const ServerClient self = *this;
    ServerRequest request =
        co_await self.authedRequest(APIRoutes::meetingStageRetry(pathSegment(meetingID), pathSegment(stage)));
    request.setMethod("POST");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::setArchived(QString meetingID, bool archived) const
{
    const ServerClient self = *this;
    const QString path = archived ? APIRoutes::meetingArchive(pathSegment(meetingID))
                                  : APIRoutes::meetingUnarchive(pathSegment(meetingID));
    ServerRequest request = co_await self.authedRequest(path);
    request.setMethod("POST");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<QByteArray> ServerClient::meetingSeriesChoicesData() const
{
    const ServerClient self = *this;
    const ServerRequest request = co_await self.authedRequest(APIRoutes::meetingsSeries);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return reply.body;
}

QCoro::Task<QByteArray> ServerClient::seriesTasksData(QString seriesID, std::optional<QString> afterID) const
{
    const ServerClient self = *this;
    QueryItems items;
    items.append({QString::fromLatin1("series_id"), seriesID});
    if (afterID)
        items.append({QString::fromLatin1("after_id"), *afterID});
    const ServerRequest request = co_await self.authedRequest(APIRoutes::tasks, items);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return reply.body;
}

} // namespace ostrel
