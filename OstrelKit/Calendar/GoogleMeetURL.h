#pragma once

// Whether a text is an https link to a Google Meet meeting, and whether it names one meeting
// room by its code.

#include <QtCore/QString>

namespace ostrel::GoogleMeetURL {

inline constexpr auto meetingHost = "meet.google.com";
inline constexpr auto shortLinkHost = "g.co";

struct Classification {
    bool isMeetingRoom = false;
    bool isMeetingLink = false;
    friend bool operator==(const Classification &, const Classification &) = default;
};

Classification classify(const QString &text);
bool isMeetingRoom(const QString &text);
bool isMeetingLink(const QString &text);
bool isMeetingCode(const QString &segment);
bool isValidName(const QString &segment);

} // namespace ostrel::GoogleMeetURL
