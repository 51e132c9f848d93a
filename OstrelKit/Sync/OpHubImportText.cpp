// The text of imported assets: recognised off the main thread one asset at a time, in the order
// the deliveries uploaded them, and handed to the uploads unless the account or outbox changed.

#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QTimer>

namespace ostrel {

namespace {

// One recognizer for the whole process, shared by all hubs. The function-local static is built on
// first use, so it can be installed at any point of start-up.
OpHub::AssetTextRecognizer &assetTextRecognizerSlot()
{
    static OpHub::AssetTextRecognizer recognizer;
    return recognizer;
}

} // namespace

void OpHub::setAssetTextRecognizer(AssetTextRecognizer recognizer)
{
    // Installing an empty function uninstalls the recognizer: hasAssetTextRecognizer() then
    // answers false.
    assetTextRecognizerSlot() = std::move(recognizer);
}

bool OpHub::hasAssetTextRecognizer()
{
    return static_cast<bool>(assetTextRecognizerSlot());
}

void OpHub::indexImportAsset(SyncOp::ImportMutation mutation, SyncOp::ImportAsset asset, QByteArray data, QString ref)
{
    // The job owns its data because it outlives the caller, and it records the generation at
    // queueing time for importIndexContextHolds to compare later.
    m_importIndexJobs.push_back({std::move(mutation), std::move(asset), std::move(data), std::move(ref), m_generation});
    // One runner empties the list, which keeps the order. The flag is set before the timer fires,
    // so several calls in one turn of the event loop still start a single runner.
    if (m_importIndexRunning)
        return;
    m_importIndexRunning = true;
    // After the delivery that started it has moved on.
    QTimer::singleShot(0, this, [hub = QPointer<OpHub>(this)] { runImportIndex(hub); });
}

bool OpHub::importIndexContextHolds(const ImportIndexJob &job) const
{
    const std::optional<QString> scope = sessionScope();
    return m_generation == job.generation && scope && *scope == job.mutation.scope;
}

// Works on a QPointer instead of a member's this, because the hub can be destroyed while a
// recognition is awaited.
QCoro::Task<> OpHub::runImportIndex(QPointer<OpHub> hub)
{
    while (hub && !hub->m_importIndexJobs.empty()) {
        // Moved out and popped before any await, so jobs added meanwhile cannot disturb this one.
        ImportIndexJob job = std::move(hub->m_importIndexJobs.front());
        hub->m_importIndexJobs.pop_front();
        if (!hub->importIndexContextHolds(job))
            continue;
        QString text;
        // Text that came with the asset spares the recognition; an empty string counts as none.
        if (job.asset.extractedText && !job.asset.extractedText->isEmpty()) {
            text = *job.asset.extractedText;
        } else {
            // A copy, so that installing another recognizer during the await does not destroy the
            // one at work.
            const AssetTextRecognizer recognizer = assetTextRecognizerSlot();
            if (!recognizer) {
                qCWarning(Log::app()) << "no text recognition installed; an imported asset goes without text";
                continue;
            }
            QCoro::Task<QString> recognizing = recognizer(job.data, job.asset.kind == QLatin1String("image"));
            text = co_await recognizing;
            // The account, the outbox or the hub itself may have gone during the await, so the
            // check made before it is repeated.
            if (!hub || !hub->importIndexContextHolds(job))
                continue;
        }
        if (hub->m_env.queueAssetText)
            hub->m_env.queueAssetText(job.mutation.batchID + job.asset.kind + job.asset.id, job.ref, text);
    }
    // No await lies between finding the list empty and clearing the flag, so no job queued on this
    // thread can be left without a runner.
    if (hub)
        hub->m_importIndexRunning = false;
}

} // namespace ostrel
