#pragma once

#include "OstrelKit/Auth/SecretStore.h"

#include <QCoro/QCoroTask>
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

// Installing a store forgets the state of the previous one.
void setStore(std::shared_ptr<SecretStore> store);
std::shared_ptr<SecretStore> store();

// Whether the store may be used, once asked (checked()). While it is locked, missing or
// unavailable every operation below fails at once without reaching it: a locked keyring would
// put up a prompt and hold the program until it goes. Not yet asked: the operations reach it.
using State = SecretStore::State;
State state();
// The store's reason when it is unavailable.
QString stateMessage();
// Asks the store once, without waiting on it; later calls answer with the first answer. Main thread.
QCoro::Task<State> checked();
// Posted on the default notification centre when the answer arrives.
inline constexpr auto kStateChanged = "ostrel.keychainStateChanged";

// True when the item now holds the value.
bool save(const QString &value, const QString &service, const QString &account);
// The value, or nothing (no item, a failure, data that is not UTF-8).
std::optional<QString> read(const QString &service, const QString &account);
// A missing item is success; a failure is reported, not returned.
void remove(const QString &service, const QString &account);
// Throws PurgeExecutor::CleanupError when it cannot remove every item (a locked keyring
// included). Without a default keyring the items are still removed from wherever they lie;
// nothing to do once the check found no Secret Service at all. Not reported here.
void deleteAll(const QString &service);

inline constexpr int kMaxDeleteAllRounds = 10000;

} // namespace Keychain
} // namespace ostrel
