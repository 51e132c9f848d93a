#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/MeetingSourceResolution.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

QCoro::Task<MeetingSourceResolution> ServerClient::resolveLiveSource(QString meetingID, QString snapshotID,
                                                                     QString sourceID) const
{
    const ServerClient self = *this;
    for (const QString *id : {&meetingID, &snapshotID, &sourceID}) {
        if (!Uuid::parse(*id))
            throw URLError(URLError::badURL);
    }
    const ServerRequest request = co_await self.authedRequest(APIRoutes::meetingLiveSource(meetingID, snapshotID, sourceID));
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    MeetingSourceResolution resolution = decodeResponse<MeetingSourceResolution>(reply.body, reply);
    if (!resolution.answers(snapshotID, sourceID))
        throw URLError(URLError::cannotParseResponse);
    co_return resolution;
}

} // namespace ostrel
