#pragma once

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <memory>
#include <vector>

namespace ostrel::test {

// A clock under the test's control: sleep() waits until advance() has moved virtual time past
// its deadline (or its token is cancelled). No real time passes.
class ManualSleeper {
public:
    QCoro::Task<> sleep(double seconds, CancellationToken cancellation)
    {
        auto pending = std::make_shared<Pending>();
        pending->seconds = seconds;
        pending->deadline = m_now + seconds;
        m_pending.push_back(pending);
        const auto id = cancellation.onCancel([pending] { pending->wake(); });
        if (!pending->woken)
            co_await qCoro(pending->signal.get(), &detail::FlightSignal::finished);
        cancellation.removeCallback(id);
        cancellation.throwIfCancelled();
    }

    void advance(double seconds)
    {
        m_now += seconds;
        for (auto &p : m_pending)
            if (!p->woken && p->deadline <= m_now + 1e-9)
                p->wake();
    }

    // Delays of the sleeps still waiting, oldest first.
    std::vector<double> waiting() const
    {
        std::vector<double> out;
        for (const auto &p : m_pending)
            if (!p->woken)
                out.push_back(p->seconds);
        return out;
    }

private:
    struct Pending {
        double seconds = 0;
        double deadline = 0;
        bool woken = false;
        std::unique_ptr<detail::FlightSignal> signal = std::make_unique<detail::FlightSignal>();
        void wake()
        {
            if (woken)
                return;
            woken = true;
            QMetaObject::invokeMethod(signal.get(), &detail::FlightSignal::finished, Qt::QueuedConnection);
        }
    };
    double m_now = 0;
    std::vector<std::shared_ptr<Pending>> m_pending;
};

} // namespace ostrel::test
