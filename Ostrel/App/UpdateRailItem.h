#pragma once

#include "Ostrel/Window/UpdateReadiness.h"

#include <QtWidgets/QToolButton>

#include <functional>

namespace ostrel::app {

// The rail's update item: absent while nothing is to be had, "Update available" (press checks),
// "Update ready" (press installs and relaunches); disabled while a meeting is busy or an
// installation runs, and saying why.
class UpdateRailItem : public QToolButton {
    Q_OBJECT
public:
    UpdateRailItem(UpdateReadiness &readiness, std::function<bool()> meetingBusy, std::function<void()> onInstall,
                   std::function<void()> onCheck, QWidget *parent = nullptr);

    static QString hint(bool meetingBusy, bool installing, UpdateReadiness::Availability availability);
    static QString label(UpdateReadiness::Availability availability);
    void refresh();
    void press();

private:
    UpdateReadiness &m_readiness;
    std::function<bool()> m_meetingBusy;
    std::function<void()> m_onInstall;
    std::function<void()> m_onCheck;
};

} // namespace ostrel::app
