#include "ServiceApp.h"
#include "ServiceClock.h"
#include "http/HttpServer.h"
#include "live/LiveStore.h"
#include "relay/RelayServer.h"
#include "routes/AuthSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>

#include <QtCore/QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

using namespace ostrel::service;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "ostrel-service: %s\n", qPrintable(message));
    return 2;
}

std::optional<QSslConfiguration> loadTls(const QString &certPath, const QString &keyPath, QString &error)
{
    QFile certFile(certPath), keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the TLS certificate or key");
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    const QByteArray keyBytes = keyFile.readAll();
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        error = QStringLiteral("the TLS certificate or key does not parse");
        return std::nullopt;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything the stand-in writes (data, lock, logs) is this user's alone.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the Ostrel service"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("listen"), QStringLiteral("Address and port (port 0 picks one)."), QStringLiteral("host:port"), QStringLiteral("127.0.0.1:0")});
    parser.addOption({QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("tls-cert"), QStringLiteral("PEM certificate."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("tls-key"), QStringLiteral("PEM private key."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("relay-cert"), QStringLiteral("PEM certificate of the transcription relay (wss)."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("relay-key"), QStringLiteral("PEM private key of the transcription relay."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("test-control"), QStringLiteral("Enable the test-control routes.")});
    parser.addOption({QStringLiteral("allow-remote"), QStringLiteral("Allow a non-loopback listen address.")});
    parser.addOption({QStringLiteral("local-run"),
                      QStringLiteral("A person's local run: print an invitation code, and every mailed link and code, on the console.")});
    parser.addOption({QStringLiteral("request-timeout-ms"), QStringLiteral("Time a request's head and body may take to arrive."),
                      QStringLiteral("ms"), QStringLiteral("30000")});
    parser.addOption({QStringLiteral("head-timeout-ms"), QStringLiteral("Time a request's head may take to arrive."),
                      QStringLiteral("ms"), QStringLiteral("10000")});
    parser.addOption({QStringLiteral("idle-timeout-ms"), QStringLiteral("Time an idle connection is kept open."),
                      QStringLiteral("ms"), QStringLiteral("60000")});
    parser.addOption({QStringLiteral("max-connections"), QStringLiteral("Connections served at once."), QStringLiteral("count"),
                      QStringLiteral("512")});
    parser.addOption({QStringLiteral("body-grace-ms"), QStringLiteral("Time a request's body may take before it must keep the rate."),
                      QStringLiteral("ms"), QStringLiteral("5000")});
    parser.addOption({QStringLiteral("min-body-rate"), QStringLiteral("Bytes a second a request's body must arrive at, on average."),
                      QStringLiteral("bytes"), QStringLiteral("1024")});
    parser.addOption({QStringLiteral("now"), QStringLiteral("Run the clock from this ISO-8601 instant (a test's set clock)."),
                      QStringLiteral("instant")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("now"))) {
        const QDateTime now = QDateTime::fromString(parser.value(QStringLiteral("now")), Qt::ISODateWithMs);
        if (!now.isValid())
            return fail(QStringLiteral("--now wants an ISO-8601 instant, got %1").arg(parser.value(QStringLiteral("now"))));
        ServiceClock::runFrom(now);
    }

    if (!parser.isSet(QStringLiteral("data")))
        return fail(QStringLiteral("--data DIR is required"));

    const QString listen = parser.value(QStringLiteral("listen"));
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon > 0 ? listen.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon > 0 ? listen.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address(host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host);
    if (!portOk || port > 65535 || address.isNull())
        return fail(QStringLiteral("--listen wants host:port, got %1").arg(listen));
    if (!address.isLoopback() && !parser.isSet(QStringLiteral("allow-remote")))
        return fail(QStringLiteral("refusing to listen on %1: not a loopback address (use --allow-remote)").arg(host));

    std::optional<QSslConfiguration> tls;
    if (parser.isSet(QStringLiteral("tls-cert")) || parser.isSet(QStringLiteral("tls-key"))) {
        QString error;
        tls = loadTls(parser.value(QStringLiteral("tls-cert")), parser.value(QStringLiteral("tls-key")), error);
        if (!tls)
            return fail(error);
    }

    HttpLimits limits;
    bool limitsOk = true;
    for (const auto &[name, target] : {std::pair{QStringLiteral("request-timeout-ms"), &limits.requestTimeoutMs},
                                       std::pair{QStringLiteral("head-timeout-ms"), &limits.headTimeoutMs},
                                       std::pair{QStringLiteral("idle-timeout-ms"), &limits.idleTimeoutMs},
                                       std::pair{QStringLiteral("max-connections"), &limits.maxConnections},
                                       std::pair{QStringLiteral("body-grace-ms"), &limits.bodyGraceMs},
                                       std::pair{QStringLiteral("min-body-rate"), &limits.minBodyBytesPerSecond}}) {
        bool ok = false;
        *target = parser.value(name).toInt(&ok);
        limitsOk = limitsOk && ok && *target > 0;
    }
    if (!limitsOk)
        return fail(QStringLiteral("timeouts, the body rate and the connection cap must be positive whole numbers"));

    // One service per data folder: a second one would serve the same accounts beside the first.
    const QString dataFolder = parser.value(QStringLiteral("data"));
    QDir().mkpath(dataFolder);
    QLockFile folderLock(QDir(dataFolder).filePath(QStringLiteral("service.lock")));
    folderLock.setStaleLockTime(0);
    if (!folderLock.tryLock(0)) {
        qint64 pid = 0;
        QString hostName, appName;
        folderLock.getLockInfo(&pid, &hostName, &appName);
        return fail(QStringLiteral("another ostrel-service (pid %1) is already using %2").arg(pid).arg(dataFolder));
    }

    const bool localRun = parser.isSet(QStringLiteral("local-run"));
    std::unique_ptr<ServiceApp> service;
    try {
        ServiceOptions options{dataFolder, parser.isSet(QStringLiteral("test-control")), localRun};
        options.remote = !address.isLoopback();
        service = std::make_unique<ServiceApp>(options);
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }

    HttpServer server(
        [&service](HttpRequest request, Responder respond) { service->handle(std::move(request), std::move(respond)); },
        [&service](const HttpRequest &head, qsizetype length) { return service->checkBody(head, length); }, limits);
    // "Any port" keeps the port of the folder's last run when it is free: the sessions a program
    // stored name the service by its address, and a new port would strand them.
    const QString portFile = QDir(dataFolder).filePath(QStringLiteral("listen-port"));
    bool listening = false;
    if (port == 0) {
        QFile remembered(portFile);
        bool ok = false;
        const uint last = remembered.open(QIODevice::ReadOnly) ? remembered.read(16).trimmed().toUInt(&ok) : 0;
        if (ok && last > 0 && last <= 65535)
            listening = server.listen(address, quint16(last), tls);
    }
    if (!listening && !server.listen(address, quint16(port), tls))
        return fail(QStringLiteral("cannot listen on %1: %2").arg(listen, server.errorString()));
    if (port == 0) {
        QSaveFile out(portFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(server.port()) + '\n') < 0 || !out.commit())
            std::fprintf(stderr, "ostrel-service: cannot remember the port in %s\n", qPrintable(portFile));
    }

    const QString hostText = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.toString() + QLatin1Char(']') : address.toString();
    const QString baseUrl = QStringLiteral("%1://%2:%3").arg(tls ? QStringLiteral("https") : QStringLiteral("http"), hostText).arg(server.port());
    service->setBaseUrl(baseUrl);

    // The relay is served over TLS only: live audio never travels in the clear.
    std::unique_ptr<relay::RelayHost> relayHost;
    if (parser.isSet(QStringLiteral("relay-cert")) || parser.isSet(QStringLiteral("relay-key"))) {
        QString error;
        const auto relayTls = loadTls(parser.value(QStringLiteral("relay-cert")), parser.value(QStringLiteral("relay-key")), error);
        if (!relayTls)
            return fail(error);
        relayHost = std::make_unique<relay::RelayHost>(dataFolder, *relayTls, address);
        const QString origin = relayHost->start(error);
        if (origin.isEmpty())
            return fail(QStringLiteral("cannot start the relay: %1").arg(error));
        live::setRelayOrigin(origin);
    }
    std::printf("%s\n", qPrintable(baseUrl));
    if (localRun) {
        try {
            std::fprintf(stderr, "ostrel-service: invitation code for sign-up: %s\n",
                         qPrintable(auth::createInvite(service->store())));
            // A new hosted account has the calendar; so does a local one, unless a person turned
            // the flag off in this data folder.
            service->store().exec(QStringLiteral("INSERT OR IGNORE INTO analytics_flags (key, enabled, variant)"
                                                 " VALUES ('ostrel-calendar-app', 1, NULL)"));
        } catch (const std::exception &error) {
            return fail(QString::fromUtf8(error.what()));
        }
    }
    std::fflush(stdout);

    // Stop cleanly on SIGINT/SIGTERM so the database is closed: the handler only writes to a pipe.
    static int signalPipe[2];
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        for (int sig : {SIGINT, SIGTERM})
            std::signal(sig, [](int) { [[maybe_unused]] auto n = ::write(signalPipe[1], "x", 1); });
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
