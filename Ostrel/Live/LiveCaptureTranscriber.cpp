#include "Ostrel/Live/LiveCaptureTranscriber.h"

#include "Ostrel/Live/LiveMeetingTranscriber.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtNetwork/QSslCertificate>

namespace ostrel::live {

LiveRingState CaptureRingSource::state(double now)
{
    const auto s = m_ring->state(now);
    return {s.bytes, s.frameCount, s.capturedThrough, s.retained};
}

std::optional<audio::LiveSampleRange> CaptureRingSource::nextRange(std::int64_t cursor, std::int64_t maximum, double now)
{
    return m_ring->nextRange(cursor, maximum, now);
}

std::optional<audio::LiveAudioFrame> CaptureRingSource::frameAfter(std::int64_t cursor, double now)
{
    return m_ring->frameAfter(cursor, now);
}

void CaptureRingSource::confirm(int channel, std::int64_t start, std::int64_t end, double now)
{
    m_ring->confirm(channel, start, end, now);
}

std::vector<audio::LiveSampleRange> CaptureRingSource::takeExpired(double now)
{
    return m_ring->takeExpired(now);
}

std::vector<audio::LiveSampleRange> CaptureRingSource::drainExpired(double now)
{
    return m_ring->drainExpired(now);
}

LiveCaptureTranscriber::LiveCaptureTranscriber(const app::Job &job, std::shared_ptr<app::LiveTranscriptState> state,
                                               std::function<void()> onNeedsStop, LiveEnvironment environment)
    : m_state(std::move(state))
{
    auto *transcript = dynamic_cast<transcript::LiveTranscriptState *>(m_state.get());
    m_client = std::make_shared<LiveMeetingTranscriber>(job, transcript, std::move(onNeedsStop),
                                                        std::make_shared<CaptureRingSource>(m_ring), std::move(environment));
    // The worker's evidence arrives on its reading thread into the capture's queue; the client
    // takes it over on its own thread when it posts.
    m_client->setSpeakerSource([speakers = m_speakers](LiveSpeakerQueue &queue) {
        for (auto &file : speakers->takeAll())
            queue.enqueue(file.version, std::move(file.segments), std::move(file.remoteFallbacks));
    });
}

LiveCaptureTranscriber::~LiveCaptureTranscriber() = default;

QCoro::Task<app::Job> LiveCaptureTranscriber::start()
{
    auto client = m_client;
    co_return co_await client->start();
}

QCoro::Task<> LiveCaptureTranscriber::beginStreaming()
{
    auto client = m_client;
    co_await client->beginStreaming();
}

QCoro::Task<> LiveCaptureTranscriber::setPaused(bool paused)
{
    auto client = m_client;
    co_await client->setPaused(paused);
}

QCoro::Task<bool> LiveCaptureTranscriber::finish()
{
    auto client = m_client;
    co_return co_await client->finish();
}

QCoro::Task<> LiveCaptureTranscriber::cancel(bool reportInterrupted)
{
    auto client = m_client;
    co_await client->cancel(reportInterrupted);
}

capture::LiveTranscriberFactory liveTranscriberFactory(std::function<LiveEnvironment()> environment)
{
    return [environment = std::move(environment)](const app::Job &job, std::shared_ptr<app::LiveTranscriptState> state,
                                                  std::function<void()> onNeedsStop) -> std::shared_ptr<capture::LiveTranscriber> {
        return std::make_shared<LiveCaptureTranscriber>(job, std::move(state), std::move(onNeedsStop), environment());
    };
}

LiveEnvironment programLiveEnvironment(std::function<void(const app::Job &)> saveJob)
{
    LiveEnvironment env;
    env.accountEmail = [] { return AuthClient::shared().accountEmail(); };
    env.serverURLString = [] { return AppIdentity::serverURLString(); };
    env.saveJob = std::move(saveJob);
    env.report = [](const char *operation, std::exception_ptr error, std::optional<QString> route) {
        const auto kind = failureOperationFromRawValue(QString::fromLatin1(operation));
        FailureScope::shared().report(kind.value_or(FailureOperation::liveConnection), error, route);
    };
    if (AppIdentity::bundleIdentifier() != QLatin1String(AppIdentity::kProductionIdentifier)) {
        if (const auto file = InfoDictionary::string(QStringLiteral("OSTREL_LIVE_RELAY_AUTHORITY")); file && !file->isEmpty())
            env.extraCertificates = QSslCertificate::fromPath(*file, QSsl::Pem);
    }
    return env;
}

} // namespace ostrel::live
