#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/FollowupDraft.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

QCoro::Task<FollowupDraft> ServerClient::followUpDraft(QString meetingID, QString tone) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::meetingFollowup(pathSegment(meetingID)));
    request.setMethod("POST");
    request.setHeader("Content-Type", "application/json");
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["tone"] = tone.toStdString();
    request.setBody(QByteArray::fromStdString(body.dump()));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<FollowupDraft>(reply.body, reply);
}

QCoro::Task<PromoteResult> ServerClient::promoteTasks(QString noteID, std::optional<QStringList> titles,
                                                      std::optional<std::int64_t> listID) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (titles) {
        body["titles"] = nlohmann::ordered_json::array();
        for (const QString &title : *titles)
            body["titles"].push_back(title.toStdString());
    } else {
        body["titles"] = nullptr;
    }
    body["list_id"] = nullptr;
    if (listID)
        body["list_id"] = *listID;
    const ServerRequest request = co_await self.jsonRequest(
        APIRoutes::notePromoteTasks(pathSegment(noteID)), "POST", std::move(body));
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return decodeResponse<PromoteResult>(reply.body, reply);
}

} // namespace ostrel
