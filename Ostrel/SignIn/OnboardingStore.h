#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class UserDefaults;

// How far each account's first-run onboarding has got on this computer (1-5 resume there, 6 is
// finished), kept in the user defaults under the account's own key. Main thread only.
class OnboardingStore : public QObject {
    Q_OBJECT
public:
    // The account text of the signed-in session ("<server>|<user id>"), none while signed out.
    using CurrentAccount = std::function<std::optional<QString>()>;

    OnboardingStore(UserDefaults &defaults, CurrentAccount currentAccount, QObject *parent = nullptr);
    // The program's store: the standard defaults and the shared authentication client.
    static OnboardingStore &shared();

    static QString progressKey(const QString &accountText);
    std::optional<QString> currentAccount() const { return m_currentAccount(); }
    std::optional<std::int64_t> storedStep() const;
    void saveStep(int step, const QString &owner);
    // After a sign-in: step 1 for an account that has none.
    void beginIfNeeded();
    std::int64_t revision() const { return m_revision; }

Q_SIGNALS:
    void revisionChanged();

private:
    void bump();

    UserDefaults &m_defaults;
    CurrentAccount m_currentAccount;
    std::int64_t m_revision = 0;
};

} // namespace ostrel
