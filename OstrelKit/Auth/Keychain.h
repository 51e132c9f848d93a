#pragma once

#include "OstrelKit/Auth/SecretStore.h"

#include <QtCore/QString>
#include <memory>
#include <optional>

namespace ostrel {

// Generic-password items of the system's secret store. The program installs its store once at
// start (the Secret Service); with none installed every operation fails like a refused store.
// Failures are reported (tokenRead / tokenWrite) and never carry the secret.
namespace Keychain {

// The program's own service name: the bundle identifier, taken once.
QString appService();
// The installation identifier's item.
QString installationService();
inline constexpr auto kInstallationAccount = "sign-in-recognition";

void setStore(std::shared_ptr<SecretStore> store);
std::shared_ptr<SecretStore> store();

// True when the item now holds the value.
bool save(const QString &value, const QString &service, const QString &account);
// The value, or nothing (no item, a failure, data that is not UTF-8).
std::optional<QString> read(const QString &service, const QString &account);
// A missing item is success; a failure is reported, not returned.
void remove(const QString &service, const QString &account);
// Throws PurgeExecutor::CleanupError when it cannot remove every item. Not reported here.
void deleteAll(const QString &service);

inline constexpr int kMaxDeleteAllRounds = 10000;

} // namespace Keychain
} // namespace ostrel
