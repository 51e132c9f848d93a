/*
 * Runs a quit as a sequence: decide, finish capture work, flush, write the outbox, then call the
 * terminate hook. terminateReply() settles a quit at once when nothing asynchronous is needed;
 * otherwise finishQuit() carries it on and flushOver() ends it, whether the flush answered or its
 * timer ran out. An attempt number ties late answers to the quit they belong to. SIGTERM enters
 * the same path through a pipe and a watcher thread, which posts the request to the main thread.
 */
#include "Ostrel/App/AppDelegate.h"

#include "Ostrel/Window/UpdateReadiness.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace ostrel::app {

namespace {
int g_signalPipe[2] = {-1, -1};
QPointer<AppDelegate> g_delegate;

extern "C" void onSigterm(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the watcher thread.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

AppDelegate::AppDelegate(UpdateReadiness &readiness, std::function<bool()> meetingBusy, QObject *parent)
    : QObject(parent), m_readiness(readiness), m_meetingBusy(std::move(meetingBusy))
{
    m_flushBound.setSingleShot(true);
    m_flushBound.setInterval(kFlushBound);
    // Reading m_attempt here is enough: a new attempt starts only after flushOver() has stopped
    // this timer for the old one.
    connect(&m_flushBound, &QTimer::timeout, this, [this] {
        qCWarning(Log::app()) << "Quit flush did not answer in time; quitting without it";
        flushOver(m_attempt);
    });
}

AppDelegate::Reply AppDelegate::terminateReply(Source source)
{
    // A running meeting outranks an update install: the install mark is cleared and the quit
    // refused before any quit state changes.
    if (m_readiness.isInstalling() && m_meetingBusy && m_meetingBusy()) {
        m_readiness.setInstalling(false);
        return Reply::cancel;
    }
    if (m_quitting)
        return Reply::later;
    m_quitting = true;
    m_source = source;
    Q_EMIT quitStarted();
    // Capture work counts only when it is pending and there is a hook to finish it. With neither
    // that nor a flush hook, the answer is given synchronously below.
    const bool capture = m_hooks.hasPendingCaptureWork && m_hooks.hasPendingCaptureWork() && m_hooks.prepareCaptureForQuit;
    if (!capture && !m_hooks.quitFlushPass)
        return persistForQuit() ? Reply::now : Reply::cancel;
    finishQuit(capture);
    return Reply::later;
}

QCoro::Task<> AppDelegate::finishQuit(bool capture)
{
    // The object may be destroyed during either wait, so members are touched afterwards only once
    // this pointer has been checked.
    QPointer<AppDelegate> self(this);
    const quint64 attempt = ++m_attempt;
    if (capture)
        co_await m_hooks.prepareCaptureForQuit();
    if (!self || attempt != m_attempt)
        co_return;
    m_flushing = true;
    if (m_hooks.quitFlushPass) {
        // The quit must not hang on a pass whose answer never comes: the bound ends it too.
        m_flushBound.start();
        co_await m_hooks.quitFlushPass();
    }
    // Passes this coroutine's own number, not the current one. If attempt 1 times out and its save
    // fails, a second quit becomes attempt 2; a late answer then calls flushOver(1), which returns
    // because 1 is not 2.
    if (self)
        flushOver(attempt);
}

void AppDelegate::flushOver(quint64 attempt)
{
    if (attempt != m_attempt || !m_flushing)
        return;
    m_flushing = false;
    m_flushBound.stop();
    if (persistForQuit() && m_hooks.terminate)
        m_hooks.terminate();
}

bool AppDelegate::persistForQuit()
{
    if (!m_hooks.persistOutbox || m_hooks.persistOutbox())
        return true;
    // Quitting now would lose typed text that only lives in memory: stay open. A signal's quit
    // still ends at the failsafe's bound.
    qCCritical(Log::app()) << "Quit stopped: unsaved changes could not be written to disk";
    // Cleared before the hook runs, so that a further quit request is decided afresh instead of
    // being answered with later.
    m_quitting = false;
    if (m_hooks.outboxWriteFailed)
        m_hooks.outboxWriteFailed(m_source);
    return false;
}

void AppDelegate::requestQuit(Source source)
{
    if (terminateReply(source) == Reply::now && m_hooks.terminate)
        m_hooks.terminate();
}

void AppDelegate::installTerminationSignalHandler(AppDelegate *delegate)
{
    // Each call replaces the delegate, but the pipe, watcher and handler are set up at most once.
    g_delegate = delegate;
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    if (::pipe(g_signalPipe) != 0) {
        qCCritical(Log::app()) << "SIGTERM handling could not be installed";
        return;
    }
    // The watcher arms the failsafe itself, so a blocked main thread cannot keep the program
    // alive past the deadline.
    std::thread([] {
        char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) != 1) {
        }
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            qCCritical(Log::app()) << "SIGTERM failsafe: graceful quit didn't finish in 3s, hard exit";
            ::_exit(0);
        }).detach();
        // The delegate belongs to the main thread, so the watcher only queues the request there.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (g_delegate)
                    g_delegate->requestQuit(AppDelegate::Source::signal);
                else
                    QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        // Later signals: drained and ignored.
        while (::read(g_signalPipe[0], &byte, 1) >= 0) {
        }
    }).detach();
    // The handler goes in last, when the pipe is open and its reader started, so it cannot write
    // to the initial descriptor of -1.
    struct sigaction action {};
    action.sa_handler = onSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace ostrel::app

#include "moc_AppDelegate.cpp"
