#pragma once

// An event's details floating over a calendar as a popover: a raised card beside the chosen
// event, its arrow on the edge facing it, following the event as the calendar scrolls. It takes
// the keyboard when it opens and gives it back where it was when it closes; Escape anywhere in
// the window closes it, as it closes the details.

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace ostrel::calendar {

class TasksCalendarView;

class EventDetailsPopover : public QObject {
    Q_OBJECT
public:
    // Floats over `host`, pointing at the event `view` has chosen.
    EventDetailsPopover(QWidget *host, TasksCalendarView *view);

    // Shows `details` (an event's details panel) in a new card, in place of an open one.
    void show(QWidget *details);
    void close();
    // The open card; none while no event's details are open.
    QWidget *card() const { return m_card; }
    // Puts the card beside the event where it is drawn now.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_host = nullptr;
    TasksCalendarView *m_view = nullptr;
    QPointer<QWidget> m_card;
    // Where the keyboard was before the first card opened.
    QPointer<QWidget> m_returnFocus;
};

} // namespace ostrel::calendar
