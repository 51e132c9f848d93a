#include "Ostrel/Live/LiveRecoveryUpload.h"

#include "Ostrel/Live/LiveMeetingTranscriber.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>

#include <cstring>

namespace ostrel::live {
namespace {

constexpr double kFrameLifetime = 120.0;
constexpr std::int64_t kLastSample = 691200000;

// The request body: the range's samples copied out of the ring before the request starts.
// The relay may confirm part of the range on the live connection while the upload runs, and
// the ring then lets those frames go; a body read from the ring as it goes would find them
// missing and give the whole upload up as expired. At most 120 seconds (7.68 MB) are held.
std::optional<QByteArray> ringSamples(LiveAudioSource &ring, audio::LiveSampleRange range, double now)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(range.end - range.start) * 4);
    std::int64_t cursor = range.start;
    while (cursor < range.end) {
        const auto frame = ring.frameAfter(cursor, now);
        if (!frame || frame->range.start > cursor || now >= frame->capturedAt + kFrameLifetime)
            return std::nullopt;
        const std::int64_t end = std::min(range.end, frame->range.end);
        const auto from = std::size_t(cursor - frame->range.start) * 4;
        const auto to = std::size_t(end - frame->range.start) * 4;
        bytes.append(reinterpret_cast<const char *>(frame->pcm.data()) + from, qsizetype(to - from));
        cursor = end;
    }
    return bytes;
}

} // namespace

std::optional<QUrl> LiveRecoveryUpload::catchupURL(const QString &origin)
{
    QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || !origin.startsWith(QLatin1String("https:")) || url.host().isEmpty() || !url.userName().isEmpty() ||
        !url.password().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return std::nullopt;
    url.setPath(QStringLiteral("/v1/catchup"));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<LiveRecoveryReceipt> LiveRecoveryUpload::upload(std::shared_ptr<LiveAudioSource> ring, audio::LiveSampleRange range,
                                                            LiveEpochReply grant, QList<QSslCertificate> extraCertificates,
                                                            std::shared_ptr<LiveTaskFlag> task)
{
    const auto endpoint = catchupURL(grant.relayOrigin);
    if (!endpoint)
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    if (task && task->cancelled)
        throw LiveTaskCancelled();
    if (range.start < 0 || range.end <= range.start || range.end > kLastSample || range.end - range.start > kLargestRange)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);
    const double now = LiveMeetingTranscriber::uptime();
    const auto first = ring->frameAfter(range.start, now);
    if (!first || first->range.start > range.start)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);
    const double timeLeft = first->capturedAt + kFrameLifetime - now;
    if (timeLeft <= 0)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);

    QNetworkAccessManager network;
    network.setCookieJar(nullptr);
    QNetworkRequest request(*endpoint);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(std::min(timeLeft, kFrameLifetime) * 1000));
    request.setRawHeader("Authorization", "Bearer " + grant.grant.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(range.end - range.start) * 4);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!extraCertificates.isEmpty())
        tls.addCaCertificates(extraCertificates);
    request.setSslConfiguration(tls);

    std::optional<QByteArray> samples;
    try {
        samples = ringSamples(*ring, range, now);
    } catch (...) {
        samples.reset();
    }
    if (!samples)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);
    QBuffer body(&*samples);
    body.open(QIODevice::ReadOnly);
    QPointer<QNetworkReply> reply = network.post(request, &body);
    QByteArray received;
    bool tooLarge = false;
    QObject::connect(reply.data(), &QNetworkReply::readyRead, reply.data(), [&] {
        const QByteArray chunk = reply->readAll();
        if (received.size() + chunk.size() > kLargestReceipt) {
            tooLarge = true;
            reply->abort();
            return;
        }
        received += chunk;
    });
    const double deadline = now + timeLeft;
    bool expired = false;
    bool cancelled = false;
    while (!reply->isFinished()) {
        if (task && task->cancelled) {
            cancelled = true;
            reply->abort();
            break;
        }
        if (LiveMeetingTranscriber::uptime() >= deadline) {
            expired = true;
            reply->abort();
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    if (!tooLarge && reply->bytesAvailable() > 0)
        received += reply->readAll();
    reply->deleteLater();
    if (cancelled)
        throw LiveTaskCancelled();
    if (expired)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);
    if (tooLarge || received.size() > kLargestReceipt)
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    if (status != 200) {
        if (status == 0 && error != QNetworkReply::NoError)
            throw std::runtime_error("catch-up upload: " + errorText.toStdString());
        throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
    }
    const LiveRecoveryReceipt receipt = LiveRecoveryReceipt::decode(received);
    if (receipt.generation != grant.generation || receipt.coverage.size() != 2)
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    co_return receipt;
}

} // namespace ostrel::live
