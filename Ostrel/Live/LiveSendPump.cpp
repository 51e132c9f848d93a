// The audio send pump: moves the ring's audio to the relay frame by frame within the
// reservation and the in-flight window, repairs the connection, steps over holes in the ring
// and closes the stream when finishing.

#include "Ostrel/Live/LiveMeetingTranscriber.h"

#include "Ostrel/Live/LiveRelaySocket.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Server/ServerError.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUuid>

namespace ostrel::live {
namespace {

Q_LOGGING_CATEGORY(liveLog, "ostrel.live")

constexpr std::int64_t kFrameLimit = 3200;
constexpr std::int64_t kInFlightBytes = 128000;
constexpr double kAcknowledgeWithin = 2.0;
constexpr double kLifetime = 120.0;
constexpr double kFirstBackoff = 0.5;
constexpr double kLongestBackoff = 10.0;
constexpr std::int64_t kResendBelow = 160000;
constexpr double kTerminalWait = 5.0;
const QByteArray kCloseMessage = QByteArrayLiteral("{\"type\":\"close\"}");

using Status = transcript::LiveTranscriptStatus;

std::array<std::uint8_t, 16> epochBytes(const Uuid &id)
{
    std::array<std::uint8_t, 16> out{};
    const QByteArray raw = id.qUuid().toRfc4122();
    std::copy(raw.begin(), raw.end(), out.begin());
    return out;
}

bool asksToStop(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        const int status = e.status();
        return e.kind() == ServerError::Kind::http && (status == 401 || status == 403 || status == 404 || status == 429);
    } catch (...) {
        return false;
    }
}

// The relay acknowledged the frame, in a message the receive loop has not taken yet (it waits,
// say, for a snapshot refresh): the relay is alive, and the frame will be freed in order.
bool receiptWaiting(const LiveRelaySocket &connection, std::uint64_t sequence)
{
    const auto receipt = connection.queuedReceipt();
    return receipt && *receipt >= sequence;
}

} // namespace

void LiveMeetingTranscriber::failPass(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qCDebug(liveLog, "send pass failed: %s", e.what());
    } catch (...) {
        // not a std::exception: still handled below, without a log line
    }
    if (asksToStop(error))
        requestStop();
    m_failed = true;
    m_ready = false;
    if (m_socket)
        m_socket->cancel(QWebSocketProtocol::CloseCodeGoingAway);
    if (m_receiver)
        m_receiver->cancel();
    m_socket.reset();
}

void LiveMeetingTranscriber::endPump()
{
    if (m_socket)
        m_socket->cancel(QWebSocketProtocol::CloseCodeNormal);
    if (m_receiver)
        m_receiver->cancel();
    try {
        std::vector<LiveGap> gaps;
        for (const auto &range : m_ring->drainExpired(uptime()))
            gaps.push_back({range.start, range.end, QStringLiteral("unconfirmed")});
        recordGaps(gaps);
    } catch (...) {
        // Nothing more to do: the gaps cannot be known.
    }
}

QCoro::Task<std::optional<bool>> LiveMeetingTranscriber::reconnectStep(LiveTask task, double &delay)
{
    // Answers: nullopt ends the pump, false starts the next pass, true goes on with this pass.
    if (m_state)
        m_state->setStatus(m_stopping ? Status::finishing : Status::reconnecting);
    co_await sleep(delay, task);
    delay = std::min(delay * 2, kLongestBackoff);
    const LiveRingState state = m_ring->state(uptime());
    const std::int64_t through = state.capturedThrough;
    if (!state.retained) {
        if (m_stopping)
            co_return std::nullopt;
        std::vector<std::int64_t> edge(2, through);
        co_await openEpoch(through, std::move(edge));
        co_return false;
    }
    const audio::LiveSampleRange retained = *state.retained;
    if (through - retained.start >= kResendBelow) {
        std::vector<std::int64_t> edge(2, through);
        co_await openEpoch(through, std::move(edge));
        startCatchup(retained.start, through);
    } else {
        co_await openEpoch(retained.start, channelStarts(retained.start, through));
    }
    if (m_state)
        m_state->setStatus(m_stopping ? Status::finishing : m_paused ? Status::paused : Status::live);
    delay = kFirstBackoff;
    if (!m_socket)
        throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
    co_return true;
}

QCoro::Task<> LiveMeetingTranscriber::gapStep(LiveTask task, std::shared_ptr<LiveRelaySocket> connection, audio::LiveSampleRange next)
{
    const LiveRingState before = m_ring->state(uptime());
    if (!connection->sendText(kCloseMessage))
        throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
    const double waitStart = uptime();
    while (!m_terminal && !m_failed && uptime() < waitStart + kTerminalWait)
        co_await sleep(0.02, task);
    co_await openEpoch(next.start, channelStarts(next.start, m_maximumSamples));
    if (before.retained && before.retained->start < next.start)
        startCatchup(before.retained->start, next.start);
}

void LiveMeetingTranscriber::startCatchup(std::int64_t from, std::int64_t to)
{
    m_catchupTask = spawn([this, from, to](LiveTask task) { return catchUp(from, to, std::move(task)); });
}

QCoro::Task<> LiveMeetingTranscriber::closeStream(LiveTask task, std::shared_ptr<LiveRelaySocket> connection)
{
    if (m_terminal) {
        co_await sleep(0.02, task);
        co_return;
    }
    if (!connection->sendText(kCloseMessage))
        throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
    const double waitStart = uptime();
    while (true) {
        if (m_terminal) {
            co_await sleep(0.02, task);
            co_return;
        }
        if (m_failed)
            throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
        if (uptime() >= waitStart + kTerminalWait) {
            qCDebug(liveLog, "no terminal commit within %.1f s of closing", kTerminalWait);
            throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
        }
        co_await sleep(0.025, task);
    }
}

QCoro::Task<> LiveMeetingTranscriber::sendLoop(LiveTask task)
{
    double delay = kFirstBackoff;
    while (!m_cancelled && !task->cancelled) {
        try {
            const LiveRingState state = m_ring->state(uptime());
            if (m_stopping && (state.bytes == 0 || uptime() >= m_finishDeadline))
                break;
            if (state.capturedThrough >= m_maximumSamples)
                requestStop();
            if (m_failed || !m_socket) {
                const auto outcome = co_await reconnectStep(task, delay);
                if (!outcome)
                    break;
                if (!*outcome)
                    continue;
            }
            const std::shared_ptr<LiveRelaySocket> connection = m_socket;
            if (!m_epoch || !connection)
                throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
            if (!m_inFlight.empty()) {
                const InFlight oldest = m_inFlight.front();
                const double now = uptime();
                if (now >= oldest.expires)
                    throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
                if (now - oldest.sentAt >= kAcknowledgeWithin && !receiptWaiting(*connection, oldest.sequence)) {
                    // On a busy machine this pass can run before the socket was read: one turn of
                    // the event loop takes in what the relay sent meanwhile.
                    co_await turn(task);
                    if (m_socket != connection || m_inFlight.empty() || m_inFlight.front().sequence != oldest.sequence)
                        continue;
                    if (!receiptWaiting(*connection, oldest.sequence)) {
                        qCDebug(liveLog, "frame %llu unacknowledged for %.2f s", qulonglong(oldest.sequence), uptime() - oldest.sentAt);
                        throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
                    }
                }
            }
            if (const auto next = m_ring->nextRange(m_sendCursor, kFrameLimit, uptime()); next && m_sendCursor < next->start) {
                co_await gapStep(task, connection, *next);
                continue;
            }
            const auto frame = m_ring->frameAfter(m_sendCursor, uptime());
            if (frame) {
                if (frame->range.start != m_sendCursor)
                    throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
                std::int64_t inFlight = 0;
                for (const InFlight &f : m_inFlight)
                    inFlight += f.bytes;
                if (inFlight + std::int64_t(frame->pcm.size()) > kInFlightBytes || m_reservedThrough < frame->range.end) {
                    co_await sleep(0.01, task);
                    continue;
                }
                const double expires = frame->capturedAt + kLifetime;
                const double remaining = expires - uptime();
                if (remaining <= 0)
                    throw LiveMeetingError(LiveMeetingErrorKind::expired);
                m_inFlight.push_back({frame->sequence, std::int64_t(frame->pcm.size()), uptime(), expires});
                const auto bytes = audio::LiveAudioWire::encode(*frame, epochBytes(m_epoch->epochID), m_epoch->generation);
                if (!connection->sendBinary(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))))
                    throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
                m_sendCursor = frame->range.end;
                co_await sleep(double(frame->range.end - frame->range.start) / 16000.0 / 1.25, task);
                continue;
            }
            // Stopping with no frame left past the cursor: what the ring counts beyond it is a
            // stretch it marked lost (audio the capture dropped at its end), never to be sent.
            if (!m_stopping) {
                co_await sleep(0.02, task);
                continue;
            }
            co_await closeStream(task, connection);
        } catch (...) {
            failPass(std::current_exception());
            if (m_stopping && uptime() >= m_finishDeadline)
                break;
        }
    }
    endPump();
}

} // namespace ostrel::live
