#pragma once

// What pages observe of the client's unsent changes: the two lists of ops (set aside, then
// queued), the tally of records they name, the revisions, the drain's flags and the records of
// failures told and promotions cancelled. It stores and counts; it sends nothing and writes no
// file (the hub over it does). Main thread only.

#include "OstrelKit/Server/Neighbours/SaveHub.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace ostrel {

class OutboxLedger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::vector<SyncOp> &queue() const { return m_queue; }
    const std::vector<SyncOp> &deferred() const { return m_deferred; }
    // Every store raises mutationRevision and recounts; observers hear only of a changed list.
    void setQueue(std::vector<SyncOp> ops);
    void setDeferred(std::vector<SyncOp> ops);
    // deferred followed by queue: the order a pass sends them and the outbox stores them.
    std::vector<SyncOp> allPending() const;

    std::int64_t generation() const { return m_generation; }
    std::int64_t mutationRevision() const { return m_mutationRevision; }
    std::int64_t importRevision() const { return m_importRevision; }
    std::int64_t workSessionRevision() const { return m_workSessionRevision; }
    std::int64_t calendarEventRevision() const { return m_calendarEventRevision; }
    void bumpImportRevision();
    void bumpWorkSessionRevision();
    void bumpCalendarEventRevision();

    const QSet<QString> &pendingCalendarEventIDs() const { return m_pending.calendarEvents; }
    const QSet<QString> &pendingWorkSessionIDs() const { return m_pending.workSessions; }
    const QSet<QString> &pendingPreparationIDs() const { return m_pending.preparations; }
    const QSet<QString> &pendingMeetingIDs() const { return m_pending.meetings; }
    const QSet<QString> &pendingNoteIDs() const { return m_pending.notes; }
    const QSet<QString> &pendingTaskIDs() const { return m_pending.tasks; }
    const std::set<std::int64_t> &pendingListIDs() const { return m_pending.lists; }
    const QSet<QString> &pendingCategoryIDs() const { return m_pending.categories; }
    const QSet<QString> &pendingTermIDs() const { return m_pending.terms; }
    std::int64_t pendingImportCount() const { return m_pending.imports; }
    std::int64_t pendingPromoteCount() const { return m_pending.promotes; }
    std::int64_t pendingInvitationCount() const { return m_pending.invitations; }
    std::int64_t pendingReorderCount() const { return m_pending.reorders; }
    std::int64_t pendingTagChangeCount() const { return m_pending.tagChanges; }
    QSet<QString> pendingTaskCreateIDs() const;
    std::int64_t pendingCount() const;
    // Key of a calendar-event or work-session op in the pending sets and failure records.
    static QString scopedKey(const QString &scope, const QString &id);

    const QSet<QString> &reportedLocalFailures() const { return m_reportedLocalFailures; }
    void setReportedLocalFailures(QSet<QString> keys);
    const std::map<QString, QSet<QString>> &cancelledPromotions() const { return m_cancelledPromotions; }
    void setCancelledPromotions(std::map<QString, QSet<QString>> value);
    const std::map<QString, QString> &noteCategoryRemaps() const { return m_noteCategoryRemaps; }
    void setNoteCategoryRemaps(std::map<QString, QString> value);
    // The service's identifier of a category created here, or the identifier itself.
    QString currentCategoryID(const QString &id) const;

    bool draining() const { return m_draining; }
    bool isDraining() const { return m_draining; }
    void setDraining(bool draining);
    bool inFlightHead() const { return m_inFlightHead; }
    void setInFlightHead(bool inFlight);
    std::int64_t liveInFlight() const { return m_liveInFlight; }
    void setLiveInFlight(std::int64_t count);
    bool parked() const { return m_parked; }
    void setParked(bool parked);
    // A parked change waited for the service to be reachable again (see OpDispatchHost).
    bool heldOffline() const { return m_heldOffline; }
    void setHeldOffline(bool offline) { m_heldOffline = offline; }

    // True when the op that creates that document still waits (note, task detail, preparation).
    bool hasPendingCreate(server::SaveKind kind, const QString &id) const;
    void recountPending();

signals:
    void queueChanged();
    void deferredChanged();
    void mutationRevisionChanged();
    void pendingChanged();
    void generationChanged();
    void revisionsChanged();
    void drainingChanged();
    void inFlightChanged();
    void parkedChanged();
    void failuresChanged();
    void noteCategoryRemapsChanged();

protected:
    // A store of a list: the mutation revision moves and the tally is counted again.
    void afterListStore();
    void bumpMutationRevision();

    // What pages see pending, by record: rebuilt from the lists on each store, or added to when
    // an op was only appended.
    struct PendingTally {
        QSet<QString> calendarEvents, workSessions, preparations, meetings, notes, tasks, categories, terms;
        std::set<std::int64_t> lists;
        std::int64_t imports = 0, promotes = 0, invitations = 0, reorders = 0, tagChanges = 0;
        // Counts `op`; false when it named nothing new.
        bool add(const SyncOp &op);
        friend bool operator==(const PendingTally &, const PendingTally &) = default;
    };

    // The hub's queueing and delivery read and change these in place.
    std::vector<SyncOp> m_queue;
    std::vector<SyncOp> m_deferred;
    QSet<QString> m_reportedLocalFailures;
    std::int64_t m_generation = 0;
    std::int64_t m_mutationRevision = 0;
    std::int64_t m_importRevision = 0;
    std::int64_t m_workSessionRevision = 0;
    std::int64_t m_calendarEventRevision = 0;
    PendingTally m_pending;
    bool m_draining = false;
    bool m_inFlightHead = false;
    std::int64_t m_liveInFlight = 0;
    bool m_heldOffline = false;
    bool m_parked = false;
    std::map<QString, QSet<QString>> m_cancelledPromotions;
    std::map<QString, QString> m_noteCategoryRemaps;
};

} // namespace ostrel
