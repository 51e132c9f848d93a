#pragma once

// What the calendar workspace shows for one account (hidden sources, planned tasks, deadlines),
// kept in the user defaults under "calendar-workspace-" and the account scope key. The tasks page
// and the Calendar page share one object per account, so a change made in one page is never
// undone by the other's next write. Main thread only.

#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QObject>

#include <memory>
#include <optional>

namespace ostrel::calendar {

class CalendarWorkspacePreferenceStore : public QObject {
    Q_OBJECT
public:
    // One object per defaults file and account while anyone holds it; signed out, a private
    // object whose changes are shown but never stored.
    static std::shared_ptr<CalendarWorkspacePreferenceStore> forAccount(UserDefaults &defaults, const std::optional<QString> &scope);

    CalendarWorkspacePreferenceStore(UserDefaults &defaults, std::optional<QString> scope);

    static QString storageKey(const QString &scope) { return QStringLiteral("calendar-workspace-") + scope; }

    const CalendarWorkspacePreferences &values() const { return m_values; }
    const QSet<QString> &hiddenSources() const { return m_values.hiddenSources; }
    bool showsPlannedTasks() const { return m_values.showsPlannedTasks; }
    bool showsDeadlines() const { return m_values.showsDeadlines; }
    const std::optional<QString> &owner() const { return m_owner; }

    void setHiddenSources(const QSet<QString> &hidden);
    void setShowsPlannedTasks(bool shows);
    void setShowsDeadlines(bool shows);
    // Always reported, even when the source already was in the wanted state.
    void setSourceVisible(const QString &sourceID, bool visible);
    // Re-reads the stored values; writes nothing.
    void load();

Q_SIGNALS:
    void changed();

private:
    void save();

    UserDefaults &m_defaults;
    std::optional<QString> m_scope;
    std::optional<QString> m_owner;   // the storage key last loaded
    CalendarWorkspacePreferences m_values;
    bool m_loading = false;
};

// Keeps a calendar model on the signed-in account's preferences: at once, on every change and
// after each change of account. Both pages' calendars follow the one object of the account.
class CalendarWorkspacePreferenceFollower : public QObject {
    Q_OBJECT
public:
    CalendarWorkspacePreferenceFollower(TasksCalendarModel *model, UserDefaults &defaults, std::function<std::optional<QString>()> scope,
                                        QObject *parent = nullptr);
    const std::shared_ptr<CalendarWorkspacePreferenceStore> &store() const { return m_store; }
    // Takes the preferences of the account signed in now.
    void follow();

Q_SIGNALS:
    void storeReplaced();

private:
    TasksCalendarModel *m_model;
    UserDefaults &m_defaults;
    std::function<std::optional<QString>()> m_scope;
    std::shared_ptr<CalendarWorkspacePreferenceStore> m_store;
    ScopedObserver m_authObserver;
};

} // namespace ostrel::calendar
