/*
 * read() finds or creates the flight of a key and awaits it, while reset() merely empties the map,
 * so running flights live on in the coroutines that hold them.
 */
#include "OstrelKit/Server/AccountOverviewReads.h"

namespace ostrel {

AccountOverviewReads &AccountOverviewReads::shared()
{
    static AccountOverviewReads *instance = new AccountOverviewReads();
    return *instance;
}

QCoro::Task<AccountOverview> AccountOverviewReads::read(QString key, Operation operation)
{
    auto &slot = m_pending[key];
    if (!slot)
        slot = std::make_shared<SingleFlight<AccountOverview>>();
    // This copy keeps the flight alive if reset() runs during the await.
    const std::shared_ptr<SingleFlight<AccountOverview>> flight = slot;
    // Entries of finished reads go, so keys of old sessions do not pile up.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // The caller's own flight may not be running yet, so it is exempt.
        if (it->second != flight && !it->second->isRunning())
            it = m_pending.erase(it);
        else
            ++it;
    }
    co_return co_await flight->run(std::move(operation));
}

void AccountOverviewReads::reset()
{
    m_pending.clear();
}

bool AccountOverviewReads::isReading(const QString &key) const
{
    const auto it = m_pending.find(key);
    return it != m_pending.end() && it->second->isRunning();
}

} // namespace ostrel
