/*
 * Records one stream of the sound server and hands it on as timed float packets. start connects,
 * picks the device, opens the stream and launches a filler thread. From then on the loop's thread
 * reads fragments, places them on m_timeline and sends them through receive to deliver, while the
 * filler releases held microphone audio or fills silence into the system sound through the same
 * deliver. Both work under the loop's lock, which guards the stream's state; m_silenceLock guards
 * only the silence and resume checks. stop joins the filler first, then tears down stream, context
 * and loop.
 */
#include "audio/OstrelAudioDevices/PulseSource.h"

#include "audio/OstrelAudio/InputActivity.h"

#include "audio/OstrelAudioCore/MonotonicClock.h"
#include "audio/OstrelAudioDevices/PulseLoop.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace ostrel::audio {

using pulse::connectLocked;
using pulse::disconnect;
using pulse::waitFor;

namespace {
double unixNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Filled by readServerInfo during a wait; the loop is carried along because the callback has to
// signal it.
struct ServerNames {
    pa_threaded_mainloop *loop;
    std::string defaultSink;
    std::string defaultSource;
};

void readServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *names = static_cast<ServerNames *>(data);
    if (info) {
        names->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        names->defaultSource = info->default_source_name ? info->default_source_name : "";
    }
    pa_threaded_mainloop_signal(names->loop, 0);
}

// Serves source and sink queries alike; found separates a real entry from a failed lookup, which
// leaves the zeros in place.
struct SourceFormat {
    pa_threaded_mainloop *loop;
    std::string monitorOf; // for a sink query: its monitor source
    double rate = 0;
    int channels = 0;
    std::string description;
    bool found = false;
};

void readSourceFormat(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *format = static_cast<SourceFormat *>(data);
    if (!eol && info) {
        format->rate = info->sample_spec.rate;
        format->channels = info->sample_spec.channels;
        format->description = info->description ? info->description : "";
        format->found = true;
    }
    // Signals after the entry as well as at the end of the list; the early wake-up is harmless
    // because waitFor checks the operation again.
    pa_threaded_mainloop_signal(format->loop, 0);
}

void readSinkFormat(pa_context *, const pa_sink_info *info, int eol, void *data)
{
    auto *format = static_cast<SourceFormat *>(data);
    if (!eol && info) {
        format->monitorOf = info->monitor_source_name ? info->monitor_source_name : "";
        format->rate = info->sample_spec.rate;
        format->channels = info->sample_spec.channels;
        format->description = info->description ? info->description : "";
        format->found = true;
    }
    pa_threaded_mainloop_signal(format->loop, 0);
}
} // namespace

// The functions here run on the loop's thread with its lock held, and get the PulseSource as their
// data pointer.
struct PulseSource::Callbacks {
    static void streamState(pa_stream *stream, void *data)
    {
        auto *self = static_cast<PulseSource *>(data);
        pa_threaded_mainloop_signal(self->m_loop, 0);
        const auto state = pa_stream_get_state(stream);
        // The signal above comes first so that start's wait sees the new state; m_stopping keeps a
        // deliberate end from being reported as an error.
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && !self->m_stopping && self->onCaptureError)
            self->onCaptureError("the sound server ended the recording stream");
    }
    static void contextState(pa_context *context, void *data)
    {
        auto *self = static_cast<PulseSource *>(data);
        pa_threaded_mainloop_signal(self->m_loop, 0);
        const auto state = pa_context_get_state(context);
        if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && !self->m_stopping && self->onCaptureError)
            self->onCaptureError("the sound server went away");
    }
    static void read(pa_stream *, std::size_t bytes, void *data) { static_cast<PulseSource *>(data)->handleRead(bytes); }
    static void subscription(pa_context *, pa_subscription_event_type_t, std::uint32_t, void *data)
    {
        static_cast<PulseSource *>(data)->handleServerChange();
    }
    static void changedServerInfo(pa_context *, const pa_server_info *info, void *data)
    {
        auto *self = static_cast<PulseSource *>(data);
        if (!info || self->m_stopping)
            return;
        const char *name = self->m_kind == Kind::microphone ? info->default_source_name : info->default_sink_name;
        // The exchange comes after the name comparison, so the flag is taken only by a real
        // change, and one run reports at most one route change until start clears the flag.
        if (name && self->m_defaultName != name && !self->m_routeReported.exchange(true) && self->onRouteChange)
            self->onRouteChange();
    }
};

PulseSource::PulseSource(Kind kind) : m_kind(kind) {}

PulseSource::~PulseSource() { stop(); }

void PulseSource::start(PacketHandler handler)
{
    // Ends a former run, so start also serves as restart. m_device is kept on purpose: the
    // microphone branch below may fall back on it.
    stop();
    m_handler = std::move(handler);
    m_stopping = false;
    m_routeReported = false;
    {
        // beginResumeValidation changes this state under the same lock. Zeros counted in the last
        // run, or a resume check still open, must not carry over.
        std::lock_guard lock(m_silenceLock);
        m_silenceMonitor = SilenceMonitor{};
        m_windowSeconds = 0;
        m_windowPeak = 0;
        m_validatingResume = false;
    }
    // Makes silentSeconds count from this start instead of from the last run's voice.
    markVoice();
    // Relies on the loop being locked whenever it exists, which holds from connectLocked until the
    // unlock near the end. It also works with a null loop, and never returns.
    const auto fail = [this](const std::string &why) {
        teardownLocked();
        throw std::runtime_error(why);
    };
    if (!connectLocked(m_loop, m_context, "Ostrel capture"))
        fail("the sound server cannot be reached");
    // Replaces the callback set while connecting; the new one signals the loop too, so the waits
    // below still wake if the connection fails.
    pa_context_set_state_callback(m_context, Callbacks::contextState, this);

    ServerNames names{m_loop, {}, {}};
    waitFor(m_loop, pa_context_get_server_info(m_context, readServerInfo, &names));
    SourceFormat format{m_loop, {}, 0, 0, {}, false};
    if (m_kind == Kind::microphone) {
        // Remembers the default even when another device is opened. If the default is a monitor
        // and the old microphone goes on, a later switch to a different default is still noticed.
        m_defaultName = names.defaultSource;
        // An output's monitor made the default in the middle of a recording is no microphone
        // either: the microphone of the last run goes on, while it is there.
        if (!isMonitorSourceName(names.defaultSource) || m_device.empty())
            m_device = names.defaultSource;
        waitFor(m_loop, pa_context_get_source_info_by_name(m_context, m_device.c_str(), readSourceFormat, &format));
        // A default source that is itself a monitor is no microphone.
        if (!format.found || m_device.empty() || isMonitorSourceName(m_device) || !(format.rate > 0) ||
            format.channels < 1) {
            // The teardown frees the loop before the throw. This error carries a kind, so a caller
            // can tell a missing microphone from the other failures.
            teardownLocked();
            throw CaptureSourceError(CaptureSourceError::Kind::noInputDevice, "no microphone is available");
        }
    } else {
        m_defaultName = names.defaultSink;
        waitFor(m_loop, pa_context_get_sink_info_by_name(m_context, names.defaultSink.c_str(), readSinkFormat, &format));
        if (!format.found || format.monitorOf.empty())
            fail("no output device to record from");
        m_device = format.monitorOf;
    }
    m_rate = format.rate;
    // The stream is opened with this count, so the server converts a wider device: 12 channels are
    // recorded as 8.
    m_channels = std::clamp(format.channels, 1, 8);

    pa_context_set_subscribe_callback(m_context, Callbacks::subscription, this);
    // Nobody waits for this request, and a failure costs only the route reports, not the
    // recording.
    pa_operation *subscribe = pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
    if (subscribe)
        pa_operation_unref(subscribe);

    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, std::uint32_t(m_rate), std::uint8_t(m_channels)};
    if (!pa_sample_spec_valid(&spec))
        fail("the device's format cannot be recorded");
    m_stream = pa_stream_new(m_context, m_kind == Kind::microphone ? "Microphone" : "System audio", &spec, nullptr);
    if (!m_stream)
        fail("the recording stream cannot be made");
    // Both callbacks are set before connecting, so that no state change or early audio is missed.
    pa_stream_set_state_callback(m_stream, Callbacks::streamState, this);
    pa_stream_set_read_callback(m_stream, Callbacks::read, this);
    pa_buffer_attr attributes{};
    // The value -1 leaves the maximum buffer length to the server.
    attributes.maxlength = std::uint32_t(-1);
    // The server wakes the reading thread once per fragment: 60 ms for the microphone, handed on
    // as three packets of its 20-ms buffer (each wake-up cost more than the audio it carried), 50
    // ms for the other applications' sound, whose packets only wait to be paired.
    attributes.fragsize = std::uint32_t(pa_usec_to_bytes(m_kind == Kind::microphone ? 60000 : 50000, &spec));
    // Audio may arrive as soon as the stream is connected, before it is seen ready.
    m_timeline = m_kind == Kind::microphone ? StreamTimeline(m_rate, monotonicSeconds(), firstPacketPastSeconds)
                                            : StreamTimeline(m_rate, monotonicSeconds());
    // Pieces held from the last run carry times that mean nothing on the new timeline.
    m_early.clear();
    m_earlyFrames = 0;
    if (pa_stream_connect_record(m_stream, m_device.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
        fail("the recording stream cannot be connected");
    // The wait gives up the lock, so handleRead may already deliver packets while start is still
    // in this loop.
    for (;;) {
        const auto state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state))
            fail("the recording stream failed to start");
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (m_kind == Kind::microphone)
        std::fprintf(stderr, "mic recording started (%f Hz, %u ch)\n", m_rate, unsigned(m_channels));
    m_fillerStop = false;
    // Started last, so a start that throws leaves no thread behind to join.
    m_filler = std::thread([this] {
        auto pause = std::chrono::milliseconds(m_kind == Kind::microphone ? 10 : 20);
        while (!m_fillerStop) {
            // Sleeps without the lock so that reading goes on; stop may have to wait for one such
            // pause.
            std::this_thread::sleep_for(pause);
            pa_threaded_mainloop_lock(m_loop);
            // Read under the lock, so a teardown cannot begin halfway through a round.
            if (!m_stopping) {
                if (m_kind == Kind::microphone)
                    releaseDueLocked();
                else
                    fillSilenceLocked();
            }
            pause = fillerPauseLocked();
            pa_threaded_mainloop_unlock(m_loop);
        }
    });
}

std::chrono::milliseconds PulseSource::fillerPauseLocked() const
{
    // Short steps only while there is work: held microphone audio, or an output quiet long
    // enough to be filled; otherwise the filler looks again in a tenth of a second, or when the
    // output could first count as quiet, so a stopped output is filled as soon as before.
    using std::chrono::milliseconds;
    if (m_kind == Kind::microphone)
        return milliseconds(m_early.empty() ? 100 : 10);
    const double untilQuiet = m_timeline.nextFillTime() - monotonicSeconds();
    if (untilQuiet <= 0)
        return milliseconds(20);
    // Rounding up avoids waking just before the output counts as quiet: 0.0342 s gives 35 ms,
    // while 0.005 s is raised to 20 ms and 0.25 s cut to 100 ms.
    return milliseconds(std::clamp<long>(long(std::ceil(untilQuiet * 1000)), 20, 100));
}

void PulseSource::fillSilenceLocked()
{
    // In 10 ms packets.
    const auto step = std::int64_t(m_rate / 100);
    // At 48000 Hz a step is 480 frames, so stereo needs 960 zero samples for each start time the
    // timeline returns.
    for (const double start : m_timeline.fill(monotonicSeconds(), step)) {
        m_silence.assign(std::size_t(step * m_channels), 0.0f);
        deliver(m_silence.data(), step, start);
    }
}

// The caller holds the lock, or there is no loop at all. Callbacks are dropped before the stream
// is disconnected, and the stream is released before its context. Afterwards the loop is freed and
// null, so there is nothing left to unlock.
void PulseSource::teardownLocked()
{
    m_stopping = true;
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    disconnect(m_loop, m_context, true);
}

void PulseSource::stop()
{
    // Joined before the lock is taken: the filler needs the lock in each round, so joining while
    // holding it would deadlock.
    if (m_filler.joinable()) {
        m_fillerStop = true;
        m_filler.join();
    }
    // Null when the source was never started, is already stopped or failed to start, which makes
    // repeated calls harmless.
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    teardownLocked();
    m_level = 0;
    if (m_kind == Kind::microphone)
        std::fprintf(stderr, "mic recording stopped\n");
}

void PulseSource::handleServerChange()
{
    if (m_stopping || m_routeReported)
        return;
    // This runs on the loop's thread, which cannot wait for its own answer, so the comparison is
    // left to changedServerInfo.
    pa_operation *operation = pa_context_get_server_info(m_context, Callbacks::changedServerInfo, this);
    if (operation)
        pa_operation_unref(operation);
}

void PulseSource::handleRead(std::size_t)
{
    // Drains all fragments that are ready, since one callback may stand for several.
    while (!m_stopping && pa_stream_readable_size(m_stream) > 0) {
        const void *data = nullptr;
        std::size_t bytes = 0;
        // Zero bytes means an empty buffer, with nothing to drop.
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A 60 ms mono fragment at 48000 Hz has 11520 bytes, which is 2880 frames.
        const auto frames = std::int64_t(bytes / (sizeof(float) * std::size_t(m_channels)));
        const auto placed = m_timeline.place(frames, monotonicSeconds());
        // The timeline may refuse frames at the front: with 480 of 2880 skipped, 2400 are kept,
        // read from 480 frames into the fragment.
        const auto kept = frames - placed.skippedFrames;
        if (kept > 0 && data) {
            receive(static_cast<const float *>(data) + placed.skippedFrames * m_channels, kept, placed.time);
        } else if (kept > 0) {
            // A hole is audio the server lost: silence keeps the timeline whole.
            m_silence.assign(std::size_t(kept * m_channels), 0.0f);
            receive(m_silence.data(), kept, placed.time);
        }
        // Needed after each successful peek, also when no frame was kept; otherwise the next peek
        // would return the same fragment.
        pa_stream_drop(m_stream);
    }
}

void PulseSource::receive(const float *data, std::int64_t frames, double time)
{
    // System sound is never held back; only microphone audio waits in m_early for its time.
    if (m_kind != Kind::microphone) {
        deliver(data, frames, time);
        return;
    }
    // Each piece keeps the time the timeline gave it, so the pieces stay as continuous as it is.
    m_early.push_back({time, std::vector<float>(data, data + frames * m_channels)});
    m_earlyFrames += frames;
    // At 48000 Hz the limit is 240000 held frames. Beyond it all held audio is thrown away, the
    // new piece included, and the error is reported.
    if (double(m_earlyFrames) / m_rate > maximumEarlySeconds) {
        m_early.clear();
        m_earlyFrames = 0;
        if (onCaptureError)
            onCaptureError("the microphone delivers faster than the clock");
        return;
    }
    releaseDueLocked();
}

void PulseSource::releaseDueLocked()
{
    // Due: what begins by now, give or take a fragment.
    const double now = monotonicSeconds() + 0.01;
    while (!m_early.empty() && !m_stopping) {
        EarlyAudio &piece = m_early.front();
        const auto held = std::int64_t(piece.samples.size() / std::size_t(m_channels));
        // With a piece from 10.0 s, now at 10.0625 s and 48000 Hz, 3000 frames are due. If it
        // holds 4800, the other 1800 stay queued from 10.0625 s. A piece that begins later than
        // now gives a negative number, clamped to 0.
        const auto due = std::clamp<std::int64_t>(std::int64_t(std::floor((now - piece.time) * m_rate)), 0, held);
        if (due == 0)
            return;
        const double time = piece.time;
        if (due == held) {
            // The samples are moved out and the queue and its count updated before delivery, so
            // the state is already consistent while the packet handler runs.
            const auto samples = std::move(piece.samples);
            m_early.pop_front();
            m_earlyFrames -= due;
            deliver(samples.data(), due, time);
            continue;
        }
        // The due frames are copied out, then the rest moves to the front of the piece with a
        // later start time. The rest is not due yet, so the loop ends here.
        std::vector<float> released(piece.samples.begin(), piece.samples.begin() + std::ptrdiff_t(due * m_channels));
        piece.samples.erase(piece.samples.begin(), piece.samples.begin() + std::ptrdiff_t(due * m_channels));
        piece.time = time + double(due) / m_rate;
        m_earlyFrames -= due;
        deliver(released.data(), due, time);
        return;
    }
}

// Called on the loop's thread or the filler's, in both cases with the loop locked, so packets are
// never handed on by two threads at once.
void PulseSource::deliver(const float *data, std::int64_t frames, double time)
{
    try {
        // The microphone's packets are 20 ms of audio (at most 4096 frames), however much the
        // server hands over at once; the other applications' sound keeps its server's packets,
        // within the 24000-frame limit of one packet.
        const std::int64_t most =
            m_kind == Kind::microphone ? std::clamp<std::int64_t>(std::int64_t(m_rate * 0.02), 1, 4096) : 4096;
        // Each packet's time follows from its offset: 2880 microphone frames at 48000 Hz go out as
        // 960 each, at time, time + 0.02 and time + 0.04.
        for (std::int64_t offset = 0; offset < frames;) {
            const std::int64_t n = std::min<std::int64_t>(frames - offset, most);
            auto packet = AudioCapturePacket::fromInterleaved(
                m_kind == Kind::microphone ? AudioSource::microphone : AudioSource::system, data + offset * m_channels, n,
                m_channels, AudioCapturePacket::SampleFormat::float32, m_rate, time + double(offset) / m_rate);
            float peak = 0;
            for (const auto &channel : packet.channels)
                for (float x : channel)
                    peak = std::max(peak, std::fabs(x));
            // Level and silence checks come before the handler, so they advance even when the
            // handler throws.
            m_level = peak;
            if (m_kind == Kind::microphone)
                trackSilence(peak, double(n) / m_rate);
            try {
                if (m_handler)
                    m_handler(packet);
            } catch (...) {
                // The stream's own clock always gives a time, so the host time is valid here.
                if (m_kind == Kind::microphone)
                    std::fprintf(stderr, "microphone packet failed: frames=%u rate=%f peak=%f hostValid=%d\n",
                                 unsigned(n), m_rate, double(peak), 1);
                // Passed on to the outer catch, which reports a std::exception through
                // onCaptureError; the frames left in this call are then not delivered.
                throw;
            }
            offset += n;
        }
    } catch (const std::exception &error) {
        if (onCaptureError)
            onCaptureError(error.what());
    }
}

void PulseSource::markVoice()
{
    // Two clocks for two uses: the wall clock gives a time of day, while the monotonic one
    // measures elapsed silence and is not moved when the system time is set.
    m_lastVoice = unixNow();
    m_lastVoiceMonotonic = monotonicSeconds();
}

// Another thread may mark voice between the two readings, which could make the difference slightly
// negative; max keeps it at 0.
double PulseSource::silentSeconds() const { return std::max(0.0, monotonicSeconds() - m_lastVoiceMonotonic.load()); }

void PulseSource::beginResumeValidation()
{
    std::lock_guard lock(m_silenceLock);
    m_validatingResume = true;
    m_resumeSecondsChecked = 0;
    // Safe under m_silenceLock, since markVoice only writes atomics and takes no lock itself.
    markVoice();
}

void PulseSource::trackSilence(float peak, double duration)
{
    // The results are gathered under the lock and acted on after it is released, so the callbacks
    // may call beginResumeValidation without deadlocking.
    bool dead = false;
    bool silentAfterResume = false;
    {
        std::lock_guard lock(m_silenceLock);
        if (peak > voiceLevel)
            markVoice();
        // Only exact zeros since the start count towards a dead input (a muted or broken
        // device), not a quiet room; zeros while other applications play count faster.
        m_windowSeconds += duration;
        m_windowPeak = std::max(m_windowPeak, peak);
        bool windowDone = false;
        // A window is about 85 ms, so with 20 ms packets the fifth one completes it, and the extra
        // 15 ms or so count towards the next.
        while (m_windowSeconds >= silenceWindowSeconds) {
            // Called with m_silenceLock held, so the provider must not call anything on this
            // source that takes that lock.
            const std::optional<float> systemPeak = systemPeakProvider ? systemPeakProvider() : std::nullopt;
            if (m_silenceMonitor.observe(m_windowPeak, systemPeak)) {
                std::fprintf(stderr, "mic delivered only zero-filled buffers — capture is silent\n");
                dead = true;
            }
            m_windowSeconds -= silenceWindowSeconds;
            windowDone = true;
        }
        // Cleared only when a window ends; until then one nonzero sample marks the whole window as
        // live.
        if (windowDone)
            m_windowPeak = 0;
        if (m_validatingResume) {
            m_resumeSecondsChecked += duration;
            // One nonzero sample passes the check, even far below voiceLevel; about a hundred 20
            // ms packets of pure zeros fail it. Either way the check ends, so it reports at most
            // once.
            if (peak > 0.0f) {
                m_validatingResume = false;
            } else if (m_resumeSecondsChecked >= resumeCheckSeconds) {
                m_validatingResume = false;
                silentAfterResume = true;
                std::fprintf(stderr, "mic silent after resume — capture came back dead\n");
            }
        }
    }
    if (dead && onSilentInput)
        onSilentInput();
    if (silentAfterResume && onResumeSilence)
        onResumeSilence();
}

// Uses a short connection of its own, apart from any running recording, and blocks until its
// queries are answered. When the server cannot be reached, the result keeps its default values.
AudioCaptureDiagnostics::Hardware pulseHardwareSnapshot()
{
    AudioCaptureDiagnostics::Hardware hardware;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    if (!connectLocked(loop, context, "Ostrel audio survey")) {
        disconnect(loop, context, loop != nullptr);
        return hardware;
    }
    // The lambdas below capture nothing, so that they convert to C function pointers; the counters
    // and the loop reach them through this struct.
    struct Counts {
        pa_threaded_mainloop *loop;
        std::int64_t inputs = 0;
        std::int64_t outputs = 0;
    } counts{loop};
    waitFor(loop, pa_context_get_source_info_list(
                      context,
                      [](pa_context *, const pa_source_info *info, int eol, void *data) {
                          auto *c = static_cast<Counts *>(data);
                          // Each output's monitor is listed as a source too. One microphone and
                          // two outputs can give three sources, of which only one counts as an
                          // input.
                          if (!eol && info && info->monitor_of_sink == PA_INVALID_INDEX)
                              ++c->inputs;
                          pa_threaded_mainloop_signal(c->loop, 0);
                      },
                      &counts));
    waitFor(loop, pa_context_get_sink_info_list(
                      context,
                      [](pa_context *, const pa_sink_info *info, int eol, void *data) {
                          auto *c = static_cast<Counts *>(data);
                          if (!eol && info)
                              ++c->outputs;
                          pa_threaded_mainloop_signal(c->loop, 0);
                      },
                      &counts));
    hardware.inputDeviceCount = std::min<std::int64_t>(counts.inputs, 512);
    hardware.outputDeviceCount = std::min<std::int64_t>(counts.outputs, 512);

    ServerNames names{loop, {}, {}};
    waitFor(loop, pa_context_get_server_info(context, readServerInfo, &names));
    // An implausible format becomes nullopt while the device's name is still reported.
    const auto formatOf = [](const SourceFormat &f) -> std::optional<AudioCaptureDiagnostics::NativeFormat> {
        if (f.channels < 1 || f.channels > 256 || !(f.rate > 0))
            return std::nullopt;
        return AudioCaptureDiagnostics::NativeFormat{f.rate, f.channels};
    };
    if (!names.defaultSource.empty()) {
        SourceFormat input{loop, {}, 0, 0, {}, false};
        waitFor(loop, pa_context_get_source_info_by_name(context, names.defaultSource.c_str(), readSourceFormat, &input));
        // A default that vanished since its name was read leaves both fields as they were.
        if (input.found) {
            hardware.defaultInputName = cleanDeviceName(input.description);
            hardware.defaultInputFormat = formatOf(input);
        }
    }
    if (!names.defaultSink.empty()) {
        SourceFormat output{loop, {}, 0, 0, {}, false};
        waitFor(loop, pa_context_get_sink_info_by_name(context, names.defaultSink.c_str(), readSinkFormat, &output));
        if (output.found) {
            hardware.defaultOutputName = cleanDeviceName(output.description);
            hardware.defaultOutputFormat = formatOf(output);
        }
    }
    // The waits are over, so no callback still points at the locals above; the lock is still held,
    // hence true.
    disconnect(loop, context, true);
    return hardware;
}

} // namespace ostrel::audio
