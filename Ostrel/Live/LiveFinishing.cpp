// Ending a live session: in order after a capture (drain, report, "complete", final
// transcript), or at once when the capture failed or is discarded.

#include "Ostrel/Live/LiveMeetingTranscriber.h"

#include "Ostrel/Live/LiveRelaySocket.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"

namespace ostrel::live {
namespace {

constexpr double kFinishingDeadline = 120.0;
constexpr double kFlushWindow = 30.0;
constexpr double kFlushPoll = 0.3;

using FinishStatus = transcript::LiveTranscriptStatus;

} // namespace

bool LiveMeetingTranscriber::endUnfinished()
{
    // However finishing stops, nothing of the session is left running: every loop and the
    // socket end, and the transcript says the session did not complete.
    for (const LiveTask &task : {m_receiver, m_runner, m_maintenance, m_catchupTask}) {
        if (task)
            task->cancel();
    }
    invalidateSession();
    if (m_state && m_state->status() != FinishStatus::complete)
        m_state->setStatus(FinishStatus::interrupted);
    return false;
}

QCoro::Task<bool> LiveMeetingTranscriber::finish()
{
    if (m_cancelled)
        co_return endUnfinished();
    auto self = shared_from_this();
    m_stopping = true;
    m_finishDeadline = uptime() + kFinishingDeadline;
    if (m_state)
        m_state->setStatus(FinishStatus::finishing);
    try {
        co_await sendControl(QStringLiteral("finishing"));
    } catch (...) {
        // best effort: the finish goes on and "complete" below is retried
    }
    if (!m_runner)
        m_runner = spawn([this](LiveTask task) { return sendLoop(std::move(task)); });
    co_await awaitEnd(m_runner);
    if (m_cancelled)
        co_return endUnfinished();
    for (LiveTask *slot : {&m_catchupTask, &m_maintenance}) {
        if (*slot) {
            (*slot)->cancel();
            co_await awaitEnd(*slot);
            slot->reset();
        }
    }

    pullSpeakers();
    const double flushLimit = std::min(m_finishDeadline, uptime() + kFlushWindow);
    while (!m_cancelled && uptime() < flushLimit && (!m_pendingGaps.empty() || m_speakers->hasPending())) {
        if (!m_pendingGaps.empty()) {
            try {
                co_await sendControl(controlWord());
            } catch (...) {
                // the gaps stay pending and are sent again on the next pass of this loop
            }
        }
        if (m_speakers->hasPending())
            co_await postSpeakers();
        if (!m_pendingGaps.empty() || m_speakers->hasPending()) {
            try {
                co_await sleep(kFlushPoll, nullptr);
            } catch (...) {
                // an interrupted wait only polls sooner; the loop re-checks cancellation
            }
        }
    }
    if (m_cancelled)
        co_return endUnfinished();

    bool completed = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_cancelled)
            co_return endUnfinished();
        try {
            co_await sendControl(QStringLiteral("complete"));
            completed = true;
            break;
        } catch (...) {
            // retried; three refusals leave `completed` false, handled below
        }
        if (attempt < 2) {
            try {
                co_await sleep(attempt + 1, nullptr);
            } catch (...) {
                // an interrupted wait only retries sooner
            }
        }
    }
    if (!completed) {
        if (m_state) {
            m_state->setStatus(FinishStatus::interrupted);
            m_state->setWarning(LiveMeetingError::description(LiveMeetingErrorKind::interrupted));
        }
        invalidateSession();
        co_return false;
    }
    try {
        do {
            m_lastSnapshot = 0;
        } while (co_await refreshSnapshot());
    } catch (...) {
        if (m_environment.report)
            m_environment.report("liveConnection", std::current_exception(), std::nullopt);
    }
    if (m_state) {
        m_state->clearInterims();
        m_state->setStatus(FinishStatus::complete);
    }
    invalidateSession();
    co_return true;
}

QCoro::Task<> LiveMeetingTranscriber::cancel(bool notifyService)
{
    auto self = shared_from_this();
    m_cancelled = true;
    for (const LiveTask &task : {m_receiver, m_runner, m_maintenance, m_catchupTask}) {
        if (task)
            task->cancel();
    }
    if (m_socket)
        m_socket->cancel(QWebSocketProtocol::CloseCodeGoingAway);
    try {
        std::vector<LiveGap> gaps;
        for (const auto &range : m_ring->drainExpired(uptime()))
            gaps.push_back({range.start, range.end, QStringLiteral("discarded")});
        recordGaps(gaps);
    } catch (...) {
        // only an allocation failure lands here; the teardown must go on regardless
    }
    if (notifyService) {
        try {
            co_await sendControl(QStringLiteral("interrupted"));
        } catch (...) {
            // best effort: the session is ended locally below either way
        }
    }
    invalidateSession();
    if (m_state)
        m_state->setStatus(FinishStatus::interrupted);
}

} // namespace ostrel::live
