#pragma once

// The day review: one day's calendar lines, its due and unfinished tasks with their planning
// commands, the summary notices, and day stepping with a date picker. It changes no data: every
// command leaves through a callback, and the owner writes failures into the model.

#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewContent.h"

#include <QtCore/QPointer>
#include <QtWidgets/QScrollArea>

#include <functional>

class QVBoxLayout;

namespace ostrel {
class DetailActionButton;
}

namespace ostrel::calendar {

class CalendarDayReview : public QScrollArea {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const TaskOut &, bool continueTomorrow)> onReview;
        std::function<void(const QString &taskID)> onSchedule;
        std::function<void(Date)> onDay;
        std::function<QWidget *(const TaskOut &)> row;   // the owner's row for a task
    };

    CalendarDayReview(CalendarDayReviewModel &model, Callbacks callbacks, QWidget *parent = nullptr);
    ~CalendarDayReview() override;

    void setInputs(std::vector<TaskOut> tasks, std::vector<WorkSessionOut> sessions, bool canSchedule);
    // A widget kept above the review's content across rebuilds (the drawer's compact agenda).
    void setLeadWidget(QWidget *widget);
    void setClock(std::function<Date()> now, std::function<GregorianCalendar()> calendar);
    const DayReviewContent &content() const { return m_content; }
    bool choosingDate() const { return m_choosingDate; }
    void setChoosingDate(bool choosing);
    // The picker's choice: the popover closes first, then the owner hears of the day.
    void chooseDay(Date day);
    void stepDay(int days);

private:
    void rebuild();

    CalendarDayReviewModel &m_model;
    Callbacks m_callbacks;
    DayReviewInputs m_inputs;
    DayReviewContent m_content;
    std::function<Date()> m_now = [] { return Date::now(); };
    std::function<GregorianCalendar()> m_calendar = [] { return GregorianCalendar::current(); };
    bool m_choosingDate = false;
    // A redraw asked for while a task's menu was open, made once it closes.
    bool m_rebuildPending = false;
    QWidget *m_column = nullptr;
    QPointer<QWidget> m_lead;
    // The scroll area's one widget, which holds the current column (m_column).
    QWidget *m_holder = nullptr;
    QVBoxLayout *m_layout = nullptr;
    DetailActionButton *m_dateButton = nullptr;
    QWidget *m_popover = nullptr;
};

} // namespace ostrel::calendar
