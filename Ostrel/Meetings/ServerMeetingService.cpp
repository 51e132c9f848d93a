#include "Ostrel/Meetings/ServerMeetingService.h"

#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"

namespace ostrel::app {

namespace {

ServiceMeeting serviceMeetingOf(const MeetingOut &out)
{
    ServiceMeeting meeting;
    meeting.status = out.status.rawValue();
    for (const StageOut &stage : out.stages)
        meeting.stages.push_back({stage.stage.rawValue(), stage.state.rawValue(), stage.error, stage.attempt});
    meeting.title = out.title;
    meeting.error = out.error;
    meeting.hasNotes = out.enhanced || out.hasNotes.value_or(false) || !out.preview.isEmpty() || !out.personalPreview.isEmpty();
    return meeting;
}

SaveHub::Kind saveKindOf(DocumentSaves::Kind kind)
{
    return kind == DocumentSaves::Kind::meetingNotes ? SaveHub::Kind::meetingNotes : SaveHub::Kind::meetingPersonalNotes;
}

// A coroutine of its own, so the sender it awaits is its copy, not the queue's.
QCoro::Task<std::optional<QString>> sendDocument(DocumentSaves::Sender sender, QString body, std::optional<QString> base)
{
    const QString version = co_await sender(std::move(body), std::move(base));
    // An answer without a version leaves the queue's base as it was.
    co_return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

} // namespace

QCoro::Task<ServiceMeeting> ServerMeetingService::meeting(QString id)
{
    const ServerClient client;
    const MeetingOut out = co_await client.fetchStatus(id);
    co_return serviceMeetingOf(out);
}

QCoro::Task<> ServerMeetingService::retryStage(QString id, QString stage)
{
    const ServerClient client;
    co_await client.retryStage(id, stage);
}

QCoro::Task<> ServerMeetingService::deleteMeeting(QString id)
{
    const ServerClient client;
    ServerRequest request = co_await client.authedRequest(APIRoutes::meeting(ServerClient::pathSegment(id)));
    request.setMethod("DELETE");
    const TransferReply reply = co_await client.perform(std::move(request));
    // A meeting the service no longer has is as good as deleted.
    if (reply.status == 404)
        co_return;
    ServerClient::check(reply);
}

QCoro::Task<MeetingService::Content> ServerMeetingService::content(QString id)
{
    const ServerClient client;
    const MeetingContent content = co_await client.fetchContent(id);
    co_return Content{content.notes, content.notesUpdatedAt};
}

QCoro::Task<QString> ServerMeetingService::saveMeetingNotes(QString id, QString markdown, std::optional<QString> base)
{
    const ServerClient client;
    const std::optional<QString> version = co_await client.updateNotes(id, markdown, base);
    co_return version.value_or(QString());
}

QCoro::Task<QString> ServerMeetingService::savePersonalNotes(QString id, QString markdown, std::optional<QString> base)
{
    const ServerClient client;
    const std::optional<QString> version = co_await client.updatePersonalNotes(id, markdown, base);
    co_return version.value_or(QString());
}

void SaveHubDocuments::setBaseVersion(const QString &version, Kind kind, const QString &id)
{
    m_hub.setBaseVersion(version, saveKindOf(kind), id);
}

void SaveHubDocuments::setConfirmedBase(const QString &version, Kind kind, const QString &id)
{
    m_hub.replaceBaseVersion(version, saveKindOf(kind), id);
}

std::optional<QString> SaveHubDocuments::pendingContent(Kind kind, const QString &id)
{
    return m_hub.pendingContent(saveKindOf(kind), id);
}

void SaveHubDocuments::save(const QString &text, Kind kind, const QString &id, Sender sender)
{
    m_hub.save(text, saveKindOf(kind), id, std::nullopt, [sender = std::move(sender)](QString body, std::optional<QString> base) {
        return sendDocument(sender, std::move(body), std::move(base));
    });
}

void SaveHubDocuments::forget(Kind kind, const QString &id) { m_hub.forget(saveKindOf(kind), id); }

} // namespace ostrel::app
