#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class OnboardingStore;

// The first-run setup of one account: steps 0-5 (account, import, calendar, permissions, plan,
// welcome), each move saved for the account so a restart resumes there, "Get started" saving 6.
// Bound to the account it was opened for: once another account is the signed-in one it changes
// no step and saves nothing. QtCore only; main thread only.
class OnboardingFlow : public QObject {
    Q_OBJECT
public:
    static constexpr int kAccount = 0, kImport = 1, kCalendar = 2, kPermissions = 3, kPlan = 4, kWelcome = 5;

    OnboardingFlow(OnboardingStore &store, QString owner, int step, bool replay, std::function<void()> onFinish,
                   QObject *parent = nullptr);

    const QString &owner() const { return m_owner; }
    int step() const { return m_step; }
    bool replay() const { return m_replay; }
    int importBackRequest() const { return m_importBackRequest; }
    bool accountMatches() const;
    // Back at the import step: only while the import lets its source change (idle, nothing
    // pending), so a running import cannot be left through Back. Kept current by the import page.
    bool importBackEnabled() const { return m_importBackEnabled; }
    void setImportBackEnabled(bool enabled);

    void advance();
    void goBack();
    void goTo(int step);
    void finish();
    // The account-changed screen's "Close": nothing is saved.
    void close();
    // Any sign-in or sign-out: the account binding is looked at again.
    void authenticationChanged();

Q_SIGNALS:
    void changed();
    // The import page is asked to go one screen back.
    void importBackRequested();

private:
    void changeStep(int step);

    OnboardingStore &m_store;
    QString m_owner;
    int m_step;
    bool m_replay;
    std::function<void()> m_onFinish;
    int m_importBackRequest = 0;
    bool m_importBackEnabled = true;
};

} // namespace ostrel
