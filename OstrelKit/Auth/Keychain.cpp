#include "OstrelKit/Auth/Keychain.h"

#include "OstrelKit/Auth/AuthFailureReport.h"
#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtCore/QStringDecoder>
#include <mutex>

namespace ostrel::Keychain {
namespace {

std::mutex g_mutex;
std::shared_ptr<SecretStore> g_store;

SecretStore::Outcome noStore()
{
    return {SecretStore::Status::Failed, QStringLiteral("no secret store is available"), std::nullopt};
}

QString describe(const SecretStore::Outcome &outcome)
{
    return QStringLiteral("secret store refused: ") + outcome.message;
}

} // namespace

QString appService()
{
    static const QString service = AppIdentity::bundleIdentifier();
    return service;
}

QString installationService()
{
    return appService() + QStringLiteral(".installation");
}

void setStore(std::shared_ptr<SecretStore> store)
{
    std::lock_guard lock(g_mutex);
    g_store = std::move(store);
}

std::shared_ptr<SecretStore> store()
{
    std::lock_guard lock(g_mutex);
    return g_store;
}

bool save(const QString &value, const QString &service, const QString &account)
{
    const auto s = store();
    const auto outcome = s ? s->store(service, account, value.toUtf8()) : noStore();
    if (outcome.status != SecretStore::Status::Ok) {
        reportAuthFailure(AuthFailureOperation::TokenWrite, describe(outcome), __FILE__, __LINE__);
        return false;
    }
    return true;
}

std::optional<QString> read(const QString &service, const QString &account)
{
    const auto s = store();
    const auto outcome = s ? s->read(service, account) : noStore();
    if (outcome.status == SecretStore::Status::NotFound)
        return std::nullopt;
    if (outcome.status == SecretStore::Status::Failed) {
        reportAuthFailure(AuthFailureOperation::TokenRead, describe(outcome), __FILE__, __LINE__);
        return std::nullopt;
    }
    if (!outcome.data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*outcome.data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void remove(const QString &service, const QString &account)
{
    const auto s = store();
    const auto outcome = s ? s->remove(service, account) : noStore();
    if (outcome.status == SecretStore::Status::Failed)
        reportAuthFailure(AuthFailureOperation::TokenWrite, describe(outcome), __FILE__, __LINE__);
}

void deleteAll(const QString &service)
{
    const auto s = store();
    if (!s)
        throw PurgeExecutor::CleanupError();
    for (int round = 0; round < kMaxDeleteAllRounds; ++round) {
        const auto outcome = s->removeSome(service);
        if (outcome.status == SecretStore::Status::NotFound)
            return;
        if (outcome.status == SecretStore::Status::Failed)
            throw PurgeExecutor::CleanupError();
    }
    throw PurgeExecutor::CleanupError();
}

} // namespace ostrel::Keychain
