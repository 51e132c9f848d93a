#include "OstrelKit/Server/SyncTransport.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ServerError.h"

// The defaults fail before any await, so a caller sees the failure at once and nothing is sent.

namespace ostrel {

namespace {
[[noreturn]] void unavailable(const char *text)
{
    throw ServerError::http(501, QString::fromLatin1(text));
}
} // namespace

QCoro::Task<ImportReceipt> SyncTransport::sendImport(const server::ImportMutation &)
{
    unavailable("Import unavailable");
}

QCoro::Task<EmailDeliveryOut> SyncTransport::emailInvite(QString, QString, QString)
{
    unavailable("Invitation email unavailable");
}

QCoro::Task<QByteArray> SyncTransport::sendCalendarEvent(server::EventMutation)
{
    unavailable("Event editing unavailable");
}

QCoro::Task<WorkSessionOut> SyncTransport::sendWorkSession(server::SessionMutation)
{
    unavailable("Work sessions unavailable");
}

QCoro::Task<NoteCategoryOut> SyncTransport::createNoteCategory(QString, QString)
{
    unavailable("Categories unavailable");
}

QCoro::Task<NoteCategoryOut> SyncTransport::renameNoteCategory(QString, QString)
{
    unavailable("Categories unavailable");
}

QCoro::Task<> SyncTransport::deleteNoteCategory(QString)
{
    unavailable("Categories unavailable");
}

QCoro::Task<NoteCategoryOut> SyncTransport::restoreNoteCategory(QString)
{
    unavailable("Categories unavailable");
}

QCoro::Task<NoteOut> SyncTransport::setNoteCategory(QString, QString, bool)
{
    unavailable("Categories unavailable");
}

QCoro::Task<PreparationOut> SyncTransport::createPreparation(QString, QString, QString)
{
    unavailable("Preparation transport unavailable");
}

QCoro::Task<PreparationOut> SyncTransport::patchPreparation(QString, QString, QString)
{
    unavailable("Preparation transport unavailable");
}

QCoro::Task<> SyncTransport::sendMeetingChange(QString, QByteArray)
{
    throw URLError(URLError::unsupportedURL);
}

QCoro::Task<std::optional<QString>> SyncTransport::updatePersonalNotes(QString, QString, std::optional<QString>)
{
    unavailable("Personal notes transport unavailable");
}

} // namespace ostrel
