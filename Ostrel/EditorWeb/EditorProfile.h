#pragma once

class QWebEngineProfile;

namespace ostrel::EditorProfile {

// The editor's own web profile: off the record (no cookies, cache or storage on disk), with the
// media schemes installed and no network access for the page.
QWebEngineProfile *shared();

} // namespace ostrel::EditorProfile
