#include "Ostrel/Capture/LocalDataReset.h"

#include "Ostrel/Design/MediaPreviewModel.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Auth/PurgeExecutor.h"
#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Meetings/MeetingChatArchive.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Tasks/TaskReminder.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "OstrelKit/Vocabulary/VocabStore.h"

namespace ostrel::capture {

void resetAccountMemory()
{
    MeetingChatArchive::shared().reset();
    SaveHub::shared().reset();
    OpHub::shared().reset();
    if (auto *uploads = UploadHub::shared())
        uploads->reset();
    ReminderStore::shared().reset();
    VocabStore::shared().reset();
    VocabCorrectionStore::shared().clear();
    MediaPreviewModel::shared().dismiss();
}

QCoro::Task<> resetLocalAccountData()
{
    resetAccountMemory();
    ProductTelemetry::suspendForPurge();
    std::exception_ptr failure;
    try {
        co_await PurgeExecutor::execute(PurgeManifest::current(), UserDefaults::standard(), Keychain::appService());
    } catch (...) {
        failure = std::current_exception();
    }
    ProductTelemetry::reconfigure();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ostrel::capture
