/*
 * Asks the service for the account's imports and records from the answer whether importing is
 * offered and may go in parts. The receipts are cached first and then handed to the history, after
 * which earlier imports are loaded if a source is still being chosen. The account and the import
 * revision are noted before the wait, so an answer that no longer fits is dropped.
 */
#include "Ostrel/Import/ImportServiceList.h"

#include "Ostrel/Import/ImportHistoryBrowser.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportActivityStore.h"
#include "OstrelKit/Server/ImportReplies.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QPointer>

namespace ostrel {

using Strings::TextLookup;

std::vector<ImportReceipt> ImportServiceList::historyReceipts() const
{
    return m_model.m_history->receipts();
}

QCoro::Task<> ImportServiceList::loadHistory()
{
    const std::optional<QString> scope = m_model.scope();
    const std::int64_t revision = m_model.m_env.importRevision ? m_model.m_env.importRevision() : 0;
    // The reset restores the account's saved import; the same account may have one too, saved
    // since (or left when its draft was let go).
    if (m_model.m_observedScope != scope)
        m_model.resetForAccountChange();
    else
        m_model.restoreSnapshot();
    if (!scope || !m_model.m_env.historyRead)
        co_return;
    // The model can be destroyed during the wait, and this object with it, so no member may be
    // touched afterwards until the pointer is checked.
    QPointer<ImportViewModel> self(&m_model);
    // A copy in the coroutine's frame keeps the callable alive even if the model goes away.
    const auto read = m_model.m_env.historyRead;
    ImportHistory answer;
    try {
        answer = co_await read();
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        if (!self || self->scope() != scope)
            co_return;
        const auto *server = dynamic_cast<const ServerError *>(&error);
        // Only a 404 marks imports as not offered; other failures leave the flags as they were.
        if (server && server->kind() == ServerError::Kind::http && server->status() == 404) {
            m_unsupported = true;
            m_serverAvailable = false;
            self->m_message = TextLookup::localizedText("Import is unavailable. Your files haven\u2019t been changed.");
            emit self->changed();
        }
        self->run().finishImportIfComplete();
        co_return;
    }
    // A raised revision means an import settled during the wait, so this list may lack it.
    if (!self || self->scope() != scope || (self->environment().importRevision && self->environment().importRevision() != revision))
        co_return;
    // Version 1 is the one accepted; an answer with 2 counts as unsupported.
    m_serverAvailable = answer.version == 1;
    m_unsupported = !m_serverAvailable;
    m_supportsBatching = answer.supportsBatching.value_or(false);
    if (self->environment().cache) {
        try {
            for (const ImportReceipt &receipt : answer.batches)
                ImportActivityStore::cacheImportReceipt(receipt, *scope, *self->environment().cache);
        } catch (const std::exception &error) {
            FailureScope::shared().report(FailureOperation::importWrite, error);
            emit self->changed();
            // The history keeps its previous list here, though the flags above already hold the
            // new answer.
            self->run().finishImportIfComplete();
            co_return;
        }
    }
    self->history().takeServiceList(std::move(answer.batches));
    emit self->changed();
    if (self->m_step == GuidedImportStep::source || self->m_step == GuidedImportStep::scope)
        co_await self->earlier().load();
    // The load above is a second wait, so the pointer is checked again.
    if (self)
        self->run().finishImportIfComplete();
}

// With both availability flags false, the service counts as neither available nor unsupported
// until it answers.
void ImportServiceList::reset()
{
    m_supportsBatching = false;
    m_serverAvailable = false;
    m_unsupported = false;
}

} // namespace ostrel
