#include "OstrelKit/Saves/PreparationStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Cache/ReadCacheRows.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {
constexpr auto kKind = server::SaveKind::preparation;

// Exactly the 36-character form: QUuid ignores a tail such as "/..", and the id keys the saves,
// the cache file and the service's address.
bool isOccurrenceID(const QString &text)
{
    const auto uuid = Uuid::parse(text);
    return uuid && !uuid->isNull();
}
}

bool PreparationContent::hasVisibleText(const QString &text)
{
    return containsNonWhitespace(text);
}

PreparationStore::Read PreparationStore::serviceRead()
{
    return [](QString occurrenceID) { return ServerClient().preparationData(std::move(occurrenceID), 2); };
}

PreparationStore::PreparationStore(ReadCache &cache, SaveHub &saves, OpHub &ops,
                                   std::function<std::optional<QString>()> account, Read read)
    : m_cache(cache), m_saves(saves), m_ops(ops), m_account(std::move(account)), m_read(std::move(read))
{
    m_owner = m_account ? m_account() : std::nullopt;
}

bool PreparationStore::checkOwner()
{
    const auto current = m_account ? m_account() : std::nullopt;
    if (m_owner && current == m_owner)
        return true;
    if (!m_owner && !current)
        return false;
    m_owner = current;
    ++m_generation;
    m_revisions.clear();
    m_reads.clear();
    return current.has_value();
}

std::optional<PreparationOut> PreparationStore::cached(const QString &occurrenceID)
{
    if (!checkOwner())
        return std::nullopt;
    auto record = m_cache.read<PreparationOut>(ReadCache::Kind::preparation, occurrenceID);
    if (!record)
        record = m_ops.noteChanges().pendingPreparation(occurrenceID);
    if (!record)
        return std::nullopt;
    if (const auto body = m_saves.pendingContent(kKind, occurrenceID)) {
        record->bodyMD = *body;
        record->hasContent = containsNonWhitespace(*body);
    }
    return record;
}

QCoro::Task<std::optional<PreparationOut>> PreparationStore::load(QString occurrenceID)
{
    if (!checkOwner() || !isOccurrenceID(occurrenceID))
        co_return std::nullopt;
    if (m_ops.hasPendingCreate(kKind, occurrenceID) || m_saves.pendingContent(kKind, occurrenceID))
        co_return cached(occurrenceID);
    const std::int64_t ticket = ++m_reads[occurrenceID];
    const auto base = m_saves.baseVersion(kKind, occurrenceID);
    const auto owner = m_owner;
    const std::int64_t generation = m_generation;
    const std::int64_t savesGeneration = m_saves.generation();
    const auto revision = m_revisions.count(occurrenceID) ? std::optional(m_revisions.at(occurrenceID)) : std::nullopt;

    const QByteArray bytes = co_await m_read(occurrenceID);

    if (!checkOwner() || m_owner != owner || m_generation != generation || m_saves.generation() != savesGeneration)
        co_return std::nullopt;
    if (!m_reads.count(occurrenceID) || m_reads.at(occurrenceID) != ticket)
        co_return cached(occurrenceID);
    if (m_saves.baseVersion(kKind, occurrenceID) != base)
        co_return cached(occurrenceID);
    const auto revisionNow = m_revisions.count(occurrenceID) ? std::optional(m_revisions.at(occurrenceID)) : std::nullopt;
    if (revisionNow != revision || m_ops.hasPendingCreate(kKind, occurrenceID) || m_saves.pendingContent(kKind, occurrenceID))
        co_return cached(occurrenceID);
    const JsonDocument document(bytes);
    if (document.root().isNull()) {
        m_cache.remove(ReadCache::Kind::preparation, occurrenceID);
        co_return std::nullopt;
    }
    const PreparationOut record = PreparationOut::decode(document.root());
    m_cache.write(bytes, ReadCache::Kind::preparation, occurrenceID);
    if (m_saves.adoptBaseVersion(record.updatedAtRaw, kKind, occurrenceID))
        m_saves.persistBases();
    co_return record;
}

void PreparationStore::save(const QString &occurrenceID, const QString &body)
{
    if (!checkOwner())
        return;
    if (!isOccurrenceID(occurrenceID))
        return;
    if (!cached(occurrenceID)) {
        if (!containsNonWhitespace(body))
            return;
        m_ops.noteChanges().createPreparation(occurrenceID, body);
    }
    ++m_revisions[occurrenceID];
    if (!m_saves.save(body, kKind, occurrenceID, std::nullopt, m_saves.builtInWriter(kKind, occurrenceID)))
        throw FileWriteError(QStringLiteral("pending-saves.json"), QStringLiteral("the edit could not be kept"));
    ReadCacheRows::patchPreparation(m_cache, occurrenceID, body);
}

} // namespace ostrel
