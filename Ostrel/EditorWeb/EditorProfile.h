#pragma once

#include <QtCore/QString>

class QWebEngineProfile;

namespace ostrel::EditorProfile {

// The editor's own web profile: off the record (no cookies, cache or storage on disk), with the
// media schemes installed and no network access for the page.
QWebEngineProfile *shared();
// Qt's web channel client (qwebchannel.js), for the scripts that connect a page to its handler.
QString webChannelScript();

} // namespace ostrel::EditorProfile
