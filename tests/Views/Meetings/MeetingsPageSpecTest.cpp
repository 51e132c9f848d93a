/*
 * Checks the functions of MeetingsPageSpec that turn meetings, list rows and selection flags into
 * the texts, symbols and switches the page draws, without building a widget. Most tests hold a
 * table of cases, pass each case's input to one function and compare the whole answer, printing
 * the case's name when it differs. Dates come from one UTC calendar through specAt, and the
 * current time is passed in as a value, so results depend on neither the clock nor the machine's
 * zone. The list tests feed listRows two parts it has to join: rows that carry an index, and the
 * vector of meetings that index points into.
 */
#include "Ostrel/Meetings/MeetingsPageSpec.h"
#include "Ostrel/Meetings/MeetingDetailModel.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The UTC zone and the en_US locale are what make expected texts such as "9:00 AM" and "Wed, Jun
// 10" hold on a machine with other settings.
const GregorianCalendar kSpecUTC(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));

// Gives a whole hour in UTC. The calendar's answer is dereferenced at once, so the arguments must
// name a real date: specAt(2026, 6, 10, 9) is 9:00 on June 10, 2026.
Date specAt(int year, int month, int day, int hour)
{
    return *kSpecUTC.date(year, month, day, hour, 0);
}

// Sets neither an end, a snippet nor a preview; a test adds just the fields it is about. The id
// and title are read as Latin-1, so pass plain ASCII.
MeetingOut pastMeeting(const char *id, Date start, const char *title)
{
    MeetingOut m;
    m.id = QString::fromLatin1(id);
    m.title = QString::fromLatin1(title);
    m.startedAt = start;
    m.status = MeetingStatus(QStringLiteral("complete"));
    return m;
}

// The inputs overlap on purpose, so the cases fix an order: an error wins over loading, loading
// over meetings to choose from, and only with none of these is it the first run.
TEST(MeetingsPageSpecTest, TheDetailWithoutAMeetingSaysWhyInOrderOfPrecedence)
{
    using State = MeetingsPlaceholderSpec::State;
    const struct {
        const char *what;
        // Filled by position: the error text, then flags that select the offline wording, the
        // loading state, the invitation to choose, and the offer of a written note. The four flags
        // are all bool, so two swapped ones still compile and only a failing case tells.
        MeetingsPageSpec::PlaceholderInput input;
        State state;
        QString title;
        // The buttons offered. Both error cases offer to try again, and both first-run cases offer
        // to take notes; the written note follows the input's last flag there and stays away in
        // the "choose" case although that flag is set.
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
        // A failure shows the broken connection, the opening a page, the rest the waveform.
        EXPECT_EQ(spec.symbol, c.state == State::error     ? QStringLiteral("wifi.exclamationmark")
                               : c.state == State::loading ? QStringLiteral("doc.text")
                                                           : QStringLiteral("waveform"))
            << c.what;
    }
    // The service's own words explain a failed load.
    EXPECT_EQ(MeetingsPageSpec::placeholder({QStringLiteral("Server said no"), false, false, false, false}).content.body,
              QStringLiteral("Server said no"));
}

// Four input rows become five: the event is left out, and a row whose last field is true gets a
// header before it, which gives header, a, b, header, c.
TEST(MeetingsPageSpecTest, MeetingRowsFollowTheListWithADayHeaderOverEachDaysFirst)
{
    // The year of now decides how a header reads: June 10, 2026 is written without its year, June
    // 9, 2025 with it.
    const Date now = specAt(2026, 6, 10, 18);
    std::vector<MeetingOut> meetings{pastMeeting("a", specAt(2026, 6, 10, 9), "Standup"),
                                     pastMeeting("b", specAt(2026, 6, 10, 8), ""),
                                     pastMeeting("c", specAt(2025, 6, 9, 15), "Review")};
    // Set on a meeting that is listed both ways below: under a day header the snippet must stay
    // hidden, on a card it becomes the preview.
    meetings[1].matchSnippet = QStringLiteral("budget");
    // 5400 seconds are the "1h 30m" expected for Standup. The second meeting gets no end at all.
    meetings[0].endedAt = meetings[0].startedAt.addingSeconds(5400);
    // The end equals the start, a length of zero, which must give no duration rather than "0m".
    meetings[2].endedAt = meetings[2].startedAt;
    using Row = MeetingsPlainList::Row;
    MeetingsPlainList::Result result;
    result.dayGrouped = true;
    // In a meeting row the number is the index into meetings. The event row carries 0 as well, the
    // index of Standup, so its kind alone tells listRows to pass over it.
    result.rows = {Row{Row::Kind::event, QStringLiteral("event:e"), 0, true}, Row{Row::Kind::meeting, QStringLiteral("meeting:a"), 0, true},
                   Row{Row::Kind::meeting, QStringLiteral("meeting:b"), 1, false},
                   Row{Row::Kind::meeting, QStringLiteral("meeting:c"), 2, true}};

    // The selection is given as the bare meeting id "b", while the row it marks answers with the
    // prefixed id "meeting:b".
    const auto rows = MeetingsPageSpec::listRows(result, meetings, QStringLiteral("b"), now, kSpecUTC);
    // Asserted rather than expected, because the loop below uses the same index into the table of
    // five and would read past its end if there were more rows.
    ASSERT_EQ(rows.size(), 5u);
    using Kind = MeetingsListRow::Kind;
    // Under a day heading the row gives the start time beside the title and the duration under
    // it: none for a meeting still running or one of no length.
    const struct {
        Kind kind;
        QString text;
        QString time;
        std::optional<QString> duration;
        QString id;
        bool selected;
    } expected[] = {
        {Kind::dayHeader, QStringLiteral("Wed, Jun 10"), {}, std::nullopt, {}, false},
        {Kind::meeting, QStringLiteral("Standup"), QStringLiteral("9:00 AM"), QStringLiteral("1h 30m"), QStringLiteral("meeting:a"), false},
        {Kind::meeting, QStringLiteral("Untitled meeting"), QStringLiteral("8:00 AM"), std::nullopt, QStringLiteral("meeting:b"), true},
        {Kind::dayHeader, QStringLiteral("Mon, Jun 9, 2025"), {}, std::nullopt, {}, false},
        {Kind::meeting, QStringLiteral("Review"), QStringLiteral("3:00 PM"), std::nullopt, QStringLiteral("meeting:c"), false},
    };
    // Some locale data puts a narrow no-break space (U+202F) before AM and PM. Turning it into a
    // plain space lets one expected text match with either kind of data.
    const auto plain = [](QString text) { return text.replace(QChar(0x202F), QLatin1Char(' ')); };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kind, expected[i].kind) << i;
        // Compares the first line of the text alone, so further lines in a row's text do not
        // disturb the check.
        EXPECT_EQ(rows[i].text.section(QLatin1Char('\n'), 0, 0), expected[i].text) << i;
        EXPECT_EQ(plain(rows[i].time), expected[i].time) << i;
        EXPECT_EQ(rows[i].duration, expected[i].duration) << i;
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].selected, expected[i].selected) << i;
        if (rows[i].kind == Kind::meeting) {
            EXPECT_TRUE(rows[i].compact) << i;
            EXPECT_EQ(rows[i].preview, QString()) << "a row under a day header shows no preview";
            EXPECT_EQ(rows[i].footer, QString()) << "nor the card's details line";
        }
    }

    // A list not grouped by day (a search) has no headers; its cards keep the title as it is and
    // show the snippet.
    result.dayGrouped = false;
    // Uses the same rows and meetings with no meeting selected, so any difference from the rows
    // above comes from the grouping flag or the missing selection.
    const auto cards = MeetingsPageSpec::listRows(result, meetings, std::nullopt, now, kSpecUTC);
    for (const MeetingsListRow &row : cards) {
        EXPECT_EQ(row.kind, Kind::meeting);
        EXPECT_FALSE(row.selected);
    }
    // The event is left out here too, and the true flags no longer add headers: four input rows
    // give three cards.
    ASSERT_EQ(cards.size(), 3u);
    // The same meeting read "Untitled meeting" under its day header; the card's title field stays
    // empty instead.
    EXPECT_EQ(cards[1].title, QString());
    // The expected line is built with the same functions from the same meeting, so this checks
    // that the card passes the line on, not how the line is worded.
    EXPECT_EQ(cards[0].footer, MeetingsPageSpec::detailsLine(MeetingRowDetails::of(meetings[0], now, kSpecUTC)));
    EXPECT_EQ(cards[0].details, MeetingRowDetails::of(meetings[0], now, kSpecUTC)) << "the card draws its details line's parts";
    EXPECT_EQ(cards[1].preview, QStringLiteral("budget"));
    EXPECT_FALSE(cards[1].compact);
}

// Sends one card at a time through listRows. The cases fix the order of preview texts: a snippet
// with words wins; without a snippet comes the meeting's preview; and while processing with that
// preview empty, the progress step goes before the personal notes.
TEST(MeetingsPageSpecTest, ARowsMarksAndACardsPreviewFollowItsStatusAndTexts)
{
    const Date now = specAt(2026, 6, 10, 18);
    // Fills both previews so that a case shows which one wins, and runs adjust last so that it can
    // clear or replace them. The default adjust is an empty std::function, which throws when
    // called, hence the test before the call.
    const auto with = [&](const char *status, std::function<void(MeetingOut &)> adjust = {}) {
        MeetingOut m = pastMeeting("m", specAt(2026, 6, 10, 9), "Sync");
        m.status = MeetingStatus(QString::fromLatin1(status));
        m.preview = QStringLiteral("the preview");
        m.personalPreview = QStringLiteral("my notes");
        if (adjust)
            adjust(m);
        return m;
    };
    const struct {
        const char *what;
        MeetingOut meeting;
        // What goes in, while unread further down is the dot that comes out. They differ for the
        // failed and the processing meeting: the notice is unread, yet the row shows its status
        // and no dot.
        bool unreadNotice;
        std::optional<QString> progress;
        bool failed;
        bool unread;
        QString preview;
    } cases[] = {
        {"complete, notice read", with("complete"), false, std::nullopt, false, false, QStringLiteral("the preview")},
        {"complete, notice unread", with("complete"), true, std::nullopt, false, true, QStringLiteral("the preview")},
        {"failed: the warning, never the dot", with("failed"), true, std::nullopt, true, false, QStringLiteral("the preview")},
        {"processing: the spinner and its step", with("processing", [](MeetingOut &m) { m.preview.clear(); }), true,
         QStringLiteral("Preparing meeting"), false, false, QStringLiteral("Preparing meeting")},
        {"an empty snippet keeps the preview out", with("complete", [](MeetingOut &m) { m.matchSnippet = QString(); }), false,
         std::nullopt, false, false, QStringLiteral("my notes")},
        {"a snippet leads", with("uploading", [](MeetingOut &m) { m.matchSnippet = QStringLiteral("budget"); }), false,
         QStringLiteral("Uploading audio"), false, false, QStringLiteral("budget")},
        {"nothing to preview", with("complete", [](MeetingOut &m) {
             m.preview.clear();
             m.personalPreview.clear();
         }), false, std::nullopt, false, false, QString()},
    };
    using Row = MeetingsPlainList::Row;
    MeetingsPlainList::Result result;
    result.dayGrouped = false;
    result.rows = {Row{Row::Kind::meeting, QStringLiteral("meeting:m"), 0, true}};
    for (const auto &c : cases) {
        // The set holds bare meeting ids: "m", not the row's "meeting:m".
        const QSet<QString> unread = c.unreadNotice ? QSet<QString>{QStringLiteral("m")} : QSet<QString>();
        // Each case's meeting is alone in its vector, which is why the single row with index 0 can
        // serve all the cases.
        const auto rows = MeetingsPageSpec::listRows(result, {c.meeting}, std::nullopt, now, kSpecUTC, unread);
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].progress, c.progress) << c.what;
        EXPECT_EQ(rows[0].failed, c.failed) << c.what;
        EXPECT_EQ(rows[0].unread, c.unread) << c.what;
        EXPECT_EQ(rows[0].preview, c.preview) << c.what;
    }
    MeetingOut clipped = with("complete", [](MeetingOut &m) { m.hasAttachments = true; });
    EXPECT_TRUE(MeetingsPageSpec::listRows(result, {clipped}, std::nullopt, now, kSpecUTC)[0].attachments);
}

// The words must match in both layouts, so each case runs as a card and under a day header. A
// failed or processing meeting names its status and leaves out "New notes" even with an unread
// notice.
TEST(MeetingsPageSpecTest, ARowsMarksAreSaidInWordsInTheOrderTheyShow)
{
    const Date now = specAt(2026, 6, 10, 18);
    const auto with = [&](const char *status) {
        MeetingOut m = pastMeeting("m", specAt(2026, 6, 10, 9), "Sync");
        m.status = MeetingStatus(QString::fromLatin1(status));
        return m;
    };
    const struct {
        const char *what;
        MeetingOut meeting;
        bool unreadNotice;
        QStringList marks;  // the tool tip's lines
    } cases[] = {
        {"nothing to say", with("complete"), false, {}},
        {"unread notes", with("complete"), true, {QStringLiteral("New notes")}},
        {"a failure, its notice unread", with("failed"), true, {QStringLiteral("Meeting needs a retry")}},
        {"the step being worked on", with("processing"), true, {QStringLiteral("Preparing meeting")}},
        {"uploading", with("uploading"), false, {QStringLiteral("Uploading audio")}},
        {"attachments after the dot", [&] {
             // The helper here takes no adjustment, so this meeting is finished in a lambda that
             // is called on the spot.
             MeetingOut m = with("complete");
             m.hasAttachments = true;
             return m;
         }(), true, {QStringLiteral("New notes"), QStringLiteral("Has attachments")}},
    };
    using Row = MeetingsPlainList::Row;
    MeetingsPlainList::Result result;
    result.rows = {Row{Row::Kind::meeting, QStringLiteral("meeting:m"), 0, true}};
    for (const bool grouped : {false, true}) {
        result.dayGrouped = grouped;
        for (const auto &c : cases) {
            const QSet<QString> unread = c.unreadNotice ? QSet<QString>{QStringLiteral("m")} : QSet<QString>();
            const auto rows = MeetingsPageSpec::listRows(result, {c.meeting}, std::nullopt, now, kSpecUTC, unread);
            ASSERT_FALSE(rows.empty()) << c.what;
            // Takes the last row because a grouped list puts the day header first: the meeting is
            // row 0 as a card and row 1 under a header, but the last in both.
            EXPECT_EQ(rows.back().marks, c.marks) << c.what << (grouped ? " under a day header" : " as a card");
        }
    }
}

// A title of blanks counts as no title. The symbol depends on whether the job is a written note,
// and the row is marked as shown only when its id equals the shown job's: "j1" against "j2" is
// not.
TEST(MeetingsPageSpecTest, AnUnfinishedRecordingsRowNamesItsKindAndWhetherItIsShown)
{
    const Date started = specAt(2026, 6, 10, 9);
    const struct {
        const char *what;
        // Filled by position: the job's id, its optional title, whether it is a written note, and
        // its start.
        MeetingsPlainList::RecoveryJob job;
        std::optional<QString> shownJob;
        MeetingsRecoveryRow row;
    } cases[] = {
        {"titled recording, another shown", {QStringLiteral("j1"), QStringLiteral("Sync"), false, started}, QStringLiteral("j2"),
         {QStringLiteral("Sync"), {}, QStringLiteral("waveform"), false}},
        {"blank title, shown", {QStringLiteral("j1"), QStringLiteral("  "), false, started}, QStringLiteral("j1"),
         {QStringLiteral("Untitled meeting"), {}, QStringLiteral("waveform"), true}},
        {"written note, none shown", {QStringLiteral("j1"), std::nullopt, true, started}, std::nullopt,
         {QStringLiteral("Untitled meeting"), {}, QStringLiteral("note.text"), false}},
    };
    for (const auto &c : cases) {
        MeetingsRecoveryRow row = MeetingsPageSpec::recoveryRow(c.job, c.shownJob, kSpecUTC);
        EXPECT_FALSE(row.started.isEmpty()) << c.what;
        EXPECT_TRUE(row.started.contains(QStringLiteral("Jun"))) << c.what << " " << row.started.toStdString();
        // The start was checked loosely just above, by the month it contains. Emptying it lets the
        // remaining fields be compared in one go with expected rows that leave the start blank.
        row.started.clear();
        EXPECT_EQ(row, c.row) << c.what;
    }
}

// A part that is off or absent goes together with its separator, so the bare line has one dot
// between date and duration and no gaps where the other parts were.
TEST(MeetingsPageSpecTest, TheDetailsLineEndsWithTheDuration)
{
    // The two flags turn into "Notes available" and "Transcript"; the texts around them are passed
    // through as given, which is why "12:04" and "30m" appear unchanged.
    const MeetingRowDetails all{QStringLiteral("Jun 10, 9:00 AM"), true, true, QStringLiteral("12:04"), QStringLiteral("30m")};
    EXPECT_EQ(MeetingsPageSpec::detailsLine(all), QStringLiteral("Jun 10, 9:00 AM · Notes available · Transcript · 12:04 · 30m"));
    const MeetingRowDetails bare{QStringLiteral("Jun 10, 9:00 AM"), false, false, std::nullopt, QStringLiteral("30m")};
    EXPECT_EQ(MeetingsPageSpec::detailsLine(bare), QStringLiteral("Jun 10, 9:00 AM · 30m"));
}

// The header's second line is made of two optional pieces, the list row's line and the content's
// duration. The test tries the duration alone, both together, and neither.
TEST(MeetingsPageSpecTest, TheDetailHeaderJoinsTheRowsLineAndTheDuration)
{
    const Date now = specAt(2026, 6, 10, 18);
    MeetingContent content;
    content.id = QStringLiteral("a");
    // A single blank must be treated like a missing title.
    content.title = QStringLiteral(" ");
    content.durationSeconds = 1800;
    MeetingOut listed = pastMeeting("a", specAt(2026, 6, 10, 9), "Standup");
    // Built with the functions the list uses, so the check on the joined line below does not
    // depend on how the date is written.
    const QString rowLine = MeetingsPageSpec::detailsLine(MeetingRowDetails::of(listed, now, kSpecUTC));

    // No listed meeting is passed, as for content whose meeting is not in the list. Only the
    // duration of 1800 seconds is left for the details.
    const MeetingDetailHeaderSpec withoutRow = MeetingsPageSpec::detailHeader(content, std::nullopt, now, kSpecUTC);
    EXPECT_EQ(withoutRow.title, QStringLiteral("Untitled meeting"));
    EXPECT_EQ(withoutRow.details, MeetingDetailModel::durationText(1800));

    EXPECT_EQ(MeetingsPageSpec::detailHeader(content, listed, now, kSpecUTC).details,
              rowLine + QStringLiteral(" · ") + MeetingDetailModel::durationText(1800));
    content.durationSeconds.reset();
    content.title = QStringLiteral("Planning");
    // With neither a row nor a duration the details are empty, without a stray separator.
    EXPECT_EQ(MeetingsPageSpec::detailHeader(content, std::nullopt, now, kSpecUTC), (MeetingDetailHeaderSpec{QStringLiteral("Planning"), {}}));
}

// Several views can apply at once, and the cases fix which wins: the selection summary, then the
// recording, a found upcoming event, the prompt for one not found, the series, the meeting, and
// last the placeholder.
TEST(MeetingsPageSpecTest, TheDetailColumnShowsTheFirstViewThatApplies)
{
    using V = MeetingsDetailView;
    using In = MeetingsPageSpec::DetailViewInput;
    const struct {
        const char *what;
        // The first five flags stand in order of precedence. The sixth, a chosen event that is no
        // longer found, ranks between the third and the fourth: with the fourth, fifth and sixth
        // set the answer is the prompt, not the series.
        In input;
        V view;
    } cases[] = {
        {"nothing chosen", In{}, V::placeholder},
        {"a meeting's content", In{false, false, false, false, true}, V::meeting},
        {"a series over a meeting left behind", In{false, false, false, true, true}, V::seriesOverview},
        {"an upcoming event over a series", In{false, false, true, true, true}, V::upcoming},
        {"the recording over an upcoming event", In{false, true, true, true, true}, V::recording},
        {"chosen rows over everything", In{true, true, true, true, true}, V::selectionSummary},
        {"chosen rows alone", In{true, false, false, false, false}, V::selectionSummary},
        {"an upcoming event no longer found, over a series", In{false, false, false, true, true, true}, V::upcomingPrompt},
        {"a found upcoming event over the prompt", In{false, false, true, false, false, true}, V::upcoming},
        {"the recording over the prompt", In{false, true, false, false, false, true}, V::recording},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeetingsPageSpec::detailView(c.input), c.view) << c.what;
    EXPECT_EQ(MeetingsPageSpec::upcomingPrompt(),
              (QuietStateContent{QStringLiteral("Select an upcoming meeting"), QStringLiteral("Choose a meeting to see its time and attendees.")}));
}

// The dock over the detail column: a meeting's own, its series' when the meeting names one, the
// shown series alone on its own page, the origin's while a series answer's detour lasts, and none
// where the column shows something that has nothing to ask about.
TEST(MeetingsPageSpecTest, TheDockAsksAboutTheShownMeetingOrTheShownSeries)
{
    using In = MeetingsPageSpec::DockInput;
    // Shared by all cases, so that a dock about this series can come from the collection, from the
    // meeting's content or from the detour's origin, and the case shows which one was used.
    const QString series = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    // Its id is the "m1" that the cases select, so the content belongs to the chosen meeting.
    const In::Content weekOne{QStringLiteral("m1"), QStringLiteral("Week 1"), QStringLiteral("**Ana** [0:01]: Hi")};
    // Each case edits a default input that has only the list's title set. The defaults count: the
    // plain series page gets its dock without touching meetingMode, so that flag has to start out
    // true.
    const auto input = [&](auto edit) {
        In in;
        in.listTitle = QStringLiteral("Weekly sync");
        edit(in);
        return in;
    };
    const struct {
        const char *what;
        In input;
        // An empty optional means that no dock is shown at all.
        std::optional<MeetingsDockSpec> dock;
    } cases[] = {
        {"nothing shown", input([](In &) {}), std::nullopt},
        {"a series' own page: the series alone, titled by the list",
         input([&](In &in) { in.collectionSeriesID = series; }),
         MeetingsDockSpec{QString(), series, QStringLiteral("Weekly sync"), std::nullopt, false}},
        {"a series' page under the bulk selection's summary",
         input([&](In &in) {
             in.collectionSeriesID = series;
             in.rowsSelected = true;
         }),
         std::nullopt},
        {"a series while recording", input([&](In &in) {
             in.collectionSeriesID = series;
             in.meetingMode = false;
         }),
         std::nullopt},
        {"a series with an upcoming occurrence chosen", input([&](In &in) {
             in.collectionSeriesID = series;
             in.upcomingSelected = true;
         }),
         std::nullopt},
        {"a chosen meeting whose content is still coming", input([&](In &in) {
             // The list's series alone would give a dock, but a chosen meeting without its content
             // holds it back until it is clear what is being asked about.
             in.collectionSeriesID = series;
             in.selectedMeeting = QStringLiteral("m1");
         }),
         std::nullopt},
        {"a meeting of the series", input([&](In &in) {
             // The list and the content name the same series here, and the dock asks about the
             // meeting and its series together under the meeting's title.
             in.collectionSeriesID = series;
             in.selectedMeeting = QStringLiteral("m1");
             in.content = weekOne;
             in.contentSeriesID = series;
         }),
         MeetingsDockSpec{QStringLiteral("m1"), series, QStringLiteral("Week 1"), weekOne.transcript, false}},
        {"a chosen meeting without a series, in a series' list", input([&](In &in) {
             // contentSeriesID stays unset, so the dock carries no series: the series of the list
             // around the meeting is not borrowed.
             in.collectionSeriesID = series;
             in.selectedMeeting = QStringLiteral("m1");
             in.content = weekOne;
         }),
         MeetingsDockSpec{QStringLiteral("m1"), std::nullopt, QStringLiteral("Week 1"), weekOne.transcript, false}},
        {"the detour's origin over the shown meeting", input([&](In &in) {
             // The origin also wins over upcomingSelected, which leaves the series page above
             // without a dock. Title and series come from the origin, the transcript from the
             // content on show.
             in.origin = In::Origin{std::nullopt, series, QStringLiteral("Weekly sync"), std::nullopt};
             in.selectedMeeting = QStringLiteral("m1");
             in.content = weekOne;
             in.upcomingSelected = true;
         }),
         MeetingsDockSpec{QString(), series, QStringLiteral("Weekly sync"), weekOne.transcript, true}},
        {"the detour's origin during a recording", input([&](In &in) {
             // A recording hides the dock even while a detour lasts, so leaving meeting mode ranks
             // above the origin.
             in.origin = In::Origin{std::nullopt, series, QStringLiteral("Weekly sync"), std::nullopt};
             in.meetingMode = false;
         }),
         std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeetingsPageSpec::dock(c.input), c.dock) << c.what;
}

// An action's error does not replace the meeting's own failure: the answer holds both in separate
// fields. Without a listed meeting, or with a complete one and no error, it is empty.
TEST(MeetingsPageSpecTest, TheNoticeLineSaysTheLatestTroubleFirst)
{
    MeetingOut failed = pastMeeting("f", specAt(2026, 6, 10, 9), "Sync");
    failed.status = MeetingStatus::failed;
    // The code is expected back unchanged in the notice; it is not turned into a sentence at this
    // level.
    failed.error = QStringLiteral("transcription_failed");
    const MeetingOut complete = pastMeeting("c", specAt(2026, 6, 10, 9), "Sync");
    const std::optional<QString> none;
    const struct {
        const char *what;
        std::optional<MeetingOut> meeting;
        std::optional<QString> actionError;
        MeetingDetailNoticeSpec spec;
    } cases[] = {
        {"unlisted", std::nullopt, none, {}},
        {"complete", complete, none, {}},
        {"failed", failed, none, {true, QStringLiteral("transcription_failed"), QString()}},
        {"an action's error over the failure", failed, QStringLiteral("Couldn't archive"),
         {true, QStringLiteral("transcription_failed"), QStringLiteral("Couldn't archive")}},
        {"an action's error on a complete meeting", complete, QStringLiteral("Couldn't archive"),
         {false, std::nullopt, QStringLiteral("Couldn't archive")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeetingsPageSpec::detailNotice(c.meeting, c.actionError), c.spec) << c.what;
}

// The action arrives as a string and leaves as an enum value. A string without a match becomes
// none, and the button's title is dropped with it, so no button can appear that would do nothing.
TEST(MeetingsPageSpecTest, AnEmptyListOffersOnlyTheActionsItKnows)
{
    using A = MeetingsListEmptySpec::Action;
    const auto state = [](const char *action) {
        // The button's title is always "Do it", so an empty title in the result shows that it was
        // dropped and not that it was never there.
        return MeetingsPlainList::EmptyState{QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("calendar"),
                                             QString::fromLatin1(action), QStringLiteral("Do it"), false};
    };
    const struct {
        const char *action;
        A kind;
        QString title;
    } cases[] = {
        {"reload", A::reload, QStringLiteral("Do it")},
        {"clearSearch", A::clearSearch, QStringLiteral("Do it")},
        {"showAllEvents", A::showAllEvents, QStringLiteral("Do it")},
        {"", A::none, QString()},
        {"launchRockets", A::none, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeetingsPageSpec::listEmpty(state(c.action)),
                  (MeetingsListEmptySpec{{QStringLiteral("Title"), QStringLiteral("Body")}, QStringLiteral("calendar"), false, c.kind, c.title}))
            << c.action;
    auto loading = state("");
    // The loading flag is passed through on its own; the texts and the empty action are the same
    // as in the table's case.
    loading.loading = true;
    EXPECT_TRUE(MeetingsPageSpec::listEmpty(loading)->loading);
    EXPECT_FALSE(MeetingsPageSpec::listEmpty(std::nullopt)) << "a list with rows has no empty state";
}

} // namespace
} // namespace ostrel
