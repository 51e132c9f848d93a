/*
 * Loads the upcoming meetings for the signed-in account, setting the store's owner before the
 * load, or clearing it when nobody is signed in.
 */
#include "Ostrel/Recording/MeetingStores.h"

#include "Ostrel/Recording/CapturePorts.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"

#include <QtCore/QPointer>

namespace ostrel::app {

QCoro::Task<> MeetingStores::reloadUpcomingMeetings()
{
    QPointer<UpcomingMeetingStore> store(m_upcomingMeetings);
    if (!store)
        co_return;
    if (!m_n.isSignedIn || !m_n.isSignedIn()) {
        store->setOwner(std::nullopt);
        co_return;
    }
    std::optional<QString> account = m_n.accountUserID ? m_n.accountUserID() : std::nullopt;
    if (!account && m_n.ensureAccessToken) {
        QPointer<MeetingStores> self(this);
        try {
            co_await m_n.ensureAccessToken();
        } catch (...) {
            if (store)
                store->recordFailure(std::current_exception());
            co_return;
        }
        // Either object may have been destroyed during the wait. The account is read again below,
        // as getting the token may have made it known.
        if (!self || !store)
            co_return;
        account = m_n.accountUserID ? m_n.accountUserID() : std::nullopt;
    }
    store->setOwner(account);
    co_await store->load();
}

} // namespace ostrel::app
