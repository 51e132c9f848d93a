#include "OstrelKit/Meetings/QuestionDockScope.h"

#include "OstrelKit/Meetings/MeetingChatStore.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

bool QuestionDockScope::seriesScoped() const
{
    if (!seriesID)
        return false;
    return meetingID.isEmpty() || seriesScope;
}

QString QuestionDockScope::chatScopeKey() const
{
    return seriesScoped() ? MeetingChatStore::seriesScopeKey(*seriesID) : meetingID;
}

bool QuestionDockScope::canAsk() const
{
    if (seriesScoped() || liveTextAvailable)
        return true;
    if (transcript && !isBlank(*transcript))
        return true;
    return liveTranscript;
}

bool QuestionDockScope::hasTranscriptText() const
{
    if (liveTextAvailable)
        return true;
    return transcript && !isBlank(*transcript);
}

QString QuestionDockScope::prompt(bool canReturnToAnswer, bool conversationHasMessages) const
{
    if (canReturnToAnswer)
        return Strings::TextLookup::localizedText("Back to answer");
    if (conversationHasMessages)
        return Strings::TextLookup::localizedText("Ask a follow-up…");
    if (seriesScoped())
        return Strings::TextLookup::localizedText("Ask about this series");
    return Strings::TextLookup::localizedText("Ask about this meeting");
}

QString QuestionDockScope::conversationTitle(const QString &text)
{
    return isBlank(text) ? Strings::TextLookup::localizedText("New conversation") : text;
}

} // namespace ostrel
