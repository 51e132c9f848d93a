/*
 * Wraps the threaded loop's lock, wait and signal protocol, so that clients can connect, run a
 * request to its end and shut down in the right order. Signals are shared by all callbacks of a
 * loop, so each wait sits in a loop that checks its own condition again.
 */
#include "audio/OstrelAudioDevices/PulseLoop.h"

#include <pulse/pulseaudio.h>

namespace ostrel::audio::pulse {

namespace {
void signalLoop(pa_context *, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }
} // namespace

void waitFor(pa_threaded_mainloop *loop, pa_operation *operation)
{
    if (!operation)
        return;
    // Waiting gives up the lock while asleep, which lets the loop's thread run the callback that
    // signals.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
}

bool connectLocked(pa_threaded_mainloop *&loop, pa_context *&context, const char *name)
{
    loop = pa_threaded_mainloop_new();
    if (!loop)
        return false;
    pa_threaded_mainloop_lock(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    if (!context)
        return false;
    pa_context_set_state_callback(context, signalLoop, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa_threaded_mainloop_start(loop) < 0)
        return false;
    for (;;) {
        const auto state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

void disconnect(pa_threaded_mainloop *&loop, pa_context *&context, bool locked)
{
    if (loop && !locked)
        pa_threaded_mainloop_lock(loop);
    if (context) {
        // Disconnecting changes the context's state, which would call a callback still set.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    if (loop) {
        // Stopping joins the loop's thread, which may need the lock to finish, so it must be
        // released first.
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
}

} // namespace ostrel::audio::pulse
