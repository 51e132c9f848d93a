#pragma once

// Who records from the default microphone, as the sound server tells it. The sound server's
// client lives in the audio module (AudioModule.h); the program sees only this.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::audio {

struct InputRecorder {
    pid_t pid = 0;
    std::string binary;          // application.process.binary
    std::string applicationName; // application.name
    std::string applicationID;   // application.id (flatpak and portal ids)
    friend bool operator==(const InputRecorder &, const InputRecorder &) = default;
};

// A default input that is an output's monitor (what a sound server falls back to on a machine
// without a microphone) carries what that output plays: the capture never records it as the
// microphone, so it does not count as one.
inline bool isMonitorSourceName(std::string_view name) { return name.ends_with(".monitor"); }

class InputActivity {
public:
    virtual ~InputActivity() = default;
    // Connects and subscribes; false without a server. `onChanged` runs on the server thread
    // whenever a recording stream, a source or the default input changes.
    virtual bool start(std::function<void()> onChanged) = 0;
    virtual bool isConnected() const = 0;
    // The default input's name; empty without a server.
    virtual std::string defaultInputName() = 0;
    // The default input's name for people (the server's description of it); empty when there is
    // no default input, std::nullopt when it exists but its description cannot be read.
    virtual std::optional<std::string> defaultInputDescription() = 0;
    // Whether the default input is running (some stream records from it).
    virtual bool isInputRunning() = 0;
    // The processes recording from the default input, in the server's order.
    virtual std::vector<InputRecorder> inputRecorders() = 0;
};

} // namespace ostrel::audio
