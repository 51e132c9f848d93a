#include "OstrelKit/Auth/Keychain.h"

#include "OstrelKit/Auth/AuthFailureReport.h"
#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QStringDecoder>
#include <atomic>
#include <coroutine>
#include <mutex>
#include <vector>

namespace ostrel::Keychain {
namespace {

std::mutex g_mutex;
std::shared_ptr<SecretStore> g_store;
std::atomic<State> g_state{State::unknown};
QString g_stateMessage;                           // main thread
bool g_checking = false;                          // main thread
std::uint64_t g_storeGeneration = 0;              // under g_mutex
std::vector<std::coroutine_handle<>> g_waiters;   // main thread

SecretStore::Outcome noStore()
{
    return {SecretStore::Status::Failed, QStringLiteral("no secret store is available"), std::nullopt};
}

// The store, unless it is known not to be usable.
std::shared_ptr<SecretStore> usableStore(SecretStore::Outcome &refusal)
{
    switch (g_state.load()) {
    case State::locked: refusal = {SecretStore::Status::Failed, QStringLiteral("the keyring is locked"), std::nullopt}; return nullptr;
    case State::missing: refusal = {SecretStore::Status::Failed, QStringLiteral("there is no default keyring"), std::nullopt}; return nullptr;
    case State::unavailable: refusal = {SecretStore::Status::Failed, QStringLiteral("the keyring is unavailable"), std::nullopt}; return nullptr;
    case State::unknown:
    case State::ready: break;
    }
    refusal = noStore();
    return store();
}

void startCheck()
{
    if (g_checking || g_state.load() != State::unknown)
        return;
    std::shared_ptr<SecretStore> s;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(g_mutex);
        s = g_store;
        generation = g_storeGeneration;
    }
    if (!s) {
        g_state = State::ready;   // nothing to wait for: every operation fails as without a store
        return;
    }
    g_checking = true;
    s->checkState([generation](State answer, const QString &message) {
        {
            std::lock_guard lock(g_mutex);
            if (generation != g_storeGeneration)
                return;
        }
        g_checking = false;
        g_stateMessage = message;
        g_state = answer == State::unknown ? State::unavailable : answer;
        // Said once, here; the window shows it from the state.
        if (g_state != State::ready)
            qCWarning(Log::app, "keyring not used: %s%s",
                      g_state == State::locked ? "locked" : g_state == State::missing ? "no default keyring" : "unavailable",
                      message.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + message + QLatin1Char(')')));
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(g_waiters);
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kStateChanged));
    });
}

struct CheckAwaiter {
    bool await_ready() const noexcept { return g_state.load() != State::unknown; }
    bool await_suspend(std::coroutine_handle<> waiter)
    {
        startCheck();
        if (g_state.load() != State::unknown)
            return false;
        g_waiters.push_back(waiter);
        return true;
    }
    State await_resume() const noexcept { return g_state.load(); }
};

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
    {
        std::lock_guard lock(g_mutex);
        g_store = std::move(store);
        ++g_storeGeneration;
    }
    g_state = State::unknown;
    g_checking = false;
    // Whoever waited on the old store's answer goes on as if nothing had been asked.
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(g_waiters);
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

State state()
{
    return g_state.load();
}

QString stateMessage()
{
    return g_stateMessage;
}

QCoro::Task<State> checked()
{
    co_return co_await CheckAwaiter{};
}

std::shared_ptr<SecretStore> store()
{
    std::lock_guard lock(g_mutex);
    return g_store;
}

bool save(const QString &value, const QString &service, const QString &account)
{
    SecretStore::Outcome refusal;
    const auto s = usableStore(refusal);
    const auto outcome = s ? s->store(service, account, value.toUtf8()) : refusal;
    if (outcome.status != SecretStore::Status::Ok) {
        reportAuthFailure(AuthFailureOperation::TokenWrite, describe(outcome), __FILE__, __LINE__);
        return false;
    }
    return true;
}

std::optional<QString> read(const QString &service, const QString &account)
{
    SecretStore::Outcome refusal;
    const auto s = usableStore(refusal);
    const auto outcome = s ? s->read(service, account) : refusal;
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
    SecretStore::Outcome refusal;
    const auto s = usableStore(refusal);
    const auto outcome = s ? s->remove(service, account) : refusal;
    if (outcome.status == SecretStore::Status::Failed)
        reportAuthFailure(AuthFailureOperation::TokenWrite, describe(outcome), __FILE__, __LINE__);
}

void deleteAll(const QString &service)
{
    // No Secret Service on the desktop: the program kept nothing in one this run, and one it
    // cannot reach holds nothing it could hand to the next account. Refusing here would refuse
    // every sign-in on such a desktop; a keyring that comes back is wiped by the next purge.
    if (g_state.load() == State::unavailable) {
        qCInfo(Log::app, "keyring wipe skipped: no secret service");
        return;
    }
    // No default keyring yet (a new user's first desktop session): a removal neither unlocks nor
    // creates a keyring, so it puts up no prompt, and any other unlocked keyring holding the
    // service's items is still emptied. A locked keyring stays refused: removing from it would
    // need a prompt.
    SecretStore::Outcome refusal;
    const auto s = g_state.load() == State::missing ? store() : usableStore(refusal);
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
