#pragma once

#include <QtCore/QObject>

namespace ostrel {

class UserDefaults;

// The interface-contrast amount in effect (0...1), read by the editor's theme. A change posts
// "ostrelInterfaceContrastChanged" with the model as the notification's object.
class AppContrast : public QObject {
    Q_OBJECT
public:
    explicit AppContrast(double amount = 0, QObject *parent = nullptr);
    // The process-wide model over the standard defaults ("interfaceContrast", a number).
    static AppContrast &shared();

    double presentationAmount() const { return m_amount; }
    void setAmount(double amount);

    static double clamped(double amount);

private:
    double m_amount = 0;
};

} // namespace ostrel
