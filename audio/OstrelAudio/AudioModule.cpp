/*
 * Finds a table of audio functions, in the process itself or in a shared library beside the
 * program, and forwards three calls through it. The search runs once, on first use, and its result
 * is kept even when null; the wrappers then return an empty value or a null pointer.
 */
#include "audio/OstrelAudio/AudioModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace ostrel::audio {
namespace {

const AudioModule::Functions *loadAudioModule()
{
    // A process that links the devices (the tests) has the entry already.
    if (auto entry = reinterpret_cast<AudioModule::Entry>(dlsym(RTLD_DEFAULT, AudioModule::kEntry)))
        return entry();
    const std::string path = AudioModule::defaultPath();
    // Kept for the life of the process: the sources and connections it makes use its code.
    void *library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        std::fprintf(stderr, "ostrel: the audio module did not load: %s\n", error ? error : "no program folder");
        return nullptr;
    }
    const auto entry = reinterpret_cast<AudioModule::Entry>(dlsym(library, AudioModule::kEntry));
    if (!entry) {
        std::fprintf(stderr, "ostrel: the audio module has no entry: %s\n", path.c_str());
        return nullptr;
    }
    return entry();
}

} // namespace

std::string AudioModule::defaultPath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string program(buffer, std::size_t(length));
    const auto slash = program.rfind('/');
    if (slash == std::string::npos)
        return {};
    // For /opt/app/ostrel the last slash is at 8, so 9 characters are kept:
    // /opt/app/libostrel-audio.so.
    return program.substr(0, slash + 1) + "libostrel-audio.so";
}

const AudioModule::Functions *AudioModule::functions()
{
    // A local static is initialised once even when threads race for the first call; a failed load
    // is not tried again.
    static const Functions *const loaded = loadAudioModule();
    return loaded;
}

CaptureDevices AudioModule::captureDevices()
{
    const Functions *module = functions();
    return module ? module->captureDevices() : CaptureDevices{};
}

std::unique_ptr<InputActivity> AudioModule::inputActivity()
{
    const Functions *module = functions();
    return module ? module->inputActivity() : nullptr;
}

AudioCaptureDiagnostics::Hardware AudioModule::hardwareSnapshot()
{
    const Functions *module = functions();
    return module ? module->hardwareSnapshot() : AudioCaptureDiagnostics::Hardware{};
}

} // namespace ostrel::audio
