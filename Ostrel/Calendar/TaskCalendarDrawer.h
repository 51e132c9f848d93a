#pragma once

// The detail of one task beside the calendar board: a header with the way back, "Open in Tasks"
// and Close, over the task's detail pane. It works on the Calendar page's panel model, so an
// edit there goes out through the same task commands as on the Tasks section.

#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"

#include <QtWidgets/QWidget>

#include <functional>

class QToolButton;

namespace ostrel {

class CalendarPageState;
class TaskDetailPane;

class TaskCalendarDrawer : public QWidget {
    Q_OBJECT
public:
    TaskCalendarDrawer(TaskPanelModel *model, CalendarPageState *state, QWidget *parent = nullptr);
    ~TaskCalendarDrawer() override;

    TaskDetailPane *detail() const { return m_detail; }
    // Shows the task (reading the task index first when it is not loaded yet); none shows the
    // pane's empty state.
    void showTask(const std::optional<QString> &taskID);
    // Opens the task on the Tasks section; without it the header offers no "Open in Tasks".
    void setOpenTask(std::function<void(const TaskOut &)> open);
    void render();

Q_SIGNALS:
    void closeRequested();
    // The drawer came on screen (not a window coming back from minimised): the detail's planning
    // context appears.
    void appeared();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load(QString taskID);
    QCoro::Task<> openInTasks();

    TaskPanelModel *m_model;
    CalendarPageState *m_state;
    std::function<void(const TaskOut &)> m_openTask;
    TaskDetailPane *m_detail = nullptr;
    class DetailActionButton *m_back = nullptr;
    class DetailActionButton *m_openInTasks = nullptr;
    class DetailActionButton *m_close = nullptr;
};

} // namespace ostrel
