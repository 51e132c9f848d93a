#pragma once

// The requests of a live session to the service: the capture's meeting, and the live requests
// under "/api/meetings/{id}/live", all built by one builder and sent once, without retries.

#include "Ostrel/Recording/CapturePorts.h"
#include "OstrelKit/Meetings/LiveMeetingRecords.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Server/ServerClient.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtNetwork/QSslCertificate>

#include <exception>
#include <functional>
#include <optional>

namespace ostrel::live {

// What the live client uses of the rest of the program. The program binds the signed-in
// account, the configured server, the job store and failure reports; tests bind fakes.
struct LiveEnvironment {
    // The last signed-in account's e-mail address, as stored.
    std::function<std::optional<QString>()> accountEmail;
    // The configured server base address as text.
    std::function<QString()> serverURLString;
    // Writes the job; throws when it cannot.
    std::function<void(const app::Job &)> saveJob;
    // A failed operation ("responseDecode", "liveConnection", "liveUpload") for failure reports.
    std::function<void(const char *operation, std::exception_ptr error, std::optional<QString> route)> report;
    // Certificates the relay connection trusts besides the system's: set by tests only.
    QList<QSslCertificate> extraCertificates;
};

class LiveMeetingAPI {
public:
    static constexpr int kLiveVersion = 1;
    static inline const QString kFailureRoute = QStringLiteral("/api/meetings/{id}/live");

    LiveMeetingAPI(QString meetingID, LiveEnvironment environment);
    const QString &meetingID() const { return m_meetingID; }

    // Checks the capability and the account, then creates the capture's meeting.
    static QCoro::Task<MeetingOut> createMeeting(app::Job job, LiveEnvironment environment);
    // The body of the meeting creation (sorted keys, no spaces).
    static QByteArray meetingBody(const app::Job &job);

    // One live request: `suffix` after ".../live", a written JSON body or none. Answers the reply
    // body once the status is 200-299; a body the caller cannot decode it reports with
    // reportUndecodable().
    QCoro::Task<QByteArray> send(QString suffix, QByteArray method, std::optional<QByteArray> body, QueryItems query = {}) const;
    template <typename Record>
    QCoro::Task<Record> request(QString suffix, QByteArray method, std::optional<QByteArray> body, QueryItems query = {}) const
    {
        const QByteArray reply = co_await send(std::move(suffix), std::move(method), std::move(body), std::move(query));
        co_return decodeReported<Record>(reply);
    }
    template <typename Record>
    Record decodeReported(const QByteArray &reply) const
    {
        try {
            return Record::decode(reply);
        } catch (...) {
            if (m_environment.report)
                m_environment.report("responseDecode", std::current_exception(), kFailureRoute);
            throw;
        }
    }

private:
    QString m_meetingID;
    LiveEnvironment m_environment;
};

// Writes a JSON object with sorted keys and no white space.
QByteArray liveJson(const nlohmann::json &object);

} // namespace ostrel::live
