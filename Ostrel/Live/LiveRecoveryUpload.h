#pragma once

// Uploads a stretch of retained audio to the relay's catch-up endpoint in one POST. The body is
// read from the ring as it is sent; audio that has left the ring by then (expired, or confirmed by
// the live stream meanwhile), or the oldest audio passing its 120 seconds, ends the upload expired.

#include "Ostrel/Live/LiveAudioSource.h"
#include "OstrelKit/Meetings/LiveMeetingRecords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>
#include <QtNetwork/QSslCertificate>

#include <memory>

namespace ostrel::live {

struct LiveTaskFlag;

class LiveRecoveryUpload {
public:
    static constexpr std::int64_t kLargestRange = 1920000;
    static constexpr qint64 kLargestReceipt = 262144;

    // The catch-up address of a relay origin; none for an origin that is not plain "https".
    static std::optional<QUrl> catchupURL(const QString &origin);

    // Throws LiveMeetingError (invalidReceipt, expired, interrupted), the transport's error, the
    // receipt's decoding error, or LiveTaskCancelled when `task` is cancelled.
    static QCoro::Task<LiveRecoveryReceipt> upload(std::shared_ptr<LiveAudioSource> ring, audio::LiveSampleRange range,
                                                   LiveEpochReply grant, QList<QSslCertificate> extraCertificates,
                                                   std::shared_ptr<LiveTaskFlag> task);
};

} // namespace ostrel::live
