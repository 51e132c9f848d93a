// The meetings page as a whole and its list column: rows, keys, selection and the bulk commands.

#include "tests/Views/Meetings/MeetingsPageTestBed.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QHBoxLayout>

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/QuietStateView.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace ostrel::meetings_page_test;

// Follows one meeting from its row to the detail and back out. Making the row current puts the
// meeting into the state and causes one fetch, which the bed holds until the test answers it; the
// answer fills the panes, and an edit of the transcript is sent off again.
TEST(MeetingsPage, ListsMeetingsUnderDayHeadersAndOpensTheClickedOne)
{
    PageBed b;
    // An hour and three days before the same moment, so each meeting falls on a day of its own and
    // the list has four rows: header, M1, header, M2.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400)});
    const QStringList rows = b.rowTexts();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("Sat, May 9"));
    EXPECT_EQ(rows[1], QStringLiteral("Meeting M1"));
    EXPECT_EQ(rows[3], QStringLiteral("Meeting M2"));
    // A day header cannot be chosen; it is the timeline's 32-point heading.
    EXPECT_FALSE(b.page->list()->item(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(b.page->list()->item(0)->data(ListCardDelegate::dayHeadingRole).toString(), QStringLiteral("Sat, May 9"));
    // The delegate fixes the height of a heading, so this also shows that the row was recognised
    // as one and not laid out like a meeting.
    EXPECT_EQ(b.page->list()->visualItemRect(b.page->list()->item(0)).height(), ListCardDelegate::kDayHeadingHeight);
    // Under it the row puts the start time beside the title and no details line under it.
    QListWidgetItem *first = b.page->list()->item(1);
    EXPECT_TRUE(first->data(ListCardDelegate::compactRole).toBool());
    EXPECT_FALSE(first->data(ListCardDelegate::timeRole).toString().isEmpty());
    EXPECT_EQ(first->data(ListCardDelegate::footerRole).toString(), QString());

    QListWidgetItem *second = b.row(QStringLiteral("Meeting M2"));
    ASSERT_TRUE(second);
    // Making the row current is enough to open it; no mouse event is needed.
    b.page->list()->setCurrentItem(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M2"));
    // Exactly one: choosing a row must not read the same meeting twice.
    ASSERT_EQ(b.fetches.size(), 1u);
    EXPECT_EQ(b.fetches.front().first, QStringLiteral("M2"));

    MeetingContent content;
    content.id = QStringLiteral("M2");
    content.title = QStringLiteral("Budget review");
    content.notes = QStringLiteral("Summary text");
    content.personalNotes = QStringLiteral("mine");
    // Two turns separated by an empty line, each with a name, a time and the words. They become
    // the two rows counted in the transcript list below.
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi");
    // Answers the held fetch by hand. Until this call the panes have no content for M2, so the
    // checks on them have to come after it.
    b.fetches.front().second(content, nullptr);
    EXPECT_EQ(b.page->header()->findChild<QLabel *>(QStringLiteral("ostrel.meeting.title"))->text(), QStringLiteral("Budget review"));
    EXPECT_EQ(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.summary"))->toPlainText(), QStringLiteral("Summary text"));
    EXPECT_EQ(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.personalNotes"))->toPlainText(), QStringLiteral("mine"));
    EXPECT_EQ(b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"))->count(), 2);

    // A reassigned speaker goes back as the whole transcript.
    ASSERT_TRUE(b.page->transcriptPane()->model());
    // Index 1 is the second turn, the one spoken by Ben; its time and words must survive the new
    // name.
    b.page->transcriptPane()->model()->reassign(1, QStringLiteral("Cy"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.transcripts.size(), 1u);
    // The text that goes out has the form of the text that came in, so only the name inside the
    // stars differs from the original turn.
    EXPECT_TRUE(b.transcripts.front().second.contains(QStringLiteral("**Cy** [0:05]: Hi")));
}

// The timed reads hand the list the same meetings every 30 seconds: the rows stay as they are
// (a press, the keyboard's place and a reader's cursor are not lost), and change when a meeting does.
TEST(MeetingsPage, ARereadThatChangesNothingKeepsTheRows)
{
    PageBed b;
    const std::vector<MeetingOut> meetings{meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400)};
    b.section->setMeetings(meetings);
    QListWidgetItem *first = b.row(QStringLiteral("Meeting M1"));
    ASSERT_TRUE(first);
    // A mark only the row made first carries (a made-again row could reuse its address).
    first->setData(Qt::UserRole + 99, QStringLiteral("first"));
    // The same vector once more, as a timed read without news would deliver it. If the rows were
    // rebuilt, the extra mark would be gone from the row found next.
    b.section->setMeetings(meetings);
    ASSERT_TRUE(b.row(QStringLiteral("Meeting M1")));
    EXPECT_EQ(b.row(QStringLiteral("Meeting M1"))->data(Qt::UserRole + 99).toString(), QStringLiteral("first"))
        << "the same read made the rows again";

    std::vector<MeetingOut> renamed = meetings;
    // Changes a title and nothing else. That must be enough to redraw, or the list would go on
    // showing the old name.
    renamed[0].title = QStringLiteral("Planning");
    b.section->setMeetings(renamed);
    EXPECT_EQ(b.row(QStringLiteral("Meeting M1")), nullptr);
    ASSERT_TRUE(b.row(QStringLiteral("Planning")));
    // Still two headers and two meetings: the renamed row took the place of the old one and was
    // not added beside it.
    EXPECT_EQ(b.rowTexts().size(), 4);
}

// While another section shows, changes wait for the list's return instead of making it again on
// each of them; back on Meetings it shows what changed meanwhile.
TEST(MeetingsPage, AwayFromMeetingsTheListIsMadeOnItsReturn)
{
    PageBed b;
    // The page has to be showing first, or hiding it later would change nothing.
    b.page->show();
    const std::vector<MeetingOut> meetings{meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400)};
    b.section->setMeetings(meetings);
    ASSERT_TRUE(b.row(QStringLiteral("Meeting M1")));
    // Leaving takes two steps, the section in the state and the widget's visibility. The test does
    // both, as it does for the way back, and so does not tell which of them the page goes by.
    b.state->switchSection(AppSection::tasks);
    b.page->hide();
    std::vector<MeetingOut> renamed = meetings;
    renamed[0].title = QStringLiteral("Planning");
    b.section->setMeetings(renamed);
    // The section already holds the new title here; the list alone lags behind, which is the
    // saving this test guards.
    EXPECT_TRUE(b.row(QStringLiteral("Meeting M1"))) << "made again while away";
    EXPECT_FALSE(b.row(QStringLiteral("Planning")));

    b.state->switchSection(AppSection::meetings);
    b.page->show();
    EXPECT_FALSE(b.row(QStringLiteral("Meeting M1")));
    EXPECT_TRUE(b.row(QStringLiteral("Planning")));
    EXPECT_EQ(b.rowTexts().size(), 4);
}

// Each command sends a change that the bed keeps together with its reply. The test looks at the
// change, calls the reply to let it succeed, and empties the store so that the next command's
// count starts at zero.
TEST(MeetingsPage, RowCommandsArchiveExportAndDelete)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    b.page->exportMeeting(QStringLiteral("M1"));
    ASSERT_EQ(b.delivered.size(), 1u);
    // The meeting has no notes, so the exported text is just its title as a heading followed by an
    // empty line.
    EXPECT_EQ(b.delivered.front(), std::make_pair(QStringLiteral("# Meeting M1\n\n"), true));
    EXPECT_EQ(b.offeredNames, std::vector<QString>{QStringLiteral("Meeting M1.md")}) << "one meeting is offered under its title";

    b.page->toggleArchived(QStringLiteral("M2"));
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(std::get<0>(b.changes.front()), QStringLiteral("M2"));
    // M2 is not archived yet, so toggling asks for archived to be true.
    EXPECT_EQ(std::get<1>(b.changes.front()).value(QStringLiteral("archived")), QVariant(true));
    // The reply is called while its entry is still stored. Clearing first would destroy the
    // function that is about to run.
    std::get<2>(b.changes.front())({});
    b.changes.clear();
    // Once the change has succeeded, the archived meeting has to leave the list of past meetings.
    EXPECT_EQ(b.rowTexts().filter(QStringLiteral("Meeting M2")).size(), 0);

    b.page->deleteMeeting(QStringLiteral("M1"));
    ASSERT_EQ(b.changes.size(), 1u);
    // The whole map is compared, so a delete may carry no further field.
    EXPECT_EQ(std::get<1>(b.changes.front()), (QVariantMap{{QStringLiteral("action"), QStringLiteral("delete")}}));
    std::get<2>(b.changes.front())({});
    b.changes.clear();

    // A meeting the page does not know (the list empty offline, say) is refused out loud.
    ASSERT_FALSE(b.section->actions().selectionActionError());
    b.page->toggleArchived(QStringLiteral("M9"));
    // The refusal happens before anything is sent, and the error that follows comes from the
    // page's side alone.
    EXPECT_TRUE(b.changes.empty());
    EXPECT_TRUE(b.section->actions().selectionActionError());
    // The dialog is a child of the page and is made for the failure, so finding one that is
    // visible proves the message reached the screen.
    auto *dialog = b.page->findChild<AppDialogPresentation *>();
    ASSERT_TRUE(dialog && dialog->isVisible()) << "the failure is shown";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Couldn\u2019t finish the selection action. Try again."));
    // Takes the first action button inside the dialog; the check on its text makes sure that it is
    // the one that closes.
    auto *close = dialog->findChild<DialogActionButton *>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    // Gives the dialog a moment to finish closing, since the error is expected to be cleared as a
    // result of that.
    QTest::qWait(20);
    EXPECT_FALSE(b.section->actions().selectionActionError());
}

// Compares widgets by identity in both directions: the mode alone brings the capture document in
// and takes it away again, with no meeting chosen.
TEST(MeetingsPage, TheRecordingModeShowsTheCaptureDocument)
{
    PageBed b;
    EXPECT_NE(b.page->shownDetail(), b.page->captureDocument());
    b.section->setMode(MeetingsSection::DetailMode::recording);
    EXPECT_EQ(b.page->shownDetail(), b.page->captureDocument());
    b.section->setMode(MeetingsSection::DetailMode::meeting);
    EXPECT_NE(b.page->shownDetail(), b.page->captureDocument());
}

// A recording starts with an older meeting chosen: the list marks no meeting while the capture
// shows, and a tap on that meeting's row opens it at once.
TEST(MeetingsPage, DuringARecordingNoMeetingRowIsCurrentAndATapOnTheChosenOneOpensIt)
{
    PageBed b;
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    // The starting point: outside a recording the chosen meeting's row is the current one. Without
    // this, the missing current row below would prove little.
    ASSERT_EQ(b.page->list()->currentItem(), b.row(QStringLiteral("Meeting M1")));

    b.section->setMode(MeetingsSection::DetailMode::recording);
    // The list is made again while the capture shows, as a reload after the phase change does.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->shownDetail(), b.page->captureDocument());
    // The state still names M1, but the list must not mark it, since the detail shows the capture
    // and not that meeting.
    EXPECT_EQ(b.page->list()->currentItem(), nullptr);

    // Looked up again and not kept from before, because remaking the list may have destroyed the
    // earlier item.
    QListWidgetItem *chosen = b.row(QStringLiteral("Meeting M1"));
    ASSERT_TRUE(chosen);
    // A real mouse click matters here. M1 is already the chosen meeting, so the state's selection
    // does not change, and the click itself has to bring the page out of the recording.
    QTest::mouseClick(b.page->list()->viewport(), Qt::LeftButton, {}, b.page->list()->visualItemRect(chosen).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::meeting);
    EXPECT_NE(b.page->shownDetail(), b.page->captureDocument());
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    EXPECT_EQ(b.page->list()->currentItem(), b.row(QStringLiteral("Meeting M1")));
}

// A recording started from the list: the capture's meeting joins the list while no row is
// current. Focus coming back to the list (the consent sheet closing, the disabled Take notes
// handing it on) keeps the recording shown; the capture's own row opens the recording too.
TEST(MeetingsPage, FocusEnteringTheListKeepsTheRecordingAndItsRowOpensIt)
{
    PageBed b;
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();

    // Puts the recording on screen first and only then reports that the capture is starting, so
    // the list below is reread while the start is still under way.
    b.section->showRecording();
    b.section->captureStartingChanged(true);
    // The capture's meeting is made, and the list read again, before the start ends.
    b.section->setMeetings({meeting(QStringLiteral("NEW"), 800000000 - 60), meeting(QStringLiteral("M1"), 800000000 - 3600)});
    // The snapshot is filled in before the start is reported as over, so whatever the section
    // reads at that moment is an active capture that belongs to the meeting NEW.
    b.capture.phase = MeetingsSection::CaptureSnapshot::Phase::active;
    b.capture.busy = true;
    b.capture.currentJobID = QStringLiteral("job-1");
    b.capture.currentJobMeetingID = QStringLiteral("NEW");
    b.section->captureStartingChanged(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.page->shownDetail(), b.page->captureDocument());
    // The base for the loop below: focus reaches a list that has no current row.
    ASSERT_EQ(b.page->list()->currentItem(), nullptr);

    // A window coming to the front, the Tab key and a focus handed on by the program arrive with
    // different reasons, and a handler could treat them differently.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::TabFocusReason, Qt::OtherFocusReason}) {
        SCOPED_TRACE(int(reason));
        b.page->list()->clearFocus();
        // Each round starts without a current row. Qt's item views may make a row current when
        // focus arrives and there is none, and in this list a current row opens its meeting, which
        // would end the recording view.
        b.page->list()->setCurrentItem(nullptr);
        // The event is built and sent by hand so that the list receives exactly this reason,
        // whatever window the desktop has made active.
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(b.page->list(), &in);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::recording);
        EXPECT_EQ(b.page->shownDetail(), b.page->captureDocument());
        // The chosen meeting stays as it was before the recording: neither NEW nor the top row has
        // taken its place.
        EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    }

    // The recorded meeting's row keeps the recording; another row opens its meeting.
    for (const auto &[title, id, recording] : {std::tuple{"Meeting NEW", "NEW", true}, std::tuple{"Meeting M1", "M1", false}}) {
        SCOPED_TRACE(title);
        QListWidgetItem *row = b.row(QString::fromLatin1(title));
        ASSERT_TRUE(row);
        QTest::mouseClick(b.page->list()->viewport(), Qt::LeftButton, {}, b.page->list()->visualItemRect(row).center());
        QCoreApplication::processEvents();
        // The clicked meeting becomes the chosen one in both cases. Only the mode differs: NEW is
        // the capture's own meeting and keeps the recording, M1 leaves it.
        EXPECT_EQ(b.state->meetingsPlace().meeting, QString::fromLatin1(id));
        EXPECT_EQ(b.section->mode() == MeetingsSection::DetailMode::recording, recording);
        EXPECT_EQ(b.page->shownDetail() == b.page->captureDocument(), recording);
    }
}

// Up and down walk the meeting rows past their day headers; focus alone chooses nothing, so
// from no selection up picks the last row and down the first; Return does nothing.
TEST(MeetingsPage, ArrowKeysWalkTheMeetingRowsFromNoSelectionAndReturnDoesNothing)
{
    // Each direction gets a bed of its own, because the walk leaves a meeting chosen and both have
    // to start from none.
    for (const auto &[key, first] : {std::pair{Qt::Key_Up, "M3"}, std::pair{Qt::Key_Down, "M1"}}) {
        SCOPED_TRACE(first);
        PageBed b;
        b.page->show();
        // The meetings lie on three different days, so a header stands above every one of them and
        // each step has to jump over a row that cannot be chosen.
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400),
                                meeting(QStringLiteral("M3"), 800000000 - 5 * 86400)});
        QCoreApplication::processEvents();
        ASSERT_EQ(b.state->meetingsPlace().meeting, std::nullopt);
        QListWidget *list = b.page->list();
        // Given with the Tab reason, as when the keyboard reaches the list, which is the case
        // where a view may pick a row by itself.
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(b.state->meetingsPlace().meeting, std::nullopt) << "focus alone opens no meeting";
        EXPECT_EQ(list->currentItem(), nullptr);

        // The first press has no row to start from and enters at the end it moves away from: Up
        // gives M3, Down gives M1.
        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, QString::fromLatin1(first));
        EXPECT_EQ(list->currentItem(), b.row(QStringLiteral("Meeting ") + QString::fromLatin1(first)));

        // On over the day header between the rows, held at the far end, and back.
        const Qt::Key back = key == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up;
        // The middle meeting is the second stop from either end, so one name serves both
        // directions.
        const QString next = QStringLiteral("M2");
        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, next);
        // Pressed twice: the first press reaches the end, the second has nowhere left to go.
        // Upwards the walk is M3, M2, M1 and M1 again.
        QTest::keyClick(list, key);
        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
        const QString end = key == Qt::Key_Up ? QStringLiteral("M1") : QStringLiteral("M3");
        EXPECT_EQ(b.state->meetingsPlace().meeting, end) << "no wrap-around";
        // One step back must land on M2 at once, so the press that went nowhere was not counted.
        QTest::keyClick(list, back);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, next);

        // Remembers the fetches made so far, so that the Return key can be shown to cause no
        // further one.
        const std::size_t fetched = b.fetches.size();
        QTest::keyClick(list, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, next);
        EXPECT_EQ(b.fetches.size(), fetched);
        EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::meeting);
    }
}

// Sends wheel events straight to the list. Movement up and down must not count, and a short
// sideways movement must not be enough to archive.
TEST(MeetingsPage, ALongSidewaysSwipeOnARowArchivesIt)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    b.page->show();
    QListWidgetItem *row = b.row(QStringLiteral("Meeting M1"));
    ASSERT_TRUE(row);
    const QPointF at = b.page->list()->visualItemRect(row).center();
    const auto swipe = [&](int dx, int dy) {
        // The same distance is passed as pixels and as angle, so the result does not depend on
        // which of the two the list reads.
        QWheelEvent wheel(at, b.page->list()->viewport()->mapToGlobal(at), QPoint(dx, dy), QPoint(dx, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(b.page->list()->viewport(), &wheel);
    };
    swipe(0, -400);   // scrolling down the list archives nothing
    swipe(-100, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.changes.empty());
    // Together with the 100 before it this makes 300 to the left, and now the archive happens. The
    // test does not tell whether the sum or this single step crossed the limit.
    swipe(-200, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(std::get<0>(b.changes.front()), QStringLiteral("M1"));
    // The swipe sends an "archive" action, a different change from the archived flag that
    // toggleArchived sends.
    EXPECT_EQ(std::get<1>(b.changes.front()).value(QStringLiteral("action")), QVariant(QStringLiteral("archive")));
}

// The upcoming list shows 20 events, then "Load more upcoming meetings": 15 more from what the
// store holds, and once all show, the store's next page first while it has one.
TEST(MeetingsPage, TheUpcomingListGrowsByFifteenAndReadsTheNextPageWhenAllShow)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    QByteArray first, second;
    // The comma goes in front of every item but the first, so the joined text is a valid JSON
    // list. The events begin one hour after now and follow at one-hour steps, which keeps them all
    // upcoming.
    for (int i = 1; i <= 25; ++i)
        first += (i > 1 ? "," : "") + browseItem(i, now + 3600 * i, "");
    // Items 26 to 60, so the second page adds 35 to the first page's 25 and makes 60 in all.
    for (int i = 26; i <= 60; ++i)
        second += (i > 26 ? "," : "") + browseItem(i, now + 3600 * i, "");
    // Shared between the test and the function given to the store, so the cursors recorded during
    // a read can be checked here.
    auto asked = std::make_shared<QStringList>();
    auto store = std::unique_ptr<UpcomingMeetingStore>(new UpcomingMeetingStore(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [first, second, asked](Date, Date, std::optional<QString> cursor) -> QCoro::Task<QByteArray> {
            *asked << cursor.value_or(QStringLiteral("-"));
            // A read without a cursor gets the first page, whose next_cursor is "c2". The second
            // page names none, and that is how the store learns that nothing follows.
            if (!cursor)
                co_return "{\"items\":[" + first + "],\"next_cursor\":\"c2\",\"series\":[],\"sources\":[],\"connections\":[]}";
            co_return "{\"items\":[" + second + "],\"series\":[],\"sources\":[],\"connections\":[]}";
        }));
    // The owner is set before the load, an order that every store in these tests follows.
    store->setOwner(QStringLiteral("U1"));
    runTask(store->load());
    MeetingsPage::Services p;
    // The page and the store are given the same fixed time, so they agree on which events are
    // still ahead.
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = store.get();
    // Replaces the bed's page with one that knows the store; the section and its state stay the
    // same.
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    MeetingsCollection upcoming;
    upcoming.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    // Counts rows by the beginning of their title, which leaves out day headers and the row that
    // loads more.
    const auto events = [&] {
        int n = 0;
        for (const QString &text : b.rowTexts())
            n += text.startsWith(QStringLiteral("Planning "));
        return n;
    };
    // A lookup and not a kept pointer, because the row is made again with each drawing and
    // disappears at the end.
    const auto more = [&] { return b.page->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMoreUpcoming")); };
    ASSERT_EQ(events(), 20);
    ASSERT_TRUE(more());
    EXPECT_EQ(more()->text(), QStringLiteral("Load more upcoming meetings"));
    // The first press raises what may show from 20 to 35, but the store holds only 25, so all 25
    // appear without a read.
    more()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events() == 25; }, 3000));
    EXPECT_EQ(*asked, QStringList{QStringLiteral("-")}) << "the held events showed without asking";
    ASSERT_TRUE(more()) << "the store still has a next page";
    more()->click();
    // 50 is 20 + 15 + 15, although only 25 showed before. The number of rows allowed grows by 15
    // with each press and is not counted from the rows on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events() == 50; }, 3000));
    EXPECT_EQ(*asked, (QStringList{QStringLiteral("-"), QStringLiteral("c2")}));
    ASSERT_TRUE(more()) << "10 more are held";
    more()->click();
    // The allowance would now be 65; the 60 events held are all there is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events() == 60; }, 3000));
    EXPECT_FALSE(more()) << "everything shows and no page is left";
    // Choosing the collection again starts at 20.
    b.section->setMeetingCollection(MeetingsCollection{}, false);
    // Going to another collection and back is what resets the count, even though the store still
    // holds all 60 events.
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(events(), 20);
}

// "Load more upcoming meetings" is made again with each drawing, after the page around the list:
// Tab from the rows still reaches it next, the list scrolls it into sight, and Tab goes on past it.
TEST(MeetingsPage, TabFromTheRowsReachesLoadMoreInSight)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    // 25 events are five more than the list shows at first, which is what makes the load-more row
    // appear although the store has no next page.
    QByteArray items;
    for (int i = 1; i <= 25; ++i)
        items += (i > 1 ? "," : "") + browseItem(i, now + 3600 * i, "");
    const QByteArray body = "{\"items\":[" + items + "],\"series\":[],\"sources\":[],\"connections\":[]}";
    auto store = std::unique_ptr<UpcomingMeetingStore>(new UpcomingMeetingStore(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; }));
    store->setOwner(QStringLiteral("U1"));
    runTask(store->load());
    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = store.get();
    // The page in a window, with a field made after it as the next thing in the Tab order.
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    MeetingsPage *page = new MeetingsPage(*b.section, p, &window);
    // Made after the page, and so behind it in the Tab order: if the rows did not lead to the
    // load-more row, focus would end up here or elsewhere in the page.
    auto *after = new QLineEdit(&window);
    row->addWidget(page);
    row->addWidget(after);
    // Low enough that the events do not fit, so the row at their end begins below the visible
    // part.
    window.resize(900, 500);
    window.show();
    window.activateWindow();
    // Widgets get keyboard focus only in an active window, so without this wait the focus checks
    // would fail for a reason outside the page.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    b.section->setMeetingCollection(MeetingsCollection{MeetingsCollection::Kind::upcoming, {}}, false);
    QCoreApplication::processEvents();
    auto *more = page->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMoreUpcoming"));
    ASSERT_TRUE(more);
    QWidget *viewport = page->list()->viewport();
    // Compares the row's place with the visible area. It has to start outside, or the scrolling
    // checked below would not be tested.
    ASSERT_FALSE(viewport->rect().contains(more->geometry())) << "the row starts out of sight";
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Tab);
    // Asserted, because the rest of the test presses a key on this row and relies on it having the
    // focus.
    ASSERT_EQ(QApplication::focusWidget(), more) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewport->rect().contains(more->geometry())) << "focus out of sight";
    // Pressed from the keyboard, the row is made again with the rows it brings: the keyboard stays in the list.
    QTest::keyClick(more, Qt::Key_Space);
    // "Planning 25" is the last event and is hidden at first, so its row shows that the press has
    // taken effect and that the list was drawn again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->list()->findItems(QStringLiteral("Planning 25"), Qt::MatchStartsWith).isEmpty(); }, 3000));
    QCoreApplication::processEvents();
    // The pressed row was replaced during the redraw. Focus has to go to the list, or the next key
    // would act somewhere else in the window.
    EXPECT_EQ(QApplication::focusWidget(), page->list());
}

// "Meetings only" in the list header's filter menu leaves availability entries out of the
// upcoming events until it is turned off, or until the empty list's "Show all events" is
// clicked; turning it on moves the selection off an entry it hides. The sort menu is only for
// past and archived meetings, the filter menu never for the archive.
TEST(MeetingsPage, MeetingsOnlyHidesAvailabilityEntriesUntilAllEventsAreAsked)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    // The history has answered, with no meetings: the empty list speaks of the calendar.
    MeetingsSection::Services s;
    s.signedIn = [] { return true; };
    // Calls done at once, so that the reload below has its answer before the checks run.
    s.refreshHistory = [](std::function<void()> done) { done(); };
    s.history = [] { return MeetingsSection::HistorySnapshot{}; };
    b.section->setServices(s);
    b.section->reloadMeetings();
    QCoreApplication::processEvents();
    // Builds a store that already holds the given events. Each read gets the same body without a
    // cursor, so there is no second page.
    const auto storeOf = [&](const QByteArray &items) {
        const QByteArray body = "{\"items\":[" + items + "],\"series\":[],\"sources\":[],\"connections\":[]}";
        auto store = std::unique_ptr<UpcomingMeetingStore>(new UpcomingMeetingStore(
            cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
            [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; }));
        store->setOwner(QStringLiteral("U1"));
        runTask(store->load());
        return store;
    };
    // Puts a new page over the given store and opens the upcoming collection. The store is passed
    // by reference and must live as long as the page uses it.
    const auto pageOver = [&](UpcomingMeetingStore &store) {
        MeetingsPage::Services p;
        p.now = [now] { return Date(now); };
        p.chatArchive = &b.chats;
        p.upcoming = &store;
        b.page = std::make_unique<MeetingsPage>(*b.section, p);
        MeetingsCollection upcoming;
        upcoming.kind = MeetingsCollection::Kind::upcoming;
        b.section->setMeetingCollection(upcoming, false);
        QCoreApplication::processEvents();
    };
    // Asks the menu for its single command on every call. Running the command can change the menu,
    // so a reference kept from before might no longer be valid or show the old tick.
    const auto meetingsOnly = [&]() -> const Command & {
        const auto &commands = b.page->listColumn()->filterMenu()->commands();
        EXPECT_EQ(commands.size(), 1u);
        return commands.front();
    };

    // The last argument is extra JSON placed inside the item. It gives the second event the title
    // "OOO", which makes it an availability entry; the first keeps its "Planning" title.
    auto store = storeOf(browseItem(1, now + 3600, "") + "," + browseItem(2, now + 7200, R"(,"title":"OOO")"));
    pageOver(*store);
    auto *sort = b.page->findChild<DetailCommandMenu *>(QStringLiteral("meetings.list.sort"));
    ASSERT_TRUE(sort);
    // isVisibleTo answers for the case that the page were shown, which is needed because this page
    // has not been shown yet.
    EXPECT_TRUE(b.page->listColumn()->filterMenu()->isVisibleTo(b.page.get()));
    EXPECT_FALSE(sort->isVisibleTo(b.page.get()));
    EXPECT_EQ(b.page->listColumn()->filterMenu()->toolTip(), QStringLiteral("Meeting filters"));
    EXPECT_EQ(meetingsOnly().title, QStringLiteral("Meetings only"));
    EXPECT_EQ(meetingsOnly().subtitle, std::optional<QString>(QStringLiteral("Exclude all-day, OOO and WFH")));
    EXPECT_TRUE(meetingsOnly().checked) << "a new window starts with Meetings only on";
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("OOO")));

    // The command is a switch: it starts ticked, and running it lets the availability entries in.
    meetingsOnly().action();
    EXPECT_TRUE(b.page->listColumn()->showsAvailabilityEvents());
    EXPECT_TRUE(b.rowTexts().contains(QStringLiteral("OOO"))) << b.rowTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(meetingsOnly().checked);
    // The signal is emitted directly, so the entry is chosen through the list's click handler
    // without a place on the screen.
    Q_EMIT b.page->list()->itemClicked(b.row(QStringLiteral("OOO")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.state->meetingsPlace().upcoming);
    // Copies the id before the filter goes back on, since the selection is about to change.
    const QString hidden = *b.state->meetingsPlace().upcoming;
    meetingsOnly().action();
    ASSERT_TRUE(b.state->meetingsPlace().upcoming);
    // The upcoming list still has an event to offer, so the selection moves on to another one and
    // is not emptied.
    EXPECT_NE(*b.state->meetingsPlace().upcoming, hidden) << "the selection left the hidden entry";
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("OOO")));

    // Only availability entries: the empty list says why and offers them.
    auto onlyMarkers = storeOf(browseItem(3, now + 3600, R"(,"title":"WFH")"));
    // The new page starts with the filter on again, and the store's only event is one it hides.
    // That is how the list becomes empty although the calendar is not.
    pageOver(*onlyMarkers);
    // The empty state is the list's row: its symbol, title, body and offer.
    const auto empty = [&] { return b.page->listColumn()->emptyState(); };
    // Gives null both when there is no empty state and when the empty state offers no button, so a
    // check on it covers the two cases.
    const auto offer = [&]() -> QAbstractButton * {
        return empty() ? empty()->findChild<QAbstractButton *>(QStringLiteral("meetings.list.empty.action")) : nullptr;
    };
    ASSERT_TRUE(empty() && offer());
    EXPECT_EQ(empty()->titleLabel()->text(), QStringLiteral("No upcoming meetings"));
    // The row is as tall as its wrapped texts need, in the column as it is shown.
    b.page->show();
    QCoreApplication::processEvents();
    // A width of zero would make the comparison of heights below meaningless.
    ASSERT_GT(empty()->width(), 0);
    EXPECT_GE(empty()->height(), empty()->layout()->totalHeightForWidth(empty()->width()))
        << "a row of " << empty()->width() << " wide";
    EXPECT_TRUE(empty()->bodyLabel()->text().startsWith(QStringLiteral("All-day availability, OOO and WFH entries are hidden.")))
        << empty()->bodyLabel()->text().toStdString();
    EXPECT_EQ(empty()->symbol(), QStringLiteral("calendar"));
    EXPECT_EQ(empty()->placement(), QuietStateView::Placement::compact);
    EXPECT_EQ(offer()->text(), QStringLiteral("Show all events"));
    // The offer does the same as turning the filter off in the menu, which the next line reads
    // back from the column.
    offer()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.page->listColumn()->showsAvailabilityEvents());
    EXPECT_TRUE(b.rowTexts().contains(QStringLiteral("WFH")));
    // The entry is now a row of the list, so the empty state has to be gone and not merely moved
    // below it.
    EXPECT_FALSE(empty()) << "not offered once they show";

    // The upcoming events are the plain list's: a search that matches none says so and offers
    // to clear it, as for meetings.
    b.section->setSearchText(QStringLiteral("zzz"));
    QCoreApplication::processEvents();
    // The filter is off at this point, so it is the search that removes the entry, and the empty
    // state has to explain the search and not the filter.
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("WFH")));
    ASSERT_TRUE(empty() && offer());
    EXPECT_EQ(empty()->titleLabel()->text(), QStringLiteral("No matching meetings"));
    EXPECT_EQ(empty()->symbol(), QStringLiteral("magnifyingglass"));
    EXPECT_EQ(offer()->text(), QStringLiteral("Clear search"));
    offer()->click();
    QCoreApplication::processEvents();
    // The button empties the section's own search text, not just the list's view of it, and the
    // entry comes back with that.
    EXPECT_EQ(b.section->searchText(), QString());
    EXPECT_TRUE(b.rowTexts().contains(QStringLiteral("WFH")));

    // The second argument opens the archive.
    b.section->setMeetingCollection(MeetingsCollection{}, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.page->listColumn()->filterMenu()->isVisibleTo(b.page.get()));
    // Looked up again, since the page has been replaced since the first lookup and the old menu
    // went with it.
    sort = b.page->findChild<DetailCommandMenu *>(QStringLiteral("meetings.list.sort"));
    ASSERT_TRUE(sort);
    EXPECT_TRUE(sort->isVisibleTo(b.page.get()));

    // "All" lists recorded meetings and no calendar event; hiding availability entries there moves
    // a selected one to no event, not to an event of the upcoming collection.
    pageOver(*store);
    // Leaves the upcoming collection that pageOver has just opened; the store with "Planning 1"
    // and "OOO" stays connected.
    b.section->setMeetingCollection(MeetingsCollection{}, false);
    QCoreApplication::processEvents();
    // Turns the filter off first. The step under test is turning it on while an entry it hides is
    // selected.
    meetingsOnly().action();
    ASSERT_TRUE(b.page->listColumn()->showsAvailabilityEvents());
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("Planning 1")));
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("OOO")));
    // "All" has no row to click for this event, so its id is taken from the store.
    const auto ooo = std::find_if(store->events().begin(), store->events().end(),
                                  [](const UpcomingEvent &e) { return e.title == QStringLiteral("OOO"); });
    ASSERT_NE(ooo, store->events().end());
    b.section->selectUpcoming(ooo->id());
    QCoreApplication::processEvents();
    ASSERT_EQ(b.state->meetingsPlace().upcoming, std::optional<QString>(ooo->id()));
    meetingsOnly().action();
    // In the upcoming collection the selection moved on to another event. Here no event is listed,
    // so there is none to move to, and it becomes empty.
    EXPECT_EQ(b.state->meetingsPlace().upcoming, std::nullopt);
}

// The upcoming events follow the list's search (letter case aside), and an event that has ended
// since the store last read the calendar leaves the list at the next render.
TEST(MeetingsPage, UpcomingEventsFollowTheSearchAndLeaveOnceEnded)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    // Not constant, and captured by reference in both the store and the page, so that adding to it
    // later moves the time for both.
    double now = 800000000;
    // Seen from now, the first event began ten minutes ago and is still running, the second starts
    // in one hour and the third in two. "REVIEW" is in capitals so that the search has to ignore
    // case.
    const QByteArray body = "{\"items\":[" + browseItem(1, now - 600, R"(,"title":"Design review")") + ","
                            + browseItem(2, now + 3600, R"(,"title":"Budget")") + "," + browseItem(3, now + 7200, R"(,"title":"Team REVIEW")")
                            + "],\"series\":[],\"sources\":[],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [&now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());
    MeetingsPage::Services p;
    p.now = [&now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    MeetingsCollection upcoming;
    upcoming.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    // Asks for each known title and not for the rows as they stand, so the result always comes in
    // the order written here and says nothing about the order of the list.
    const auto listed = [&] {
        QStringList titles;
        for (const QString &title : {QStringLiteral("Design review"), QStringLiteral("Budget"), QStringLiteral("Team REVIEW")})
            if (b.rowTexts().contains(title))
                titles << title;
        return titles;
    };
    EXPECT_EQ(listed(), (QStringList{"Design review", "Budget", "Team REVIEW"}));

    b.section->setSearchText(QStringLiteral("review"));
    QCoreApplication::processEvents();
    // The search for "review" finds the lower-case and the upper-case title and drops "Budget".
    EXPECT_EQ(listed(), (QStringList{"Design review", "Team REVIEW"})) << b.rowTexts().join(QLatin1Char('|')).toStdString();

    // The running review ends; nothing is read again, yet it is gone.
    now += 1800;
    // Clearing the search is what draws the list again; moving the time alone does not. After 1800
    // seconds the review is over, while "Budget" is still half an hour away.
    b.section->setSearchText(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), (QStringList{"Budget", "Team REVIEW"}));
}

// Takes the bulk selection through its life: gathered, shrunk by a reload, cleared, gathered again
// for a delete, and ended by choosing a row.
TEST(MeetingsPage, SelectAllGathersTheRowsForBulkCommandsAndEscapeOrAClickClearsThem)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120),
                            meeting(QStringLiteral("M3"), 800000000 - 180)});
    // The returned value says whether there was a selection to end. False lets the Escape key go
    // on to whoever else wants it.
    EXPECT_FALSE(b.page->selection()->clear()) << "nothing engaged: Escape stays with the window";
    b.page->selection()->selectAll();
    const CollectionSelectionState &all = b.page->selection()->state();
    EXPECT_TRUE(all.engaged);
    // The selection holds row ids, which carry the prefix "meeting:", and not the bare ids that
    // the state uses for the open meeting.
    EXPECT_EQ(all.ids, (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2"), QStringLiteral("meeting:M3")}));
    // The anchor is the first row shown.
    const QString firstShown = b.rowTexts().filter(QStringLiteral("Meeting M")).value(0);
    // The title "Meeting M1" has eight characters before the id, so mid(8) leaves "M1", which the
    // prefix turns into a row id.
    EXPECT_EQ(all.anchor, QStringLiteral("meeting:") + firstShown.mid(8));
    auto *summary = b.page->findChild<ListSelectionSummary *>(QStringLiteral("meetings.selection.summary"));
    ASSERT_NE(summary, nullptr);
    // Engaging the selection replaces the detail with the summary, whose title counts the rows.
    EXPECT_EQ(b.page->shownDetail(), summary);
    EXPECT_EQ(summary->title(), QStringLiteral("3 meetings selected"));

    // A meeting leaving the list leaves the selection too.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    // M3 is no longer listed. Were its id kept, a bulk command would act on a meeting that has no
    // row.
    EXPECT_EQ(b.page->selection()->state().ids.size(), 2u);
    EXPECT_EQ(summary->title(), QStringLiteral("2 meetings selected"));

    EXPECT_TRUE(b.page->selection()->clear());
    EXPECT_FALSE(b.page->selection()->state().engaged);
    EXPECT_NE(b.page->shownDetail(), summary);

    // Delete asks once for all of them, then sends one delete at a time.
    b.page->selection()->selectAll();
    // The button is found by its text or by its accessible name, so the search works whether the
    // summary draws it with words or as a symbol.
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : summary->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("Delete") || button->accessibleName() == QStringLiteral("Delete"))
            remove = button;
    ASSERT_NE(remove, nullptr);
    remove->click();
    // A single entry with the value 2: the person was asked once, for both meetings.
    EXPECT_EQ(b.confirmations, (std::vector<int>{2}));
    // Two meetings are to be deleted, but only one change is out. The second waits for the answer
    // to the first, which this test does not give.
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(std::get<1>(b.changes.front()), (QVariantMap{{QStringLiteral("action"), QStringLiteral("delete")}}));

    // A click on a row ends the multiple selection.
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M2")));
    // Making a row current is enough to end the selection, as it opens that meeting.
    EXPECT_FALSE(b.page->selection()->state().engaged);
}

// A row's marks: the spinner with its step, a failed meeting's warning, the dot of unread notes.
TEST(MeetingsPage, RowsCarryTheirMarksAndSayThemInTheirTooltips)
{
    // This and the set below are declared before the bed because the page's services refer to
    // them, and so they outlive it.
    std::function<void()> unreadChanged;
    // M2 has an unread notice as well as a failed status, which lets the test show that the
    // warning takes the place of the dot.
    QSet<QString> unread{QStringLiteral("M1"), QStringLiteral("M2")};
    PageBed b([&](MeetingsPage::Services &p) {
        p.unreadNotes = [&] { return unread; };
        p.observeUnreadNotes = [&](QObject *, std::function<void()> changed) { unreadChanged = std::move(changed); };
    });
    MeetingOut failed = meeting(QStringLiteral("M2"), 800000000 - 120);
    failed.status = MeetingStatus(QStringLiteral("failed"));
    MeetingOut queued = meeting(QStringLiteral("M3"), 800000000 - 180);
    queued.status = MeetingStatus(QStringLiteral("queued"));
    // A second mark on the same row, so that its tool tip has to hold two lines in a fixed order.
    queued.hasAttachments = true;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), failed, queued});
    const auto marks = [&](const char *title) {
        QListWidgetItem *item = b.row(QString::fromLatin1(title));
        EXPECT_NE(item, nullptr) << title;
        // Gives an empty tuple for a missing row, so the test reports a difference and does not
        // read through a null pointer.
        if (!item)
            return std::tuple<bool, bool, bool, bool, QString>{};
        return std::tuple{item->data(ListCardDelegate::unreadRole).toBool(), item->data(ListCardDelegate::warningRole).toBool(),
                          item->data(ListCardDelegate::progressRole).toBool(), item->data(ListCardDelegate::attachmentRole).toBool(),
                          item->toolTip()};
    };
    // The four flags are the dot, the warning, the progress and the attachment, followed by the
    // tool tip.
    EXPECT_EQ(marks("Meeting M1"), std::tuple(true, false, false, false, QStringLiteral("New notes")));
    EXPECT_EQ(marks("Meeting M2"), std::tuple(false, true, false, false, QStringLiteral("Meeting needs a retry")));
    EXPECT_EQ(marks("Meeting M3"), std::tuple(false, false, true, true, QStringLiteral("Waiting to transcribe\nHas attachments")));
    ASSERT_TRUE(unreadChanged);
    // First the set changes, then the page is told: the callback carries no data, so the page has
    // to ask for the set again.
    unread.clear();
    unreadChanged();
    EXPECT_EQ(marks("Meeting M1"), std::tuple(false, false, false, false, QString())) << "a read notice takes the dot away";
}

// The list is read again each minute: a meeting whose start the clock reaches joins it.
TEST(MeetingsPage, AMeetingJoinsTheListWhenTheMinuteClockReachesItsStart)
{
    // Captured by reference, so that the page sees the later time as soon as this variable is
    // changed.
    Date now(800000000);
    PageBed b([&](MeetingsPage::Services &p) { p.now = [&] { return now; }; });
    // M2 starts 30 seconds after now. It is in the section's meetings from the beginning, but the
    // list has to leave it out until then.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 + 30)});
    EXPECT_EQ(b.rowTexts().filter(QStringLiteral("Meeting M")), QStringList{QStringLiteral("Meeting M1")});
    // Two clocks move here. This one is what the page compares a start with, and a change in it
    // draws nothing by itself.
    now = Date(800000000 + 60);
    // The shared minute clock is the signal to look again. It is moved on from its own time, as
    // only the step matters.
    MinuteClock::shared().setNow(MinuteClock::shared().now().addSecs(60));
    EXPECT_EQ(b.rowTexts().filter(QStringLiteral("Meeting M")).size(), 2);
}

// A divider moved in one launch leaves the columns at those widths in the next.
TEST(MeetingsPage, TheColumnWidthsAreKeptAcrossLaunches)
{
    // The folder and the defaults are made outside both beds: the file of settings is the only
    // thing that passes from the first page to the second.
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("widths.json"))};
    // Gives null when the page has no sections widget, so that the caller can fail with a clear
    // message.
    const auto columns = [](MeetingsPage &page) -> QSplitter * {
        auto *row = page.findChild<app::AppSections *>();
        return row ? row->splitter() : nullptr;
    };
    QList<int> moved;
    {
        // The inner block ends this bed before the next one is made, as the end of a launch would.
        PageBed b([&](MeetingsPage::Services &p) { p.defaults = &defaults; });
        // Both launches use the same size, or the splitter would share out a different width and
        // the columns could not be compared.
        b.page->resize(1400, 800);
        b.page->show();
        QCoreApplication::processEvents();
        QSplitter *split = columns(*b.page);
        ASSERT_NE(split, nullptr);
        // Nothing saved yet: the sidebar and the list open at the page's own widths.
        EXPECT_TRUE(QTest::qWaitFor([&] { return split->sizes().mid(0, 2) == QList<int>({220, 280}); }, 1000))
            << split->sizes().value(0) << " " << split->sizes().value(1);
        // QSplitter moves its columns here without sending splitterMoved, which it keeps for a
        // drag. That is why the signal is sent by hand below.
        split->setSizes({260, 420, 700});
        // Read back instead of assumed, since the splitter may adjust the widths to the room and
        // to the limits of its columns.
        moved = split->sizes();
        ASSERT_NE(moved, (QList<int>{220, 300, 600}));
        // What a drag of the first divider reports.
        Q_EMIT split->splitterMoved(moved[0], 1);
    }
    PageBed again([&](MeetingsPage::Services &p) { p.defaults = &defaults; });
    again.page->resize(1400, 800);
    again.page->show();
    QCoreApplication::processEvents();
    QSplitter *split = columns(*again.page);
    ASSERT_NE(split, nullptr);
    const QList<int> restored = split->sizes();
    ASSERT_EQ(restored.size(), moved.size());
    // A difference of two pixels is allowed, because a splitter may round when it shares out its
    // width.
    for (int i = 0; i < moved.size(); ++i)
        EXPECT_NEAR(restored[i], moved[i], 2) << "column " << i;
}

TEST(MeetingsPage, TheListSortIsKeptAndAnUnknownStoredSortReadsAsNewest)
{
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("sort.json"))};
    // Stored before the page is made, so the page meets the unknown value on its first read. It
    // has to fall back and not fail.
    defaults.set(QStringLiteral("meetingsSort"), QStringLiteral("sideways"));
    PageBed b([&](MeetingsPage::Services &p) { p.defaults = &defaults; });
    // Beta is the newer meeting and alpha the older. By date Beta comes first; by title alpha
    // does, but only if case is ignored, since a capital B sorts before a small a.
    MeetingOut beta = meeting(QStringLiteral("M1"), 800000000 - 3600);
    beta.title = QStringLiteral("Beta");
    MeetingOut alpha = meeting(QStringLiteral("M2"), 800000000 - 3 * 86400);
    alpha.title = QStringLiteral("alpha");
    b.section->setMeetings({beta, alpha});
    // The pattern keeps just the two titles, which takes out the day headers that this order has.
    EXPECT_EQ(b.rowTexts().filter(QRegularExpression(QStringLiteral("^(alpha|Beta)$"))), (QStringList{"Beta", "alpha"}));

    auto *sort = b.page->findChild<DetailCommandMenu *>(QStringLiteral("meetings.list.sort"));
    ASSERT_TRUE(sort);
    // Finds a command by its id each time it is needed. The pointer leads into the menu's own list
    // and should not be kept after a command has run.
    const auto command = [&](const QString &id) -> const Command * {
        for (const Command &c : sort->commands())
            if (c.id == id)
                return &c;
        return nullptr;
    };
    ASSERT_TRUE(command(QStringLiteral("newest")));
    EXPECT_TRUE(command(QStringLiteral("newest"))->checked);
    EXPECT_EQ(sort->toolTip(), QStringLiteral("Sort meetings \u00B7 Newest first")) << "the help names the order in use";
    ASSERT_TRUE(command(QStringLiteral("title")));
    command(QStringLiteral("title"))->action();
    // The choice is written under the same key that held the unknown value, so the next page would
    // start with it.
    EXPECT_EQ(defaults.string(QStringLiteral("meetingsSort")), QStringLiteral("title"));
    // The complete list of rows is compared here without a filter, and that is what proves the
    // headers are gone.
    EXPECT_EQ(b.rowTexts(), (QStringList{"alpha", "Beta"})) << "case is ignored and no day headers";
    EXPECT_TRUE(command(QStringLiteral("title"))->checked);
    EXPECT_EQ(sort->toolTip(), QStringLiteral("Sort meetings \u00B7 Title"));
}

// A capture starting or a policy forbidding it changes no list: both buttons still follow it.
TEST(MeetingsPage, TakeNotesButtonsFollowTheCaptureWithoutAListChange)
{
    // The page asks for this value through a callback, so changing it is not noticed until the
    // observer is told.
    bool available = true;
    std::function<void()> observed;
    PageBed b([&](MeetingsPage::Services &p) {
        p.takeNotes = [] {};
        p.canTakeNotes = [&available] { return available; };
        p.observeSession = [&observed](QObject *, std::function<void()> changed) { observed = std::move(changed); };
    });
    // With no meetings the detail shows the first-run view, which has a "Take notes" button of its
    // own beside the one in the list's header.
    b.section->setMeetings({});
    auto *header = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.takeNotes"));
    auto *first = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.first.takeNotes"));
    // The observer must have been handed over while the page was being made; calling an empty
    // function below would throw.
    ASSERT_TRUE(header && first && observed);
    EXPECT_TRUE(header->isEnabled());
    EXPECT_TRUE(first->isEnabled());
    available = false;
    // Stands for any change in the capture. Both buttons have to read the value again although no
    // list has changed.
    observed();
    EXPECT_FALSE(header->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    available = true;
    observed();
    EXPECT_TRUE(header->isEnabled());
    EXPECT_TRUE(first->isEnabled());
}

// The list column at its narrowest keeps the header's controls whole, 8 apart, inside the column;
// the title is what gives way.
TEST(MeetingsPage, TheNarrowestListColumnKeepsItsHeaderControlsWholeAndApart)
{
    // Without something for "Take notes" to do, the header might leave the button out, and the row
    // of controls would be shorter than the one under test.
    PageBed b([](MeetingsPage::Services &p) { p.takeNotes = [] {}; });
    b.section->setMeetings({});
    auto *title = b.page->findChild<QLabel *>(QStringLiteral("meetings.list.title"));
    ASSERT_TRUE(title);
    auto *column = b.page->findChild<QWidget *>(QStringLiteral("meetings.list.column"));
    ASSERT_TRUE(column && column->isAncestorOf(title));
    // Fixes the column at the smallest width it allows, which is the tightest case the header has
    // to deal with.
    column->setFixedWidth(column->minimumWidth());
    b.page->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(title->text(), QStringLiteral("Past meetings"));
    auto *header = column->findChild<MeetingsListHeader *>();
    ASSERT_TRUE(header);
    QWidget *sort = header->sortMenu();
    QWidget *filter = header->filterMenu();
    QWidget *takeNotes = header->takeNotesButton();
    ASSERT_TRUE(sort->isVisible() && filter->isVisible() && takeNotes->isVisible());
    // All three rectangles are mapped into the column, because the gaps between controls can only
    // be measured in one shared system of coordinates.
    const QRect s(sort->mapTo(column, QPoint()), sort->size());
    const QRect f(filter->mapTo(column, QPoint()), filter->size());
    const QRect t(takeNotes->mapTo(column, QPoint()), takeNotes->size());
    // The right side of a QRect is its last pixel, not the one after it. A control covering 100 to
    // 127 with the next at 136 has a gap of 136 - 127 - 1 = 8.
    EXPECT_EQ(f.left() - s.right() - 1, 8);
    EXPECT_EQ(t.left() - f.right() - 1, 8);
    EXPECT_LE(t.right(), column->width());
    // The title may be cut short, but its box must end where the sort menu begins.
    EXPECT_LE(title->mapTo(column, QPoint(title->width(), 0)).x(), s.left());
}

// Both columns are titled by the shared sidebar header: the page's own title over the
// collections, the collection's over the list with the controls at its trailing end.
TEST(MeetingsPage, BothColumnsAreTitledByTheSharedSidebarHeader)
{
    PageBed b([](MeetingsPage::Services &p) { p.takeNotes = [] {}; });
    b.section->setMeetings({});
    auto *sidebarTitle = b.page->findChild<QLabel *>(QStringLiteral("meetings.sidebar.title"));
    auto *listTitle = b.page->findChild<QLabel *>(QStringLiteral("meetings.list.title"));
    ASSERT_TRUE(sidebarTitle && listTitle);
    // The cast gives null if the title sits in some other kind of widget, so it checks that the
    // shared header is really used in both columns.
    auto *sidebarHeader = qobject_cast<AppSidebarHeader *>(sidebarTitle->parentWidget());
    auto *listHeader = qobject_cast<AppSidebarHeader *>(listTitle->parentWidget());
    ASSERT_TRUE(sidebarHeader && listHeader);
    EXPECT_EQ(sidebarTitle->text(), QStringLiteral("Meetings"));
    EXPECT_EQ(sidebarTitle->font(), Typography::font(19, QFont::Bold));
    // The padding is compared with the function that defines it for each role, so a change of the
    // design in one place does not break this test.
    EXPECT_EQ(sidebarHeader->layout()->contentsMargins(), sidebarHeaderPadding(SidebarHeaderRole::app, true));
    EXPECT_EQ(listTitle->text(), QStringLiteral("Past meetings"));
    EXPECT_EQ(listTitle->font(), Typography::font(15, QFont::DemiBold));
    EXPECT_EQ(listHeader->layout()->contentsMargins(), sidebarHeaderPadding(SidebarHeaderRole::collection, false));
    for (const char *control : {"meetings.list.sort", "meetings.list.filter", "meetings.takeNotes"}) {
        auto *button = b.page->findChild<QAbstractButton *>(QLatin1String(control));
        ASSERT_TRUE(button) << control;
        EXPECT_TRUE(listHeader->isAncestorOf(button)) << control;
        // isHidden tells whether a control was hidden on purpose. isVisible would be false for all
        // of them, because this page has not been shown.
        EXPECT_FALSE(button->isHidden()) << control;
    }
    // Each header spans its column.
    EXPECT_EQ(sidebarHeader->parentWidget()->layout()->contentsMargins(), QMargins());
    // Margins of zero around the header in its parent leave no strip at the sides; the padding
    // checked above lies inside it.
    EXPECT_EQ(listHeader->parentWidget()->layout()->contentsMargins(), QMargins());
}

// Both lists read as their headings to a screen reader: the collections as the page, the
// meetings as the collection shown, following it.
TEST(MeetingsPage, BothListsAreNamedForTheirHeadings)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60)});
    b.page->show();
    QCoreApplication::processEvents();
    // Asks for what a screen reader would be given. The name has to be set on the list, as a list
    // widget has no text of its own to read out.
    QAccessibleInterface *collections = QAccessible::queryAccessibleInterface(b.page->findChild<QWidget *>(QStringLiteral("meetings.collections")));
    ASSERT_TRUE(collections);
    EXPECT_EQ(collections->role(), QAccessible::List);
    EXPECT_EQ(collections->text(QAccessible::Name), QStringLiteral("Meetings"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(b.page->list());
    auto *title = b.page->findChild<QLabel *>(QStringLiteral("meetings.list.title"));
    ASSERT_TRUE(list && title);
    EXPECT_EQ(list->role(), QAccessible::List);
    // A copy that is changed and handed back as a whole, so that archive and collection change in
    // one step.
    auto place = b.state->meetingsPlace();
    // The archive and the upcoming events each have a heading of their own, so the name has to
    // follow both the flag and the kind.
    for (const auto &[archived, kind, name] : {std::tuple{false, MeetingsCollection::Kind::all, "Past meetings"},
                                                std::tuple{true, MeetingsCollection::Kind::all, "Archived"},
                                                std::tuple{false, MeetingsCollection::Kind::upcoming, "Upcoming meetings"}}) {
        place.archived = archived;
        place.collection.kind = kind;
        b.state->setMeetingsPlace(place);
        QCoreApplication::processEvents();
        EXPECT_EQ(title->text(), QString::fromLatin1(name));
        // The interface was fetched once before the loop, so the same object has to give the new
        // name after each change.
        EXPECT_EQ(list->text(QAccessible::Name), QString::fromLatin1(name));
    }
}

// A microphone that comes after the page was made turns "Take notes" on: the page reads the
// microphone's state again when it shows and when the program becomes active, follows its
// changes, and while the button is off its help says why.
TEST(MeetingsPage, TakeNotesFollowsTheMicrophoneAndSaysWhyItIsOff)
{
    // The callbacks below read this variable by reference. It stands for a microphone that is
    // absent when the page is made.
    bool microphone = false;
    int refreshes = 0;
    std::function<void()> accessChanged;
    PageBed b([&](MeetingsPage::Services &p) {
        p.takeNotes = [] {};
        p.canTakeNotes = [&microphone] { return microphone; };
        // Gives no reason while the microphone is there, and the button then falls back to its
        // normal help.
        p.takeNotesBlockedReason = [&microphone]() -> std::optional<QString> {
            return microphone ? std::nullopt : std::optional<QString>(QStringLiteral("Microphone access is off. Turn it on in Settings → Meetings."));
        };
        p.refreshCaptureAccess = [&refreshes] { ++refreshes; };
        p.observeCaptureAccess = [&accessChanged](QObject *, std::function<void()> changed) { accessChanged = std::move(changed); };
    });
    b.section->setMeetings({});
    auto *header = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.takeNotes"));
    auto *first = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.first.takeNotes"));
    ASSERT_TRUE(header && first && accessChanged);
    for (QAbstractButton *button : {header, static_cast<QAbstractButton *>(first)}) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Microphone access is off. Turn it on in Settings → Meetings."));
    }
    // The header's action is drawn off (not in its enabled tint) and stays off when restyled.
    auto *headerAction = qobject_cast<DetailActionButton *>(header);
    ASSERT_TRUE(headerAction);
    // The drawing has its own switch beside the enabled state, and both have to agree: off in
    // colour as well as in use.
    EXPECT_FALSE(headerAction->spec().active);
    // Setting a style draws the button anew, a moment at which it could be turned on again by
    // accident.
    headerAction->setStyle(HeaderActionStyle::appPrimary);
    EXPECT_FALSE(header->isEnabled()) << "a restyle keeps it off";

    // Making the page has read nothing yet; the first read belongs to the moment it is shown.
    EXPECT_EQ(refreshes, 0);
    b.page->show();
    EXPECT_EQ(refreshes, 1) << "shown";
    // The signal is sent by hand, so the test does not depend on the desktop moving the program to
    // the front.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(refreshes, 2) << "the program became active";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // Losing the front is no reason to read, so the count stays at two.
    EXPECT_EQ(refreshes, 2);

    // The read found a microphone.
    microphone = true;
    // The variable changes first and the callback follows, as the page learns the new state only
    // by asking for it.
    accessChanged();
    for (QAbstractButton *button : {header, static_cast<QAbstractButton *>(first)}) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Take notes"));
    }
    EXPECT_TRUE(headerAction->spec().active);
    b.page->hide();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // The program became active once more, but nobody can see the button, so the page leaves the
    // microphone alone.
    EXPECT_EQ(refreshes, 2) << "hidden, the page reads nothing";
}

TEST(MeetingsPage, TheBulkSelectionEndsWithItsCollectionMeetingOrAccount)
{
    PageBed b;
    // Copies the number, since the state is about to move on.
    const int before = b.page->selection()->state().revision;
    b.page->selection()->selectAll();
    EXPECT_FALSE(b.page->selection()->state().engaged) << "nothing listed: nothing engaged";
    // The revision grows even though nothing could be gathered, so anyone who watches it learns of
    // the attempt.
    EXPECT_GT(b.page->selection()->state().revision, before);

    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    b.page->selection()->selectAll();
    ASSERT_TRUE(b.page->selection()->state().engaged);
    // The meeting is chosen through the state and not by a click, so the selection also ends when
    // something outside the list opens a meeting.
    b.state->setMeetingSelection(QStringLiteral("M2"));
    EXPECT_FALSE(b.page->selection()->state().engaged);
    EXPECT_TRUE(b.page->selection()->state().ids.empty());

    b.page->selection()->selectAll();
    ASSERT_TRUE(b.page->selection()->state().engaged);
    auto place = b.state->meetingsPlace();
    place.archived = true;
    // Going to the archive replaces the rows. Ids gathered from the old ones must not be left
    // behind for a bulk command.
    b.state->setMeetingsPlace(place);
    EXPECT_FALSE(b.page->selection()->state().engaged);
    EXPECT_TRUE(b.page->selection()->state().ids.empty());
}

// The plain list leads with the captures that did not finish and ends with a row that reads the
// next page of the past meetings.
TEST(MeetingsPage, UnfinishedCapturesLeadThePlainListAndLoadMoreReadsTheNextPage)
{
    // Three jobs are reported, and this function describes two of them: J1 is a recording titled
    // "Standup", J2 a written note without a title. For "gone" it has nothing, and the list has to
    // leave it out.
    PageBed b([](MeetingsPage::Services &p) {
        p.recoveryJob = [](const QString &id) -> std::optional<MeetingsPlainList::RecoveryJob> {
            if (id == QLatin1String("gone"))
                return std::nullopt;
            return MeetingsPlainList::RecoveryJob{id, id == QLatin1String("J1") ? std::optional<QString>(QStringLiteral("Standup")) : std::nullopt,
                                                  id == QLatin1String("J2"), Date(800000000 - 600)};
        };
    });
    // The flag after the meetings says that another page exists; it is what puts the load-more row
    // at the end.
    MeetingsSection::HistorySnapshot history{{meeting(QStringLiteral("M1"), 800000000 - 3600)}, true, {}};
    int pagesAsked = 0;
    MeetingsSection::Services s;
    s.signedIn = [] { return true; };
    s.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    s.recoveryJobs = [](std::optional<QString>) { return QStringList{QStringLiteral("J1"), QStringLiteral("gone"), QStringLiteral("J2")}; };
    s.showHistory = [](auto, auto, auto) {};
    s.refreshHistory = [](std::function<void()> done) { done(); };
    s.history = [&history] { return history; };
    // Replaces the history before it calls done, because the section reads the history when it is
    // told that the page has arrived. The flag is false now: this was the last page.
    s.loadMoreHistory = [&](std::function<void()> done) {
        ++pagesAsked;
        history = {{meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M0"), 800000000 - 7200)}, false, {}};
        done();
    };
    b.section->setServices(s);
    b.section->reloadMeetings();
    QCoreApplication::processEvents();
    // Replaced row widgets may wait to be deleted, and processEvents does not carry out such
    // deletions here. Forcing them keeps the lookups below from finding a widget of the earlier
    // list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList rows = b.rowTexts();
    // At least six: the heading, two captures, the day header, M1 and the row that loads more.
    ASSERT_GE(rows.size(), 6) << rows.join(QLatin1Char('|')).toStdString();
    // The order is that of the reported jobs, with "gone" passed over and the note without a title
    // named like an untitled meeting.
    EXPECT_EQ(rows.mid(0, 3), (QStringList{QStringLiteral("Unfinished meetings"), QStringLiteral("Standup"), QStringLiteral("Untitled meeting")}));
    EXPECT_EQ(rows.mid(3, 2), (QStringList{QStringLiteral("Sat, May 9"), QStringLiteral("Meeting M1")}));
    // The heading in its own small type; each row names its kind by a symbol and its start by the calendar's.
    QListWidgetItem *heading = b.page->list()->item(0);
    EXPECT_EQ(heading->data(ListCardDelegate::listHeadingRole).toString(), QStringLiteral("Unfinished meetings"));
    // Its height is asked for as a function, unlike the fixed height of a day heading.
    EXPECT_EQ(b.page->list()->visualItemRect(heading).height(), ListCardDelegate::listHeadingRowHeight());
    for (const auto &[title, symbol] : {std::pair{"Standup", "waveform"}, std::pair{"Untitled meeting", "note.text"}}) {
        QListWidgetItem *row = b.row(QString::fromLatin1(title));
        ASSERT_TRUE(row) << title;
        EXPECT_EQ(row->data(ListCardDelegate::titleSymbolRole).toString(), QString::fromLatin1(symbol)) << title;
        EXPECT_FALSE(row->data(ListCardDelegate::detailsDateRole).toString().isEmpty()) << title;
        // Reads the details as the delegate would draw them: the first piece is the symbol that
        // stands before the date.
        EXPECT_EQ(ListCardDelegate::detailsItems(b.page->list()->model()->index(b.page->list()->row(row), 0)).front().content, QStringLiteral("calendar")) << title;
    }
    auto *more = b.page->list()->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMore"));
    ASSERT_NE(more, nullptr);

    // An unfinished capture opens in the recording view, with no meeting chosen.
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Untitled meeting")));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The id of the job, not of a meeting, is what the recording view is opened with.
    EXPECT_EQ(b.section->recoveryJobID(), QStringLiteral("J2"));
    EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::recording);
    EXPECT_EQ(b.state->meetingsPlace().meeting, std::nullopt);

    // Found again, as opening the capture may have drawn the list anew and replaced the earlier
    // row.
    more = b.page->list()->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMore"));
    ASSERT_NE(more, nullptr);
    more->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One press asks for one page, even though the list is drawn again while the answer arrives.
    EXPECT_EQ(pagesAsked, 1);
    EXPECT_TRUE(b.row(QStringLiteral("Meeting M0")));
    EXPECT_EQ(b.page->list()->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMore")), nullptr) << "no further page";

    // Another collection lists no unfinished captures.
    b.section->setMeetingCollection(MeetingsCollection{MeetingsCollection::Kind::upcoming, {}}, true);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(b.row(QStringLiteral("Unfinished meetings")));
}

// The commands a right-click or the selection summary offers: titles by count, and the changes
// refused while a listed meeting is still being processed.
TEST(MeetingsPage, RowCommandsFollowTheSelectionsCountAndProgress)
{
    // Walks through one selection after another and compares the offered commands in short form,
    // then runs two of them: linking, which sends changes one by one, and exporting, which makes
    // one text.
    PageBed b;
    b.section->setOnScreen(true);
    // A third meeting that is still being worked on; it is listed like the others but must block
    // some commands.
    MeetingOut processing = meeting(QStringLiteral("P"), 800000000 - 180);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120), processing});
    // Writes a list of commands as texts, with "-" for a separator and " (off)" behind a disabled
    // one, so that order, wording and state are compared together.
    const auto shape = [](const std::vector<Command> &commands) {
        QStringList out;
        for (const Command &c : commands)
            out << (c.separator ? QStringLiteral("-") : c.title + (c.enabled ? QString() : QStringLiteral(" (off)")));
        return out;
    };

    EXPECT_EQ(shape(b.page->rowCommands({QStringLiteral("meeting:M1")})),
              (QStringList{"Copy", "Export note…", "-", "Link to series (off)", "-", "Archive", "Delete"}));
    // Kept as a value and used again at the end of the test, where its export still has to work
    // for the two meetings it was made for.
    const std::vector<Command> two = b.page->rowCommands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2")});
    EXPECT_EQ(shape(two), (QStringList{"Copy notes", "Export notes…", "-", "Link to series (off)", "-", "Archive", "Delete"}));
    EXPECT_EQ(two[3].help, QStringLiteral("Series from On this computer can't be linked here."));
    // No series has been reported yet, so there is none to link to and only the fixed entries are
    // left.
    ASSERT_EQ(two[3].children.size(), 2u) << "the separator and Remove from series";

    ASSERT_FALSE(b.choiceAnswers.empty());
    MeetingSeriesChoice weekly;
    weekly.id = QStringLiteral("S1");
    weekly.title = QStringLiteral("Weekly sync");
    // Answers the latest request for series by hand. From now on "Weekly sync" can be offered.
    b.choiceAnswers.back()({weekly});
    const std::vector<Command> withProcessing =
        b.page->rowCommands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:P")});
    // One meeting in progress is enough to switch off archive, delete and link for the whole
    // selection. Copy and export stay available.
    EXPECT_EQ(shape(withProcessing),
              (QStringList{"Copy notes", "Export notes…", "-", "Link to series (off)", "-", "Archive (off)", "Delete (off)"}));
    // Asked for again, because the lists made earlier keep the state they had before the series
    // was known.
    const std::vector<Command> linkable = b.page->rowCommands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2")});
    ASSERT_TRUE(linkable[3].enabled);
    ASSERT_EQ(linkable[3].children.front().title, QStringLiteral("Weekly sync"));
    linkable[3].children.front().action();
    ASSERT_EQ(b.changes.size(), 1u) << "one meeting at a time";
    EXPECT_EQ(std::get<0>(b.changes.front()), QStringLiteral("M1"));
    EXPECT_EQ(std::get<1>(b.changes.front()).value(QStringLiteral("series_id")), QVariant(QStringLiteral("S1")));
    // While a change is waiting for its answer, even a command that only copies is switched off.
    EXPECT_FALSE(b.page->rowCommands({QStringLiteral("meeting:M1")}).front().enabled) << "busy meanwhile";
    // The answer to the first change lets the second go out, which adds it behind the first in the
    // store.
    std::get<2>(b.changes.front())({});
    // Removes just the first entry. Clearing everything would lose the second change, which has
    // already arrived.
    b.changes.pop_front();
    ASSERT_EQ(b.changes.size(), 1u);
    // Finishes the second change too, so that nothing is left running when the export starts.
    std::get<2>(b.changes.front())({});
    QCoreApplication::processEvents();

    // Export hands every selected meeting on as one file.
    two[1].action();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_TRUE(b.delivered.front().second);
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M1")));
    // Several meetings get a general file name, whereas a single one is offered under its title.
    EXPECT_EQ(b.offeredNames, std::vector<QString>{QStringLiteral("Meetings.md")});
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M2")));
}

// A right-click on a row of the engaged selection offers the commands for all of it and keeps it;
// on another row the selection ends, that meeting opens and the menu is its own. The chosen
// command runs once the menu has closed.
TEST(MeetingsPage, ARowsMenuActsOnTheSelectionItBelongsToOrOnItsMeetingAlone)
{
    // Opens the menu twice, first on a row inside the selection and then on one outside, and reads
    // from the offered titles and the exported text which meetings the menu stood for.
    PageBed b;
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    // Gathers M1 and M2 before M3 is listed. That leaves a row outside the selection for the
    // second half of the test.
    b.page->selection()->selectAll();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120),
                            meeting(QStringLiteral("M3"), 800000000 - 180)});
    ASSERT_EQ(b.page->selection()->state().ids.size(), 2u);
    QListWidget *list = b.page->list();
    // Opens the menu in the middle of a row, picks the entry with the given title and returns the
    // titles offered. A missing row gives an empty list.
    const auto menuOf = [&](const QString &title, const QString &pick = {}) {
        QListWidgetItem *item = b.row(title);
        return item ? contextMenuAt(list, list->visualItemRect(item).center(), pick) : QStringList();
    };

    const QStringList forTwo = menuOf(QStringLiteral("Meeting M2"), QStringLiteral("Export notes…"));
    EXPECT_TRUE(forTwo.contains(QStringLiteral("Copy notes"))) << forTwo.join(u'|').toStdString();
    EXPECT_TRUE(b.page->selection()->state().engaged) << "a row of the selection keeps it";
    EXPECT_TRUE(b.delivered.empty()) << "not before the menu has closed";
    // The command was picked but runs later, so the test waits for the text and does not expect it
    // at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.delivered.size() == 1; }));
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M1")));
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M2")));

    const QStringList forOne = menuOf(QStringLiteral("Meeting M3"), QStringLiteral("Export note…"));
    EXPECT_TRUE(forOne.contains(QStringLiteral("Copy"))) << forOne.join(u'|').toStdString();
    EXPECT_FALSE(b.page->selection()->state().engaged);
    // The click outside the selection opens its meeting first; the export for it follows, and the
    // two are waited for one after the other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.state->meetingsPlace().meeting == QStringLiteral("M3"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.delivered.size() == 2; }));
    EXPECT_TRUE(b.delivered.back().first.contains(QStringLiteral("# Meeting M3")));
    // The earlier selection must not leak into this export, which belongs to M3 alone.
    EXPECT_FALSE(b.delivered.back().first.contains(QStringLiteral("# Meeting M1")));
}

// The empty list's button does what its state offers, and the archive leads back out.
TEST(MeetingsPage, TheEmptyListsButtonAndTheArchivesWayBack)
{
    PageBed b;
    int refreshes = 0;
    MeetingsSection::Services s;
    s.signedIn = [] { return true; };
    s.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    s.showHistory = [](auto, auto, auto) {};
    // Counts the reads and answers each at once, so a press on "Try again" can be recognised by
    // the count.
    s.refreshHistory = [&refreshes](std::function<void()> done) {
        ++refreshes;
        done();
    };
    s.history = [] { return MeetingsSection::HistorySnapshot{}; };
    // Answers a search with no meetings, so that searching leads to the empty state and its
    // button.
    s.queryMeetings = [](const MeetingsSection::MeetingsQuery &, auto reply) { reply({}, nullptr); };
    b.section->setServices(s);
    b.section->reloadMeetings();
    const auto empty = [&] { return b.page->listColumn()->emptyState(); };
    // Looks the button up each time, as it comes and goes with the state: it is null when the list
    // has rows or the state has nothing to offer.
    const auto action = [&]() -> QAbstractButton * {
        return empty() ? empty()->findChild<QAbstractButton *>(QStringLiteral("meetings.list.empty.action")) : nullptr;
    };
    auto *back = b.page->findChild<SidebarFooterButton *>(QStringLiteral("meetings.list.backToMeetings"));
    ASSERT_TRUE(empty() && back);
    EXPECT_EQ(empty()->titleLabel()->text(), QStringLiteral("No meetings yet"));
    EXPECT_EQ(empty()->symbol(), QStringLiteral("waveform"));
    EXPECT_FALSE(action()) << "no meetings yet offers nothing";
    EXPECT_TRUE(back->isHidden());

    b.section->setLoadErrorText(QStringLiteral("offline"));
    ASSERT_TRUE(action());
    {
        // The row is as tall as the state needs: its title, body and button all show whole.
        b.page->resize(1200, 800);
        b.page->show();
        QCoreApplication::processEvents();
        QuietStateView *shown = empty();
        ASSERT_TRUE(shown && shown->isVisible());
        // The empty state is the last row of the list, so its item is found by the count.
        const QRect row = b.page->list()->visualItemRect(b.page->list()->item(b.page->list()->count() - 1));
        EXPECT_GE(row.height(), shown->heightForWidth(shown->width()));
        for (QWidget *part : {static_cast<QWidget *>(shown->titleLabel()), static_cast<QWidget *>(shown->bodyLabel()),
                              static_cast<QWidget *>(action())}) {
            EXPECT_TRUE(part->isVisible());
            EXPECT_GT(part->height(), 0);
            // Places each part in the coordinates of the empty state, so that a part cut off at an
            // edge is noticed even though the row itself is tall enough.
            const QRect inRow(part->mapTo(shown, QPoint(0, 0)), part->size());
            EXPECT_TRUE(shown->rect().contains(inRow)) << part->objectName().toStdString();
        }
        // Tab from the list reaches its offer.
        b.page->activateWindow();
        b.page->list()->setFocus();
        // The button sits inside a row of the list, and one Tab from the list has to reach it or
        // the keyboard could not use the offer.
        QTest::keyClick(b.page->list(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), action());
        // Hidden again: the checks that follow need no window and go by the state alone.
        b.page->hide();
    }
    EXPECT_EQ(empty()->titleLabel()->text(), QStringLiteral("Couldn't load your meetings"));
    EXPECT_EQ(empty()->bodyLabel()->text(), QStringLiteral("Check your connection and try again."));
    EXPECT_EQ(empty()->symbol(), QStringLiteral("wifi.exclamationmark"));
    EXPECT_EQ(action()->text(), QStringLiteral("Try again"));
    // Earlier steps have read the history already, so the test counts from here and asks for
    // exactly one more.
    const int before = refreshes;
    action()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, before + 1);

    b.section->setSearchText(QStringLiteral("budget"));
    b.section->reloadMeetings();
    // A search is in effect now, and the button offers to clear it instead of trying again.
    ASSERT_TRUE(action());
    EXPECT_EQ(action()->text(), QStringLiteral("Clear search"));
    action()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.section->searchText().isEmpty());

    b.section->setMeetingCollection(MeetingsCollection{MeetingsCollection::Kind::upcoming, {}}, true);
    QCoreApplication::processEvents();
    ASSERT_FALSE(back->isHidden());
    // Clicked near its corner and not in the middle, so the whole footer has to answer and not
    // just its label.
    QTest::mouseClick(back, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    // The way back resets both parts of the place, the archive flag and the collection.
    EXPECT_FALSE(b.state->meetingsPlace().archived);
    EXPECT_EQ(b.state->meetingsPlace().collection.kind, MeetingsCollection::Kind::all);
    EXPECT_TRUE(back->isHidden());
}

// With no meeting yet, the captures that did not finish stay listed above the empty state.
TEST(MeetingsPage, AnEmptyListKeepsItsUnfinishedCapturesWithinReach)
{
    // Every job asked for is described as the same recording, as this test needs just one.
    PageBed b([](MeetingsPage::Services &p) {
        p.recoveryJob = [](const QString &id) -> std::optional<MeetingsPlainList::RecoveryJob> {
            return MeetingsPlainList::RecoveryJob{id, QStringLiteral("Standup"), false, Date(800000000 - 600)};
        };
    });
    MeetingsSection::Services s;
    s.signedIn = [] { return true; };
    s.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    s.recoveryJobs = [](std::optional<QString>) { return QStringList{QStringLiteral("J1")}; };
    s.showHistory = [](auto, auto, auto) {};
    s.refreshHistory = [](std::function<void()> done) { done(); };
    // The history is answered but holds no meetings, so the list has the captures and the empty
    // state and nothing else.
    s.history = [] { return MeetingsSection::HistorySnapshot{}; };
    b.section->setServices(s);
    b.section->reloadMeetings();
    QCoreApplication::processEvents();
    // Runs the plain empty list first and then the failed load, because the captures are on this
    // computer and must stay in reach in both.
    for (const bool failed : {false, true}) {
        if (failed)
            b.section->setLoadErrorText(QStringLiteral("offline"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(b.page->list()->isVisibleTo(b.page.get())) << failed;
        // The heading and its capture come before the empty state, which takes a row further down.
        EXPECT_EQ(b.rowTexts().mid(0, 2), (QStringList{QStringLiteral("Unfinished meetings"), QStringLiteral("Standup")}))
            << b.rowTexts().join(u'|').toStdString();
        ASSERT_TRUE(b.page->listColumn()->emptyState()) << failed;
        EXPECT_EQ(b.page->listColumn()->emptyState()->titleLabel()->text(),
                  failed ? QStringLiteral("Couldn't load your meetings") : QStringLiteral("No meetings yet"));
    }
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Standup")));
    QCoreApplication::processEvents();
    EXPECT_EQ(b.section->recoveryJobID(), QStringLiteral("J1"));
    // The row has to work as well as show: choosing it opens the capture although no meeting
    // exists.
    EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::recording);
}

// The rows of the plain list stay behind a series' timeline; Select All there must not gather
// them, or a bulk Delete would act on meetings the person does not see.
TEST(MeetingsPage, SelectAllInASeriesTakesNoneOfTheHiddenPlainRows)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    MeetingsCollection series;
    series.kind = MeetingsCollection::Kind::series;
    series.id = QStringLiteral("6F1C2A4E-0000-4000-8000-00000000ABCD");
    b.section->setMeetingCollection(series, false);
    QCoreApplication::processEvents();
    // The page still knows the two plain meetings here, but what is on screen is the series, and
    // that is what "all" has to mean.
    b.page->selection()->selectAll();
    // Looks only for the two hidden ids, so the test leaves open whether a series gathers rows of
    // its own.
    for (const QString &id : b.page->selection()->state().ids)
        EXPECT_FALSE(id == QStringLiteral("meeting:M1") || id == QStringLiteral("meeting:M2")) << "gathered the hidden " << id.toStdString();
}

// Shift and Ctrl clicks on the plain list's rows gather them for the bulk commands in the
// order shown, from the open row; the open meeting stays until a plain click opens another.
TEST(MeetingsPage, ShiftAndCtrlClicksGatherPlainRowsWithoutOpeningThem)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120),
                            meeting(QStringLiteral("M3"), 800000000 - 180)});
    b.page->show();
    QCoreApplication::processEvents();
    QListWidget *list = b.page->list();
    // Clicks a row with the given modifier keys at the place where it is drawn, through the
    // viewport, so the list's own handling of the keys is part of the test.
    const auto click = [&](const char *title, Qt::KeyboardModifiers modifiers) {
        QListWidgetItem *item = b.row(QStringLiteral("Meeting ") + QString::fromLatin1(title));
        ASSERT_TRUE(item) << title;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
        // Several rounds, since work done in one round may queue more for the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    const auto ids = [&] { return b.page->selection()->state().ids; };
    click("M1", Qt::NoModifier);
    ASSERT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    EXPECT_FALSE(b.page->selection()->holdsRows());

    click("M3", Qt::ShiftModifier);
    // The range runs from the open row M1 to the clicked M3 and includes M2 between them, which
    // was not clicked itself.
    EXPECT_EQ(ids(), (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2"), QStringLiteral("meeting:M3")}));
    EXPECT_TRUE(b.page->selection()->holdsRows());
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1")) << "the open meeting stays";
    auto *summary = b.page->findChild<ListSelectionSummary *>(QStringLiteral("meetings.selection.summary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(b.page->shownDetail(), summary);
    // The marks in the list have to agree with the gathered ids, as they are two separate records
    // of the same choice.
    EXPECT_EQ(list->selectedItems().size(), 3);

    click("M2", Qt::ControlModifier);
    // Ctrl takes a gathered row out again and leaves the others alone, so a gap is allowed in the
    // middle.
    EXPECT_EQ(ids(), (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("meeting:M3")}));
    EXPECT_EQ(summary->title(), QStringLiteral("2 meetings selected"));
    EXPECT_EQ(list->selectedItems().size(), 2);

    click("M2", Qt::NoModifier);
    EXPECT_FALSE(b.page->selection()->holdsRows());
    // M2 was outside the selection at this moment; the plain click ends the selection and opens
    // it.
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M2"));
    ASSERT_EQ(list->selectedItems().size(), 1) << "the gathered rows lose their marks";
    EXPECT_EQ(list->selectedItems().front(), b.row(QStringLiteral("Meeting M2")));

    // Escape ends a selection the same way: only the open row stays marked.
    click("M3", Qt::ControlModifier);
    // The Ctrl click has started a new selection while M2 stays the open meeting.
    ASSERT_TRUE(b.page->selection()->holdsRows());
    // Clearing answers true because there was something to end, and the mark goes back to the open
    // row without opening anything new.
    EXPECT_TRUE(b.page->selection()->clear());
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), b.row(QStringLiteral("Meeting M2")));
}
