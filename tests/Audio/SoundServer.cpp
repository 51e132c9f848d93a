/*
 * Runs a private PulseAudio daemon as a child process and gives tests clients that talk to it,
 * along with helpers that make and read speech files. The constructor starts the daemon in a
 * temporary folder, sets the default devices and starts two players of silence; only when all of
 * that has worked does the server count as running. Later clients reach the same daemon through
 * PULSE_SERVER. The destructor stops the players, then the daemon, then removes the folder. Apart
 * from this, text can be spoken to a WAV file, read back as floats and converted to 16 kHz.
 */
#include "SoundServer.h"

#include "audio/OstrelAudioDevices/AudioPCMConverter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char **environ;

namespace ostrel::audio::test {

namespace {
// Starts a program found through PATH and returns without waiting for it, so the caller has to
// reap the pid. 0 means nothing was started. A program that cannot be run may also show up only as
// a child exiting with 127, which is why callers that need success check the exit status too.
pid_t spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &extraEnvironment,
            bool quiet = true)
{
    // These pointers lead into the strings of `arguments`, which must stay alive until the spawn
    // call returns.
    std::vector<char *> argv;
    for (const auto &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The given variables replace any of the same name.
    std::vector<std::string> environment = extraEnvironment;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        // The name keeps its '=', so that "HOME=" replaces only HOME and not a longer name that
        // begins the same way.
        const auto name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                         [&](const std::string &x) { return x.rfind(name, 0) == 0; }))
            environment.push_back(entry);
    }
    // Pointers are taken only once `environment` is complete: a push_back could move the strings
    // and leave earlier pointers dangling.
    std::vector<char *> envp;
    for (auto &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are the child's standard output and error.
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}
} // namespace

SoundServer::SoundServer(MicrophoneFormat microphone)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. If it fails,
    // m_folder stays empty and the destructor has nothing to remove.
    char pattern[] = "/tmp/ostrel-sound-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    m_folder = pattern;
    const std::string socket = m_folder + "/native";
    m_address = "unix:" + socket;
    // With home, configuration and runtime paths all inside the folder, the daemon neither reads
    // nor disturbs the user's own PulseAudio files.
    const std::vector<std::string> environment = {"PULSE_RUNTIME_PATH=" + m_folder, "HOME=" + m_folder,
                                                  "XDG_RUNTIME_DIR=" + m_folder, "XDG_CONFIG_HOME=" + m_folder};
    // --daemonize=no keeps the daemon our direct child, so m_pid is the process the destructor can
    // signal and reap. The idle time of -1 stops it from quitting while no client is connected.
    std::vector<std::string> daemon = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--disable-shm=yes", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                   "module-null-sink sink_name=speakers rate=48000 channels=2", "-L",
                   "module-null-sink sink_name=micsink rate=" + std::to_string(microphone.rate) +
                       " channels=" + std::to_string(microphone.channels) + " format=" + microphone.format,
                   "-L",
                   "module-remap-source master=micsink.monitor source_name=testmic source_properties=\"device.description='Desk microphone'\"", "-L",
                   "module-always-sink"};
    if (microphone.tone)
        daemon.insert(daemon.end(), {"-L", "module-sine-source source_name=tonemic frequency=440 rate=" +
                                               std::to_string(microphone.rate)});
    m_pid = spawn(daemon, environment);
    if (m_pid <= 0)
        return;
    // Ready once the defaults can be set; at most five seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The same deadline also bounds the wait for the players below, so time spent here is taken
    // from theirs.
    while (std::chrono::steady_clock::now() < deadline) {
        // The socket file alone is not enough: both defaults must be accepted as well, or the loop
        // sleeps and tries again.
        if (std::filesystem::exists(socket)) {
            bool ok = true;
            for (const auto &command : {std::vector<std::string>{"pactl", "set-default-sink", "speakers"},
                                        std::vector<std::string>{"pactl", "set-default-source", microphone.tone ? "tonemic" : "testmic"}}) {
                const pid_t pid = spawn(command, {"PULSE_SERVER=" + m_address});
                int status = -1;
                ok = ok && pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            if (ok) {
                // A stand-in microphone delivers only while something plays into its sink; a real
                // one delivers all the time. Silence keeps it going, and keeps the speakers
                // running as a desktop's output usually is.
                m_silence = spawn({"paplay", "--raw", "--device=micsink", "--rate=48000", "--channels=1",
                                   "--format=s16le", "/dev/zero"},
                                  {"PULSE_SERVER=" + m_address});
                m_outputSilence = spawn({"paplay", "--raw", "--device=speakers", "--rate=48000", "--channels=2",
                                         "--format=s16le", "/dev/zero"},
                                        {"PULSE_SERVER=" + m_address});
                // Ready once both players are connected, so the microphone delivers from the start.
                while (m_silence > 0 && m_outputSilence > 0 && std::chrono::steady_clock::now() < deadline) {
                    // The short list prints one line for each playing stream, so counting lines
                    // counts the connected players.
                    const std::string command = "PULSE_SERVER='" + m_address + "' pactl list short sink-inputs";
                    int inputs = 0;
                    if (FILE *list = ::popen(command.c_str(), "r")) {
                        char line[512];
                        while (std::fgets(line, sizeof line, list))
                            ++inputs;
                        ::pclose(list);
                    }
                    if (inputs >= 2) {
                        m_ready = true;
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                // A player that did not start or a passed deadline leaves m_ready false. The
                // constructor still returns normally, so the destructor runs and cleans up.
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SoundServer::~SoundServer()
{
    // Players go first, while their server is still there. The check for a positive pid matters:
    // kill with pid 0 would signal the test's own process group.
    for (const pid_t player : {m_silence, m_outputSilence})
        if (player > 0) {
            ::kill(player, SIGTERM);
            waitpid(player, nullptr, 0);
        }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // A true result means the daemon is already reaped. Otherwise it gets SIGKILL after three
        // seconds, and the blocking waitpid then collects it.
        if (!waitPlayer(m_pid, 3000)) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    if (!m_folder.empty()) {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

pid_t SoundServer::play(const std::string &file, const std::string &sink) const
{
    return spawn({"paplay", "--device=" + sink, file}, {"PULSE_SERVER=" + m_address});
}

// pacat writes what it records to standard output, which spawn sends to /dev/null. It has no end
// of its own, so the caller must stop and reap it.
pid_t SoundServer::record(const std::vector<std::string> &properties) const
{
    std::vector<std::string> arguments = {"pacat", "--record"};
    for (const auto &p : properties)
        arguments.push_back("--property=" + p);
    return spawn(arguments, {"PULSE_SERVER=" + m_address});
}

// Blocks until pactl exits, without a time limit. Being killed by a signal counts as failure, like
// a nonzero exit status.
bool SoundServer::pactl(const std::vector<std::string> &arguments) const
{
    std::vector<std::string> command = {"pactl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(command, {"PULSE_SERVER=" + m_address});
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Polls every 10 ms. True means the process has ended and been reaped, so its pid must not be
// waited for again; it says nothing about the exit status. On false the caller still owns the
// process.
bool SoundServer::waitPlayer(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool speak(const std::string &text, const std::string &file)
{
    const pid_t pid = spawn({"espeak-ng", "-s", "150", "-w", file, text}, {});
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps only the first channel of 16-bit data. A file that cannot be opened gives a Wave with rate
// 0 and no samples. The format chunk has to come before the data chunk, since it sets the channel
// count and sample width used there.
Wave readWave(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wave wave;
    int channels = 1;
    int bits = 16;
    // Chunks start after the 12 bytes of "RIFF", size and "WAVE". Each has a 4-byte id and a
    // 4-byte size before its body.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        const std::string id(&bytes[at], 4);
        if (id == "fmt " && at + 24 <= bytes.size()) {
            std::uint16_t c = 0, b = 0;
            std::uint32_t r = 0;
            // The body starts at at + 8, with channels at body offset 2, rate at 4 and bits at 14.
            // Values are copied as stored, little-endian, so the host must be little-endian too.
            std::memcpy(&c, &bytes[at + 10], 2);
            std::memcpy(&r, &bytes[at + 12], 4);
            std::memcpy(&b, &bytes[at + 22], 2);
            channels = c;
            wave.rate = int(r);
            bits = b;
        } else if (id == "data" && bits == 16) {
            // espeak-ng writes a streaming header whose data size may be unset: read to the end.
            const std::size_t end = std::min<std::size_t>(bytes.size(), size == 0xFFFFFFFF || size == 0 ? bytes.size() : at + 8 + size);
            // Steps a whole frame at a time: for stereo that is 4 bytes, of which the first 2 are
            // read. An incomplete last frame is left out.
            for (std::size_t i = at + 8; i + 2 * std::size_t(channels) <= end; i += 2 * std::size_t(channels)) {
                std::int16_t v = 0;
                std::memcpy(&v, &bytes[i], 2);
                wave.samples.push_back(float(v) / 32768.0f);
            }
            break;
        }
        // Chunk bodies are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return wave;
}

std::vector<float> to16k(const Wave &wave)
{
    AudioPCMConverter converter(AudioSource::microphone, wave.rate);
    std::vector<float> out;
    // Feeds the converter in blocks, as a capture would: 10000 samples go in as 4096, 4096 and
    // 1808. finish() must come after the last block, and its samples belong at the end.
    for (std::size_t at = 0; at < wave.samples.size(); at += 4096) {
        const auto end = std::min(wave.samples.size(), at + 4096);
        auto part = converter.convert({std::vector<float>(wave.samples.begin() + std::ptrdiff_t(at),
                                                          wave.samples.begin() + std::ptrdiff_t(end))});
        out.insert(out.end(), part.begin(), part.end());
    }
    auto rest = converter.finish();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

} // namespace ostrel::audio::test
