/*
 * Runs the meetings section of a window: which meeting, upcoming event or recording the detail
 * shows, and when its data is read again. User actions write a changed copy of the place into the
 * shared WindowState, whose reactions call react, and its changed signal then leads to
 * afterChange, which runs the reloads react only marked as pending. While the section is on screen
 * and signed in, evaluateWork keeps keyed background tasks, notification receivers and a poll loop
 * going, and stopWork ends them. Asynchronous answers are matched against the account epoch, a
 * generation or a poll run, so a late one changes nothing.
 */
#include "Ostrel/Meetings/MeetingsSection.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <ctime>
#include <utility>

namespace ostrel {

namespace {

// Archived views share one key whichever collection lies beneath, so the selection remembered for
// the archive is common to them, while an unarchived collection remembers its own.
QString meetingsCollectionKey(const MeetingsCollection &collection, bool archived)
{
    return archived ? QStringLiteral("archived") : collection.key();
}

std::optional<QString> rememberedIn(const std::map<QString, QString> &map, const QString &key)
{
    // Uses find rather than operator[], so asking for a key that was never remembered adds no
    // empty entry; the caller gets nullopt.
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional<QString>(it->second);
}

// A clock that keeps counting while the computer sleeps.
double continuousSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Joins whole seconds and nanoseconds: 5 s and 250,000,000 ns become 5.25. Only differences
    // between two readings mean anything, because the clock counts from boot and not from a
    // calendar date.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void rememberIn(std::map<QString, QString> &map, const QString &key, const std::optional<QString> &value)
{
    // An empty value erases the entry instead of leaving the old one. Otherwise a collection left
    // with nothing selected would bring back an earlier selection on the next visit.
    if (value)
        map[key] = *value;
    else
        map.erase(key);
}

} // namespace

// Ends the task and forgets its key. Without the key reset, a later restart with the same key
// would take the task as still running and not start it.
void MeetingsSection::Keyed::stop()
{
    if (cancel)
        cancel();
    cancel = {};
    key.reset();
}

// The host callbacks are built in the initialiser list while the section is still under
// construction. They only store this and read members when called, so the host builders must not
// use members directly.
MeetingsSection::MeetingsSection(WindowState &state, NotificationCenter &center, QObject *parent)
    : QObject(parent), m_state(state), m_stateAlive(&state), m_center(center), m_list(state, m_services, listHost()), m_actions(state, m_services, actionsHost())
    , m_followers(state, m_services, m_seriesStore, followersHost())
{
    // The timer is both a member and a child. Members are destroyed before the QObject base, and
    // the timer then leaves its parent's child list, so the parent does not delete it a second
    // time.
    m_pollTimer.setParent(this);
    m_pollTimer.setObjectName(QStringLiteral("meetings.poll"));
    // Single shot, because pollWait works out a new delay for each round and the next round starts
    // only after the last reads have ended.
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, &MeetingsSection::pollElapsed);
    const auto place = m_state.meetingsPlace();
    // The m_seen values are the baseline react compares against. Taking them before the reaction
    // is installed keeps the first react from reporting the starting state as a change.
    m_seenSelection = place.meeting;
    m_seenCollection = place.collection;
    m_seenArchived = place.archived;
    m_seenSection = m_state.displayedAppSection();
    m_seenEpoch = m_state.authEpoch();
    m_state.setReactions([this] { return react(); });
    connect(&m_state, &WindowState::changed, this, &MeetingsSection::afterChange);
}

MeetingsSection::~MeetingsSection()
{
    // The state may be gone before this section, so the reference is used only while m_stateAlive
    // holds. The installed reaction captures a plain this and has to be removed before the section
    // disappears.
    if (m_stateAlive)
        m_state.setReactions({});
    stopWork();
}

MeetingsSelectionFollowers::Host MeetingsSection::followersHost()
{
    MeetingsSelectionFollowers::Host host;
    // Reads the mode at call time, so the followers see the present mode and not the one that held
    // when the host was built.
    host.recording = [this] { return m_mode == DetailMode::recording; };
    // The written return type matters: without it the lambda would return the vector by value and
    // copy the list on each call.
    host.listed = [this]() -> const std::vector<MeetingOut> & { return m_list.meetings(); };
    return host;
}

MeetingsLoadedList::Host MeetingsSection::listHost()
{
    MeetingsLoadedList::Host host;
    host.notify = [this] { notify(); };
    host.setSeriesScope = [this](std::optional<QString> owner, std::optional<QString> series) {
        if (m_seriesStore.setScope)
            m_seriesStore.setScope(std::move(owner), std::move(series));
    };
    host.showMeeting = [this](const QString &meetingID) { showMeeting(meetingID); };
    host.refreshCaptureLinks = [this] {
        if (m_refreshCaptureLinks)
            m_refreshCaptureLinks();
    };
    return host;
}

MeetingsSelectionActions::Host MeetingsSection::actionsHost()
{
    MeetingsSelectionActions::Host host;
    host.listed = [this]() -> const std::vector<MeetingOut> & { return m_list.meetings(); };
    // Forwards to the list, so the actions remove meetings through the list's own drop and keep no
    // second copy of it.
    host.dropListed = [this](const std::function<bool(const QString &)> &dropped) { m_list.drop(dropped); };
    host.clearContent = [this] { m_contentID.reset(); };
    host.notify = [this] { notify(); };
    host.reload = [this](std::function<void()> done) { reloadMeetings(std::move(done)); };
    host.refreshSeries = [this](std::function<void()> done) {
        if (m_seriesStore.refresh)
            m_seriesStore.refresh(std::move(done));
    };
    return host;
}

void MeetingsSection::setServices(Services services)
{
    // The running tasks hold cancel functions that came from the old services, so they are stopped
    // before those are replaced. stopWork also clears the keys, which lets evaluateWork start the
    // tasks again on the new services.
    stopWork();
    m_services = std::move(services);
    evaluateWork();
}

void MeetingsSection::notify()
{
    // The followers are brought up to date before the signal, so listeners that read them during
    // changed see values that match the new selection.
    m_followers.follow();
    m_followers.seriesActivityInputsChanged();
    Q_EMIT changed();
}

void MeetingsSection::setSeriesStore(SeriesStorePort port)
{
    m_seriesStore = std::move(port);
    // The overview came from the previous store, so it is dropped before the new one is asked.
    m_followers.forgetOverview();
    m_followers.refreshSeriesOverview();
}

std::optional<QString> MeetingsSection::accountUserID() const
{
    // Without the service the section counts as having no account ID, and callers pass that
    // nullopt on.
    return m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
}

// --- what the list page writes -------------------------------------------------------------

void MeetingsSection::setContent(std::optional<QString> meetingID, bool fresh)
{
    // Copied here because the same value may be moved just below. A call that is not fresh leaves
    // the fresh ID as it was: m1 set as fresh and then set again as not fresh still counts as
    // fresh for freshCompletedMeetingID.
    m_contentID = meetingID;
    if (fresh)
        m_freshContentMeetingID = std::move(meetingID);
    notify();
}

void MeetingsSection::resetMeetingSelection()
{
    auto place = m_state.meetingsPlace();
    place.meeting.reset();
    place.upcoming.reset();
    // Content and mode change before the place is written, so reactions to that write already find
    // the detail without old content.
    m_contentID.reset();
    m_mode = DetailMode::meeting;
    if (m_seriesStore.restoreCached)
        m_seriesStore.restoreCached();
    m_state.setMeetingsPlace(place);
    notify();
}

void MeetingsSection::setMeetingSeries(const QString &meetingID, std::optional<QString> seriesID)
{
    // One series change runs at a time: the pending flag stays set until the reloads after the
    // answer are done, and calls made meanwhile return without effect.
    if (m_seriesLinkPending || !m_services.linkMeetingSeries)
        return;
    // The meeting has to be in the loaded list, because the request carries the series version
    // held there.
    const MeetingOut *listed = m_list.find(meetingID);
    if (!listed)
        return;
    m_seriesLinkPending = true;
    notify();
    const int epoch = m_state.authEpoch();
    QPointer<MeetingsSection> self(this);
    m_services.linkMeetingSeries(meetingID, std::move(seriesID), listed->seriesVersion,
                                 [self, epoch](std::optional<MeetingOut> answer, std::exception_ptr error) {
        // An answer for the account that was signed in before touches nothing.
        if (!self || self->m_state.authEpoch() != epoch)
            return;
        // The end of the change is checked again against the epoch. If another account signs in
        // during the reloads, resetForAccount has already cleared the flag, and this must not
        // touch a change that account may have started.
        const auto finish = [self, epoch] {
            if (self && self->m_state.authEpoch() == epoch) {
                self->m_seriesLinkPending = false;
                self->notify();
            }
        };
        // On failure the list is read again too, so the row shows what the service holds rather
        // than what the user tried.
        if (error || !answer) {
            self->showSeriesDialog(SeriesDialog::linkError);
            self->reloadMeetings(finish);
            return;
        }
        self->m_list.replace(*answer);
        // Only the collection's ID is upper-cased: "ab1" is compared as "AB1", which relies on the
        // answer giving its series ID in upper case.
        const MeetingsCollection &collection = self->m_state.meetingsPlace().collection;
        // A meeting that left the shown series leaves the detail too.
        if (collection.kind == MeetingsCollection::Kind::series && (!answer->seriesID || *answer->seriesID != collection.id.toUpper()))
            self->resetMeetingSelection();
        self->notify();
        if (self->m_services.reloadUpcoming)
            self->m_services.reloadUpcoming();
        // The pending flag is released last, after the list and then the series store have been
        // refreshed, or right after the list when there is no store refresh.
        self->reloadMeetings([self, finish] {
            if (self && self->m_seriesStore.refresh)
                self->m_seriesStore.refresh(finish);
            else
                finish();
        });
    });
}

int MeetingsSection::beginRetitleCheck()
{
    // Support counts as absent until the new check answers, so a result from the previous account
    // is not carried over while the check runs.
    m_retitleSupported = false;
    m_retitleEpoch = m_state.authEpoch();
    ++m_retitleGeneration;
    notify();
    return m_retitleGeneration;
}

void MeetingsSection::finishRetitleCheck(int generation, bool supported)
{
    // If check 4 answers after check 5 began, the generations differ and the answer is dropped.
    // The epoch covers an account change with no new check yet, and an unchanged result saves a
    // notification.
    if (generation != m_retitleGeneration || m_retitleEpoch != m_state.authEpoch() || m_retitleSupported == supported)
        return;
    m_retitleSupported = supported;
    notify();
}

void MeetingsSection::setRecoveryJobID(std::optional<QString> jobID)
{
    m_recoveryJobID = std::move(jobID);
    notify();
}

void MeetingsSection::setMode(DetailMode mode)
{
    m_mode = mode;
    // Leaving the recording can bring a chosen upcoming event into view, and this check is skipped
    // while the mode is recording, so it runs again here.
    confirmUpcomingSelection();
    notify();
}

void MeetingsSection::confirmUpcomingSelection()
{
    // The check runs as the event's detail comes into view: after another section it runs again.
    if (m_state.displayedAppSection() != AppSection::meetings) {
        m_confirmedUpcoming.reset();
        return;
    }
    const std::optional<QString> chosen = m_state.meetingsPlace().upcoming;
    // An event that is not known yet returns without being marked as confirmed, so a later state
    // change tries again. Only the last confirmed event is kept: choosing e1, e2 and then e1 again
    // refreshes e1 twice.
    if (!chosen || m_confirmedUpcoming == chosen || m_mode == DetailMode::recording || !m_services.upcomingEventKnown
        || !m_services.refreshUpcomingSelection || !m_services.upcomingEventKnown(*chosen))
        return;
    // Marked before the call, so a state change caused by the refresh does not start the same
    // refresh again.
    m_confirmedUpcoming = chosen;
    m_services.refreshUpcomingSelection(*chosen);
}

void MeetingsSection::setQuestionScopeSeries(bool on)
{
    if (on == m_questionScopeSeries)
        return;
    m_questionScopeSeries = on;
    // Outside a detour the choice belongs to the selected meeting.
    const auto selection = m_state.meetingsPlace().meeting;
    // During a detour the meeting on screen is only a source being looked at, so the switch must
    // not overwrite the scope stored for it.
    if (!m_questionOrigin && selection && m_services.setChatSeriesScope)
        m_services.setChatSeriesScope(*selection, on);
    notify();
}

void MeetingsSection::beginQuestionSourceDetour(QuestionSourceOrigin origin, const QString &destination, std::optional<SeriesSource> pending)
{
    // A set origin is what marks a detour as running. It lasts while the selection equals the
    // destination; selectionChanged ends it once another meeting, or none, is selected.
    m_questionOrigin = std::move(origin);
    m_pendingSeriesSource = std::move(pending);
    m_questionDestination = destination;
    notify();
}

void MeetingsSection::setMeetingControlsPresented(bool shown)
{
    m_meetingControlsPresented = shown;
    notify();
}

void MeetingsSection::setHeaderMeetingControlsPresented(bool shown)
{
    m_headerMeetingControlsPresented = shown;
    notify();
}

// --- opening meetings ------------------------------------------------------------------------

void MeetingsSection::openMeetingRow(const QString &meetingID)
{
    const CaptureSnapshot capture = m_services.capture ? m_services.capture() : CaptureSnapshot{};
    // Only the row of the meeting being recorded right now leads to the recording view. Any other
    // row, or a capture in another phase, opens as an ordinary meeting.
    if (capture.phase != CaptureSnapshot::Phase::active || capture.currentJobMeetingID != meetingID) {
        showMeeting(meetingID);
        return;
    }
    // The row stays chosen while the detail keeps the live recording.
    auto place = m_state.meetingsPlace();
    place.upcoming.reset();
    place.meeting = meetingID;
    m_recoveryJobID.reset();
    m_mode = DetailMode::recording;
    m_state.setMeetingsPlace(place);
    notify();
}

void MeetingsSection::showMeeting(const QString &meetingID)
{
    auto place = m_state.meetingsPlace();
    place.upcoming.reset();
    place.meeting = meetingID;
    m_mode = DetailMode::meeting;
    // Looked up before the place is written, because reactions to that write may change the list.
    // The result decides both on the cached copy here and on the fetch below.
    const bool loaded = m_list.find(meetingID) != nullptr;
    if (!loaded) {
        // A meeting from outside the list: the cached copy at once, the service's when it comes.
        m_sourceMeeting = m_services.cachedSourceMeeting ? m_services.cachedSourceMeeting(meetingID) : std::nullopt;
    }
    m_state.setMeetingsPlace(place);
    notify();
    if (loaded || !m_services.fetchMeeting)
        return;
    const int epoch = m_state.authEpoch();
    QPointer<MeetingsSection> self(this);
    m_services.fetchMeeting(meetingID, [self, epoch, meetingID](std::optional<MeetingOut> meeting, std::exception_ptr error) {
        // On an error or an empty answer the cached copy, if there was one, stays on screen.
        if (!self || error || !meeting || self->m_state.authEpoch() != epoch)
            return;
        if (self->m_services.storeSourceMeeting)
            self->m_services.storeSourceMeeting(*meeting);
        // The answer is stored even when the user has moved on, but it replaces the shown source
        // meeting only if that meeting is still selected.
        if (self->m_state.meetingsPlace().meeting == meetingID) {
            self->m_sourceMeeting = std::move(meeting);
            self->notify();
        }
    });
}

void MeetingsSection::setMeetingCollection(const MeetingsCollection &collection, bool archived)
{
    auto place = m_state.meetingsPlace();
    const bool isSeries = collection.kind == MeetingsCollection::Kind::series;
    // A second click on the open series clears the selection. For other collections, or with the
    // archive involved, a repeated choice falls through to the check below and does nothing.
    if (!archived && isSeries && collection == place.collection && !place.archived) {
        // The shown series again: back to its overview.
        resetMeetingSelection();
        return;
    }
    if (collection == place.collection && archived == place.archived)
        return;
    // The old selection is saved under the old key before the place is overwritten. Leaving a
    // collection with m1 selected stores m1 there, and coming back restores it unless the
    // collection opens on an overview.
    const QString leaving = meetingsCollectionKey(place.collection, place.archived);
    rememberIn(m_rememberedMeetings, leaving, place.meeting);
    rememberIn(m_rememberedUpcoming, leaving, place.upcoming);
    place.archived = archived;
    place.collection = collection;
    const QString entering = meetingsCollectionKey(collection, archived);
    // Series open on their overview.
    const bool overview = !archived && (isSeries || collection.kind == MeetingsCollection::Kind::localSeries);
    const std::optional<QString> restored = overview ? std::nullopt : rememberedIn(m_rememberedMeetings, entering);
    // Content survives only when the restored meeting is the one already loaded. With content m1
    // and restored meeting m7 it is cleared, so m7 does not appear with the text of m1.
    if (!(m_contentID && restored && *m_contentID == *restored))
        m_contentID.reset();
    m_list.clearForCollection();
    place.upcoming = overview ? std::nullopt : rememberedIn(m_rememberedUpcoming, entering);
    place.meeting = restored;
    m_mode = DetailMode::meeting;
    m_state.setMeetingsPlace(place);
    // Reads the place again instead of using the local copy, since reactions to the write may have
    // changed it. The first visible event is chosen only when no event was restored.
    if (!archived && collection.kind == MeetingsCollection::Kind::upcoming && !m_state.meetingsPlace().upcoming) {
        const QStringList visible = m_services.visibleUpcoming ? m_services.visibleUpcoming() : QStringList();
        selectUpcoming(visible.isEmpty() ? std::nullopt : std::optional<QString>(visible.front()));
    }
    notify();
}

void MeetingsSection::selectUpcoming(std::optional<QString> eventID)
{
    if (eventID && m_services.selectUpcomingEvent)
        m_services.selectUpcomingEvent(*eventID);
    // The place is copied after the service call, so a change which that call makes to the state
    // is not overwritten. A null event ID clears the selection.
    auto place = m_state.meetingsPlace();
    place.meeting.reset();
    m_contentID.reset();
    place.upcoming = std::move(eventID);
    m_recoveryJobID.reset();
    m_mode = DetailMode::meeting;
    m_state.setMeetingsPlace(place);
    notify();
}

void MeetingsSection::openCapture()
{
    m_state.switchSection(AppSection::meetings);
    // Copied after the section switch, so that writing it back does not undo what the switch
    // changed in the place.
    auto place = m_state.meetingsPlace();
    place.archived = false;
    m_recoveryJobID.reset();
    const CaptureSnapshot capture = m_services.capture ? m_services.capture() : CaptureSnapshot{};
    // A finished capture opens its meeting. One that is done but has no meeting ID goes to the
    // recording view, as do the other phases.
    if (capture.phase == CaptureSnapshot::Phase::done && capture.lastJobMeetingID) {
        place.meeting = capture.lastJobMeetingID;
        m_mode = DetailMode::meeting;
    } else {
        m_mode = DetailMode::recording;
    }
    m_state.setMeetingsPlace(place);
    notify();
}

void MeetingsSection::openActive()
{
    m_state.switchSection(AppSection::meetings);
    setMode(DetailMode::recording);
}

void MeetingsSection::showRecording()
{
    // A recovery job would otherwise remain the subject of the recording view, so it is dropped
    // before the live recording is shown.
    m_recoveryJobID.reset();
    openActive();
}

void MeetingsSection::reloadAfterPhaseChange()
{
    // Away from the meetings section nothing is read, because react schedules a reload when the
    // user comes back.
    if (m_state.displayedAppSection() == AppSection::meetings)
        reloadMeetings();
}

void MeetingsSection::revealMeeting(const QString &meetingID)
{
    WindowState::QuickOpenTarget item;
    item.kind = WindowState::QuickOpenTarget::Kind::meeting;
    item.id = meetingID;
    m_state.openQuickOpenItem(item);
    // Set explicitly because the meeting may already be selected. In that case no selection change
    // happens and selectionChanged does not move the pane to the notes.
    m_state.setPane(MeetingDetailPane::notes);
    if (m_services.clearRevealMeetingID)
        m_services.clearRevealMeetingID();
}

void MeetingsSection::clearQuestionSourceReturn()
{
    // The service is told first, since it needs the destination that is cleared below.
    if (m_questionDestination && m_services.clearChatSourceReturn)
        m_services.clearChatSourceReturn(*m_questionDestination);
    m_questionOrigin.reset();
    m_pendingSeriesSource.reset();
    m_questionDestination.reset();
    notify();
}

// --- the calendar and archive pages' links ----------------------------------------------------

void MeetingsSection::openMeetingFromCalendar(const QString &meetingID)
{
    auto place = m_state.meetingsPlace();
    place.archived = false;
    place.collection = MeetingsCollection{};
    place.upcoming.reset();
    place.calendarMeetingOrigin.reset();
    place.calendarTaskSourceID = meetingID;
    // Written before showMeeting, which takes its own copy of the place and so keeps the calendar
    // fields and the cleared collection set here.
    m_state.setMeetingsPlace(place);
    showMeeting(meetingID);
    m_state.switchSection(AppSection::meetings);
}

void MeetingsSection::openScheduledMeetingFromCalendar(const UpcomingEvent &event)
{
    // The upcoming store is prepared for the current account before it is asked to retain the
    // event, so its answer is about that account.
    if (m_services.prepareUpcoming)
        m_services.prepareUpcoming(accountUserID());
    // Without an account, or for another server, the store declines and nothing moves.
    if (!m_services.retainUpcomingEvent || !m_services.retainUpcomingEvent(event))
        return;
    const QString eventID = event.id();
    // Entering the upcoming collection may select a remembered event or the first visible one. The
    // selectUpcoming call below therefore comes after it and puts the calendar's event in place.
    setMeetingCollection(MeetingsCollection{MeetingsCollection::Kind::upcoming, {}}, false);
    m_list.clearSearch();
    selectUpcoming(eventID);
    // A fresh copy is needed, because the calls above wrote the place themselves and an older copy
    // would undo their selection.
    auto place = m_state.meetingsPlace();
    place.calendarMeetingOrigin = eventID;
    place.calendarTaskSourceID.reset();
    m_state.setMeetingsPlace(place);
    m_state.switchSection(AppSection::meetings);
}

void MeetingsSection::openTaskTagFromCalendar(const QString &tag, std::optional<QString> calendarTaskID)
{
    m_state.openTaskTagFromCalendar(tag, std::move(calendarTaskID));
}

void MeetingsSection::openNoteFromCalendar(const QString &noteID)
{
    m_state.openNoteFromTasks(noteID);
}

void MeetingsSection::openMeetingFromArchive(const QString &meetingID)
{
    // Writes the place directly instead of going through showMeeting, so opening from the archive
    // starts no fetch of the single meeting.
    auto place = m_state.meetingsPlace();
    place.archived = true;
    place.collection = MeetingsCollection{};
    place.upcoming.reset();
    place.meeting = meetingID;
    m_mode = DetailMode::meeting;
    m_state.setMeetingsPlace(place);
    m_state.switchSection(AppSection::meetings);
    notify();
}

void MeetingsSection::openNoteFromArchive(const QString &noteID, NoteScope scope)
{
    m_state.openNoteFromArchive(noteID, std::move(scope));
}

// --- the window's reactions ------------------------------------------------------------------

std::optional<QString> MeetingsSection::freshCompletedMeetingID() const
{
    const auto selection = m_state.meetingsPlace().meeting;
    // The selection is tested for presence before the two comparisons, because two empty optionals
    // compare equal and would otherwise pass as a match.
    if (m_state.displayedAppSection() != AppSection::meetings || m_mode != DetailMode::meeting
        || m_state.pane() != MeetingDetailPane::notes || !selection || m_freshContentMeetingID != selection
        || m_contentID != selection)
        return std::nullopt;
    if (!m_services.meetingComplete || !m_services.meetingComplete(*selection))
        return std::nullopt;
    return selection;
}

void MeetingsSection::captureStartingChanged(bool isStarting, bool onScreen)
{
    if (isStarting == m_isStarting)
        return;
    m_isStarting = isStarting;
    // The change is recorded even off screen, so the next comparison is right. Only the end of a
    // start, seen on screen, goes on to the check below.
    if (isStarting || !onScreen)
        return;
    // A start that produced nothing leaves the recording view.
    const CaptureSnapshot capture = m_services.capture ? m_services.capture() : CaptureSnapshot{};
    // The recording view is left only when nothing remains to show there: no busy capture, no
    // current job, an idle phase and no recovery job.
    if (!capture.busy && !capture.currentJobID && capture.phase == CaptureSnapshot::Phase::idle && !m_recoveryJobID)
        setMode(DetailMode::meeting);
}

void MeetingsSection::sessionStatusChanged(const std::optional<QString> &status)
{
    if (!status)
        m_meetingControlsPresented = false;
    // No status hides both sets of controls. "starting" and "capture" leave both as they are, and
    // any other status hides only the header ones. Nothing is switched on here.
    if (!status || (*status != QLatin1String("starting") && *status != QLatin1String("capture")))
        m_headerMeetingControlsPresented = false;
    notify();
}

void MeetingsSection::meetingDiscarded(const std::optional<QString> &meetingID)
{
    // Without an ID there is no row to remove, but the detail still returns to meeting mode and
    // the list is read again.
    if (meetingID) {
        m_list.drop([&](const QString &id) { return id == *meetingID; });
        auto place = m_state.meetingsPlace();
        if (place.meeting == meetingID) {
            place.meeting.reset();
            m_contentID.reset();
            m_state.setMeetingsPlace(place);
        }
    }
    m_recoveryJobID.reset();
    m_mode = DetailMode::meeting;
    notify();
    reloadMeetings();
}

void MeetingsSection::openImportedItem(const ImportedItem &item)
{
    const auto scope = m_services.sessionScope ? m_services.sessionScope() : std::nullopt;
    // Items from another session scope are ignored, as are those no longer available, so an old
    // import result cannot open something under a different account.
    if (!scope || item.scope != *scope || !item.currentAvailable)
        return;
    WindowState::QuickOpenTarget target;
    target.id = item.id;
    if (item.kind == QLatin1String("note")) {
        // The notes list is set to the archived or active scope before the note opens, so that the
        // list beside it is one that fits the note.
        m_state.setNotesPlace(NoteScope{item.currentArchived ? NoteScope::Kind::archived : NoteScope::Kind::active, {}});
        target.kind = WindowState::QuickOpenTarget::Kind::note;
    } else if (item.kind == QLatin1String("task") && item.currentListID) {
        // A task can be opened only together with its list. One without a list ID, like an unknown
        // kind, returns below without moving the window.
        target.kind = WindowState::QuickOpenTarget::Kind::task;
        target.listID = *item.currentListID;
    } else {
        return;
    }
    m_state.openQuickOpenItem(target);
}

void MeetingsSection::openImportedDestination(const QString &scope, const WindowState::ImportDestination &destination)
{
    const auto current = m_services.sessionScope ? m_services.sessionScope() : std::nullopt;
    if (!current || scope != *current)
        return;
    if (m_services.activateWindow)
        m_services.activateWindow();
    m_state.openImportDestination(destination);
}

// --- watches of the window state ---------------------------------------------------------------

// Nothing of one account's list stays for the next.
void MeetingsSection::resetForAccount()
{
    // Sends no notification of its own; react reports the reset through its return value.
    m_mode = DetailMode::meeting;
    m_followers.forgetOverview();
    // Another account's series and its change under way are not this one's.
    m_seriesChoices.clear();
    m_seriesLinkPending = false;
    m_contentID.reset();
    m_freshContentMeetingID.reset();
    m_sourceMeeting.reset();
    m_recoveryJobID.reset();
    m_rememberedMeetings.clear();
    m_rememberedUpcoming.clear();
    m_list.resetForAccount();
    m_questionScopeSeries = false;
    m_questionOrigin.reset();
    m_pendingSeriesSource.reset();
    m_questionDestination.reset();
    m_keepRestoredPane = false;
    m_dialogs.clear();
}

bool MeetingsSection::react()
{
    bool reacted = false;
    // The account check comes first, so the selection and collection handlers below work on
    // cleared state and not on the previous account's detour or remembered rows.
    if (m_state.authEpoch() != m_seenEpoch) {
        m_seenEpoch = m_state.authEpoch();
        resetForAccount();
        reacted = true;
    }
    const auto place = m_state.meetingsPlace();
    if (place.meeting != m_seenSelection) {
        // Recorded before the handler runs: selectionChanged can write the place itself, and a
        // nested react must not take the same selection as new.
        m_seenSelection = place.meeting;
        reacted = true;
        selectionChanged(place.meeting);
    }
    // Back or forward to a meeting shows the meeting, not the recording.
    // The sign-in landing or a restored location moves without history and keeps a recording shown.
    if (m_state.steppingHistory() && m_state.displayedAppSection() == AppSection::meetings && place.meeting && m_mode != DetailMode::meeting) {
        m_mode = DetailMode::meeting;
        reacted = true;
    }
    // Read again because selectionChanged may have rewritten the place since the first copy.
    const auto now = m_state.meetingsPlace();
    if (now.collection != m_seenCollection || now.archived != m_seenArchived) {
        const bool collectionMoved = now.collection != m_seenCollection;
        m_seenCollection = now.collection;
        m_seenArchived = now.archived;
        reacted = true;
        // When work is stopped no reload is marked, because starting work runs the restore task,
        // which reloads the list anyway. A move between archived and active within one collection
        // reloads but keeps the question detour.
        if (m_working) {
            if (collectionMoved) {
                clearQuestionSourceReturn();
                setQuestionScopeSeries(false);
            }
            m_reloadPending = true;
        }
    }
    if (m_state.displayedAppSection() != m_seenSection) {
        m_seenSection = m_state.displayedAppSection();
        reacted = true;
        // Coming back to the meetings section brings its list up to date.
        if (m_seenSection == AppSection::meetings && m_working) {
            if (m_seriesStore.restoreCached)
                m_seriesStore.restoreCached();
            m_sectionReloadPending = true;
        }
    }
    return reacted;
}

// Reloads wait until the window has recorded the change, so what they select belongs to its entry.
void MeetingsSection::afterChange()
{
    confirmUpcomingSelection();
    m_followers.follow();
    // A section reload includes the plain one, so the second flag is dropped and the list is read
    // once, not twice. The exchange clears the flag before the reload, so a nested afterChange
    // does not repeat it.
    if (std::exchange(m_sectionReloadPending, false)) {
        m_reloadPending = false;
        QPointer<MeetingsSection> self(this);
        reloadMeetings([self] {
            if (self && self->m_seriesStore.refresh)
                self->m_seriesStore.refresh([] {});
        });
    } else if (std::exchange(m_reloadPending, false)) {
        reloadMeetings();
    }
    evaluateWork();
}

void MeetingsSection::selectionChanged(const std::optional<QString> &selection)
{
    if (selection) {
        auto place = m_state.meetingsPlace();
        // A selected meeting takes the place of a selected upcoming event, whichever path set the
        // meeting.
        if (place.upcoming) {
            place.upcoming.reset();
            m_state.setMeetingsPlace(place);
        }
        if (m_state.displayedAppSection() == AppSection::meetings && m_services.meetingViewed)
            m_services.meetingViewed();
    }
    // Both flags are used up here, whichever of them keeps the pane.
    // Both flags are taken, whichever is set.
    const bool keptBySection = std::exchange(m_keepRestoredPane, false);
    // The state's flag is on the left of the or, because with the order reversed a true
    // keptBySection would skip the call and leave that flag set for a later selection.
    const bool keepPane = m_state.takeKeepRestoredPane() || keptBySection;
    if (!keepPane && !m_state.navigating() && m_state.pane() != MeetingDetailPane::notes)
        m_state.setPane(MeetingDetailPane::notes);

    if (!m_questionOrigin && selection) {
        // This holds the series scope stored for the meeting; a meeting with none stored starts
        // with the scope off.
        const auto archived = m_services.chatSeriesScope ? m_services.chatSeriesScope(*selection) : std::nullopt;
        setQuestionScopeSeries(archived.value_or(false));
    } else if (m_questionOrigin && selection != m_questionDestination) {
        clearQuestionSourceReturn();
    }
}

// --- the section's work while the window shows ----------------------------------------------------

void MeetingsSection::setOnScreen(bool onScreen)
{
    m_onScreen = onScreen;
    evaluateWork();
}

void MeetingsSection::restart(Keyed &task, const QString &key, const std::function<Cancel()> &start)
{
    // evaluateWork runs after each state change, so an unchanged key has to return without
    // disturbing the running task.
    if (task.key == key)
        return;
    task.stop();
    // Set before start, because start may change the state and lead back here; the nested call
    // then finds the key and returns. An empty Cancel still leaves the key set, so work that
    // finishes at once is done once per key.
    task.key = key;
    if (Cancel cancel = start())
        task.cancel = std::move(cancel);
}

void MeetingsSection::evaluateWork()
{
    // The one gate for background work. Going off screen and signing out both end up here, so a
    // caller need only update its own state and call this.
    if (!m_onScreen || !signedIn()) {
        stopWork();
        return;
    }
    const bool starting = !m_working;
    m_working = true;
    QPointer<MeetingsSection> self(this);
    const QString epoch = QString::number(m_state.authEpoch());
    // Receivers and the poll loop are set up only on the step from stopped to working. Doing it on
    // later calls would add duplicate receivers and a second poll run.
    if (starting) {
        const auto receive = [this](const char *name, NotificationCenter::Callback callback) {
            m_receivers.emplace_back(m_center, QString::fromLatin1(name), std::move(callback));
        };
        receive(kOpsDrainedNotification, [self](const Notification &) {
            if (!self)
                return;
            if (self->m_seriesStore.restoreCached)
                self->m_seriesStore.restoreCached();
            if (self->m_seriesStore.refresh)
                self->m_seriesStore.refresh([] {});
        });
        receive(kCalendarsChangedNotification, [self](const Notification &) {
            if (!self)
                return;
            // The calendars behind the choices changed: they are read again, and an answer of
            // the read under way is dropped.
            ++self->m_seriesChoicesGeneration;
            self->m_seriesChoices.clear();
            // Stopping clears the key, so evaluateWork starts the read again even though the list
            // of series IDs is unchanged.
            self->m_choicesTask.stop();
            self->evaluateWork();
            self->notify();
            if (self && self->m_services.restartUpcoming)
                self->m_services.restartUpcoming();
        });
        receive(kArchiveChangedNotification, [self](const Notification &) {
            if (self)
                self->reloadMeetings();
        });
        // A new run number separates this loop from the reads of an earlier one that may still be
        // waiting for an answer.
        ++m_pollRun;
        pollWait();
    }
    const QStringList series = m_services.upcomingSeriesIDs ? m_services.upcomingSeriesIDs() : QStringList();
    restart(m_choicesTask, series.join(QLatin1Char(',')), [this, series] {
        if (!m_services.loadSeriesChoices)
            return Cancel();
        // Only the answer of the latest read for this session is kept.
        const int generation = ++m_seriesChoicesGeneration;
        const int epoch = m_state.authEpoch();
        return m_services.loadSeriesChoices(series, [self = QPointer<MeetingsSection>(this), generation, epoch](std::vector<MeetingSeriesChoice> choices) {
            if (!self || self->m_seriesChoicesGeneration != generation || self->m_state.authEpoch() != epoch)
                return;
            self->m_seriesChoices = std::move(choices);
            self->notify();
        });
    });
    // Keyed by the epoch, so the check runs once per account while work goes on, and again after a
    // sign-in or a stop.
    restart(m_retitleTask, epoch, [this] {
        const int generation = beginRetitleCheck();
        if (!m_services.checkRetitle)
            return Cancel();
        return m_services.checkRetitle([self = QPointer<MeetingsSection>(this), generation](bool supported) {
            if (self)
                self->finishRetitleCheck(generation, supported);
        });
    });
    restart(m_restoreTask, epoch, [this] {
        // The last location is restored first, so that the reload which follows reads the list of
        // the restored collection.
        m_state.restoreLastLocation();
        if (m_services.prepareUpcoming)
            m_services.prepareUpcoming(accountUserID());
        reloadMeetings();
        return Cancel();
    });
    const bool allows = m_services.allowsRefresh && m_services.allowsRefresh();
    // The permission is part of the key: going from "3:true" to "3:false" stops the periodic
    // reload, and the new start returns an empty Cancel.
    restart(m_upcomingTask, epoch + (allows ? QStringLiteral(":true") : QStringLiteral(":false")), [this, allows] {
        return allows && m_services.reloadUpcomingPeriodically ? m_services.reloadUpcomingPeriodically() : Cancel();
    });
}

void MeetingsSection::stopWork()
{
    m_working = false;
    m_receivers.clear();
    for (Keyed *task : {&m_choicesTask, &m_retitleTask, &m_restoreTask, &m_upcomingTask})
        task->stop();
    // Reads already under way cannot be called back. They carry the old number, say 3, find 4 here
    // and return without starting another wait.
    ++m_pollRun;
    m_pollTimer.stop();
}

void MeetingsSection::pollWait()
{
    const bool allows = m_services.allowsRefresh && m_services.allowsRefresh();
    // The delay depends on whether the selected meeting is still being worked on and whether
    // refreshing is allowed, so it is worked out afresh for each round.
    const double seconds = m_poll.beginWait(m_list.selectedMeetingInFlight(), allows, continuousSeconds());
    // The timer takes whole milliseconds, so 2.5 seconds become 2500 and any smaller fraction is
    // cut off.
    m_pollTimer.start(int(seconds * 1000));
}

void MeetingsSection::pollElapsed()
{
    const int run = m_pollRun;
    const bool allows = m_services.allowsRefresh && m_services.allowsRefresh();
    // The timer firing does not by itself mean a read. When none is due, another wait begins, so
    // the loop goes on in other sections too.
    if (!m_poll.readDue(m_state.displayedAppSection() == AppSection::meetings, allows, continuousSeconds())) {
        pollWait();
        return;
    }
    // Kept from before the reload. If the meeting was in flight then and is finished afterwards,
    // its content is still read one more time, which brings in the final result.
    const bool wasInFlight = m_poll.wasInFlight();
    QPointer<MeetingsSection> self(this);
    // The list, the series' open items, then the shown meeting's content while the service works on it.
    const auto afterSeries = [self, run, wasInFlight] {
        if (!self || self->m_pollRun != run)
            return;
        const auto selection = self->m_state.meetingsPlace().meeting;
        if (selection && (wasInFlight || self->m_list.selectedMeetingInFlight()))
            Q_EMIT self->selectedContentDue(*selection);
        // Checked again after the signal, since a listener may have destroyed the section or
        // stopped the work. The next wait starts only here, so two rounds of one run do not
        // overlap.
        if (self && self->m_pollRun == run)
            self->pollWait();
    };
    // Each step starts in the callback of the one before it, and the run number is compared at
    // each step, so stopping work ends the chain at the next answer.
    reloadMeetings([self, run, afterSeries] {
        if (!self || self->m_pollRun != run)
            return;
        if (self->m_seriesStore.refresh)
            self->m_seriesStore.refresh(afterSeries);
        else
            afterSeries();
    });
}

// --- the list's reload ---------------------------------------------------------------------------

// --- selection actions ---------------------------------------------------------------------------

std::vector<MeetingsSection::LocalEvent> MeetingsSection::readLocalSeries(Date from, Date to) const
{
    const auto collection = m_state.meetingsPlace().collection;
    // Only a local series has events to read here; any other collection gives an empty list, as
    // does a missing service.
    if (collection.kind != MeetingsCollection::Kind::localSeries || !m_services.seriesEvents)
        return {};
    return m_services.seriesEvents(from, to, collection.id);
}

// --- series dialogs ------------------------------------------------------------------------------

QString MeetingsSection::seriesDialogTitle(SeriesDialog dialog)
{
    switch (dialog) {
    case SeriesDialog::sourceChanged: return Strings::App::thisSourceChangedAskAgain();
    case SeriesDialog::taskError: return Strings::App::couldntUpdateThisActionItem();
    case SeriesDialog::linkError:
        return Strings::App::couldntChangeTheSeriesCheck();
    }
    // Reached only for a value outside the cases above. The switch has no default, so the compiler
    // can warn when a new dialog is added without a title.
    return {};
}

bool MeetingsSection::seriesDialogShown(SeriesDialog dialog) const
{
    // A dialog that was never shown has no entry and counts as closed. The lookup uses find
    // because operator[] would insert one and is not allowed in a const method.
    const auto it = m_dialogs.find(dialog);
    return it != m_dialogs.end() && it->second;
}

void MeetingsSection::showSeriesDialog(SeriesDialog dialog)
{
    m_dialogs[dialog] = true;
    notify();
}

void MeetingsSection::closeSeriesDialog(SeriesDialog dialog)
{
    m_dialogs[dialog] = false;
    notify();
}

} // namespace ostrel

#include "moc_MeetingsSection.cpp"
