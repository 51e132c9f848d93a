#pragma once

// Joins concurrent reads of the account overview: at most one request per key (server address and
// sign-in session generation) is in flight, and every caller of that key waits for it. A caller
// that stops caring does not stop the read; the others still get it.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Models/AccountOverview.h"

#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>

namespace ostrel {

class AccountOverviewReads {
public:
    using Operation = std::function<QCoro::Task<AccountOverview>()>;

    static AccountOverviewReads &shared();

    QCoro::Task<AccountOverview> read(QString key, Operation operation);
    // Forgets every read in flight: later callers start a new one; earlier callers still get
    // the result of theirs. Used after a change to the account.
    void reset();

    bool isReading(const QString &key) const;

private:
    // Shared so that a flight's callers keep it alive across a reset().
    std::map<QString, std::shared_ptr<SingleFlight<AccountOverview>>> m_pending;
};

} // namespace ostrel
