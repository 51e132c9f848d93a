#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <functional>

namespace ostrel::EditorLinkOpener {

enum class Outcome { routed, external, ignored };

// Opens a link the user activated in a note: the application's own schemes are routed inside
// the program ("ziririvi.openRoute" with the text as written), http, https and mailto go to the
// user's default application, everything else (file links included) does nothing.
Outcome open(const QString &href, const std::function<bool(const QUrl &)> &openExternally);
Outcome open(const QString &href);

} // namespace ostrel::EditorLinkOpener
