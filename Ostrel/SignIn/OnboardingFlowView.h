#pragma once

#include "Ostrel/Design/Motion.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

class QSpacerItem;

namespace ostrel {

class AuthenticationButton;
class OnboardingFlow;
class OnboardingNavigation;

// The setup pages of an onboarding flow: the bar, each step's header, content and forward button,
// and the closing message once the account no longer matches. The import and calendar steps
// host pages of other areas, made by the given factories; without one the step shows its hint
// and its own way on.
class OnboardingFlowView : public QWidget {
    Q_OBJECT
public:
    struct Steps {
        // The import page in onboarding mode: it calls the flow's goTo(0) and goTo(2) itself and
        // follows importBackRequested.
        std::function<QWidget *(OnboardingFlow &)> importPage;
        std::function<QWidget *()> calendarAccounts;
        std::function<QWidget *()> permissions;
        std::function<QString()> accountDisplayName;
        std::function<QString()> accountEmail;
    };

    OnboardingFlowView(OnboardingFlow &flow, Steps steps, QWidget *parent = nullptr);

    static QString title(int step);
    static QString subtitle(int step);
    static QString hint(int step);
    // How a new step comes in: a critically damped spring of 0.2 s (none with reduce motion).
    static Motion::Timing stepTiming();
    // The fade of the page coming in after a step change.
    const MotionProgress &entrance() const { return *m_entrance; }

protected:
    // While a step's page is replaced, the pressed control keeps the keyboard instead of handing it
    // to Back on its way out.
    bool focusNextPrevChild(bool next) override;
    // Return goes to the focused control first; the step moves on when no control takes it.
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void placeNavigation();
    // The step's way on from the keyboard: its forward button's action, or the import page's own.
    void moveOnByKeyboard();
    QWidget *stepContent(int step);
    // Where the keyboard focus goes when a step replaces the one holding it.
    QWidget *forwardControl() const;

    OnboardingFlow &m_flow;
    Steps m_steps;
    OnboardingNavigation *m_navigation = nullptr;
    QSpacerItem *m_navigationRoom = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_page = nullptr;
    int m_shownStep = -1;
    MotionProgress *m_entrance = nullptr;
    QPointer<QLabel> m_heading;
    bool m_shownMatch = true;
    bool m_holdingFocus = false;
    // Where the Return key now being delivered was first given (none before it reaches anything).
    std::optional<QPointer<QObject>> m_returnOrigin;
    ScopedObserver m_authChanged;
};

} // namespace ostrel
