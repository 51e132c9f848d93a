#include "Ostrel/Meetings/MeetingsPageSpec.h"
#include "Ostrel/Meetings/MeetingDetailModel.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

const GregorianCalendar kSpecUTC(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));

Date specAt(int year, int month, int day, int hour)
{
    return *kSpecUTC.date(year, month, day, hour, 0);
}

MeetingOut pastMeeting(const char *id, Date start, const char *title)
{
    MeetingOut m;
    m.id = QString::fromLatin1(id);
    m.title = QString::fromLatin1(title);
    m.startedAt = start;
    m.status = MeetingStatus(QStringLiteral("complete"));
    return m;
}

TEST(MeetingsPageSpecTest, TheDetailWithoutAMeetingSaysWhyInOrderOfPrecedence)
{
    using State = MeetingsPlaceholderSpec::State;
    const struct {
        const char *what;
        MeetingsPageSpec::PlaceholderInput input;
        State state;
        QString title;
        bool tryAgain, takeNotes, writtenNote;
    } cases[] = {
        {"error over loading", {QStringLiteral("Server said no"), false, true, true, true}, State::error,
         QStringLiteral("Couldn't load your meetings"), true, false, false},
        {"offline error", {QStringLiteral("x"), true, false, false, true}, State::error, QStringLiteral("Connect to open this meeting"),
         true, false, false},
        {"loading over the list", {std::nullopt, false, true, true, true}, State::loading, QStringLiteral("Opening the meeting…"), false,
         false, false},
        {"meetings to choose", {std::nullopt, false, false, true, true}, State::choose, QStringLiteral("Choose a meeting"), false, false,
         false},
        {"first run", {std::nullopt, false, false, false, true}, State::firstRun, QStringLiteral("Your next meeting starts here"), false,
         true, true},
        {"first run, no notes", {std::nullopt, false, false, false, false}, State::firstRun,
         QStringLiteral("Your next meeting starts here"), false, true, false},
    };
    for (const auto &c : cases) {
        const MeetingsPlaceholderSpec spec = MeetingsPageSpec::placeholder(c.input);
        EXPECT_EQ(spec.state, c.state) << c.what;
        EXPECT_EQ(spec.content.title, c.title) << c.what;
        EXPECT_EQ(spec.showsTryAgain, c.tryAgain) << c.what;
        EXPECT_EQ(spec.showsTakeNotes, c.takeNotes) << c.what;
        EXPECT_EQ(spec.showsWrittenNote, c.writtenNote) << c.what;
    }
    // The service's own words explain a failed load.
    EXPECT_EQ(MeetingsPageSpec::placeholder({QStringLiteral("Server said no"), false, false, false, false}).content.body,
              QStringLiteral("Server said no"));
}

TEST(MeetingsPageSpecTest, MeetingRowsFollowTheListWithADayHeaderOverEachDaysFirst)
{
    const Date now = specAt(2026, 6, 10, 18);
    std::vector<MeetingOut> meetings{pastMeeting("a", specAt(2026, 6, 10, 9), "Standup"),
                                     pastMeeting("b", specAt(2026, 6, 10, 8), "  "),
                                     pastMeeting("c", specAt(2026, 6, 9, 15), "Review")};
    meetings[1].matchSnippet = QStringLiteral("budget");
    using Row = MeetingsPlainList::Row;
    MeetingsPlainList::Result result;
    result.dayGrouped = true;
    result.rows = {Row{Row::Kind::event, QStringLiteral("event:e"), 0, true}, Row{Row::Kind::meeting, QStringLiteral("meeting:a"), 0, true},
                   Row{Row::Kind::meeting, QStringLiteral("meeting:b"), 1, false},
                   Row{Row::Kind::meeting, QStringLiteral("meeting:c"), 2, true}};

    const auto rows = MeetingsPageSpec::listRows(result, meetings, QStringLiteral("b"), now, kSpecUTC);
    ASSERT_EQ(rows.size(), 5u);
    using Kind = MeetingsListRow::Kind;
    const struct {
        Kind kind;
        QString text;
        QString id;
        bool selected;
    } expected[] = {
        {Kind::dayHeader, QStringLiteral("Today"), {}, false},
        {Kind::meeting, QStringLiteral("Standup\n") + rows[1].footer, QStringLiteral("meeting:a"), false},
        {Kind::meeting, QStringLiteral("Untitled meeting\n") + rows[2].footer + QStringLiteral("\nbudget"), QStringLiteral("meeting:b"), true},
        {Kind::dayHeader, QStringLiteral("Yesterday"), {}, false},
        {Kind::meeting, QStringLiteral("Review\n") + rows[4].footer, QStringLiteral("meeting:c"), false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kind, expected[i].kind) << i;
        EXPECT_EQ(rows[i].text, expected[i].text) << i;
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].selected, expected[i].selected) << i;
    }
    EXPECT_EQ(rows[1].footer, MeetingsPageSpec::detailsLine(MeetingRowDetails::of(meetings[0], now, kSpecUTC)));
    EXPECT_EQ(rows[2].title, QStringLiteral("Untitled meeting"));
    EXPECT_EQ(rows[2].preview, QStringLiteral("budget"));

    // A list not grouped by day (a search) has no headers.
    result.dayGrouped = false;
    for (const MeetingsListRow &row : MeetingsPageSpec::listRows(result, meetings, std::nullopt, now, kSpecUTC)) {
        EXPECT_EQ(row.kind, Kind::meeting);
        EXPECT_FALSE(row.selected);
    }
}

TEST(MeetingsPageSpecTest, TheDetailHeaderJoinsTheRowsLineAndTheDuration)
{
    const Date now = specAt(2026, 6, 10, 18);
    MeetingContent content;
    content.id = QStringLiteral("a");
    content.title = QStringLiteral(" ");
    content.durationSeconds = 1800;
    MeetingOut listed = pastMeeting("a", specAt(2026, 6, 10, 9), "Standup");
    const QString rowLine = MeetingsPageSpec::detailsLine(MeetingRowDetails::of(listed, now, kSpecUTC));

    const MeetingDetailHeaderSpec withoutRow = MeetingsPageSpec::detailHeader(content, std::nullopt, now, kSpecUTC);
    EXPECT_EQ(withoutRow.title, QStringLiteral("Untitled meeting"));
    EXPECT_EQ(withoutRow.details, MeetingDetailModel::durationText(1800));

    EXPECT_EQ(MeetingsPageSpec::detailHeader(content, listed, now, kSpecUTC).details,
              rowLine + QStringLiteral(" · ") + MeetingDetailModel::durationText(1800));
    content.durationSeconds.reset();
    content.title = QStringLiteral("Planning");
    EXPECT_EQ(MeetingsPageSpec::detailHeader(content, std::nullopt, now, kSpecUTC), (MeetingDetailHeaderSpec{QStringLiteral("Planning"), {}}));
}

} // namespace
} // namespace ostrel
