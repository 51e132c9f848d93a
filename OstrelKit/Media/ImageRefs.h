#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <optional>

namespace ostrel {

// References of uploaded files as the editor sees them: "ostrel-remote://<key>", the key being
// the file's path below the service's "/api/uploads/".
namespace ImageRefs {

QString remoteScheme();   // "ostrel-remote"

// Every service upload address of an image ("http(s)://host/api/uploads/images/<36>/<hex>.<ext>")
// rewritten to "ostrel-remote://images/<36>/<hex>.<ext>"; all else untouched.
QString rewriteToRemoteScheme(const QString &markdown);

// The key of a remote reference. The key has to stay one path within the upload routes: it is
// refused when, once decoded, any of its segments is empty, "." or "..", or it holds "\", NUL,
// "%", "?", "#", white space, control characters or anything outside ASCII.
std::optional<QString> remoteKey(const QUrl &url);
std::optional<QString> remoteKey(const QString &text);
bool isSafeKey(const QString &key);

} // namespace ImageRefs
} // namespace ostrel
