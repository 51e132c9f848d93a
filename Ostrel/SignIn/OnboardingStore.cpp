/*
 * Keeps one onboarding step per account, asking the account callback afresh on each read or write,
 * so a changed sign-in takes effect at once. While signed out, reads give none and writes do
 * nothing. Completed writes end in bump(), which raises the revision before emitting, so a
 * directly connected slot already sees the new number.
 */
#include "Ostrel/SignIn/OnboardingStore.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace ostrel {

OnboardingStore::OnboardingStore(UserDefaults &defaults, CurrentAccount currentAccount, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_currentAccount(std::move(currentAccount))
{
}

OnboardingStore &OnboardingStore::shared()
{
    static OnboardingStore *store = new OnboardingStore(UserDefaults::standard(), []() -> std::optional<QString> {
        AuthClient &auth = AuthClient::shared();
        const auto user = auth.accountUserID();
        if (!auth.isSignedIn() || !user)
            return std::nullopt;
        return AppIdentity::serverURLString() + QLatin1Char('|') + *user;
    }, QCoreApplication::instance());
    return *store;
}

QString OnboardingStore::progressKey(const QString &accountText)
{
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing: "a|b" gives
    // "onboarding.v1.YXxi".
    return QStringLiteral("onboarding.v1.") + QString::fromLatin1(accountText.toUtf8().toBase64());
}

std::optional<std::int64_t> OnboardingStore::storedStep() const
{
    const auto account = m_currentAccount();
    if (!account || !m_defaults.value(progressKey(*account)))
        return std::nullopt;
    // An entry that yields no integer reads as 0, distinct from none, which means no entry.
    return m_defaults.integer(progressKey(*account)).value_or(0);
}

void OnboardingStore::saveStep(int step, const QString &owner)
{
    const auto account = m_currentAccount();
    // Drops a late save whose owner is no longer the current account.
    if (!account || *account != owner)
        return;
    // 0 is stored as 1 and 9 as 6; a lower step may replace a higher one.
    m_defaults.set(progressKey(owner), std::int64_t(std::clamp(step, 1, 6)));
    bump();
}

void OnboardingStore::beginIfNeeded()
{
    const auto account = m_currentAccount();
    if (!account)
        return;
    if (!m_defaults.value(progressKey(*account)))
        m_defaults.set(progressKey(*account), std::int64_t(1));
    // Signals even when the stored step was kept.
    bump();
}

void OnboardingStore::bump()
{
    ++m_revision;
    Q_EMIT revisionChanged();
}

} // namespace ostrel

#include "moc_OnboardingStore.cpp"
