/*
 * Sends one range of retained audio as a single authorised HTTPS POST and turns the answer into a
 * checked receipt. Before any request is built, the upload refuses a bad origin, a cancelled task,
 * a bad range or audio whose start is already gone. The network layer then pulls the body out of
 * the ring through a small sequential device while the coroutine polls for cancellation, body
 * failure and the deadline. The outcome is decided only after the reply has finished or been
 * aborted, in a fixed order, because an abort also leaves an error in the reply.
 */
#include "Ostrel/Live/LiveRecoveryUpload.h"

#include "Ostrel/Live/LiveMeetingTranscriber.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QIODevice>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>

#include <cstring>
#include <exception>

namespace ostrel::live {
namespace {

// In seconds, on the same clock as uptime(), since it is added to a frame's capturedAt.
constexpr double kFrameLifetime = 120.0;
constexpr std::int64_t kLastSample = 691200000;

// The request body, read from the ring as the request takes it, at most 16384 bytes at a time:
// an upload cut short after its first seconds (a new epoch cancels it) has read no more than it
// sent, and none holds the range whole. A frame gone from the ring (expired, or confirmed by the
// live stream meanwhile) or past its 120 seconds ends the body; the upload then ends expired. A
// ring that fails to answer ends it with the ring's own error.
class RingBody : public QIODevice {
public:
    static constexpr qint64 kChunk = 16384;

    // Keeps only a reference to the ring, so whoever makes the body must hold the ring for as long
    // as the request can read.
    RingBody(LiveAudioSource &ring, audio::LiveSampleRange range) : m_ring(ring), m_range(range) {}

    bool isSequential() const override { return true; }
    // A failed body reports nothing left beyond what QIODevice has buffered, so the reader does
    // not wait for bytes that cannot come.
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (failed() ? 0 : total() - m_sent); }
    bool atEnd() const override { return m_sent >= total() || failed(); }
    bool failed() const { return m_failed; }
    std::exception_ptr ringError() const { return m_ringError; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        maxSize = std::min(maxSize, kChunk);
        while (done < maxSize && m_sent < total() && !m_failed) {
            // Positions count four bytes per sample. With range.start 1000 and 16384 bytes sent,
            // at is 20384, so the frame looked up is the one for sample 5096.
            const qint64 at = m_range.start * 4 + m_sent;   // absolute byte position
            if (!m_frame || m_frame->range.end * 4 <= at) {
                const double now = LiveMeetingTranscriber::uptime();
                try {
                    m_frame = m_ring.frameAfter(at / 4, now);
                } catch (...) {
                    // An exception must not travel through Qt, which calls this method, so it is
                    // kept here and upload() rethrows it once the request is over.
                    m_frame.reset();
                    m_ringError = std::current_exception();
                }
                // The ring may answer with a later frame when the wanted one is gone. Taking it
                // would shift the audio against its sample positions, so a start beyond the
                // current byte counts as a failure.
                if (!m_frame || m_frame->range.start * 4 > at || now >= m_frame->capturedAt + kFrameLifetime) {
                    m_failed = true;
                    break;
                }
            }
            // The first and last frames may reach outside the range. For range 1000 to 1050 and a
            // frame 900 to 1100, at is 4000 and stop is 4200, so 200 bytes are copied from offset
            // 400 of the frame.
            const qint64 stop = std::min(m_frame->range.end, m_range.end) * 4;
            const qint64 n = std::min(maxSize - done, stop - at);
            std::memcpy(data + done, m_frame->pcm.data() + (at - m_frame->range.start * 4), std::size_t(n));
            done += n;
            m_sent += n;
        }
        // Bytes copied before the failure are still handed over; the next call, which copies
        // nothing, reports the error.
        if (done == 0 && m_failed)
            return -1;
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 total() const { return (m_range.end - m_range.start) * 4; }

    LiveAudioSource &m_ring;
    const audio::LiveSampleRange m_range;
    std::optional<audio::LiveAudioFrame> m_frame;
    qint64 m_sent = 0;
    bool m_failed = false;
    std::exception_ptr m_ringError;
};

} // namespace

std::optional<QUrl> LiveRecoveryUpload::catchupURL(const QString &origin)
{
    QUrl url(origin, QUrl::StrictMode);
    // The scheme test is case sensitive and a path other than a lone slash is refused, because
    // setPath() below replaces the whole path. A port is kept.
    if (!url.isValid() || !origin.startsWith(QLatin1String("https:")) || url.host().isEmpty() || !url.userName().isEmpty() ||
        !url.password().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return std::nullopt;
    url.setPath(QStringLiteral("/v1/catchup"));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The parameters are taken by value so that the coroutine's own copies, the ring's shared
// ownership among them, last across its suspensions.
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
    // The first frame may begin before the range but not after it, or the opening samples would be
    // missing.
    const auto first = ring->frameAfter(range.start, now);
    if (!first || first->range.start > range.start)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);
    // The oldest frame sets the time for the whole upload: captured at 1000 and looked up at 1090,
    // it leaves 30 seconds.
    const double timeLeft = first->capturedAt + kFrameLifetime - now;
    if (timeLeft <= 0)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);

    QNetworkAccessManager network;
    network.setCookieJar(nullptr);
    QNetworkRequest request(*endpoint);
    // A redirect is not followed, so the grant goes to this endpoint alone; a 3xx answer ends as
    // interrupted below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(std::min(timeLeft, kFrameLifetime) * 1000));
    request.setRawHeader("Authorization", "Bearer " + grant.grant.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    // Qt streams a sequential body unbuffered only when its length is given in advance. A range of
    // 1920000 samples announces 7680000 bytes.
    request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(range.end - range.start) * 4);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!extraCertificates.isEmpty())
        tls.addCaCertificates(extraCertificates);
    request.setSslConfiguration(tls);

    // Streamed as it is read: without this the manager reads a sequential body whole first.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Lives in the coroutine's frame while the request reads from it, so each way out of the loop
    // below has the reply finished or aborted first.
    RingBody body(*ring, range);
    body.open(QIODevice::ReadOnly);
    QPointer<QNetworkReply> reply = network.post(request, &body);
    QByteArray received;
    bool tooLarge = false;
    QObject::connect(reply.data(), &QNetworkReply::readyRead, reply.data(), [&] {
        const QByteArray chunk = reply->readAll();
        // Checked before appending, so the collected answer never grows past the limit.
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
        // Tested before expiry, so a task cancelled at the deadline still ends as cancelled.
        if (task && task->cancelled) {
            cancelled = true;
            reply->abort();
            break;
        }
        if (body.failed() || LiveMeetingTranscriber::uptime() >= deadline) {
            expired = true;
            reply->abort();
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    // The body can end short while the request is still open, or with the manager's own error.
    if (!cancelled && body.failed())
        expired = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // Takes what arrived without a readyRead having been handled; the size is therefore checked
    // again below.
    if (!tooLarge && reply->bytesAvailable() > 0)
        received += reply->readAll();
    reply->deleteLater();
    if (cancelled)
        throw LiveTaskCancelled();
    // Comes before the expiry check because a ring error also marks the body failed and would
    // otherwise be reported as plain expiry.
    if (body.ringError())
        std::rethrow_exception(body.ringError());
    if (expired)
        throw LiveMeetingError(LiveMeetingErrorKind::expired);
    if (tooLarge || received.size() > kLargestReceipt)
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    if (status != 200) {
        // Status 0 means no HTTP answer came, so the transport's error is passed on; a 503, for
        // example, becomes interrupted.
        if (status == 0 && error != QNetworkReply::NoError)
            throw std::runtime_error("catch-up upload: " + errorText.toStdString());
        throw LiveMeetingError(LiveMeetingErrorKind::interrupted);
    }
    const LiveRecoveryReceipt receipt = LiveRecoveryReceipt::decode(received);
    // A receipt must belong to the generation of the grant that paid for the upload and carry one
    // coverage entry for each of two channels.
    if (receipt.generation != grant.generation || receipt.coverage.size() != 2)
        throw LiveMeetingError(LiveMeetingErrorKind::invalidReceipt);
    co_return receipt;
}

} // namespace ostrel::live
