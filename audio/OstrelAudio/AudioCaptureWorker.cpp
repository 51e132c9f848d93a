#include "audio/OstrelAudio/AudioCaptureWorker.h"

#include "audio/OstrelAudio/AudioWorkerService.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

namespace ostrel::audio {

namespace {
// Commands in arrival order, handled one after another on their own thread.
class CommandStream {
public:
    void yield(AudioWorkerCommand command)
    {
        std::lock_guard lock(m_lock);
        m_commands.push_back(std::move(command));
        m_changed.notify_all();
    }
    void finish()
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }
    std::optional<AudioWorkerCommand> next()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return !m_commands.empty() || m_finished; });
        if (m_commands.empty())
            return std::nullopt;
        auto command = std::move(m_commands.front());
        m_commands.pop_front();
        return command;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<AudioWorkerCommand> m_commands;
    bool m_finished = false;
};

void readWorkerCommands(CommandStream &stream)
{
    std::string pending;
    char buffer[16384];
    for (;;) {
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pending.append(buffer, std::size_t(n));
        try {
            for (const auto &line : takeWorkerCommandLines(pending))
                stream.yield(AudioWorkerCommand::fromJson(line));
        } catch (...) {
            // A broken command channel ends reading like the end of input.
            return;
        }
    }
}
} // namespace

void runAudioCaptureWorker(CaptureDevices devices)
{
    // Writing to an output the application has closed must fail, not kill the worker.
    std::signal(SIGPIPE, SIG_IGN);

    // The process outlives every thread it starts: all of this lives until _exit.
    auto *output = new AudioWorkerOutput(STDOUT_FILENO);
    auto *service = new AudioWorkerService(*output, std::move(devices), ::getppid(), [](int status) { ::_exit(status); });
    auto *stream = new CommandStream;

    std::thread commands([service, stream] {
        while (auto command = stream->next())
            service->handle(*command);
    });

    std::thread timer([service] {
        auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        for (;;) {
            std::this_thread::sleep_until(next);
            next += std::chrono::milliseconds(50);
            service->tick();
        }
    });
    timer.detach();

    readWorkerCommands(*stream);
    stream->finish();
    // Commands already read are handled before the orderly end, so a "stop" sent just before the
    // input closed still gets its reply.
    commands.join();
    service->shutdown();
    ::_exit(0);
}

} // namespace ostrel::audio
