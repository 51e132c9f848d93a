#include "tests/support/StandInService.h"
#include "tests/support/EndsWithTestProgram.h"

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/ProgramClock.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <map>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ostrel::test {

namespace {

// The ports of stand-ins stopped in this program, each held by a socket bound to it that never
// listens: a connection to it is refused, as to nobody, but the kernel gives the port to no other
// program's bind to any port or outgoing connection meanwhile (the machine runs many tests, and
// a life that reached another's stand-in at the old address was refused its sign-in). A stand-in
// started again on the port binds beside the hold (both reuse the address), then lets it go.
std::map<int, int> &heldPorts()
{
    static std::map<int, int> held;
    return held;
}

void holdPort(int port)
{
    if (port <= 0 || heldPorts().count(port))
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    heldPorts()[port] = fd;
}

void releasePort(int port)
{
    const auto it = heldPorts().find(port);
    if (it == heldPorts().end())
        return;
    ::close(it->second);
    heldPorts().erase(it);
}

} // namespace

StandInService::StandInService(const QString &dataFolder, const QStringList &extraArgs)
{
    if (dataFolder.isEmpty()) {
        m_ownDir = std::make_unique<QTemporaryDir>();
        m_dataFolder = m_ownDir->path();
    } else {
        m_dataFolder = dataFolder;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endsWithTestProgram(m_process);
    // A clock the test set runs on in the stand-in too: both see the same day and hour.
    QStringList clock;
    if (ProgramClock::shiftMicroseconds() != 0)
        clock = {QStringLiteral("--now"), Date::now().toQDateTime().toString(Qt::ISODateWithMs)};
    // A service started again on the port a window already knows can find that port held for a
    // moment by another program's connection: it is tried again until the port is free.
    const qsizetype listen = extraArgs.lastIndexOf(QStringLiteral("--listen"));
    const bool knownPort = listen >= 0 && listen + 1 < extraArgs.size() && !extraArgs[listen + 1].endsWith(QStringLiteral(":0"));
    QDeadlineTimer portWait(knownPort ? 30000 : 0);
    for (;;) {
        m_process.start(QStringLiteral(OSTREL_SERVICE_BINARY),
                        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"),
                                    m_dataFolder, QStringLiteral("--test-control")} + clock + extraArgs);
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("ostrel-service did not start");
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(20000))
            line += m_process.readAllStandardOutput();
        if (line.contains('\n')) {
            m_baseUrl = QUrl(QString::fromUtf8(line.left(line.indexOf('\n')).trimmed()));
            releasePort(m_baseUrl.port());
            return;
        }
        const bool exited = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(1000);
        if (!exited || portWait.hasExpired())
            throw std::runtime_error("ostrel-service printed no address");
        QThread::msleep(200);
    }
}

StandInService::~StandInService()
{
    stop();
}

bool StandInService::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

void StandInService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    holdPort(m_baseUrl.port());
}

ControlReply StandInService::request(const QByteArray &method, const QString &path, const QByteArray &body,
                                     const QByteArray &contentType)
{
    QNetworkAccessManager nam;
    QUrl url = m_baseUrl;
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    url.setPath(q < 0 ? path : path.left(q), QUrl::TolerantMode);
    if (q >= 0)
        url.setQuery(path.mid(q + 1));
    QNetworkRequest req(url);
    if (!body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished())
        qWarning("the stand-in gave no answer to %s %s within 30 s", method.constData(), qPrintable(path.left(q < 0 ? path.size() : q)));
    ControlReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    reply->deleteLater();
    return out;
}

void StandInService::injectFault(const QByteArray &method, const QString &path, const QJsonObject &rule, int count)
{
    QJsonObject full = rule;
    full.insert(QStringLiteral("method"), QString::fromLatin1(method));
    full.insert(QStringLiteral("path"), path);
    full.insert(QStringLiteral("count"), count);
    const ControlReply reply = request("POST", QStringLiteral("/__test__/faults"), QJsonDocument(full).toJson(QJsonDocument::Compact));
    if (reply.status != 204)
        throw std::runtime_error("the stand-in refused the fault rule");
}

void StandInService::seed(const QString &table, const QJsonArray &rows, const QString &owner)
{
    const QJsonObject body{{QStringLiteral("table"), table}, {QStringLiteral("owner"), owner}, {QStringLiteral("rows"), rows}};
    const ControlReply reply = request("POST", QStringLiteral("/__test__/seed"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply.status != 204)
        throw std::runtime_error("the stand-in refused the seed: " + reply.body.toStdString());
}

void StandInService::clearFaults()
{
    request("DELETE", QStringLiteral("/__test__/faults"));
}

QJsonArray StandInService::mail(const QString &to)
{
    const QString path = to.isEmpty() ? QStringLiteral("/__test__/mail")
                                      : QStringLiteral("/__test__/mail?to=") + QString::fromLatin1(QUrl::toPercentEncoding(to));
    return QJsonDocument::fromJson(request("GET", path).body).array();
}

QJsonArray StandInService::receivedRequests()
{
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/__test__/requests")).body).array();
}

} // namespace ostrel::test
