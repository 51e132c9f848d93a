// The maintenance loop of a live session and the bookkeeping the relay Parts share: identity
// checks, expired audio as gaps, control requests, speaker posts, snapshot refreshes, coverage,
// and the catch-up of audio the stream left behind.

#include "Ostrel/Live/LiveMeetingTranscriber.h"

#include "Ostrel/Live/LiveRecoveryUpload.h"
#include "Ostrel/Live/LiveRelaySocket.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"

#include <QtCore/QLoggingCategory>

#include <limits>

namespace ostrel::live {
namespace {

Q_LOGGING_CATEGORY(liveMaintenanceLog, "ostrel.live.maintenance")

constexpr double kMaintenancePause = 0.25;
constexpr double kFailedPassPause = 1.0;
constexpr double kControlInterval = 15.0;
constexpr std::size_t kGapsPerControl = 128;
constexpr std::size_t kMostPendingGaps = 4096;
constexpr double kSnapshotInterval = 1.0;
constexpr std::int64_t kCatchupPiece = 480000;
constexpr std::int64_t kHighestSample = 691200000;
constexpr double kPieceFrameLifetime = 120.0;

std::string lowerCaptureID(const app::Job &job)
{
    return job.liveCaptureID->lowercaseString().toStdString();
}

} // namespace

QString LiveMeetingTranscriber::controlWord() const
{
    if (m_stopping)
        return QStringLiteral("finishing");
    return m_paused ? QStringLiteral("paused") : QStringLiteral("live");
}

bool LiveMeetingTranscriber::identityHolds() const
{
    std::optional<QString> email = m_environment.accountEmail ? m_environment.accountEmail() : std::nullopt;
    if (email)
        email = email->toLower();
    const QString server = m_environment.serverURLString ? m_environment.serverURLString() : QString();
    return email == m_job.audioAccountIdentity && m_job.audioServerIdentity && *m_job.audioServerIdentity == server;
}

QCoro::Task<> LiveMeetingTranscriber::maintenanceLoop(LiveTask task)
{
    while (!task->cancelled && !m_cancelled) {
        if (!identityHolds()) {
            qCDebug(liveMaintenanceLog, "the account or server changed: the live session ends");
            m_cancelled = true;
            if (m_socket)
                m_socket->cancel(QWebSocketProtocol::CloseCodeGoingAway);
            if (m_catchupTask)
                m_catchupTask->cancel();
            requestStop();
            co_return;
        }
        bool passFailed = false;
        try {
            std::vector<LiveGap> expired;
            for (const auto &range : m_ring->takeExpired(uptime()))
                expired.push_back({range.start, range.end, QStringLiteral("expired")});
            recordGaps(expired);
            if (uptime() - m_lastControl >= kControlInterval) {
                co_await sendControl(controlWord());
                m_lastControl = uptime();
            }
            co_await reportPendingGaps();
            co_await postSpeakers();
            co_await refreshSnapshot();
            co_await sleep(kMaintenancePause, task);
        } catch (...) {
            passFailed = true;
        }
        if (passFailed) {
            try {
                co_await sleep(kFailedPassPause, task);
            } catch (...) {
                // The next pass looks at the cancellation.
            }
        }
    }
}

QCoro::Task<> LiveMeetingTranscriber::sendControl(QString state)
{
    auto self = shared_from_this();
    while (m_controlBusy)
        co_await sleep(0.01, nullptr);
    m_controlBusy = true;
    struct Release {
        bool &flag;
        ~Release() { flag = false; }
    } release{m_controlBusy};
    if (!m_api || !m_job.liveCaptureID)
        co_return;
    const LiveRingState ring = m_ring->state(uptime());
    const std::size_t taken = std::min(kGapsPerControl, m_pendingGaps.size());
    nlohmann::json gaps = nlohmann::json::array();
    for (std::size_t i = 0; i < taken; ++i)
        gaps.push_back(nlohmann::json(m_pendingGaps[i].encode()));
    nlohmann::json body;
    body["capture_id"] = lowerCaptureID(m_job);
    body["captured_through"] = ring.capturedThrough;
    body["gaps"] = std::move(gaps);
    body["generation"] = m_generation;
    body["state"] = state.toStdString();
    std::exception_ptr refusal;
    try {
        co_await m_api->request<LiveSessionReply>(QStringLiteral("/control"), "POST", liveJson(body));
    } catch (...) {
        refusal = std::current_exception();
    }
    if (refusal) {
        if (refusedAsStale(refusal))
            co_await followServiceGeneration();
        std::rethrow_exception(refusal);
    }
    m_pendingGaps.erase(m_pendingGaps.begin(), m_pendingGaps.begin() + std::ptrdiff_t(std::min(taken, m_pendingGaps.size())));
}

QCoro::Task<> LiveMeetingTranscriber::reportPendingGaps()
{
    if (m_pendingGaps.empty())
        co_return;
    try {
        co_await sendControl(controlWord());
    } catch (...) {
        // The gaps stay pending for the next request.
    }
}

void LiveMeetingTranscriber::recordGaps(const std::vector<LiveGap> &gaps)
{
    for (const LiveGap &gap : gaps) {
        // While a control request is out, its gaps are the oldest entries and leave by count.
        if (!m_controlBusy && !m_pendingGaps.empty() && m_pendingGaps.back().reason == gap.reason &&
            m_pendingGaps.back().endSample == gap.firstSample)
            m_pendingGaps.back().endSample = gap.endSample;
        else
            m_pendingGaps.push_back(gap);
    }
    if (m_pendingGaps.size() > kMostPendingGaps)
        requestStop();
}

void LiveMeetingTranscriber::applyCoverage(const nlohmann::json &message)
{
    const auto coverage = message.find("coverage");
    if (coverage == message.end() || !coverage->is_array() || coverage->size() != 2 || !(*coverage)[0].is_array() ||
        !(*coverage)[1].is_array())
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    for (int channel = 0; channel < 2; ++channel) {
        for (const auto &range : (*coverage)[std::size_t(channel)]) {
            const auto first = range.is_object() ? range.find("first_sample") : range.end();
            const auto end = range.is_object() ? range.find("end_sample") : range.end();
            if (!range.is_object() || first == range.end() || end == range.end() || !first->is_number() || !end->is_number())
                throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
            const auto a = first->get<std::int64_t>();
            const auto b = end->get<std::int64_t>();
            m_ring->confirm(channel, a, b, uptime());
            m_coverage[std::size_t(channel)].insert(a, b);
        }
    }
}

std::vector<std::int64_t> LiveMeetingTranscriber::channelStarts(std::int64_t from, std::int64_t limit) const
{
    std::vector<std::int64_t> out;
    for (const LiveCoverage &channel : m_coverage) {
        std::int64_t d = from;
        for (const auto &range : channel.ranges()) {
            if (range.start > d)
                break;
            d = std::max(d, range.end);
        }
        out.push_back(std::min(d, limit));
    }
    return out;
}

QCoro::Task<bool> LiveMeetingTranscriber::refreshSnapshot()
{
    if (m_refreshingSnapshot || !m_api || uptime() - m_lastSnapshot < kSnapshotInterval)
        co_return false;
    auto self = shared_from_this();
    m_refreshingSnapshot = true;
    m_lastSnapshot = uptime();
    struct Release {
        bool &flag;
        ~Release() { flag = false; }
    } release{m_refreshingSnapshot};
    QueryItems query;
    if (m_snapshotCursor)
        query.append({QStringLiteral("cursor"), *m_snapshotCursor});
    const LiveSnapshot snapshot = co_await m_api->request<LiveSnapshot>(QString(), "GET", std::nullopt, query);
    m_snapshotCursor = snapshot.nextCursor;
    if (snapshot.revision != m_snapshotRevision || !snapshot.turns.empty()) {
        m_snapshotRevision = snapshot.revision;
        if (m_state)
            m_state->applySnapshot(snapshot);
    }
    if (snapshot.hasMore)
        m_lastSnapshot = 0;
    co_return snapshot.hasMore;
}

void LiveMeetingTranscriber::pullSpeakers()
{
    if (m_speakerSource)
        m_speakerSource(*m_speakers);
}

QCoro::Task<bool> LiveMeetingTranscriber::postSpeakers()
{
    pullSpeakers();
    if (m_publishingSpeakers || !m_api || !m_job.liveCaptureID)
        co_return !m_speakers->hasPending();
    const auto file = m_speakers->first();
    if (!file)
        co_return true;
    auto self = shared_from_this();
    m_publishingSpeakers = true;
    std::exception_ptr refusal;
    try {
        nlohmann::json body = nlohmann::json::parse(file->toJson().dump());
        body.erase("version");
        body["capture_id"] = lowerCaptureID(m_job);
        body["generation"] = m_generation;
        body["captured_through"] = m_ring->state(uptime()).capturedThrough;
        co_await m_api->request<LiveSpeakersReceipt>(QStringLiteral("/speakers"), "POST", liveJson(body));
        m_speakers->removeFirst();
        m_publishingSpeakers = false;
        co_return true;
    } catch (...) {
        refusal = std::current_exception();
        if (m_environment.report)
            m_environment.report("liveConnection", refusal, std::nullopt);
    }
    m_publishingSpeakers = false;
    if (refusedAsStale(refusal))
        co_await followServiceGeneration();
    co_return false;
}

bool LiveMeetingTranscriber::pieceStartLetGo(std::int64_t pieceStart, double firstFrameExpires) const
{
    // A frame past its lifetime left the ring unheard: asking again would start at the next frame
    // about to age out, a request and a connection each time the oldest frame expires, for as long
    // as the relay stays behind.
    if (uptime() >= firstFrameExpires)
        return false;
    const auto held = m_ring->nextRange(pieceStart, kCatchupPiece, uptime());
    return !held || held->start > pieceStart;
}

QCoro::Task<> LiveMeetingTranscriber::catchUp(std::int64_t from, std::int64_t to, LiveTask task)
{
    if (!m_api || !m_job.liveCaptureID || m_cancelled)
        co_return;
    const std::uint32_t generation = m_generation;
    std::int64_t cursor = from;
    std::exception_ptr failure;
    try {
        while (cursor < to) {
            if (task->cancelled)
                co_return;
            if (m_generation != generation || m_cancelled)
                co_return;
            const auto run = m_ring->nextRange(cursor, kCatchupPiece, uptime());
            if (!run)
                co_return;
            const std::int64_t pieceEnd = std::min(to, run->end);
            const std::int64_t pieceStart = run->start;
            if (pieceStart < 0 || pieceStart >= pieceEnd || pieceEnd > kHighestSample)
                co_return;
            const auto starts = channelStarts(pieceStart, pieceEnd);
            if (std::all_of(starts.begin(), starts.end(), [&](std::int64_t s) { return s >= pieceEnd; })) {
                if (run->end >= to)
                    co_return;
                cursor = pieceEnd;
                continue;
            }
            const auto firstFrame = m_ring->frameAfter(pieceStart, uptime());
            const double firstFrameExpires =
                firstFrame ? firstFrame->capturedAt + kPieceFrameLifetime : -std::numeric_limits<double>::infinity();
            nlohmann::json body;
            body["capture_id"] = lowerCaptureID(m_job);
            body["captured_through"] = m_ring->state(uptime()).capturedThrough;
            body["channel_starts"] = starts;
            body["end_sample"] = pieceEnd;
            body["first_sample"] = pieceStart;
            body["generation"] = generation;
            body["role"] = "catchup";
            const LiveEpochReply grant = co_await m_api->request<LiveEpochReply>(QStringLiteral("/epochs"), "POST", liveJson(body));
            if (task->cancelled)
                co_return;
            if (grant.generation != generation || m_generation != generation)
                co_return;
            std::optional<LiveRecoveryReceipt> uploaded;
            try {
                const audio::LiveSampleRange piece{pieceStart, pieceEnd};
                uploaded = co_await LiveRecoveryUpload::upload(m_ring, piece, grant, m_environment.extraCertificates, task);
            } catch (const LiveMeetingError &error) {
                // The live stream's coverage can reach the ring while the grant is asked for and let
                // the piece's first frames go: they were heard, so only the rest still needs sending.
                if (error.kind != LiveMeetingErrorKind::expired || !pieceStartLetGo(pieceStart, firstFrameExpires))
                    throw;
            }
            if (task->cancelled || m_generation != generation)
                co_return;
            if (!uploaded)
                continue;
            const LiveRecoveryReceipt &receipt = *uploaded;
            for (int channel = 0; channel < 2; ++channel) {
                for (const LiveCoverageRange &range : receipt.coverage[std::size_t(channel)]) {
                    m_ring->confirm(channel, range.firstSample, range.endSample, uptime());
                    m_coverage[std::size_t(channel)].insert(range.firstSample, range.endSample);
                }
            }
            co_await refreshSnapshot();
            if (run->end >= to)
                co_return;
            cursor = pieceEnd;
        }
    } catch (const LiveTaskCancelled &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || task->cancelled)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        qCDebug(liveMaintenanceLog, "catch-up failed: %s", e.what());
    } catch (...) {
        // not a std::exception: still reported below, without a log line
    }
    if (m_environment.report)
        m_environment.report("liveUpload", failure, std::nullopt);
    if (m_state)
        m_state->setWarning(LiveMeetingError::description(LiveMeetingErrorKind::interrupted));
}

} // namespace ostrel::live
