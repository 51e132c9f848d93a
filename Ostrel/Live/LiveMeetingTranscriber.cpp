#include "Ostrel/Live/LiveMeetingTranscriber.h"

#include "Ostrel/Live/LiveRelaySocket.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Server/ServerError.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <coroutine>

namespace ostrel::live {
namespace {

Q_LOGGING_CATEGORY(liveTranscriberLog, "ostrel.live.session")

constexpr double kReadyWait = 12.0;
constexpr qsizetype kLargestRelayMessage = 262144;
constexpr std::int64_t kLargestSample = 691200000;
constexpr qsizetype kLongestInterim = 8192;
constexpr double kGenerationReadInterval = 1.0;

std::string lowerUuid(const Uuid &uuid)
{
    return uuid.lowercaseString().toStdString();
}

// The relay origin: "https", a host, maybe a port, no user, query, fragment or path beyond "/".
std::optional<QUrl> acceptableOrigin(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userName().isEmpty() ||
        !url.password().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return std::nullopt;
    // QUrl lower-cases the scheme; the origin must have written it that way.
    if (!text.startsWith(QLatin1String("https:")))
        return std::nullopt;
    return url;
}

std::optional<std::uint64_t> unsignedMember(const nlohmann::json &message, const char *key)
{
    const auto it = message.find(key);
    if (it == message.end())
        return std::nullopt;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return std::uint64_t(it->get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::int64_t> signedMember(const nlohmann::json &message, const char *key)
{
    const auto it = message.find(key);
    if (it == message.end() || !it->is_number_integer())
        return std::nullopt;
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return it->get<std::int64_t>();
}

// Waits for a timer, or for the loop's cancellation, whichever comes first. The wake restarts
// the timer at zero, so the loop resumes from the event loop, never inside the canceller.
struct WakeableSleep {
    WakeableSleep(int ms, LiveTask flag) : milliseconds(ms), task(std::move(flag)) {}

    int milliseconds;
    LiveTask task;
    std::shared_ptr<QTimer> timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        if (!task) {
            timer = makeTimer();
            QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [waiter] { waiter.resume(); });
            timer->start(milliseconds);
            return;
        }
        if (!task->timer) {
            task->timer = makeTimer();
            // The flag owns the timer, and a stopped timer never fires, so the flag outlives every timeout.
            QObject::connect(task->timer.get(), &QTimer::timeout, task->timer.get(), [flag = task.get()] {
                if (const auto sleeper = std::exchange(flag->sleeper, nullptr))
                    sleeper.resume();
            });
        }
        task->sleeper = waiter;
        task->wake = [weak = std::weak_ptr<QTimer>(task->timer)] {
            if (const auto t = weak.lock())
                t->start(0);
        };
        task->timer->start(milliseconds);
    }
    static std::shared_ptr<QTimer> makeTimer()
    {
        // Deleted from the event loop: the last reference may go while its own signal runs.
        auto made = std::shared_ptr<QTimer>(new QTimer, [](QTimer *t) {
            t->stop();
            t->deleteLater();
        });
        made->setSingleShot(true);
        made->setTimerType(Qt::PreciseTimer);
        return made;
    }
    void await_resume()
    {
        if (task)
            task->wake = nullptr;
    }
};

} // namespace

void LiveCoverage::insert(std::int64_t first, std::int64_t end)
{
    if (first < 0 || end <= first || end > kLargestSample)
        throw audio::LiveAudioError(audio::LiveAudioErrorKind::invalidAcknowledgment);
    std::vector<audio::LiveSampleRange> next = m_ranges;
    next.push_back({first, end});
    std::sort(next.begin(), next.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    std::vector<audio::LiveSampleRange> merged;
    for (const auto &range : next) {
        if (!merged.empty() && merged.back().end >= range.start)
            merged.back().end = std::max(merged.back().end, range.end);
        else
            merged.push_back(range);
    }
    if (merged.size() > 4096)
        throw audio::LiveAudioError(audio::LiveAudioErrorKind::queueLimit);
    m_ranges = std::move(merged);
}

LiveMeetingTranscriber::LiveMeetingTranscriber(app::Job job, transcript::LiveTranscriptState *state, std::function<void()> onNeedsStop,
                                               std::shared_ptr<LiveAudioSource> ring, LiveEnvironment environment)
    : m_ring(std::move(ring)), m_speakers(std::make_shared<LiveSpeakerQueue>()), m_job(std::move(job)), m_state(state),
      m_environment(std::move(environment)), m_onNeedsStop(std::move(onNeedsStop))
{
}

LiveMeetingTranscriber::~LiveMeetingTranscriber() = default;

double LiveMeetingTranscriber::uptime()
{
    return audio::monotonicSeconds();
}

LiveTask LiveMeetingTranscriber::spawn(std::function<QCoro::Task<>(LiveTask)> body)
{
    auto task = std::make_shared<LiveTaskFlag>();
    auto self = shared_from_this();
    [](std::shared_ptr<LiveMeetingTranscriber> keep, std::function<QCoro::Task<>(LiveTask)> run, LiveTask flag) -> QCoro::Task<> {
        try {
            co_await run(flag);
        } catch (...) {
            // Loops handle their own failures; anything left is a cancellation.
        }
        flag->done = true;
        keep.reset();
    }(std::move(self), std::move(body), task);
    return task;
}

QCoro::Task<> LiveMeetingTranscriber::sleep(double seconds, const LiveTask &task)
{
    // One timer for the whole sleep; cancelling the loop wakes it at the next turn of the event
    // loop instead of the loop waking every few milliseconds to look.
    const double until = uptime() + seconds;
    while (true) {
        if (task && task->cancelled)
            throw LiveTaskCancelled();
        const double left = until - uptime();
        if (left <= 0)
            co_return;
        co_await WakeableSleep(std::max<int>(1, int(std::ceil(left * 1000))), task);
    }
}

QCoro::Task<> LiveMeetingTranscriber::turn(const LiveTask &task)
{
    co_await WakeableSleep(0, task);
    if (task && task->cancelled)
        throw LiveTaskCancelled();
}

QCoro::Task<> LiveMeetingTranscriber::awaitEnd(LiveTask task)
{
    while (task && !task->done)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

void LiveMeetingTranscriber::requestStop()
{
    if (m_stopRequested)
        return;
    qCDebug(liveTranscriberLog, "asking the owner to stop the capture");
    m_stopRequested = true;
    if (m_onNeedsStop)
        m_onNeedsStop();
}

QCoro::Task<app::Job> LiveMeetingTranscriber::start()
{
    auto self = shared_from_this();
    const MeetingOut meeting = co_await LiveMeetingAPI::createMeeting(m_job, m_environment);
    m_job.serverMeetingID = meeting.id;
    m_job.personalNotesBaseVersion = meeting.personalNotesInitialVersion;
    if (!m_job.liveCaptureID)
        m_job.liveCaptureID = Uuid::random();
    if (m_environment.saveJob)
        m_environment.saveJob(m_job);
    m_api.emplace(meeting.id, m_environment);

    const QByteArray body = liveJson({{"capture_id", lowerUuid(*m_job.liveCaptureID)}});
    const LiveSessionReply reply = co_await m_api->request<LiveSessionReply>(QStringLiteral("/start"), "POST", body);
    if (reply.version != 1 || reply.captureID != *m_job.liveCaptureID)
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    m_sessionID = reply.sessionID;
    m_generation = reply.generation;
    m_maximumSamples = reply.maximumSamples;
    m_job.liveSessionID = reply.sessionID;
    if (m_environment.saveJob)
        m_environment.saveJob(m_job);
    if (m_state)
        m_state->setMeetingID(meeting.id);
    std::vector<std::int64_t> firstStarts(2, 0);
    co_await openEpoch(0, std::move(firstStarts));
    // A copy: co_return of a member would move it out of the object.
    app::Job started = m_job;
    co_return started;
}

QCoro::Task<> LiveMeetingTranscriber::beginStreaming()
{
    if (m_state)
        m_state->setStatus(transcript::LiveTranscriptStatus::live);
    m_runner = spawn([this](LiveTask task) { return sendLoop(std::move(task)); });
    m_maintenance = spawn([this](LiveTask task) { return maintenanceLoop(std::move(task)); });
    co_return;
}

QCoro::Task<> LiveMeetingTranscriber::setPaused(bool paused)
{
    auto self = shared_from_this();
    m_paused = paused;
    if (m_state)
        m_state->setStatus(paused ? transcript::LiveTranscriptStatus::paused : transcript::LiveTranscriptStatus::live);
    try {
        co_await sendControl(paused ? QStringLiteral("paused") : QStringLiteral("live"));
    } catch (...) {
        // The status stays as the user set it; the next control repeats the state.
    }
}

QCoro::Task<> LiveMeetingTranscriber::openEpoch(std::int64_t firstSample, std::vector<std::int64_t> channelStarts)
{
    auto self = shared_from_this();
    if (!m_api || !m_job.liveCaptureID)
        throw LiveMeetingError(LiveMeetingErrorKind::unavailable);
    if (m_catchupTask)
        m_catchupTask->cancel();
    m_catchupTask.reset();
    if (m_receiver)
        m_receiver->cancel();
    if (m_socket)
        m_socket->cancel(QWebSocketProtocol::CloseCodeGoingAway);

    const LiveRingState ring = m_ring->state(uptime());
    nlohmann::json body;
    body["capture_id"] = lowerUuid(*m_job.liveCaptureID);
    body["captured_through"] = ring.capturedThrough;
    body["channel_starts"] = channelStarts;
    body["end_sample"] = m_maximumSamples;
    body["first_sample"] = firstSample;
    body["generation"] = m_generation;
    body["role"] = "live";
    std::optional<LiveEpochReply> granted;
    std::exception_ptr refusal;
    m_epochRequested = true;
    try {
        granted = co_await m_api->request<LiveEpochReply>(QStringLiteral("/epochs"), "POST", liveJson(body));
    } catch (...) {
        refusal = std::current_exception();
    }
    m_epochRequested = false;
    if (refusal) {
        if (refusedAsStale(refusal))
            co_await followServiceGeneration();
        std::rethrow_exception(refusal);
    }
    const LiveEpochReply reply = *granted;

    const auto origin = acceptableOrigin(reply.relayOrigin);
    if (reply.version != 1 || !m_sessionID || reply.sessionID != *m_sessionID || reply.generation != m_generation + 1 || !origin)
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    m_generation = reply.generation;
    ++m_epochsOpened;
    if (m_state)
        m_state->clearInterims();
    m_epoch = reply;
    m_sendCursor = firstSample;
    m_reservedThrough = reply.reservedThrough;
    m_ready = false;
    m_failed = false;
    m_terminal = false;
    m_inFlight.clear();

    QUrl stream = *origin;
    stream.setScheme(QStringLiteral("wss"));
    stream.setPath(QStringLiteral("/v1/stream"));
    if (!stream.isValid())
        throw LiveMeetingError(LiveMeetingErrorKind::unavailable);
    auto socket = std::make_shared<LiveRelaySocket>(stream, reply.grant.toUtf8(), m_environment.extraCertificates);
    m_socket = socket;
    const std::uint32_t generation = reply.generation;
    m_receiver = spawn([this, socket, generation](LiveTask task) { return receiveLoop(socket, generation, std::move(task)); });

    const double waitStart = uptime();
    while (!m_ready) {
        if (m_failed || uptime() - waitStart >= kReadyWait)
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
    }
    if (!m_ready || m_failed) {
        socket->cancel(QWebSocketProtocol::CloseCodeGoingAway);
        throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
    }
}

QCoro::Task<> LiveMeetingTranscriber::receiveLoop(std::shared_ptr<LiveRelaySocket> socket, std::uint32_t generation, LiveTask task)
{
    auto self = shared_from_this();
    bool rotate = false;
    std::exception_ptr failure;
    while (!task->cancelled) {
        try {
            const LiveRelaySocket::Message message = co_await socket->receive();
            if (generation != m_generation || m_socket != socket)
                co_return;
            if (message.bytes.size() > kLargestRelayMessage)
                throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
            nlohmann::json parsed = nlohmann::json::parse(message.bytes.begin(), message.bytes.end());
            if (!parsed.is_object() || !parsed.contains("type") || !parsed["type"].is_string())
                throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
            const auto receipt = unsignedMember(parsed, "receipt_id");
            if (!receipt)
                throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
            const std::string type = parsed["type"].get<std::string>();
            if (type == "ready" || type == "committed") {
                const auto messageGeneration = unsignedMember(parsed, "generation");
                if (!messageGeneration || *messageGeneration != generation)
                    throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
                if (type == "ready") {
                    m_reservedThrough = signedMember(parsed, "reserved_through").value_or(0);
                    applyCoverage(parsed);
                    m_ready = true;
                } else {
                    applyCoverage(parsed);
                    if (const auto reserved = signedMember(parsed, "reserved_through"))
                        m_reservedThrough = *reserved;
                    const auto terminal = parsed.find("terminal");
                    m_terminal = terminal != parsed.end() && terminal->is_boolean() && terminal->get<bool>();
                    if (m_terminal && m_state)
                        m_state->clearInterims();
                    co_await refreshSnapshot();
                }
            } else if (type == "received") {
                const auto sequence = unsignedMember(parsed, "sequence");
                if (!sequence)
                    throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
                std::erase_if(m_inFlight, [&](const InFlight &f) { return f.sequence <= *sequence; });
            } else if (type == "interim") {
                const auto channel = parsed.find("channel");
                const auto text = parsed.find("text");
                const auto first = signedMember(parsed, "first_sample");
                if (channel != parsed.end() && channel->is_number_integer() && text != parsed.end() && text->is_string() && first &&
                    m_epoch) {
                    const std::int64_t c = channel->get<std::int64_t>();
                    const QString value = QString::fromStdString(text->get<std::string>());
                    if ((c == 0 || c == 1) && value.size() <= kLongestInterim && m_state)
                        m_state->updateInterim(int(c), value, m_epoch->epochID, *first);
                }
            } else if (type == "rotate") {
                rotate = true;
                break;
            } else {
                throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
            }
            if (generation != m_generation)
                co_return;
            const QByteArray ack = "{\"type\":\"ack\",\"receipt_id\":" + QByteArray::number(qulonglong(*receipt)) + "}";
            if (!socket->sendText(ack))
                throw RelayReceiveError("the acknowledgement could not be sent");
            if (m_terminal)
                co_return;
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    if (!failure && !rotate)
        co_return;
    if (generation != m_generation)
        co_return;
    if (!rotate) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            qCDebug(liveTranscriberLog, "relay connection failed: %s", e.what());
        } catch (...) {
            // not a std::exception: still reported below, without a log line
        }
    }
    if (!rotate && !task->cancelled && m_environment.report)
        m_environment.report("liveConnection", failure, std::nullopt);
    m_failed = true;
    m_ready = false;
}

bool LiveMeetingTranscriber::refusedAsStale(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        return e.kind() == ServerError::Kind::http && e.status() == 409 && e.body().contains(QLatin1String("stale_generation"));
    } catch (...) {
        return false;
    }
}

QCoro::Task<> LiveMeetingTranscriber::followServiceGeneration()
{
    // At most one read a second: the refused requests come from loops with their own pauses.
    if (m_readingGeneration || !m_api || !m_job.liveCaptureID || !m_sessionID || uptime() - m_lastGenerationRead < kGenerationReadInterval)
        co_return;
    auto self = shared_from_this();
    m_readingGeneration = true;
    m_lastGenerationRead = uptime();
    std::optional<LiveSessionReply> session;
    try {
        // The start of the same capture answers its running session and carries no generation
        // that could itself be refused.
        const QByteArray body = liveJson({{"capture_id", lowerUuid(*m_job.liveCaptureID)}});
        session = co_await m_api->request<LiveSessionReply>(QStringLiteral("/start"), "POST", body);
    } catch (const std::exception &e) {
        qCDebug(liveTranscriberLog, "the session could not be read again: %s", e.what());
    } catch (...) {
        // The next refusal reads it again.
    }
    m_readingGeneration = false;
    if (!session || session->version != 1 || session->sessionID != *m_sessionID || session->captureID != *m_job.liveCaptureID)
        co_return;
    // An epoch request sent meanwhile settles the generation by its own answer.
    if (m_epochRequested || m_cancelled || session->generation <= m_generation)
        co_return;
    qCDebug(liveTranscriberLog, "the service is at generation %u, the client at %u: taking the service's", session->generation,
            m_generation);
    m_generation = session->generation;
    // The relay connection of an older epoch is no longer the session's: the send pump opens a new one.
    if (m_socket && (!m_epoch || m_epoch->generation < m_generation)) {
        m_failed = true;
        m_ready = false;
    }
}

void LiveMeetingTranscriber::invalidateSession()
{
    // Nothing of this session goes out any more: its socket and its loops are ended.
    m_sessionInvalidated = true;
    if (m_socket)
        m_socket->cancel(QWebSocketProtocol::CloseCodeGoingAway);
    if (m_receiver)
        m_receiver->cancel();
}

} // namespace ostrel::live

#include "moc_LiveMeetingTranscriber.cpp"
