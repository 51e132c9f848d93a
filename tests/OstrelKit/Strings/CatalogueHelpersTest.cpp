// Table tests of the helpers that choose keys, format dates or join pieces.

#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <gtest/gtest.h>

#include <unicode/ucal.h>

using namespace ostrel;
using namespace ostrel::Strings;

namespace {

// Decodes the literal as UTF-8, so expected strings can hold marks such as “ ”, … and · and still
// match character for character. QString compares null and empty as equal, so text("") and
// QString() are interchangeable in the assertions.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Stand-ins for enumerations owned elsewhere; the helpers only need the case names.
enum class SourceKind { transcript, summary, personalNote, task };
// Like SourceKind, a scoped enum private to this file. It doesn't convert to an integer or to
// another enum, so the helpers must take it as a template type, and its case names have to match
// the ones they mention.
enum class Response { accepted, declined, tentative, pending, unknown };
// Stands for a record that carries its sync state in a member called state, for the form of
// calendarBlockStatusTitle that takes an object instead of the bare state text.
struct Block {
    QString state;
};

// Date texts depend on two process-wide defaults, Qt's locale and ICU's time zone. The fixture
// pins both before each test, so the expected strings don't depend on the machine running them.
// TearDown puts back the locale; a test that changes the zone sets UTC again itself.
class DateTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale copies the current default, so this has to run before
        // setDefault. The other way round it would save en_US and TearDown would restore the wrong
        // locale.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // ICU functions return without doing anything when the status passed in already holds an
        // error, so it must start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(u"UTC", &status);
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

    // 2026-03-04 09:41:00 UTC.
    static Date morning() { return Date::fromUnixSeconds(1772617260.0); }

private:
    // The default locale as it stood before the test, held by value from SetUp to TearDown.
    QLocale m_locale;
};

// Locale data may separate the time from AM or PM with a narrow no-break space (U+202F) or a
// no-break space (U+00A0). Both become plain spaces here, so "9:41", U+202F, "AM" equals the typed
// "9:41 AM". The string is taken by value because replace edits it in place.
QString normalizedSpaces(QString s)
{
    return s.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' ');
}

} // namespace

TEST(ImportTexts, ItemCountsByKind)
{
    // The kind is matched exactly and by case: "Note", "projects" and the empty kind miss the
    // known names and fall back to "item" or "items". The singular belongs to a count of 1 alone,
    // so 0 and -1 take the plural.
    const struct {
        qint64 count;
        const char *kind;
        const char *expected;
    } cases[] = {
        {1, "note", "1 note"},       {0, "note", "0 notes"},       {2, "task", "2 tasks"},
        {1, "folder", "1 folder"},   {-1, "list", "-1 lists"},     {1, "page", "1 page"},
        {1, "project", "1 project"}, {3, "Note", "3 items"},       {1, "", "1 item"},
        {5, "projects", "5 items"},
    };
    // All rows fail on the same source line, so the kind and count are streamed to tell which row
    // it was.
    for (const auto &c : cases)
        EXPECT_EQ(App::importItemCountText(c.count, text(c.kind)), text(c.expected)) << c.kind << " " << c.count;

    // The second argument is a lead-in joined to the count by a space. An empty lead-in still
    // brings that space, hence " 0 items", while leaving the argument out gives no space.
    EXPECT_EQ(App::importItemsText(2), text("2 items"));
    EXPECT_EQ(App::importItemsText(1, text("About")), text("About 1 item"));
    EXPECT_EQ(App::importItemsText(0, QString()), text(" 0 items"));
}

TEST(ImportTexts, ResultsAndDestinations)
{
    // The arguments are the note count and the task count. When both are above zero they are added
    // and called items, so 2 and 3 give "5 items". With one of them zero the other keeps its own
    // noun, and with both zero the note wording is used.
    EXPECT_EQ(App::importedCountText(2, 3), text("Imported 5 items"));
    EXPECT_EQ(App::importedCountText(0, 0), text("Imported 0 notes"));
    EXPECT_EQ(App::importedCountText(1, 0), text("Imported 1 note"));
    EXPECT_EQ(App::importedCountText(0, 1), text("Imported 1 task"));
    EXPECT_EQ(App::importedCountText(0, 4), text("Imported 4 tasks"));

    // A part whose count is zero is left out together with the separator. When both are zero
    // nothing remains to list, so a prompt to select something takes its place.
    EXPECT_EQ(App::destinationCountText(0, 0), text("Select at least one item to import."));
    EXPECT_EQ(App::destinationCountText(2, 1), text("2 note categories · 1 task list"));
    EXPECT_EQ(App::destinationCountText(1, 0), text("1 note category"));
    EXPECT_EQ(App::destinationCountText(0, 3), text("3 task lists"));

    // At zero the button shows a title without a number; otherwise the verb is followed by the
    // same counted noun that importItemCountText gives.
    EXPECT_EQ(App::reviewImportButtonTitle(0, text("note")), text("Review import"));
    EXPECT_EQ(App::reviewImportButtonTitle(1, text("note")), text("Review 1 note"));
    EXPECT_EQ(App::importButtonTitle(0, text("task")), text("Import"));
    EXPECT_EQ(App::importButtonTitle(4, text("page")), text("Import 4 pages"));
    // The general form behind such titles: the third argument is the whole title for a count of
    // zero, the fourth a prefix that must bring its own trailing space, so "Import " and "2 lists"
    // join correctly.
    EXPECT_EQ(App::importActionTitle(2, text("list"), text("Import"), text("Import ")), text("Import 2 lists"));
    EXPECT_EQ(App::importActionTitle(0, text("list"), text("Import"), text("Import ")), text("Import"));

    // The flag picks "is" or "are"; the count text is inserted as it comes. The caller therefore
    // has to pass a flag that agrees with the text.
    EXPECT_EQ(App::alreadyInLibraryText(text("1 note"), true), text("1 note is already in your library."));
    EXPECT_EQ(App::alreadyInLibraryText(text("3 notes"), false), text("3 notes are already in your library."));
    EXPECT_EQ(App::itemsProcessedText(0, 12), text("0 of 12 items processed"));
    EXPECT_EQ(App::completionStateText(false), text("Open"));
    // Again an exact match: "task" gives the task hint, while "Task" falls through to the wording
    // for notes.
    EXPECT_EQ(App::oneDestinationHint(text("task")), text("All selected tasks will go into this list."));
    EXPECT_EQ(App::oneDestinationHint(text("Task")),
              text("Notes use this category instead of source categories and tags. Tasks use a separate list with the same name."));
    EXPECT_EQ(App::keepSourceNamesHint(text("note")), text("Source folders and tags become categories in Notes."));
}

TEST(ImportTexts, Sources)
{
    using S = GuidedImportSource;
    EXPECT_EQ(App::importSourceTitle(S::notes), text("Gnote"));
    EXPECT_EQ(App::importSourceTitle(S::reminders), text("Task lists"));
    EXPECT_EQ(App::importSourceTitle(S::files), text("Files and folders"));
    EXPECT_EQ(App::importSourceContentText(S::todoist), text("Tasks and projects"));
    EXPECT_EQ(App::connectSourcePrompt(S::notion),
              text("Connect to Notion, then choose what to bring over. Nothing is imported until you review and confirm."));
    // These three sources share one general instruction. Bear has its own steps, of which just the
    // opening is compared, so the later wording can change without breaking the test.
    for (S s : {S::notes, S::reminders, S::files})
        EXPECT_EQ(App::exportInstructionsText(s),
                  text("Choose a file or folder. Review the contents and destinations before importing."));
    EXPECT_TRUE(App::exportInstructionsText(S::bear).startsWith(text("In Bear, select your notes. Choose File → Export")));
    // Sources without a notice return std::nullopt rather than an empty string, so a caller can
    // tell that there is nothing to show.
    for (S s : {S::notes, S::reminders, S::bear, S::obsidian, S::files})
        EXPECT_EQ(App::sourceTrademarkNotice(s), std::nullopt);
    EXPECT_EQ(App::sourceTrademarkNotice(S::todoist),
              text("Todoist and its logo belong to Doist. Ostrel is not created by, affiliated with, or supported by Todoist."));
    EXPECT_TRUE(App::sourceTrademarkNotice(S::evernote).has_value());
}

TEST(MeetingTexts, CountsAndSelections)
{
    // Each row drives six helpers with one count. Where the number is shown, 0 and -1 read as
    // plurals. The copy and export titles carry no number, but they still switch wording at
    // exactly 1.
    const struct {
        qint64 count;
        const char *meetings, *tasks, *notes, *copyNotes, *exportNotes, *speakers;
    } cases[] = {
        {1, "1 meeting selected", "1 task selected", "1 note selected", "Copy", "Export note…", "1 speaker"},
        {0, "0 meetings selected", "0 tasks selected", "0 notes selected", "Copy notes", "Export notes…", "0 speakers"},
        {2, "2 meetings selected", "2 tasks selected", "2 notes selected", "Copy notes", "Export notes…", "2 speakers"},
        {-1, "-1 meetings selected", "-1 tasks selected", "-1 notes selected", "Copy notes", "Export notes…", "-1 speakers"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(App::meetingsSelectedText(c.count), text(c.meetings));
        EXPECT_EQ(App::tasksSelectedText(c.count), text(c.tasks));
        EXPECT_EQ(App::notesSelectedText(c.count), text(c.notes));
        EXPECT_EQ(App::copyNotesTitle(c.count), text(c.copyNotes));
        EXPECT_EQ(App::exportNotesTitle(c.count), text(c.exportNotes));
        EXPECT_EQ(App::speakerCountText(c.count), text(c.speakers));
    }
    EXPECT_EQ(App::copyDetailsTitle(3), text("Copy details"));
    EXPECT_EQ(App::copyTasksTitle(1), text("Copy"));
    EXPECT_EQ(App::copyAsMarkdownTitle(2), text("Copy as Markdown"));
    // A count of 1 says "this meeting"; anything else, 0 included, speaks of the selected
    // meetings. Comparing just the opening leaves the rest of the message free to change.
    EXPECT_TRUE(App::deleteMeetingsMessage(1).startsWith(text("This permanently deletes this meeting")));
    EXPECT_TRUE(App::deleteMeetingsMessage(0).startsWith(text("This permanently deletes the selected meetings")));
    EXPECT_EQ(App::moreParticipantsText(1), text("Show 1 more participants"));
    EXPECT_EQ(App::plusMoreText(1), text("+1 more"));
    EXPECT_EQ(App::minutesText(1), text("1 min"));
    // Singular and plural are two complete sentences, because more than the noun changes: "has"
    // becomes "have" and "its calendar" becomes "their calendars".
    EXPECT_EQ(App::unknownAvailabilityText(1), text("1 event has unknown availability. Check its calendar for details."));
    EXPECT_EQ(App::unknownAvailabilityText(2),
              text("2 events have unknown availability. Check their calendars for details."));
    // The singular drops the number altogether, while 0 keeps it in the plural form.
    EXPECT_EQ(App::tasksDeletedText(1), text("Task deleted"));
    EXPECT_EQ(App::tasksDeletedText(0), text("0 tasks deleted"));
}

TEST(MeetingTexts, TranscriptCoverage)
{
    // Positions count 16000 to the second, and part of a second is cut off: 1000000 / 16000 =
    // 62.5, shown as 1:02, and 15999 is still 0:00. Minutes don't roll over into hours, so
    // 57600000, which is 3600 seconds, reads 60:00.
    const struct {
        qint64 position;
        const char *expected;
    } cases[] = {
        {0, "0:00"}, {1000000, "1:02"}, {57600000, "60:00"}, {15999, "0:00"}, {16000 * 59, "0:59"}, {960000, "1:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(App::transcriptCoverageText(c.position),
                  text("Based on the transcript through ") + text(c.expected) + u'.')
            << c.position;
}

TEST(MeetingTexts, SourceKindsAndResponses)
{
    // The two title helpers word the same case differently: summary is "Summary" in a series but
    // "Meeting summary" as a chat source. A change to one must not be copied blindly to the other.
    EXPECT_EQ(App::seriesSourceKindTitle(SourceKind::summary), text("Summary"));
    EXPECT_EQ(App::chatSourceTitle(SourceKind::summary), text("Meeting summary"));
    EXPECT_EQ(App::chatSourceTitle(SourceKind::personalNote), text("My notes"));
    EXPECT_EQ(App::chatSourceTitle(SourceKind::task), text("Action items"));
    EXPECT_EQ(App::chatSourceTitle(SourceKind::transcript), text("Transcript"));
    EXPECT_EQ(App::attendeeResponseTitle(Response::pending), text("Awaiting response"));
    EXPECT_EQ(App::attendeeResponseTitle(Response::unknown), text("Response unavailable"));
    EXPECT_EQ(App::attendeeResponseTitle(Response::tentative), text("Tentative"));
}

TEST(CalendarTexts, BlockAndWriteStates)
{
    // Both helpers read the same state text but group it differently. "detached" and "abandoned"
    // share a block title yet have separate write texts, and "cancel_pending" has a write text of
    // its own while its block title is the fallback. Unknown states such as "Synced", "cancelled"
    // and the empty text get the fallback of each helper. Apostrophes count too: the block title
    // for "failed" uses the straight one, the write text the curly one.
    const struct {
        const char *state, *block, *write;
    } cases[] = {
        {"synced", "On Google Calendar", "Saved to calendar"},
        {"paused", "Calendar syncing paused", "Calendar changes are paused. Your draft is kept until editing is available again."},
        {"failed", "Calendar block couldn't sync", "Couldn’t sync this change. Your draft is kept. Retry when you’re connected."},
        {"conflict", "Changed in Google Calendar", "This change needs review in its calendar. Your draft is kept."},
        {"detached", "Calendar syncing stopped", "Waiting to sync"},
        {"abandoned", "Calendar syncing stopped", "This request has been stopped. Any changes already sent remain on the calendar."},
        {"deleted", "This planned time stays in Ostrel.", "Event removed from calendar"},
        {"pending", "Waiting for Google", "Sending to calendar…"},
        {"cancel_pending", "Waiting for Google", "Checking whether the event was created before cancelling."},
        {"Synced", "Waiting for Google", "Waiting to sync"},
        {"", "Waiting for Google", "Waiting to sync"},
        {"cancelled", "Waiting for Google", "Waiting to sync"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(App::calendarBlockStatusTitle(text(c.state)), text(c.block)) << c.state;
        EXPECT_EQ(App::calendarWriteStatusText(text(c.state)), text(c.write)) << c.state;
    }
    // Passing an object gives the same title as passing its state text directly.
    EXPECT_EQ(App::calendarBlockStatusTitle(Block{text("failed")}), text("Calendar block couldn't sync"));
    // The start comes first in the arguments but last in the result, so swapping them would
    // compile and show the wrong days.
    EXPECT_EQ(App::dueAndStartText(text("Mon"), text("Fri")), text("Due Fri · starts Mon"));
    EXPECT_EQ(App::titleWithDetailText(text("Standup"), QString()), text("Standup ()"));
    // The extra parentheses are needed: the preprocessor doesn't treat braces as grouping, so the
    // comma inside them would otherwise split the macro's arguments. Title and body are compared
    // together.
    EXPECT_EQ(App::taggedTasksEmptyState(text("work")),
              (QuietStateContent{text("No tasks tagged @work"), text("Add @work to a task to include it here.")}));
    EXPECT_EQ(App::quickOpenSearchPrompt(QString()).body,
              text("Type to search. Recent selections of this type will appear here."));
    EXPECT_EQ(App::quickOpenSearchPrompt(text("Notes")).title, text("Search Notes"));
}

TEST(AppearanceTexts, BackgroundsColorsIconsAndKeywords)
{
    EXPECT_EQ(App::backgroundTitle(FrostedAppearance::Background::forest), text("Winter light"));
    EXPECT_EQ(App::backgroundTitle(FrostedAppearance::Background::custom), text("Your image"));

    // Index 0 is the default accent and the named colours follow from 1 to 5. An index outside
    // that range, such as 6 or -1, falls back to the default name.
    EXPECT_EQ(App::listColorName(0), text("Default accent"));
    EXPECT_EQ(App::listColorName(1), text("Red"));
    EXPECT_EQ(App::listColorName(5), text("Purple"));
    EXPECT_EQ(App::listColorName(6), text("Default accent"));
    EXPECT_EQ(App::listColorName(-1), text("Default accent"));
    // Known icon names map to a readable label; a name without one, like "pencil", gets the
    // general "Icon".
    EXPECT_EQ(App::listIconLabel(text("graduationcap")), text("Study"));
    EXPECT_EQ(App::listIconLabel(text("list.bullet")), text("List"));
    EXPECT_EQ(App::listIconLabel(text("pencil")), text("Icon"));
    EXPECT_EQ(App::listIconNames().size(), 12);

    // A set drops repeated entries, so its final size counts distinct keyword texts.
    QSet<QString> keywords;
    // Walks the enumeration by its integer values, which relies on general being first, signOut
    // last and no gaps between them. A case added after signOut would not be visited.
    for (int d = int(SettingsDestination::general); d <= int(SettingsDestination::signOut); ++d) {
        const QString k = App::searchKeywords(SettingsDestination(d));
        EXPECT_FALSE(k.isEmpty()) << d;
        // Comparing the text with its own lower-case form proves that it holds no capitals.
        EXPECT_EQ(k, k.toLower()) << d;
        keywords.insert(k);
    }
    // If two destinations shared the same keywords the size would come out smaller. Adding a
    // destination between the two ends means raising this number as well.
    EXPECT_EQ(keywords.size(), 29);
    EXPECT_EQ(App::searchKeywords(SettingsDestination::googleSignIn), text("google sign in link unlink authentication"));

    // The lists are read by step index. A step with nothing to say holds an empty string, which
    // keeps the later entries in their places.
    EXPECT_EQ(App::onboardingStepSubtitles().size(), 6);
    EXPECT_EQ(App::onboardingStepSubtitles().at(1), QString());
    EXPECT_EQ(App::onboardingStepFootnotes().at(0), QString());
    EXPECT_EQ(App::onboardingStepFootnotes().at(5), QString());
    EXPECT_EQ(App::onboardingStepFootnotes().at(4), text("Free during beta. No payment details needed."));
}

TEST_F(DateTexts, DateLabels)
{
    // The short date form is used after a prefix, while the day titles further down use the long
    // form with the weekday.
    EXPECT_EQ(App::dueDateText(morning()), text("Due Mar 4, 2026"));
    EXPECT_EQ(App::noTasksDueText(morning()), text("No tasks due Mar 4, 2026"));
    EXPECT_EQ(App::dateLabelText(morning(), text("Due ")), text("Due Mar 4, 2026"));
    EXPECT_EQ(App::reviewDayTitle(morning()), text("Review Wednesday, March 4, 2026"));
    EXPECT_EQ(App::openDayTitle(morning()), text("Open Wednesday, March 4, 2026"));
    // Spaces are normalized just where a time of day appears, since that is where the special
    // space before AM or PM can occur.
    EXPECT_EQ(normalizedSpaces(App::dueDateTimeText(morning())), text("Due Mar 4, 2026, 9:41 AM"));
    EXPECT_EQ(normalizedSpaces(MenuBar::takingNotesSinceText(morning())), text("Taking notes since 9:41 AM"));

    // A day-period-free locale keeps its 24-hour clock.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // Twelve hours after 9:41 is 21:41, which a 12-hour clock would show as 9:41, so the row tells
    // the two clocks apart. The German time has no AM or PM and thus needs no normalizing.
    EXPECT_EQ(MenuBar::takingNotesSinceText(morning().addingSeconds(12 * 3600)), text("Taking notes since 21:41"));
}

// Formatters are kept between calls: each call still follows the zone and locale standing then,
// also when one comes back after another.
TEST_F(DateTexts, EachCallFollowsTheZoneAndLocaleOfItsTime)
{
    // 2026-03-04 20:41 UTC: the next morning in Tokyo.
    const Date evening = morning().addingSeconds(11 * 3600);
    // The order of rows matters: each step changes either the zone or the locale, and the last row
    // repeats the first, so a formatter kept from an earlier setting would show up as a wrong
    // text. Tokyo is nine hours ahead of UTC, which turns 20:41 on March 4 into 05:41 on March 5.
    const struct {
        const char16_t *zone;
        const char *locale;
        const char *date, *dateTime, *complete, *hour;
    } cases[] = {
        {u"UTC", "en_US", "Mar 4, 2026", "Mar 4, 2026, 8:41 PM", "Wednesday, March 4, 2026", "8:41 PM"},
        {u"Asia/Tokyo", "en_US", "Mar 5, 2026", "Mar 5, 2026, 5:41 AM", "Thursday, March 5, 2026", "5:41 AM"},
        {u"Asia/Tokyo", "de_DE", "05.03.2026", "05.03.2026, 05:41", "Donnerstag, 5. März 2026", "05:41"},
        {u"UTC", "de_DE", "04.03.2026", "04.03.2026, 20:41", "Mittwoch, 4. März 2026", "20:41"},
        {u"UTC", "en_US", "Mar 4, 2026", "Mar 4, 2026, 8:41 PM", "Wednesday, March 4, 2026", "8:41 PM"},
    };
    for (const auto &c : cases) {
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(c.zone, &status);
        // Stops the test at once, because without the requested zone the comparisons below would
        // fail for a misleading reason.
        ASSERT_TRUE(U_SUCCESS(status));
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Names the zone and locale of the row in failure messages. It is converted to std::string
        // for output, which the test stream prints as readable text.
        const QString where = QString::fromUtf16(c.zone) + QLatin1Char(' ') + QLatin1String(c.locale);
        EXPECT_EQ(CatalogueDates::abbreviatedDate(evening), text(c.date)) << where.toStdString();
        EXPECT_EQ(normalizedSpaces(CatalogueDates::abbreviatedDateShortTime(evening)), text(c.dateTime))
            << where.toStdString();
        EXPECT_EQ(CatalogueDates::completeDate(evening), text(c.complete)) << where.toStdString();
        EXPECT_EQ(normalizedSpaces(CatalogueDates::hourMinute(evening)), text(c.hour)) << where.toStdString();
    }
    // The fixture's TearDown restores the locale but not the zone, so the test returns the zone to
    // UTC itself.
    UErrorCode status = U_ZERO_ERROR;
    ucal_setDefaultTimeZone(u"UTC", &status);
}

TEST(KitTexts, JoinedAndChosenTexts)
{
    // The build number appears in brackets when it adds something. If it is empty or equal to the
    // version, the version stands alone.
    EXPECT_EQ(Common::versionLabelText(text("1.4"), text("812")), text("Version 1.4 (812)"));
    EXPECT_EQ(Common::versionLabelText(text("1.4"), text("1.4")), text("Version 1.4"));
    EXPECT_EQ(Common::versionLabelText(text("1.4"), QString()), text("Version 1.4"));

    EXPECT_EQ(InvitationEmail::invitationShareMessage(text("https://x.test/i/1")),
              text("I'd like to invite you to Ostrel.\n\nOne desktop workspace for meetings, notes, tasks and your "
                   "calendar.\n\nhttps://x.test/i/1"));
    EXPECT_EQ(Invites::inviteMessageText(text("L"), text("C")),
              text("Try Ostrel: meetings transcribed and summarized, no bot in the call.\nDownload: L\n"
                   "Sign up in the app with this invite code: C"));

    // Every ellipsis is removed before the state is added, wherever it stands: "A…b……" becomes
    // "Ab", then ", done". The flag chooses between "done" and "in progress".
    EXPECT_EQ(Pipeline::stageProgressAccessibilityText(text("Transcribing…"), false), text("Transcribing, in progress"));
    EXPECT_EQ(Pipeline::stageProgressAccessibilityText(text("Done"), true), text("Done, done"));
    EXPECT_EQ(Pipeline::stageProgressAccessibilityText(text("A…b……"), true), text("Ab, done"));

    // An empty title gives the question without a name. A single space isn't empty, so it is
    // quoted like any other title.
    EXPECT_EQ(Tasks::deleteTaskTitle(QString()), text("Delete this task?"));
    EXPECT_EQ(Tasks::deleteTaskTitle(text(" ")), text("Delete “ ”?"));
    EXPECT_EQ(Tasks::deleteListTitle(QString()), text("Delete this list?"));
    EXPECT_EQ(Tasks::deleteListTitle(text("Home")), text("Delete “Home”?"));

    // The closing sentence is the same for each count, so it is written once and joined to the
    // part that changes.
    const char *clears = "Signing out clears this computer's copy of your notes, tasks, meetings, and images.";
    EXPECT_EQ(Settings::unsyncedChangesWarningText(1), text("1 change hasn't synced and will be lost. ") + text(clears));
    EXPECT_EQ(Settings::unsyncedChangesWarningText(0), text("0 changes haven't synced and will be lost. ") + text(clears));
    // The device wording has its own closing sentence, which says "device" and doesn't mention
    // images.
    EXPECT_EQ(IOS::deviceUnsyncedChangesWarningText(3),
              text("3 changes haven't synced and will be lost. Signing out clears this device's copy of your notes, "
                   "tasks, and meetings."));

    EXPECT_EQ(Vocabulary::kindTitle(VocabTerms::Kind::person), text("People"));
    EXPECT_EQ(Vocabulary::kindTitle(VocabTerms::Kind::term), text("Terms"));
}

TEST(KitTexts, SingleKeyHelpers)
{
    // The helpers run while the table is being built, before the loop starts. Counts of 0 and
    // negative counts take the plural where a text has one, as in " · -2 days overdue". Text
    // arguments are inserted unchanged, so an empty one leaves the surrounding words, spaces and
    // quotes in place. Leading spaces and separators belong to the expected texts, because those
    // pieces are appended to others.
    const struct {
        QString actual;
        const char *expected;
    } cases[] = {
        {Common::calendarAddedSyncedText(1), "Calendar added. Synced 1 event."},
        {Common::calendarAddedSyncedText(0), "Calendar added. Synced 0 events."},
        {Meeting::startsInMinutesText(1), "in 1 min"},
        {Meeting::startsInMinutesText(0), "in 0 min"},
        {Meeting::stoppingInText(1), "Stopping in 1s"},
        {Tasks::daysOverdueText(1), " · 1 day overdue"},
        {Tasks::daysOverdueText(-2), " · -2 days overdue"},
        {Tasks::deleteListTasksText(0), "This will also delete its 0 open tasks."},
        {Tasks::dueTodayCountText(1), "1 due today"},
        {Tasks::addedToListText(QString()), "Added to "},
        {Tasks::outOfTodayListText(Tasks::itsList()), "Out of Today · in its list"},
        {Notif::taskReminderRepeatText(text("daily")), " · repeats daily until done"},
        {Categories::suggestedCategoriesAddedText(1), "Added 1 suggested category"},
        {Categories::duplicateCategoryNameText(text("Work")), "You already have a category named Work.\nTry a different name."},
        {Categories::createCategoryText(QString()), "Create "},
        {Notes::exportFailedText(1), "1 couldn't be exported."},
        {Notes::noteUnchangedText(QString()), " Your note is unchanged."},
        {Notes::permanentlyDeleteTitle(QString()), "Permanently delete “”?"},
        {Notes::commaPairText(text("Open note"), text("Untitled")), "Open note, Untitled"},
        {Notes::labelWithCountText(text("Work"), -1), "Work · -1"},
        {Settings::saturationBrightnessText(40, 75), "40% saturation, 75% brightness"},
        {Settings::percentText(0), "0%"},
        {Vocabulary::heardAsText(text("a, b"), 3), "Heard as a, b · fixed 3 times"},
        {Vocabulary::addedTermsText(2), "Added 2 terms"},
        {Sync::syncingChangesText(0), "Syncing · 0 changes"},
        {IOS::ellipsizedText(text("Note")), "Note…"},
        {IOS::removeTagText(text("work")), "Remove @work"},
        {IOS::changesLeftText(1), "1 change left"},
        {Settings::signOutChangesLeftText(0), "0 changes left"},
        {AuthWelcome::providerSignInFailedText(text("Microsoft")), "Couldn't sign in with Microsoft"},
        {Preparation::preparationConflictedCopyTitle(Preparation::meeting()), "Meeting preparation (conflicted copy)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, text(c.expected));
    // One catalogue text serves as the argument of another here, so the two pieces have to read as
    // one sentence when joined.
    EXPECT_EQ(Notif::processingFailedBodyText(Notif::somethingWentWrongOnThe()),
              text("Something went wrong on the server. Open the meeting to retry."));
}
