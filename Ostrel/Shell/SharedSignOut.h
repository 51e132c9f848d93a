#pragma once

// The one sign-out flow of the program: the window, the rail and the account settings all see
// the same phase, so a sign-out started in one place is seen in all of them.

#include "OstrelKit/Auth/SignOutCoordinator.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>

namespace ostrel {

class AuthClient;

namespace SharedSignOut {
inline constexpr std::chrono::seconds kDrainTimeout{30};

// Unsent work: unsaved notes, meeting notes, personal meeting notes, task details and
// preparations (the purge deletes all of them), the outbox's pending operations and the upload
// queue (0 until it has been read from disk).
struct PendingWork {
    std::function<QSet<QString>(server::SaveKind)> unsavedDocuments;
    std::function<std::int64_t()> outboxPending;
    std::function<bool()> uploadsLoaded;
    std::function<int()> uploadsPending;
};
int pendingCount(const PendingWork &work);
// The work of the program's own document saver, outbox and upload queue.
PendingWork programWork();

// Built once, by the program, with its purge; the authentication client's requests and the
// counts above are wired in.
SignOutCoordinator &install(AuthClient &client, std::function<QCoro::Task<void>()> purge);
// The installed coordinator; none before install.
SignOutCoordinator *shared();
// True while a sign-out is anywhere but idle.
bool running();
} // namespace SharedSignOut

} // namespace ostrel
