#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>

namespace ostrel::app {

class UpdateReadiness;

// Decides whether and when the program may quit, and turns SIGTERM into the same orderly quit
// with a hard deadline. Everything the running program must finish first reaches it through
// hooks that the app state installs. Main thread only, except the signal watcher.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class Reply { cancel, now, later };
    // Who asked: a signal's quit cannot be refused for good (its failsafe exits after the bound).
    enum class Source { user, signal };

    struct Hooks {
        std::function<bool()> hasPendingCaptureWork = [] { return false; };
        std::function<QCoro::Task<>()> prepareCaptureForQuit;
        // One quit-flush pass: every part with unsent work flushes; ends when all have reported
        // or after 0.8 seconds. The quit goes on at `kFlushBound` even if it never answers.
        std::function<QCoro::Task<>()> quitFlushPass;
        // Writes every unsaved document to its outbox; false when the file could not be written.
        std::function<bool()> persistOutbox;
        // The quit was stopped because unsaved text could not be written (with who asked).
        std::function<void(Source)> outboxWriteFailed;
        // Ends the program (QCoreApplication::exit(0) in the program).
        std::function<void()> terminate;
    };

    // The pass's own deadline (0.8 s) and some room for the main thread to run it.
    static constexpr std::chrono::milliseconds kFlushBound{1200};

    AppDelegate(UpdateReadiness &readiness, std::function<bool()> meetingBusy, QObject *parent = nullptr);

    Hooks &hooks() { return m_hooks; }

    // The termination decision. `later` means the quit goes on by itself once the flush ends.
    Reply terminateReply(Source source = Source::user);
    // A quit asked for by the user or the system: decides, and terminates now when allowed.
    void requestQuit(Source source = Source::user);
    bool quitting() const { return m_quitting; }

    // SIGTERM: the first one asks for the orderly quit and arms a 3-second hard exit (status 0);
    // later ones are ignored. Installed once per process.
    static void installTerminationSignalHandler(AppDelegate *delegate);

Q_SIGNALS:
    void quitStarted();

private:
    QCoro::Task<> finishQuit(bool capture);
    // The flush of quit `attempt` is over (it answered, or its bound passed): write the outbox and
    // end. Only the first call of the current attempt counts.
    void flushOver(quint64 attempt);
    // Writes the outbox; on failure the quit is called off (the program stays open and says so).
    bool persistForQuit();

    UpdateReadiness &m_readiness;
    std::function<bool()> m_meetingBusy;
    Hooks m_hooks;
    bool m_quitting = false;
    quint64 m_attempt = 0;
    bool m_flushing = false;
    QTimer m_flushBound;
    Source m_source = Source::user;
};

} // namespace ostrel::app
