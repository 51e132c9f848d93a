#pragma once

#include "OstrelKit/Base/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

namespace ostrel {

using HeaderPairs = QList<std::pair<QByteArray, QByteArray>>;

struct TransferRequest {
    QByteArray method = "GET";
    QUrl url;
    HeaderPairs headers;
    QByteArray body;
    // Zero waits for ever. The timer runs from the start of the request to the last byte.
    std::chrono::milliseconds timeout{60000};
    // A redirect to another origin is not followed (the 3xx answer comes back as it is) unless
    // this is set; when followed, the Authorization header stays behind.
    bool followCrossOriginRedirects = false;
    std::function<void(qint64 sent, qint64 total)> onUploadProgress;
    // The most the answer's body may hold, as received and once decoded; past it (announced or
    // while arriving) the download stops there and TransferError::Kind::TooLarge is thrown.
    // There is always a bound: a negative one is the default.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    static constexpr qint64 kDefaultMaxBodyBytes = qint64(16) << 20;

    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct TransferReply {
    int status = 0;
    HeaderPairs headers;   // as received, names in their original case
    QByteArray body;
    QUrl url;              // the address that answered, after redirects

    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool isSuccess() const { return status >= 200 && status < 300; }
};

// A request that produced no HTTP answer. A cancelled request throws CancelledError instead.
class TransferError : public std::runtime_error {
public:
    enum class Kind {
        TimedOut,          // the request's own timeout ran out
        ConnectionFailed,  // refused, reset, dropped, DNS or TLS failure, a body cut short
        SchemeRefused,     // not https, and not http to a loopback host
        TooManyRedirects,
        TooLarge,          // the body passed the request's maxBodyBytes
    };
    TransferError(Kind kind, QNetworkReply::NetworkError networkError, const QString &message);

    Kind kind() const { return m_kind; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }

private:
    Kind m_kind;
    QNetworkReply::NetworkError m_networkError;
};

// One network access manager for the service's requests: no cookie jar, no HTTP cache, redirects
// handled here (same origin only by default), per-request timeouts, cancellation by token.
// Lives on the thread that created it.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    // Answers with any HTTP status; throws TransferError or CancelledError when there is none.
    QCoro::Task<TransferReply> send(TransferRequest request, CancellationToken cancellation = {});

    // https anywhere; http only to 127.0.0.0/8, ::1 or "localhost".
    static bool isAllowedUrl(const QUrl &url);
    static bool isLoopbackHost(const QString &host);
    static bool isSameOrigin(const QUrl &a, const QUrl &b);

    static constexpr int kMaxRedirects = 10;
    // How much of a bounded answer the reply may hold before the main thread takes it.
    static constexpr qint64 kBoundedReadWindow = 1 << 20;

private:
    QCoro::Task<TransferReply> sendOnce(const TransferRequest &request, const CancellationToken &cancellation);

    QNetworkAccessManager *m_manager;
};

} // namespace ostrel
