#pragma once

#include "FaultPlan.h"
#include "Router.h"
#include "Store.h"
#include "http/HttpTypes.h"

#include <QtCore/QString>
#include <deque>
#include <memory>

namespace ostrel::service {

struct ServiceOptions {
    QString dataFolder;
    bool testControl = false;
};

// The stand-in service: routes every request, stamps x-ostrel-request-id on every answer, and
// with test control on, applies injected faults and keeps a log of what it was sent.
class ServiceApp {
public:
    explicit ServiceApp(const ServiceOptions &options);

    void setBaseUrl(const QString &url) { m_baseUrl = url; }
    QString baseUrl() const { return m_baseUrl; }
    void handle(HttpRequest request, Responder respond);

    Store &store() { return *m_store; }

    struct LoggedRequest {
        QByteArray method;
        QByteArray target;
        HeaderList headers;
        QByteArray body;
    };

private:
    void registerTestControl();
    void serve(const HttpRequest &request, Responder respond);

    ServiceOptions m_options;
    std::unique_ptr<Store> m_store;
    Router m_router;
    Router m_control;
    FaultPlan m_faults;
    std::deque<LoggedRequest> m_log;
    QString m_baseUrl;
};

} // namespace ostrel::service
