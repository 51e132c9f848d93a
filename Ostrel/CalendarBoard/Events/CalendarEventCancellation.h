#pragma once

// The sheet that cancels an event or a series over CalendarEventCancellationModel: the
// confirmation, then the followed cancellation, and in place of it the pending calendar changes.

#include "Ostrel/CalendarBoard/Events/CalendarEventCancellationModel.h"

#include "Ostrel/CalendarBoard/Events/EventPanelFrame.h"

#include <memory>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace ostrel {
class DialogActionButton;
}

namespace ostrel::calendar {

class CalendarEventChanges;

class CalendarEventCancellation : public EventPanelFrame {
    Q_OBJECT
public:
    CalendarEventCancellation(CalendarEventCancellationModel::Inputs inputs, CalendarEventCancellationModel::Services services = {},
                              QWidget *parent = nullptr);
    ~CalendarEventCancellation() override;

    CalendarEventCancellationModel &model() { return *m_model; }
    CalendarEventChanges *changesPanel() const { return m_changes; }

private:
    void refresh();

    std::unique_ptr<CalendarEventCancellationModel> m_model;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_sheet = nullptr;
    QWidget *m_confirm = nullptr;
    QWidget *m_following = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_changesButton = nullptr;
    DialogActionButton *m_confirmButton = nullptr;
    CalendarEventChanges *m_changes = nullptr;
};

} // namespace ostrel::calendar
