/*
 * Loads receipts for a set of imports in a coroutine and publishes the merged result through
 * changed(). Each load() stamps m_generation with a fresh token and remembers the account it began
 * with; after a read it compares both before touching the members, so overlapping loads cannot
 * write over each other. A token mismatch leaves the state to whoever replaced it, while an
 * account change alone only lowers the loading flag. m_unavailable outlives single loads and is
 * emptied when reset() finds another account.
 */
#include "Ostrel/Import/GuidedImportHistory.h"

#include "OstrelKit/Import/ImportActivityStore.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QPointer>

#include <map>

namespace ostrel {

GuidedImportHistory::GuidedImportHistory(Scope scope, ReadCache *cache, Read read, QObject *parent)
    : QObject(parent), m_scope(std::move(scope)), m_cache(cache), m_read(std::move(read))
{
}

void GuidedImportHistory::setCollapsedGroups(QSet<QString> groups)
{
    if (m_collapsedGroups == groups)
        return;
    m_collapsedGroups = std::move(groups);
    emit changed();
}

void GuidedImportHistory::reset()
{
    m_collapsedGroups.clear();
    // A new generation orphans a load that is suspended in a read: it fails the token check on
    // resuming and leaves these members alone.
    m_generation = QUuid::createUuid();
    m_receipt.reset();
    m_loading = false;
    m_error.reset();
    m_batchID.reset();
    const std::optional<QString> current = m_scope ? m_scope() : std::nullopt;
    if (current != m_account)
        m_unavailable.clear();
    m_account = current;
    emit changed();
}

void GuidedImportHistory::finishLoading(const QUuid &token)
{
    // Only the load that owns the current generation may lower the flag; a superseded one would
    // otherwise end the loading state of its successor.
    if (m_generation != token || !m_loading)
        return;
    m_loading = false;
    emit changed();
}

std::optional<ImportReceipt> GuidedImportHistory::mergedOf(const std::map<QString, ImportReceipt> &byID, const QString &id) const
{
    std::vector<ImportReceipt> receipts;
    for (const auto &[key, receipt] : byID)
        receipts.push_back(receipt);
    return ImportReceiptReport::merged(receipts, id);
}

QCoro::Task<> GuidedImportHistory::load(QStringList ids, QString id)
{
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    if (ids.isEmpty() || !scope) {
        reset();
        co_return;
    }
    // reset() also clears m_batchID, so a receipt of the previous account cannot be taken as
    // `prior` below.
    if (!m_account || m_account != scope)
        reset();
    QStringList list = ids;
    list.removeDuplicates();
    std::sort(list.begin(), list.end());
    // Sorted and without duplicates, the same set gives the same key: ids b, a, b with id day
    // become day:a,b. A repeat while that key is loading returns at once; after it has finished, a
    // repeat reads again and keeps the shown receipt meanwhile.
    const QString key = id + QLatin1Char(':') + list.join(QLatin1Char(','));
    if (m_batchID == key && m_loading)
        co_return;
    const std::optional<ImportReceipt> prior = m_batchID == key ? m_receipt : std::nullopt;

    // Keyed by import ID so that a fresh answer replaces its cached receipt. IDs the service
    // refused earlier are not brought back from the cache.
    std::map<QString, ImportReceipt> byID;
    if (m_cache)
        for (const QString &importID : list)
            if (!m_unavailable.contains(importID))
                if (auto cached = m_cache->read<ImportReceipt>(ReadCache::Kind::importReceipt, *scope + importID))
                    byID.emplace(importID, std::move(*cached));
    m_batchID = key;
    m_receipt = prior ? prior : mergedOf(byID, id);
    const QUuid token = QUuid::createUuid();
    m_generation = token;
    m_loading = true;
    m_error.reset();
    emit changed();

    QPointer<GuidedImportHistory> self(this);
    const Read read = m_read;
    // The object can be destroyed while a read is suspended, so `self` is tested before the
    // members are read.
    auto stillCurrent = [&] { return self && self->m_generation == token && self->m_scope && self->m_scope() == scope; };
    const QString refreshFailed = Strings::App::couldntRefreshImportedItems();
    for (const QString &importID : list) {
        if (!stillCurrent()) {
            if (self)
                self->finishLoading(token);
            co_return;
        }
        std::exception_ptr failure;
        try {
            ImportReceipt answer = co_await read(importID);
            if (!stillCurrent()) {
                if (self)
                    self->finishLoading(token);
                co_return;
            }
            // An answer without entries keeps the cached ones while its state and counts hold.
            if (m_cache)
                ImportActivityStore::cacheImportReceipt(answer, *scope, *m_cache);
            byID.insert_or_assign(importID, std::move(answer));
            m_unavailable.remove(importID);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            FailureScope::shared().report(FailureOperation::importWrite, failure);
            if (!stillCurrent()) {
                if (self)
                    self->finishLoading(token);
                co_return;
            }
            try {
                std::rethrow_exception(failure);
            } catch (const ServerError &error) {
                const int status = error.kind() == ServerError::Kind::http ? error.status() : 0;
                // With these statuses the cached receipt leaves the merge too, and later loads
                // skip the cache for this import until a read of it succeeds.
                if (status == 401 || status == 403 || status == 404) {
                    byID.erase(importID);
                    m_unavailable.insert(importID);
                }
            } catch (...) {
                // any other failure keeps the entry and shows the refresh failure below
            }
            m_error = refreshFailed;
        }
        m_receipt = mergedOf(byID, id);
        emit changed();
    }
    finishLoading(token);
}

} // namespace ostrel

#include "moc_GuidedImportHistory.cpp"
