#pragma once

// What of the user's work has not reached the service yet, since when, and the one state the
// rail's sync item and its popover show for it.

#include "Ostrel/Shell/BackendConnectionMonitor.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include "OstrelKit/Base/Date.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace ostrel {

class UserDefaults;

// What the three queues hold: the operation hub's pending sets and counters, the document saver's
// unsaved documents and the upload queue.
struct SyncPendingInputs {
    QSet<QString> opNotes, opTasks, opPreparations, terms, categories, workSessions, calendarEvents;
    std::set<std::int64_t> lists;
    std::int64_t reorders = 0;
    std::int64_t promotes = 0;
    std::int64_t liveInFlight = 0;
    bool draining = false;
    std::function<QSet<QString>(server::SaveKind)> unsaved;
    bool saving = false;
    std::int64_t uploads = 0;
    bool uploading = false;

    // The program's shared hubs.
    static SyncPendingInputs program();
};

struct SyncPendingSummary {
    enum class State { synced, syncing, waiting };
    std::int64_t notes = 0;
    std::int64_t meetingNotes = 0;
    std::int64_t tasks = 0;
    std::int64_t taskLists = 0;
    std::int64_t uploads = 0;
    std::int64_t otherChanges = 0;
    State state = State::synced;

    std::int64_t total() const { return notes + meetingNotes + tasks + taskLists + uploads + otherChanges; }
    static SyncPendingSummary from(const SyncPendingInputs &inputs);
    static SyncPendingSummary current() { return from(SyncPendingInputs::program()); }
    friend bool operator==(const SyncPendingSummary &, const SyncPendingSummary &) = default;
};

// Since when changes of the signed-in account have been waiting, kept across restarts under
// "syncRail.pendingAttention" so that a restart does not reset the five minutes.
class SyncRailAttention : public QObject {
    Q_OBJECT
public:
    struct Input {
        bool hasPending = false;
        std::optional<QString> scope;
        friend bool operator==(const Input &, const Input &) = default;
    };
    static constexpr auto kDefaultsKey = "syncRail.pendingAttention";
    static constexpr int kDueSeconds = 300;

    explicit SyncRailAttention(UserDefaults &defaults, QObject *parent = nullptr);
    static SyncRailAttention &shared();

    void update(const Input &input, Date now);
    bool shouldDrawAttention(const std::optional<QString> &scope, Date now) const;
    std::optional<Date> pendingSince() const { return m_pendingSince; }
    std::optional<QString> scope() const { return m_scope; }

Q_SIGNALS:
    void changed();

private:
    UserDefaults &m_defaults;
    std::optional<Date> m_pendingSince;
    std::optional<QString> m_scope;
};

// The calendars' part of the sync status: what kind of trouble they report, if any.
struct CalendarSyncStatus {
    enum class Kind { ok, loading, offline, failed };
    Kind kind = Kind::ok;
    bool needsAttention = false;
};

struct SyncStatusPresentation {
    enum class State { checking, synced, syncing, waiting, unreachable, failed, calendarWarning, calendarFailure };
    enum class Tint { neutral, warning, error };
    State state = State::checking;

    SyncStatusPresentation() = default;
    explicit SyncStatusPresentation(State s) : state(s) {}
    SyncStatusPresentation(SyncPendingSummary::State pending, app::BackendConnectionMonitor::State connection,
                           const std::optional<ostrel::CalendarSyncStatus> &calendar);

    QString title() const;
    QString symbol() const;
    Tint tint() const;
    // Worth the user's attention: the status row is set in semibold.
    bool emphasised() const;
    friend bool operator==(const SyncStatusPresentation &, const SyncStatusPresentation &) = default;
};

namespace SyncStatusTexts {
// "No changes waiting to sync.", "1 change waiting to sync", "N changes waiting to sync".
QString accessibilityValue(std::int64_t total);
struct PendingRow {
    QString symbol;
    QString text;
};
// One row per kind with a count of 1 or more, in the summary's order.
std::vector<PendingRow> pendingRows(const SyncPendingSummary &summary);
} // namespace SyncStatusTexts

// When the rail item shows, and with which pending state: only when the service cannot be
// reached or fails, or when changes have waited for five minutes. None when hidden.
std::optional<SyncPendingSummary::State> syncRailPendingState(const SyncPendingSummary &summary, bool overdue,
                                                              app::BackendConnectionMonitor::State connection);

} // namespace ostrel
