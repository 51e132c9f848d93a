#pragma once

// The clock of speaker detection in the capture worker: while started, it reads the meeting
// programs' accessibility scenes about every 300 milliseconds on a thread of its own, lets its
// interpreter make one snapshot of each read, hands it to the callback and keeps its status.

#include "Ostrel/Live/Speakers/MeetingSpeakerInterpreter.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ostrel::live {

class MeetingSpeakerAXSource {
public:
    virtual ~MeetingSpeakerAXSource() = default;
    // The scenes of one read, or none with the reason. Never throws.
    virtual std::pair<std::vector<MeetingSpeakerAXScene>, std::optional<MeetingSpeakerStatus>> readScenes() = 0;
};

class MeetingSpeakerObserver {
public:
    using Callback = std::function<void(const MeetingSpeakerSnapshot &)>;
    static constexpr auto kPeriod = std::chrono::milliseconds(300);

    // `period` other than kPeriod is for tests, which cannot rely on the scheduler keeping time.
    MeetingSpeakerObserver(std::shared_ptr<MeetingSpeakerAXSource> source, QUuid nameSpace, std::optional<QString> profileName,
                           std::chrono::milliseconds period = kPeriod);
    ~MeetingSpeakerObserver();

    // Starts a new run (ending any running one); the first look follows at once.
    void start(Callback callback);
    // Ends the run. From another thread it returns once a look in progress has finished; from
    // within the callback it returns at once.
    void stop();
    MeetingSpeakerStatus currentStatus() const;
    bool isRunning() const;

    // Seconds of the clock the speaker timeline stamps with.
    static double hostSeconds();

private:
    void run();
    void tick(std::uint64_t generation);

    std::shared_ptr<MeetingSpeakerAXSource> m_source;
    const std::chrono::milliseconds m_period;
    MeetingSpeakerInterpreter m_interpreter;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::uint64_t m_generation = 0;
    Callback m_callback;
    MeetingSpeakerStatus m_currentStatus = MeetingSpeakerStatus::noMeeting;
    bool m_running = false;
    bool m_ticking = false;
    bool m_quit = false;
    std::chrono::steady_clock::time_point m_next;
    std::thread m_thread;
};

} // namespace ostrel::live
