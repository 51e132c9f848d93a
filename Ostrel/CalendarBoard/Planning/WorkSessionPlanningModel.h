#pragma once

// The work sessions of the signed-in account as the tasks page and its calendar see them: the
// store's sessions ordered and grouped by task with their sync states, the ones in the shown
// range or today, whether the account may schedule (restored from the read cache, refreshed from
// the service at most every 300 seconds), and window-by-window loads of the range. Never sends
// changes. Main thread only.

#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Calendar/WorkSessionStore.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>

namespace ostrel {
class ReadCache;
class ServerClient;
}

namespace ostrel::calendar {

class WorkSessionPlanningModel : public CalendarPlanningModel {
    Q_OBJECT
public:
    struct Capability {
        bool supported = false;
        bool enabled = false;
    };
    struct Dependencies {
        std::function<std::optional<QString>()> scope;
        std::function<QCoro::Task<Capability>()> capability;
        std::function<std::vector<WorkSessionOut>()> readSessions;
        // The sessions of a revision read off the main thread, delivered a turn or more later;
        // none when the store moved on meanwhile. Absent, or for no revision (changes wait in the
        // outbox), readSessions reads them at once.
        std::function<QCoro::Task<std::optional<std::vector<WorkSessionOut>>>(WorkSessionStore::Revision)> readSessionsOffThread;
        std::function<std::optional<WorkSessionStore::Revision>()> readRevision;
        std::function<std::optional<ostrel::WorkSessionSyncState>(const QString &)> syncState;
        std::function<bool(const DateInterval &, double)> isFresh;
        std::function<QCoro::Task<void>(DateInterval, bool)> loadWindow;
        std::function<std::optional<QByteArray>(const QString &)> readCapability;   // by owner
        std::function<void(const QByteArray &, const QString &)> writeCapability;
        std::function<Date()> now = [] { return Date::now(); };
        std::function<GregorianCalendar()> calendar = [] { return GregorianCalendar::current(); };
    };
    // The application's: the store, the read cache and the service's capability answer.
    static Dependencies storeDependencies(WorkSessionStore &store, ReadCache &cache, const ServerClient &client);

    static constexpr double kCapabilityFreshFor = 300;
    static constexpr double kWindowFreshFor = 300;

    explicit WorkSessionPlanningModel(Dependencies dependencies, QObject *parent = nullptr);

    std::vector<WorkSessionOut> sessions() const override { return m_sessions; }
    bool isLoading() const override { return m_isLoading; }
    std::optional<QString> error() const override { return m_error; }
    bool canSchedule() const override { return m_canSchedule; }
    bool supported() const { return m_supported; }
    const DateInterval &range() const { return m_range; }
    std::vector<WorkSessionOut> taskSessions() const override;
    std::vector<WorkSessionOut> sessionsForTask(const QString &taskID) const override;
    std::optional<WorkSessionOut> nextPlannedSession(const QString &taskID, Date date) const;
    std::optional<WorkSessionSyncState> sessionState(const QString &sessionID) const override;
    std::optional<ostrel::WorkSessionSyncState> storeSyncState(const QString &sessionID) const;
    std::vector<TaskCalendarEvent> eventsExcludingPlannedSessionCopies(std::vector<TaskCalendarEvent> events) const override;
    void setRange(const DateInterval &range) override;
    void reload() override;
    QCoro::Task<> loadSessions(bool force) override;
    void reset() override;

    // Throws the capability call's error, or CancelledError when the answer came too late.
    QCoro::Task<void> refreshCapability(bool force);
    void refreshCapabilityInBackground(bool force) override;
    QCoro::Task<void> load(bool force);

private:
    bool ownerIsCurrent() const;
    void finishLoad(const QUuid &token);
    void failLoad(const QUuid &token, const std::optional<QString> &owner, std::exception_ptr error);
    void emitIfChanged(bool changed);
    // Takes a read of the store's sessions as the projection of `revision`; whether it changed.
    // reload(), saying a change when `changed` or anything it finds moved.
    void reload(bool changed);
    bool project(std::vector<WorkSessionOut> list, const std::optional<WorkSessionStore::Revision> &revision);
    void readOffThread(const WorkSessionStore::Revision &revision);

    Dependencies m_deps;
    std::vector<WorkSessionOut> m_sessions;
    bool m_isLoading = false;
    bool m_canSchedule = false;
    std::optional<QString> m_error;
    DateInterval m_range;
    bool m_restoredCapability = false;
    std::vector<WorkSessionOut> m_cachedTaskSessions;
    std::map<QString, std::vector<WorkSessionOut>> m_sessionsByTask;
    std::map<QString, ostrel::WorkSessionSyncState> m_sessionStates;
    std::optional<WorkSessionStore::Revision> m_projectedRevision;
    // The revision whose read is under way off the main thread.
    std::optional<WorkSessionStore::Revision> m_readingRevision;
    std::optional<QString> m_owner;
    QUuid m_requestID = QUuid::createUuid();
    std::optional<Date> m_capabilityReadAt;
    QUuid m_capabilityRequestID = QUuid::createUuid();
    bool m_supported = false;
};

} // namespace ostrel::calendar
