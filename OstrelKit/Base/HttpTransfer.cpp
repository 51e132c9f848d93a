#include "HttpTransfer.h"

#include "OstrelKit/Base/HeapTrim.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>

#include <zlib.h>

namespace ostrel {
namespace {

// Keeps no cookies: the service authenticates with bearer tokens only.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// Qt's own decoding takes a compressed stream that stops early as whole; the program asks for
// compression itself and decodes here, where a stream must reach its end.
enum class Decoded { whole, cut, tooLarge };

Decoded inflateBody(QByteArray &body, qint64 most)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)   // gzip or zlib, told apart by the header
        return Decoded::cut;
    QByteArray out;
    char window[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef *>(body.data());
    stream.avail_in = uInt(body.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(window);
        stream.avail_out = sizeof window;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        out.append(window, qsizetype(sizeof window - stream.avail_out));
        if (out.size() > most) {
            inflateEnd(&stream);
            return Decoded::tooLarge;
        }
        // A gzip file may hold several members one after the other.
        if (status == Z_STREAM_END && stream.avail_in > 0) {
            inflateReset(&stream);
            status = Z_OK;
        } else if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            break;   // all read, and the stream wants more
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return Decoded::cut;
    body = std::move(out);
    return Decoded::whole;
}

bool isCompressed(const QByteArray &encoding)
{
    const QByteArray e = encoding.trimmed().toLower();
    return e == "gzip" || e == "x-gzip" || e == "deflate";
}

bool hasNoBody(const QByteArray &method, int status)
{
    return method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

void TransferRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            pair.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray TransferReply::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

TransferError::TransferError(Kind kind, QNetworkReply::NetworkError networkError, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_networkError(networkError)
{
}

HttpTransfer::HttpTransfer(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_manager->setCookieJar(new NoCookieJar(m_manager));
    m_manager->setCache(nullptr);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpTransfer::~HttpTransfer() = default;

bool HttpTransfer::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool HttpTransfer::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool HttpTransfer::isSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

QCoro::Task<TransferReply> HttpTransfer::send(TransferRequest request, CancellationToken cancellation)
{
    const QUrl origin = request.url;
    for (int hop = 0;; ++hop) {
        if (!isAllowedUrl(request.url)) {
            throw TransferError(TransferError::Kind::SchemeRefused, QNetworkReply::ProtocolUnknownError,
                                QStringLiteral("refused address scheme \"%1\"").arg(request.url.scheme()));
        }
        TransferReply reply = co_await sendOnce(request, cancellation);
        const QByteArray location = reply.header("Location");
        if (!isRedirect(reply.status) || location.isEmpty())
            co_return reply;
        if (hop >= kMaxRedirects) {
            throw TransferError(TransferError::Kind::TooManyRedirects, QNetworkReply::TooManyRedirectsError,
                                QStringLiteral("too many redirects"));
        }
        const QUrl next = request.url.resolved(QUrl::fromEncoded(location));
        if (!isSameOrigin(next, origin)) {
            if (!request.followCrossOriginRedirects)
                co_return reply;
            request.headers.removeIf([](const auto &pair) {
                return pair.first.compare("Authorization", Qt::CaseInsensitive) == 0;
            });
        }
        if (reply.status == 303 || ((reply.status == 301 || reply.status == 302) && request.method == "POST")) {
            request.method = "GET";
            request.body.clear();
            request.headers.removeIf([](const auto &pair) {
                return pair.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
        }
        request.url = next;
    }
}

QCoro::Task<TransferReply> HttpTransfer::sendOnce(const TransferRequest &request, const CancellationToken &cancellation)
{
    cancellation.throwIfCancelled();

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Set here, the manager leaves the answer as it came (see inflateBody).
    if (!networkRequest.hasRawHeader("Accept-Encoding"))
        networkRequest.setRawHeader("Accept-Encoding", "gzip, deflate");

    const qint64 most = request.maxBodyBytes >= 0 ? request.maxBodyBytes : TransferRequest::kDefaultMaxBodyBytes;
    // A bounded reply's read buffer must be set while its network side exists: a body (even an
    // empty one) delays that side's start past the setting, which is then lost.
    QPointer<QNetworkReply> reply = request.body.isEmpty()
        ? m_manager->sendCustomRequest(networkRequest, request.method, static_cast<QIODevice *>(nullptr))
        : m_manager->sendCustomRequest(networkRequest, request.method, request.body);
    // The reply is ours to delete, whatever happens below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });

    if (request.onUploadProgress)
        connect(reply, &QNetworkReply::uploadProgress, reply, request.onUploadProgress);

    enum class Stop { None, TimedOut, Cancelled, TooLarge };
    auto stop = std::make_shared<Stop>(Stop::None);
    // A bounded answer is taken out of the reply as it arrives and counted here; the reply's own
    // buffer is bounded too, so the network thread stops reading while the main thread is busy
    // instead of queueing every piece, however far past the bound.
    auto taken = std::make_shared<QByteArray>();
    {
        const qint64 window = std::min<qint64>(most + 1, kBoundedReadWindow);
        reply->setReadBufferSize(window);
        auto check = [reply, stop, most](qint64 received) {
            if (received <= most || *stop != Stop::None)
                return;
            *stop = Stop::TooLarge;
            if (reply)
                reply->abort();
        };
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check, window] {
            reply->setReadBufferSize(window);   // again, for a reply whose network side started late
            if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader); length.isValid())
                check(length.toLongLong());
        });
        connect(reply, &QNetworkReply::readyRead, reply, [reply, check, taken, stop] {
            if (*stop != Stop::None)
                return;
            taken->append(reply->readAll());
            check(taken->size());
        });
    }

    QTimer timer;
    if (request.timeout.count() > 0) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, reply, [reply, stop] {
            if (*stop == Stop::None)
                *stop = Stop::TimedOut;
            if (reply)
                reply->abort();
        });
        timer.start(request.timeout);
    }
    // Cancellation may come from any thread; the abort happens on the reply's own.
    const auto callbackId = cancellation.onCancel([reply, stop] {
        QMetaObject::invokeMethod(
            reply,
            [reply, stop] {
                if (*stop == Stop::None)
                    *stop = Stop::Cancelled;
                if (reply)
                    reply->abort();
            },
            Qt::QueuedConnection);
    });

    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    timer.stop();
    cancellation.removeCallback(callbackId);
    // Decoding the answer frees the copy it replaces; the allocator's pages go back once it is quiet.
    HeapTrim::notice();

    if (*stop == Stop::Cancelled || cancellation.isCancelled())
        throw CancelledError();
    const auto tooLarge = [most] {
        return TransferError(TransferError::Kind::TooLarge, QNetworkReply::OperationCanceledError,
                             QStringLiteral("the answer is larger than %1 bytes").arg(most));
    };
    if (*stop == Stop::TooLarge)
        throw tooLarge();
    if (*stop == Stop::TimedOut) {
        throw TransferError(TransferError::Kind::TimedOut, QNetworkReply::TimeoutError,
                            QStringLiteral("request timed out after %1 ms").arg(request.timeout.count()));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() <= 0) {
        throw TransferError(TransferError::Kind::ConnectionFailed, reply->error(), reply->errorString());
    }

    TransferReply result;
    result.status = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = *taken + reply->readAll();
    if (result.body.size() > most)
        throw tooLarge();
    // A body that ends before its end is a failed transfer, never a whole answer: short of its
    // announced length, a chunk cut off (the manager says the peer closed), or a compressed
    // stream that stops.
    const auto cutShort = [&reply](const QString &why) {
        return TransferError(TransferError::Kind::ConnectionFailed, reply->error() != QNetworkReply::NoError
                                 ? reply->error() : QNetworkReply::RemoteHostClosedError, why);
    };
    if (!hasNoBody(request.method, result.status)) {
        bool announced = false;
        const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&announced);
        if (announced && result.body.size() < length)
            throw cutShort(QStringLiteral("the answer ended after %1 of its %2 bytes").arg(result.body.size()).arg(length));
        // An answer that reached its announced length stands, whatever the peer did after it.
        const QNetworkReply::NetworkError error = reply->error();
        if (!(announced && result.body.size() == length) && error > QNetworkReply::NoError
            && error < QNetworkReply::ContentAccessDenied)
            throw cutShort(QStringLiteral("the answer was cut short: %1").arg(reply->errorString()));
        if (isCompressed(reply->rawHeader("Content-Encoding"))) {
            const Decoded decoded = inflateBody(result.body, most);
            if (decoded == Decoded::tooLarge)
                throw tooLarge();
            if (decoded == Decoded::cut)
                throw cutShort(QStringLiteral("the answer's compressed body stops before its end"));
            // What is handed on is the decoded body.
            result.headers.removeIf([](const auto &pair) {
                const QByteArray name = pair.first.toLower();
                return name == "content-encoding" || name == "content-length";
            });
        }
    }
    result.url = request.url;
    co_return result;
}

} // namespace ostrel

#include "moc_HttpTransfer.cpp"
