#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <memory>

namespace ostrel::test {

struct ControlReply {
    int status = 0;
    QByteArray body;
};

// Runs ostrel-service on 127.0.0.1 with a free port, a temp data folder and test control on.
class StandInService {
public:
    // `dataFolder` empty: a fresh temp folder owned by this object.
    explicit StandInService(const QString &dataFolder = {}, const QStringList &extraArgs = {});
    ~StandInService();

    bool isRunning() const;
    QUrl baseUrl() const { return m_baseUrl; }
    QString dataFolder() const { return m_dataFolder; }
    qint64 processId() const { return m_process.processId(); }
    void stop();

    // Synchronous calls for test set-up (a nested event loop; not for the code under test).
    ControlReply request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                         const QByteArray &contentType = "application/json");
    // Makes the next `count` requests matching `method` and `path` (a trailing "*" makes it a
    // prefix) fail as the JSON rule says: {"status":503,"body":{...},"delay_ms":100,"drop":true}.
    void injectFault(const QByteArray &method, const QString &path, const QJsonObject &rule, int count = 1);
    void clearFaults();
    // Stores records no client route creates (meetings, calendar sources...) in a record table,
    // as records of the account with the user id `owner`.
    void seed(const QString &table, const QJsonArray &rows, const QString &owner);
    QJsonArray mail(const QString &to = {});
    QJsonArray receivedRequests();

private:
    std::unique_ptr<QTemporaryDir> m_ownDir;
    QString m_dataFolder;
    QProcess m_process;
    QUrl m_baseUrl;
};

} // namespace ostrel::test
