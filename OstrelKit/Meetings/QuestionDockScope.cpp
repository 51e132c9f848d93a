#include "OstrelKit/Meetings/QuestionDockScope.h"

#include "OstrelKit/Meetings/MeetingChatStore.h"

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

} // namespace ostrel
