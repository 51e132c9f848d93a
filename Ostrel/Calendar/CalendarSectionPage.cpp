/*
 * Assembles the Calendar section: a board placed inside a task page, wired to the account, the
 * caches, the window's requests and the app's capture. The callbacks outlive this setup and hold
 * the state, requests and page through QPointer, so one that fires after its target is gone does
 * nothing. Follow-up planning reaches the page's calendar state by two ways, from an event's
 * details and from a request left in WindowRequests.
 */
#include "Ostrel/Calendar/CalendarSectionPage.h"

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Window/WindowPolicy.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "OstrelKit/Calendar/CalendarFollowUpContext.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReminderRefresh.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/CalendarBoard/Tasks/TasksWorkspace.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace ostrel::app {

calendar::EventMeetingActions calendarEventMeetingActions(AppState *state, std::function<void(const UpcomingEvent &)> openScheduledMeeting)
{
    // Notes are taken through the app's capture, which applies its own checks and consent.
    calendar::EventMeetingActions meeting;
    // An event with a macEventID starts capture by that identifier. Any other event is passed on
    // as an upcoming event, and if it cannot be turned into one, nothing starts.
    meeting.takeNotes = [weak = QPointer<AppState>(state)](const calendar::TaskCalendarEvent &event) {
        if (!weak)
            return;
        if (event.macEventID) {
            weak->requestCaptureStart(*event.macEventID, false, event.joinURL());
        } else if (const std::optional<UpcomingEvent> upcoming = event.upcomingEvent()) {
            weak->requestCaptureStart(std::nullopt, false, upcoming->joinURL(), *upcoming);
        }
    };
    // Evaluated on each call, so the answer follows the capture's present state; it is false once
    // the app state is gone.
    meeting.canTakeNotes = [weak = QPointer<AppState>(state)] { return weak && !weak->isCaptureBusy() && weak->captureAvailable(); };
    meeting.openScheduledMeeting = std::move(openScheduledMeeting);
    return meeting;
}

QWidget *makeCalendarSectionPage(AppState *state, WindowRequests *requests, calendar::CalendarService *desktopCalendars,
                                 CalendarSectionLinks links)
{
    // The Calendar page is the board inside the page of its tasks.
    auto *board = qobject_cast<calendar::CalendarPage *>(calendar::makeCalendarPage(desktopCalendars));
    CalendarPageState::Environment environment;
    environment.defaults = &UserDefaults::standard();
    // Scope and token are functions, not values read here, so each use asks for the account that
    // is current then.
    environment.scope = [] { return OpHub::currentAccountScope(); };
    environment.cache = &ReadCache::shared();
    environment.accessToken = [] { return AuthClient::shared().validAccessToken(); };
    environment.openCalendarSettings = [weak = QPointer<WindowRequests>(requests)] {
        if (!weak)
            return;
        // The page is chosen before the window comes forward.
        weak->openSettingsPage(SettingsCategory::calendars);
        WindowPolicy::bringMainWindowForward();
    };
    auto *page = new TaskCalendarPage(TasksWorkspace::live(TaskReminderRefresh::shared()), board, std::move(environment));
    // Its event details also plan a series' follow-ups on this page.
    calendar::EventMeetingActions meeting = calendarEventMeetingActions(state, links.openScheduledMeeting);
    // Added here and not in calendarEventMeetingActions because it needs the page, which exists
    // only now. The scope is read when the action runs; without an account nothing opens. Each run
    // gets a fresh UUID.
    meeting.planFollowUps = [page = QPointer<TaskCalendarPage>(page)](const QString &seriesID, const QString &title) {
        const std::optional<QString> scope = OpHub::currentAccountScope();
        if (page && scope)
            page->calendarState()->openFollowUp(calendar::CalendarFollowUpContext{QUuid::createUuid(), seriesID, title, *scope, std::nullopt});
    };
    if (board)
        board->setEventMeetingActions(std::move(meeting));
    page->setOpenLinks(TaskCalendarPage::OpenLinks{links.openMeeting, links.openNote, links.openTaskTag});
    page->setOpenTask([weak = QPointer<WindowRequests>(requests)](const TaskOut &task) {
        if (weak)
            weak->setRevealTask(WindowRequests::TaskReveal{task.id, task.listID});
    });
    // A request to plan a series' follow-ups, also one made before the page existed.
    const auto serveFollowUp = [weak = QPointer<WindowRequests>(requests), page = QPointer<TaskCalendarPage>(page)] {
        // Runs both on the change signal and from the timer, so it must cope with finding no
        // request.
        if (!weak || !page || !weak->calendarFollowUpRequest())
            return;
        // Copied and cleared before it is opened, so a request is served once: clearing would
        // invalidate a reference to it, and a further call finds nothing to do.
        const calendar::CalendarFollowUpContext request = *weak->calendarFollowUpRequest();
        weak->setCalendarFollowUpRequest(std::nullopt);
        page->calendarState()->openFollowUp(request);
    };
    QObject::connect(requests, &WindowRequests::calendarFollowUpRequestChanged, page, serveFollowUp);
    // Picks up a request made before the connection above, for which no signal will come. It waits
    // for the event loop, so the caller has the page back first, and it is dropped if the page is
    // destroyed before then.
    QTimer::singleShot(0, page, serveFollowUp);
    return page;
}

} // namespace ostrel::app
