/*
 * Fills the section's service functions with the program's stores, caches and server calls, and
 * links the program's signals to the section. The sources are gathered first, the add helpers turn
 * them into functions, and the section receives these before any signal is connected. Server calls
 * run as coroutines that catch what is thrown and answer through a callback, so no exception
 * leaves them that way. A function whose source is missing stays empty, and many of the others
 * hold a QPointer and do nothing or give a neutral answer once their object is gone. The signal
 * handlers compare the recording state with the values last seen, so that the section hears of
 * changes only.
 */
#include "Ostrel/Meetings/MeetingsSectionWiring.h"

#include "OstrelKit/Calendar/UpcomingMeetingStore.h"

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Window/WindowPolicy.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/Capture/MeetingCompletionCard.h"
#include "Ostrel/Capture/MeetingSessionStatus.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "Ostrel/Design/ListSelection.h"
#include "OstrelKit/Meetings/MeetingChatArchive.h"
#include "OstrelKit/Meetings/MeetingHistoryStore.h"
#include "OstrelKit/Meetings/MeetingsMarkdown.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <map>
#include <memory>

#include <stdexcept>

namespace ostrel::app {

namespace {

// The history store's list as the section reads it.
MeetingsSection::HistorySnapshot historySnapshot(const MeetingHistoryStore *store)
{
    // The empty snapshot has no meetings, no further page and a null error, so a missing store
    // reads as an empty history and not as a failure.
    if (!store)
        return {};
    // The values are matched to the snapshot's fields by position: meetings, hasMore, error.
    return {store->meetings(), store->hasMore(), store->error()};
}

// Runs one of the store's loads and then `done`, also when the store went away meanwhile.
void afterHistory(QPointer<MeetingHistoryStore> store, bool more, std::function<void()> done)
{
    // Everything comes in as a parameter and nothing as a capture: a coroutine's frame keeps its
    // parameters, while the lambda object itself is gone once this statement ends. The other
    // coroutines here follow the same rule.
    [](QPointer<MeetingHistoryStore> history, bool next, std::function<void()> finished) -> QCoro::Task<> {
        // The store is tested before the load starts and not touched after the wait, so its going
        // away in between leaves only the callback to run.
        if (history) {
            QCoro::Task<void> loading = next ? history->loadMore() : history->refresh();
            co_await loading;
        }
        // Called without a test, so the caller must pass a callable function.
        finished();
    }(std::move(store), more, std::move(done));
}

// The section's change of a meeting as the sync queue's fields: texts, flags, whole numbers and
// nulls, key by key.
OpFields opFields(const QVariantMap &fields)
{
    // Begins as an object, so a change without fields is still an object and not a null.
    OpFields out = OpFields::object();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QVariant &v = it.value();
        auto &slot = out[it.key().toStdString()];
        // The stored type decides, not the content: Int 5 and LongLong 5 both become the whole
        // number 5, while a type not listed goes out as text, so a double 1.5 becomes "1.5". A
        // null has to be put in as a nullptr value, because an invalid QVariant falls to the
        // default and is sent as an empty text.
        switch (v.typeId()) {
        case QMetaType::Bool: slot = v.toBool(); break;
        case QMetaType::Int:
        case QMetaType::LongLong: slot = v.toLongLong(); break;
        case QMetaType::Nullptr: slot = nullptr; break;
        default: slot = v.toString().toStdString(); break;
        }
    }
    return out;
}

// Reading and writing must build the key here, or a stored meeting is not found again. User "u1"
// and meeting "m7" give "source-u1-m7"; with no user it is "source--m7", so accounts do not share
// entries.
QString sourceMeetingKey(const std::optional<QString> &userID, const QString &meetingID)
{
    return QStringLiteral("source-") + userID.value_or(QString()) + QLatin1Char('-') + meetingID;
}

MeetingsSection::CaptureSnapshot captureOf(const AppState &state)
{
    MeetingsSection::CaptureSnapshot capture;
    // Recording and processing both count as active. Error, idle and no conversation keep the idle
    // default, and so would a phase added later without a case of its own.
    switch (state.phase().kind) {
    case AppPhase::Case::recording:
    case AppPhase::Case::processing: capture.phase = MeetingsSection::CaptureSnapshot::Phase::active; break;
    case AppPhase::Case::done: capture.phase = MeetingsSection::CaptureSnapshot::Phase::done; break;
    case AppPhase::Case::error:
    case AppPhase::Case::idle:
    case AppPhase::Case::noConversation: break;
    }
    capture.isStarting = state.isStarting();
    capture.busy = state.isCaptureBusy();
    // The job's local id and the service's meeting id are kept apart; with no current job both
    // stay unset.
    if (const auto job = state.currentJob()) {
        capture.currentJobID = job->id;
        capture.currentJobMeetingID = job->serverMeetingID;
    }
    if (state.lastJob())
        capture.lastJobMeetingID = state.lastJob()->serverMeetingID;
    return capture;
}

std::optional<QString> sessionStatusName(const AppState &state)
{
    const auto status = capture::MeetingSessionStatus::make(state, Date::now());
    if (!status)
        return std::nullopt;
    // Indexed by the number of the kind, so 0 gives "starting" and 6 "discarded". The table must
    // follow the order of the kind's enum and grow with it.
    static const char *const names[] = {"starting", "capture", "preparation", "failure", "ready", "noConversation", "discarded"};
    return QString::fromLatin1(names[int(status->kind)]);
}

} // namespace

MeetingsSectionSources MeetingsSectionSources::program(AppState *state, WindowRequests *requests)
{
    MeetingsSectionSources sources;
    // The account is asked at each call and not remembered here, so a sign-in or a change of
    // account shows at the next call.
    sources.signedIn = [] { return AuthClient::shared().isSignedIn(); };
    sources.accountUserID = [] { return AuthClient::shared().accountUserID(); };
    sources.validAccessToken = [](MeetingsSection::Done done) {
        [](MeetingsSection::Done reply) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                // The token itself is dropped; the caller learns only whether a valid one could be
                // had.
                co_await AuthClient::shared().validAccessToken();
            } catch (...) {
                error = std::current_exception();
            }
            // The reply stands outside the try block, so an exception thrown by the callback is
            // not taken for a failed token and the callback is not run a second time.
            reply(error);
        }(std::move(done));
    };
    sources.scope = [] { return OpHub::currentAccountScope(); };
    sources.hub = &OpHub::shared();
    sources.chats = &MeetingChatArchive::shared();
    sources.cache = &ReadCache::shared();
    sources.state = state;
    sources.requests = requests;
    sources.center = &NotificationCenter::defaultCenter();
    sources.recoveryJobs = [](std::optional<QString> excluding) {
        QStringList ids;
        for (const Job &job : capture::JobStore().recoveryJobs(excluding))
            ids << job.id;
        return ids;
    };
    return sources;
}

namespace {

// The meetings' reads: the cached lists and source meetings, one meeting's fetch, a query.
void addMeetingReads(MeetingsSection::Services &s, const MeetingsSectionSources &sources)
{
    ReadCache *cache = sources.cache;
    // The answer of the last fetch of each meeting, written to the cache only once the section
    // keeps it (same account).
    auto fetched = std::make_shared<std::map<QString, QByteArray>>();
    // Without a cache these three functions stay empty, while the fetch and the query below still
    // work.
    if (cache) {
        s.cachedMeetings = [cache](const QString &listID) { return cache->readList<MeetingOut>(ReadCache::Kind::meetings, listID); };
        // The user id is read at each lookup, so accountUserID must be set whenever a cache is.
        s.cachedSourceMeeting = [cache, userID = sources.accountUserID](const QString &meetingID) {
            return cache->read<MeetingOut>(ReadCache::Kind::meetingHistory, sourceMeetingKey(userID(), meetingID));
        };
        s.storeSourceMeeting = [cache, fetched, userID = sources.accountUserID](const MeetingOut &meeting) {
            // Only the id of the given meeting is used; what gets written is the service's own
            // answer. A meeting not fetched through fetchMeeting, or already stored once, has no
            // entry and leaves the cache as it is.
            const auto it = fetched->find(meeting.id);
            if (it == fetched->end())
                return;
            cache->write(it->second, ReadCache::Kind::meetingHistory, sourceMeetingKey(userID(), meeting.id));
            // Each fetched answer is written at most once; storing the same meeting again needs a
            // new fetch.
            fetched->erase(it);
        };
    }
    s.fetchMeeting = [fetched](const QString &meetingID, std::function<void(std::optional<MeetingOut>, std::exception_ptr)> reply) {
        [](QString id, std::shared_ptr<std::map<QString, QByteArray>> answers,
           std::function<void(std::optional<MeetingOut>, std::exception_ptr)> done) -> QCoro::Task<> {
            std::optional<MeetingOut> meeting;
            std::exception_ptr error;
            try {
                const ServerClient client;
                const QByteArray body = co_await client.meetingSummaryData(id);
                const JsonDocument document(body);
                // Decoding comes before the body is kept, so a body that makes it throw never
                // reaches the map and cannot be cached later.
                meeting = MeetingOut::decode(document.root());
                (*answers)[id] = body;
            } catch (...) {
                error = std::current_exception();
            }
            // The body is in the map by now, so the callback may store the meeting right away.
            done(std::move(meeting), error);
        }(meetingID, fetched, std::move(reply));
    };
    s.queryMeetings = [](const MeetingsSection::MeetingsQuery &query,
                         std::function<void(std::vector<MeetingOut>, std::exception_ptr)> reply) {
        [](MeetingsSection::MeetingsQuery q, std::function<void(std::vector<MeetingOut>, std::exception_ptr)> done) -> QCoro::Task<> {
            // Stays empty on failure, so the receiver has to look at the error to tell a failed
            // query from one without matches.
            std::vector<MeetingOut> meetings;
            std::exception_ptr error;
            try {
                const ServerClient client;
                meetings = co_await client.listMeetings(q.query, q.archived, std::nullopt, q.seriesID, std::nullopt);
            } catch (...) {
                error = std::current_exception();
            }
            done(std::move(meetings), error);
        }(query, std::move(reply));
    };
}

void addHistory(MeetingsSection::Services &s, const MeetingsSectionSources &sources)
{
    // The program's history store, or one of these services' own.
    std::shared_ptr<MeetingHistoryStore> ownHistory;
    MeetingHistoryStore *historyStore = sources.state ? sources.state->meetingStores().meetingHistory() : nullptr;
    // A state may be absent or may hold no history store; either way these services make a store
    // of their own.
    if (!historyStore) {
        ownHistory = std::make_shared<MeetingHistoryStore>(MeetingHistoryStore::Environment::production());
        historyStore = ownHistory.get();
    }
    // The pointer only watches the store. A store made here is kept alive by the shared pointer
    // that each of the functions below captures, even where its body does not use it; for the
    // program's store that shared pointer is null.
    const QPointer<MeetingHistoryStore> history(historyStore);
    s.showHistory = [history, ownHistory](std::optional<QString> owner, std::optional<QString> series, std::optional<QString> occurrence) {
        if (history)
            history->show(owner, series, occurrence);
    };
    s.refreshHistory = [history, ownHistory](std::function<void()> done) { afterHistory(history, false, std::move(done)); };
    s.loadMoreHistory = [history, ownHistory](std::function<void()> done) { afterHistory(history, true, std::move(done)); };
    s.history = [history, ownHistory] { return historySnapshot(history.data()); };
    // Looks only through the meetings the store has loaded, so one on an older page not yet read
    // counts as not complete, as does one with another status.
    s.meetingComplete = [history, ownHistory](const QString &meetingID) {
        if (!history)
            return false;
        const auto &meetings = history->meetings();
        return std::any_of(meetings.begin(), meetings.end(), [&](const MeetingOut &m) {
            return m.id == meetingID && m.status.rawValue() == QLatin1String("complete");
        });
    };
}

void addSeriesAndTitleChecks(MeetingsSection::Services &s)
{
    // The series a meeting can be linked to; a failed read or one that will not decode keeps the
    // last choices.
    s.loadSeriesChoices = [](const QStringList &, std::function<void(std::vector<MeetingSeriesChoice>)> answer) -> MeetingsSection::Cancel {
        // Stopping does not end the request; it sets this flag, and the answer is dropped when it
        // arrives. A plain bool shared by both sides is enough because the section and its
        // callbacks keep to the main thread.
        auto cancelled = std::make_shared<bool>(false);
        [](std::function<void(std::vector<MeetingSeriesChoice>)> reply, std::shared_ptr<bool> stop) -> QCoro::Task<> {
            // Empty means the read failed, while a list with no entries is a real answer and is
            // passed on, so the choices can also become none.
            std::optional<std::vector<MeetingSeriesChoice>> choices;
            try {
                // The temporary client lives to the end of the full expression and so through the
                // wait.
                const QByteArray data = co_await ServerClient().meetingSeriesChoicesData();
                choices = MeetingSeriesChoice::meetingChoices(data);
            } catch (...) {
                qCWarning(Log::app()).noquote() << "couldn't read the meeting series";
            }
            // The flag is read after the wait, since the stop can come while the request is under
            // way.
            if (choices && !*stop)
                reply(std::move(*choices));
        }(std::move(answer), cancelled);
        return [cancelled] { *cancelled = true; };
    };
    s.linkMeetingSeries = [](const QString &meetingID, std::optional<QString> seriesID, std::int64_t baseVersion,
                             std::function<void(std::optional<MeetingOut>, std::exception_ptr)> reply) {
        [](QString id, std::optional<QString> series, std::int64_t version,
           std::function<void(std::optional<MeetingOut>, std::exception_ptr)> done) -> QCoro::Task<> {
            std::optional<MeetingOut> meeting;
            std::exception_ptr error;
            try {
                meeting = co_await ServerClient().linkMeetingSeries(id, series, version);
            } catch (...) {
                error = std::current_exception();
            }
            // Called on success and on failure alike, so the section can end its pending state in
            // either case.
            done(std::move(meeting), error);
        }(meetingID, std::move(seriesID), baseVersion, std::move(reply));
    };

    // Whether the service takes new meeting titles; a failed ask reads as no.
    s.checkRetitle = [](std::function<void(bool)> answer) -> MeetingsSection::Cancel {
        auto cancelled = std::make_shared<bool>(false);
        [](std::function<void(bool)> reply, std::shared_ptr<bool> stop) -> QCoro::Task<> {
            bool supported = false;
            try {
                supported = co_await ServerClient().supportsMeetingRetitle();
            } catch (...) {
                // Unknown is no: the title stays as the service has it, asked again next session.
                supported = false;
            }
            // A failed ask is answered too, with false, unlike the series choices, which stay
            // silent; only a stopped ask gets no answer.
            if (!*stop)
                reply(supported);
        }(std::move(answer), cancelled);
        return [cancelled] { *cancelled = true; };
    };
}

void addMeetingChanges(MeetingsSection::Services &s, const MeetingsSectionSources &sources)
{
    // One change at a time through the sync queue: sent now, or kept in the outbox while offline.
    OpHub *hub = sources.hub;
    if (hub) {
        s.sendMeetingChange = [hub](const QString &meetingID, const QVariantMap &fields, MeetingsSection::Done done) {
            // The fields are converted before the coroutine starts, so the caller's map is not
            // needed after this call.
            [](OpHub *ops, QString id, OpFields change, MeetingsSection::Done reply) -> QCoro::Task<> {
                std::exception_ptr error;
                try {
                    co_await ops->noteChanges().changeMeeting(id, std::move(change));
                } catch (...) {
                    error = std::current_exception();
                }
                reply(error);
            }(hub, meetingID, opFields(fields), std::move(done));
        };
    }
}

void addChatChoices(MeetingsSection::Services &s, const MeetingsSectionSources &sources)
{
    // The meeting chat's own choices, kept in the chat archive.
    if (MeetingChatArchive *chats = sources.chats) {
        s.chatSeriesScope = [chats](const QString &meetingID) { return chats->meeting(meetingID).seriesScope; };
        s.setChatSeriesScope = [chats](const QString &meetingID, bool seriesScope) {
            auto entry = chats->meeting(meetingID);
            // Setting the choice the record already has writes nothing to the archive.
            if (entry.seriesScope == seriesScope)
                return;
            entry.seriesScope = seriesScope;
            // The whole record is written back, so the threads and the other fields read above are
            // kept with the new choice.
            chats->setMeeting(meetingID, std::move(entry));
        };
        s.chatHoldsSourceReturn = [chats](const QString &meetingID) { return chats->meeting(meetingID).sourceReturn.has_value(); };
        s.clearChatSourceReturn = [chats](const QString &meetingID) {
            auto entry = chats->meeting(meetingID);
            // With no return held there is nothing to clear, and the archive is left alone.
            if (!entry.sourceReturn)
                return;
            // A new record without the return rather than a reset one moved on: GCC's optimiser
            // took the moved, reset optional for an uninitialised one.
            MeetingChatArchive::Meeting cleared;
            // Each field except the return is carried over by hand; one added to the record later
            // is lost here unless it is copied as well.
            cleared.seriesScope = entry.seriesScope;
            cleared.active = entry.active;
            cleared.threads = std::move(entry.threads);
            chats->setMeeting(meetingID, std::move(cleared));
        };
    }
}

void addMarkdown(MeetingsSection::Services &s, ReadCache *cache)
{
    // One meeting's section of the Markdown document: the cached content, else the service's,
    // with edits not yet saved laid over it. An exported one also carries the date, the
    // attendees, the action items and the transcript.
    const auto markdownOf = [cache](bool whole) {
        return [cache, whole](const MeetingOut &meeting, std::function<void(QString, std::exception_ptr)> reply) {
            // The meeting is copied into the coroutine, because the caller's reference may be gone
            // before the content arrives.
            [](ReadCache *readCache, MeetingOut meeting, bool whole, std::function<void(QString, std::exception_ptr)> done) -> QCoro::Task<> {
                const QString id = meeting.id;
                std::optional<MeetingContent> content;
                std::exception_ptr error;
                if (readCache)
                    content = readCache->read<MeetingContent>(ReadCache::Kind::meetingContent, id);
                // Cached content is taken as it is, without a look at its age; the service is
                // asked only when there is none.
                if (!content) {
                    try {
                        content = co_await ServerClient().fetchContent(id);
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                // Both ways of having no content end here, and the receiver gets an empty text
                // with an error that is never null.
                if (error || !content) {
                    done(QString(), error ? error : std::make_exception_ptr(std::runtime_error("no content")));
                    co_return;
                }
                // Pending edits are read after the wait, so what was typed while the content
                // loaded is included.
                const SaveHub &saves = SaveHub::shared();
                // The fallback applies only when no edit is pending. Notes the person has just
                // emptied are a pending empty text and win over the stored ones.
                const QString notes = saves.pendingContent(SaveHub::Kind::meetingNotes, id).value_or(content->notes);
                const QString personal = saves.pendingContent(SaveHub::Kind::meetingPersonalNotes, id).value_or(content->personalNotes);
                if (!whole) {
                    done(MeetingsMarkdown::section(content->title, notes, personal), nullptr);
                    co_return;
                }
                MeetingsMarkdown::Meeting exported;
                // A title of blanks, such as "  ", gives way to the one from the list. The
                // trimming serves the test only, so " Plan " is exported with its spaces.
                exported.title = content->title.trimmed().isEmpty() ? meeting.title : content->title;
                // The distant past stands for a meeting without a start, which is exported with no
                // date.
                if (meeting.startedAt != Date::distantPast())
                    exported.startedAt = meeting.startedAt;
                exported.attendees = content->attendees.empty() ? meeting.attendees : content->attendees;
                exported.notes = notes;
                exported.personalNotes = personal;
                // The action items come from the sync hub, not from the loaded content, each with
                // its title and whether it is done.
                for (const TaskOut &task : OpHub::shared().taskChanges().meetingTasks(id))
                    exported.actionItems.push_back({task.title, task.done});
                exported.transcript = content->transcript.value_or(QString());
                done(MeetingsMarkdown::exportSection(exported), nullptr);
            }(cache, meeting, whole, std::move(reply));
        };
    };
    // The same coroutine serves both forms: false gives the short section for copying, true the
    // full export.
    s.meetingMarkdown = markdownOf(false);
    s.meetingExport = markdownOf(true);
    s.deliverMarkdown = [](const QString &markdown, bool toFile, const QString &fileName) {
        // The file name matters only for saving; copying ignores it.
        if (toFile) {
            MarkdownExport::saveMarkdownFile(markdown, fileName, QApplication::activeWindow());
            return;
        }
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(markdown);
    };
}

// The upcoming meetings' store as the section reads and steers it.
void addUpcoming(MeetingsSection::Services &s, QPointer<AppState> alive, UpcomingMeetingStore *store)
{
    // The store belongs to the program and may go first. From then on the questions below answer
    // false or an empty list, and the requests do nothing.
    QPointer<UpcomingMeetingStore> upcoming(store);
    s.prepareUpcoming = [upcoming](std::optional<QString> owner) {
        if (upcoming)
            upcoming->setOwner(std::move(owner));
    };
    s.upcomingEventKnown = [upcoming](const QString &eventID) { return upcoming && upcoming->event(eventID).has_value(); };
    s.refreshUpcomingSelection = [upcoming](const QString &eventID) {
        if (upcoming)
            upcoming->refreshSelection(eventID);
    };
    s.retainUpcomingEvent = [upcoming](const UpcomingEvent &event) { return upcoming && upcoming->retainSelection(event); };
    // Only an id is given here, so the event must be in the store; an unknown id answers false. A
    // known event takes the same path as retainUpcomingEvent, and the store may still decline it.
    s.selectUpcomingEvent = [upcoming](const QString &eventID) {
        if (!upcoming)
            return false;
        const std::optional<UpcomingEvent> event = upcoming->event(eventID);
        return event && upcoming->retainSelection(*event);
    };
    // Availability markers stay out of the list.
    s.visibleUpcoming = [upcoming] {
        QStringList ids;
        if (upcoming)
            for (const UpcomingEvent &event : upcoming->events())
                if (!event.isAvailabilityMarker())
                    ids << event.id();
        return ids;
    };
    // QUuid writes "{0a1b...}" in lower case with braces, and this gives "0A1B...". Whoever
    // compares these ids as text needs the same form.
    s.upcomingSeriesIDs = [upcoming] {
        QStringList ids;
        if (upcoming)
            for (const CalendarBrowsePage::Series &series : upcoming->series())
                ids << series.id.toString(QUuid::WithoutBraces).toUpper();
        return ids;
    };
    // At once, then every minute while the window shows.
    s.reloadUpcomingPeriodically = [alive]() -> MeetingsSection::Cancel {
        // The timer has no parent. The returned function is what ends it, so the caller must keep
        // that function and run it.
        auto *timer = new QTimer;
        timer->setInterval(60 * 1000);
        const auto reload = [alive] {
            if (alive)
                alive->meetingStores().reloadUpcomingMeetings();
        };
        QObject::connect(timer, &QTimer::timeout, timer, reload);
        timer->start();
        // The first reload waits for the event loop, so the caller has the stop function before it
        // runs. The timer is also the context, so stopping before then cancels this reload too.
        QTimer::singleShot(0, timer, reload);
        // Watched through a QPointer, so running the stop function twice deletes the timer once.
        QPointer<QTimer> running(timer);
        return [running] { delete running.data(); };
    };
    s.restartUpcoming = [alive, upcoming] {
        // Both are needed before anything happens: the store is not invalidated unless a reload
        // can follow.
        if (!alive || !upcoming)
            return;
        upcoming->invalidate();
        alive->meetingStores().reloadUpcomingMeetings();
    };
}

// The window's own services: refresh policy, telemetry, the capture and the reveal requests.
void addWindowServices(MeetingsSection::Services &s, const MeetingsSectionSources &sources)
{
    s.allowsRefresh = [] { return ForegroundReadActivity::shared().allowsRefresh(); };
    s.meetingViewed = [] { ProductTelemetry::track(ProductEvent::meetingViewed); };
    s.activateWindow = [] { WindowPolicy::bringMainWindowForward(); };
    // Without a state the functions in this block stay empty, including the one that clears the
    // reveal request.
    if (AppState *state = sources.state) {
        QPointer<AppState> alive(state);
        // Once the state is gone the capture reads as idle, with no jobs.
        s.capture = [alive] { return alive ? captureOf(*alive) : MeetingsSection::CaptureSnapshot{}; };
        s.dismissMeetingStatus = [alive] {
            if (alive)
                alive->dismissMeetingStatus();
        };
        s.reloadUpcoming = [alive] {
            if (alive)
                alive->meetingStores().reloadUpcomingMeetings();
        };
        s.clearRevealMeetingID = [requests = QPointer<WindowRequests>(sources.requests)] {
            if (requests)
                requests->setRevealMeetingID(std::nullopt);
        };
        if (UpcomingMeetingStore *store = state->meetingStores().upcomingMeetings())
            addUpcoming(s, alive, store);
    }
}

} // namespace

MeetingsSection::Services meetingsSectionServices(MeetingsSectionSources sources)
{
    // The helpers copy what they need out of the sources, so the sources may go when this returns.
    // The objects they point to are not owned and must outlive the services, except where a
    // QPointer watches them.
    MeetingsSection::Services s;
    s.signedIn = sources.signedIn;
    s.accountUserID = sources.accountUserID;
    s.validAccessToken = sources.validAccessToken;
    s.sessionScope = sources.scope;
    s.recoveryJobs = sources.recoveryJobs;

    addMeetingReads(s, sources);
    addHistory(s, sources);
    addSeriesAndTitleChecks(s);
    addMeetingChanges(s, sources);
    addChatChoices(s, sources);
    addMarkdown(s, sources.cache);
    addWindowServices(s, sources);
    return s;
}

void connectMeetingsSection(MeetingsSection &section, const QWidget &view, AppState &state, WindowRequests &requests,
                            MeetingsSectionSources sources)
{
    // Read before the sources are moved away below. The state and the requests given to this
    // function replace the ones the sources held.
    NotificationCenter *center = sources.center ? sources.center : &NotificationCenter::defaultCenter();
    sources.state = &state;
    sources.requests = &requests;
    section.setServices(meetingsSectionServices(std::move(sources)));

    // A meeting the program asks to show; one asked for before the window existed is served once
    // it does. The section clears the request.
    const auto serveReveal = [&requests, section = QPointer<MeetingsSection>(&section)] {
        // Clearing the request can bring the change signal back here; with no id left nothing is
        // shown, so the two do not go round in circles.
        if (section && requests.revealMeetingID())
            section->revealMeeting(*requests.revealMeetingID());
    };
    // Deferred to the event loop, so the caller can finish setting up first. The section is the
    // context, so nothing runs if it is gone by then.
    QTimer::singleShot(0, &section, serveReveal);
    // What the reactions last saw; none of them fires for the value found at the start.
    struct Seen {
        bool busy;
        AppPhase phase;
        std::optional<QString> status;
    };
    auto seen = std::make_shared<Seen>(Seen{state.isCaptureBusy(), state.phase(), sessionStatusName(state)});
    QObject::connect(&requests, &WindowRequests::revealMeetingIDChanged, &section, serveReveal);
    // A start begun while the window was hidden and ended on screen still counts as a change.
    QObject::connect(&state, &AppState::isStartingChanged, &section, [&state, &view, &section] {
        section.captureStartingChanged(state.isStarting(), view.isVisible());
    });
    // The section follows the recording's life by what it shows, compared with what it saw.
    QObject::connect(&state, &AppState::stateChanged, &section, [&state, &view, &section, seen] {
        // The new value is stored before the section is told, so a further state signal raised by
        // that call is not counted as the same change again. Only the turn from free to busy shows
        // the recording. If one signal brings both that turn and a new phase, the recording view
        // comes first and the list is reloaded after it.
        const bool wasBusy = std::exchange(seen->busy, state.isCaptureBusy());
        if (!wasBusy && seen->busy)
            section.showRecording();
        const AppPhase phase = std::exchange(seen->phase, state.phase());
        if (!(phase == seen->phase))
            section.reloadAfterPhaseChange();
        std::optional<QString> status = sessionStatusName(state);
        if (status != seen->status) {
            // Remembered even while the window is hidden, so a status that changed out of sight is
            // not reported later when the window shows again.
            seen->status = status;
            if (view.isVisible())
                section.sessionStatusChanged(status);
        }
    });
    // Unlike the values above, the starting flag is handed over at once, so a start already under
    // way is known and its end counts as a change.
    section.captureStartingChanged(state.isStarting());
    QObject::connect(&state, &AppState::meetingDiscarded, &section, [center](const std::optional<QString> &meetingID) {
        QVariantMap info;
        // A discarded meeting without a service id is still announced, only without the key, so
        // observers must allow for its absence.
        if (meetingID)
            info.insert(QStringLiteral("meetingID"), *meetingID);
        center->post(capture::meetingDiscardedNotification, nullptr, info);
    });
    if (UpcomingMeetingStore *upcoming = state.meetingStores().upcomingMeetings())
        QObject::connect(upcoming, &UpcomingMeetingStore::changed, &section, [&section] { section.upcomingEventsChanged(); });
    QObject::connect(&ForegroundReadActivity::shared(), &ForegroundReadActivity::allowsRefreshChanged, &section,
                     [&section] { section.workKeysChanged(); });
}

void followOpenMeetingNotes(capture::MeetingCompletionObservers &observers, MeetingsSection &section, WindowState &window)
{
    const QPointer<capture::MeetingCompletionObservers> target(&observers);
    // With no fresh completed meeting open the id is set to none, which also takes back the one
    // set before. The section is held by reference and must live as long as the window can signal
    // to these observers.
    const auto follow = [target, &section] {
        if (target)
            target->setOpenNotesID(section.freshCompletedMeetingID());
    };
    // The section's content and the window's section and pane decide it.
    QObject::connect(&section, &MeetingsSection::changed, &observers, follow);
    QObject::connect(&window, &WindowState::changed, &observers, follow);
    // The connections report later changes only, so the present value is set here once.
    follow();
}

} // namespace ostrel::app
