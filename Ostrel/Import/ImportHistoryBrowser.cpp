/*
 * Merges two sources into one list of past imports: the read cache's receipts under the current
 * account's key prefix, and the list the service last sent. takeServiceList() stores that list
 * with the cache ids present at that moment, and receipts() uses these ids to tell later additions
 * from older entries. The merged list is computed afresh on each call, and hasReceipt() and
 * openDay() search it. An opened day gets one GuidedImportHistory, kept by day id after the day
 * closes, whose changed signal is passed on as this object's own.
 */
#include "Ostrel/Import/ImportHistoryBrowser.h"

#include "Ostrel/Import/GuidedImportHistory.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

ImportHistoryBrowser::ImportHistoryBrowser(Scope scope, ReadCache *cache, Read readImport, Completion completion, QObject *parent)
    : QObject(parent), m_scope(std::move(scope)), m_cache(cache), m_read(std::move(readImport)), m_completion(std::move(completion))
{
}

const std::vector<ImportReceipt> &ImportHistoryBrowser::serviceReceipts() const
{
    // The result is a reference, so the empty case needs an object that outlives the call. A
    // reference to the real list holds only until the next takeServiceList() or reset().
    static const std::vector<ImportReceipt> none;
    return m_serviceReceipts ? *m_serviceReceipts : none;
}

std::vector<ImportReceipt> ImportHistoryBrowser::receipts() const
{
    std::vector<ImportReceipt> out;
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    // Without an account the history is empty, even if a service list is still held.
    if (!scope)
        return out;
    QSet<QString> listed;
    if (m_serviceReceipts)
        for (const ImportReceipt &receipt : *m_serviceReceipts)
            listed.insert(receipt.id);
    // Receipts cached since the service answered (a part this device just sent, an import
    // fetched for a report) show until the next answer lists them.
    std::vector<ImportReceipt> cached;
    // Cache keys are the account's scope followed by the import id, so the prefix test leaves out
    // other accounts. Before the service answers, m_cachedAtAnswer is empty and the account's
    // whole cache passes. With imports 1 and 2 cached at the answer and 3 cached later, only 3 is
    // read, and it is dropped if the service's list names it.
    if (m_cache)
        for (const QString &id : m_cache->ids(ReadCache::Kind::importReceipt))
            if (id.startsWith(*scope) && !m_cachedAtAnswer.contains(id))
                if (std::optional<ImportReceipt> receipt = m_cache->read<ImportReceipt>(ReadCache::Kind::importReceipt, id))
                    if (!listed.contains(receipt->id))
                        cached.push_back(std::move(*receipt));
    // Creation times are written in one form, so text order is time order.
    std::stable_sort(cached.begin(), cached.end(), [](const ImportReceipt &a, const ImportReceipt &b) { return a.createdAt > b.createdAt; });
    if (m_serviceReceipts) {
        // The service's order stands; a receipt it has not listed yet goes in by its time.
        auto next = cached.begin();
        for (const ImportReceipt &receipt : *m_serviceReceipts) {
            // Merges by time: listed receipts of 9 and 5 o'clock with cached ones of 7 and 3 give
            // 9, 7, 5, 3. At equal times the listed receipt comes first.
            for (; next != cached.end() && next->createdAt > receipt.createdAt; ++next)
                out.push_back(std::move(*next));
            out.push_back(receipt);
        }
        // What is left was not newer than the listed receipts it was compared with. After an empty
        // service list, this is the whole cached part.
        for (; next != cached.end(); ++next)
            out.push_back(std::move(*next));
    } else {
        out = std::move(cached);
    }
    // An import that brought nothing over (every entry failed, skipped or was left out) is not
    // history, unless it is the one selected: that one is listed first.
    std::optional<ImportReceipt> selected;
    // The copy is taken before the filter below can drop the receipt. The merged list is searched
    // first, then the finished import on screen, then the loaded day reports.
    if (m_selectedID) {
        for (const ImportReceipt &receipt : out)
            if (receipt.id == *m_selectedID) {
                selected = receipt;
                break;
            }
        if (!selected && m_completion)
            if (std::optional<ImportReceipt> completion = m_completion(); completion && completion->id == *m_selectedID)
                selected = std::move(completion);
        // A day's report may hold the selected import after the lists stopped naming it.
        for (const auto &[day, history] : m_details)
            if (!selected && history && history->receipt() && history->receipt()->id == *m_selectedID)
                selected = *history->receipt();
    }
    std::erase_if(out, [](const ImportReceipt &receipt) {
        std::int64_t shown = 0;
        // One entry in any of these states keeps the import: none imported but two duplicates adds
        // up to 2 and stays, while zero in all four goes.
        for (const char *state : {"imported", "protected", "undone", "duplicate"})
            shown += receipt.count(QString::fromLatin1(state));
        return shown <= 0;
    });
    // Put in front only when the filter dropped it or the list did not hold it; otherwise it keeps
    // its place by time.
    if (selected && std::none_of(out.begin(), out.end(), [&](const ImportReceipt &r) { return r.id == selected->id; }))
        out.insert(out.begin(), std::move(*selected));
    return out;
}

void ImportHistoryBrowser::takeServiceList(std::vector<ImportReceipt> batches)
{
    m_serviceReceipts = std::move(batches);
    // The snapshot takes the keys of all accounts, since receipts() tests the prefix itself. A
    // cached receipt that the answer does not name is in the snapshot too, and so no longer shows.
    m_cachedAtAnswer.clear();
    if (m_cache)
        for (const QString &id : m_cache->ids(ReadCache::Kind::importReceipt))
            m_cachedAtAnswer.insert(id);
}

bool ImportHistoryBrowser::showsReceipt(const QString &receiptID) const
{
    // Goes through the open days, not m_details, because that map also keeps the reports of closed
    // days.
    for (const QString &day : m_expandedDays) {
        const auto found = m_details.find(day);
        if (found != m_details.end() && found->second && found->second->receipt() && found->second->receipt()->id == receiptID)
            return true;
    }
    return false;
}

GuidedImportHistory *ImportHistoryBrowser::details(const QString &dayID) const
{
    if (!m_expandedDays.contains(dayID))
        return nullptr;
    const auto found = m_details.find(dayID);
    return found == m_details.end() ? nullptr : found->second;
}

void ImportHistoryBrowser::toggleDay(const QString &dayID, const QStringList &receiptIDs)
{
    // remove() is true when the day was open, so one call both tests and closes it. Its report
    // object stays in m_details and is loaded again at the next opening.
    if (m_expandedDays.remove(dayID)) {
        emit changed();
        return;
    }
    m_expandedDays.insert(dayID);
    loadDay(dayID, receiptIDs);
    emit changed();
}

void ImportHistoryBrowser::setSelectedID(std::optional<QString> id)
{
    // An unchanged id emits nothing, so a listener that sets the same id again while handling
    // changed() does not start another round.
    if (m_selectedID == id)
        return;
    m_selectedID = std::move(id);
    emit changed();
}

void ImportHistoryBrowser::setRequestedBatchID(std::optional<QString> id)
{
    if (m_requestedBatchID == id)
        return;
    m_requestedBatchID = std::move(id);
    emit changed();
}

std::optional<QString> ImportHistoryBrowser::openDay(const QString &importID)
{
    // receipts() holds an import that brought nothing only while it is selected, so such an import
    // must be selected before its day can be found. A day already open is returned without another
    // load.
    for (const ImportReceiptReport::HistoryDay &day : ImportReceiptReport::days(receipts(), GregorianCalendar::current())) {
        QStringList ids;
        for (const ImportReceipt &receipt : day.receipts)
            ids << receipt.id;
        if (!ids.contains(importID))
            continue;
        if (!m_expandedDays.contains(day.id)) {
            m_expandedDays.insert(day.id);
            loadDay(day.id, ids);
            emit changed();
        }
        return day.id;
    }
    return std::nullopt;
}

bool ImportHistoryBrowser::hasReceipt(const QString &importID) const
{
    for (const ImportReceipt &receipt : receipts())
        if (receipt.id == importID)
            return true;
    return false;
}

QCoro::Task<> ImportHistoryBrowser::fetchReceipt(QString importID)
{
    QPointer<ImportHistoryBrowser> self(this);
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    if (!scope || !m_read || !m_cache)
        co_return;
    // Copied into the coroutine so that the function being awaited stays alive even if this object
    // is destroyed meanwhile.
    const auto read = m_read;
    const auto scopeNow = m_scope;
    ReadCache *cache = m_cache;
    std::optional<ImportReceipt> receipt;
    try {
        receipt = co_await read(importID);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importRead, error);
    }
    // The wait may have outlasted this object or the account's session. A failed read leaves no
    // receipt and ends here too. `self` is tested first, since the cache pointer is used only
    // while the browser exists.
    if (!self || !receipt || scopeNow() != scope || receipt->id != importID)
        co_return;
    cache->replace(receipt->encode(), ReadCache::Kind::importReceipt, *scope + importID);
    emit self->changed();
}

void ImportHistoryBrowser::loadDay(const QString &dayID, const QStringList &receiptIDs)
{
    if (receiptIDs.isEmpty() || !m_read)
        return;
    // A reference to the map's slot: a new day starts as null and is filled in below, so the
    // object is created and connected once per day id. This object owns it as its parent.
    GuidedImportHistory *&history = m_details[dayID];
    if (!history) {
        history = new GuidedImportHistory(m_scope, m_cache, m_read, this);
        connect(history, &GuidedImportHistory::changed, this, &ImportHistoryBrowser::changed);
    }
    history->load(receiptIDs, receiptIDs.front());
}

void ImportHistoryBrowser::reset()
{
    m_serviceReceipts.reset();
    m_cachedAtAnswer.clear();
    m_expandedDays.clear();
    // The report objects are emptied, not deleted, and stay under their day ids for reuse. No
    // signal is sent from here directly.
    for (auto &[day, history] : m_details)
        if (history)
            history->reset();
    m_requestedBatchID.reset();
    m_selectedID.reset();
}

} // namespace ostrel

#include "moc_ImportHistoryBrowser.cpp"
