#pragma once

#include <QtCore/QString>
#include <optional>

namespace ostrel {

// What the small round account picture shows, apart from the photo itself.
namespace ProfileAvatar {

// The first character of each of the first two words, upper-cased; empty for a blank name.
// Words are split at white space only ("Jean-Luc de la Mer" gives "JD").
QString initials(const QString &name);
// Names the server, the session and the photo a loaded image belongs to; an image is shown only
// while this is unchanged.
QString loadIdentity(const QString &serverURL, const QString &sessionGeneration, const std::optional<QString> &key);

} // namespace ProfileAvatar
} // namespace ostrel
