/*
 * Turns the sound server's asynchronous queries into blocking answers about the default input. A
 * public query checks the connection, takes the loop's lock, sends requests whose callbacks fill
 * an InputQuery on the caller's stack, waits for them and unlocks. The callbacks run on the loop's
 * thread and signal the waiting caller. Change announcements run on that same thread, so their
 * handler must not call the queries directly: they would lock and wait on the thread that has to
 * answer them.
 */
#include "audio/OstrelAudioDevices/PulseInputActivity.h"

#include "audio/OstrelAudioDevices/PulseLoop.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>
#include <cstring>

namespace ostrel::audio {

// Its address is the data of the subscription callback, so it lives on the heap and changes hands
// only by pointer.
struct PulseInputActivity::Connection {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    std::function<void()> onChanged;

    // Takes the lock itself; after a failed start both pointers are already null and this does
    // nothing.
    ~Connection() { pulse::disconnect(loop, context, false); }

    // Runs one query to its end; the loop is locked by the caller.
    void await(pa_operation *operation) const { pulse::waitFor(loop, operation); }
};

namespace {

// The defaults double as the failure result: a lookup that finds nothing leaves sourceIndex at
// PA_INVALID_INDEX and running false.
struct InputQuery {
    pa_threaded_mainloop *loop = nullptr;
    std::string defaultSource;
    std::uint32_t sourceIndex = PA_INVALID_INDEX;
    std::string description;
    bool running = false;
    std::vector<InputRecorder> recorders;
};

std::string inputProperty(pa_proplist *list, const char *key)
{
    const char *value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? value : "";
}

void inputServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *query = static_cast<InputQuery *>(data);
    // A failed query passes a null info and leaves the name empty; the signal below is still sent,
    // or the waiting caller would sleep on.
    if (info && info->default_source_name)
        query->defaultSource = info->default_source_name;
    pa_threaded_mainloop_signal(query->loop, 0);
}

void inputSourceInfo(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *query = static_cast<InputQuery *>(data);
    // Called once per entry with eol zero, then once with eol set, which ends the query.
    if (!eol && info) {
        query->sourceIndex = info->index;
        query->running = info->state == PA_SOURCE_RUNNING;
        query->description = info->description ? info->description : "";
    }
    if (eol)
        pa_threaded_mainloop_signal(query->loop, 0);
}

void inputSourceOutputInfo(pa_context *, const pa_source_output_info *info, int eol, void *data)
{
    auto *query = static_cast<InputQuery *>(data);
    // A corked stream is paused, so its program is not recording now; streams on other sources are
    // left out too.
    if (!eol && info && info->source == query->sourceIndex && !info->corked) {
        InputRecorder recorder;
        // A stream without the process id property gives an empty string, which atoi turns into
        // pid 0.
        recorder.pid = pid_t(std::atoi(inputProperty(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).c_str()));
        recorder.binary = inputProperty(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
        recorder.applicationName = inputProperty(info->proplist, PA_PROP_APPLICATION_NAME);
        recorder.applicationID = inputProperty(info->proplist, PA_PROP_APPLICATION_ID);
        query->recorders.push_back(std::move(recorder));
    }
    if (eol)
        pa_threaded_mainloop_signal(query->loop, 0);
}

void inputSubscribed(pa_context *, int, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }

void inputEvent(pa_context *, pa_subscription_event_type_t, std::uint32_t, void *data)
{
    auto *connection = static_cast<PulseInputActivity::Connection *>(data);
    // Runs with the loop's lock held. The event's kind is not passed on, so the handler has to
    // query again to learn what changed.
    if (connection->onChanged)
        connection->onChanged();
}

// The default source and its state; the loop is locked.
InputQuery queryDefaultInput(const PulseInputActivity::Connection &c)
{
    InputQuery query;
    query.loop = c.loop;
    c.await(pa_context_get_server_info(c.context, inputServerInfo, &query));
    // The details are looked up by name, so the name must come first; without one the index stays
    // invalid.
    if (!query.defaultSource.empty())
        c.await(pa_context_get_source_info_by_name(c.context, query.defaultSource.c_str(), inputSourceInfo, &query));
    return query;
}

} // namespace

PulseInputActivity::PulseInputActivity() = default;
PulseInputActivity::~PulseInputActivity() = default;

bool PulseInputActivity::start(std::function<void()> onChanged)
{
    auto c = std::make_unique<Connection>();
    c->onChanged = std::move(onChanged);
    // Success returns with the lock held, so no event can be dispatched until the set-up below
    // waits or unlocks.
    if (!pulse::connectLocked(c->loop, c->context, "ostrel call detection")) {
        pulse::disconnect(c->loop, c->context, true);
        return false;
    }
    // Set before subscribing so that the first event finds its handler. The pointer stays good
    // when c is moved into m_connection, since only ownership moves.
    pa_context_set_subscribe_callback(c->context, inputEvent, c.get());
    c->await(pa_context_subscribe(
        c->context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SERVER),
        inputSubscribed, c->loop));
    pa_threaded_mainloop_unlock(c->loop);
    m_connection = std::move(c);
    return true;
}

bool PulseInputActivity::isConnected() const
{
    if (!m_connection)
        return false;
    pa_threaded_mainloop_lock(m_connection->loop);
    const bool good = pa_context_get_state(m_connection->context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(m_connection->loop);
    return good;
}

std::string PulseInputActivity::defaultInputName()
{
    // The lock is free between this check and the next line, so the connection may still drop;
    // requests then give a null operation, waitFor returns at once and the defaults are the
    // answer.
    if (!isConnected())
        return {};
    pa_threaded_mainloop_lock(m_connection->loop);
    InputQuery query;
    query.loop = m_connection->loop;
    m_connection->await(pa_context_get_server_info(m_connection->context, inputServerInfo, &query));
    pa_threaded_mainloop_unlock(m_connection->loop);
    return query.defaultSource;
}

// Tells three cases apart: an empty string when there is no connection or no default input,
// nullopt when a default is named but its details could not be read, and otherwise the
// description.
std::optional<std::string> PulseInputActivity::defaultInputDescription()
{
    if (!isConnected())
        return std::string();
    pa_threaded_mainloop_lock(m_connection->loop);
    const auto query = queryDefaultInput(*m_connection);
    pa_threaded_mainloop_unlock(m_connection->loop);
    if (query.defaultSource.empty())
        return std::string();
    if (query.sourceIndex == PA_INVALID_INDEX || query.description.empty())
        return std::nullopt;
    return query.description;
}

bool PulseInputActivity::isInputRunning()
{
    if (!isConnected())
        return false;
    pa_threaded_mainloop_lock(m_connection->loop);
    const auto query = queryDefaultInput(*m_connection);
    pa_threaded_mainloop_unlock(m_connection->loop);
    return query.running;
}

std::vector<InputRecorder> PulseInputActivity::inputRecorders()
{
    if (!isConnected())
        return {};
    auto &c = *m_connection;
    pa_threaded_mainloop_lock(c.loop);
    auto query = queryDefaultInput(c);
    // Without an index there is nothing to match streams against, so the list stays empty.
    if (query.sourceIndex != PA_INVALID_INDEX)
        c.await(pa_context_get_source_output_info_list(c.context, inputSourceOutputInfo, &query));
    pa_threaded_mainloop_unlock(c.loop);
    // A member of a local is not moved implicitly on return; without std::move the list would be
    // copied.
    return std::move(query.recorders);
}

} // namespace ostrel::audio
