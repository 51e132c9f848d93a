#pragma once

#include <QtCore/QString>

class QWebEngineProfile;
class QWebEnginePage;

namespace ostrel::EditorProfile {

// The editor's own web profile: off the record (no cookies, cache or storage on disk), with the
// media schemes installed, no network access for the page, and spell checking (US English) as
// the user's "WebContinuousSpellCheckingEnabled" setting says.
QWebEngineProfile *shared();
// A page of the shared profile that may still be there when the application ends (its window is
// never deleted, or its last replies are on their way): it goes before the profile does, which
// the engine would otherwise warn about, once per page.
void endBeforeTheProfile(QWebEnginePage *page);
bool spellCheckingEnabled();
// Qt's web channel client (qwebchannel.js), for the scripts that connect a page to its handler.
QString webChannelScript();

} // namespace ostrel::EditorProfile
