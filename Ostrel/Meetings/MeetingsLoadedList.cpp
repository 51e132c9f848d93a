/*
 * Keeps the rows of the shown collection and refills them through asynchronous reads. A reload
 * first updates the series scope, then fills an empty list from whatever is already at hand, and
 * finally asks the service (for a search or the archive) or the history for fresh rows. Each such
 * read carries a stamp of generation, auth epoch, collection key and search text, and its rows
 * apply only while that stamp still matches. The host is notified after changes, except by the few
 * mutators that leave this to their caller. Once rows arrive, a waiting restore is finished before
 * a first meeting is picked.
 */
#include "Ostrel/Meetings/MeetingsLoadedList.h"

#include "Ostrel/Meetings/MeetingsSelectionActions.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

// The archive hides the collection: with archived set, two different collections give the same
// key, so moving between them does not make a read stale by key.
QString listKeyOf(const MeetingsCollection &collection, bool archived)
{
    return archived ? QStringLiteral("archived") : collection.key();
}

std::optional<QString> seriesShown(const MeetingsCollection &collection)
{
    if (collection.kind == MeetingsCollection::Kind::series)
        return collection.id;
    return std::nullopt;
}

} // namespace

MeetingsLoadedList::MeetingsLoadedList(WindowState &state, const MeetingsSectionServices &services, Host host, QObject *parent)
    : QObject(parent), m_state(state), m_services(services), m_host(std::move(host))
{
}

std::optional<QString> MeetingsLoadedList::accountUserID() const
{
    return m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
}

// The pointer points into m_meetings, so it holds only until the list is next replaced, cleared or
// has rows dropped.
const MeetingOut *MeetingsLoadedList::find(const QString &meetingID) const
{
    const auto it = std::find_if(m_meetings.begin(), m_meetings.end(), [&](const MeetingOut &m) { return m.id == meetingID; });
    return it == m_meetings.end() ? nullptr : &*it;
}

void MeetingsLoadedList::replace(const MeetingOut &meeting)
{
    const auto it = std::find_if(m_meetings.begin(), m_meetings.end(), [&](const MeetingOut &m) { return m.id == meeting.id; });
    if (it != m_meetings.end())
        *it = meeting;
}

void MeetingsLoadedList::drop(const std::function<bool(const QString &meetingID)> &dropped)
{
    m_meetings.erase(std::remove_if(m_meetings.begin(), m_meetings.end(), [&](const MeetingOut &m) { return dropped(m.id); }),
                     m_meetings.end());
}

// Leaves m_hasLoadedMeetings and the recovery jobs alone; resetForAccount clears those as well.
void MeetingsLoadedList::clearForCollection()
{
    m_upcomingLimit = 20;
    m_searchText.clear();
    m_meetings.clear();
    m_canLoadMore = false;
    m_loadError.reset();
}

void MeetingsLoadedList::resetForAccount()
{
    clearForCollection();
    m_hasLoadedMeetings = false;
    m_recoveryJobs.clear();
}

QString MeetingsLoadedList::collectionKey() const
{
    const auto place = m_state.meetingsPlace();
    return listKeyOf(place.collection, place.archived);
}

void MeetingsLoadedList::setSearchText(const QString &text)
{
    m_searchText = text;
    m_host.notify();
}

void MeetingsLoadedList::setMeetings(std::vector<MeetingOut> meetings)
{
    m_meetings = std::move(meetings);
    m_host.notify();
}

// Notifies only when the mark flips, so editing the text of a summary that keeps its attachments
// causes no redraw.
void MeetingsLoadedList::summaryChanged(const QString &meetingID, const QString &markdown)
{
    const auto it = std::find_if(m_meetings.begin(), m_meetings.end(), [&](const MeetingOut &m) { return m.id == meetingID; });
    if (meetingID.isEmpty() || it == m_meetings.end())
        return;
    const bool attached = MediaAttachments::hasAttachments(markdown);
    if (it->hasAttachments == attached)
        return;
    it->hasAttachments = attached;
    m_host.notify();
}

void MeetingsLoadedList::setLoadErrorText(const QString &text)
{
    m_loadError = text;
    m_host.notify();
}

// Comparing with the expected title protects a newer one: if a change from "A" to "B" is confirmed
// after the row already reads "C", the row stays "C".
void MeetingsLoadedList::applyMeetingTitle(const QString &meetingID, const QString &expected, const QString &title)
{
    const auto it = std::find_if(m_meetings.begin(), m_meetings.end(), [&](const MeetingOut &m) { return m.id == meetingID; });
    if (it == m_meetings.end() || it->title != expected)
        return;
    it->title = title;
    m_host.notify();
}

// False as well when nothing is chosen or the chosen meeting is not among the loaded rows.
bool MeetingsLoadedList::selectedMeetingInFlight() const
{
    const auto selection = m_state.meetingsPlace().meeting;
    if (!selection)
        return false;
    const auto it = std::find_if(m_meetings.begin(), m_meetings.end(), [&](const MeetingOut &m) { return m.id == *selection; });
    return it != m_meetings.end() && MeetingsSelectionActions::inProgress(*it);
}

// The search text is left out on purpose of this check and added in currentResult. If a read began
// for "bud" and the field now says "budget", its rows no longer fit, but its failure still
// concerns the collection shown.
bool MeetingsLoadedList::currentFailure(const Stamp &stamp) const
{
    return stamp.generation == m_reloadGeneration && stamp.epoch == m_state.authEpoch() && stamp.listKey == collectionKey();
}

bool MeetingsLoadedList::currentResult(const Stamp &stamp) const
{
    return currentFailure(stamp) && stamp.search == m_searchText;
}

void MeetingsLoadedList::reload(std::function<void()> done)
{
    // Wraps the optional callback so that the later steps can call it without testing it.
    const auto finish = [done] {
        if (done)
            done();
    };
    const auto place = m_state.meetingsPlace();
    const bool signedInNow = signedIn();
    const auto owner = signedInNow ? accountUserID() : std::nullopt;
    // A capture recorded or uploaded since joins its series' timeline with this reload.
    if (m_host.refreshCaptureLinks)
        m_host.refreshCaptureLinks();
    // Runs before any early return, so the scope follows the place even for upcoming events or
    // when signed out, where the owner is empty.
    if (m_host.setSeriesScope)
        m_host.setSeriesScope(owner, seriesShown(place.collection));
    if (!place.archived && place.collection.kind == MeetingsCollection::Kind::upcoming) {
        // Raising the generation here makes reads still under way stale; otherwise a late answer
        // could put past meetings back into the emptied list.
        ++m_reloadGeneration;
        m_meetings.clear();
        m_canLoadMore = false;
        m_loadError.reset();
        m_hasLoadedMeetings = true;
        finishMeetingRestore();
        m_host.notify();
        finish();
        return;
    }
    // The stamp takes the generation just raised, so this reload outdates every earlier one.
    const Stamp stamp{++m_reloadGeneration, m_state.authEpoch(), collectionKey(), m_searchText};
    const MeetingsSectionServices::CaptureSnapshot capture = m_services.capture ? m_services.capture() : MeetingsSectionServices::CaptureSnapshot{};
    // A job id counts as active only while the capture is busy; an idle capture passes none.
    const auto active = capture.busy ? capture.currentJobID : std::nullopt;
    m_recoveryJobs = m_services.recoveryJobs ? m_services.recoveryJobs(active) : QStringList();
    // Signed out, the reload ends after refreshing the recovery jobs: the rows stay as they are
    // and nothing is requested.
    if (!signedInNow) {
        m_host.notify();
        finish();
        return;
    }
    m_loadError.reset();
    m_host.notify();
    // The callbacks may run after this object is gone. The guarded pointer turns them into no-ops,
    // and then the caller's callback is not run either.
    QPointer<MeetingsLoadedList> self(this);
    const auto proceed = [self, stamp, finish] {
        if (!self)
            return;
        // The place is read again because the wait for a token may have let the user move
        // elsewhere.
        const auto p = self->m_state.meetingsPlace();
        const auto &s = self->m_services;
        if (s.showHistory)
            s.showHistory(self->accountUserID(), p.archived ? std::nullopt : seriesShown(p.collection), std::nullopt);
        // Stored rows fill only an empty, unsearched list, so a reload of a list already on screen
        // does not swap fresh rows for older ones.
        if (!p.archived && self->m_searchText.isEmpty() && self->m_meetings.empty() && s.history) {
            MeetingsSectionServices::HistorySnapshot history = s.history();
            // The store's pages may not hold the saved meeting yet: the restore waits for fresh data.
            if (!history.meetings.empty()) {
                self->m_meetings = std::move(history.meetings);
                self->m_canLoadMore = history.hasMore;
            }
        }
        if (self->m_meetings.empty() && self->m_searchText.isEmpty() && p.collection.kind == MeetingsCollection::Kind::all
            && s.cachedMeetings) {
            if (auto cached = s.cachedMeetings(p.archived ? QStringLiteral("archived") : QStringLiteral("all"))) {
                // The cache does not say whether more exists, so its size decides: 100 cached
                // meetings offer another page, 99 do not, and the archive offers none.
                self->m_canLoadMore = !p.archived && cached->size() >= 100;
                self->m_meetings = std::move(*cached);
                // An empty copy would end the restore with nothing to find the saved meeting in.
                if (!self->m_meetings.empty())
                    self->finishMeetingRestore();
                self->selectFirstMeetingIfNeeded();
            }
        }
        self->m_host.notify();
        if (!self->m_searchText.isEmpty() || p.archived)
            self->reloadFromService(stamp, finish);
        else
            self->reloadFromHistory(stamp, finish);
    };
    // With the account known the reads start at once. Otherwise a token is requested first, and
    // proceed asks for the account id again afterwards.
    if (owner) {
        proceed();
        return;
    }
    if (!m_services.validAccessToken) {
        proceed();
        return;
    }
    m_services.validAccessToken([self, proceed, finish](std::exception_ptr error) {
        if (!self)
            return;
        if (error) {
            self->m_loadError = FriendlyError::localizedDescription(error);
            self->m_hasLoadedMeetings = true;
            self->m_host.notify();
            finish();
            return;
        }
        proceed();
    });
}

// Calls done without a test, which holds because reload passes its own wrapper. The same goes for
// reloadFromHistory.
void MeetingsLoadedList::reloadFromService(const Stamp &stamp, std::function<void()> done)
{
    const auto place = m_state.meetingsPlace();
    if (!m_services.queryMeetings) {
        m_hasLoadedMeetings = true;
        m_host.notify();
        done();
        return;
    }
    MeetingsSectionServices::MeetingsQuery query;
    // With no search text the query field stays unset rather than being sent as an empty string.
    if (!m_searchText.isEmpty())
        query.query = m_searchText;
    query.archived = place.archived;
    query.seriesID = place.archived ? std::nullopt : seriesShown(place.collection);
    QPointer<MeetingsLoadedList> self(this);
    m_services.queryMeetings(query, [self, stamp, done](std::vector<MeetingOut> meetings, std::exception_ptr error) {
        if (!self)
            return;
        if (error) {
            self->reloadFailed(stamp, error);
        } else if (self->currentResult(stamp)) {
            self->m_meetings = std::move(meetings);
            // The answer is taken as the whole list, so no further page is offered for a search or
            // the archive.
            self->m_canLoadMore = false;
            self->m_loadError.reset();
            self->finishMeetingRestore();
            self->selectFirstMeetingIfNeeded();
        }
        // Set for failed and stale answers too, so that a read that ended without rows still
        // counts as loaded.
        self->m_hasLoadedMeetings = true;
        self->m_host.notify();
        done();
    });
}

void MeetingsLoadedList::reloadFromHistory(const Stamp &stamp, std::function<void()> done)
{
    if (!m_services.refreshHistory || !m_services.history) {
        m_hasLoadedMeetings = true;
        m_host.notify();
        done();
        return;
    }
    QPointer<MeetingsLoadedList> self(this);
    // The refresh hands over no rows itself; they and any error are read from the history's
    // snapshot once it has ended.
    m_services.refreshHistory([self, stamp, done] {
        if (!self)
            return;
        if (self->currentResult(stamp)) {
            MeetingsSectionServices::HistorySnapshot history = self->m_services.history();
            if (history.error) {
                self->reloadFailed(stamp, history.error);
            } else {
                self->m_meetings = std::move(history.meetings);
                self->m_canLoadMore = history.hasMore;
                self->m_loadError.reset();
                self->finishMeetingRestore();
                self->selectFirstMeetingIfNeeded();
            }
        }
        self->m_hasLoadedMeetings = true;
        self->m_host.notify();
        done();
    });
}

void MeetingsLoadedList::loadMoreUpcoming(std::size_t events, std::function<void(std::function<void()> done)> loadPage)
{
    const int epoch = m_state.authEpoch();
    const QString key = collectionKey();
    QPointer<MeetingsLoadedList> self(this);
    // Epoch and key are compared when the page has ended, so the limit of a collection opened
    // meanwhile is not raised.
    const auto grow = [self, epoch, key] {
        if (!self || self->m_state.authEpoch() != epoch || self->collectionKey() != key)
            return;
        self->m_upcomingLimit += 15;
        self->m_host.notify();
    };
    // With a limit of 20 and 30 events held, 10 are still hidden, so the limit goes to 35 without
    // loading. With 20 held, a page is loaded first. The clamp to 0 keeps a negative limit from
    // turning into a huge unsigned number.
    if (std::size_t(std::max(0, m_upcomingLimit)) < events || !loadPage) {
        grow();
        return;
    }
    loadPage(grow);
}

void MeetingsLoadedList::loadMoreHistory(std::function<void()> done)
{
    const auto place = m_state.meetingsPlace();
    // One page at a time, and only for the unsearched, unarchived list, whose rows come from the
    // history.
    if (!m_services.loadMoreHistory || !m_services.history || !m_canLoadMore || m_loadingMoreHistory || place.archived ||
        !m_searchText.isEmpty()) {
        if (done)
            done();
        return;
    }
    m_loadingMoreHistory = true;
    // Takes the current generation without raising it: loading a page does not outdate a reload,
    // but a reload begun meanwhile outdates the page.
    const Stamp stamp{m_reloadGeneration, m_state.authEpoch(), collectionKey(), m_searchText};
    QPointer<MeetingsLoadedList> self(this);
    m_services.loadMoreHistory([self, stamp, done] {
        if (self) {
            // Cleared before the stamp is checked; if a stale page left it set, no later page
            // could be requested.
            self->m_loadingMoreHistory = false;
            if (self->currentResult(stamp)) {
                MeetingsSectionServices::HistorySnapshot history = self->m_services.history();
                if (history.error) {
                    self->reloadFailed(stamp, history.error);
                } else {
                    // The snapshot replaces the list instead of being appended to it, so rows
                    // already shown are not doubled.
                    self->m_meetings = std::move(history.meetings);
                    self->m_canLoadMore = history.hasMore;
                    self->m_loadError.reset();
                }
                self->m_host.notify();
            }
        }
        // Runs even when the list is gone, unlike the callback of a reload.
        if (done)
            done();
    });
}

void MeetingsLoadedList::reloadFailed(const Stamp &stamp, const std::exception_ptr &error)
{
    if (!currentFailure(stamp))
        return;
    // A cancelled read is no failure to report: rows and any earlier error stay as they are.
    if (FriendlyError::isCancellation(error))
        return;
    // Offline with a list on screen: keep it, say nothing.
    if (FriendlyError::isConnectivityFailure(error) && !m_meetings.empty()) {
        // The kept rows are all there is to restore from, so the restore and the first choice run
        // on them now.
        finishMeetingRestore();
        selectFirstMeetingIfNeeded();
        return;
    }
    // Reached for connectivity failures only when the list is empty; other failures show their
    // text while the rows stay.
    m_loadError = FriendlyError::localizedDescription(error);
}

void MeetingsLoadedList::finishMeetingRestore()
{
    // Makes repeated calls harmless: the cached rows and then the fresh ones may both get here,
    // and only a restore still waiting is acted on.
    if (!m_state.awaitingMeetingRestore())
        return;
    WindowState::MeetingRestore restore;
    for (const MeetingOut &m : m_meetings)
        restore.loadedIDs << m.id;
    restore.holdsSourceReturn = m_services.chatHoldsSourceReturn;
    restore.openMeeting = [this](const QString &meetingID) { m_host.showMeeting(meetingID); };
    m_state.finishMeetingRestore(restore);
}

// Keeps any choice already made, whether a meeting or an upcoming event, and acts only in the
// collection of all meetings.
void MeetingsLoadedList::selectFirstMeetingIfNeeded()
{
    auto place = m_state.meetingsPlace();
    if (place.meeting || place.upcoming || place.collection.kind != MeetingsCollection::Kind::all)
        return;
    // The first meeting the list shows in its loaded order: one that has started and is not
    // live (a live or future meeting is listed elsewhere, never as a row of all meetings).
    const Date now = m_services.now ? m_services.now() : Date::now();
    // A start equal to now counts as started: at 10:00 a meeting of 10:00 qualifies and one of
    // 10:05 does not. If none qualifies, nothing is chosen.
    const auto first = std::find_if(m_meetings.begin(), m_meetings.end(), [&](const MeetingOut &m) {
        return !(m.startedAt > now) && m.status.rawValue() != QLatin1String("live");
    });
    if (first == m_meetings.end())
        return;
    place.meeting = first->id;
    // Part of the entry the user is on, not a new one.
    m_state.setMeetingsPlace(place, true);
}

} // namespace ostrel

#include "moc_MeetingsLoadedList.cpp"
