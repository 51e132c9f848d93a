#pragma once

// The placement bar: the sheet in which a task is put on the calendar as a work session, or a
// placed session is given a new time. The model holds the draft and the page's inputs and works
// out what the bar shows; the widget draws that and hands back the user's choices.

#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QObject>
#include <QtWidgets/QFrame>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ostrel {
class DetailActionButton;
}

namespace ostrel::calendar {

// Every quarter hour of the start's day and the start itself, ascending, without duplicates.
std::vector<Date> placementTimeSlots(Date selected, const GregorianCalendar &calendar);

struct CalendarPlacementInputs {
    TaskOut task;
    std::vector<WorkSessionOut> sessions;
    bool canSchedule = false;
    std::vector<TaskCalendarEvent> events;
    bool eventsLoading = false;
    bool eventsUnavailable = false;
    std::optional<QString> listName;
};

struct CalendarPlacementBarSpec {
    QString title;
    QString submitTitle;
    QString dateText;
    QString dateAccessibleValue;
    QString timeText;
    QString durationText;
    std::vector<int> durationChoices;
    bool pastDate = false;
    std::optional<QString> eventsStatus;
    bool eventsStatusWarns = false;
    bool showsRetry = false;
    QStringList conflictLines;
    std::optional<QString> checkboxTitle;   // none: no conflicts block
    bool accepted = false;
    std::optional<QString> schedulingUnavailable;
    std::optional<QString> failedText;
    bool canSubmit = false;
};

class CalendarPlacementBarModel : public QObject {
    Q_OBJECT
public:
    CalendarPlacementBarModel(CalendarPlacementDraft draft, CalendarPlacementInputs inputs, GregorianCalendar calendar,
                              std::function<Date()> now = [] { return Date::now(); }, QObject *parent = nullptr);

    const CalendarPlacementDraft &draft() const { return m_draft; }
    const CalendarPlacementInputs &inputs() const { return m_inputs; }
    bool choosingDate() const { return m_choosingDate; }
    bool choosingTime() const { return m_choosingTime; }

    // The page replaces the draft (a failed submit) or its inputs (events loaded, sessions moved).
    void setDraft(CalendarPlacementDraft draft);
    void setInputs(CalendarPlacementInputs inputs);

    std::set<QString> conflictCodes() const;
    std::vector<TaskCalendarEvent> overlapping() const;
    bool canSubmit() const;
    static std::vector<int> durationChoices(int minutes);
    CalendarPlacementBarSpec spec() const;

    void setChoosingDate(bool choosing);
    void setChoosingTime(bool choosing);
    void pickDay(Date day);
    void pickTime(Date start);
    void pickMinutes(int minutes);
    void setAccepted(bool accepted);
    void submit();
    void handleExit();

Q_SIGNALS:
    void changed();
    void submitRequested();
    void cancelRequested();
    void retryRequested();

private:
    struct AcceptanceKey {
        Date start;
        int minutes = 0;
        std::set<QString> codes;
        std::vector<std::tuple<QString, Date, Date>> events;
        bool unavailable = false;
        friend bool operator==(const AcceptanceKey &, const AcceptanceKey &) = default;
    };
    AcceptanceKey acceptanceKey() const;
    // Any change of what was accepted unticks the acceptance.
    void afterChange();
    QString systemZone() const { return m_calendar.timeZoneID().isEmpty() ? QStringLiteral("UTC") : m_calendar.timeZoneID(); }

    CalendarPlacementDraft m_draft;
    CalendarPlacementInputs m_inputs;
    GregorianCalendar m_calendar;
    std::function<Date()> m_now;
    bool m_choosingDate = false;
    bool m_choosingTime = false;
    AcceptanceKey m_acceptance;
};

class CalendarPlacementBar : public QFrame {
    Q_OBJECT
public:
    explicit CalendarPlacementBar(CalendarPlacementBarModel *model, QWidget *parent = nullptr);
    CalendarPlacementBarModel *model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();

    CalendarPlacementBarModel *m_model;
    QLabel *m_title;
    QLabel *m_taskTitle;
    QLabel *m_listName;
    QPushButton *m_date;
    QPushButton *m_time;
    QPushButton *m_duration;
    QWidget *m_past;
    QLabel *m_eventsStatus;
    DetailActionButton *m_retry;
    QWidget *m_conflicts;
    QVBoxLayout *m_conflictLines;
    QCheckBox *m_accept;
    QLabel *m_unavailable;
    QLabel *m_failed;
    DetailActionButton *m_submit;
};

} // namespace ostrel::calendar
