#pragma once

#include "Ostrel/Window/SectionPages.h"
#include "Ostrel/Window/UrlRouter.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Base/Cancellation.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ostrel {
enum class AppSection;
class AuthClient;
class UploadHub;
class UpcomingMeetingStore;
class MeetingHistoryStore;
class WindowContent;
class MenuBarExtra;
class QuickCapture;
class ShareIntake;
}

namespace ostrel::platform {
class DesktopCalendarStore;
}

namespace ostrel::calendar {
class DesktopCalendarService;
}

namespace ostrel::capture {
class CallDetector;
class MeetingCompletionCenter;
class MeetingConsentGate;
}

namespace ostrel::app {
class ServerCalendarNudger;
struct CaptureNeighbours;

class AppDelegate;
class AppState;
class WindowRequests;
class NotificationActions;
class MainWindow;
class UrlRouter;

// The windowed program: installs the process-wide parts at start, owns the app state, the
// delegate and the main window, and routes every URL it is handed.
class OstrelApp : public QObject {
    Q_OBJECT
public:
    OstrelApp();
    ~OstrelApp() override;

    using SectionPages = app::SectionPages;
    // The installed pages' editor of meeting notes (none when they have none).
    static MeetingNotesEditor::Factory meetingNotesEditor();
    static void setSectionPages(SectionPages pages);

    // Start-up: the shared services, the window, the activation rule and the app state's hooks.
    void start();
    // Arguments of this launch or of a later one: URLs among them are routed, at most
    // kMaxLinksPerLaunch of them. Returns why a capture was not taken (for the launch that sent
    // it), or nothing when all were taken or are waiting for their question.
    std::optional<QString> handleArguments(const QStringList &arguments);
    UrlRouter::Outcome routeIncomingURL(const QString &address);
    static constexpr int kMaxLinksPerLaunch = UrlRouter::kMaxWaitingCaptures;

    AppState &state() { return *m_state; }
    WindowRequests &requests() { return *m_requests; }
    AppDelegate &delegate() { return *m_delegate; }

Q_SIGNALS:
    // The main window has been shown for the first time (start-up measurements wait for it).
    void mainWindowShown();

private:
    void installServices();
    void installTaskReminderRefresh();
    void openMainWindow();
    QString statusText() const;
    // Start-up, in the order start() runs them.
    CaptureNeighbours captureNeighbours(AuthClient &auth);
    void makeState(CaptureNeighbours n);
    void makeMeetingStores();
    void installCaptureHooks();
    void installQuitHooks();
    void installUrlRouter();
    void startAfterFirstWindow();
    void followServiceConnection();
    // The window's content and what it follows.
    WindowContent *makeShell();
    void fillShellEnvironment(WindowState::Environment &env);
    void fillShellServices(WindowContent::Options &options);
    QWidget *makeOnboarding(const QString &owner);
    void installUpdateItem(WindowContent &window);
    void followAccount(WindowContent *shell);
    void followCalendarRollout(WindowContent *shell);
    void serveWindowRequests(WindowContent *shell);
    void installMenuBarExtra();
    void installUploads();
    void installQuickCapture();

    // The desktop's calendars: read by the capture's meeting lookup, the upcoming meetings and the
    // calendar page, so they outlive all of them.
    std::unique_ptr<platform::DesktopCalendarStore> m_desktopStore;
    std::unique_ptr<calendar::DesktopCalendarService> m_desktopCalendars;
    std::unique_ptr<capture::CallDetector> m_callDetector;
    std::unique_ptr<capture::MeetingCompletionCenter> m_completions;
    std::unique_ptr<capture::MeetingConsentGate> m_consent;
    std::unique_ptr<UpcomingMeetingStore> m_upcomingMeetings;
    std::unique_ptr<MeetingHistoryStore> m_meetingHistory;
    // Made before the state, which asks through it, and gone after it.
    std::unique_ptr<WindowRequests> m_requests;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<NotificationActions> m_notificationActions;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<UrlRouter> m_router;
    std::unique_ptr<UploadHub> m_uploads;
    std::unique_ptr<ShareIntake> m_shareIntake;
    std::unique_ptr<QuickCapture> m_quickCapture;
    // The service calendars' upcoming meetings: the tray menu shows the next one.
    QPointer<ServerCalendarNudger> m_serviceNudger;
    MainWindow *m_window = nullptr;
    MenuBarExtra *m_tray = nullptr;
    // The service-calendar read the open menu started; given up when the menu closes.
    std::unique_ptr<CancellationSource> m_menuRead;
    bool m_announcedShown = false;
};

} // namespace ostrel::app
