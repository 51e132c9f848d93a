#pragma once

// The tasks page as the Calendar page: what its drawer beside the board shows (the task panel,
// one task's detail or one day's summary), the placement in progress, the capture row, the
// new-event composer, the compact popover of the calendar sidebar and the follow-up context of a
// meeting series. QtCore only; the page's widgets render it and hand every intent back here.

#include "OstrelKit/Calendar/CalendarFollowUpContext.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"
#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/CalendarEventDraft.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "Ostrel/Window/CalendarSidebarPresentation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class ReadCache;
class UserDefaults;

class CalendarPageState : public QObject {
    Q_OBJECT
public:
    struct Environment {
        UserDefaults *defaults = nullptr;
        // The account scope key of the signed-in account; none while signed out.
        std::function<std::optional<QString>()> scope;
        std::function<Date()> now = [] { return Date::now(); };
        std::function<GregorianCalendar()> calendar = [] { return GregorianCalendar::current(); };
        // Where the follow-up context and the composer's draft are kept; none keeps nothing.
        ReadCache *cache = nullptr;
        // Opens the settings window on its calendars page and brings the main window forward.
        std::function<void()> openCalendarSettings;
        // The signed-in session's access token, awaited before the drawer's plan is read; throws
        // when none can be had. Left empty the plan is read without that step.
        std::function<QCoro::Task<QString>()> accessToken;
    };

    static constexpr double kDefaultDrawerWidth = 420;

    explicit CalendarPageState(Environment environment, QObject *parent = nullptr);
    const Environment &environment() const { return m_environment; }

    // --- the host window ---
    bool helpPresented() const { return m_helpPresented; }
    void setHelpPresented(bool presented);
    bool appActive() const { return m_appActive; }
    void setAppActive(bool active);
    // The board beside the drawer; a narrow window covers it with the drawer.
    bool boardVisible() const { return m_boardVisible; }
    void setBoardVisible(bool visible);

    // --- stored choices ---
    bool panelPreferred() const;
    void setPanelPreferred(bool preferred);
    bool sourcesSidebarVisible() const;
    void setSourcesSidebarVisible(bool visible);
    double drawerWidth() const;
    // The drawer is open and no help covers it.
    bool drawerShown() const { return panelPreferred() && !m_helpPresented; }

    // --- the drawer ---
    // The task the detail shows; the page's selected task.
    const std::optional<QString> &selectedTaskID() const { return m_selectedTaskID; }
    void setSelectedTaskID(std::optional<QString> id);
    bool detailPresented() const { return m_detailPresented; }
    void setDetailPresented(bool presented);
    const std::optional<Date> &reviewDate() const { return m_reviewDate; }
    void setReviewDate(std::optional<Date> date);
    const std::optional<calendar::CalendarPlacementDraft> &placement() const { return m_placement; }
    void setPlacement(std::optional<calendar::CalendarPlacementDraft> placement);
    const calendar::CalendarTaskScope &taskScope() const { return m_taskScope; }
    void setTaskScope(calendar::CalendarTaskScope scope);
    // A series, or the list of tasks from meetings: the panel captures no tasks there.
    bool isMeetingScope(const std::vector<TaskListOut> &lists) const;
    // The list the panel is scoped to, when it is among `lists` and not the meetings' list: where
    // a task made on this page goes unless its words name another.
    std::optional<std::int64_t> scopedTaskListID(const std::vector<TaskListOut> &lists) const;
    Date anchorDate() const { return m_anchor; }
    void setAnchorDate(Date anchor);

    // --- the capture row ---
    bool capturePresented() const { return m_capturePresented; }
    void setCapturePresented(bool presented);
    const std::optional<Date> &captureDate() const { return m_captureDate; }
    void setCaptureDate(std::optional<Date> date);
    int captureMinutes() const { return m_captureMinutes; }
    void setCaptureMinutes(int minutes);
    bool captureAccepted() const { return m_captureAccepted; }
    void setCaptureAccepted(bool accepted);
    // A task made from the capture row: the row closes and its time is given up.
    void captureSubmitted();
    // A change asks the panel to start a new task.
    const QUuid &newTaskRequest() const { return m_newTaskRequest; }
    bool quickAddFocusRequest() const { return m_quickAddFocus; }
    void setQuickAddFocusRequest(bool focus) { m_quickAddFocus = focus; }

    // --- drawer commands ---
    void openTaskInDrawer(const QString &taskID);
    void showDaySummary(Date day);
    // "Add task": the task panel with its capture row open and a new-task request.
    void addTask(const std::vector<TaskListOut> &lists);
    // The new-task request as the panel hears it.
    void newTaskRequested(const std::vector<TaskListOut> &lists);
    // Escape with nothing of the window's own to close: the placement, then the detail, the
    // summary and the drawer, one per press.
    void handleEscape();
    // A searched event is shown on its day: what stood over the calendar closes.
    void searchedEventRevealed();
    void closeDrawer();
    void toggleTaskPanel();
    // Places a task on the calendar: a move of its next planned session, else 30 minutes at the
    // default start. False when nothing was drafted (scheduling off, signed out, task missing or
    // done).
    bool planTask(const QString &taskID, const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions,
                  bool canSchedule);

    // --- the new-event composer ---
    bool composerPresented() const { return m_composerPresented; }
    const QUuid &composerID() const { return m_composerID; }
    const std::optional<QString> &draftOwner() const { return m_draftOwner; }
    const CalendarEventDraft &newEventDraft() const { return m_newEventDraft; }
    // No date: the shown day, at this time of day when it is today, else 09:00.
    void beginNewEvent(std::optional<Date> at);
    void openEventComposer(Date start);
    void discardEventComposer(const std::optional<QString> &owner, const QUuid &composerID);
    void eventComposerQueued(const std::optional<QString> &owner, const QUuid &composerID);
    void closeEventComposer(const QUuid &composerID);
    // The page's first showing: a draft left by an earlier run of the composer is dropped.
    void claimComposerDraft();

    // --- the calendar sidebar ---
    void openCalendarSettings();
    const QUuid &dayHighlightRequest() const { return m_dayHighlight; }
    void highlightSelectedDay();
    bool canInline() const { return m_sidebar.canInline(); }
    void setCanInline(bool canInline);
    bool compactPresentedValue() const { return m_sidebar.compactPresented(); }
    // The popover: open only while the page is active, help is closed and the sidebar does not fit.
    bool compactCalendarSidebarPresented() const;
    void setCompactCalendarSidebarPresented(bool presented);

    // --- follow-ups of a meeting series ---
    const std::optional<calendar::CalendarFollowUpContext> &followUpContext() const { return m_followUp; }
    // Opens the context when it is the signed-in account's and names a series; false otherwise.
    bool openFollowUp(const calendar::CalendarFollowUpContext &context);
    // The stored context of the account, when none is open.
    bool restoreFollowUp();

    // --- what the page reads and reloads ---
    // Changes when the calendar plan must be read again; "inactive" while nothing is to be read.
    QString calendarLoadKey(const QString &rawMode, const QString &refreshID, bool desktopCalendars,
                            QStringList watchedCalendarIDs) const;
    // The signed-in account changed: everything drafted, captured or placed belongs to the old one.
    void accountChanged();

    // The first start for a placement from the anchor day: 09:00, or on today the next quarter
    // hour when that leaves 30 minutes of the day, else 09:00 the day after.
    static Date defaultPlacementStart(Date anchor, Date now, const GregorianCalendar &calendar);
    // The ids a completion toggle changes: the task and those below it that share its state.
    static QStringList completionCandidates(const TaskOut &task, const std::vector<TaskOut> &tasks);
    // The note under the day review on what its events cover: the event store's status line, else
    // a failed read (of the range or the sessions), else cached or stale data, else the general note.
    struct ReviewSources {
        std::optional<QString> storeStatus;
        bool rangeFailed = false;
        bool planningFailed = false;
        bool needsSourceRefresh = false;
        bool rangeFresh = false;
        // The last plan load found no access token for the account still signed in.
        bool tokenMissing = false;
    };
    static QString reviewCoverage(const ReviewSources &sources);
    // The sidebar's colour of each source, from the review's events in order (the first of a
    // source wins); a source none of them shows (a hidden one) has none.
    static QHash<std::int64_t, std::uint32_t> sourceColors(const std::vector<calendar::TaskCalendarEvent> &events);
    // Why a task captured at `start` for `minutes` would collide: "session_overlap",
    // "after_task_deadline", "calendar_overlap" (a busy event, all-day ones too, as a placement counts them).
    static QSet<QString> captureConflicts(std::optional<Date> start, int minutes, const std::vector<WorkSessionOut> &sessions,
                                          std::optional<Date> due, const std::vector<calendar::TaskCalendarEvent> &events);
    // The session such a capture queues, the accepted session conflicts as its overrides.
    static WorkSessionDraft captureSession(Date start, int minutes, const QString &timeZone, const QSet<QString> &conflicts);

Q_SIGNALS:
    void changed();
    // A task drag from the panel ends with what started it.
    void dragReset();
    // The calendar should highlight its shown day.
    void dayHighlightRequested();

private:
    std::optional<QString> scope() const { return m_environment.scope ? m_environment.scope() : std::nullopt; }
    Date now() const { return m_environment.now(); }
    void saveFollowUp();
    template <typename T> void assign(T &field, T value)
    {
        if (field == value)
            return;
        field = std::move(value);
        Q_EMIT changed();
    }

    Environment m_environment;
    bool m_helpPresented = false;
    bool m_appActive = true;
    bool m_boardVisible = true;
    std::optional<QString> m_selectedTaskID;
    bool m_detailPresented = false;
    std::optional<Date> m_reviewDate;
    std::optional<calendar::CalendarPlacementDraft> m_placement;
    calendar::CalendarTaskScope m_taskScope;
    Date m_anchor;
    bool m_capturePresented = false;
    std::optional<Date> m_captureDate;
    int m_captureMinutes = 30;
    bool m_captureAccepted = false;
    QUuid m_newTaskRequest = QUuid::createUuid();
    bool m_quickAddFocus = false;
    bool m_composerPresented = false;
    QUuid m_composerID = QUuid::createUuid();
    std::optional<QString> m_draftOwner;
    CalendarEventDraft m_newEventDraft;
    QUuid m_dayHighlight = QUuid::createUuid();
    CalendarSidebarPresentation m_sidebar;
    std::optional<calendar::CalendarFollowUpContext> m_followUp;
};

} // namespace ostrel
