#pragma once

// The account scope key: one short text naming one signed-in account on one server. Every
// per-account file and setting carries it, and a store compares it before it shows or keeps
// anything.

#include <QtCore/QString>

#include <optional>

namespace ostrel {

namespace WorkSessionScope {

// 64 lower-case hex digits: SHA-256 of the compact JSON array [server, account], the server
// without leading and trailing "/", written with "/" escaped. Stored data is named by these bytes.
QString key(const QString &server, const QString &account);
// The signed-in account on the configured server; none when signed out. Main thread.
std::optional<QString> current();
// The same with the inputs given (the shared account and server read by current()).
std::optional<QString> current(const std::optional<QString> &accountUserID, const QString &server);
// The key of one range of work sessions of a scope.
QString rangeKey(const QString &scope, double startUnixSeconds, double endUnixSeconds);

} // namespace WorkSessionScope
} // namespace ostrel
