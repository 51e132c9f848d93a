#pragma once

#include "Ostrel/Capture/MeetingSessionStatus.h"

#include <QtWidgets/QToolButton>
#include <functional>
#include <optional>

namespace ostrel::app {

// The meeting status control of the toolbar: the status's label and running time; a press opens
// the capture's actions.
class MeetingSessionControl : public QToolButton {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onPause;
        std::function<void()> onStop;
        std::function<void()> onDiscard;
        std::function<void()> onOpen;
        std::function<void()> onRetry;
        std::function<void()> onSettings;
        std::function<void()> onDismiss;
    };

    explicit MeetingSessionControl(QWidget *parent = nullptr);

    void setActions(Actions actions) { m_actions = std::move(actions); }
    void setStatus(const capture::MeetingSessionStatus &status);
    const std::optional<capture::MeetingSessionStatus> &status() const { return m_status; }
    // The actions the status offers, by their shown names, in menu order.
    QStringList offeredActions() const;
    void trigger(const QString &name);

private:
    struct Offer {
        QString name;
        std::function<void()> Actions::*action;
    };
    std::vector<Offer> offers() const;
    void rebuildMenu();

    std::optional<capture::MeetingSessionStatus> m_status;
    Actions m_actions;
};

} // namespace ostrel::app
