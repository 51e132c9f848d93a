/*
 * Sends blocking requests to the service and reads its memory and CPU use from /proc. The HTTP
 * call spins a local event loop until the reply finishes, while the raw exchange writes straight
 * to a socket, so even malformed bytes go out unchanged, and its result can be handed to the
 * status parser. No state is kept between calls. The /proc readers give -1 when the file or the
 * field cannot be had.
 */
#include "ServiceCalls.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <unistd.h>

namespace ostrel::test {

Call call(const QUrl &service, const QByteArray &method, const QString &target, const QString &token,
          const QByteArray &body, const QByteArray &contentType)
{
    QNetworkAccessManager nam;
    QUrl url = service;
    const qsizetype q = target.indexOf(QLatin1Char('?'));
    // Tolerant mode keeps escapes as written: "/invite/%3Cb%3E" is sent that way, where the
    // default mode would turn each '%' into "%25".
    url.setPath(q < 0 ? target : target.left(q), QUrl::TolerantMode);
    if (q >= 0)
        url.setQuery(target.mid(q + 1));
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait if the reply never finishes; a reply without a head by then reads as status 0.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    Call out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
}

QByteArray rawExchange(const QUrl &service, const QByteArray &bytes, int waitMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(service.port()));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(waitMs))
        received += socket.readAll();
    // The loop stops once the socket leaves the connected state, so bytes that came together with
    // the close are collected here.
    return received + socket.readAll();
}

int statusOf(const QByteArray &raw)
{
    if (!raw.startsWith("HTTP/1.1 "))
        return 0;
    return raw.mid(9, 3).toInt();
}

qint64 residentKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold spaces and parentheses: the fields count from its last ')'.
    const QByteArray line = stat.readAll();
    // Skipping ") " makes fields[0] the process state, field 3 of the line, so fields[11] and
    // fields[12] are fields 14 and 15, user and system ticks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace ostrel::test
