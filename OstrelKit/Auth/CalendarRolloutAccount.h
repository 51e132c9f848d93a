#pragma once

// The account the calendar rollout asks about: the signed-in user's id, and a way to learn it
// when the session does not know it yet.

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class AuthClient;

namespace CalendarRolloutAccount {

// None while signed out; otherwise the client's user id (itself possibly none).
std::function<std::optional<QString>()> account(QPointer<AuthClient> client);
// Returns at once while signed out or when the id is known; otherwise renews the access token,
// which makes the id known, and ignores how that ends.
std::function<QCoro::Task<>()> refresh(QPointer<AuthClient> client);
QCoro::Task<> renew(QPointer<AuthClient> client);
// Makes `client` the account of the shared rollout.
void installShared(AuthClient *client);

} // namespace CalendarRolloutAccount
} // namespace ostrel
