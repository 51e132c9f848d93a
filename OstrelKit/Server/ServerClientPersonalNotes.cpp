#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

namespace {
// The answer of a personal-notes save: the new version stamp, required.
struct PersonalNotesFresh {
    QString personalNotesUpdatedAt;
    static PersonalNotesFresh decode(const JsonNode &node)
    {
        wire::requireObject(node);
        PersonalNotesFresh out;
        const JsonNode stamp = node["personal_notes_updated_at"];
        wire::requirePresent(stamp);
        if (!stamp.isString())
            stamp.fail(QStringLiteral("expected a text"));
        out.personalNotesUpdatedAt = stamp.string();
        return out;
    }
};
} // namespace

QCoro::Task<std::optional<QString>> ServerClient::updatePersonalNotes(QString meetingID, QString markdown,
                                                                      std::optional<QString> baseVersion) const
{
    const ServerClient self = *this;
    if (!baseVersion)
        throw ServerError::http(409, QStringLiteral("Personal notes have no confirmed base"));
    ServerRequest request = co_await self.authedRequest(APIRoutes::meetingPersonalNotes(pathSegment(meetingID)));
    request.setMethod("PUT");
    request.setHeader("Content-Type", "text/markdown");
    request.setHeader("X-Base-Updated-At", baseVersion->toUtf8());
    request.setBody(markdown.toUtf8());
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<PersonalNotesFresh>(reply.body, reply).personalNotesUpdatedAt;
}

} // namespace ostrel
