#pragma once

// The detail of one task beside the calendar board: a header with Close and the task's detail
// pane, over a tasks page model of its own that reads the task index and sends every edit
// through the same commands as the Tasks section.

#include "Ostrel/Tasks/TasksPageModel.h"

#include <QtWidgets/QWidget>

class QLabel;
class QToolButton;

namespace ostrel {

class TaskDetailPane;

class TaskCalendarDrawer : public QWidget {
    Q_OBJECT
public:
    TaskCalendarDrawer(TasksPageModel::Workspace workspace, UserDefaults *defaults, QWidget *parent = nullptr);
    ~TaskCalendarDrawer() override;

    TasksPageModel &model() { return *m_model; }
    TaskDetailPane *detail() const { return m_detail; }
    // Shows the task (reading the task index first when it is not loaded yet); none shows the
    // pane's empty state.
    void showTask(const std::optional<QString> &taskID);

Q_SIGNALS:
    void closeRequested();

private:
    QCoro::Task<> load(QString taskID);

    std::unique_ptr<TasksPageModel> m_model;
    TaskDetailPane *m_detail = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace ostrel
