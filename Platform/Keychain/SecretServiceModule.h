#pragma once

// The Secret Service client (libsecret, with GIO and the libraries it pulls in) lives in a
// module beside the program, loaded on first use: the window's start reads no secret.

#include "OstrelKit/Auth/SecretStore.h"

namespace ostrel::SecretServiceModule {

struct Functions {
    SecretStore::Outcome (*store)(const QString &service, const QString &account, const QByteArray &data);
    SecretStore::Outcome (*read)(const QString &service, const QString &account);
    SecretStore::Outcome (*remove)(const QString &service, const QString &account);
    SecretStore::Outcome (*removeSome)(const QString &service);
    // Asks, without waiting and without any prompt, whether the default keyring can be used;
    // `done` runs later on the thread whose GLib context the event loop runs.
    void (*checkState)(SecretStore::StateCallback done);
};

inline constexpr auto kEntry = "ostrelSecretServiceFunctions";
using Entry = const Functions *(*)();

// "libostrel-keychain.so" in the running program's folder.
QString defaultPath();

// The module's functions: those of a process that links them (the tests), else the module's,
// loaded on the first call. Null when it does not load; `error` then tells why.
const Functions *functions(QString *error = nullptr);

} // namespace ostrel::SecretServiceModule
