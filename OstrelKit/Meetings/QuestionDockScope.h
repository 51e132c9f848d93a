#pragma once

// What the question dock derives from its inputs each time it is drawn: whether a question goes
// to the series, the conversation's key, whether the field may be used, and whether the meeting
// has transcript text to ask about.

#include <QtCore/QString>

#include <optional>

namespace ostrel {

struct QuestionDockScope {
    QString meetingID;                  // empty: the series alone
    std::optional<QString> transcript;
    std::optional<QString> seriesID;
    bool seriesScope = false;           // the user's switch
    bool liveTranscript = false;
    bool liveTextAvailable = false;

    bool seriesScoped() const;
    QString chatScopeKey() const;
    bool canAsk() const;
    bool hasTranscriptText() const;

    // The launcher's label and the question field's placeholder.
    QString prompt(bool canReturnToAnswer, bool conversationHasMessages) const;
    // An archived conversation's title from its first question (or unsent draft).
    static QString conversationTitle(const QString &text);
};

} // namespace ostrel
