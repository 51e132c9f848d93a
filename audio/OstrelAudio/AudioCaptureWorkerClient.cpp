/*
 * Spawns one worker process, talks to it and sees it through to its exit. Commands go out as JSON
 * lines over a socket; audio packets and JSON messages come back over a pipe read by one thread,
 * which wakes the caller blocked in request. Pending requests, the cached snapshot and the
 * lifecycle flags are shared under m_lock, while the input descriptor and the pid have locks of
 * their own. Launch comes first and can spawn only once. After that invalidate is the one-way step
 * that fails waiting requests, and stop waits for the reader thread to finish.
 */
#include "audio/OstrelAudio/AudioCaptureWorkerClient.h"

#include "audio/OstrelAudio/AudioDiagnosticsStore.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char **environ;

namespace ostrel::audio {

// `running` turns true in launch and false in readLoop once the child is reaped, both under
// `lock`, so whoever holds the lock and sees true has a pid that still belongs to the worker.
struct AudioCaptureWorkerClient::Process {
    std::mutex lock;
    std::condition_variable changed;
    pid_t pid = 0;
    bool running = false;

    void signal(int sig)
    {
        std::lock_guard guard(lock);
        // The child is reaped only under this lock, so the pid cannot have been reused.
        if (running)
            ::kill(pid, sig);
    }
    // True as soon as the process is not running, which includes one never started; false means
    // the timeout passed with it still marked running.
    bool waitExit(std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, timeout, [&] { return !running; });
    }
    // After `delay`, `sig` unless the process has ended. Holds the process, not the client.
    static void signalLater(std::shared_ptr<Process> process, std::chrono::milliseconds delay, int sig)
    {
        std::thread([process, delay, sig] {
            if (!process->waitExit(delay))
                process->signal(sig);
        }).detach();
    }
};

namespace {
constexpr auto kCommandTimeout = 5.0;
} // namespace

AudioCaptureWorkerClient::AudioCaptureWorkerClient(std::optional<std::string> executable)
    : m_process(std::make_shared<Process>())
{
    if (!executable || executable->empty())
        throw AudioWorkerError(AudioWorkerErrorKind::unavailable);
    m_executable = std::move(*executable);
}

AudioCaptureWorkerClient::~AudioCaptureWorkerClient()
{
    // The order matters: the reader ends only after end of file on the worker's output and the
    // worker's exit, so the worker must be told to end before the join. The delayed SIGKILL covers
    // a worker that does not obey SIGTERM.
    closeInput();
    m_process->signal(SIGTERM);
    if (m_reader.joinable()) {
        Process::signalLater(m_process, std::chrono::seconds(2), SIGKILL);
        m_reader.join();
    }
    // The worker has exited, so its standard error has reached its end.
    if (m_logReader.joinable())
        m_logReader.join();
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

pid_t AudioCaptureWorkerClient::processID() const
{
    std::lock_guard guard(m_process->lock);
    return m_process->pid;
}

std::optional<std::string> AudioCaptureWorkerClient::launch(const AudioWorkerStart &start, double timeoutSeconds)
{
    std::unique_lock spawning(m_spawnLock);
    {
        std::unique_lock guard(m_lock);
        // Refuses a second launch and one that follows stop. The guard is released first because
        // invalidate locks m_lock itself, and a std::mutex must not be locked twice by one thread.
        if (m_expectedExit || m_launched) {
            guard.unlock();
            invalidate(AudioWorkerErrorKind::unavailable);
            throw AudioWorkerError(AudioWorkerErrorKind::unavailable);
        }
        m_launched = true;
    }

    // Commands go over a socket so that writing to a worker that has gone fails with EPIPE
    // (MSG_NOSIGNAL) instead of raising SIGPIPE in the application.
    int commandPair[2] = {-1, -1};
    // The -1 marks let the cleanup below tell which descriptors were opened when a call in the
    // chain failed.
    int outputPipe[2] = {-1, -1};
    int logPipe[2] = {-1, -1};
    bool spawned = false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commandPair) == 0 &&
        ::pipe2(outputPipe, O_CLOEXEC) == 0 && (!onWorkerLog || ::pipe2(logPipe, O_CLOEXEC) == 0)) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commandPair[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
        if (logPipe[1] >= 0)
            posix_spawn_file_actions_adddup2(&actions, logPipe[1], STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The worker starts with default signal handling, whatever the application changed.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGTERM);
        // A spawned process inherits the calling thread's signal mask; with SIGTERM blocked there,
        // the polite way to end the worker would have no effect.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::string argument = "--audio-capture-worker";
        char *argv[] = {m_executable.data(), argument.data(), nullptr};
        pid_t pid = 0;
        {
            std::lock_guard guard(m_process->lock);
            if (::posix_spawn(&pid, m_executable.c_str(), &actions, &attributes, argv, environ) == 0) {
                m_process->pid = pid;
                m_process->running = true;
                spawned = true;
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // Our copies of the child's ends close, so the worker's exit reads as end of file.
    if (commandPair[1] >= 0)
        ::close(commandPair[1]);
    if (outputPipe[1] >= 0)
        ::close(outputPipe[1]);
    if (logPipe[1] >= 0)
        ::close(logPipe[1]);
    if (!spawned) {
        if (commandPair[0] >= 0)
            ::close(commandPair[0]);
        if (outputPipe[0] >= 0)
            ::close(outputPipe[0]);
        if (logPipe[0] >= 0)
            ::close(logPipe[0]);
        {
            // No reader will ever run: a stop must not wait for one.
            std::lock_guard guard(m_lock);
            m_readerDone = true;
        }
        invalidate(AudioWorkerErrorKind::unavailable);
        throw AudioWorkerError(AudioWorkerErrorKind::unavailable);
    }
    {
        std::lock_guard guard(m_writeLock);
        m_inputFd = commandPair[0];
    }
    m_outputFd = outputPipe[0];
    m_reader = std::thread([this] { readLoop(); });
    if (logPipe[0] >= 0)
        m_logReader = std::thread([this, fd = logPipe[0]] { readLogLoop(fd); });
    // Released before the start request, because stop takes the same lock: it must be able to run
    // while that request waits, and the catch below calls it on this very thread.
    spawning.unlock();

    try {
        return request(AudioWorkerAction::start, start, timeoutSeconds).warning;
    } catch (...) {
        stop();
        throw;
    }
}

void AudioCaptureWorkerClient::pause() { request(AudioWorkerAction::pause, std::nullopt, kCommandTimeout); }
void AudioCaptureWorkerClient::resume() { request(AudioWorkerAction::resume, std::nullopt, kCommandTimeout); }

// Registers a Pending under a fresh id, writes the command and sleeps until the reader thread or
// invalidate marks it done. The map and this call share the Pending, so it stays readable after
// its entry is erased.
AudioWorkerMessage AudioCaptureWorkerClient::request(AudioWorkerAction action, std::optional<AudioWorkerStart> start,
                                                     double timeoutSeconds)
{
    AudioWorkerCommand command{newUuidText(), action, std::move(start)};
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard guard(m_lock);
        if (m_invalidated)
            throw AudioWorkerError(AudioWorkerErrorKind::disconnected);
        if (action == AudioWorkerAction::start)
            m_startID = command.id;
        // Registered before the write: a reply that came first would find no entry, be ignored,
        // and leave this request to time out.
        m_pending[command.id] = pending;
    }
    // No early return is needed: invalidate marks this request done, so the wait below ends at
    // once.
    if (!writeCommand(command))
        invalidate(AudioWorkerErrorKind::disconnected);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::unique_lock guard(m_lock);
    if (!m_changed.wait_until(guard, deadline, [&] { return pending->done; })) {
        // One unanswered request ends the whole worker.
        guard.unlock();
        invalidate(AudioWorkerErrorKind::timedOut);
        terminateWorker();
        guard.lock();
        // Ends promptly, since entries are added only while m_invalidated is false and invalidate
        // fails whatever is left in the map. A reply that slips in before invalidate still wins
        // and is returned, although the worker is being ended.
        m_changed.wait(guard, [&] { return pending->done; });
    }
    if (pending->reply) {
        if (!pending->reply->succeeded)
            throw AudioWorkerError(AudioWorkerErrorKind::operationFailed);
        return *pending->reply;
    }
    throw AudioWorkerError(pending->error);
}

bool AudioCaptureWorkerClient::writeCommand(const AudioWorkerCommand &command)
{
    // Held for the whole line, so two commands cannot mix their bytes and closeInput cannot close
    // the descriptor in mid-write.
    std::lock_guard guard(m_writeLock);
    if (m_inputFd < 0)
        return false;
    const std::string line = command.toJsonLine();
    std::size_t written = 0;
    // send may take only part of the line: if 200 of 300 bytes go out, the next call starts at
    // offset 200 with 100 left.
    while (written < line.size()) {
        const auto n = ::send(m_inputFd, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += std::size_t(n);
    }
    return true;
}

void AudioCaptureWorkerClient::closeInput()
{
    std::lock_guard guard(m_writeLock);
    if (m_inputFd >= 0) {
        ::close(m_inputFd);
        // With the mark reset, a repeated call cannot close a descriptor number that has since
        // been given to something else.
        m_inputFd = -1;
    }
}

// Body of the reader thread. It finishes in a fixed order: stop reading, reap the process, clear
// `running`, invalidate, and set m_readerDone last, so a stop that sees the flag knows the rest is
// done.
void AudioCaptureWorkerClient::readLoop()
{
    std::uint8_t buffer[16384];
    try {
        for (;;) {
            const auto n = ::read(m_outputFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw AudioWorkerError(AudioWorkerErrorKind::disconnected);
            if (n == 0)
                break;
            for (auto &packet : m_transport.append(buffer, std::size_t(n))) {
                if (packet.kind == AudioWorkerTransportBuffer::Packet::Kind::audio) {
                    if (onAudio)
                        onAudio(LiveAudioWire::decodePipePayload(packet.payload));
                    continue;
                }
                const auto message = AudioWorkerMessage::fromJson(
                    std::string_view(reinterpret_cast<const char *>(packet.payload.data()), packet.payload.size()));
                if (message.droppedAudio && onDroppedAudio)
                    onDroppedAudio(*message.droppedAudio);
                handleMessage(message);
            }
        }
    } catch (...) {
        // Failures in decoding and exceptions from data callbacks end the reading here; escaping
        // the thread, they would terminate the application.
        invalidate(AudioWorkerErrorKind::invalidMessage);
    }

    // The worker's end: reap it (under the process lock, so no signal can reach a reused pid).
    pid_t pid = 0;
    {
        std::lock_guard guard(m_process->lock);
        pid = m_process->pid;
    }
    // WNOWAIT waits for the exit but leaves the child unreaped, so its pid stays reserved. The
    // long wait can therefore run without the process lock, which signal needs to reach the
    // worker; only the short waitpid holds it.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard guard(m_process->lock);
        int status = 0;
        ::waitpid(pid, &status, 0);
        m_process->running = false;
    }
    m_process->changed.notify_all();
    invalidate(AudioWorkerErrorKind::disconnected);
    std::lock_guard guard(m_lock);
    m_readerDone = true;
    m_changed.notify_all();
}

void AudioCaptureWorkerClient::readLogLoop(int fd)
{
    // A line longer than this is passed on in pieces rather than held without bound.
    constexpr std::size_t kLongestLine = 4096;
    std::string line;
    char buffer[4096];
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n')
                line.push_back(buffer[i]);
            // A line of 5000 characters is passed on as 4096 and then 904. Empty lines are
            // skipped, and so is the empty rest when the newline comes right after the 4096th
            // character.
            if (buffer[i] == '\n' || line.size() >= kLongestLine) {
                if (!line.empty())
                    onWorkerLog(line);
                line.clear();
            }
        }
    }
    if (!line.empty())
        onWorkerLog(line);
    ::close(fd);
}

void AudioCaptureWorkerClient::handleMessage(const AudioWorkerMessage &message)
{
    // Delivered before the invalidation check, so evidence still arrives after the client has been
    // given up, unlike the snapshot, notice and reply below.
    if (message.speakerEvidence && onSpeakerEvidence)
        onSpeakerEvidence(*message.speakerEvidence);
    {
        std::lock_guard guard(m_lock);
        if (m_invalidated)
            return;
    }
    if (message.snapshot) {
        // A snapshot must name the process this client spawned; for another pid the throw lands in
        // readLoop's catch and invalidates the client.
        if (message.snapshot->workerPID != processID())
            throw AudioWorkerError(AudioWorkerErrorKind::invalidMessage);
        {
            std::lock_guard guard(m_lock);
            m_cached = *message.snapshot;
            m_lastUpdate = monotonicSeconds();
        }
        if (message.snapshot->diagnostics)
            AudioDiagnosticsStore::shared().setLatest(*message.snapshot->diagnostics);
    }
    if (message.notice) {
        switch (*message.notice) {
        case AudioWorkerNotice::captureFailure:
        case AudioWorkerNotice::cleanupHeld:
        case AudioWorkerNotice::resumeSilence:
        case AudioWorkerNotice::systemLost:
            if (onFailureReport)
                onFailureReport(AudioWorkerErrorKind::operationFailed);
            break;
        default: break;
        }
        if (onNotice)
            onNotice(*message.notice);
    }
    // Handled after the snapshot of the same message, so a caller woken by the reply already finds
    // the new state in the cache.
    if (message.replyTo) {
        std::lock_guard guard(m_lock);
        const auto it = m_pending.find(*message.replyTo);
        // The worker ends after a start it refused: that end is expected, not a capture failure.
        if (!message.succeeded && message.replyTo == m_startID)
            m_expectedExit = true;
        if (it != m_pending.end()) {
            it->second->done = true;
            it->second->reply = message;
            m_pending.erase(it);
            m_changed.notify_all();
        }
    }
}

// The first call wins: its error is the one the waiting requests get, and later calls return at
// the flag. The callbacks run after m_lock is released, so they may call latestSnapshot.
void AudioCaptureWorkerClient::invalidate(AudioWorkerErrorKind error)
{
    bool report = false;
    {
        std::lock_guard guard(m_lock);
        if (m_invalidated)
            return;
        m_invalidated = true;
        // The cache is still readable after the worker is given up, so its live values are cleared
        // here rather than left to age out.
        m_cached.capturesSystemAudio = false;
        m_cached.micLevel = 0;
        m_cached.systemLevel = 0;
        report = !m_expectedExit;
        if (report && m_cached.diagnostics) {
            auto &diagnostics = *m_cached.diagnostics;
            diagnostics.status = AudioCaptureDiagnostics::Status::failed;
            diagnostics.updatedAt = referenceDateNow();
            diagnostics.recordFailure(AudioCaptureDiagnostics::Failure::workerExited);
            AudioDiagnosticsStore::shared().setLatest(diagnostics);
        }
        for (auto &[id, pending] : m_pending) {
            pending->done = true;
            pending->error = error;
        }
        m_pending.clear();
    }
    m_changed.notify_all();
    if (report) {
        if (onFailureReport)
            onFailureReport(error);
        if (onNotice)
            onNotice(AudioWorkerNotice::captureFailure);
    }
}

void AudioCaptureWorkerClient::terminateWorker()
{
    closeInput();
    m_process->signal(SIGTERM);
    Process::signalLater(m_process, std::chrono::seconds(2), SIGKILL);
}

void AudioCaptureWorkerClient::stop() noexcept
{
    bool wasExpected = false;
    bool launched = false;
    bool running = false;
    {
        // The flag is set under m_spawnLock, so a later launch sees it and refuses to spawn. Its
        // old value is kept because an earlier stop or a refused start may have set it already,
        // and then no stop command is sent.
        std::lock_guard spawned(m_spawnLock);
        {
            std::lock_guard guard(m_lock);
            wasExpected = m_expectedExit;
            m_expectedExit = true;
            launched = m_launched;
        }
        std::lock_guard guard(m_process->lock);
        running = m_process->running;
    }
    if (!wasExpected && running) {
        try {
            request(AudioWorkerAction::stop, std::nullopt, kCommandTimeout);
        } catch (...) {
            if (onNotice)
                onNotice(AudioWorkerNotice::cleanupHeld);
            terminateWorker();
        }
    }
    closeInput();
    // Without a launch there is no reader to set m_readerDone, and the wait below would never
    // return.
    if (!launched)
        return;
    // The closed input asks the worker to end by itself; each signal is sent only if it is still
    // running when the delay is over.
    Process::signalLater(m_process, std::chrono::seconds(2), SIGTERM);
    Process::signalLater(m_process, std::chrono::seconds(4), SIGKILL);
    std::unique_lock guard(m_lock);
    // The reader thread sets this flag, so a callback running on that thread must not call stop:
    // it would wait for itself.
    m_changed.wait(guard, [&] { return m_readerDone; });
}

AudioWorkerSnapshot AudioCaptureWorkerClient::latestSnapshot() const
{
    std::lock_guard guard(m_lock);
    AudioWorkerSnapshot snapshot = m_cached;
    if (!m_lastUpdate) {
        snapshot.micLevel = 0;
        snapshot.systemLevel = 0;
        return snapshot;
    }
    // Only the copy is aged, so repeated calls do not add up. At 0.4 seconds the levels stay and
    // the silence grows by 0.4; at 3 seconds the levels read 0 and the silence grows by 3, unless
    // capture is paused.
    const double age = std::max(0.0, monotonicSeconds() - *m_lastUpdate);
    if (age > 1.0) {
        snapshot.micLevel = 0;
        snapshot.systemLevel = 0;
    }
    if (!snapshot.isPaused)
        snapshot.micSilenceSeconds += age;
    return snapshot;
}

} // namespace ostrel::audio
