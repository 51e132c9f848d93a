#pragma once

// The task lists are read once an account is signed in, while the read cache holds none, so that
// a Tasks page first shown offline knows its lists (a quick add there goes to the Inbox and waits
// in the outbox). Main thread only.

#include "OstrelKit/Base/Coro.h"

#include <QtCore/QObject>

#include <functional>

namespace ostrel {

class TaskListsKeeper : public QObject {
    Q_OBJECT
public:
    struct Ports {
        std::function<bool()> signedIn;
        // The read cache holds the signed-in account's task lists.
        std::function<bool()> cached;
        // Reads the lists from the service, which caches them; throws when it cannot.
        std::function<QCoro::Task<>()> read;
    };

    explicit TaskListsKeeper(Ports ports, QObject *parent = nullptr);

    // At start and at every sign-in; a read that fails is tried again at the next one.
    QCoro::Task<> refresh();

private:
    Ports m_ports;
    bool m_reading = false;
};

} // namespace ostrel
