#pragma once

// Whether a URL is a joinable conference link (Zoom, Google Meet, Microsoft Teams, Webex, or
// an Outlook safe-link wrapping one), and the first such link in free text.

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace ostrel::MeetingLink {

const std::vector<QString> &knownHosts();
bool conferenceURL(const QUrl &url);
std::optional<QUrl> conferenceURL(const QString &text);
std::optional<QUrl> firstConferenceURL(const std::vector<std::optional<QString>> &texts);

} // namespace ostrel::MeetingLink
