#pragma once

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class UserDefaults;

// Whether the calendar features are on for the signed-in account: one flag of the analytics
// service, asked directly, remembered for a day, false whenever it cannot tell. Main thread only.
class CalendarRollout : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        QString token;
        QString host;
        bool isDev = false;
        // Hex SHA-256 of "host|token|true|false": ties a stored decision to one project.
        QString scope() const;
        friend bool operator==(const Configuration &, const Configuration &) = default;
    };

    struct Decision {
        QString owner;
        QString scope;
        bool enabled = false;
        double checkedAt = 0;   // seconds since 2001-01-01 UTC
    };

    using Send = std::function<QCoro::Task<TransferReply>(TransferRequest)>;

    CalendarRollout(std::optional<Configuration> configuration, std::function<std::optional<QString>()> account,
                    std::function<QCoro::Task<>()> refreshAccount, Send send, UserDefaults *defaults,
                    std::function<double()> now, QObject *parent = nullptr);
    ~CalendarRollout() override;

    // Built on first use from the information keys; its account comes from setAccountSource.
    static CalendarRollout &shared();
    static void setAccountSource(std::function<std::optional<QString>()> account, std::function<QCoro::Task<>()> refreshAccount);
    static std::optional<Configuration> configurationFromInfo();
    static std::optional<QString> acceptedToken(const std::optional<QVariant> &value);

    QCoro::Task<bool> isEnabled();
    void reset();

    const std::optional<QString> &owner() const { return m_owner; }
    void setOwner(const QString &canonical) { m_owner = canonical; }
    const std::optional<Configuration> &configuration() const { return m_configuration; }

    static constexpr auto kDecisionKey = "calendarRolloutDecision";
    static constexpr auto kFlagKey = "ostrel-calendar-app";

private:
    struct Flight;
    static QCoro::Task<> runFlight(std::shared_ptr<Flight> flight, Configuration configuration, QString owner, Send send);
    static QCoro::Task<std::optional<bool>> flagRequest(Configuration configuration, QString owner, Send send,
                                                        CancellationToken cancellation);
    bool storedDecision(const QString &owner) const;
    void storeDecision(const QString &owner, bool enabled);

    std::optional<Configuration> m_configuration;
    std::function<std::optional<QString>()> m_account;
    std::function<QCoro::Task<>()> m_refreshAccount;
    Send m_send;
    UserDefaults *m_defaults;
    std::function<double()> m_now;
    std::int64_t m_generation = 0;
    std::optional<QString> m_owner;
    std::optional<Uuid> m_latestRequestID;
    std::shared_ptr<Flight> m_inFlight;
    HttpTransfer *m_transfer = nullptr;
};

} // namespace ostrel
