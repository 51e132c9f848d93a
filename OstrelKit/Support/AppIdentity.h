#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <optional>

namespace ostrel {

// Which build is running, where its files live and which server it talks to. Values marked
// "once" are computed on first use from the information keys and kept for the process.
namespace AppIdentity {

inline constexpr auto kProductionIdentifier = "com.corvinta.ostrel";
inline constexpr auto kDemoIdentifier = "com.corvinta.ostrel.demo";
inline constexpr auto kDevelopmentIdentifier = "com.corvinta.ostrel.dev";
inline constexpr auto kUnidentified = "com.corvinta.ostrel.isolated.unidentified";

QString bundleIdentifier();          // once
bool isDemo();                       // once
bool isDevelopment();                // once
QString supportFolderName();         // once
QString applicationSupportPath();    // each call: <XDG data home>/<support folder name>
QString serverURLString();           // once
QString webURLString();              // each call
QString deviceName();                // each call: the host name, or "Linux"

// The rules behind the values above, for any input.
QString bundleIdentifierFrom(const std::optional<QString> &identifier);
QString supportFolderNameFor(const QString &identifier);
QString serverURLFrom(const std::optional<QVariant> &value);
QString webURLFrom(const std::optional<QVariant> &value, bool isDevelopment, const QString &serverURL);

// The built-in production addresses (deployment settings, fixed at build time).
QString productionServerURL();
QString productionWebURL();

// Forgets the values computed once, so a test can change the information keys.
void resetForTesting();

} // namespace AppIdentity

namespace AppVersion {
QString shortVersion();   // "CFBundleShortVersionString", or empty text
QString buildNumber();    // "CFBundleVersion", or empty text
QString displayText();    // localized "Version 1.2 (57)", or "Version 1.2"
QString plainText();      // "1.2 (57)", or "1.2"

QString displayText(const QString &shortVersion, const QString &build);
QString plainText(const QString &shortVersion, const QString &build);
} // namespace AppVersion

} // namespace ostrel
