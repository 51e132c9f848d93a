#include "Ostrel/Live/Speakers/MeetingSpeakerObserver.h"

#include "audio/OstrelAudioCore/MonotonicClock.h"

namespace ostrel::live {

MeetingSpeakerObserver::MeetingSpeakerObserver(std::shared_ptr<MeetingSpeakerAXSource> source, QUuid nameSpace,
                                               std::optional<QString> profileName, std::chrono::milliseconds period)
    : m_source(std::move(source)), m_period(period), m_interpreter(nameSpace, MeetingSpeakerAXLimits{}, std::move(profileName))
{
    m_thread = std::thread([this] { run(); });
}

MeetingSpeakerObserver::~MeetingSpeakerObserver()
{
    {
        std::lock_guard guard(m_lock);
        m_quit = true;
        m_running = false;
        m_callback = nullptr;
    }
    m_wake.notify_all();
    m_thread.join();
}

double MeetingSpeakerObserver::hostSeconds()
{
    return audio::monotonicSeconds();
}

void MeetingSpeakerObserver::start(Callback callback)
{
    stop();
    {
        std::lock_guard guard(m_lock);
        ++m_generation;
        m_callback = std::move(callback);
        m_running = true;
        m_next = std::chrono::steady_clock::now();
    }
    m_wake.notify_all();
}

void MeetingSpeakerObserver::stop()
{
    std::unique_lock guard(m_lock);
    ++m_generation;
    m_callback = nullptr;
    m_currentStatus = MeetingSpeakerStatus::noMeeting;
    m_running = false;
    m_wake.notify_all();
    // On the observer's own thread (inside the callback) waiting would never end.
    if (std::this_thread::get_id() != m_thread.get_id())
        m_wake.wait(guard, [this] { return !m_ticking; });
}

MeetingSpeakerStatus MeetingSpeakerObserver::currentStatus() const
{
    std::lock_guard guard(m_lock);
    return m_currentStatus;
}

bool MeetingSpeakerObserver::isRunning() const
{
    std::lock_guard guard(m_lock);
    return m_running;
}

void MeetingSpeakerObserver::run()
{
    std::unique_lock guard(m_lock);
    while (!m_quit) {
        if (!m_running) {
            m_wake.wait(guard);
            continue;
        }
        if (std::chrono::steady_clock::now() < m_next) {
            m_wake.wait_until(guard, m_next);
            continue;
        }
        // Looks missed while a slow one ran are not made up.
        m_next = std::chrono::steady_clock::now() + m_period;
        const std::uint64_t generation = m_generation;
        m_ticking = true;
        guard.unlock();
        tick(generation);
        guard.lock();
        m_ticking = false;
        m_wake.notify_all();
    }
}

void MeetingSpeakerObserver::tick(std::uint64_t generation)
{
    {
        std::lock_guard guard(m_lock);
        if (generation != m_generation || !m_callback)
            return;
    }
    const double readStart = hostSeconds();
    auto [scenes, status] = m_source->readScenes();
    const double readEnd = hostSeconds();
    auto [stamped, stampedStatus] = MeetingSpeakerInterpreter::stampScenes(std::move(scenes), status, readStart, readEnd);
    MeetingSpeakerSnapshot snapshot;
    {
        std::lock_guard interpreting(m_interpreter.lock);
        snapshot = m_interpreter.interpret(stamped, stampedStatus, readEnd);
    }
    Callback callback;
    {
        std::lock_guard guard(m_lock);
        if (generation != m_generation)
            return;
        m_currentStatus = snapshot.status;
        callback = m_callback;
    }
    if (callback)
        callback(snapshot);
}

} // namespace ostrel::live
