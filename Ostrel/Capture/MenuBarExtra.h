#pragma once

// The tray menu: the capture's status and the controls that fit it, the meeting going on now and
// the next one, and the program's commands. It exists for the whole run, with or without the
// main window; without a tray on the desktop the program works without it.

#include "Ostrel/Recording/AppState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace ostrel {

struct MenuBarExtraInput {
    app::AppPhase phase;
    std::optional<QString> captureWarning;
    bool autoStopArmed = false;
    bool isPaused = false;
    bool microphoneDenied = false;
    bool policyAllowsCapture = true;
    bool policyAllowsEditing = true;
    bool editingBlocked = false;
    // Titles of the local calendar's current and next events (empty: untitled), and of the
    // service calendars' next one.
    std::optional<QString> currentEvent;
    std::optional<QString> nextEvent;
    std::optional<QString> serviceNextEvent;
    bool updaterConfigured = false;
    bool captureBusy = false;
    bool updateInstalling = false;
    // The state's status symbol (AppState::menuBarStatus), shown by the tray while a capture
    // is under way or ended in trouble.
    QString statusSymbol;
};

struct MenuBarExtraItem {
    enum class Kind { text, button, separator };
    enum class Action {
        none, fixMicrophone, keepGoing, resume, pause, stop, takeNotes, openLastNote, retry,
        openOstrel, quickCapture, noteFromClipboard, checkForUpdates, settings, quit
    };
    Kind kind = Kind::text;
    QString title;
    bool enabled = true;
    Action action = Action::none;
    int maxLines = 1;
    QKeySequence shortcut;
    friend bool operator==(const MenuBarExtraItem &, const MenuBarExtraItem &) = default;
};

namespace MenuBarExtraSpec {
std::vector<MenuBarExtraItem> items(const MenuBarExtraInput &input);
QString processingLabel(const app::AppPhase &phase);
QString failureLabel(app::PipelineStage stage);
// The symbol the tray shows, or none for the program's own icon (nothing under way, or done).
std::optional<QString> iconSymbol(const MenuBarExtraInput &input);
} // namespace MenuBarExtraSpec

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<MenuBarExtraInput()> input;
        std::function<void(MenuBarExtraItem::Action)> perform;
        // Runs each time the menu opens, before it is built (the state it shows is refreshed).
        std::function<void()> opened;
        // Runs when the menu closes: work its opening started is given up.
        std::function<void()> closed;
    };

    explicit MenuBarExtra(Actions actions, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    // False where the desktop has no tray: the program then runs without it.
    bool available() const;
    QMenu *menu() const { return m_menu; }
    // Rebuilds the menu and the icon from the current state.
    void refresh();
    // The tray's icon as last shown, and its status symbol (none: the program's own icon).
    QIcon icon() const { return m_currentIcon; }
    std::optional<QString> iconSymbol() const { return m_iconSymbol; }

private:
    Actions m_actions;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
    QIcon m_currentIcon;
    std::optional<QString> m_iconSymbol;
    bool m_iconShown = false;
};

} // namespace ostrel
