/*
 * Keeps a single sign-out coordinator for the whole process and connects it to the save hub, the
 * outbox and the upload queue. install gathers the client's requests, the purge, a count of unsent
 * work and a way to start the senders, then builds the coordinator from them; shared and running
 * read the same slot. The count is asked of the hubs anew on each call, so it follows the work as
 * it drains.
 */
#include "Ostrel/Shell/SharedSignOut.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <limits>

namespace ostrel {

namespace {
SignOutCoordinator *&sharedSlot()
{
    static SignOutCoordinator *coordinator = nullptr;
    return coordinator;
}
} // namespace

int SharedSignOut::pendingCount(const PendingWork &work)
{
    // Summed in 64 bits and clamped on return, so a very large outbox reads as the highest int
    // instead of wrapping to a negative count.
    std::int64_t count = 0;
    if (work.unsavedDocuments)
        // Every kind the purge would lose, the person's own meeting notes and preparations too.
        for (const auto kind : {server::SaveKind::note, server::SaveKind::meetingNotes, server::SaveKind::meetingPersonalNotes,
                                server::SaveKind::taskDetail, server::SaveKind::preparation})
            count += work.unsavedDocuments(kind).size();
    if (work.outboxPending)
        count += work.outboxPending();
    if (work.uploadsPending && work.uploadsLoaded && work.uploadsLoaded())
        count += work.uploadsPending();
    return int(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
}

SharedSignOut::PendingWork SharedSignOut::programWork()
{
    PendingWork work;
    work.unsavedDocuments = [](server::SaveKind kind) { return SaveHub::shared().pendingIDs(kind); };
    work.outboxPending = [] { return OpHub::shared().pendingCount(); };
    work.uploadsLoaded = [] { return UploadHub::shared() && UploadHub::shared()->isLoaded(); };
    work.uploadsPending = [] { return UploadHub::shared() ? UploadHub::shared()->pendingCount() : 0; };
    return work;
}

SignOutCoordinator &SharedSignOut::install(AuthClient &client, std::function<QCoro::Task<void>()> purge)
{
    // A second call gets the first coordinator back; its own client and purge are ignored.
    if (SignOutCoordinator *existing = sharedSlot())
        return *existing;
    SignOutCoordinator::Operations ops;
    SignOutCoordinator::wireAuthClient(ops, client);
    ops.performPurge = std::move(purge);
    ops.pendingCount = [] { return pendingCount(programWork()); };
    ops.startSenders = [] {
        SaveHub::shared().flushAll();
        OpHub::shared().startDrain();
        if (UploadHub *uploads = UploadHub::shared())
            uploads->resume();
    };
    // The application object becomes the parent, so it must exist by now for the coordinator to be
    // owned.
    sharedSlot() = new SignOutCoordinator(std::chrono::duration_cast<std::chrono::milliseconds>(kDrainTimeout), std::move(ops),
                                          QCoreApplication::instance());
    return *sharedSlot();
}

SignOutCoordinator *SharedSignOut::shared()
{
    return sharedSlot();
}

bool SharedSignOut::running()
{
    // Before install the slot is null, which counts as not running.
    const SignOutCoordinator *c = sharedSlot();
    return c && c->phase().value != SignOutCoordinator::Phase::Case::Idle;
}

} // namespace ostrel
