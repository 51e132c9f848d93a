#pragma once

// Where the main window was left: section, selections, collapsed sidebars and frame, with its
// fixed JSON form.

#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

struct LastLocation {
    QString section = QStringLiteral("meetings");
    std::optional<QString> meeting;
    bool meetingArchived = false;
    std::optional<QString> meetingPane;
    std::optional<QString> meetingCollection;
    std::optional<QString> upcomingMeeting;
    std::optional<QString> calendarMeetingOrigin;
    std::optional<QString> calendarTaskSourceID;
    std::optional<QString> tasksList;
    std::optional<QString> task;
    std::optional<QString> note;
    std::vector<QString> collapsedSidebars;
    std::optional<std::vector<double>> windowFrame;

    QByteArray toJson() const;
    // None when a key holds a value of the wrong type; missing or null keys take their defaults.
    static std::optional<LastLocation> fromJson(const QByteArray &json);

    friend bool operator==(const LastLocation &, const LastLocation &) = default;
};

} // namespace ostrel
