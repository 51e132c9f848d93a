#pragma once

// The body of a question about a meeting or a meeting series. Sent only.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireWrite.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

// What a meeting question asks for; a closed set, coded as its raw text.
enum class MeetingAskMode {
    question,
    catchUp,
    suggestQuestions,
};

QString rawValue(MeetingAskMode mode);
// Absent for a text outside the three.
std::optional<MeetingAskMode> meetingAskMode(const QString &rawValue);
// Reads a JSON string; any other text fails with the key path.
MeetingAskMode decodeMeetingAskMode(const JsonNode &node);

struct MeetingChatHistoryItem {
    QString role;  // "user" or "assistant"
    QString content;

    wire::OrderedJson toJson() const;
};

struct MeetingChatRequest {
    QString question;
    std::vector<MeetingChatHistoryItem> history;  // oldest first
    std::optional<QString> mode;                  // left out when absent or empty

    // A plain question sends no mode; the other modes send their raw text.
    static MeetingChatRequest meetingQuestion(QString question, std::vector<MeetingChatHistoryItem> history,
                                              MeetingAskMode mode);
    // A series question never carries a mode.
    static MeetingChatRequest seriesQuestion(QString question, std::vector<MeetingChatHistoryItem> history);

    wire::OrderedJson toJson() const;
    QByteArray jsonData() const;
};

} // namespace ostrel
