#pragma once

// Who records from the default microphone, read from the sound server's recording streams:
// whether the default input runs, and the process behind each stream that records from it.
// Changes are announced on the server connection's own thread; queries block briefly.

#include "audio/OstrelAudio/InputActivity.h"

#include <memory>

namespace ostrel::audio {

class PulseInputActivity final : public InputActivity {
public:
    PulseInputActivity();
    ~PulseInputActivity() override;
    PulseInputActivity(const PulseInputActivity &) = delete;
    PulseInputActivity &operator=(const PulseInputActivity &) = delete;

    bool start(std::function<void()> onChanged) override;
    bool isConnected() const override;
    std::string defaultInputName() override;
    std::optional<std::string> defaultInputDescription() override;
    bool isInputRunning() override;
    std::vector<InputRecorder> inputRecorders() override;

    struct Connection;

private:
    std::unique_ptr<Connection> m_connection;
};

} // namespace ostrel::audio
