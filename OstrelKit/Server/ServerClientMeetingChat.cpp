#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/MeetingChatRequest.h"
#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/SeriesAnswer.h"
#include "OstrelKit/Models/SeriesSource.h"
#include "OstrelKit/Routes/APIRoutes.h"

#include <chrono>

using namespace std::chrono_literals;

namespace ostrel {

namespace {

// The service may think about a question for a while.
constexpr auto kQuestionTimeout = 180s;

void requireSeriesID(const QString &id)
{
    if (!Uuid::parse(id))
        throw URLError(URLError::cannotParseResponse);
}

} // namespace

QCoro::Task<MeetingChatResult> ServerClient::askMeeting(QString id, QString question,
                                                        std::vector<MeetingChatHistoryItem> history,
                                                        MeetingAskMode mode) const
{
    const ServerClient self = *this;
    const QByteArray body = MeetingChatRequest::meetingQuestion(std::move(question), std::move(history), mode).jsonData();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::meetingChat(pathSegment(id)), "POST", body);
    request.setTimeout(kQuestionTimeout);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return MeetingChatResult::verified(reply.body);
}

QCoro::Task<SeriesAnswer> ServerClient::askSeries(QString id, QString question,
                                                  std::vector<MeetingChatHistoryItem> history) const
{
    const ServerClient self = *this;
    requireSeriesID(id);
    const QByteArray body = MeetingChatRequest::seriesQuestion(std::move(question), std::move(history)).jsonData();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::meetingSeriesChat(pathSegment(id)), "POST", body);
    request.setTimeout(kQuestionTimeout);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return SeriesAnswer::verified(reply.body, id);
}

QCoro::Task<SeriesSource> ServerClient::resolveSeriesSource(QString seriesID, SeriesSource source) const
{
    const ServerClient self = *this;
    requireSeriesID(seriesID);
    // An invalid source throws here, before anything is built or sent.
    const QByteArray body = source.requestBody();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::meetingSeriesSource(pathSegment(seriesID)), "POST", body);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return SeriesSource::verified(reply.body, source);
}

} // namespace ostrel
