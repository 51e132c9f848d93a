#pragma once

// The strip at the top of the Calendar page: previous, today and next, the period's title, the
// day/week/month/year switch, "Plan tasks" and "New event". It keeps no state: the page hands it
// the anchor, the stored view name and whether the planning drawer shows, and hears back what
// the person chose.

#include "Ostrel/CalendarBoard/Board/CalendarViewMode.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtWidgets/QWidget>

#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace ostrel {
class DetailActionButton;
}

namespace ostrel::calendar {

// The mode a stored view name stands for; anything but the four names is week.
CalendarViewMode headerViewMode(const QString &savedView);
QString calendarHeaderTitle(CalendarViewMode mode, Date anchor, const GregorianCalendar &calendar);
QString calendarHeaderCompactTitle(CalendarViewMode mode, Date anchor, const GregorianCalendar &calendar);
// The first moment of the period `steps` (-1 or 1) away from the one holding `anchor`; none when
// the calendar cannot step there.
std::optional<Date> calendarHeaderShift(CalendarViewMode mode, Date anchor, int steps, const GregorianCalendar &calendar);

class CalendarAppHeader : public QWidget {
    Q_OBJECT
public:
    // The width from which everything fits on one row.
    static constexpr int kWideMinimum = 1050;

    explicit CalendarAppHeader(QWidget *parent = nullptr);

    void setState(Date anchor, const QString &savedView, bool drawerPresented, const GregorianCalendar &calendar);
    bool isCompact() const { return m_compact; }
    QLabel *titleLabel() const { return m_title; }
    DetailActionButton *drawerToggle() const { return m_planTasks; }

Q_SIGNALS:
    void anchorChosen(Date anchor);
    void viewChosen(const QString &rawView);
    void drawerToggleRequested();
    void newEventRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void arrange();
    void refreshTitle();

    Date m_anchor;
    QString m_savedView;
    GregorianCalendar m_calendar;
    bool m_compact = false;
    bool m_arranged = false;
    QWidget *m_navigation = nullptr;
    QWidget *m_switch = nullptr;
    QWidget *m_actions = nullptr;
    QLabel *m_title = nullptr;
    QBoxLayout *m_rows = nullptr;
    QBoxLayout *m_first = nullptr;
    QBoxLayout *m_second = nullptr;
    DetailActionButton *m_planTasks = nullptr;
    std::vector<QAbstractButton *> m_segments;
};

} // namespace ostrel::calendar
