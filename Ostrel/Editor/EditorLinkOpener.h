#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <functional>

namespace ostrel::EditorLinkOpener {

enum class Outcome { original, routed, external, ignored };

struct Handlers {
    std::function<bool(const QUrl &)> openExternally;
    // Starts the download of an import's stored source file, offered under `name`.
    std::function<void(const QString &href, const QString &name)> downloadOriginal;
};

// Opens a link the user activated in a note, first rule that fits: a link to an import's stored
// source file is downloaded and offered for saving; the application's own schemes are routed
// inside the program ("ziririvi.openRoute" with the text as written); http, https and mailto go
// to the user's default application; everything else (file links included) does nothing.
Outcome open(const QString &href, const QString &name, const Handlers &handlers);
Outcome open(const QString &href, const QString &name);

} // namespace ostrel::EditorLinkOpener
