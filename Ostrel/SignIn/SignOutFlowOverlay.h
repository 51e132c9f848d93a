#pragma once

#include "OstrelKit/Auth/SignOutCoordinator.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

namespace ostrel {

class MotionProgress;

// One phase of a sign-out as a dialog card; the choices go back through the callbacks.
class SignOutFlowCard : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onCancel;
        std::function<void()> onConfirmIntent;
        std::function<void()> onConfirmUnsynced;
        std::function<void()> onRetryCleanup;
    };

    // `preparationNotes`: desktop-calendar events whose notes live only here and go with the purge.
    SignOutFlowCard(SignOutCoordinator::Phase phase, std::optional<int> remaining, Callbacks callbacks, QWidget *parent = nullptr,
                    int preparationNotes = 0);

    static QString remainingText(int remaining);
    static QString unsyncedText(int count);

protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
};

// Dims the window and shows the card of the coordinator's phase over it; nothing while idle.
class SignOutFlowOverlay : public QWidget {
    Q_OBJECT
public:
    using Count = std::function<int()>;
    SignOutFlowOverlay(SignOutCoordinator &coordinator, QWidget *window, Count preparationNotes = {});
    SignOutFlowCard *card() const { return m_card; }
    // 0 to 1: the dimmer and card fade in and out with the flow.
    double shownAmount() const;
    // 1 to 0: the picture of the last phase's card, laid over the new one, while they cross-fade.
    double leavingAmount() const;
    QWidget *leavingCard() const { return m_leaving; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void render();
    void applyFade(double value);
    void dropLeaving();

    SignOutCoordinator &m_coordinator;
    Count m_preparationNotes;
    SignOutFlowCard *m_card = nullptr;
    std::optional<SignOutCoordinator::Phase> m_shown;
    std::optional<int> m_shownRemaining;
    MotionProgress *m_fade = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QWidget *m_leaving = nullptr;
    MotionProgress *m_crossFade = nullptr;
};

} // namespace ostrel
