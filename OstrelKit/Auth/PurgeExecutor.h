#pragma once

#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Auth/PurgeManifest.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace ostrel {

class UserDefaults;

namespace PurgeExecutor {

// What the purge asks of other parts of the program: a new media-access epoch (views drop the
// credentials they load media with) and the web views' stored website data.
struct Hooks {
    std::function<void()> renewMediaAccess;
    std::function<QCoro::Task<void>()> clearWebsiteData;
};
void setHooks(Hooks hooks);

inline const QString kMediaAccessInvalidated = QStringLiteral("ostrelMediaAccessInvalidated");
// Posted with the purged UserDefaults as its object once the manifest's keys are gone, so stores
// that keep a key's value in memory read it again.
inline const QString kDefaultsPurged = QStringLiteral("ostrelDefaultsPurged");

// Removes what the manifest lists; stops at the first failure (std::filesystem errors, or
// CleanupError when an item is still there after its removal).
QCoro::Task<void> execute(PurgeManifest manifest, UserDefaults &defaults, QString keychainService);

} // namespace PurgeExecutor
} // namespace ostrel
