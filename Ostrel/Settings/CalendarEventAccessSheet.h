#pragma once

// The event-access sheet of the calendar accounts form: for one connected account and one of its
// calendars, where permission to create, change and cancel events stands, and the one next step
// that fits. It decides only which texts and which button to show; each step is the form's.

#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel::settings {

// The account and calendar the sheet is about.
struct CalendarEventAccessSelection {
    std::int64_t connectionID = 0;
    std::optional<std::int64_t> sourceID;
    friend bool operator==(const CalendarEventAccessSelection &, const CalendarEventAccessSelection &) = default;
};

struct CalendarEventAccessContent {
    enum class Action { none, turnOff, reconnect, checkAccess, continueToGoogle };
    QString email;
    QString calendar;
    QString status;
    std::optional<QString> explanation;
    std::optional<QString> calendarLine;
    bool opensGoogleCalendar = false;
    Action action = Action::none;

    static bool canRequestAccess(const ConnectionOut &connection, const std::optional<CalendarSourceOut> &source, bool allowRequest);
    static CalendarEventAccessContent describe(const ConnectionOut &connection, const std::optional<CalendarSourceOut> &source,
                                               bool allowRequest);
};

class CalendarEventAccessSheet : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onContinue;
        std::function<void()> onDisable;
        std::function<void()> onRefresh;
        std::function<void()> onReconnect;
        std::function<void()> dismiss;
        std::function<void(const QUrl &)> openURL;
    };
    static const QUrl &googleCalendarURL();

    CalendarEventAccessSheet(const ConnectionOut &connection, const std::optional<CalendarSourceOut> &source, bool allowRequest,
                             Actions actions, QWidget *parent = nullptr);
    const CalendarEventAccessContent &content() const { return m_content; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CalendarEventAccessContent m_content;
    Actions m_actions;
};

} // namespace ostrel::settings
