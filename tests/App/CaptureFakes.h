/*
 * Stands in for the app state's ports with classes that answer from public fields or fixed values
 * and write down what they were asked. A test sets a flag or an answer, drives the app state, then
 * reads the logs; entries in a calls list stand in the order the calls reached that one fake.
 * Where timing matters, a session step waits on a Gate, so the test can look at the state halfway,
 * open the gate and run settle() to let the rest happen. Failures switched on by a flag are
 * thrown, except failRemove, which just leaves the job stored.
 */
#pragma once

// Fakes of the capture side for the app state's life-cycle scripts: an in-memory job store, a
// recording session whose steps the test controls, the service's meeting requests and the
// document saver.

#include "Ostrel/Recording/AppState.h"
#include "OstrelKit/Server/ServerError.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtCore/QTimer>

#include <deque>
#include <stdexcept>

namespace ostrel::app::test {

// Lets queued work (callbacks hopping to the main thread, started tasks) run.
inline void settle(int rounds = 20)
{
    // One pass may not be enough, since a resumed coroutine can queue further work. No pass waits
    // for events, so a timer that does not fall due in the meantime stays pending.
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A step that completes only when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> wait()
    {
        // A signal emitted before this call is gone, and suspending now would wait for another
        // one, so an already open gate has to be noticed first.
        if (m_open)
            co_return;
        co_await qCoro(this, &Gate::opened);
    }
    void open()
    {
        // Set before the signal, because a waiter can resume inside the emit and wait on this gate
        // again. Nothing sets it back: after the first open() every later wait() passes straight
        // through.
        m_open = true;
        Q_EMIT opened();
    }
    bool isOpen() const { return m_open; }
Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

class FakeJobs final : public CaptureJobStore {
public:
    QMap<QString, Job> stored;
    // Keyed by job id like stored; create() and remove() change both maps, save() only the jobs.
    QMap<QString, QString> notes;
    int created = 0;
    bool failCreate = false;
    bool failSave = false;
    bool failRemove = false;
    QStringList removed;

    Job create(Date startedAt, const CaptureSelection &selection, const QString &text) override
    {
        if (failCreate)
            throw std::runtime_error("The capture folder could not be created.");
        Job job;
        // The counter moves only past the failure check, so ids run job-1, job-2 and a failed
        // create uses none up.
        job.id = QStringLiteral("job-%1").arg(++created);
        job.startedAt = startedAt;
        job.captureSelection = selection;
        stored.insert(job.id, job);
        notes.insert(job.id, text);
        return job;
    }
    std::optional<Job> load(const QString &id) override
    {
        if (!stored.contains(id))
            return std::nullopt;
        return stored.value(id);
    }
    void save(const Job &job) override
    {
        if (failSave)
            throw std::runtime_error("disk full");
        // Also adds a job that is not there: saving after a removal brings the job back, but with
        // empty notes.
        stored.insert(job.id, job);
    }
    void remove(const QString &id) override
    {
        // Logged before the flag is looked at, so this lists attempts. With failRemove set, a
        // stored job's id appears here while folderExists() still answers true.
        removed << id;
        if (!failRemove) {
            stored.remove(id);
            notes.remove(id);
        }
    }
    bool folderExists(const QString &id) override { return stored.contains(id); }
    QString loadCaptureNotes(const QString &id) override { return notes.value(id); }
};

class FakeTranscript final : public LiveTranscriptState {};

// Each step logs its name before any gate or throw, so an entry in calls means the step began, not
// that it finished.
class FakeSession final : public RecordingSession {
public:
    QStringList calls;
    std::optional<QString> startWarning;
    bool startThrows = false;
    bool pauseThrows = false;
    bool liveCompletes = true;
    bool paused = false;
    bool recorder = true;
    bool live = true;
    WorkerSnapshot snapshot;
    // The gates are borrowed and must outlive a step waiting on them; null lets the step run
    // through.
    Gate *startGate = nullptr;
    Gate *stopGate = nullptr;
    Gate *finishGate = nullptr;
    std::function<void(FakeSession &)> duringStart;
    std::optional<QString> meetingIDOnStart;

    QCoro::Task<std::optional<QString>> start() override
    {
        calls << QStringLiteral("start");
        // Runs ahead of the gate and the checks below, so the hook can still set startGate or
        // startThrows and have this same start obey them.
        if (duringStart)
            duringStart(*this);
        if (startGate)
            co_await startGate->wait();
        if (startThrows)
            throw std::runtime_error("No microphone could be opened.");
        // Reached only by a start that succeeds; one that throws leaves the job's serverMeetingID
        // as it was.
        if (meetingIDOnStart)
            job.serverMeetingID = meetingIDOnStart;
        co_return startWarning;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        if (pauseThrows)
            throw std::runtime_error("worker gone");
        paused = true;
        co_return;
    }
    QCoro::Task<> resume() override
    {
        calls << QStringLiteral("resume");
        paused = false;
        co_return;
    }
    bool isPaused() const override { return paused; }
    bool hasRecorder() const override { return recorder; }
    QCoro::Task<> stopRecorder() override
    {
        calls << QStringLiteral("stopRecorder");
        if (stopGate)
            co_await stopGate->wait();
    }
    // The result always holds a value, a default snapshot until the test fills one in.
    std::optional<WorkerSnapshot> latestSnapshot() const override { return snapshot; }
    bool hasLive() const override { return live; }
    QCoro::Task<> cancelLive(bool report) override
    {
        calls << (report ? QStringLiteral("cancelLive:interrupted") : QStringLiteral("cancelLive"));
        co_return;
    }
    QCoro::Task<bool> finishLive() override
    {
        calls << QStringLiteral("finishLive");
        if (finishGate)
            co_await finishGate->wait();
        co_return liveCompletes;
    }
};

class FakeMeetings final : public MeetingService {
public:
    // Answers of meeting(id), in order; an int is an HTTP error status.
    std::deque<std::variant<ServiceMeeting, int>> answers;
    QStringList calls;
    Content contentAnswer;
    bool contentFails = false;

    QCoro::Task<ServiceMeeting> meeting(QString id) override
    {
        calls << QStringLiteral("meeting:") + id;
        if (answers.empty())
            throw ServerError::http(500, QStringLiteral("busy"));
        auto next = answers.front();
        // The last answer stays and repeats: with 404 and then a meeting queued, the first call
        // throws 404 and later calls return the meeting.
        if (answers.size() > 1)
            answers.pop_front();
        if (std::holds_alternative<int>(next))
            throw ServerError::http(std::get<int>(next), QString());
        co_return std::get<ServiceMeeting>(next);
    }
    QCoro::Task<> retryStage(QString id, QString stage) override
    {
        calls << QStringLiteral("retry:%1:%2").arg(id, stage);
        co_return;
    }
    QCoro::Task<> deleteMeeting(QString id) override
    {
        calls << QStringLiteral("delete:") + id;
        co_return;
    }
    QCoro::Task<Content> content(QString id) override
    {
        calls << QStringLiteral("content:") + id;
        if (contentFails)
            throw std::runtime_error("offline");
        co_return contentAnswer;
    }
    QCoro::Task<QString> saveMeetingNotes(QString id, QString, std::optional<QString>) override
    {
        calls << QStringLiteral("saveNotes:") + id;
        co_return QStringLiteral("v2");
    }
    QCoro::Task<QString> savePersonalNotes(QString id, QString, std::optional<QString>) override
    {
        calls << QStringLiteral("savePersonal:") + id;
        co_return QStringLiteral("p2");
    }
};

class FakeSaves final : public DocumentSaves {
public:
    struct Saved {
        QString text;
        Kind kind;
        QString id;
    };
    std::vector<Saved> saved;
    QStringList calls;
    // Returned for whichever kind and id is asked about.
    std::optional<QString> pending;

    void setBaseVersion(const QString &v, Kind, const QString &) override { calls << QStringLiteral("base:") + v; }
    void setConfirmedBase(const QString &v, Kind, const QString &) override { calls << QStringLiteral("confirmed:") + v; }
    std::optional<QString> pendingContent(Kind, const QString &) override { return pending; }
    void save(const QString &text, Kind kind, const QString &id, Sender) override { saved.push_back({text, kind, id}); }
    void forget(Kind kind, const QString &id) override
    {
        // Any kind other than meetingNotes is logged as personal.
        calls << QStringLiteral("forget:%1:%2").arg(kind == Kind::meetingNotes ? QStringLiteral("notes") : QStringLiteral("personal"), id);
    }
};

} // namespace ostrel::app::test
