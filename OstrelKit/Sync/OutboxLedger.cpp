/*
 * Holds the two lists of unsent ops and keeps the figures derived from them in step. Storing a
 * list through its setter replaces it, raises the mutation revision and rebuilds the tally from
 * both lists; the tally is compared as a whole, so pendingChanged goes out only when a set or
 * count differs. The flag setters likewise ignore an equal value. Code that edits m_queue or
 * m_deferred in place bypasses this and has to bring the revision and tally up to date itself.
 */
#include "OstrelKit/Sync/OutboxLedger.h"

namespace ostrel {

void OutboxLedger::setQueue(std::vector<SyncOp> ops)
{
    // Compared before the move, which replaces the old list. The list signal goes out ahead of the
    // revision and the recount, so a directly connected slot still reads the old pending sets.
    const bool changed = ops != m_queue;
    m_queue = std::move(ops);
    if (changed)
        emit queueChanged();
    afterListStore();
}

void OutboxLedger::setDeferred(std::vector<SyncOp> ops)
{
    const bool changed = ops != m_deferred;
    m_deferred = std::move(ops);
    if (changed)
        emit deferredChanged();
    afterListStore();
}

void OutboxLedger::afterListStore()
{
    bumpMutationRevision();
    recountPending();
}

void OutboxLedger::bumpMutationRevision()
{
    ++m_mutationRevision;
    emit mutationRevisionChanged();
}

std::vector<SyncOp> OutboxLedger::allPending() const
{
    std::vector<SyncOp> all;
    // Deferred ops come first, so with 2 deferred and 3 queued the head of the queue is at index
    // 2.
    all.reserve(m_deferred.size() + m_queue.size());
    all.insert(all.end(), m_deferred.begin(), m_deferred.end());
    all.insert(all.end(), m_queue.begin(), m_queue.end());
    return all;
}

void OutboxLedger::bumpImportRevision()
{
    // The import, work-session and calendar-event counters share one signal, so an observer has to
    // compare the counter it cares about to learn which one moved.
    ++m_importRevision;
    emit revisionsChanged();
}

void OutboxLedger::bumpWorkSessionRevision()
{
    ++m_workSessionRevision;
    emit revisionsChanged();
}

void OutboxLedger::bumpCalendarEventRevision()
{
    ++m_calendarEventRevision;
    emit revisionsChanged();
}

QString OutboxLedger::scopedKey(const QString &scope, const QString &id)
{
    // Scope keys are always 64 hexadecimal characters, so the plain join cannot be ambiguous.
    return scope + id;
}

QSet<QString> OutboxLedger::pendingTaskCreateIDs() const
{
    // Read from the lists, because the tally puts creates, patches and deletes of a task into one
    // set and cannot tell them apart.
    QSet<QString> ids;
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list) {
            if (const auto *c = op.as<SyncOp::TaskCreate>())
                ids.insert(c->id);
        }
    }
    return ids;
}

std::int64_t OutboxLedger::pendingCount() const
{
    const PendingTally &p = m_pending;
    // Records count once however many ops name them, while imports, promotions, invitations,
    // reorders and tag changes count per op. A create and two patches of one task plus two
    // promotions give 1 + 2 = 3. The cast keeps the sum signed: std::set has an unsigned size,
    // QSet a signed one.
    return p.meetings.size() + p.preparations.size() + p.notes.size() + p.tasks.size() + std::int64_t(p.lists.size())
           + p.terms.size() + p.categories.size() + p.workSessions.size() + p.calendarEvents.size() + p.imports
           + p.promotes + p.invitations + p.reorders + p.tagChanges;
}

void OutboxLedger::setReportedLocalFailures(QSet<QString> keys)
{
    if (keys == m_reportedLocalFailures)
        return;
    m_reportedLocalFailures = std::move(keys);
    emit failuresChanged();
}

void OutboxLedger::setCancelledPromotions(std::map<QString, QSet<QString>> value)
{
    // Stored without a signal, unlike the failure keys and the category remaps.
    m_cancelledPromotions = std::move(value);
}

void OutboxLedger::setNoteCategoryRemaps(std::map<QString, QString> value)
{
    if (value == m_noteCategoryRemaps)
        return;
    m_noteCategoryRemaps = std::move(value);
    emit noteCategoryRemapsChanged();
}

QString OutboxLedger::currentCategoryID(const QString &id) const
{
    // A single lookup that does not follow chains: with a mapped to b and b to c, asking for a
    // gives b.
    const auto found = m_noteCategoryRemaps.find(id);
    return found == m_noteCategoryRemaps.end() ? id : found->second;
}

void OutboxLedger::setDraining(bool draining)
{
    if (draining == m_draining)
        return;
    m_draining = draining;
    emit drainingChanged();
}

void OutboxLedger::setInFlightHead(bool inFlight)
{
    if (inFlight == m_inFlightHead)
        return;
    m_inFlightHead = inFlight;
    emit inFlightChanged();
}

void OutboxLedger::setLiveInFlight(std::int64_t count)
{
    if (count == m_liveInFlight)
        return;
    m_liveInFlight = count;
    emit inFlightChanged();
}

void OutboxLedger::setParked(bool parked)
{
    if (parked == m_parked)
        return;
    m_parked = parked;
    emit parkedChanged();
}

bool OutboxLedger::hasPendingCreate(server::SaveKind kind, const QString &id) const
{
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list) {
            // Just the creating op counts; a waiting patch of the same document does not. A
            // preparation is matched by its occurrence identifier, and a kind without a case here
            // gives false.
            switch (kind) {
            case server::SaveKind::note:
                if (const auto *c = op.as<SyncOp::NoteCreate>(); c && c->id == id)
                    return true;
                break;
            case server::SaveKind::taskDetail:
                if (const auto *c = op.as<SyncOp::TaskCreate>(); c && c->id == id)
                    return true;
                break;
            case server::SaveKind::preparation:
                if (const auto *c = op.as<SyncOp::PreparationCreate>(); c && c->occurrenceID == id)
                    return true;
                break;
            default:
                return false;
            }
        }
    }
    return false;
}

bool OutboxLedger::PendingTally::add(const SyncOp &op)
{
    // Comparing sizes works for both QSet and std::set, whose insert() return different types. A
    // repeated identifier leaves the size alone and gives false.
    auto mark = [](auto &set, const auto &id) {
        const auto before = set.size();
        set.insert(id);
        return set.size() != before;
    };
    auto count = [](std::int64_t &n) {
        ++n;
        return true;
    };
    // Every branch returns bool, as std::visit needs one result type for all payloads. The last
    // branch takes whatever no earlier one names, so a new op type with an id member would compile
    // and be counted as a term unless it gets its own branch.
    return std::visit(
        [&](const auto &c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, SyncOp::InvitationEmail>)
                return count(invitations);
            else if constexpr (std::is_same_v<C, SyncOp::ContentImport>)
                return count(imports);
            else if constexpr (std::is_same_v<C, SyncOp::CalendarEvent>)
                return mark(calendarEvents, scopedKey(c.mutation.scope, c.mutation.operationID));
            else if constexpr (std::is_same_v<C, SyncOp::WorkSession>)
                return mark(workSessions, scopedKey(c.mutation.scope, c.mutation.id));
            else if constexpr (std::is_same_v<C, SyncOp::NoteCategoryCreate> || std::is_same_v<C, SyncOp::NoteCategoryChange>)
                return mark(categories, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::NoteCategorize>)
                return mark(notes, c.noteID);
            else if constexpr (std::is_same_v<C, SyncOp::PreparationCreate>)
                return mark(preparations, c.occurrenceID);
            else if constexpr (std::is_same_v<C, SyncOp::MeetingChange>)
                return mark(meetings, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::NoteCreate> || std::is_same_v<C, SyncOp::NotePatch>
                               || std::is_same_v<C, SyncOp::NoteArchive> || std::is_same_v<C, SyncOp::NoteRestore>
                               || std::is_same_v<C, SyncOp::NoteDelete>)
                return mark(notes, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::TaskCreate> || std::is_same_v<C, SyncOp::TaskPatch>
                               || std::is_same_v<C, SyncOp::TaskDelete>)
                return mark(tasks, c.id);
            else if constexpr (std::is_same_v<C, SyncOp::TaskTagChange>)
                return count(tagChanges);
            else if constexpr (std::is_same_v<C, SyncOp::TaskReorder>)
                return count(reorders);
            else if constexpr (std::is_same_v<C, SyncOp::NotePromote>)
                return count(promotes);
            else if constexpr (std::is_same_v<C, SyncOp::TaskListCreate>)
                return mark(lists, c.tempID);
            else if constexpr (std::is_same_v<C, SyncOp::TaskListPatch> || std::is_same_v<C, SyncOp::TaskListDelete>)
                return mark(lists, c.id);
            else
                return mark(terms, c.id);
        },
        op.payload());
}

void OutboxLedger::recountPending()
{
    // Built aside and compared before it replaces m_pending. Swapping one patch of a task for
    // another patch of the same task gives an equal tally, so pages are not told.
    PendingTally fresh;
    // Sized once: this runs on every change, and growing a set rehashes it several times.
    const auto size = qsizetype(m_deferred.size() + m_queue.size());
    for (QSet<QString> *set : {&fresh.calendarEvents, &fresh.workSessions, &fresh.preparations, &fresh.meetings,
                               &fresh.notes, &fresh.tasks, &fresh.categories, &fresh.terms})
        set->reserve(size);
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list)
            fresh.add(op);
    }
    if (fresh == m_pending)
        return;
    m_pending = std::move(fresh);
    emit pendingChanged();
}

} // namespace ostrel
