// The question dock's scope: series or meeting, the conversation key, and when a question may be
// asked at all.

#include "OstrelKit/Meetings/QuestionDockScope.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(QuestionDockScope, SeriesOrMeetingAndTheConversationKey)
{
    const QString upper = QStringLiteral("3C1D2E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F");
    const QString seriesKey = QStringLiteral("series:3c1d2e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
    struct Case {
        const char *name;
        QString meetingID;
        std::optional<QString> seriesID;
        bool binding;
        bool seriesScoped;
        QString key;
    };
    const Case cases[] = {
        {"series alone ignores the switch", {}, upper, false, true, seriesKey},
        {"meeting with the switch off", QStringLiteral("m1"), upper, false, false, QStringLiteral("m1")},
        {"meeting with the switch on", QStringLiteral("m1"), upper, true, true, seriesKey},
        {"no series: the switch is never read", QStringLiteral("m1"), std::nullopt, true, false, QStringLiteral("m1")},
    };
    for (const Case &c : cases) {
        QuestionDockScope scope;
        scope.meetingID = c.meetingID;
        scope.seriesID = c.seriesID;
        scope.seriesScope = c.binding;
        EXPECT_EQ(scope.seriesScoped(), c.seriesScoped) << c.name;
        EXPECT_EQ(scope.chatScopeKey(), c.key) << c.name;
    }
    QuestionDockScope lower;
    lower.seriesID = seriesKey.mid(7);
    QuestionDockScope upperCase;
    upperCase.seriesID = upper;
    EXPECT_EQ(lower.chatScopeKey(), upperCase.chatScopeKey());
}

TEST(QuestionDockScope, WhenAQuestionMayBeAsked)
{
    struct Case {
        const char *name;
        std::optional<QString> seriesID;
        std::optional<QString> transcript;
        bool live;
        bool liveText;
        bool canAsk;
        bool hasText;
    };
    const Case cases[] = {
        {"blank transcript, nothing live", std::nullopt, QStringLiteral(" \n\t"), false, false, false, false},
        {"blank transcript, live without words", std::nullopt, QStringLiteral(" \n"), true, false, true, false},
        {"no transcript, live without words", std::nullopt, std::nullopt, true, false, true, false},
        {"live words without a transcript", std::nullopt, std::nullopt, true, true, true, true},
        {"a transcript", std::nullopt, QStringLiteral("**A** [0:01]: hi"), false, false, true, true},
        {"nothing at all", std::nullopt, std::nullopt, false, false, false, false},
        {"the series may always be asked", QStringLiteral("s1"), std::nullopt, false, false, true, false},
    };
    for (const Case &c : cases) {
        QuestionDockScope scope;
        scope.seriesID = c.seriesID;
        scope.transcript = c.transcript;
        scope.liveTranscript = c.live;
        scope.liveTextAvailable = c.liveText;
        EXPECT_EQ(scope.canAsk(), c.canAsk) << c.name;
        EXPECT_EQ(scope.hasTranscriptText(), c.hasText) << c.name;
    }
}

TEST(QuestionDockScope, PromptsAndConversationTitles)
{
    QuestionDockScope meeting;
    meeting.meetingID = QStringLiteral("m1");
    QuestionDockScope series;
    series.seriesID = QStringLiteral("s1");
    EXPECT_EQ(meeting.prompt(true, false), QStringLiteral("Back to answer")) << "even with an empty conversation";
    EXPECT_EQ(meeting.prompt(false, true), QStringLiteral("Ask a follow-up…"));
    EXPECT_EQ(series.prompt(false, false), QStringLiteral("Ask about this series"));
    EXPECT_EQ(meeting.prompt(false, false), QStringLiteral("Ask about this meeting"));

    EXPECT_EQ(QuestionDockScope::conversationTitle(QStringLiteral(" \n\t ")), QStringLiteral("New conversation"));
    EXPECT_EQ(QuestionDockScope::conversationTitle(QString()), QStringLiteral("New conversation"));
    EXPECT_EQ(QuestionDockScope::conversationTitle(QStringLiteral("  Who owns it? ")), QStringLiteral("  Who owns it? "));
}
