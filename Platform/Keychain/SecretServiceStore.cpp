#include "Platform/Keychain/SecretServiceStore.h"

#include "Platform/Keychain/SecretServiceModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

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
    const std::string path = SecretServiceModule::defaultPath();
    // Kept for the life of the process: GLib's types and the bus connection stay registered.
    void *library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        return {nullptr, QStringLiteral("the keychain module did not load: %1").arg(QString::fromLocal8Bit(error ? error : "no program folder"))};
    }
    const auto entry = reinterpret_cast<SecretServiceModule::Entry>(dlsym(library, SecretServiceModule::kEntry));
    if (!entry)
        return {nullptr, QStringLiteral("the keychain module has no entry: %1").arg(QString::fromStdString(path))};
    return {entry(), {}};
}

SecretStore::Outcome moduleMissing(const QString &error) { return {SecretStore::Status::Failed, error, std::nullopt}; }

} // namespace

std::string SecretServiceModule::defaultPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string program(buffer, std::size_t(length));
    const auto slash = program.rfind('/');
    if (slash == std::string::npos)
        return {};
    return program.substr(0, slash + 1) + "libostrel-keychain.so";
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
