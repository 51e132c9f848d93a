#include "Platform/Keychain/SecretServiceStore.h"

#include "Platform/Keychain/SecretServiceModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <dlfcn.h>

namespace ostrel {
namespace {

struct LoadedSecretService {
    const SecretServiceModule::Functions *functions = nullptr;
    QString error;
};

LoadedSecretService loadSecretService()
{
    // A process that links the client (the tests) has the entry already.
    if (auto entry = reinterpret_cast<SecretServiceModule::Entry>(dlsym(RTLD_DEFAULT, SecretServiceModule::kEntry)))
        return {entry(), {}};
    const QByteArray path = QFile::encodeName(SecretServiceModule::defaultPath());
    // Kept for the life of the process: GLib's types and the bus connection stay registered.
    void *library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        return {nullptr, QStringLiteral("the keychain module did not load: %1").arg(QString::fromLocal8Bit(error ? error : ""))};
    }
    const auto entry = reinterpret_cast<SecretServiceModule::Entry>(dlsym(library, SecretServiceModule::kEntry));
    if (!entry)
        return {nullptr, QStringLiteral("the keychain module has no entry: %1").arg(QFile::decodeName(path))};
    return {entry(), {}};
}

SecretStore::Outcome moduleMissing(const QString &error) { return {SecretStore::Status::Failed, error, std::nullopt}; }

} // namespace

QString SecretServiceModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libostrel-keychain.so");
}

const SecretServiceModule::Functions *SecretServiceModule::functions(QString *error)
{
    static const LoadedSecretService loaded = loadSecretService();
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

} // namespace ostrel
