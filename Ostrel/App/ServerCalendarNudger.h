#pragma once

#include "Ostrel/Recording/CapturePorts.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Calendar/CalendarReminderReadBudget.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {
class UserDefaults;
}

namespace ostrel::app {

// Keeps the meetings the service reports for the signed-in account's calendars (the next two
// hours) and raises the "meeting starting" nudge in the first minute of each, unless another
// source already nudged for a start within five minutes. Reads are spaced (five minutes, up to
// thirty after failures); every tick re-examines the kept list. Main thread only.
class ServerCalendarNudger : public QObject {
    Q_OBJECT
public:
    using Budget = CalendarReminderReadBudget;

    struct Providers {
        std::function<std::optional<QString>()> scope;
        std::function<bool()> reminders;
        std::function<bool()> foreground;
        std::function<QCoro::Task<std::vector<UpcomingEvent>>(CancellationToken)> fetch;
        std::function<Date()> clock;
        // Raises the nudge: title, time text, nudge identifier ("server:" + id).
        std::function<void(const QString &title, const std::optional<QString> &time, const QString &nudgeID)> raise;
        UserDefaults *defaults = nullptr;
    };

    static constexpr auto kNudgePrefix = "server:";
    static constexpr int kUpcomingHours = 2;

    explicit ServerCalendarNudger(Providers providers, QObject *parent = nullptr);

    void start();
    // A cancelled read lands nothing and counts as given up, not failed.
    QCoro::Task<> refresh(bool force, CancellationToken cancellation = {});

    const std::vector<UpcomingEvent> &upcoming() const { return m_upcoming; }
    const std::set<QString> &nudgedIDs() const { return m_nudgedIDs; }
    const Budget &budget() const { return m_budget; }
    std::optional<QString> owner() const { return m_owner; }
    // The meeting in progress or the next one (by the system clock).
    std::optional<UpcomingEvent> nextUpcomingEvent() const;

    // The default read: GET /api/calendar/upcoming?hours=N with the account's token; only 200.
    static QCoro::Task<std::vector<UpcomingEvent>> fetchUpcoming(int hours, CancellationToken cancellation = {});
    // The service's answer: a JSON array of upcoming events. Throws JsonError.
    static std::vector<UpcomingEvent> decodeUpcoming(const QByteArray &body);

Q_SIGNALS:
    void changed();

private:
    void finishRead(const QUuid &generation, bool succeeded, bool cancelled = false);
    void nudgePass();

    Providers m_p;
    std::vector<UpcomingEvent> m_upcoming;
    std::set<QString> m_nudgedIDs;
    QTimer *m_timer = nullptr;
    Budget m_budget;
    std::optional<QString> m_owner;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace ostrel::app
