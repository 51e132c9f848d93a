#pragma once

#include <QtWidgets/QMainWindow>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QAction;
class QMenu;
class QTimer;
class QToolBar;

namespace ostrel {
class ActionFeedbackHost;
class ActionFeedbackStore;
class MediaPreviewOverlay;
class WindowContent;
}

namespace ostrel::capture {
class MeetingSessionControl;
}

namespace ostrel::app {

class AppState;
class WindowRequests;
class TopBarIcon;
class WindowToolbarScrim;
struct WindowToolbarInput;
class AppDelegate;

// The owner of the window's result cards: the account scope key and the sync queue's generation,
// none while signed out.
std::optional<QString> actionFeedbackOwner(const std::optional<QString> &accountScope, std::int64_t queueGeneration);

// The main window ("meetings"): its menu bar with the program's commands, and the window
// content. Closing it leaves the program running; the window policy brings it back.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Commands {
        std::function<bool()> signedIn;
        std::function<bool()> blocksEditing;
        // Posts "ostrelShellCommand" with the command name ("invite", "settings").
        std::function<void(const QString &)> shellCommand;
        std::function<void()> toggleHelp;
        // Exports every note as Markdown (true) or plain text; absent until the notes pages exist.
        std::function<void(bool markdown)> exportAllNotes;
        std::function<QString()> statusText;
        // Opens the page of the running capture.
        std::function<void()> openCapture;
        // Whom the result cards are shown for now (actionFeedbackOwner); absent shows none.
        std::function<std::optional<QString>()> feedbackOwner;
    };

    MainWindow(AppState &state, WindowRequests &requests, AppDelegate &delegate, Commands commands, QWidget *parent = nullptr);

    // Re-reads what the menus and the content show (sign-in state, capture busy).
    void refresh();
    // The window's content: the rail beside the sections; the toolbar's buttons drive it.
    void setShell(WindowContent *shell);
    WindowContent *shell() const { return m_shell; }
    // The top bar's search slot, between the navigation and the meeting status; it is hidden
    // and sized as the toolbar's spec says.
    void setSearch(QWidget *search);
    // The window's store of result cards; pages under it find it with ActionFeedbackHost::storeFor.
    ActionFeedbackStore &feedback() const { return *m_feedback; }
    // Drops the result cards when their owner changed (called on sign-in, sign-out and a reset
    // of the sync queue).
    void followFeedbackOwner();

    static constexpr int kDefaultWidth = 1180;
    static constexpr int kDefaultHeight = 988;
    static constexpr int kMinimumWidth = 920;
    static constexpr int kMinimumHeight = 560;
    static constexpr int kFrameAllowance = 32;
    // `wanted`, made to fit a screen whose free area is `available`.
    static QSize openingSize(QSize wanted, QSize available);

protected:
    void closeEvent(QCloseEvent *event) override;
    // The search width and the meeting status width follow the window's width.
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

Q_SIGNALS:
    void closedByUser();

private:
    void buildMenus();
    void buildToolbar();
    void keepToolbarAfterRail();
    void refreshMeetingStatus();
    void refreshScrim();
    bool sectionKeyOverMenu(QMenu *menu, const QKeyEvent &key);
    WindowToolbarInput toolbarInput() const;

    AppState &m_state;
    WindowRequests &m_requests;
    AppDelegate &m_delegate;
    Commands m_commands;
    QLabel *m_status = nullptr;
    QAction *m_checkForUpdates = nullptr;
    QAction *m_invite = nullptr;
    QAction *m_settings = nullptr;
    QMenu *m_exportMenu = nullptr;
    QToolBar *m_toolbar = nullptr;
    QWidget *m_search = nullptr;
    QAction *m_searchSpacer = nullptr;
    std::vector<TopBarIcon *> m_navigation;
    std::vector<QAction *> m_navigationActions;
    QAction *m_searchAction = nullptr;
    TopBarIcon *m_help = nullptr;
    QAction *m_helpAction = nullptr;
    capture::MeetingSessionControl *m_meetingStatus = nullptr;
    QAction *m_meetingStatusAction = nullptr;
    QTimer *m_meetingClock = nullptr;
    WindowToolbarScrim *m_scrim = nullptr;
    WindowContent *m_shell = nullptr;
    ActionFeedbackStore *m_feedback = nullptr;
    ActionFeedbackHost *m_feedbackHost = nullptr;
    MediaPreviewOverlay *m_preview = nullptr;
};

} // namespace ostrel::app
