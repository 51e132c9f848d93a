/*
 * Fills in the set of functions through which the import view model reaches the rest of the
 * program. Those for the send queue and the account go to the OpHub through a guarded pointer and
 * give an empty answer once it is gone. Those that read files, desktop notes and task lists call
 * their readers directly and keep nothing between calls. Those that ask the server are coroutines,
 * each with a client of its own.
 */
#include "Ostrel/Import/ImportHubEnvironment.h"

#include "Ostrel/Import/DesktopNotesReader.h"
#include "Ostrel/Import/DesktopTaskListsReader.h"
#include "Ostrel/Import/ImportFileReader.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportActivityStore.h"
#include "OstrelKit/Import/ImportAssetStore.h"
#include "OstrelKit/Server/ImportReplies.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>
#include <QtDBus/QDBusConnection>

namespace ostrel {

ImportViewModel::Environment importHubEnvironment(OpHub &hub, ReadCache &cache)
{
    using Activity = ImportViewModel::Activity;
    // Each function below copies this pointer, which turns null when the hub is destroyed. The
    // reads then return no scope, an empty list or revision 0, and the commands do nothing.
    QPointer<OpHub> h(&hub);
    ImportViewModel::Environment env;
    env.scopeProvider = [h] { return h ? h->sessionScope() : std::nullopt; };
    env.pendingRead = [h] { return h ? h->pendingImports() : std::vector<SyncOp::ImportMutation>{}; };
    env.activityRead = [h] {
        Activity activity;
        // Without a hub, the Activity goes back as it was constructed.
        if (h) {
            activity.active = h->inFlightImportBatchID();
            activity.waiting = h->parked();
        }
        return activity;
    };
    env.failureRead = [h](const SyncOp::ImportMutation &m) { return h ? h->importFailure(m) : std::nullopt; };
    env.enqueueImports = [h](const std::vector<SyncOp::ImportMutation> &mutations) {
        if (h)
            h->enqueueImports(mutations);
    };
    env.cancelImports = [h](const QSet<QString> &ids, const QString &label) {
        if (h)
            h->cancelImports(ids, label);
    };
    env.retryImport = [h](const QString &id) {
        if (h)
            h->retryImport(id);
    };
    env.readFiles = [](const QStringList &paths, const QString &draftID, bool vault, const CancellationToken &cancel) {
        // No staging directory is named here. What read() throws, a refusal or a cancellation,
        // passes through to the caller.
        return ImportFileReader::read(paths, draftID, std::nullopt, vault, cancel);
    };
    env.discardStaging = [](const QString &draftID) { ImportAssetStore::discardStaging(draftID); };
    env.desktopNotebooks = [] { return DesktopNotesReader::notebooks(); };
    env.readDesktopNotes = [](const QSet<QString> &ids, const CancellationToken &cancel) {
        return DesktopNotesReader::read(ids, QDBusConnection::sessionBus(), cancel);
    };
    env.desktopTaskLists = [] {
        const DesktopTaskListsReader::Backend store = DesktopTaskListsReader::open();
        std::vector<DesktopNotebook> scope;
        // Task lists are handed over in the same type as notebooks, field by field: id, title,
        // path.
        for (const DesktopTaskListsReader::TaskList &list : DesktopTaskListsReader::lists(*store))
            scope.push_back({list.id, list.title, list.path});
        return scope;
    };
    env.readDesktopTaskLists = [](const QSet<QString> &ids, bool includeCompleted) {
        const DesktopTaskListsReader::Backend store = DesktopTaskListsReader::open();
        std::vector<DesktopTaskListsReader::TaskList> chosen;
        // The selection carries only ids, so title and path stay empty. A QSet has no fixed order,
        // so neither has `chosen`.
        for (const QString &id : ids)
            chosen.push_back({id, {}, {}});
        return DesktopTaskListsReader::read(*store, chosen, includeCompleted);
    };
    env.desktopTaskListsHolding = [](const QSet<QString> &ids) {
        const DesktopTaskListsReader::Backend store = DesktopTaskListsReader::open();
        return DesktopTaskListsReader::listsHolding(*store, ids);
    };
    // The coroutine takes the id by value and captures nothing, since captures would belong to the
    // lambda object and not to the coroutine. The client is a local, so it lives until the reply
    // has arrived.
    env.readImport = [](QString id) -> QCoro::Task<ImportReceipt> {
        const ServerClient client;
        co_return co_await client.importReport(id);
    };
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        const ServerClient client;
        const ImportProvenance provenance = co_await client.importProvenance();
        // Only the entries are passed on from the reply.
        co_return provenance.items;
    };
    env.historyRead = []() -> QCoro::Task<ImportHistory> {
        const ServerClient client;
        co_return co_await client.importHistory();
    };
    env.importRevision = [h] { return h ? h->importRevision() : std::int64_t(0); };
    env.sourceAvailability = []() -> QCoro::Task<std::map<QString, bool>> {
        const ServerClient client;
        co_return co_await client.importSourcesAvailable();
    };
    env.watchImport = [](const QString &batchID, const std::vector<ImportItem> &items) {
        ImportActivityStore::shared().watch(batchID, items);
    };
    env.recordImport = [](const ImportReceipt &receipt, const std::vector<ImportItem> &items, const QString &scope) {
        // The store's own task; nobody waits for it.
        ImportActivityStore::shared().record(receipt, items, scope);
    };
    // Made once per call of importHubEnvironment(); copies of the environment share this reader.
    env.destinations = std::make_shared<ImportActivityReader>();
    // A plain pointer, not guarded as the hub's is, so the cache has to outlive whatever uses the
    // environment.
    env.cache = &cache;
    return env;
}

} // namespace ostrel
