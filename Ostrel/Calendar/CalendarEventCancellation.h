#pragma once

// The sheet that cancels an event or a series over CalendarEventCancellationModel: the
// confirmation, then the followed cancellation, and in place of it the pending calendar changes.

#include "Ostrel/Calendar/CalendarEventCancellationModel.h"

#include <QtWidgets/QFrame>

#include <memory>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace ostrel {
class DialogActionButton;
}

namespace ostrel::calendar {

class CalendarEventChanges;

class CalendarEventCancellation : public QFrame {
    Q_OBJECT
public:
    CalendarEventCancellation(CalendarEventCancellationModel::Inputs inputs, CalendarEventCancellationModel::Services services = {},
                              QWidget *parent = nullptr);
    ~CalendarEventCancellation() override;

    CalendarEventCancellationModel &model() { return *m_model; }
    CalendarEventChanges *changesPanel() const { return m_changes; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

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
