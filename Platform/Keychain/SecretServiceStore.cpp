/*
 * Forwards each secret store call to a table of functions that a separately loaded module hands
 * out. The module is loaded by the first call that needs it, and its table or its load error is
 * kept in one static that later calls share. Without a table, a call reports the load error as its
 * own failure.
 */
#include "Platform/Keychain/SecretServiceStore.h"

#include "OstrelKit/Support/ProgramModule.h"
#include "Platform/Keychain/SecretServiceModule.h"

#include <QtCore/QCoreApplication>

namespace ostrel {
namespace {

struct LoadedSecretService {
    const SecretServiceModule::Functions *functions = nullptr;
    QString error;
};

// Looks up the entry symbol, casts it to its real signature and calls it once to get the table.
LoadedSecretService loadSecretService()
{
    // Kept for the life of the process: GLib's types and the bus connection stay registered.
    QString error;
    const auto entry = reinterpret_cast<SecretServiceModule::Entry>(
        ProgramModule::entry(SecretServiceModule::kEntry, SecretServiceModule::defaultPath(), true, &error));
    if (!entry)
        return {nullptr, QStringLiteral("the keychain module ") + error};
    return {entry(), {}};
}

// Failed rather than NotFound, so that a caller does not take an unusable store for an absent
// item.
SecretStore::Outcome moduleMissing(const QString &error) { return {SecretStore::Status::Failed, error, std::nullopt}; }

} // namespace

QString SecretServiceModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libostrel-keychain.so");
}

const SecretServiceModule::Functions *SecretServiceModule::functions(QString *error)
{
    // Initialised once, even when threads race here. A failed load is kept too: later calls get
    // the same error and do not try again.
    static const LoadedSecretService loaded = loadSecretService();
    // Overwrites the caller's string on success as well, with an empty one.
    if (error)
        *error = loaded.error;
    return loaded.functions;
}

SecretStore::Outcome SecretServiceStore::store(const QString &service, const QString &account, const QByteArray &data)
{
    QString error;
    const SecretServiceModule::Functions *module = SecretServiceModule::functions(&error);
    return module ? module->store(service, account, data) : moduleMissing(error);
}

SecretStore::Outcome SecretServiceStore::read(const QString &service, const QString &account)
{
    QString error;
    const SecretServiceModule::Functions *module = SecretServiceModule::functions(&error);
    return module ? module->read(service, account) : moduleMissing(error);
}

SecretStore::Outcome SecretServiceStore::remove(const QString &service, const QString &account)
{
    QString error;
    const SecretServiceModule::Functions *module = SecretServiceModule::functions(&error);
    return module ? module->remove(service, account) : moduleMissing(error);
}

SecretStore::Outcome SecretServiceStore::removeSome(const QString &service)
{
    QString error;
    const SecretServiceModule::Functions *module = SecretServiceModule::functions(&error);
    return module ? module->removeSome(service) : moduleMissing(error);
}

void SecretServiceStore::checkState(StateCallback done)
{
    QString error;
    const SecretServiceModule::Functions *module = SecretServiceModule::functions(&error);
    // Here the callback runs before checkState() returns; with the module present it is handed on
    // and runs later.
    if (!module)
        done(State::unavailable, error);
    else
        module->checkState(std::move(done));
}

} // namespace ostrel
