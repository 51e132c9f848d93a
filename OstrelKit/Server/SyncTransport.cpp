/*
 * Supplies the fallback bodies of the optional transport operations, so a transport that leaves
 * one out answers it with an exception. Twelve share one helper and differ only in the text they
 * pass; the meeting change throws its own error type. No body uses a co_ keyword, so these are
 * plain functions, and the exception leaves the call itself instead of being stored in the
 * returned task.
 */
#include "OstrelKit/Server/SyncTransport.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ServerError.h"

// The defaults fail before any await, so a caller sees the failure at once and nothing is sent.

namespace ostrel {

namespace {
// Being [[noreturn]], it lets callers with a non-void result end without a return statement. The
// text is read as Latin-1, so keep it to that range.
[[noreturn]] void unavailable(const char *text)
{
    throw ServerError::http(501, QString::fromLatin1(text));
}
} // namespace

QCoro::Task<ImportReceipt> SyncTransport::sendImport(const server::ImportMutation &) const
{
    unavailable("Import unavailable");
}

QCoro::Task<EmailDeliveryOut> SyncTransport::emailInvite(QString, QString, QString) const
{
    unavailable("Invitation email unavailable");
}

QCoro::Task<QByteArray> SyncTransport::sendCalendarEvent(server::EventMutation) const
{
    unavailable("Event editing unavailable");
}

QCoro::Task<WorkSessionOut> SyncTransport::sendWorkSession(server::SessionMutation) const
{
    unavailable("Work sessions unavailable");
}

QCoro::Task<NoteCategoryOut> SyncTransport::createNoteCategory(QString, QString) const
{
    unavailable("Categories unavailable");
}

QCoro::Task<NoteCategoryOut> SyncTransport::renameNoteCategory(QString, QString) const
{
    unavailable("Categories unavailable");
}

QCoro::Task<> SyncTransport::deleteNoteCategory(QString) const
{
    unavailable("Categories unavailable");
}

QCoro::Task<NoteCategoryOut> SyncTransport::restoreNoteCategory(QString) const
{
    unavailable("Categories unavailable");
}

QCoro::Task<NoteOut> SyncTransport::setNoteCategory(QString, QString, bool) const
{
    unavailable("Categories unavailable");
}

QCoro::Task<PreparationOut> SyncTransport::createPreparation(QString, QString, QString) const
{
    unavailable("Preparation transport unavailable");
}

QCoro::Task<PreparationOut> SyncTransport::patchPreparation(QString, QString, QString) const
{
    unavailable("Preparation transport unavailable");
}

// The failure here is a URLError and carries no 501, so code that catches ServerError by type must
// treat this operation separately.
QCoro::Task<> SyncTransport::sendMeetingChange(QString, QByteArray) const
{
    throw URLError(URLError::unsupportedURL);
}

// Throws instead of returning an empty optional, which a caller could take for a real answer.
QCoro::Task<std::optional<QString>> SyncTransport::updatePersonalNotes(QString, QString, std::optional<QString>) const
{
    unavailable("Personal notes transport unavailable");
}

} // namespace ostrel
