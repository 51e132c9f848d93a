#pragma once

// Whether a URL is a joinable conference link (Zoom, Google Meet, Microsoft Teams, Webex, or
// an Outlook safe-link wrapping one), and the first such link in free text.

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::MeetingLink {

const std::vector<QString> &knownHosts();
bool conferenceURL(const QUrl &url);
std::optional<QUrl> conferenceURL(const QString &text);
std::optional<QUrl> firstConferenceURL(const std::vector<std::optional<QString>> &texts);

// The meeting link of an event's texts, remembered for up to 128 sets of texts (oldest stored
// goes first, a hit does not renew it); a "no link" answer is remembered too. Texts over 64 KiB
// in total are never kept, so the memory stays bounded.
class Cache {
public:
    using Texts = std::vector<std::optional<QString>>;
    using Detect = std::function<std::optional<QUrl>(const Texts &)>;
    static constexpr std::size_t kCapacity = 128;
    static constexpr qsizetype kMaxBytes = 65536;

    explicit Cache(Detect detect = firstConferenceURL) : m_detect(std::move(detect)) {}
    std::optional<QUrl> link(const Texts &texts);
    void clear() { m_entries.clear(); }

private:
    Detect m_detect;
    std::vector<std::pair<Texts, std::optional<QUrl>>> m_entries;   // in order of storing
};

} // namespace ostrel::MeetingLink
