#pragma once

// A private PulseAudio daemon for one test: null sinks for the speakers and for a stand-in
// microphone (its monitor remapped as an ordinary source), on a socket of its own, stopped with
// the fixture. And speech made with espeak-ng.

#include <sys/types.h>

#include <string>
#include <vector>

namespace ostrel::audio::test {

// The stand-in microphone's sample format, as a sound server's source may have it.
struct MicrophoneFormat {
    int rate = 48000;
    int channels = 1;
    std::string format = "s16le"; // PulseAudio's name: s16le, float32le, s32le ...
    // A generated 440 Hz tone (the server's sine source, float at `rate`) as the default input
    // in place of the stand-in microphone; it hands over its audio ahead of the clock, in bursts.
    bool tone = false;
};

class SoundServer {
public:
    explicit SoundServer(MicrophoneFormat microphone = {});
    ~SoundServer();
    bool isRunning() const { return m_pid > 0 && m_ready; }
    // "unix:<socket>", for PULSE_SERVER.
    const std::string &address() const { return m_address; }
    // Plays a file into a sink; returns the player's pid (reap with waitPlayer).
    pid_t play(const std::string &file, const std::string &sink) const;
    static bool waitPlayer(pid_t pid, int timeoutMs);
    // Records from the default source with the given stream properties ("key=value"), into
    // nothing; returns the recorder's pid.
    pid_t record(const std::vector<std::string> &properties) const;
    const std::string &folder() const { return m_folder; }
    // Runs pactl against this server (load a module, change a default); true when it succeeded.
    bool pactl(const std::vector<std::string> &arguments) const;

private:
    std::string m_folder;
    std::string m_address;
    pid_t m_pid = 0;
    pid_t m_silence = 0;
    pid_t m_outputSilence = 0;
    bool m_ready = false;
};

struct Wave {
    int rate = 0;
    std::vector<float> samples; // first channel
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
};

// Speaks `text` into a WAV file; false when espeak-ng is missing or fails.
bool speak(const std::string &text, const std::string &file);
Wave readWave(const std::string &file);
// The wave at 16 kHz mono.
std::vector<float> to16k(const Wave &wave);

} // namespace ostrel::audio::test
