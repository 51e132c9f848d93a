#pragma once

#include "Ostrel/Window/UpdateReadiness.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QToolButton;

namespace ostrel {
class AuthenticationButton;
class ClientPolicyCenter;
}

namespace ostrel::app {

enum class RequiredUpdatePhase { required, ready, installing, paused };

// The first of: editing paused (no update required), installing, an update ready, required.
RequiredUpdatePhase requiredUpdatePhase(bool requiredUpdate, bool installing, UpdateReadiness::Availability availability);

struct RequiredUpdateTexts {
    QString title;
    QString message;
    QString primary;
};
RequiredUpdateTexts requiredUpdateTexts(RequiredUpdatePhase phase, bool checking);

// The screen laid over the window while the service's policy blocks this build or editing: what
// happened, the one action that gets the person going again, that their work is saved, and help.
class RequiredUpdateView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // Replaces the built-in update action when set.
        std::function<void()> onUpdate;
        std::function<bool()> updaterConfigured;
        std::function<void()> installNow;
        std::function<void()> checkForUpdates;
        std::function<void(const QUrl &)> openURL;
        QUrl supportMail;
    };

    RequiredUpdateView(ClientPolicyCenter &policy, UpdateReadiness &readiness, Actions actions, QWidget *parent = nullptr);

    RequiredUpdatePhase phase() const;
    bool showingHelp() const { return m_showingHelp; }

    void performPrimaryAction();
    void checkAgain();
    void toggleHelp();
    void closeHelp();

    QPushButton *primaryButton() const;
    QToolButton *helpToggle() const { return m_helpToggle; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void applyColors();

    ClientPolicyCenter &m_policy;
    UpdateReadiness &m_readiness;
    Actions m_actions;
    bool m_showingHelp = false;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_policyMessage = nullptr;
    QLabel *m_savedWork = nullptr;
    AuthenticationButton *m_primary = nullptr;
    QToolButton *m_helpToggle = nullptr;
    QWidget *m_helpActions = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_support = nullptr;
    QLabel *m_failure = nullptr;
};

} // namespace ostrel::app
