#pragma once

// The stand-in's transcription relay: one TLS listener that takes the live audio WebSocket
// ("/v1/stream") and catch-up uploads ("/v1/catchup"), each opened with an epoch's grant. It runs
// on a thread of its own with its own database connection, so recognising speech never holds up
// the service's routes; recognition has a further thread, so it never holds up the streams.

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QTcpServer>

#include <condition_variable>
#include <memory>
#include <mutex>

class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace ostrel::service {
class Store;
}

namespace ostrel::service::relay {

class RelaySessionAudio;
class RelayConnection;
class RelayRecognition;

class RelayServer : public QTcpServer {
    Q_OBJECT
public:
    RelayServer(Store &store, const QString &dataFolder, QSslConfiguration tls, QObject *parent = nullptr);
    ~RelayServer() override;

    // Test control: ends every stream connection at once, as a network failure would.
    Q_INVOKABLE int dropConnections();
    // Test control: the next piece of recognition waits `ms` first, as a recogniser that falls
    // behind would.
    Q_INVOKABLE void stallRecognition(int ms);
    // How long a session whose streams all dropped keeps its decoders for a stream that resumes
    // it (10 seconds; tests shorten it).
    static void setResumeWindow(int ms);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readHead(QSslSocket *socket);
    void readCatchup(QSslSocket *socket);
    void takeStream();
    // A stream of the session ended; when none resumes it within the window, its decoders go back.
    void streamEnded(const QString &sessionID);
    std::shared_ptr<RelaySessionAudio> sessionAudio(const QString &sessionID);
    // Connections of `peer` not yet past a grant check; ending the oldest such one (of any
    // address when `peer` is null) answers whether there was one.
    int ungrantedFrom(const QHostAddress &peer) const;
    bool endOldestUngranted(const QHostAddress &peer);

    Store &m_store;
    std::unique_ptr<RelayRecognition> m_recognition;
    QSslConfiguration m_tls;
    QWebSocketServer *m_streams;
    struct PendingStream {
        QString epochID;
        QString sessionID;
        qint64 generation = 0;
        qint64 reservedThrough = 0;
        qint64 firstSample = 0;
    };
    QHash<quint16, PendingStream> m_pending;      // by the client's port, until the upgrade is done
    QHash<QString, std::shared_ptr<RelaySessionAudio>> m_sessions;
    QHash<QString, int> m_streaming;               // open streams by session
    QHash<QString, quint64> m_streamsBegun;        // streams ever taken by session
    QList<QPointer<RelayConnection>> m_connections;
    QList<QPointer<QSslSocket>> m_sockets;         // accepted, to hold the connection cap
};

// Runs a RelayServer on its own thread.
class RelayHost : public QThread {
    Q_OBJECT
public:
    RelayHost(QString dataFolder, QSslConfiguration tls, QHostAddress address);
    ~RelayHost() override;
    // Starts listening on a free port; the https origin, or empty with `error` set.
    QString start(QString &error);
    static RelayHost *instance();
    // Asks the relay's thread to drop every stream; false without a relay.
    bool dropConnections();
    bool stallRecognition(int ms);

protected:
    void run() override;

private:
    QString m_dataFolder;
    QSslConfiguration m_tls;
    QHostAddress m_address;
    std::mutex m_lock;
    std::condition_variable m_started;
    bool m_ready = false;
    quint16 m_port = 0;
    QString m_error;
    QPointer<RelayServer> m_server;
};

} // namespace ostrel::service::relay
