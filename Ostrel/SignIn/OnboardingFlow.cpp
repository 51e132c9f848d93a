/*
 * Holds the current setup step for one owner and signals changed() when listeners should read the
 * state again. Step moves pass through changeStep(), which drops them unless the owner is still
 * the current account. A replay moves alike but saves nothing.
 */
#include "Ostrel/SignIn/OnboardingFlow.h"

#include "Ostrel/SignIn/OnboardingStore.h"

#include <algorithm>

namespace ostrel {

OnboardingFlow::OnboardingFlow(OnboardingStore &store, QString owner, int step, bool replay, std::function<void()> onFinish,
                               QObject *parent)
    : QObject(parent), m_store(store), m_owner(std::move(owner)), m_step(std::clamp(step, 0, 5)), m_replay(replay),
      m_onFinish(std::move(onFinish))
{
}

bool OnboardingFlow::accountMatches() const
{
    const auto current = m_store.currentAccount();
    // No current account counts as a mismatch.
    return current && *current == m_owner;
}

void OnboardingFlow::changeStep(int step)
{
    if (!accountMatches() || step == m_step)
        return;
    // Going back from 0 asks for -1 and lands on 0 again.
    m_step = std::clamp(step, 0, 5);
    // Step 0 is saved as 1: a restart resumes at the import, never at the account card.
    if (!m_replay)
        m_store.saveStep(m_step, m_owner);
    Q_EMIT changed();
}

void OnboardingFlow::advance() { changeStep(m_step + 1); }

void OnboardingFlow::goBack()
{
    if (m_step == kImport) {
        // Counted before the signal, so a slot reads the new number; the step itself waits for a
        // listener's goTo().
        ++m_importBackRequest;
        Q_EMIT importBackRequested();
        return;
    }
    changeStep(m_step - 1);
}

void OnboardingFlow::goTo(int step) { changeStep(step); }

void OnboardingFlow::finish()
{
    // 6 lies beyond changeStep()'s clamp, so it goes straight to the store and m_step stays
    // unchanged.
    if (!m_replay)
        m_store.saveStep(6, m_owner);
    if (m_onFinish)
        m_onFinish();
}

void OnboardingFlow::close()
{
    if (m_onFinish)
        m_onFinish();
}

void OnboardingFlow::setImportBackEnabled(bool enabled)
{
    if (enabled == m_importBackEnabled)
        return;
    m_importBackEnabled = enabled;
    Q_EMIT changed();
}

void OnboardingFlow::authenticationChanged() { Q_EMIT changed(); }

} // namespace ostrel

#include "moc_OnboardingFlow.cpp"
