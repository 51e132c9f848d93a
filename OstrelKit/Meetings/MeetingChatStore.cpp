/*
 * Runs the chat about a meeting or a series on top of the archive. ask() stores the question,
 * marks the thread busy and starts a run; the reply arrives in answered() and a stop in stopRun(),
 * and both end in finishRun(), which clears the busy mark, the stop handler and the task. Threads,
 * busy marks, failure texts and stop handlers live in the archive, while running tasks, presented
 * keys and the last deletion per key live in the store. Thread edits copy a whole meeting entry,
 * change it and set it back, so an entry read before another edit is stale.
 */
#include "OstrelKit/Meetings/MeetingChatStore.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Support/TransferFailures.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QCoro/QCoroTask>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace ostrel {

namespace {

QString chatText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// Unicode scalars, as the service counts the history's budget.
int scalars(const QString &text)
{
    // toUcs4() joins surrogate pairs, so an emoji that takes two QString units counts as 1 here,
    // where size() would give 2.
    return int(text.toUcs4().size());
}

const QString kSeriesPrefix = QStringLiteral("series:");

// Builds the runs that ask the server. Each starts a coroutine and returns a Cancel that only
// raises a shared flag: the request itself goes on, but its reply is dropped. A caller can
// therefore rely on getting no reply after Cancel.
MeetingChatStore::Runs serviceRuns()
{
    MeetingChatStore::Runs runs;
    runs.meeting = [](QString key, QString question, MeetingChatStore::History history, MeetingAskMode mode,
                      MeetingChatStore::Reply<MeetingChatResult> reply) -> MeetingChatStore::Cancel {
        auto cancelled = std::make_shared<bool>(false);
        // Everything the coroutine needs is passed as a parameter, not captured: parameters are
        // kept in the coroutine frame, while captures would die with this temporary lambda at the
        // first suspension.
        [](QString id, QString q, MeetingChatStore::History h, MeetingAskMode m, MeetingChatStore::Reply<MeetingChatResult> done,
           std::shared_ptr<bool> stop) -> QCoro::Task<> {
            std::optional<MeetingChatResult> result;
            std::exception_ptr error;
            try {
                result = co_await ServerClient().askMeeting(id, q, std::move(h), m);
            } catch (...) {
                error = std::current_exception();
            }
            // The flag is read after the await, on success and failure alike, so a cancelled run
            // reports neither.
            if (!*stop)
                done(std::move(result), error);
        }(std::move(key), std::move(question), std::move(history), mode, std::move(reply), cancelled);
        return [cancelled] { *cancelled = true; };
    };
    runs.series = [](QString seriesID, QString question, MeetingChatStore::History history,
                     MeetingChatStore::Reply<SeriesAnswer> reply) -> MeetingChatStore::Cancel {
        auto cancelled = std::make_shared<bool>(false);
        [](QString id, QString q, MeetingChatStore::History h, MeetingChatStore::Reply<SeriesAnswer> done,
           std::shared_ptr<bool> stop) -> QCoro::Task<> {
            std::optional<SeriesAnswer> result;
            std::exception_ptr error;
            try {
                result = co_await ServerClient().askSeries(id, q, std::move(h));
            } catch (...) {
                error = std::current_exception();
            }
            if (!*stop)
                done(std::move(result), error);
        }(std::move(seriesID), std::move(question), std::move(history), std::move(reply), cancelled);
        return [cancelled] { *cancelled = true; };
    };
    return runs;
}

} // namespace

// Only runs.meeting decides whether the given runs are used, so a caller that brings its own must
// also set runs.series if it asks under series keys. The archive is held by reference and must
// outlive the store, whose destructor still writes to it.
MeetingChatStore::MeetingChatStore(MeetingChatArchive &archive, Runs runs, QObject *parent)
    : QObject(parent), m_archive(archive), m_runs(runs.meeting ? std::move(runs) : serviceRuns())
{
    for (auto signal : {&MeetingChatArchive::meetingsChanged, &MeetingChatArchive::busyThreadsChanged, &MeetingChatArchive::failuresChanged})
        m_connections.push_back(connect(&m_archive, signal, this, &MeetingChatStore::changed));
}

// Cancels the runs and takes their busy marks and stop handlers out of the archive, which lives
// on. The threads are left alone: an unanswered question keeps its failedQuestion, so a later
// conversation() reports it as interrupted and retry() can send it again.
MeetingChatStore::~MeetingChatStore()
{
    // A run of this store must not call back into it.
    for (const auto &[thread, cancel] : m_tasks) {
        if (cancel)
            cancel();
        m_archive.cancellations().erase(thread);
        auto busy = m_archive.busyThreads();
        busy.erase(thread);
        m_archive.setBusyThreads(std::move(busy));
    }
}

// A UUID is brought to lower case so that the same series gives one key however its identifier was
// written; any other identifier is used unchanged.
QString MeetingChatStore::seriesScopeKey(const QString &identifier)
{
    if (const auto uuid = Uuid::parse(identifier))
        return kSeriesPrefix + uuid->lowercaseString();
    return kSeriesPrefix + identifier;
}

// Counts graphemes, what a reader sees as characters, for the limit in ask(). The history budget
// counts scalars instead, so the two numbers can differ for the same text.
int MeetingChatStore::questionLength(const QString &question)
{
    return graphemeCount(question);
}

// Turns the answered messages into alternating user and assistant entries, oldest first. The
// window of kHistoryMessages is cut before unanswered messages are skipped, so these still use up
// places in it.
MeetingChatStore::History MeetingChatStore::history(const std::vector<MeetingChatMessage> &messages)
{
    const std::size_t from = messages.size() > std::size_t(kHistoryMessages) ? messages.size() - kHistoryMessages : 0;
    std::vector<std::pair<QString, QString>> pairs;
    for (std::size_t i = from; i < messages.size(); ++i)
        if (messages[i].result)
            pairs.emplace_back(messages[i].question, messages[i].result->answer);
    int budget = kHistoryBudget;
    std::size_t kept = 0;
    // Walks from the newest pair back and stops at the first that doesn't fit, so the history has
    // no gaps and a question is never sent without its answer. With costs 50, 30, 40 from oldest
    // to newest and a budget of 80, 40 and 30 are kept, 10 is left and the 50 ends the loop.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        const int cost = scalars(it->first) + scalars(it->second);
        if (cost > budget)
            break;
        budget -= cost;
        ++kept;
    }
    History out;
    for (std::size_t i = pairs.size() - kept; i < pairs.size(); ++i) {
        out.push_back({QStringLiteral("user"), pairs[i].first});
        out.push_back({QStringLiteral("assistant"), pairs[i].second});
    }
    return out;
}

// Returns a copy, so changes to it reach the archive only through updateThread() or setMeeting().
// An active id that points to a deleted or absent thread counts as no thread.
std::optional<MeetingChatStore::Thread> MeetingChatStore::activeThread(const QString &key)
{
    const auto entry = m_archive.meeting(key);
    if (!entry.active)
        return std::nullopt;
    for (const Thread &thread : entry.threads)
        if (thread.id == *entry.active && !thread.deleted)
            return thread;
    return std::nullopt;
}

// Assembles what a view shows for the key. Without an active thread only isPresented is filled in.
MeetingChatStore::Conversation MeetingChatStore::conversation(const QString &key)
{
    Conversation c;
    c.isPresented = m_presented.contains(key);
    const auto thread = activeThread(key);
    if (!thread)
        return c;
    c.draft = thread->draft;
    c.busy = m_archive.busyThreads().count(thread->id) > 0;
    // An unanswered question is shown only while its request runs; afterwards it is represented by
    // the error and the draft instead.
    for (const MeetingChatMessage &m : thread->messages)
        if (m.result || c.busy)
            c.messages.push_back(m);
    if (c.busy) {
        for (auto it = thread->messages.rbegin(); it != thread->messages.rend(); ++it)
            if (!it->result) {
                c.request = it->id;
                break;
            }
    } else if (const auto failure = m_archive.failures().find(thread->id); failure != m_archive.failures().end()) {
        c.error = failure->second;
    } else if (thread->failedQuestion) {
        c.error = chatText("The last answer was interrupted. Retry your question.");
    }
    return c;
}

// Threads are appended as they are made, so reversing lists the newest first. A thread with
// neither messages nor draft is left out, which hides the blank one startNewThread() makes until
// something is typed.
std::vector<MeetingChatStore::Thread> MeetingChatStore::visibleThreads(const QString &key)
{
    std::vector<Thread> out;
    for (const Thread &t : m_archive.meeting(key).threads)
        if (!t.deleted && (!t.messages.empty() || !t.draft.isEmpty()))
            out.push_back(t);
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<MeetingChatStore::Thread> MeetingChatStore::deletedThreads(const QString &key)
{
    std::vector<Thread> out;
    for (const Thread &t : m_archive.meeting(key).threads)
        if (t.deleted)
            out.push_back(t);
    std::reverse(out.begin(), out.end());
    return out;
}

// The presented keys are not part of the archive, so no archive signal covers them and changed()
// is emitted here, only on a real change.
void MeetingChatStore::present(const QString &key)
{
    if (m_presented.contains(key))
        return;
    m_presented.insert(key);
    Q_EMIT changed();
}

void MeetingChatStore::dismiss(const QString &key)
{
    if (m_presented.remove(key))
        Q_EMIT changed();
}

namespace {

MeetingChatArchive::Thread newThread()
{
    MeetingChatArchive::Thread t;
    t.id = Uuid::random();
    t.createdAt = Date::now();
    return t;
}

} // namespace

// Applies a change to one thread and writes the entry back. A named thread must exist and not be
// deleted, otherwise nothing happens, so a late reply can't revive or recreate it. Without a name
// the active thread is meant, and a new one is made and activated if there is none to use.
void MeetingChatStore::updateThread(const QString &key, std::optional<Uuid> thread, const std::function<void(Thread &)> &change)
{
    auto entry = m_archive.meeting(key);
    const std::optional<Uuid> target = thread ? thread : entry.active;
    if (target) {
        for (Thread &t : entry.threads) {
            if (t.id == *target && !t.deleted) {
                change(t);
                m_archive.setMeeting(key, std::move(entry));
                return;
            }
        }
    }
    if (thread)
        return;
    Thread made = newThread();
    change(made);
    entry.active = made.id;
    entry.threads.push_back(std::move(made));
    m_archive.setMeeting(key, std::move(entry));
}

void MeetingChatStore::startNewThread(const QString &key)
{
    const auto active = activeThread(key);
    // A blank active thread is reused, so repeated calls don't pile up empty threads.
    if (!active || !active->messages.empty() || !active->draft.isEmpty()) {
        auto entry = m_archive.meeting(key);
        Thread made = newThread();
        entry.active = made.id;
        entry.threads.push_back(std::move(made));
        m_archive.setMeeting(key, std::move(entry));
    }
    present(key);
}

void MeetingChatStore::openThread(const Uuid &thread, const QString &key)
{
    auto entry = m_archive.meeting(key);
    const bool found = std::any_of(entry.threads.begin(), entry.threads.end(), [&](const Thread &t) { return t.id == thread && !t.deleted; });
    if (!found)
        return;
    entry.active = thread;
    m_archive.setMeeting(key, std::move(entry));
    present(key);
}

// Unlike openThread(), this accepts a deleted thread, clears the mark and makes it active.
// Restoring whichever thread also drops the key's pending undo.
void MeetingChatStore::restoreThread(const Uuid &thread, const QString &key)
{
    auto entry = m_archive.meeting(key);
    const auto it = std::find_if(entry.threads.begin(), entry.threads.end(), [&](const Thread &t) { return t.id == thread; });
    if (it == entry.threads.end())
        return;
    it->deleted = false;
    entry.active = thread;
    m_archive.setMeeting(key, std::move(entry));
    if (m_lastDeleted.erase(key))
        Q_EMIT changed();
}

void MeetingChatStore::deleteActiveThread(const QString &key)
{
    const auto active = activeThread(key);
    if (!active)
        return;
    // The stop has to come before the deleted mark, since stopRun() edits through updateThread(),
    // which passes over deleted threads. It also changes the stored entry, so the entry is read
    // only afterwards.
    stop(key);
    auto entry = m_archive.meeting(key);
    for (Thread &t : entry.threads)
        if (t.id == active->id)
            t.deleted = true;
    // The most recently added thread that is left becomes active. With threads A, B, C and C
    // deleted, B is shown next; with none left, active stays empty.
    entry.active.reset();
    for (auto it = entry.threads.rbegin(); it != entry.threads.rend(); ++it)
        if (!it->deleted) {
            entry.active = it->id;
            break;
        }
    m_archive.setMeeting(key, std::move(entry));
    m_lastDeleted[key] = active->id;
    Q_EMIT changed();
}

// Only the latest deletion per key is remembered; restoreThread() forgets it, so a second undo
// does nothing.
void MeetingChatStore::undoDelete(const QString &key)
{
    const auto it = m_lastDeleted.find(key);
    if (it == m_lastDeleted.end())
        return;
    restoreThread(it->second, key);
}

// With no thread given, this may create one to hold the text, even when the text is empty.
void MeetingChatStore::setDraft(const QString &text, const QString &key, std::optional<Uuid> thread)
{
    updateThread(key, thread, [&](Thread &t) { t.draft = text; });
}

// Refuses silently when the active thread is busy or the question is empty or too long. Busy is
// judged per thread, so another thread of the same key may have its own request running.
void MeetingChatStore::ask(const QString &key, const QString &question, bool clearDraft, MeetingAskMode mode)
{
    if (conversation(key).busy || question.isEmpty() || questionLength(question) > kMaxQuestionLength)
        return;
    // Clears out leftovers of an interrupted request and, as no thread is named, creates the
    // thread if needed, so that activeThread() below finds one.
    updateThread(key, std::nullopt, [](Thread &t) {
        t.messages.erase(std::remove_if(t.messages.begin(), t.messages.end(), [](const MeetingChatMessage &m) { return !m.result; }),
                         t.messages.end());
    });
    const auto thread = activeThread(key);
    if (!thread)
        return;
    // Taken before the new question is added; the question travels to the run separately.
    const History sent = history(thread->messages);
    const Uuid request = Uuid::random();
    const Uuid generation = m_generation;
    const Uuid threadID = thread->id;
    updateThread(key, threadID, [&](Thread &t) {
        t.messages.push_back({request, question, std::nullopt, std::nullopt});
        // Recorded as failed from the start and cleared only by an answer or a discarding stop, so
        // a program that quits in between still finds the question to retry.
        t.failedQuestion = question;
        t.failedMode = mode;
        if (clearDraft)
            t.draft.clear();
    });
    present(key);
    auto failures = m_archive.failures();
    failures.erase(threadID);
    m_archive.setFailures(std::move(failures));
    auto busy = m_archive.busyThreads();
    busy.insert(threadID);
    m_archive.setBusyThreads(std::move(busy));
    // The handler stays in the archive and the reply may come late, so both check this guarded
    // pointer before calling into the store.
    QPointer<MeetingChatStore> self(this);
    m_archive.cancellations()[threadID] = [self, key, threadID](bool discard) {
        if (self)
            self->stopRun(key, threadID, discard);
    };

    std::optional<Uuid> series;
    if (key.startsWith(kSeriesPrefix))
        series = Uuid::parse(QStringView(key).mid(kSeriesPrefix.size()));
    // Set before the run starts: a run may answer at once.
    m_tasks[threadID] = Cancel();
    Cancel cancel;
    if (series) {
        cancel = m_runs.series(series->lowercaseString(), question, sent,
                               [self, key, threadID, request, generation](std::optional<SeriesAnswer> answer, std::exception_ptr error) {
                                   if (self)
                                       self->answered(key, threadID, request, generation, std::nullopt, std::move(answer), error);
                               });
    } else {
        cancel = m_runs.meeting(key, question, sent, mode,
                                [self, key, threadID, request, generation](std::optional<MeetingChatResult> result, std::exception_ptr error) {
                                    if (self)
                                        self->answered(key, threadID, request, generation, std::move(result), std::nullopt, error);
                                });
    }
    // If the run has already answered, finishRun() has removed the entry; looking it up instead of
    // assigning by key keeps a finished task from coming back.
    if (const auto it = m_tasks.find(threadID); it != m_tasks.end())
        it->second = std::move(cancel);
}

// Files the reply of a run. A reply from before resetAll() carries an old generation, and a
// stopped thread without a new run has no task; both are ignored.
void MeetingChatStore::answered(const QString &key, const Uuid &thread, const Uuid &request, Uuid generation,
                                std::optional<MeetingChatResult> result, std::optional<SeriesAnswer> series, std::exception_ptr error)
{
    if (generation != m_generation || !m_tasks.count(thread))
        return;
    if (!error && (result || series)) {
        // A series answer is also stored as a plain result, because history(), conversation() and
        // the clean-up of unanswered messages look only at result.
        if (series && !result)
            result = MeetingChatResult(series->answer, {}, series->supported);
        updateThread(key, thread, [&](Thread &t) {
            for (MeetingChatMessage &m : t.messages) {
                if (m.id == request) {
                    m.result = result;
                    m.seriesResult = series;
                    t.failedQuestion.reset();
                    t.failedMode.reset();
                    break;
                }
            }
        });
    } else {
        // On failure the question leaves the messages and returns to the draft, unless the user
        // has typed something there meanwhile. failedQuestion is kept, which is what lets retry()
        // work.
        QString question;
        updateThread(key, thread, [&](Thread &t) {
            for (const MeetingChatMessage &m : t.messages)
                if (m.id == request)
                    question = m.question;
            t.messages.erase(std::remove_if(t.messages.begin(), t.messages.end(), [&](const MeetingChatMessage &m) { return m.id == request; }),
                             t.messages.end());
            if (t.draft.isEmpty())
                t.draft = question.isEmpty() ? t.failedQuestion.value_or(QString()) : question;
        });
        auto failures = m_archive.failures();
        failures[thread] = failureText(error);
        m_archive.setFailures(std::move(failures));
    }
    finishRun(thread);
}

// The draft is cleared only if it still equals the failed question: after "Why?" fails and fills
// an empty draft, retrying empties it, but a draft edited to "Why now?" stays. The thread is a
// local copy, so the question passed by reference survives the edits in ask().
void MeetingChatStore::retry(const QString &key)
{
    const auto thread = activeThread(key);
    if (!thread || !thread->failedQuestion)
        return;
    ask(key, *thread->failedQuestion, thread->draft == *thread->failedQuestion, thread->failedMode.value_or(MeetingAskMode::question));
}

void MeetingChatStore::stop(const QString &key)
{
    const auto thread = activeThread(key);
    if (!thread)
        return;
    const auto it = m_archive.cancellations().find(thread->id);
    if (it == m_archive.cancellations().end() || !it->second)
        return;
    // Copied because the handler leads to finishRun(), which erases the map entry; calling it in
    // place would destroy the function while it runs.
    const auto handler = it->second;
    handler(true);
}

// Cancels the run first so its reply can't arrive afterwards. With discard the question moves to
// an empty draft and every trace of the request goes; without it the thread keeps failedQuestion
// and later shows as interrupted.
void MeetingChatStore::stopRun(const QString &key, const Uuid &thread, bool discard)
{
    if (const auto it = m_tasks.find(thread); it != m_tasks.end() && it->second)
        it->second();
    if (discard) {
        updateThread(key, thread, [](Thread &t) {
            // Must precede the reset of failedQuestion below, which is the source of the text.
            if (t.draft.isEmpty())
                t.draft = t.failedQuestion.value_or(QString());
            t.messages.erase(std::remove_if(t.messages.begin(), t.messages.end(), [](const MeetingChatMessage &m) { return !m.result; }),
                             t.messages.end());
            t.failedQuestion.reset();
            t.failedMode.reset();
        });
    }
    auto failures = m_archive.failures();
    if (failures.erase(thread))
        m_archive.setFailures(std::move(failures));
    finishRun(thread);
}

// Common end of answered and stopped runs. It doesn't cancel anything, so stopRun() calls the
// Cancel beforehand.
void MeetingChatStore::finishRun(const Uuid &thread)
{
    auto busy = m_archive.busyThreads();
    if (busy.erase(thread))
        m_archive.setBusyThreads(std::move(busy));
    m_archive.cancellations().erase(thread);
    m_tasks.erase(thread);
    Q_EMIT changed();
}

void MeetingChatStore::resetAll()
{
    m_generation = Uuid::random();
    // The tasks are moved out before the cancels run, so anything that calls back meets an empty
    // map, and stop handlers used during the archive's reset find no task to cancel twice. The new
    // generation above already shuts out late replies.
    const auto tasks = std::move(m_tasks);
    m_tasks.clear();
    for (const auto &[thread, cancel] : tasks)
        if (cancel)
            cancel();
    m_presented.clear();
    m_lastDeleted.clear();
    m_archive.reset();
    Q_EMIT changed();
}

// Rethrows the stored exception to sort it by type and gives the text to show. Unlisted codes,
// statuses and exception types end in the generic text.
QString MeetingChatStore::failureText(const std::exception_ptr &error)
{
    const QString offline = chatText("Couldn't get an answer. Your question is kept here. Check your connection and try again.");
    const QString generic = chatText("Couldn't answer. Your notes are unchanged. Try again.");
    const QString signIn = chatText("Sign in again to ask. Your question is kept here.");
    try {
        std::rethrow_exception(error);
    } catch (const URLError &e) {
        switch (e.code()) {
        case URLError::timedOut: return chatText("The answer took too long. Your question is ready to try again.");
        case URLError::cannotParseResponse: return chatText("Couldn't verify the answer. Try asking the question again.");
        default: return generic;
        }
    } catch (const TransferError &e) {
        // This platform's URL-loading errors: the request's own timeout, or no connection.
        if (e.kind() == TransferError::Kind::TimedOut || e.networkError() == QNetworkReply::TimeoutError)
            return chatText("The answer took too long. Your question is ready to try again.");
        return TransferFailures::isConnectivityFailure(e) ? offline : generic;
    } catch (const AuthError &e) {
        // Only a missing or rejected session asks for a new sign-in; other authentication errors
        // are shown as a connection problem.
        return e.kind() == AuthError::Kind::NotSignedIn || e.kind() == AuthError::Kind::SessionRejected ? signIn : offline;
    } catch (const ServerError &e) {
        if (e.kind() == ServerError::Kind::connectivity)
            return offline;
        if (e.kind() != ServerError::Kind::http)
            return generic;
        switch (e.status()) {
        case 401: return signIn;
        case 404: return chatText("This meeting isn't available. Reopen it from Meetings and try again.");
        case 409: return chatText("The transcript is not ready yet. You can ask about this meeting once the transcript finishes.");
        case 422: return chatText("This question or meeting is too long to answer here. Try a shorter question or passage.");
        case 429:
            // Status 429 has two meanings, told apart by this sentence in the body: context
            // preparation that continues on the next try, or plain rate limiting. The match is
            // case-sensitive and depends on the server's exact wording.
            if (e.body().contains(QLatin1String("Earlier meeting context is partially prepared.")))
                return chatText("Earlier meeting context is partly prepared. Try again to continue; the prepared context is saved.");
            return chatText("Too many questions at once. Wait a moment, then retry.");
        default: return generic;
        }
    } catch (...) {
        // any other error gets the generic text below
    }
    return generic;
}

} // namespace ostrel

#include "moc_MeetingChatStore.cpp"
