#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace ostrel::app {

// Lays the required-update screen over the window while the service's policy blocks the
// workspace, unless a capture is busy or a password reset is in progress. Coming up ends text
// editing and saves everything unsent, as a quit would.
class ClientPolicyWorkspaceGate : public QObject {
    Q_OBJECT
public:
    struct Sources {
        std::function<bool()> blocksWorkspace;
        std::function<bool()> captureBusy;
        std::function<bool()> resetInProgress;
        // One quit-flush pass; `persist` runs when it ends.
        std::function<QCoro::Task<>()> quitFlushPass;
        std::function<void()> persist;
        std::function<QCoro::Task<>()> refreshPolicy;
        // A fresh screen each time the gate comes up.
        std::function<QWidget *(QWidget *parent)> makeScreen;
    };

    // `window` holds the overlay; `content` is disabled and hidden from assistive technology.
    ClientPolicyWorkspaceGate(QWidget *window, std::vector<QWidget *> content, Sources sources, QObject *parent = nullptr);

    static bool active(bool blocksWorkspace, bool captureBusy, bool resetInProgress);
    bool isActive() const { return m_active; }
    QWidget *overlay() const { return m_overlay; }
    // Reads the three conditions again; call it on any change of them.
    void evaluate();
    // The program came to the front: the policy is fetched again, gate or no gate.
    void applicationActivated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window less its menu bar: the program's menus are not the workspace, and stay usable.
    QRect coveredArea() const;
    void apply(bool active, bool changed);
    static QCoro::Task<> flushThenPersist(QPointer<ClientPolicyWorkspaceGate> self);

    QPointer<QWidget> m_window;
    std::vector<QPointer<QWidget>> m_content;
    Sources m_sources;
    bool m_active = false;
    bool m_evaluated = false;
    QPointer<QWidget> m_overlay;
};

} // namespace ostrel::app
