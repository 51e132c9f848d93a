#pragma once

// Asks the user at each step of a sign-out that needs an answer: whether to sign out at all,
// whether to go on although changes are not sent yet, and whether to retry a failed clean-up.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QMessageBox>

namespace ostrel {

class SignOutCoordinator;

class SignOutPrompt : public QObject {
    Q_OBJECT
public:
    SignOutPrompt(SignOutCoordinator &coordinator, QWidget *window);
    QMessageBox *current() const { return m_box; }

private:
    void phaseChanged();

    SignOutCoordinator &m_coordinator;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_box;
};

} // namespace ostrel
