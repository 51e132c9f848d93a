#pragma once

#include <QtCore/QObject>

#include <functional>

namespace ostrel {

class UserDefaults;

// The app-wide interface-contrast amount (0...1) that strengthens secondary text, icon strokes and
// font weights beyond the desktop's own contrast setting. The program's one model keeps
// adjustments off, so its amount is 0 for the run; a model with adjustments on reads
// "macInterfaceContrast" (or, when that key holds nothing, the older "macSidebarContrast").
// A change posts "ostrelInterfaceContrastChanged" with the model as the notification's object.
class AppContrast : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKey = "macInterfaceContrast";
    static constexpr const char *kOlderKey = "macSidebarContrast";

    explicit AppContrast(double amount = 0, QObject *parent = nullptr);
    AppContrast(const UserDefaults &defaults, bool adjustmentsEnabled, QObject *parent = nullptr);
    // The process-wide model over the standard defaults, adjustments off.
    static AppContrast &shared();

    double amount() const { return m_amount; }
    double presentationAmount() const { return m_presentationAmount; }
    bool adjustmentsEnabled() const { return m_adjustmentsEnabled; }
    // Equal values notify nobody.
    void setAmount(double amount);

    // Not finite or below 0 gives 0; 1 or more gives 1.
    static double clamped(double amount);

private:
    double m_amount = 0;
    double m_presentationAmount = 0;
    bool m_adjustmentsEnabled = true;
};

// Calls `changed` with the model whose amount changed, for as long as `context` lives (the one
// place that knows the change's notification).
void observeContrastChanges(QObject *context, std::function<void(const AppContrast *changed)> changed);

} // namespace ostrel
