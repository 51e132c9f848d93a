#pragma once

#include "FaultPlan.h"
#include "Router.h"
#include "Store.h"
#include "http/HttpTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThreadPool>
#include <QtCore/QThreadStorage>
#include <deque>
#include <memory>

namespace ostrel::service {

struct ServiceOptions {
    QString dataFolder;
    bool testControl = false;
    bool localRun = false;          // print mailed links and codes on the console
    bool remote = false;            // listening beyond loopback: never a local run
    int workerThreads = 16;
};

// The stand-in service: routes every request, stamps x-ostrel-request-id on every answer, and
// with test control on, applies injected faults and keeps a log of what it was sent.
//
// handle() is called on the thread that accepts connections; routes run on a pool of worker
// threads, each with its own database connection, so one slow request never holds up the others.
// A write request (any method but GET and HEAD) runs in one transaction, committed before it is
// answered. Test-control routes run on the accepting thread.
class ServiceApp {
public:
    explicit ServiceApp(const ServiceOptions &options);
    ~ServiceApp();

    void setBaseUrl(const QString &url) { m_baseUrl = url; }
    QString baseUrl() const { return m_baseUrl; }
    void handle(HttpRequest request, Responder respond);
    // Routes one request on the calling thread with the start-up connection (fuzzing, tools).
    HttpResponse handleNow(const HttpRequest &request);

    // Before a body is read: nullopt when it may be read (up to `limit`), else the answer that
    // refuses it (unknown route, no live token for an account route, a body over the limit).
    BodyDecision checkBody(const HttpRequest &head, qsizetype announcedLength);

    Store &store() { return *m_store; }

    struct LoggedRequest {
        QByteArray method;
        QByteArray target;
        HeaderList headers;
        QByteArray body;
    };

private:
    void registerTestControl();
    void serve(HttpRequest request, Responder respond);
    HttpResponse run(const HttpRequest &request, Store &store) const;
    Store &workerStore();

    ServiceOptions m_options;
    std::unique_ptr<Store> m_store;     // the accepting thread's connection
    Router m_router;
    Router m_control;
    FaultPlan m_faults;
    std::deque<LoggedRequest> m_log;
    QString m_baseUrl;
    QObject m_home;                     // lives on the accepting thread: answers are delivered there
    QThreadStorage<Store *> m_workerStores;   // before the pool: its threads end first
    QThreadPool m_pool;
};

} // namespace ostrel::service
