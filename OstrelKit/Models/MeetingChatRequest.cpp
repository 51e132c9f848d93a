/*
 * Builds the JSON body of a chat question and converts ask modes to and from their text. The two
 * factories decide whether a mode is stored, toJson writes what is stored, and jsonData serialises
 * that result to bytes.
 */
#include "OstrelKit/Models/MeetingChatRequest.h"

#include <utility>

namespace ostrel {

QString rawValue(MeetingAskMode mode)
{
    switch (mode) {
    case MeetingAskMode::question: return QStringLiteral("question");
    case MeetingAskMode::catchUp: return QStringLiteral("catch_up");
    case MeetingAskMode::suggestQuestions: return QStringLiteral("suggest_questions");
    }
    // Reached only by a value outside the enumerators, which yields a null text.
    return {};
}

std::optional<MeetingAskMode> meetingAskMode(const QString &text)
{
    // Searches through rawValue so the spellings live in one place; a new mode must also join this
    // list. The match is case-sensitive: "catch_up" is found, "Catch_Up" is not.
    for (const MeetingAskMode mode : {MeetingAskMode::question, MeetingAskMode::catchUp, MeetingAskMode::suggestQuestions}) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

MeetingAskMode decodeMeetingAskMode(const JsonNode &node)
{
    // Tested before string() so that null gets its own message.
    if (node.isNull())
        node.fail(QStringLiteral("required value is missing"));
    const auto mode = meetingAskMode(node.string());
    if (!mode)
        node.fail(QStringLiteral("unknown ask mode"));
    // Dereferencing relies on node.fail not returning.
    return *mode;
}

wire::OrderedJson MeetingChatHistoryItem::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "role", role);
    wire::put(o, "content", content);
    return o;
}

MeetingChatRequest MeetingChatRequest::meetingQuestion(QString question, std::vector<MeetingChatHistoryItem> history,
                                                       MeetingAskMode mode)
{
    MeetingChatRequest r{std::move(question), std::move(history), std::nullopt};
    if (mode != MeetingAskMode::question)
        r.mode = rawValue(mode);
    return r;
}

MeetingChatRequest MeetingChatRequest::seriesQuestion(QString question, std::vector<MeetingChatHistoryItem> history)
{
    return MeetingChatRequest{std::move(question), std::move(history), std::nullopt};
}

wire::OrderedJson MeetingChatRequest::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "question", question);
    wire::put(o, "history", history);
    // mode is a public member, so an empty text set directly is filtered here too.
    if (mode && !mode->isEmpty())
        wire::put(o, "mode", *mode);
    return o;
}

QByteArray MeetingChatRequest::jsonData() const
{
    return QByteArray::fromStdString(toJson().dump());
}

} // namespace ostrel
