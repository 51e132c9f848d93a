#pragma once

// The sound server's threaded loop and context, as every client of it here sets them up.

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace ostrel::audio::pulse {

// Runs one server query to its end; the caller holds the loop's lock.
void waitFor(pa_threaded_mainloop *loop, pa_operation *operation);

// A connected context on a running loop, left locked for the caller's set-up. On failure the
// loop, when one was made, is locked too: hand both to disconnect(..., true).
bool connectLocked(pa_threaded_mainloop *&loop, pa_context *&context, const char *name);

// Drops the context's callbacks, ends it, then stops and frees the loop; both end null.
void disconnect(pa_threaded_mainloop *&loop, pa_context *&context, bool locked);

} // namespace ostrel::audio::pulse
