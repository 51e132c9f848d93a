/*
 * Reduces the work still queued in the operation, save and upload hubs to counts, and combines
 * those with the connection and calendar state into what the sync item says and shows. The hubs
 * are read into a snapshot, the snapshot becomes a summary with one state, and the presentation
 * and texts work from those plain values. The start of the waiting period is the state that lasts:
 * it is held in memory for one account and mirrored in the user defaults. It has to be updated for
 * the current account before it can report that account as overdue.
 */
#include "Ostrel/Shell/SyncStatus.h"

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Sync/OpHub.h"


namespace ostrel {

using Strings::TextLookup;
using SyncConnectionState = app::BackendConnectionMonitor::State;

SyncPendingInputs SyncPendingInputs::program()
{
    SyncPendingInputs in;
    const OpHub &ops = OpHub::shared();
    in.opNotes = ops.pendingNoteIDs();
    in.opTasks = ops.pendingTaskIDs();
    in.opPreparations = ops.pendingPreparationIDs();
    in.terms = ops.pendingTermIDs();
    in.categories = ops.pendingCategoryIDs();
    in.workSessions = ops.pendingWorkSessionIDs();
    in.calendarEvents = ops.pendingCalendarEventIDs();
    in.lists = ops.pendingListIDs();
    in.reorders = ops.pendingReorderCount();
    in.promotes = ops.pendingPromoteCount();
    in.liveInFlight = ops.liveInFlight();
    in.draining = ops.isDraining();
    // Kept as a function instead of a set, so the save hub is asked kind by kind while the summary
    // is built, later than the operation sets above were copied.
    in.unsaved = [](server::SaveKind kind) { return SaveHub::shared().pendingIDs(kind); };
    in.saving = SaveHub::shared().isSaving();
    // An upload queue not read from disk yet counts nothing.
    if (UploadHub *uploads = UploadHub::shared(); uploads && uploads->isLoaded()) {
        in.uploads = uploads->pendingCount();
        in.uploading = uploads->isUploading();
    }
    return in;
}

// Counts documents, not queue entries, by uniting ID sets before taking their size: queued notes
// {A, B} and unsaved notes {B, C} give 3, not 4.
SyncPendingSummary SyncPendingSummary::from(const SyncPendingInputs &in)
{
    // Calling an empty std::function throws, so inputs built without this source count as having
    // nothing unsaved.
    const auto unsaved = [&in](server::SaveKind kind) { return in.unsaved ? in.unsaved(kind) : QSet<QString>(); };
    SyncPendingSummary s;
    // A document with both a queued operation and an unsaved body counts once.
    s.notes = QSet<QString>(in.opNotes).unite(unsaved(server::SaveKind::note)).size();
    // Both kinds go into one set, so an ID unsaved under both counts once.
    s.meetingNotes =
        unsaved(server::SaveKind::meetingNotes).unite(unsaved(server::SaveKind::meetingPersonalNotes)).size();
    s.tasks = QSet<QString>(in.opTasks).unite(unsaved(server::SaveKind::taskDetail)).size();
    s.taskLists = std::int64_t(in.lists.size());
    s.uploads = in.uploads;
    // Only preparations can also have an unsaved body, so only they are united. Reorders and
    // promotes arrive as bare numbers without IDs and are simply added.
    s.otherChanges = QSet<QString>(in.opPreparations).unite(unsaved(server::SaveKind::preparation)).size() +
                     in.terms.size() + in.categories.size() + in.workSessions.size() + in.calendarEvents.size() +
                     in.reorders + in.promotes;
    // Activity outranks the counts: a running save gives syncing even with a total of 0, and 3
    // changes with nothing moving give waiting. The total is valid only once the counts above are
    // filled in. With neither, the default of synced stands.
    if (in.liveInFlight > 0 || in.draining || in.saving || in.uploading)
        s.state = State::syncing;
    else if (s.total() > 0)
        s.state = State::waiting;
    return s;
}

// ---- attention -----------------------------------------------------------------------------

SyncRailAttention::SyncRailAttention(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults) {}

SyncRailAttention &SyncRailAttention::shared()
{
    static SyncRailAttention attention(UserDefaults::standard());
    return attention;
}

// Keeps the start of the current waiting period. Changes first seen at 10:00 keep that start
// through later updates while the account stays the same and something is pending, so they fall
// due at 10:05 even if more work is queued at 10:03.
void SyncRailAttention::update(const Input &input, Date now)
{
    // Compared at the end so that listeners hear only of a real change. Passing the five-minute
    // mark changes neither value and emits nothing, so whoever shows it has to ask again as time
    // passes.
    const auto before = std::pair(m_scope, m_pendingSince);
    // The start belongs to one account. Dropping it here makes the code below look for a stored
    // record of the new account or begin at now.
    if (input.scope != m_scope) {
        m_scope = input.scope;
        m_pendingSince.reset();
    }
    const QString key = QString::fromLatin1(kDefaultsKey);
    if (input.scope && input.hasPending) {
        if (!m_pendingSince) {
            Date start = now;
            // A record of another account or of the wrong shape starts a fresh period.
            if (const auto stored = m_defaults.dictionary(key)) {
                const auto scope = stored->find(QStringLiteral("scope"));
                const auto since = stored->find(QStringLiteral("since"));
                const QString *storedScope = scope == stored->end() ? nullptr : scope->second.get<QString>();
                const Date *storedSince = since == stored->end() ? nullptr : since->second.get<Date>();
                if (storedScope && storedSince && *storedScope == *input.scope)
                    start = *storedSince;
            }
            // A clock set back can leave the stored start in the future. With a record of 12:10
            // read at 12:00, the period starts at 12:00 and is due at 12:05 instead of 12:15.
            if (now < start)
                start = now;
            m_pendingSince = start;
            // Asked on the change that queues work (a quick add's Return): the file waits for
            // the disk on a pool thread, not on the window's.
            m_defaults.setInBackground(key, DefaultsMap{{QStringLiteral("scope"), *input.scope}, {QStringLiteral("since"), start}});
        }
    } else {
        // Reached when nothing is pending or no account is known. The stored record goes too, or a
        // restart would bring back a period that has ended.
        m_pendingSince.reset();
        m_defaults.removeInBackground(key);
    }
    if (before != std::pair(m_scope, m_pendingSince))
        Q_EMIT changed();
}

// The caller's account must match the one last given to update, so a start recorded for one
// account never marks another as overdue.
bool SyncRailAttention::shouldDrawAttention(const std::optional<QString> &scope, Date now) const
{
    if (!scope || !m_scope || *scope != *m_scope || !m_pendingSince)
        return false;
    // The limit is inclusive: 299 seconds is not yet due, 300 is.
    return now.secondsSince(*m_pendingSince) >= kDueSeconds;
}

// ---- presentation --------------------------------------------------------------------------

SyncStatusPresentation::SyncStatusPresentation(SyncPendingSummary::State pending, SyncConnectionState connection,
                                               const std::optional<CalendarSyncStatus> &calendar)
{
    // The order of the branches is the order of importance: connection trouble hides calendar
    // trouble, and calendar trouble hides the pending state.
    if (connection == SyncConnectionState::unreachable) {
        state = State::unreachable;
    } else if (connection == SyncConnectionState::failed) {
        state = State::failed;
    } else if (calendar && calendar->kind == CalendarSyncStatus::Kind::failed) {
        state = State::calendarFailure;
    } else if (calendar && calendar->kind == CalendarSyncStatus::Kind::offline &&
               (connection == SyncConnectionState::available || connection == SyncConnectionState::unknown)) {
        // Offline calendars mean a calendar problem only if the service itself is known to answer.
        // While the connection is still unknown, they are taken as a sign that the service is out
        // of reach.
        state = connection == SyncConnectionState::available ? State::calendarWarning : State::unreachable;
    } else if (calendar && calendar->needsAttention) {
        state = State::calendarWarning;
    } else {
        switch (pending) {
        case SyncPendingSummary::State::synced:
            // Nothing pending is reported as synced only over a connection known to be available;
            // until then the state stays at checking.
            state = connection == SyncConnectionState::available ? State::synced : State::checking;
            break;
        case SyncPendingSummary::State::syncing:
            state = State::syncing;
            break;
        case SyncPendingSummary::State::waiting:
            state = State::waiting;
            break;
        }
    }
}

QString SyncStatusPresentation::title() const
{
    switch (state) {
    case State::checking:
        return TextLookup::localizedText("Checking connection…");
    case State::synced:
        return TextLookup::localizedText("All changes synced");
    case State::syncing:
        return TextLookup::localizedText("Syncing changes…");
    case State::waiting:
        return TextLookup::localizedText("Waiting to sync");
    case State::unreachable:
        return TextLookup::localizedText("Working offline");
    case State::failed:
        return TextLookup::localizedText("Ostrel is unavailable");
    case State::calendarWarning:
    case State::calendarFailure:
        return TextLookup::localizedText("Updates need attention");
    }
    return {};
}

// The two calendar states share a title, so the symbol and the tint are what tell a failure from a
// warning.
QString SyncStatusPresentation::symbol() const
{
    switch (state) {
    case State::checking:
    case State::syncing:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case State::synced:
        return QStringLiteral("checkmark.circle");
    case State::waiting:
        return QStringLiteral("clock");
    case State::unreachable:
        return QStringLiteral("icloud.slash");
    case State::failed:
    case State::calendarFailure:
        return QStringLiteral("exclamationmark.circle");
    case State::calendarWarning:
        return QStringLiteral("exclamationmark.triangle");
    }
    return {};
}

SyncStatusPresentation::Tint SyncStatusPresentation::tint() const
{
    switch (state) {
    case State::waiting:
    case State::unreachable:
    case State::calendarWarning:
        return Tint::warning;
    case State::failed:
    case State::calendarFailure:
        return Tint::error;
    default:
        return Tint::neutral;
    }
}

// True for the same five states that get a tint other than neutral.
bool SyncStatusPresentation::emphasised() const
{
    return state == State::waiting || state == State::unreachable || state == State::failed ||
           state == State::calendarWarning || state == State::calendarFailure;
}

// ---- texts ---------------------------------------------------------------------------------

QString SyncStatusTexts::accessibilityValue(std::int64_t total)
{
    if (total < 1)
        return TextLookup::localizedText("No changes waiting to sync.");
    return TextLookup::plural(total, "1 change waiting to sync", "%lld changes waiting to sync");
}

std::vector<SyncStatusTexts::PendingRow> SyncStatusTexts::pendingRows(const SyncPendingSummary &s)
{
    struct Kind {
        std::int64_t count;
        const char *symbol;
        const char *one;
        const char *many;
    };
    const Kind kinds[] = {
        {s.notes, "note.text", "1 note change", "%lld note changes"},
        {s.meetingNotes, "waveform", "1 meeting note change", "%lld meeting note changes"},
        {s.tasks, "checkmark.circle", "1 task change", "%lld task changes"},
        {s.taskLists, "list.bullet", "1 list change", "%lld list changes"},
        {s.uploads, "photo", "1 image upload", "%lld image uploads"},
        {s.otherChanges, "arrow.triangle.2.circlepath", "1 other change", "%lld other changes"},
    };
    std::vector<PendingRow> rows;
    for (const Kind &k : kinds)
        if (k.count >= 1)
            rows.push_back({QString::fromLatin1(k.symbol), TextLookup::plural(k.count, k.one, k.many)});
    return rows;
}

// An empty result hides the rail item, so a state is returned even when nothing is pending but the
// connection is in trouble. With an available connection, 3 changes waiting for two minutes give
// none, and after five minutes they give waiting.
std::optional<SyncPendingSummary::State> syncRailPendingState(const SyncPendingSummary &summary, bool overdue,
                                                              SyncConnectionState connection)
{
    const bool troubled = connection == SyncConnectionState::unreachable || connection == SyncConnectionState::failed;
    if (summary.total() > 0) {
        if (troubled)
            return overdue ? SyncPendingSummary::State::waiting : summary.state;
        // Overdue work is shown as waiting even if the summary says syncing at this moment.
        if (overdue)
            return SyncPendingSummary::State::waiting;
        return std::nullopt;
    }
    if (troubled)
        return summary.state;
    return std::nullopt;
}

} // namespace ostrel

#include "moc_SyncStatus.cpp"
