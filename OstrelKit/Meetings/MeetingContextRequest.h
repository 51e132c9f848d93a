#pragma once

// A request to explain one passage of a meeting's notes, the question it sends, and whether a
// failed content load may leave the cached copy on screen.

#include <QtCore/QString>
#include <QtCore/QUuid>

#include <exception>

namespace ostrel {

struct MeetingContextRequest {
    QUuid id = QUuid::createUuid();
    QString meetingID;
    QString passage;

    friend bool operator==(const MeetingContextRequest &, const MeetingContextRequest &) = default;
};

// The fixed question followed by the passage's first 1,500 user-perceived characters, untrimmed.
QString meetingContextQuestion(const QString &passage);

// True when the cached content may stay without an error: there is a cached copy and the
// failure is one of connectivity or a 500, 502, 503 or 504 that is not a disabled feature.
bool shouldKeepCachedContent(const std::exception_ptr &error, bool hasCachedContent);

} // namespace ostrel
