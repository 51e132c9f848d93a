#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <optional>

namespace ostrel {

// Tells the service's web reset links and the program's sign-in link apart from other URLs.
namespace PasswordResetLink {

struct Destination {
    enum class Kind { Reset, Invalid, SignIn };
    Kind kind;
    QString token;   // Reset only
    friend bool operator==(const Destination &, const Destination &) = default;
};

inline constexpr int kMaxTokenBytes = 4096;

// Nothing when the URL is not a reset or sign-in link. `schemes` are the program's registered
// URL schemes in lower case; the link's scheme is compared as written.
std::optional<Destination> destination(const QUrl &url, const QString &webURLString, const QSet<QString> &schemes);
// True when any character is outside letters, digits, ".", "_" and "-".
bool containsDisallowedCharacter(const QString &text);

} // namespace PasswordResetLink
} // namespace ostrel
