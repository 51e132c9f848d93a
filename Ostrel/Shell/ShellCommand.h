/*
 * Defines the value that a menu item sends to the main window and the observable state from which
 * the menus are built. A command travels inside a notification as a QVariant, which the metatype
 * declaration at the end makes possible. The state is written through setters that all pass
 * through one helper, and its single changed signal does not tell which value moved, so a listener
 * reads again whatever it shows.
 */
#pragma once

// The one message from the menu bar to the main window, and the shared state the menus read.

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <vector>

namespace ostrel {

struct ShellCommand {
    enum class Kind { section, newItem, dailyNote, findInApp, toggleSidebar, back, forward, quickOpen, invites };
    Kind kind = Kind::newItem;
    QString section;   // the raw value of a section, for `section`

    static ShellCommand showSection(QString raw) { return {Kind::section, std::move(raw)}; }
    static ShellCommand of(Kind kind) { return {kind, {}}; }
    friend bool operator==(const ShellCommand &a, const ShellCommand &b)
    {
        // The section text counts only for the section kind: two `back` commands are equal
        // whatever text they carry, while showing "notes" and showing "tasks" differ.
        return a.kind == b.kind && (a.kind != Kind::section || a.section == b.section);
    }
};

inline constexpr auto kShellCommandNotification = "ostrelShellCommand";
inline constexpr auto kOpenConnectionsNotification = "ostrel.openConnections";
inline constexpr auto kShowInvitesNotification = "ostrelShowInvites";
inline constexpr auto kOpenRouteNotification = "ziririvi.openRoute";
inline constexpr auto kToggleHelpNotification = "ostrel.toggleHelp";

// What the window publishes for the menus. Setters notify only on a real change.
class ShellMenuState : public QObject {
    Q_OBJECT
public:
    struct App {
        QString id;
        QString title;
        friend bool operator==(const App &, const App &) = default;
    };

    static ShellMenuState &shared();

    bool signedIn() const { return m_signedIn; }
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    bool helpOpen() const { return m_helpOpen; }
    const std::vector<App> &apps() const { return m_apps; }
    const QString &currentApp() const { return m_currentApp; }
    const QString &calendarView() const { return m_calendarView; }
    bool notesCanCreate() const { return m_notesCanCreate; }

    void setSignedIn(bool v) { assign(m_signedIn, v); }
    void setCanGoBack(bool v) { assign(m_canGoBack, v); }
    void setCanGoForward(bool v) { assign(m_canGoForward, v); }
    void setSidebarCollapsed(bool v) { assign(m_sidebarCollapsed, v); }
    void setHelpOpen(bool v) { assign(m_helpOpen, v); }
    // Compared as a whole list, order and titles included, so a mere reordering also notifies.
    void setApps(const std::vector<App> &v) { assign(m_apps, v); }
    void setCurrentApp(const QString &v) { assign(m_currentApp, v); }
    void setCalendarView(const QString &v) { assign(m_calendarView, v); }
    void setNotesCanCreate(bool v) { assign(m_notesCanCreate, v); }

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &member, const T &value)
    {
        if (member == value)
            return;
        // Stored before the signal goes out, because a directly connected slot reads the getters
        // at once and would otherwise see the old value.
        member = value;
        Q_EMIT changed();
    }

    bool m_signedIn = false;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_sidebarCollapsed = false;
    bool m_helpOpen = false;
    std::vector<App> m_apps;
    QString m_currentApp;
    QString m_calendarView = QStringLiteral("week");
    // Starts true, so creating a note is offered until the window says otherwise.
    bool m_notesCanCreate = true;
};

} // namespace ostrel

Q_DECLARE_METATYPE(ostrel::ShellCommand)
