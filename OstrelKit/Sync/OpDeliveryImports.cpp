// Delivery of one part of a content import: each asset gets a stored file on the service (an
// upload made by an earlier attempt is reused), the items' local asset links are rewritten to
// those files, and the rewritten command is sent. The service's receipt is kept for the pages.

#include "OstrelKit/Base/JsonReader.h"
#include <QtCore/QCryptographicHash>
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpDispatcher.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include "OstrelKit/Base/Json.h"

namespace ostrel {

namespace {

using ImportJson = nlohmann::ordered_json;

// The command's items, each an object with a text body; anything else refuses the part.
ImportJson &importItems(ImportJson &command)
{
    if (!command.is_object() || !command.contains("items") || !command["items"].is_array())
        throw JsonError(QStringLiteral("items"), QStringLiteral("the import command has no items"));
    for (const ImportJson &item : command["items"]) {
        if (!item.is_object() || !item.contains("body") || !item["body"].is_string())
            throw JsonError(QStringLiteral("items.body"), QStringLiteral("an import item has no body"));
    }
    return command["items"];
}

// The stored reference an earlier attempt recorded; a record that is not UTF-8 counts as none.
std::optional<QString> recordedReference(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    if (text.toUtf8() != *bytes)
        return std::nullopt;
    return text;
}

} // namespace

QCoro::Task<> OpDispatcher::deliverContentImport(SyncOp::ImportMutation mutation, std::int64_t generation)
{
    checkScope(mutation.scope);
    const std::shared_ptr<SyncTransport> transport = m_host.transport();
    if (!transport)
        throw OpPark();
    QByteArray fields = mutation.fields;
    if (!mutation.assets.empty()) {
        ImportJson command = ImportJson::parse(fields.constBegin(), fields.constEnd(), nullptr, false);
        if (command.is_discarded())
            throw JsonError(QString(), QStringLiteral("the import command is not JSON"));
        ImportJson &items = importItems(command);
        const QString stagingBatch = mutation.assetBatchID.value_or(mutation.batchID);
        for (const SyncOp::ImportAsset &asset : mutation.assets) {
            const QString recordID = mutation.scope + mutation.batchID + asset.kind + asset.id;
            std::optional<QString> reference = recordedReference(m_host.cacheData(CacheKind::importAsset, recordID));
            if (!reference) {
                const QByteArray data = m_host.stagedImportAsset(stagingBatch, asset.id);
                // The same asset of the same batch keeps its key across passes and restarts.
                const QString key = QStringLiteral("import-asset-")
                    + QString::fromLatin1(QCryptographicHash::hash(recordID.toUtf8(), QCryptographicHash::Sha256).toHex());
                const QString stored = co_await transport->uploadMedia(data, asset.mime, asset.kind, asset.filename, key);
                // A reference obtained for another account or outbox is not recorded.
                checkGeneration(generation);
                checkScope(mutation.scope);
                m_host.cacheReplace(stored.toUtf8(), CacheKind::importAsset, recordID);
                reference = stored;
            }
            const std::string link = asset.placeholderLink().toStdString();
            const std::string stored = reference->toStdString();
            for (ImportJson &item : items) {
                std::string body = item["body"].get<std::string>();
                for (std::size_t at = body.find(link); at != std::string::npos; at = body.find(link, at + stored.size()))
                    body.replace(at, link.size(), stored);
                item["body"] = std::move(body);
            }
            if (asset.kind == QLatin1String("image") || asset.kind == QLatin1String("document")) {
                // Text extraction is a bonus: a file that cannot be read again only skips it.
                std::optional<QByteArray> data;
                try {
                    data = m_host.stagedImportAsset(stagingBatch, asset.id);
                } catch (...) {
                    // an unreadable staged file only skips text extraction; the asset itself is uploaded
                }
                if (data)
                    m_host.indexImportAsset(mutation, asset, *data, *reference);
            }
        }
        fields = QByteArray::fromStdString(command.dump());
    }
    // The service gets the command only: assets stay with the queued operation.
    const server::ImportMutation wire{mutation.scope, mutation.batchID, mutation.operationID, fields, std::nullopt};
    const ImportReceipt receipt = co_await transport->sendImport(wire);
    checkGeneration(generation);
    checkScope(mutation.scope);
    if (receipt.id.toLower() != mutation.batchID.toLower())
        throw WorkSessionStoreFailure(WorkSessionStoreFailure::Kind::invalidSession);
    m_host.cacheReplace(receipt.encode(), CacheKind::importReceipt, mutation.scope + mutation.batchID);
    m_host.cacheRemove(CacheKind::importFailure, mutation.scope + mutation.operationID);
    m_host.advanceImportRevision();
}

} // namespace ostrel
