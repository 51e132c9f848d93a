#pragma once

// The Calendar page: the calendar alone, with the mode and the period chosen in its own bar.
// The mode is kept under "calendarAppView". Tasks come from the service and leave through the
// offline write queue: a quick-created task, a moved due date.

#include "Ostrel/Calendar/TasksCalendarModel.h"

#include <QtWidgets/QWidget>

class QButtonGroup;
class QLabel;

namespace ostrel::calendar {

class TasksCalendarView;

class CalendarPage : public QWidget {
    Q_OBJECT
public:
    explicit CalendarPage(TasksCalendarModel::Environment environment, QWidget *parent = nullptr);

    TasksCalendarModel &model() { return *m_model; }
    TasksCalendarView *view() const { return m_view; }
    void setMode(CalendarViewMode mode);
    // Reads the tasks from the service again.
    void reloadTasks();
    int loadGeneration() const { return m_loads; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshBar();

    TasksCalendarModel *m_model = nullptr;
    TasksCalendarView *m_view = nullptr;
    QLabel *m_title = nullptr;
    QButtonGroup *m_modes = nullptr;
    int m_loads = 0;
};

// The page the window shows for the calendar section.
QWidget *makeCalendarPage();

} // namespace ostrel::calendar
