#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/BacklinkOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/RevisionOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/CachedRead.h"
#include "OstrelKit/Server/ResponseDecoding.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonRows.h"

namespace ostrel {

using server::ReadCacheKind;

namespace {

// The cache file of a first page: a category wins over "uncategorized", which wins over the
// deleted shelf, which wins over the archive.
QString noteCollectionID(bool archived, bool deleted, const std::optional<QString> &categoryID, bool uncategorized)
{
    if (categoryID)
        return QStringLiteral("category-") + *categoryID;
    if (uncategorized)
        return QStringLiteral("uncategorized");
    if (deleted)
        return QStringLiteral("deleted");
    if (archived)
        return QStringLiteral("archived");
    return QStringLiteral("all");
}

// What of a list goes to disk: rows of locked notes without their snippet and body, which the
// service may still send in lists.
bool clearLockedText(nlohmann::ordered_json &row)
{
    bool changed = false;
    if (row.contains("snippet") && row["snippet"] != "") {
        row["snippet"] = "";
        changed = true;
    }
    if (row.contains("body_md") && !row["body_md"].is_null()) {
        row["body_md"] = nullptr;
        changed = true;
    }
    return changed;
}

QByteArray withoutLockedNoteText(const QByteArray &json)
{
    // Read on every list reload (each saved body asks for one): the locked rows alone are parsed
    // and written, the others keep their bytes.
    const RowEdit edited = editFlaggedRows(json, "locked", clearLockedText);
    if (edited.outcome == RowEdit::Outcome::changed)
        return edited.text;
    if (edited.outcome != RowEdit::Outcome::notRows)
        return json;
    nlohmann::ordered_json rows = nlohmann::ordered_json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (!rows.is_array())
        return json;
    bool changed = false;
    for (auto &row : rows) {
        if (row.is_object() && row.contains("locked") && row["locked"] == true)
            changed = clearLockedText(row) || changed;
    }
    return changed ? QByteArray::fromStdString(rows.dump()) : json;
}

} // namespace

QString ServerClient::backlinksPath(BacklinkTarget kind, const QString &id)
{
    return kind == BacklinkTarget::note ? APIRoutes::noteBacklinks(pathSegment(id))
                                        : APIRoutes::meetingBacklinks(pathSegment(id));
}

QCoro::Task<std::vector<NoteOut>> ServerClient::listNotes(std::optional<QString> query, bool archived, bool deleted,
                                                          std::optional<NoteCursor> before,
                                                          std::optional<QString> categoryID, bool uncategorized) const
{
    const ServerClient self = *this;
    const auto generation = server::currentSessionGeneration();
    const bool searching = query && !query->isEmpty();
    QueryItems items;
    if (categoryID)
        items.append({QStringLiteral("category_id"), *categoryID});
    if (uncategorized)
        items.append({QStringLiteral("uncategorized"), QStringLiteral("true")});
    if (searching)
        items.append({QStringLiteral("q"), *query});
    if (archived)
        items.append({QStringLiteral("archived"), QStringLiteral("true")});
    if (deleted)
        items.append({QStringLiteral("deleted"), QStringLiteral("true")});
    if (before) {
        items.append({QStringLiteral("before"), before->at});
        items.append({QStringLiteral("before_id"), before->id});
    }
    ServerRequest request = co_await self.authedRequest(APIRoutes::notes, std::move(items));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);

    if (before || searching) {
        // Older pages and searches are never cached.
        const QByteArray overlaid = server::overlayUnsavedDocuments(reply.body, server::SaveKind::note);
        co_return decodeResponse<std::vector<NoteOut>>(overlaid, reply);
    }
    const QString collection = noteCollectionID(archived, deleted, categoryID, uncategorized);
    QByteArray folded = server::foldPendingOperations(reply.body, ReadCacheKind::notes, collection);
    folded = server::overlayUnsavedDocuments(folded, server::SaveKind::note);
    server::ensureSameSession(generation, self.m_cancellation);
    auto notes = decodeResponse<std::vector<NoteOut>>(folded, reply);
    server::storeInReadCache(withoutLockedNoteText(folded), ReadCacheKind::notes, collection);
    co_return notes;
}

QCoro::Task<NoteOut> ServerClient::fetchNote(QString id) const
{
    const ServerClient self = *this;
    const auto generation = server::currentSessionGeneration();
    ServerRequest request = co_await self.authedRequest(APIRoutes::note(pathSegment(id)));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    const QByteArray folded = server::foldPendingOperations(reply.body, ReadCacheKind::note, id);
    NoteOut note = decodeResponse<NoteOut>(folded, reply);
    server::ensureSameSession(generation, self.m_cancellation);
    // A locked note is never kept on disk.
    if (note.locked)
        server::forgetInReadCache(ReadCacheKind::note, id);
    else
        server::storeInReadCache(folded, ReadCacheKind::note, id);
    co_return note;
}

QCoro::Task<NoteOut> ServerClient::createNote(std::optional<QString> id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::notes);
    request.setMethod("POST");
    if (id) {
        request.setHeader("Content-Type", "application/json");
        nlohmann::ordered_json body;
        body["id"] = id->toStdString();
        request.setBody(QByteArray::fromStdString(body.dump()));
    }
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<NoteOut>(reply.body, reply);
}

QCoro::Task<NoteOut> ServerClient::patchNote(QString id, nlohmann::ordered_json fields,
                                             std::optional<QString> baseVersion) const
{
    const ServerClient self = *this;
    if (baseVersion)
        fields["base_updated_at"] = baseVersion->toStdString();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::note(pathSegment(id)), "PATCH", std::move(fields));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<NoteOut>(reply.body, reply);
}

QCoro::Task<NoteOut> ServerClient::setNoteArchived(QString id, bool archived) const
{
    const ServerClient self = *this;
    // Built before the co_await: g++ 12 frees the temporaries of a conditional in its operand.
    const QString path = archived ? APIRoutes::noteArchive(pathSegment(id)) : APIRoutes::noteUnarchive(pathSegment(id));
    ServerRequest request = co_await self.authedRequest(path);
    request.setMethod("POST");
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<NoteOut>(reply.body, reply);
}

QCoro::Task<NoteOut> ServerClient::restoreNote(QString id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::noteRestore(pathSegment(id)));
    request.setMethod("POST");
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<NoteOut>(reply.body, reply);
}

QCoro::Task<> ServerClient::deleteNote(QString id, bool permanent) const
{
    const ServerClient self = *this;
    QueryItems items;
    if (permanent)
        items.append({QStringLiteral("permanent"), QStringLiteral("true")});
    ServerRequest request = co_await self.authedRequest(APIRoutes::note(pathSegment(id)), std::move(items));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<std::vector<BacklinkOut>> ServerClient::fetchBacklinks(BacklinkTarget kind, QString id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(backlinksPath(kind, id));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<std::vector<BacklinkOut>>(reply.body, reply);
}

QCoro::Task<std::vector<RevisionOut>> ServerClient::listRevisions(QString noteID) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::noteRevisions(pathSegment(noteID)));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<std::vector<RevisionOut>>(reply.body, reply);
}

QCoro::Task<RevisionOut> ServerClient::fetchRevision(QString noteID, std::int64_t revisionID) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::noteRevision(pathSegment(noteID), revisionID));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<RevisionOut>(reply.body, reply);
}

QCoro::Task<> ServerClient::restoreRevision(QString noteID, std::int64_t revisionID) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::noteRevisionRestore(pathSegment(noteID), revisionID));
    request.setMethod("POST");
    co_await self.sendExpectingNoBody(std::move(request));
}

} // namespace ostrel
