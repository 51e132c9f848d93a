#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <optional>

namespace ostrel {

// The build-time information keys of the program. Values are fixed when the program is built;
// the environment variable OSTREL_INFO_<key> (text) replaces one for local runs and tests, and
// tests can set any value, of any type, in code.
namespace InfoDictionary {

inline constexpr auto kBundleIdentifier = "CFBundleIdentifier";
inline constexpr auto kShortVersion = "CFBundleShortVersionString";
inline constexpr auto kBuildVersion = "CFBundleVersion";
inline constexpr auto kServerURL = "QSTServerURL";
inline constexpr auto kWebURL = "QSTWebURL";
inline constexpr auto kURLScheme = "QSTURLScheme";
inline constexpr auto kAnalyticsHost = "OSTREL_ANALYTICS_HOST";
inline constexpr auto kAnalyticsProjectToken = "OSTREL_ANALYTICS_PROJECT_TOKEN";
inline constexpr auto kFeatureFlagsHost = "OSTREL_FEATURE_FLAGS_HOST";
inline constexpr auto kFeatureFlagsProjectToken = "OSTREL_FEATURE_FLAGS_PROJECT_TOKEN";
// The hosts an update address of the client policy may name, one per kind of download.
inline constexpr auto kWebsiteHost = "OSTREL_WEBSITE_HOST";
inline constexpr auto kTestFlightHost = "OSTREL_TESTFLIGHT_HOST";
inline constexpr auto kAppStoreHost = "OSTREL_APP_STORE_HOST";
// The host of each connected import source's consent page ("host" or "host:port").
inline constexpr auto kNotionAuthorizeHost = "OSTREL_NOTION_AUTHORIZE_HOST";
inline constexpr auto kTodoistAuthorizeHost = "OSTREL_TODOIST_AUTHORIZE_HOST";

// The value as stored (text, or whatever a test put there); nullopt when absent.
std::optional<QVariant> value(const QString &key);
// The value only when it is text.
std::optional<QString> string(const QString &key);

void setOverride(const QString &key, const QVariant &value);
// Makes the key absent regardless of the built-in value.
void setAbsent(const QString &key);
void clearOverrides();

} // namespace InfoDictionary
} // namespace ostrel
