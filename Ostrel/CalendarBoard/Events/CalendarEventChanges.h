#pragma once

// The pending calendar changes panel over CalendarEventChangesModel: a row per change with its
// status and actions, the empty notice, the failure line and Refresh.

#include "Ostrel/CalendarBoard/Events/CalendarEventChangesModel.h"

#include "Ostrel/CalendarBoard/Events/EventPanelFrame.h"

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace ostrel::calendar {

class CalendarEventChanges : public EventPanelFrame {
    Q_OBJECT
public:
    CalendarEventChanges(CalendarEventChangesModel::Inputs inputs, CalendarEventChangesModel::Services services = {},
                         QWidget *parent = nullptr);
    ~CalendarEventChanges() override;

    CalendarEventChangesModel &model() { return *m_model; }
    std::function<void(const QUrl &)> openURL;

private:
    void rebuild();

    std::unique_ptr<CalendarEventChangesModel> m_model;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_refresh = nullptr;
};

} // namespace ostrel::calendar
