/*
 * Fills the tables of functions through which the meetings page reaches the caches, the save
 * queues, the service and the running capture. The tables nest: the page's services hold the
 * detail column's and the capture document's, and the page's factory adds the calendar switch and
 * the unread notes before it hands them over. Where a caller cannot await, a function starts a
 * coroutine and answers through a reply callback, with failures turned into an exception_ptr. The
 * app's long-lived objects are held through QPointer, so a function called after they are gone
 * does nothing or gives an empty answer.
 */
#include "Ostrel/Meetings/MeetingsPageWiring.h"

#include "Ostrel/Capture/MeetingCompletionCenter.h"

#include "Ostrel/Design/Dialogs.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Window/SectionPages.h"
#include "Ostrel/Window/WindowPolicy.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/Capture/MeetingSessionStatus.h"
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Meetings/SerialTextSaves.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/MeetingChatRequest.h"
#include "OstrelKit/Models/MeetingSourceResolution.h"
#include "OstrelKit/Models/SeriesSource.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Saves/PreparationStore.h"
#include "OstrelKit/Meetings/MeetingActionItemList.h"
#include "OstrelKit/Meetings/RecordedEventMeeting.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"
#include "OstrelKit/Support/FeatureFlags.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QCoro/QCoroTask>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ostrel::app {

namespace {

using DetailReply = MeetingDetailModel::Reply;

// The arguments are taken by value because the coroutine can go on after the caller's own strings
// are gone. The flag picks between the two service calls; the body and the base version go through
// unchanged.
QCoro::Task<std::optional<QString>> writeNotes(QString id, bool personal, QString body, std::optional<QString> base)
{
    // Kept as a local, so it lives in the coroutine's frame until the awaited call has finished.
    const ServerClient client;
    if (personal)
        co_return co_await client.updatePersonalNotes(id, body, base);
    co_return co_await client.updateNotes(id, body, base);
}

// The list new action items go to: the one the service keeps for meetings' items.
QCoro::Task<std::int64_t> actionItemList()
{
    // The resolver gets two sources: the lists already in the cache and a read from the service. A
    // cache without an entry is handed over as an empty vector, so to the resolver it looks the
    // same as an account with no lists.
    co_return co_await MeetingActionItemList::resolve(
        [] {
            return ReadCache::shared().readList<TaskListOut>(ReadCache::Kind::taskLists, QStringLiteral("all")).value_or(std::vector<TaskListOut>{});
        },
        []() -> QCoro::Task<std::vector<TaskListOut>> { co_return co_await ServerClient().listTaskLists(); });
}

} // namespace

// The functions capture nothing from the caller, so the table can be copied freely and may outlive
// the place that built it.
MeetingDetailModel::Services meetingDetailServices()
{
    MeetingDetailModel::Services s;
    s.cachedContent = [](const QString &id) { return ReadCache::shared().read<MeetingContent>(ReadCache::Kind::meetingContent, id); };
    s.pendingText = [](server::SaveKind kind, const QString &id) { return SaveHub::shared().pendingContent(kind, id); };
    s.waitForSave = [](const QString &id, std::function<void()> done) {
        // The id and the callback are passed as parameters, not captured. Parameters are copied
        // into the coroutine's frame, while captures would sit in this temporary lambda, which is
        // destroyed as soon as the coroutine first suspends. The other coroutines started this way
        // below depend on the same pattern.
        [](QString meetingID, std::function<void()> finished) -> QCoro::Task<> {
            co_await SaveHub::shared().waitForSave(SaveHub::Kind::meetingNotes, meetingID, 2000);
            finished();
        }(id, std::move(done));
    };
    s.fetchContent = [](const QString &id, std::function<void(std::optional<MeetingContent>, std::exception_ptr)> reply) {
        // The reply gets either the content and a null error, or no content and the exception that
        // stopped the read.
        [](QString meetingID, std::function<void(std::optional<MeetingContent>, std::exception_ptr)> done) -> QCoro::Task<> {
            std::optional<MeetingContent> content;
            std::exception_ptr error;
            try {
                content = co_await ServerClient().fetchContent(meetingID);
            } catch (...) {
                error = std::current_exception();
            }
            // Noted before the content is moved into the reply, so the check below does not rest
            // on a moved-from value.
            const bool read = content.has_value();
            // The answer goes out before the task lists are looked at, so the page does not wait
            // for that second read and its failure cannot turn a good answer into an error.
            done(std::move(content), error);
            // An action item added later, offline, goes to a list the cache must already know.
            if (read && !ReadCache::shared().data(ReadCache::Kind::taskLists, QStringLiteral("all"))) {
                try {
                    // The returned lists are dropped; the read is made for what it leaves in the
                    // cache.
                    co_await ServerClient().listTaskLists();
                } catch (...) {
                    // best effort: tried again after the next content read while the cache has no lists
                }
            }
        }(id, std::move(reply));
    };
    s.setBaseVersion = [](const std::optional<QString> &version, server::SaveKind kind, const QString &id) {
        SaveHub::shared().setBaseVersion(version, kind, id);
    };
    s.cachedTasks = [](const QString &meetingID) { return OpHub::shared().taskChanges().meetingTasks(meetingID); };
    // An empty optional means the read failed, while an empty vector means the meeting has no
    // tasks. Callers must keep the two apart, or a lost connection would look like a meeting
    // without action items.
    s.fetchTasks = [](const QString &meetingID, std::function<void(std::optional<std::vector<TaskOut>>)> reply) {
        [](QString id, std::function<void(std::optional<std::vector<TaskOut>>)> done) -> QCoro::Task<> {
            std::optional<std::vector<TaskOut>> tasks;
            try {
                // Cached under the meeting with the queue's changes laid over it.
                tasks = co_await ServerClient().listTasks(std::nullopt, id, std::nullopt, std::nullopt, false);
            } catch (...) {
                // `tasks` stays empty: the reply tells the page the read failed
            }
            done(std::move(tasks));
        }(meetingID, std::move(reply));
    };
    s.saveDocument = [](server::SaveKind kind, const QString &id, const QString &text) {
        // Any kind other than the personal notes is written as the meeting's notes.
        const bool personal = kind == server::SaveKind::meetingPersonalNotes;
        // The writer captures the id and the choice of notes but not the text: it writes the body
        // and base version the hub passes when it calls, which need not be the text given here.
        return SaveHub::shared().save(text, kind, id, std::nullopt, [id, personal](QString body, std::optional<QString> base) {
            return writeNotes(id, personal, std::move(body), std::move(base));
        });
    };
    // One transcript save at a time per meeting: a correction and a new speaker name made in quick
    // succession must reach the service in the order they were made.
    static SerialTextSaves transcriptSaves([](const QString &id, const QString &markdown, SerialTextSaves::Reply reply) {
        // Carries out one save and reports on both paths, with a null error for success. An
        // exception that escaped here would leave the reply uncalled.
        [](QString meetingID, QString text, SerialTextSaves::Reply done) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                co_await ServerClient().updateTranscript(meetingID, text);
                // The cached copy is changed only after the service has taken the text. If the
                // update throws, this step is skipped and the cache keeps the transcript it had.
                ReadCache::shared().updateJSON(ReadCache::Kind::meetingContent, meetingID, [&](nlohmann::ordered_json &json) {
                    // A cached value that is not a JSON object has no place for the field, so it
                    // is left as it is.
                    if (!json.is_object())
                        return false;
                    json["transcript"] = text.toStdString();
                    return true;
                });
            } catch (...) {
                error = std::current_exception();
            }
            done(error);
        }(id, markdown, std::move(reply));
    });
    // The queue is a function-local static, so it needs no capture and is shared by every table
    // built here. Two pages saving the same meeting's transcript therefore go through the same
    // queue.
    s.saveTranscript = [](const QString &id, const QString &markdown, DetailReply reply) {
        transcriptSaves.save(id, markdown, std::move(reply));
    };
    // Sends the one field that changed, so other edits to the task are not overwritten with the
    // values the page happens to hold. The updated task is not passed on; the page learns just
    // whether the change failed.
    s.setTaskDone = [](const TaskOut &task, bool done, DetailReply reply) {
        [](QString id, bool value, DetailReply finished) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                OpFields fields = OpFields::object();
                fields["done"] = value;
                co_await OpHub::shared().taskChanges().patchTask(id, std::move(fields));
            } catch (...) {
                error = std::current_exception();
            }
            finished(error);
        }(task.id, done, std::move(reply));
    };
    // Adds an action item to the given list, or to the one kept for meetings when no list is
    // given. A failure to find that list reaches the reply like any other error, and then no task
    // is created.
    s.addTask = [](const QString &meetingID, const QString &title, std::optional<Date> due, std::int64_t priority,
                   std::optional<QString> insertAfter, std::optional<std::int64_t> listID, DetailReply reply) {
        [](QString meeting, QString name, std::optional<Date> dueAt, std::int64_t level, std::optional<QString> after,
           std::optional<std::int64_t> list, DetailReply finished) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                std::int64_t listID = 0;
                // A list given by the caller wins and spares the lookup, which may have to ask the
                // service.
                if (list)
                    listID = *list;
                else
                    listID = co_await actionItemList();
                // The meeting's title comes from the cache so that adding an item needs no content
                // read; a meeting that is not cached gives an empty title.
                const auto content = ReadCache::shared().read<MeetingContent>(ReadCache::Kind::meetingContent, meeting);
                // Called without an await, so a reply without an error says the change was handed
                // over, not that the service has answered. The id is new on each call: adding the
                // same title twice sends two different ids.
                OpHub::shared().taskChanges().createMeetingTask(name, listID, meeting, content ? content->title : QString(), dueAt, level, after,
                                                  Uuid::random().lowercaseString());
            } catch (...) {
                error = std::current_exception();
            }
            finished(error);
        }(meetingID, title, due, priority, std::move(insertAfter), listID, std::move(reply));
    };
    s.deleteTask = [](const TaskOut &task, DetailReply reply) {
        [](QString id, DetailReply finished) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                co_await OpHub::shared().taskChanges().deleteTask(id);
            } catch (...) {
                error = std::current_exception();
            }
            finished(error);
        }(task.id, std::move(reply));
    };
    // Unlike the done switch above, the reply carries the updated task, so the page can show what
    // came back. On failure the task is empty and the error is set.
    s.patchTask = [](const TaskOut &task, const OpFields &fields, std::function<void(std::optional<TaskOut>, std::exception_ptr)> reply) {
        [](QString id, OpFields body, std::function<void(std::optional<TaskOut>, std::exception_ptr)> finished) -> QCoro::Task<> {
            std::optional<TaskOut> answer;
            std::exception_ptr error;
            try {
                answer = co_await OpHub::shared().taskChanges().patchTask(id, std::move(body));
            } catch (...) {
                error = std::current_exception();
            }
            finished(std::move(answer), error);
        }(task.id, fields, std::move(reply));
    };
    s.reorderTasks = [](const QStringList &taskIDs, DetailReply reply) {
        [](QStringList ids, DetailReply finished) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                co_await OpHub::shared().taskChanges().reorderTasks(ids, false);
            } catch (...) {
                error = std::current_exception();
            }
            finished(error);
        }(taskIDs, std::move(reply));
    };
    // Goes straight to the service, where the task changes above go through OpHub.
    s.retryStage = [](const QString &meetingID, const QString &stage, DetailReply reply) {
        [](QString id, QString name, DetailReply finished) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                co_await ServerClient().retryStage(id, name);
            } catch (...) {
                error = std::current_exception();
            }
            finished(error);
        }(meetingID, stage, std::move(reply));
    };
    return s;
}

// Both pointers may be null. They are held weakly and tested at each call, so the capture document
// needs no knowledge of when the app state goes away.
MeetingCaptureDocument::Services meetingCaptureServices(AppState *state, WindowRequests *requests)
{
    MeetingCaptureDocument::Services s;
    QPointer<AppState> alive(state);
    s.currentJob = [alive]() -> std::optional<Job> { return alive ? alive->currentJob() : std::nullopt; };
    // Looks for the stored record first and falls back to the current job when no id is given, no
    // record is found or the record will not load. The answer can thus be a job with another id
    // than the one asked for.
    s.job = [alive](const std::optional<QString> &jobID) -> std::optional<Job> {
        if (jobID) {
            try {
                if (auto job = capture::JobStore().load(*jobID))
                    return job;
            } catch (const std::exception &) {
                // an unreadable job record falls back to the current job below
            }
        }
        return alive ? alive->currentJob() : std::nullopt;
    };
    // Made anew at each call from the live state and the clock; nothing is kept between calls.
    s.status = [alive]() -> std::optional<capture::MeetingSessionStatus> {
        if (!alive)
            return std::nullopt;
        return capture::MeetingSessionStatus::make(*alive, Date::now());
    };
    s.session = [alive](const std::optional<QString> &serverMeetingID) {
        MeetingCaptureStatusInput in;
        // A default-made input stands for no session, so callers need no separate case for a
        // missing app state.
        if (!alive)
            return in;
        in.isPaused = alive->isPaused();
        in.phaseRecording = alive->phase().kind == AppPhase::Case::recording;
        in.autoStopArmed = alive->autoStopArmed();
        // The live transcript is this capture's when both name the same service meeting (or neither does).
        if (const auto live = std::dynamic_pointer_cast<transcript::LiveTranscriptState>(alive->liveTranscriptState());
            live && live->meetingID() == serverMeetingID)
            in.liveTranscript = live->status();
        return in;
    };
    // The page asks on every refresh, several times a second while a transcript comes in; the
    // file is read again only once the cache says a meeting's content may have changed.
    struct TranscriptMemo {
        QString meetingID;
        // The cache's revision at the time of the read. A different one now means the remembered
        // text may be out of date.
        ReadCache::Revision revision;
        // Empty together with the flag below set means the cache was read and had no transcript.
        // That answer is remembered too, so a meeting without one does not cause a read at every
        // refresh.
        std::optional<QString> transcript;
        // False until the first read, so that a fresh memo is never taken for an answer, whatever
        // its id and revision happen to equal.
        bool held = false;
    };
    // The memo sits behind a shared pointer, so copies of this function use the same one and a
    // lambda that is not mutable can still write to it. It holds a single meeting: asking for A,
    // then B, then A again reads three times, while A three times in a row reads once if the
    // revision stays the same.
    s.cachedTranscript = [memo = std::make_shared<TranscriptMemo>()](const QString &meetingID) -> std::optional<QString> {
        ReadCache &cache = ReadCache::shared();
        // Taken before the content is read. Should the cache change in between, the memo carries
        // the older revision and the next call reads again; taken afterwards, old text could be
        // filed under the new revision and stay.
        const ReadCache::Revision revision = cache.revision(ReadCache::Kind::meetingContent);
        if (memo->held && memo->meetingID == meetingID && memo->revision == revision)
            return memo->transcript;
        std::optional<QString> transcript;
        if (const auto content = cache.read<MeetingContent>(ReadCache::Kind::meetingContent, meetingID))
            transcript = content->transcript;
        *memo = TranscriptMemo{meetingID, revision, transcript, true};
        return transcript;
    };
    // The returned pointer owns nothing: the shared pointer held here ends with the call. Use it
    // at once and ask again later instead of storing it. Null means there is no live transcript
    // for this meeting.
    s.liveTranscript = [alive](const std::optional<QString> &serverMeetingID) -> transcript::LiveTranscriptState * {
        if (!alive)
            return nullptr;
        const auto live = std::dynamic_pointer_cast<transcript::LiveTranscriptState>(alive->liveTranscriptState());
        return live && live->meetingID() == serverMeetingID ? live.get() : nullptr;
    };
    s.sessionActions.pause = [alive] {
        if (alive)
            alive->pauseCapture();
    };
    s.sessionActions.resume = [alive] {
        if (alive)
            alive->resumeCapture();
    };
    s.sessionActions.stop = [alive] {
        if (alive)
            alive->stopCapture(false);
    };
    // Clears the consent gate, the starting request and the starting flag, in that order.
    s.sessionActions.cancelStart = [alive] {
        if (alive)
            alive->cancelPendingStart();
    };
    // Without the window requests nothing happens at all: the window is not brought forward
    // without the settings page to show in it.
    s.sessionActions.audioSettings = [requests = QPointer<WindowRequests>(requests)] {
        if (!requests)
            return;
        requests->openSettingsPage(SettingsCategory::meetings);
        WindowPolicy::bringMainWindowForward();
    };
    s.sessionActions.keepRecording = [alive] {
        if (alive)
            alive->keepRecording();
    };
    s.observe = [alive](QObject *context, std::function<void()> changed) {
        if (!alive)
            return;
        // The callback is copied here and moved on the next line; moving it here would leave the
        // second connection with an empty function. The context is the receiver of both, so they
        // end when it is destroyed.
        QObject::connect(alive.data(), &AppState::stateChanged, context, changed);
        QObject::connect(&ClientPolicyCenter::shared(), &ClientPolicyCenter::policyChanged, context, std::move(changed));
    };
    s.processing = [alive] {
        MeetingProcessing::Input input;
        if (!alive)
            return input;
        input.processingQueued = alive->processingQueued();
        // The stage is filled in just for the processing phase; in any other phase the input keeps
        // its default.
        if (alive->phase().kind == AppPhase::Case::processing)
            input.processingStage = alive->phase().stage;
        input.phaseRecording = alive->phase().kind == AppPhase::Case::recording;
        return input;
    };
    // A missing app state counts as not busy here, and as not starting in the next function.
    s.captureBusy = [alive] { return alive && alive->isCaptureBusy(); };
    s.starting = [alive] { return alive && alive->isStarting(); };
    s.loadNotes = [](const QString &jobID) {
        try {
            return capture::JobStore().loadCaptureNotes(jobID);
        } catch (const std::exception &) {
            // Notes that will not read stay on disk: the next save moves them aside first.
            return QString();
        }
    };
    // Nothing is caught here, unlike in the read above: a write that throws reaches the caller,
    // which still holds the text. Note that the store takes the text first and the job second.
    s.saveNotes = [](const QString &jobID, const QString &text) { capture::JobStore().saveCaptureNotes(text, jobID); };
    s.linkNotes = [alive](const QString &jobID) {
        // The weak pointer is handed over as a parameter and tested inside the coroutine. No reply
        // is given, so the page is not told how the linking ended.
        [](QPointer<AppState> app, QString id) -> QCoro::Task<> {
            if (app)
                co_await app->captureNotes().linkPersonalNotes(id);
        }(alive, jobID);
    };
    s.reprocess = [alive](const QString &jobID) {
        if (alive)
            alive->reprocessJob(jobID);
    };
    return s;
}

// Without an app state the upcoming meetings, the session status with its actions, and the local
// calendar reader stay unset, while the remaining functions still get a value. The detail and
// capture tables are built here as well, so a caller needs just this one call.
MeetingsPage::Services meetingsPageServices(AppState *state, WindowRequests *requests, capture::PermissionsService *permissions)
{
    MeetingsPage::Services s;
    s.detail = meetingDetailServices();
    QPointer<AppState> alive(state);
    s.takeNotes = [alive] {
        if (alive)
            alive->requestCaptureStart(std::nullopt, true, std::nullopt);
    };
    // A missing app state means notes cannot be taken, so the page offers no start that would do
    // nothing.
    s.canTakeNotes = [alive] { return alive && !alive->isCaptureBusy() && alive->captureAvailable(); };
    // The shared service is made on first use: it asks the sound server.
    const auto access = [permissions]() -> capture::PermissionsService & {
        // A service passed in is held as a plain pointer by each function that uses this helper,
        // so it must outlive them.
        return permissions ? *permissions : capture::PermissionsService::shared();
    };
    s.takeNotesBlockedReason = [access]() -> std::optional<QString> {
        // Any answer other than granted blocks the start and gives the microphone message as the
        // reason.
        if (access().mic() == capture::PermissionsService::Access::granted)
            return std::nullopt;
        return Strings::Capture::microphoneAccessIsOffTurn();
    };
    s.refreshCaptureAccess = [access] { access().refreshMicrophoneStatus(); };
    s.observeCaptureAccess = [access](QObject *context, std::function<void()> changed) {
        QObject::connect(&access(), &capture::PermissionsService::changed, context, std::move(changed));
    };
    // Reads the job's record at each call and copies out the four values the list's row needs; a
    // job without a record gives none.
    s.recoveryJob = [](const QString &jobID) -> std::optional<MeetingsPlainList::RecoveryJob> {
        const std::optional<Job> job = capture::JobStore().load(jobID);
        if (!job)
            return std::nullopt;
        return MeetingsPlainList::RecoveryJob{job->id, job->title, job->outcome == CaptureOutcome::notesOnly, job->startedAt};
    };
    s.copyText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    // Runs the dialog to its end and returns true only if Delete was pressed; closing it any other
    // way leaves the flag false. The count just picks the wording: 1 gives the text for this
    // meeting, 3 the text for the selected meetings, and the number itself is not shown.
    s.confirmDelete = [](QWidget *parent, int count) {
        const QString message = count == 1 ? Strings::TextLookup::localizedText(
                                                 "This permanently deletes this meeting and its notes, transcript, and audio. This can’t be undone.")
                                           : Strings::TextLookup::localizedText("This permanently deletes the selected meetings and their notes, "
                                                                                "transcripts, and audio. This can’t be undone.");
        // The destructive button never takes Return; Escape and Cancel keep the meetings.
        AppDialogPresentation dialog(Strings::TextLookup::localizedText("Delete"), true, false, parent);
        dialog.setMessageText(message);
        bool confirmed = false;
        dialog.addAction(Strings::TextLookup::localizedText("Cancel"), ButtonRole::cancel, [] {});
        dialog.addAction(Strings::TextLookup::localizedText("Delete"), ButtonRole::destructive, [&confirmed] { confirmed = true; });
        dialog.exec();
        return confirmed;
    };
    s.capture = meetingCaptureServices(state, requests);
    // Has to follow the line above, which replaces the whole capture table. Both places then start
    // notes through the same function.
    s.capture.takeNotes = s.takeNotes;
    s.selfName = [] { return AuthClient::shared().accountDisplayName().value_or(QString()); };
    if (state)
        s.upcoming = state->meetingStores().upcomingMeetings();
    // Passes the event and its join link along with the request, where the plain start above has
    // neither.
    s.takeNotesFor = [alive](const UpcomingEvent &event) {
        if (alive)
            alive->requestCaptureStart(std::nullopt, false, event.joinURL(), event);
    };
    // The lambda is a coroutine itself, which is sound because it captures nothing and takes its
    // arguments by value. Nothing is caught, so a failure is thrown at the caller's await rather
    // than given to a reply.
    s.resolveLiveSource = [](QString meetingID, QString snapshotID, QString sourceID) -> QCoro::Task<MeetingSourceResolution> {
        const ServerClient client;
        co_return co_await client.resolveLiveSource(std::move(meetingID), std::move(snapshotID), std::move(sourceID));
    };
    s.verifySeriesSource = [](QString seriesID, SeriesSource source) -> QCoro::Task<SeriesSource> {
        const ServerClient client;
        co_return co_await client.resolveSeriesSource(std::move(seriesID), std::move(source));
    };
    s.isSignedIn = [] { return AuthClient::shared().isSignedIn(); };
    s.followUpEnabled = []() -> QCoro::Task<bool> { co_return (co_await AuthClient::shared().loadFeatureFlags(false)).followupEmail; };
    s.followUp = FollowUpEmailModel::defaultServices();
    s.askContext = [](QString meetingID, QString question) -> QCoro::Task<MeetingChatResult> {
        const ServerClient client;
        // Left empty, so each question is asked on its own without the earlier ones. It is a named
        // local because it must last until the answer has come.
        const std::vector<MeetingChatHistoryItem> history;
        QCoro::Task<MeetingChatResult> asking = client.askMeeting(std::move(meetingID), std::move(question), history, MeetingAskMode::question);
        co_return co_await asking;
    };
    s.seriesTasks = MeetingSeriesStore::Environment::production();
    // The window turns to the Calendar page, which opens the series' action items beside the board.
    s.planFollowUps = [requests = QPointer<WindowRequests>(requests)](const QString &seriesID, const QString &title) {
        // Read when the person asks, not when the table is built, so the request names the account
        // in use at that moment. With no account scope there is no request.
        const std::optional<QString> scope = OpHub::currentAccountScope();
        if (!requests || !scope)
            return;
        // A new id each time keeps two requests for the same series distinct.
        requests->setCalendarFollowUpRequest(calendar::CalendarFollowUpContext{QUuid::createUuid(), seriesID, title, *scope, std::nullopt});
    };
    s.captureJobs = [] { return capture::JobStore().loadAll(); };
    s.serverIdentity = [] { return AppIdentity::serverURLString(); };
    s.accountEmail = [] { return AuthClient::shared().accountEmail(); };
    // One finder is made when the table is built and shared by the copies of this function, which
    // keep it alive.
    s.recordedEventMeeting = [finder = std::make_shared<RecordedEventMeeting>(RecordedEventMeeting::Environment::production())](
                                 UpcomingEvent event, QString owner) { return finder->find(std::move(event), std::move(owner)); };
    s.defaults = &UserDefaults::standard();
    s.accountScope = [] { return OpHub::currentAccountScope(); };
    s.organizerActivity = MeetingOrganizerActivity::Environment::production();
    s.pendingTaskCreates = [](const QSet<QString> &meetingIDs) { return OpHub::shared().taskChanges().tasks(meetingIDs); };
    s.upcomingHistory = MeetingHistoryStore::Environment::production();
    s.titleWriting = AIActionsModel::Services::live();
    s.changeMeeting = [](QString id, OpFields fields) { return OpHub::shared().noteChanges().changeMeeting(std::move(id), std::move(fields)); };
    s.retitleProbe = AccountScopeProbe::live();
    // Read once, now: the section pages must have been installed before this function runs, or the
    // page gets no editor from here.
    s.notesEditor = installedSectionPages().makeMeetingNotesEditor;
    s.createNote = []() -> QCoro::Task<QString> {
        const NoteOut note = co_await OpHub::shared().noteChanges().createNote();
        co_return note.id;
    };
    if (state) {
        s.sessionStatus.status = [alive]() -> std::optional<capture::MeetingSessionStatus> {
            if (!alive)
                return std::nullopt;
            return capture::MeetingSessionStatus::make(*alive, Date::now());
        };
        s.sessionStatus.captureAndEditingAllowed = [] {
            // Both features must be allowed; switching off either one is enough to make this
            // false.
            return ClientPolicyCenter::shared().allows(IncidentFeature::Capture) && ClientPolicyCenter::shared().allows(IncidentFeature::Editing);
        };
        capture::MeetingSessionActions &a = s.sessionStatus.actions;
        a.onPause = [alive] {
            if (!alive)
                return;
            // One button serves both directions, so the state is looked at when it is pressed. A
            // capture that was paused from elsewhere in the meantime is resumed, not paused again.
            if (alive->isPaused())
                alive->resumeCapture();
            else
                alive->pauseCapture();
        };
        // A capture still starting is cancelled, not stopped.
        a.onStop = [alive] {
            if (!alive)
                return;
            // Worked out again at the press, since a capture drawn as starting may be running by
            // now and then has to be stopped. With no status at all the ordinary stop is used.
            const auto status = capture::MeetingSessionStatus::make(*alive, Date::now());
            if (status && status->kind == capture::MeetingSessionStatus::Kind::starting)
                alive->cancelPendingStart();
            else
                alive->stopCapture(false);
        };
        a.onDiscard = [alive] {
            if (alive)
                alive->discardCapture(MeetingDiscardReason::requested);
        };
        a.onRetry = [alive] {
            if (!alive)
                return;
            // Applies to whatever job is current at the press; with none, nothing happens.
            if (const auto job = alive->currentJob())
                alive->reprocessJob(job->id);
        };
        a.onSettings = [requests = QPointer<WindowRequests>(requests)] {
            if (!requests)
                return;
            requests->openSettingsPage(SettingsCategory::meetings);
            WindowPolicy::bringMainWindowForward();
        };
        a.onDismiss = [alive] {
            if (alive)
                alive->dismissMeetingStatus();
        };
        s.observeSession = [alive](QObject *context, std::function<void()> changed) {
            if (!alive)
                return;
            QObject::connect(alive.data(), &AppState::stateChanged, context, changed);
            // Whether a capture may start also follows the service's policy.
            QObject::connect(&ClientPolicyCenter::shared(), &ClientPolicyCenter::policyChanged, context, std::move(changed));
        };
    }
    // The stores' own defaults are the program's: the shared cache, the service, the clock.
    s.seriesCalendar = [](MeetingSeriesCalendarStore &) {};
    // Local calendars are read through the app state's stores, so without the state or its
    // calendar service no reader is installed.
    if (calendar::DesktopCalendarService *service = state ? state->meetingStores().desktopCalendars() : nullptr) {
        const QPointer<calendar::DesktopCalendarService> desktop(service);
        s.seriesLocalReader = [desktop](const QString &seriesKey) -> std::optional<MeetingSeriesCalendarStore::LocalReader> {
            // Tested here when a reader is asked for, and again inside the reader's functions,
            // because the reader may be kept longer than the calendar service lives.
            if (!desktop)
                return std::nullopt;
            MeetingSeriesCalendarStore::LocalReader reader;
            // The series key is copied into the function, which binds this reader to one series;
            // another series needs a reader of its own.
            reader.read = [desktop, seriesKey](Date start, Date end) {
                return desktop ? desktop->recurringEvents(start, end, seriesKey) : std::vector<UpcomingEvent>();
            };
            // Tells an unreadable calendar from an empty one: the read above gives no events in
            // both cases.
            reader.available = [desktop] { return desktop && desktop->canReadCalendars(); };
            // The recurring snapshot read: a new one, or another choice of calendars, makes what
            // was read before stale.
            reader.scope = [desktop]() -> std::optional<QString> {
                if (!desktop)
                    return std::nullopt;
                return desktop->recurringSnapshotKey();
            };
            reader.snapshot = [desktop] { return desktop ? desktop->currentRecurringSnapshot() : std::vector<UpcomingEvent>(); };
            return reader;
        };
    }
    // Passed on as a function and not as a value, so a change of account is seen at the next call
    // without building the table again.
    const auto account = [] { return AuthClient::shared().accountUserID(); };
    s.accountUserID = account;
    auto store = std::make_shared<PreparationStore>(ReadCache::shared(), SaveHub::shared(), OpHub::shared(), account, PreparationStore::serviceRead());
    // The repository's functions refer to the store: each keeps it alive.
    auto repository = MeetingPreparationDrafts::Repository::over(*store);
    // The three functions are wrapped one by one so that each can hold the store; the repository
    // made above is a local and ends with this call. The server's address is read once here,
    // unlike the account, which is asked for through its function.
    s.preparation = std::make_shared<MeetingPreparationDrafts>(
        MeetingPreparationDrafts::Repository{
            [store, cached = repository.cachedBody](const QString &key) { return cached(key); },
            [store, load = repository.loadBody](QString key) { return load(std::move(key)); },
            [store, save = repository.save](const QString &key, const QString &body) { save(key, body); }},
        LocalMeetingPreparationStore::standard(std::nullopt, AppIdentity::serverURLString()), account);
    return s;
}

// Completes the services, creates the page and ties two notifications to its lifetime. The
// completion center may be null, and then the unread notes' functions stay unset. The permissions
// service is left to its default.
QWidget *makeMeetingsPage(MeetingsSection &section, AppState *state, WindowRequests *requests,
                          std::function<bool()> calendarAppEnabled, capture::MeetingCompletionCenter *completions)
{
    MeetingsPage::Services services = meetingsPageServices(state, requests);
    services.calendarAppEnabled = std::move(calendarAppEnabled);
    if (completions) {
        // Held weakly because the center may go before the page does; the page then sees no unread
        // notes.
        const QPointer<capture::MeetingCompletionCenter> center(completions);
        services.unreadNotes = [center] { return center ? center->unread() : QSet<QString>(); };
        services.observeUnreadNotes = [center](QObject *context, std::function<void()> changed) {
            if (center)
                QObject::connect(center, &capture::MeetingCompletionCenter::changed, context, std::move(changed));
        };
    }
    // The services must be complete by this point, since the page receives them in its
    // constructor. They are passed without a move because the preparation drafts are still taken
    // from them below.
    auto *page = new MeetingsPage(section, services);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QPointer<MeetingsPage> alive(page);
    // The page's chat forgets every conversation of an account that signed out or changed, and
    // a notes save that ended in a conflicted copy reads the meeting again.
    auto observers = std::make_shared<std::vector<ScopedObserver>>();
    // Held by a shared pointer in the observer, next to the weak one to the page, so the drafts
    // can be invalidated whether or not the page is still there.
    std::shared_ptr<MeetingPreparationDrafts> preparation = services.preparation;
    observers->emplace_back(center, AuthClient::kAuthChanged, [alive, preparation](const Notification &) {
        if (alive)
            alive->chat().resetAll();
        if (preparation)
            preparation->invalidateAll();
    });
    observers->emplace_back(center, QString::fromLatin1(MeetingsSection::kDocumentConflictedNotification), [alive](const Notification &n) {
        const QVariant kind = n.userInfo.value(QStringLiteral("kind"));
        const QVariant id = n.userInfo.value(QStringLiteral("id"));
        // Both values must be strings. A key missing from the notification gives an invalid
        // QVariant, whose type does not match, so such a notification is ignored.
        if (alive && kind.typeId() == QMetaType::QString && id.typeId() == QMetaType::QString)
            alive->detail().documentConflicted(kind.toString(), id.toString());
    });
    // The empty function exists for its capture: the connection holds the observers until the page
    // is destroyed and then lets them go. Without it the vector would end when this function
    // returns, and neither notification would reach the page.
    QObject::connect(page, &QObject::destroyed, page, [observers] {});
    return page;
}

} // namespace ostrel::app
