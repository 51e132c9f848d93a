// The meetings page's detail column: the header, the notes and action items, and the toolbar.

#include "Ostrel/Design/QuickAddField.h"
#include "tests/Views/Meetings/MeetingsPageTestBed.h"

#include "Ostrel/Design/ActionFeedbackHost.h"
#include "OstrelKit/Strings/Strings.h"
#include <QtWidgets/QBoxLayout>


using namespace ostrel;
using namespace ostrel::test;
using namespace ostrel::meetings_page_test;

// "Draft a follow-up email" is offered only while the service's switch is on, and opens the
// follow-up sheet for the meeting shown, with its attendees as the fallback recipients; the
// backlinks under the notes are those of the meeting shown.
TEST(MeetingsPage, TheFollowUpEmailAndTheBacklinksFollowTheShownMeeting)
{
    // Two passes, each with a bed of its own. The off pass ends at the continue below, after the
    // check that the button stays out of sight; the on pass goes on to click it and to read the
    // draft.
    for (const bool switchedOn : {false, true}) {
        // Declared before the bed because the service functions write to it by reference; locals
        // are destroyed in reverse order, so it outlives the page that may still call them. The
        // other tests that record calls keep the same order.
        std::vector<std::pair<QString, QString>> drafts;
        PageBed b([&](MeetingsPage::Services &p) {
            p.followUpEnabled = [switchedOn]() -> QCoro::Task<bool> { co_return switchedOn; };
            FollowUpEmailModel::Services followUp;
            // The arguments are taken by value so that they live in the coroutine's own frame. A
            // reference parameter could dangle once the task is resumed after its caller has gone
            // on.
            followUp.requestDraft = [&drafts](QString meetingID, QString tone) -> QCoro::Task<FollowupDraft> {
                drafts.emplace_back(meetingID, tone);
                FollowupDraft draft;
                draft.subject = QStringLiteral("Thanks");
                draft.bodyMD = QStringLiteral("Notes attached");
                co_return draft;
            };
            p.followUp = followUp;
        });
        b.page->show();
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
        b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M1")));
        QCoreApplication::processEvents();
        // The bed collects the page's requests for content in fetches and leaves the answer to the
        // test: the second half of an entry is the reply, called here with the content and a null
        // error. Until that call the page has nothing to show for the meeting.
        ASSERT_EQ(b.fetches.size(), 1u);
        MeetingContent content;
        content.id = QStringLiteral("M1");
        content.title = QStringLiteral("Budget review");
        // One attendee is an address and one a bare name. The sheet's recipients are checked
        // against this pair further down: the address is taken over and "Ben" is left out, since a
        // name alone cannot be mailed to.
        content.attendees = {QStringLiteral("ana@example.com"), QStringLiteral("Ben")};
        b.fetches.front().second(content, nullptr);
        QCoreApplication::processEvents();
        // The meeting's backlinks are asked for the meeting shown.
        ASSERT_TRUE(b.page->notesPane()->backlinks());
        EXPECT_EQ(b.page->notesPane()->backlinks()->model().targetKind(), BacklinksModel::Target::meeting);
        EXPECT_EQ(b.page->notesPane()->backlinks()->model().targetID(), QStringLiteral("M1"));
        // Last in the pane, 18 below what comes before it, as under a note.
        QWidget *card = b.page->notesPane()->backlinks();
        // The gap is measured in the layout that holds the card, so the card's neighbours are
        // found by their place in that layout and not by name.
        auto *column = qobject_cast<QBoxLayout *>(card->parentWidget()->layout());
        ASSERT_TRUE(column);
        const int at = column->indexOf(card);
        // The widget above is two places back, because the item directly before the card is
        // stepped over. An index of 0 or 1 would make at - 2 negative, so the test stops here in
        // that case.
        ASSERT_GT(at, 1);
        QWidget *above = column->itemAt(at - 2)->widget();
        ASSERT_TRUE(above && above->isVisible());
        // The card may be hidden while there are no backlinks, and a hidden widget gets no place
        // in a layout. It is shown by hand, and activate() then works out the positions at once
        // instead of at the next event.
        card->setVisible(true);
        column->activate();
        // QRect's bottom() is the last row inside the rectangle, so one is added to get the first
        // row after it. A widget at y 100 with height 40 has its bottom at 139; the free space
        // starts at 140 and the card must be at 158.
        EXPECT_EQ(card->y() - (above->geometry().bottom() + 1), 18);
        auto *button = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.follow-up"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isVisible(), switchedOn);
        if (!switchedOn)
            continue;
        QTest::mouseClick(button, Qt::LeftButton);
        QDialog *dialog = nullptr;
        // The dialog is looked up again on each poll, starting from the window and not the page,
        // as it may be made some time after the click. The last value found stays in dialog for
        // the checks below.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = b.page->window()->findChild<QDialog *>(QStringLiteral("meetings.follow-up.dialog"));
            return dialog && dialog->isVisible();
        }, 2000));
        auto *sheet = dialog->findChild<FollowUpEmailSheet *>();
        ASSERT_TRUE(sheet);
        // The house's sheet: its fixed frame and no resize handle under it.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        EXPECT_EQ(dialog->size(), QSize(620, 560));
        // The fields are read once loading is over; before that the subject and recipients may not
        // have been filled from the draft.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model()->loading; }, 2000));
        ASSERT_EQ(drafts.size(), 1u);
        // No tone was picked in the sheet, so "neutral" is what it asks for by itself on opening,
        // for the meeting that is shown.
        EXPECT_EQ(drafts.front(), (std::pair<QString, QString>{QStringLiteral("M1"), QStringLiteral("neutral")}));
        EXPECT_EQ(sheet->model()->subject, QStringLiteral("Thanks"));
        EXPECT_EQ(sheet->model()->recipients, QStringList{QStringLiteral("ana@example.com")});
        sheet->dismiss();
        // Waits until the dialog can no longer be found under the window. A dialog that was merely
        // hidden would still be found, so this also proves that the sheet does not stay behind
        // after it is dismissed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !b.page->window()->findChild<QDialog *>(QStringLiteral("meetings.follow-up.dialog")); }, 2000));
    }
}

// A search whose results leave out the open meeting keeps its header whole: the date line stays
// until the search is cleared, and it is the next meeting's own once another one opens.
TEST(MeetingsPage, TheOpenMeetingsHeaderKeepsItsDateWhileASearchHidesItsRow)
{
    PageBed b;
    b.page->show();
    // The two stamps are 86400 seconds apart, a full day, so the two meetings carry different
    // dates. The comparison of the header texts at the end of the test depends on this.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 90000)});
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M1")));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = QStringLiteral("Budget review");
    content.durationSeconds = 1800;
    b.fetches.front().second(content, nullptr);
    QCoreApplication::processEvents();
    auto *details = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.details"));
    ASSERT_TRUE(details);
    const QString shown = details->text();
    // Asserted and not just expected: if the line held the duration alone, the later comparison
    // would pass without saying anything about the date.
    ASSERT_TRUE(shown.contains(QStringLiteral(" · "))) << shown.toStdString();   // the date, then the duration

    // The search's results hold only the other meeting; M1 stays open.
    b.section->setSearchText(QStringLiteral("standup"));
    b.section->setMeetings({meeting(QStringLiteral("M2"), 800000000 - 90000)});
    QCoreApplication::processEvents();
    // Checks the premise before the result. With M1's row still in the list, the header could take
    // its date from there and the test would prove nothing.
    ASSERT_FALSE(b.row(QStringLiteral("Meeting M1")));
    ASSERT_EQ(b.page->detail().content()->id, QStringLiteral("M1"));
    EXPECT_EQ(details->text(), shown);

    // Another meeting opened under the search shows its own date, never M1's.
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M2")));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u);
    // The same content is sent for M2 with just the id changed, so title and duration are equal
    // for both meetings. If the details line differs from M1's, the difference must come from the
    // date.
    content.id = QStringLiteral("M2");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_NE(details->text(), shown);
    EXPECT_TRUE(details->text().contains(QStringLiteral(" · "))) << details->text().toStdString();
}

// While the service works on a meeting its detail shows the stages as a checklist, following
// the list's reports, and none once the meeting is complete.
TEST(MeetingsPage, AMeetingBeingProcessedShowsItsStagesAsAChecklist)
{
    PageBed b;
    // Builds a stage report from plain words. The words used in this test are "succeeded" and
    // "running"; a stage that is left out of the list stands for one the service has not reported
    // yet.
    const auto stage = [](const char *name, const char *state) {
        StageOut r;
        r.stage = StageName(QString::fromLatin1(name));
        r.state = StageState(QString::fromLatin1(state));
        return r;
    };
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    // A queued meeting with no stage reports at all: the checklist has to come from the status
    // alone.
    processing.status = MeetingStatus(QStringLiteral("queued"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.back().second(content, nullptr);

    auto *host = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.processing"));
    ASSERT_TRUE(host);
    // Reads the rows' accessible names in a fixed order of ids, so it checks that the rows exist
    // and what they say, not their order on screen. A missing row is skipped, which makes the list
    // shorter and fails the comparison.
    const auto rowNames = [&] {
        QStringList out;
        for (const char *id : {"transcribe", "enhance", "write"})
            if (auto *row = host->findChild<QWidget *>(QStringLiteral("ostrel.pipeline.") + QString::fromLatin1(id)))
                out << row->accessibleName();
        return out;
    };
    const auto *notice = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.notice"));
    // This test never shows the page, and a child of a window that is not shown reports
    // isVisible() as false whatever its own state. isHidden() tells whether the widget itself was
    // hidden, so it is used throughout here.
    EXPECT_FALSE(host->isHidden());
    // Without reports the three rows read as in progress. The ids and the words differ:
    // "transcribe" is Transcribing, "enhance" is Writing notes and "write" is Finalizing.
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("Transcribing, in progress"), QStringLiteral("Writing notes, in progress"),
                                       QStringLiteral("Finalizing, in progress")}));
    EXPECT_TRUE(notice->isHidden()) << notice->text().toStdString();
    // The label may be missing or hidden; both count as not shown, so the check does not depend on
    // when the label is made.
    const auto readyShown = [&] {
        auto *ready = host->findChild<QLabel *>(QStringLiteral("ostrel.pipeline.transcriptReady"));
        return ready && !ready->isHidden();
    };
    EXPECT_FALSE(readyShown()) << "no transcript yet";

    // The list reports the next stage running; a transcript already there is said to be ready.
    processing.status = MeetingStatus(QStringLiteral("processing"));
    // Transcribing is reported as done and the notes as running, while nothing is said of "write".
    // The expected names below follow from this: done, in progress, in progress.
    processing.stages = {stage("transcribe", "succeeded"), stage("enhance", "running")};
    b.section->setMeetings({processing});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u) << "a new status reads the meeting again";
    // The content now has a transcript but still no notes. That keeps the stages in view: with
    // notes present the page would show its updating banner instead, as the next test checks.
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
    b.fetches.back().second(content, nullptr);
    EXPECT_FALSE(host->isHidden());
    EXPECT_TRUE(readyShown());
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("Transcribing, done"), QStringLiteral("Writing notes, in progress"),
                                       QStringLiteral("Finalizing, in progress")}));
    auto *running = host->findChild<QWidget *>(QStringLiteral("ostrel.pipeline.enhance"));
    ASSERT_TRUE(running);
    // Finds the text a sighted user reads in a row: the first label that has text and is not
    // hidden. It can differ from the accessible name, which spells out the state in words where
    // the screen shows an ellipsis.
    const auto visibleText = [](QWidget *row) {
        for (QLabel *label : row->findChildren<QLabel *>())
            if (!label->text().isEmpty() && !label->isHidden())
                return label->text();
        return QString();
    };
    EXPECT_EQ(visibleText(running), QStringLiteral("Writing notes…")) << "a running stage keeps its ellipsis";
    // The row and its spinner are remembered as pointers, to be compared after the next report.
    QWidget *spinner = running->findChild<DelayedProgressView *>();
    ASSERT_TRUE(spinner && !spinner->isHidden());

    // The next stage: the rows change in place, the one still running keeps its spinner.
    processing.stages = {stage("transcribe", "succeeded"), stage("enhance", "running"), stage("write", "running")};
    b.section->setMeetings({processing});
    QCoreApplication::processEvents();
    // The status stays "processing" and just the stages change, so the page need not read the
    // meeting again. A request is answered if one came, and the checks below hold either way.
    if (b.fetches.size() > 2)
        b.fetches.back().second(content, nullptr);
    // The same address means that the row was updated and not replaced. A checklist built anew for
    // each report would give other objects here and start its spinner over.
    ASSERT_EQ(host->findChild<QWidget *>(QStringLiteral("ostrel.pipeline.enhance")), running);
    ASSERT_EQ(running->findChild<DelayedProgressView *>(), spinner);
    EXPECT_FALSE(spinner->isHidden());

    // Up to here two or three requests may have been made, depending on the step above, so the
    // next one is counted from the present number and not from a fixed one.
    const int before = int(b.fetches.size());
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    ASSERT_EQ(int(b.fetches.size()), before + 1);
    b.fetches.back().second(content, nullptr);
    EXPECT_TRUE(host->isHidden());
}

// Notes written before and being written again stay under an "Updating…" banner instead of the
// stages; the banner goes when processing ends.
TEST(MeetingsPage, AMeetingWithNotesBeingProcessedAgainShowsUpdating)
{
    PageBed b;
    MeetingOut again = meeting(QStringLiteral("M1"), 800000000 - 600);
    again.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({again});
    // Shown this time, so the banner can be checked with isVisible(), which also requires its
    // parents to be on screen.
    b.page->show();
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    // The notes are what makes the difference from the previous test: with the same "processing"
    // status, a meeting that has notes gets the banner and keeps its text, and one without gets
    // the checklist.
    content.notes = QStringLiteral("## Decisions\n- Ship on Friday");
    b.fetches.back().second(content, nullptr);
    auto *banner = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.updating"));
    auto *stages = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.processing"));
    ASSERT_TRUE(banner && stages);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(stages->isHidden());
    // No rich editor is supplied to this bed, so the summary is the plain text field, which shows
    // the markdown as it was written, heading marks included.
    EXPECT_EQ(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.summary"))->toPlainText(), content.notes);

    // The content sent afterwards is the same as before; what changes is the listed status. The
    // banner must therefore follow the list and not a change in the notes.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    b.fetches.back().second(content, nullptr);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(stages->isHidden());
}

// Runs a retitle from end to end. Selecting text in the title opens a panel, its button asks the
// writing service for a title, and the answer goes to changeMeeting before the header and the list
// are checked. The second half covers the states in which the title offers nothing.
TEST(MeetingsPage, RetitleAsksTheWritingServiceAndSendsTheTitleOnlyWhereItIsAllowed)
{
    std::vector<QString> inputs;
    std::vector<std::pair<QString, OpFields>> sent;
    PageBed b([&](MeetingsPage::Services &p) {
        AIActionsModel::Services writing;
        // Records the action and the text it was given as one string, "action|text", and answers
        // at once with a fixed title. The optional third argument plays no part here.
        writing.transform = [&inputs](QString action, QString text, std::optional<QString>) -> QCoro::Task<QString> {
            inputs.push_back(action + QLatin1Char('|') + text);
            co_return QStringLiteral("Q3 budget review");
        };
        p.titleWriting = writing;
        // Returning normally means that the service took the change. The next test throws from the
        // same place to play a refusal.
        p.changeMeeting = [&sent](QString id, OpFields fields) -> QCoro::Task<> {
            sent.emplace_back(id, fields);
            co_return;
        };
    });
    MeetingOut listed = meeting(QStringLiteral("M1"), 800000000 - 3600);
    b.section->setMeetings({listed});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = listed.title;
    // The notes are needed: the page offers a new title just where there is something to make it
    // from, and they are part of the text that is sent to the writing service.
    content.notes = QStringLiteral("Budget numbers for the quarter");
    b.fetches.front().second(content, nullptr);
    MeetingDocumentHeader *header = b.page->header();

    // The service has not said it takes titles: the title is plain text.
    EXPECT_TRUE(header->retitleTitle()->isHidden());
    // beginRetitleCheck() runs first, as the argument, and its result is handed to
    // finishRetitleCheck() together with the answer "yes". The title becomes editable without an
    // event loop turn in between.
    b.section->finishRetitleCheck(b.section->beginRetitleCheck(), true);
    ASSERT_FALSE(header->retitleTitle()->isHidden());

    b.page->show();
    // Keyboard focus goes to a widget of the active window, so the window is activated and given a
    // moment before the title takes focus. Without this the selection might not count as the
    // user's and the panel could stay closed.
    QApplication::setActiveWindow(b.page.get());
    QTest::qWait(30);
    header->retitleTitle()->setFocus();
    // Selects the first seven characters, "Meeting" of "Meeting M1". The selection just brings up
    // the panel; the new title replaces the whole of the old one.
    header->retitleTitle()->setSelection(0, 7);
    QCoreApplication::processEvents();
    ASSERT_TRUE(header->retitle()->panelVisible());
    auto *button = header->retitle()->panel()->findChild<DetailActionButton *>();
    ASSERT_TRUE(button);
    // The click starts a chain of two tasks, the writing and then the change. The short wait runs
    // the event loop so that both are finished before the results are read.
    button->click();
    QTest::qWait(10);

    ASSERT_EQ(inputs.size(), 1u);
    // The service gets the title as a markdown heading, a blank line and then the notes, so that
    // it sees the present title as well as the text to name.
    EXPECT_EQ(inputs[0], QStringLiteral("title|# Meeting M1\n\nBudget numbers for the quarter"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, QStringLiteral("M1"));
    EXPECT_EQ(sent[0].second["action"], "title");
    EXPECT_EQ(sent[0].second["title"], "Q3 budget review");
    // The title the change was made from goes along with the new one. With it the service can tell
    // that the title has become something else in the meantime and refuse, instead of overwriting
    // it.
    EXPECT_EQ(sent[0].second["expected_title"], "Meeting M1");
    // Both the header and the listed row show the new title.
    EXPECT_EQ(header->content().title, QStringLiteral("Q3 budget review"));
    EXPECT_EQ(b.section->meetings()[0].title, QStringLiteral("Q3 budget review"));
    // A retitle that stayed pending after its answer would still count as under way, so its end is
    // checked apart from the visible title.
    EXPECT_FALSE(b.page->retitle().pending());

    // A meeting still being processed, or one without notes to title from, offers nothing.
    listed.title = QStringLiteral("Q3 budget review");
    listed.status = MeetingStatus(QStringLiteral("processing"));
    // setMeetings() replaces the whole list, so the local copy had to be given the new title
    // first. With the old one the list would seem to report a rename back, and the check would no
    // longer be about the status alone.
    b.section->setMeetings({listed});
    EXPECT_TRUE(header->retitleTitle()->isHidden());
    listed.status = MeetingStatus(QStringLiteral("complete"));
    b.section->setMeetings({listed});
    EXPECT_FALSE(header->retitleTitle()->isHidden());
    // A new ask of the service forgets the answer until it comes.
    b.section->beginRetitleCheck();
    // The check was begun and not finished, so the answer is unknown again. Unknown counts as no:
    // the title goes back to plain text until the service has answered.
    EXPECT_TRUE(header->retitleTitle()->isHidden());
}

// The service refusing the title change (another device renamed it) is said as a failure; no
// "applied" card with an Undo, and the title stays.
TEST(MeetingsPage, ARetitleTheServiceRefusesIsSaidAsAFailureWithoutAnUndo)
{
    int sent = 0;
    PageBed b([&](MeetingsPage::Services &p) {
        AIActionsModel::Services writing;
        writing.transform = [](QString, QString, std::optional<QString>) -> QCoro::Task<QString> { co_return QStringLiteral("Q3 budget review"); };
        p.titleWriting = writing;
        p.changeMeeting = [&sent](QString, OpFields) -> QCoro::Task<> {
            ++sent;
            // The co_return below is not reached, but it is what makes this lambda a coroutine.
            // With it, the exception is kept in the task and comes out where the task is awaited;
            // without it, it would be thrown straight out of the call.
            throw std::runtime_error("The title was changed elsewhere");
            co_return;
        };
    });
    // The window's corner of cards, for the account signed in.
    ActionFeedbackStore feedback;
    // The store takes its owner from a function, so the test supplies a fixed account name in
    // place of a real sign-in.
    feedback.owner = [] { return std::optional<QString>(QStringLiteral("account")); };
    new ActionFeedbackHost(b.page.get(), feedback);
    MeetingOut listed = meeting(QStringLiteral("M1"), 800000000 - 3600);
    b.section->setMeetings({listed});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = listed.title;
    content.notes = QStringLiteral("Budget numbers for the quarter");
    b.fetches.front().second(content, nullptr);
    // The same steps as in the successful retitle follow, up to the click, so that the sole
    // difference between the two tests is how the service answers the change.
    b.section->finishRetitleCheck(b.section->beginRetitleCheck(), true);
    MeetingDocumentHeader *header = b.page->header();

    b.page->show();
    QApplication::setActiveWindow(b.page.get());
    QTest::qWait(30);
    header->retitleTitle()->setFocus();
    header->retitleTitle()->setSelection(0, 7);
    QCoreApplication::processEvents();
    ASSERT_TRUE(header->retitle()->panelVisible());
    auto *button = header->retitle()->panel()->findChild<DetailActionButton *>();
    ASSERT_TRUE(button);
    button->click();
    QTest::qWait(10);

    ASSERT_EQ(sent, 1);
    EXPECT_EQ(header->content().title, QStringLiteral("Meeting M1"));
    // A refusal must end the change as well. If it stayed pending, the title could not be told
    // from one whose change is still on its way.
    EXPECT_FALSE(b.page->retitle().pending());
    // Guards the back() below, which is undefined on an empty list. The last entry is the one the
    // refusal has just added.
    ASSERT_FALSE(feedback.entries().empty());
    const ActionFeedbackStore::Entry &card = feedback.entries().back();
    EXPECT_EQ(card.content.tone, ActionTone::destructive) << card.content.headline.toStdString();
    // A card with Undo would claim that there is something to take back. The label is compared
    // with the program's own string, so the check follows the wording if that changes.
    EXPECT_NE(card.content.primaryLabel, Strings::App::undo()) << "no Undo of a title that did not change";
}

// The title's writing host runs the retitle offered on the title itself: laid out at no size, it
// is no Tab stop showing nothing and is not read, while the toolbar's writing tools still are.
TEST(MeetingsPage, TheTitlesWritingHostIsNeitherATabStopNorRead)
{
    // Services without a single function set are enough here: the test looks at where the writing
    // tools are placed and whether they can be reached, and runs no action.
    PageBed b([](MeetingsPage::Services &p) { p.titleWriting = AIActionsModel::Services{}; });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = QStringLiteral("Meeting M1");
    content.notes = QStringLiteral("Budget numbers for the quarter");
    b.fetches.front().second(content, nullptr);
    b.page->show();
    b.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.page.get()));
    AIActionsButton *host = b.page->titleHost();
    AIActionsButton *toolbarTools = b.page->writingMenu();
    // The toolbar's tools must be on screen for the comparison to mean something; the walk below
    // passes over hidden widgets, and then not finding them would say nothing about the title's
    // host.
    ASSERT_TRUE(host && toolbarTools && toolbarTools->isVisible());

    // The stops Tab goes through once round the page, read off its chain (the stand-in summary
    // is a plain text edit that keeps Tab as typing).
    QStringList stops;
    bool reachedToolbarTools = false;
    // The focus chain is a ring through the window's widgets, so starting after the list and
    // stopping on return to it goes round once. The null check ends the walk should the chain be
    // broken.
    for (QWidget *w = b.page->list()->nextInFocusChain(); w && w != b.page->list(); w = w->nextInFocusChain()) {
        // The chain also holds widgets that Tab passes over. A stop needs the Tab bit in its focus
        // policy and must be visible and enabled, which are the conditions that count when the key
        // is pressed.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        stops << w->objectName();
        EXPECT_FALSE(host->isAncestorOf(w)) << "Tab stops in the title's host: " << stops.join(QLatin1Char(' ')).toStdString();
        reachedToolbarTools = reachedToolbarTools || toolbarTools->isAncestorOf(w);
    }
    EXPECT_TRUE(reachedToolbarTools) << stops.join(QLatin1Char(' ')).toStdString();
    // Tab order and screen readers are separate matters: a widget that takes no focus can still be
    // read aloud. So the state that is reported to assistive tools is checked too.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(host);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->state().invisible) << "a screen reader skips what is not there";
}

// The meeting's reading column scrolls, but Tab never stops on the scrolling area itself, also
// without the program's style (which makes every scroll area take no focus).
TEST(MeetingsPage, TheReadingColumnsScrollAreaIsNoTabStop)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Budget numbers for the quarter");
    b.fetches.front().second(content, nullptr);
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    // More than one scroll area has this name, the meeting's own and that of the capture document,
    // so findChildren is used where findChild would return just one of them.
    const QList<QScrollArea *> areas = b.page->findChildren<QScrollArea *>(QStringLiteral("meetings.review.scroll"));
    ASSERT_FALSE(areas.isEmpty());
    QStringList stops;
    // Walks the same ring as the test before it, but collects names, so that a failure prints the
    // whole Tab order and shows where the area turned up.
    for (QWidget *w = b.page->list()->nextInFocusChain(); w && w != b.page->list(); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            stops << w->objectName();
    EXPECT_FALSE(stops.contains(QStringLiteral("meetings.review.scroll"))) << stops.join(QLatin1Char(' ')).toStdString();
    // An area that is hidden at the moment does not appear among the stops above. Looking at the
    // focus policy itself covers it as well, before it is ever shown.
    for (QScrollArea *area : areas)
        EXPECT_FALSE(area->focusPolicy() & Qt::TabFocus) << "the capture document's too";
}

namespace {

// Stands in for the rich editor: keeps what it was last given.
class RecordingNotesEditor : public MeetingNotesEditor {
public:
    using MeetingNotesEditor::MeetingNotesEditor;
    // Keeps the last inputs whole, with their callbacks. The tests then call onCommit and read the
    // command fields themselves, playing the part of a user who types in the editor.
    void setInputs(const Inputs &in) override { inputs = in; }
    // Counts the request and hands back no text, so a save seen by a test comes from its own call
    // of onCommit and not from a flush.
    void flush() override { ++flushes; }
    void takeDropsOn(QWidget *host) override { dropHosts << host; }
    Inputs inputs;
    int flushes = 0;
    QList<QWidget *> dropHosts;
};

} // namespace

// Follows the two rich editors through a change of meeting. They are made when the first meeting
// shows and are kept for the next one, so a late commit can belong to a meeting that is no longer
// shown; the id in the commit decides where the text goes.
TEST(MeetingsPage, TheRichEditorsAreMadeOnceAMeetingShowsAndSaveByTheirDocument)
{
    int made = 0;
    std::vector<std::tuple<server::SaveKind, QString, QString>> saved;
    PageBed b([&](MeetingsPage::Services &p) {
        // Called when the page wants an editor, and counts the calls. The editor is made with the
        // parent it is given, so it belongs to the page through Qt's ownership and the test must
        // not delete it.
        p.notesEditor = [&made](QWidget *parent) -> MeetingNotesEditor * {
            ++made;
            return new RecordingNotesEditor(parent);
        };
        // Returning true tells the page that the save was taken. The kind is recorded with the
        // text, as the summary and the personal notes of one meeting share an id and differ just
        // in that.
        p.detail.saveDocument = [&saved](server::SaveKind kind, const QString &id, const QString &text) {
            saved.emplace_back(kind, id, text);
            return true;
        };
        // Not called in this test. It has to be present, together with a transcript, for the
        // summary's editor to be offered its explanation callback, which is checked below.
        p.askContext = [](QString, QString) -> QCoro::Task<MeetingChatResult> { co_return MeetingChatResult{}; };
    });
    // Selects a meeting and answers its request. A failed ASSERT inside a lambda leaves just the
    // lambda, so after such a failure the test itself would go on with its next step.
    const auto open = [&](const QString &id, const QString &notes, const QString &mine) {
        b.state->setMeetingSelection(id);
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = id;
        content.title = QStringLiteral("Meeting ") + id;
        content.notes = notes;
        content.personalNotes = mine;
        content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
        auto reply = std::move(b.fetches.back().second);
        // The reply is moved out and the vector cleared before the call. The reply runs page code
        // that may ask for more content, and a push into the vector could then move the very
        // function that is being run.
        b.fetches.clear();
        reply(content, nullptr);
    };
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    EXPECT_EQ(made, 0) << "no editor before a meeting shows";
    open(QStringLiteral("M1"), QStringLiteral("Summary one"), QStringLiteral("mine one"));
    ASSERT_EQ(made, 2);
    // The cast holds because the factory above makes no other kind of editor. It is needed to
    // reach the recorded inputs, which the base class does not offer.
    auto *summary = static_cast<RecordingNotesEditor *>(b.page->notesPane()->summaryEditor());
    auto *mine = static_cast<RecordingNotesEditor *>(b.page->notesPane()->personalNotesEditor());
    EXPECT_EQ(summary->inputs.markdown, QStringLiteral("Summary one"));
    EXPECT_EQ(summary->inputs.documentID, QStringLiteral("M1"));
    EXPECT_EQ(summary->inputs.saveKind, server::SaveKind::meetingNotes);
    // The callback is given to the summary's editor and not to the one for the personal notes, as
    // the check a few lines below shows.
    EXPECT_TRUE(summary->inputs.onMeetingContext) << "a meeting with a transcript explains passages";
    EXPECT_EQ(mine->inputs.markdown, QStringLiteral("mine one"));
    EXPECT_EQ(mine->inputs.saveKind, server::SaveKind::meetingPersonalNotes);
    EXPECT_FALSE(mine->inputs.onMeetingContext);
    // The plain field still exists beside the rich editor but is out of view. If both were shown,
    // the same notes could be edited in two places.
    EXPECT_TRUE(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.summary"))->isHidden());
    // Drops on the detail column go to the summary alone.
    EXPECT_EQ(summary->dropHosts, QList<QWidget *>{b.page->findChild<QWidget *>(QStringLiteral("meetings.detail"))});
    EXPECT_TRUE(mine->dropHosts.isEmpty());

    // Insert asks the summary's editor for the block, each choice under a new id.
    ASSERT_FALSE(b.page->insertMenu()->isHidden());
    // Runs a menu entry by its id, as a click would. An id that is not in the menu runs nothing,
    // and the checks after the call would then fail.
    const auto choose = [&](const QString &id) {
        for (const Command &c : b.page->insertMenu()->commands())
            if (c.id == id)
                c.action();
    };
    choose(QStringLiteral("table"));
    // The command reaches the editor as part of its inputs, as a name with an id. The id lets the
    // editor tell a second choice of the same block from inputs that are merely set again.
    ASSERT_TRUE(summary->inputs.commandID);
    EXPECT_EQ(summary->inputs.commandName, QStringLiteral("table"));
    EXPECT_FALSE(mine->inputs.commandID);
    // Copied out before the second choice, because that choice replaces the recorded inputs as a
    // whole.
    const QUuid first = *summary->inputs.commandID;
    choose(QStringLiteral("table"));
    EXPECT_NE(*summary->inputs.commandID, first);

    // An edit of the shown meeting goes to it.
    summary->inputs.onCommit(QStringLiteral("M1"), QStringLiteral("Summary one, edited"));
    // One commit, one save, under the kind and id of the editor's document. The page's own copy of
    // the content takes the edited text too, as checked two lines further down.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], std::make_tuple(server::SaveKind::meetingNotes, QStringLiteral("M1"), QStringLiteral("Summary one, edited")));
    EXPECT_EQ(b.page->detail().content()->notes, QStringLiteral("Summary one, edited"));
    // The listed meeting's attachment mark follows its summary.
    summary->inputs.onCommit(QStringLiteral("M1"), QStringLiteral("Summary one, edited\n\n![plan](https://ostrel.example/a.png)"));
    // The row is looked up again for each check, since a change to the list may replace its items;
    // a pointer kept from before could be stale.
    ASSERT_NE(b.row(QStringLiteral("Meeting M1")), nullptr);
    EXPECT_TRUE(b.row(QStringLiteral("Meeting M1"))->data(ListCardDelegate::attachmentRole).toBool());
    summary->inputs.onCommit(QStringLiteral("M1"), QStringLiteral("Summary one, edited"));
    EXPECT_FALSE(b.row(QStringLiteral("Meeting M1"))->data(ListCardDelegate::attachmentRole).toBool());
    // The two commits for the attachment mark were saved as well. They are dropped so that the
    // first edit stays at index 0 and the late commit below can be expected at index 1.
    saved.erase(saved.begin() + 1, saved.end());

    // After a switch the editor hands back the meeting it showed before: that one keeps the text,
    // the one shown now is untouched, and no stale plain field is saved over either.
    const auto onCommitOfM1 = mine->inputs.onCommit;
    // Before this step the callback that M1's editor had been given was put aside, because opening
    // M2 overwrites the recorded inputs.
    open(QStringLiteral("M2"), QStringLiteral("Summary two"), QStringLiteral("mine two"));
    EXPECT_EQ(made, 2) << "the editors stay and take the next meeting";
    EXPECT_EQ(mine->inputs.documentID, QStringLiteral("M2"));
    // Plays an editor that delivers its text after the switch. The old callback is called with
    // M1's id while M2 is on screen, and M2's personal notes must come out unchanged.
    onCommitOfM1(QStringLiteral("M1"), QStringLiteral("mine one, late"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], std::make_tuple(server::SaveKind::meetingPersonalNotes, QStringLiteral("M1"), QStringLiteral("mine one, late")));
    EXPECT_EQ(b.page->detail().content()->personalNotes, QStringLiteral("mine two"));
    EXPECT_GE(summary->flushes, 1) << "leaving a meeting asks the editors for their text";
    EXPECT_EQ(saved.size(), 2u);
}

// Long notes make the meeting's document scroll, with the action items below them; behind the
// transcript they take no room, so the transcript fits the window.
TEST(MeetingsPage, LongNotesScrollTheDocumentAndTakeNoRoomBehindTheTranscript)
{
    PageBed b([](MeetingsPage::Services &p) {
        p.notesEditor = [](QWidget *parent) -> MeetingNotesEditor * {
            auto *editor = new RecordingNotesEditor(parent);
            // Stands in for a long summary: the editor insists on 1600 of height, well over the
            // 700 of the page, so the document is bound to scroll whatever fonts are in use.
            editor->setMinimumHeight(1600);
            return editor;
        };
    });
    b.page->resize(1100, 700);
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = QStringLiteral("Review");
    content.notes = QStringLiteral("A long summary");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
    b.fetches.back().second(content, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    QWidget *summary = b.page->notesPane()->summaryEditor();
    ASSERT_TRUE(summary && summary->isVisible());
    // The meeting's own review, not the capture document's.
    QScrollArea *scroll = nullptr;
    // Picks the one area of that name that contains the summary. The others are passed over, as
    // their scroll range would say nothing about this meeting.
    for (QScrollArea *area : b.page->findChildren<QScrollArea *>(QStringLiteral("meetings.review.scroll")))
        if (area->isAncestorOf(summary))
            scroll = area;
    ASSERT_TRUE(scroll);
    // The layout settles over several events, so the viewport is waited for and not read at once.
    // A height near zero would make the comparisons below meaningless.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->viewport()->height() > 300; }, 2000)) << scroll->viewport()->height();
    QTest::qWait(50);
    EXPECT_GE(summary->height(), 1600);
    // The range of the bar is the document's height less what fits in view. With a viewport of
    // 500, say, notes of 1600 alone need a maximum of at least 1100; the title and action items
    // can just add to that.
    EXPECT_GE(scroll->verticalScrollBar()->maximum(), 1600 - scroll->viewport()->height()) << "the document scrolls";
    auto *entry = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.entry"));
    ASSERT_TRUE(entry);
    // Both points are taken in screen coordinates, because the two widgets have different parents
    // and their own y values cannot be compared.
    EXPECT_GT(entry->mapToGlobal(QPoint()).y(), summary->mapToGlobal(QPoint()).y() + 1600) << "the action items follow the notes";
    const QList<QLabel *> labels = b.page->findChildren<QLabel *>();
    EXPECT_FALSE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->isVisible() && l->text() == QStringLiteral("Summary"); }))
        << "no heading over the summary";
    auto *mine = b.page->findChild<QLabel *>(QStringLiteral("meeting.source.personal_note"));
    ASSERT_TRUE(mine && mine->isVisible());
    EXPECT_EQ(mine->text(), QStringLiteral("My notes"));
    EXPECT_EQ(mine->font().pointSizeF(), Typography::font(16).pointSizeF());
    EXPECT_EQ(mine->font().weight(), QFont::DemiBold);
    EXPECT_EQ(mine->contentsMargins().top(), 28) << "apart from the summary above";

    // From here on the notes are behind the transcript. Their editor still asks for 1600, so a
    // pane that counted its hidden pages would stay that tall.
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QTest::qWait(50);
    auto *turns = b.page->findChild<QWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->isVisible());
    // One pixel of tolerance for rounding. The document must be no taller than the view, which
    // means that no empty space is left to scroll through under the transcript.
    EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height() + 1) << "the notes behind stretch nothing";
    EXPECT_LE(turns->mapToGlobal(QPoint(0, turns->height())).y(), scroll->viewport()->mapToGlobal(QPoint(0, scroll->viewport()->height())).y() + 1)
        << "the transcript ends within the window";
}

// Drags a row by its grip and follows the new order to three places: the request to the service,
// the page's model and the rows on screen.
TEST(MeetingsPage, AnActionItemMovedInTheListSendsTheNewOrder)
{
    std::vector<QStringList> orders;
    PageBed b([&](MeetingsPage::Services &p) {
        // Supplies three items, T1 to T3, from the cache, so the card has rows as soon as the
        // meeting shows, without a request for tasks.
        p.detail.cachedTasks = [](const QString &) {
            std::vector<TaskOut> tasks(3);
            for (int i = 0; i < 3; ++i) {
                tasks[i].id = QStringLiteral("T%1").arg(i + 1);
                tasks[i].title = tasks[i].id;
            }
            return tasks;
        };
        // The reply is dropped without being called. The new order checked below is therefore the
        // page's own, put in place before the service has answered.
        p.detail.reorderTasks = [&orders](const QStringList &ids, MeetingDetailModel::Reply) { orders.push_back(ids); };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary");
    b.fetches.front().second(content, nullptr);
    b.page->show();
    auto *card = b.page->findChild<MeetingTasksCard *>();
    ASSERT_TRUE(card && QTest::qWaitForWindowExposed(b.page.get()));
    ASSERT_EQ(card->shownRows(false), (QStringList{"T1", "T2", "T3"}));
    // The last row dragged by its grip above the first.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("T3"), QStringLiteral("T1")));
    // Lets the work that follows the drop run, so that the order has been sent and the rows
    // rebuilt before they are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0], (QStringList{QStringLiteral("T3"), QStringLiteral("T1"), QStringLiteral("T2")}));
    EXPECT_EQ(b.page->detail().meetingTasks().front().id, QStringLiteral("T3"));
    EXPECT_EQ(card->shownRows(false), (QStringList{"T3", "T1", "T2"}));
    // A drag that was not ended would leave its id behind and the card would still take the row
    // for one being moved.
    EXPECT_FALSE(card->coordinator().draggingID());
}

// The finished items are kept in a folded part of their own. The test covers which rows go there,
// what the toggle says, which rows can be dragged, how a drop is merged into the full order, and
// the folding when another meeting is shown.
TEST(MeetingsPage, CompletedActionItemsFoldOpenOnDemandAndCloseForTheNextMeeting)
{
    // Makes an item whose title is its id, so that the rows can be read back as ids. A null parent
    // makes it a root.
    const auto task = [](const char *id, bool done, const char *parent = nullptr) {
        TaskOut t;
        t.id = QString::fromLatin1(id);
        t.title = t.id;
        t.done = done;
        if (parent)
            t.parentID = QString::fromLatin1(parent);
        return t;
    };
    // A finished parent with an open child, an open parent with a finished child, and an item
    // whose parent is not among the meeting's.
    const std::vector<TaskOut> tasks{task("P", true), task("C", false, "P"), task("O", false), task("D", true, "O"),
                                     task("X", false, "elsewhere")};
    std::vector<QStringList> orders;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [&tasks](const QString &) { return tasks; };
        p.detail.reorderTasks = [&orders](const QStringList &ids, MeetingDetailModel::Reply) { orders.push_back(ids); };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    // Selects a meeting and answers its request with notes. The events are run once more after the
    // answer, so that the rows are in place when it returns.
    const auto show = [&](const char *id) {
        b.state->setMeetingSelection(QString::fromLatin1(id));
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = QString::fromLatin1(id);
        content.notes = QStringLiteral("Summary");
        auto reply = std::move(b.fetches.back().second);
        b.fetches.clear();
        reply(content, nullptr);
        QCoreApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(show("M1"));
    b.page->show();
    auto *card = b.page->findChild<MeetingTasksCard *>();
    auto *completed = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.completedTasks"));
    auto *toggle = b.page->findChild<QToolButton *>(QStringLiteral("meetings.detail.completedToggle"));
    ASSERT_TRUE(card && completed && toggle && QTest::qWaitForWindowExposed(b.page.get()));
    // The rows go by their root: C is open but is shown with its finished parent P, so it is
    // missing here. X counts as a root because the parent it names is not among this meeting's
    // items.
    EXPECT_EQ(card->shownRows(false), (QStringList{"O", "X"}));
    EXPECT_FALSE(toggle->isHidden());
    // Counts the finished items, P and D. C appears in the same part once it is opened, but as it
    // is still open it is not in the number.
    EXPECT_EQ(toggle->text(), QStringLiteral("Completed 2"));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(toggle)->state().expanded);
    EXPECT_TRUE(completed->isHidden());
    EXPECT_TRUE(card->shownRows(true).isEmpty());

    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(toggle)->state().expanded);
    EXPECT_FALSE(completed->isHidden());
    // D is finished while its parent O is open, so it has a row of its own here. The rows keep the
    // order of the items as they were supplied.
    EXPECT_EQ(card->shownRows(true), (QStringList{"P", "C", "D"})) << "the open child stays under its finished parent";
    EXPECT_TRUE(card->showsCompleted());
    // Only roots are dragged: the finished roots can be, the open child under one cannot.
    EXPECT_TRUE(card->handle(QStringLiteral("P"))->handleVisible());
    EXPECT_FALSE(card->handle(QStringLiteral("C"))->handleVisible());

    // A drop among the open rows sends every item, only the moved rows' places rearranged.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("X"), QStringLiteral("O")));
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 1u);
    // The stored order was P, C, O, D, X. Just O and X were in the list that was rearranged, so
    // they swap the third and fifth places and P, C and D stay where they were. Sending the
    // visible rows alone would lose the place of the others.
    EXPECT_EQ(orders[0], (QStringList{"P", "C", "X", "D", "O"}));

    // A press on the child's grip moves nothing.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("C"), QStringLiteral("P")));
    QCoreApplication::processEvents();
    EXPECT_EQ(orders.size(), 1u);

    // The card was left open for M1. Showing M2 must fold it, although both meetings get the same
    // items from the cache.
    ASSERT_NO_FATAL_FAILURE(show("M2"));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(toggle)->state().expanded) << "another meeting starts folded";
    EXPECT_TRUE(completed->isHidden());
    // Opening and closing again must lead back to the folded state, in the widget as well as in
    // what the card reports of itself.
    toggle->click();
    toggle->click();
    EXPECT_TRUE(completed->isHidden());
    EXPECT_FALSE(card->showsCompleted());
}

TEST(MeetingsPage, WithoutFinishedActionItemsThereIsNoCompletedToggle)
{
    PageBed b([](MeetingsPage::Services &p) {
        // A single open item: there is a list to show, but nothing that a completed part could
        // hold.
        p.detail.cachedTasks = [](const QString &) {
            TaskOut t;
            t.id = t.title = QStringLiteral("T1");
            return std::vector<TaskOut>{t};
        };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.back().second(content, nullptr);
    auto *toggle = b.page->findChild<QToolButton *>(QStringLiteral("meetings.detail.completedToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isHidden());
}

// Follows the entry row through blank text, a double submit, a failure, a retry and a success. The
// row is locked while an add is under way; a failure gives everything back for another try, and a
// success clears the text, the date and the priority.
TEST(MeetingsPage, TheEntryRowSendsOneAddAtATimeWithItsDateAndPriorityAndKeepsThemWhenItFails)
{
    // One request as the service saw it, with its reply kept so that the test decides when and how
    // it is answered.
    struct Add {
        QString title;
        std::optional<Date> due;
        std::int64_t priority;
        MeetingDetailModel::Reply reply;
    };
    std::vector<Add> adds;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [](const QString &) { return std::vector<TaskOut>{}; };
        p.detail.addTask = [&adds](const QString &, const QString &title, std::optional<Date> due, std::int64_t priority,
                                   std::optional<QString>, std::optional<std::int64_t>, MeetingDetailModel::Reply reply) {
            // The reply is moved into the record and not called, so the add stays under way until
            // the test answers it.
            adds.push_back({title, due, priority, std::move(reply)});
        };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.back().second(content, nullptr);
    auto *capture = b.page->findChild<TaskInlineCapture *>(QStringLiteral("meetings.detail.entry"));
    auto *entry = b.page->findChild<QuickAddField *>(QStringLiteral("meetings.detail.newTask"));
    auto *error = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.addError"));
    ASSERT_TRUE(capture && entry && error);
    ASSERT_EQ(entry, capture->field()) << "the task pages' quick-add field";

    // Spaces alone come to nothing once they are trimmed, so pressing Return sends no request.
    entry->setText(QStringLiteral("   "));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_TRUE(adds.empty()) << "blanks add nothing";

    // The pickers' choices go with the title; the title is not parsed for dates.
    const Date friday = Date::fromUnixSeconds(800000000 + 3 * 86400);
    // The signals are sent by hand in place of opening the pickers. The row must take the values
    // over into its buttons, which are checked next, and into the request.
    Q_EMIT capture->dueSet(friday);
    Q_EMIT capture->prioritySet(3);
    EXPECT_EQ(capture->priorityButton()->text(), QStringLiteral("High"));
    EXPECT_NE(capture->dueButton()->text(), QStringLiteral("Due date"));
    entry->setText(QStringLiteral("  Book room tomorrow\t "));
    QTest::keyClick(entry, Qt::Key_Return);
    // Pressed a second time while the first add is unanswered. Just one request may come of it;
    // otherwise a double press would make two tasks.
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(adds.size(), 1u) << "the second submit waits for the first";
    // The ends are trimmed, of the tab too, but the word "tomorrow" stays in the title. The due
    // date sent is the picked one and not a date read from the text.
    EXPECT_EQ(adds[0].title, QStringLiteral("Book room tomorrow"));
    EXPECT_EQ(adds[0].due, friday);
    EXPECT_EQ(adds[0].priority, 3);
    EXPECT_FALSE(entry->isEnabled());

    // Moved out of the record before it is called. The call runs page code, and a new add during
    // it would grow the vector and could move the function that is running.
    auto failed = std::move(adds[0].reply);
    failed(std::make_exception_ptr(std::runtime_error("offline")));
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Couldn't add the task. Try again."));
    // The text comes back as it was typed, spaces and tab included: the trimming is done for the
    // request and does not touch the field.
    EXPECT_EQ(entry->text(), QStringLiteral("  Book room tomorrow\t ")) << "kept for another try";
    EXPECT_FALSE(b.page->detail().actionError()) << "the message is the entry row's alone";

    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[1].due, friday) << "the date and priority are kept too";
    EXPECT_EQ(adds[1].priority, 3);
    EXPECT_TRUE(error->isHidden()) << "a new submit clears the message";
    auto took = std::move(adds[1].reply);
    // An empty argument is a null exception pointer and stands for success. The earlier failure
    // passed a real exception through the same reply.
    took({});
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(error->isHidden());

    entry->setText(QStringLiteral("Next"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(adds.size(), 3u);
    // The date and priority belong to the add that was taken. The next one starts with no date and
    // priority 0, so an old choice cannot slip into a new task.
    EXPECT_FALSE(adds[2].due) << "a taken add starts the next one afresh";
    EXPECT_EQ(adds[2].priority, 0);
}

// Items are shown under topic headings and dragged within their own group, while the order that is
// sent covers the items of all the groups. The test has one group of two, since a group of one has
// nothing to rearrange.
TEST(MeetingsPage, ActionItemsAreGroupedByTopicInTheSummarysHeadingOrder)
{
    // The id is the title as well; a null topic leaves the item without one.
    const auto task = [](const char *id, const char *topic) {
        TaskOut t;
        t.id = t.title = QString::fromLatin1(id);
        if (topic)
            t.meetingTopic = QString::fromLatin1(topic);
        return t;
    };
    // The two Budget items are deliberately not next to each other, so grouping has to gather
    // them, and a drop has to put them back into places one and five.
    const std::vector<TaskOut> tasks{task("b1", "Budget"), task("n1", nullptr), task("h1", "Hiring"), task("x1", "Extra"),
                                     task("b2", "Budget")};
    std::vector<QStringList> orders;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [&tasks](const QString &) { return tasks; };
        p.detail.reorderTasks = [&orders](const QStringList &ids, MeetingDetailModel::Reply) { orders.push_back(ids); };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    // The order of the headings differs from that of the items, and "Hiring" occurs twice. The
    // groups must follow the headings, with a repeated one making no second group.
    content.notes = QStringLiteral("## Hiring\nwho\n## Budget\nhow much\n## Hiring");
    b.fetches.back().second(content, nullptr);
    b.page->show();
    auto *card = b.page->findChild<MeetingTasksCard *>();
    ASSERT_TRUE(card && QTest::qWaitForWindowExposed(b.page.get()));
    // First the topics that have a heading, in the order of the notes; then "Extra", which no
    // heading names; and last the item without a topic, under a heading of its own. Within a group
    // the items keep their stored order.
    ASSERT_EQ(card->shownRows(false), (QStringList{"# Hiring", "h1", "# Budget", "b1", "b2", "# Extra", "x1", "# Other action items", "n1"}));
    // A group of one root offers no drag.
    EXPECT_FALSE(card->handle(QStringLiteral("h1"))->handleVisible());
    // Budget holds two roots, so its rows have a place to go and their grips are shown.
    EXPECT_TRUE(card->handle(QStringLiteral("b2"))->handleVisible());

    // Within a group a drop sends the new order of every item.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("b2"), QStringLiteral("b1")));
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 1u);
    // Stored order b1, n1, h1, x1, b2. The Budget rows now read b2, b1 and fill the first and
    // fifth places in that order; the items of the other groups keep theirs.
    EXPECT_EQ(orders[0], (QStringList{"b2", "n1", "h1", "x1", "b1"}));

    // Dragged past its heading into another group, a row stops at the top of its own.
    QCoreApplication::processEvents();
    // At this point b2 is above b1. The drag of b1 is aimed at a row of another group, which lies
    // above the Budget heading.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("b1"), QStringLiteral("h1"), -40));
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 2u);
    // b1 has come to the top of Budget, so the first and fifth places are swapped back. An item is
    // not given another topic by being dragged.
    EXPECT_EQ(orders[1], (QStringList{"b1", "n1", "h1", "x1", "b2"}));
    EXPECT_EQ(card->shownRows(false), (QStringList{"# Hiring", "h1", "# Budget", "b1", "b2", "# Extra", "x1", "# Other action items", "n1"}));
}

// Checks the header's count for no items, for some open and for all finished, with a new bed for
// each case.
TEST(MeetingsPage, TheActionItemsHeaderCountsTheOpenOnesOrSaysCompleted)
{
    struct Case {
        std::vector<bool> done;
        bool none;
        std::optional<QString> count;
    };
    // With one of three finished the count names the two that are open. With both finished there
    // is no open number to give, and the header says so in a word; without items the count is
    // hidden and a note takes its place.
    const std::vector<Case> cases{{{}, true, std::nullopt},
                                  {{false, true, false}, false, QStringLiteral("2 open")},
                                  {{true, true}, false, QStringLiteral("Completed")}};
    for (const Case &c : cases) {
        std::vector<TaskOut> tasks;
        for (std::size_t i = 0; i < c.done.size(); ++i) {
            TaskOut t;
            t.id = t.title = QStringLiteral("T%1").arg(i);
            t.done = c.done[i];
            tasks.push_back(t);
        }
        // The list is captured by reference, which works because it is declared before the bed
        // within the same pass of the loop and so outlives it.
        PageBed b([&tasks](MeetingsPage::Services &p) { p.detail.cachedTasks = [&tasks](const QString &) { return tasks; }; });
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
        b.state->setMeetingSelection(QStringLiteral("M1"));
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = QStringLiteral("M1");
        b.fetches.back().second(content, nullptr);
        auto *count = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.taskCount"));
        auto *none = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.noTasks"));
        ASSERT_TRUE(count && none);
        EXPECT_EQ(!none->isHidden(), c.none) << c.done.size();
        EXPECT_EQ(count->isHidden(), !c.count) << c.done.size();
        // When no count is expected both sides are empty and the label's text is not looked at;
        // that it is hidden has been checked on the line above.
        EXPECT_EQ(c.count.value_or(QString()), c.count ? count->text() : QString());
    }
}

// Follows the "Link to series" menu through its states: not linked, a change under way, and
// linked. After that the same commands are read from the toolbar's real menu.
TEST(MeetingsPage, TheDetailLinksItsMeetingToOneOfTheServicesSeries)
{
    PageBed b;
    // The page itself is shown much later in this test, so the section is told by hand that it is
    // on screen.
    b.section->setOnScreen(true);
    MeetingOut listed = meeting(QStringLiteral("M1"), 800000000 - 3600);
    b.section->setMeetings({listed});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary");
    b.fetches.back().second(content, nullptr);
    // The series to choose from come by a request of their own, which the bed keeps for the test
    // to answer, as it does with the content.
    ASSERT_FALSE(b.choiceAnswers.empty());
    MeetingSeriesChoice weekly, retro;
    weekly.id = QStringLiteral("S1");
    weekly.title = QStringLiteral("Weekly");
    retro.id = QStringLiteral("S2");
    b.choiceAnswers.back()({weekly, retro});

    // The commands are asked for anew on each call, so the helper shows the present state and not
    // that of an earlier one. ASSERT cannot be used in a lambda that returns a value, hence the
    // empty command in case of failure.
    const auto link = [&] {
        const std::vector<Command> commands = b.page->moreCommands();
        EXPECT_FALSE(commands.empty());
        return commands.empty() ? Command{} : commands.front();
    };
    // Turns the submenu into short texts: "[x]" for a checked entry, "(off)" for a disabled one,
    // "--" for a separator and "(no icon)" where an icon is missing. One comparison then covers
    // order, state and icons.
    const auto entries = [&] {
        QStringList out;
        for (const Command &c : link().children)
            out << (c.separator ? QStringLiteral("--")
                                : c.title + (c.checked ? QStringLiteral(" [x]") : QString()) + (c.enabled ? QString() : QStringLiteral(" (off)")))
                       + (c.separator || c.icon ? QString() : QStringLiteral(" (no icon)"));
        return out;
    };
    EXPECT_EQ(link().title, QStringLiteral("Link to series"));
    EXPECT_EQ(link().icon, std::optional<QString>(QStringLiteral("link")));
    EXPECT_EQ(link().help, std::nullopt) << "series to choose from need no excuse";
    EXPECT_EQ(entries(), (QStringList{"Not linked to a series (off)", "Weekly", "Untitled meeting"}));
    // Choosing a series sends it; while it is under way every entry is off.
    link().children[1].action();
    ASSERT_EQ(b.seriesLinks.size(), 1u);
    // The link is sent as the meeting's id with the id of the chosen series; the entry at index 1
    // is "Weekly", which is S1.
    EXPECT_EQ(b.seriesLinks[0], std::make_pair(QStringLiteral("M1"), std::optional<QString>(QStringLiteral("S1"))));
    // Until the answer comes the entries stay in place but are off, and so is the menu itself, so
    // that a second change cannot start over the first.
    EXPECT_EQ(entries(), (QStringList{"Not linked to a series (off)", "Weekly (off)", "Untitled meeting (off)"}));
    EXPECT_FALSE(link().enabled);

    // Linked: its series checked and off, then "Remove from series".
    listed.seriesID = QStringLiteral("s1");
    // The answer carries the meeting with its series id in lower case, "s1", while the choice was
    // offered as "S1". The entry must still be recognised as the linked one.
    b.linkReplies[0](listed, nullptr);
    // (This bed's list is read again at once, which ends the change.)
    EXPECT_FALSE(b.section->seriesLinkPending());
    // The line "Not linked to a series" has gone, the linked series is checked and cannot be
    // chosen again, and a separator sets the removal apart from the choices.
    EXPECT_EQ(entries(), (QStringList{"Weekly [x] (off)", "Untitled meeting", "--", "Remove from series"}));
    EXPECT_EQ(link().children.back().icon, std::optional<QString>(QStringLiteral("xmark")));

    // The menu is the toolbar's "More options" button, read afresh each time it opens.
    DetailCommandMenu *more = b.page->moreButton();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->toolTip(), QStringLiteral("More options"));
    EXPECT_EQ(more->focusPolicy(), Qt::StrongFocus);
    b.page->show();
    more->setFocus();
    // Opened with the keyboard, which also proves that the button can be used without a mouse once
    // it has focus.
    QTest::keyClick(more, Qt::Key_Space);
    ASSERT_TRUE(more->openMenu());
    QStringList top;
    for (QAction *a : more->openMenu()->actions())
        if (!a->isSeparator())
            top << a->text();
    // Compares the first three entries, with separators left out. What follows them in the menu is
    // of no concern to this test.
    EXPECT_EQ(top.mid(0, 3), (QStringList{"Link to series", "Archive", "Copy notes"}));
    more->openMenu()->close();
}

// The button leads to the tasks section with one item selected. The test goes through both
// choices: the first open item, and the first item of all when none is open.
TEST(MeetingsPage, ShowTasksRevealsTheFirstOpenActionItemElseTheFirstDoneOne)
{
    std::vector<TaskOut> tasks(3);
    for (int i = 0; i < 3; ++i) {
        tasks[i].id = QStringLiteral("T%1").arg(i + 1);
        tasks[i].title = tasks[i].id;
        tasks[i].listID = 5;
    }
    // T1 comes first but is finished, so the right choice is T2. If T1 were open, the test could
    // not tell "first open" from "first".
    tasks[0].done = true;
    PageBed b([&](MeetingsPage::Services &p) { p.detail.cachedTasks = [&tasks](const QString &) { return tasks; }; });
    const auto open = [&] {
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
        b.state->setMeetingSelection(QStringLiteral("M1"));
        QCoreApplication::processEvents();
        MeetingContent content;
        content.id = QStringLiteral("M1");
        content.notes = QStringLiteral("Summary");
        // Moved out before the vector is cleared, because the reply has to outlive the entry it
        // came from.
        auto reply = std::move(b.fetches.back().second);
        b.fetches.clear();
        reply(content, nullptr);
    };
    open();
    auto *show = b.page->findChild<QAbstractButton *>(QStringLiteral("meeting.action-items.open-tasks"));
    ASSERT_TRUE(show);
    show->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::tasks);
    EXPECT_EQ(b.state->tasksSelectedTaskID(), QStringLiteral("T2")) << "a done item before it is passed";

    // The page's cache function reads this same vector by reference, so the change is seen the
    // next time the tasks are read, which the reload below brings about.
    for (TaskOut &t : tasks)
        t.done = true;
    b.state->switchSection(AppSection::meetings);
    b.page->detail().reload();
    QCoreApplication::processEvents();
    // The reload may ask for the content again. If it does, it is answered with the content the
    // page already holds, so that nothing but the tasks has changed.
    if (!b.fetches.empty())
        b.fetches.front().second(b.page->detail().content(), nullptr);
    show->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->tasksSelectedTaskID(), QStringLiteral("T1"));
}

// With an empty list the detail offers two ways to begin. The test checks how they look and are
// arranged, what they do, that a failed note leaves the user where they were, and that the offer
// goes once there is a meeting.
TEST(MeetingsPage, WithoutMeetingsTheDetailOffersTakeNotesAndAWrittenNote)
{
    int takes = 0;
    bool available = true;
    bool fails = false;
    PageBed b([&](MeetingsPage::Services &p) {
        p.takeNotes = [&takes] { ++takes; };
        // Read through a reference, so the test can change the answer later without making a new
        // page.
        p.canTakeNotes = [&available] { return available; };
        // Fails or succeeds depending on the flag. As the function is a coroutine, the exception
        // arrives where the page awaits the task and not at the moment of the click.
        p.createNote = [&fails]() -> QCoro::Task<QString> {
            if (fails)
                throw std::runtime_error("The outbox is full");
            co_return QStringLiteral("N1");
        };
    });
    b.section->setMeetings({});
    auto *take = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.first.takeNotes"));
    auto *note = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.first.writtenNote"));
    auto *consent = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.first.consent"));
    ASSERT_TRUE(take && note && consent);
    // The design's buttons and search field beside the rounded ones, not Qt's bare ones: the
    // primary "Take notes", the consent reminder under it, then the quiet written note, in a column.
    auto *primary = qobject_cast<StyledButton *>(take);
    ASSERT_NE(primary, nullptr);
    // Being a StyledButton is not enough, as such a button can have other looks; the look it holds
    // must be the primary one.
    EXPECT_TRUE(std::holds_alternative<AppPrimaryButtonStyle>(primary->look()));
    EXPECT_NE(qobject_cast<QuietActionButton *>(note), nullptr);
    b.page->show();
    QCoreApplication::processEvents();
    // Positions are mapped to the page, since the three widgets need not share a parent. The
    // comparisons below need the page laid out, which is why it is shown and the events are run
    // first.
    const auto top = [&](QWidget *w) { return w->mapTo(b.page.get(), QPoint()).y(); };
    EXPECT_TRUE(consent->isVisible());
    EXPECT_LT(top(take), top(consent));
    EXPECT_LT(top(consent), top(note));
    auto *search = b.page->findChild<QLineEdit *>(QStringLiteral("meetings.search"));
    ASSERT_NE(search, nullptr);
    // The text field sits two levels inside the search field of the design. The condition covers a
    // field without a parent, in which case the cast gets null and the check fails instead of
    // crashing.
    EXPECT_NE(qobject_cast<AppSearchField *>(search->parentWidget() ? search->parentWidget()->parentWidget() : nullptr), nullptr);
    EXPECT_FALSE(take->isHidden());
    EXPECT_FALSE(note->isHidden());
    take->click();
    EXPECT_EQ(takes, 1);
    available = false;
    // Setting the same empty list again makes the page bring the buttons up to date, and
    // canTakeNotes is asked anew on the way. Changing the flag alone tells the page nothing.
    b.section->setMeetings({});
    EXPECT_FALSE(take->isEnabled()) << "while a capture is busy";

    fails = true;
    note->click();
    QCoreApplication::processEvents();
    // A failed note is reported through the section's load error, and the page stays in the
    // meetings section: there is no note to go to.
    EXPECT_TRUE(b.section->loadError());
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::meetings);
    fails = false;
    note->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::notes);
    // After the switch to the notes section, the note that was just made is selected by the id
    // that the service returned.
    EXPECT_EQ(b.state->notesSelection(), QStringLiteral("N1"));

    // With meetings listed there is nothing to offer.
    b.state->switchSection(AppSection::meetings);
    // One listed meeting is enough for both offers to go, although no meeting has been selected.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    EXPECT_TRUE(take->isHidden());
    EXPECT_TRUE(note->isHidden());
}

// A meeting opened from the Calendar page offers the way back, named where the row has 680
// points; by its event the occurrence matches in any letter case. Without the Calendar page, or
// opened from the list, there is none.
TEST(MeetingsPage, AMeetingOpenedFromTheCalendarOffersTheWayBack)
{
    bool calendarOn = true;
    // Asked through a function, so the Calendar page can be taken away in the middle of the test
    // by changing the variable.
    PageBed b([&](MeetingsPage::Services &p) { p.calendarAppEnabled = [&] { return calendarOn; }; });
    b.state->setCalendarAppEnabled(true);
    MeetingOut planned = meeting(QStringLiteral("M2"), 800000000 - 7200);
    // The planned meeting carries its occurrence in capitals, while the origin set further down is
    // in lower case, so a plain comparison of the two would fail.
    planned.occurrenceID = QStringLiteral("OCC-A");
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), planned});
    b.page->show();
    // Shows the meeting and answers its content when it is asked for.
    const auto open = [&](const QString &id) {
        // Showing a meeting does not have to lead to a request, so the number before is kept and
        // the last request is answered just when a new one has come. Otherwise an old reply would
        // be called again for the wrong meeting.
        const std::size_t asked = b.fetches.size();
        b.section->showMeeting(id);
        if (b.fetches.size() > asked) {
            MeetingContent content;
            content.id = id;
            content.title = QStringLiteral("Standup");
            b.fetches.back().second(content, nullptr);
        }
    };
    auto *back = b.page->findChild<DetailActionButton *>(QStringLiteral("meetings.detail.backToCalendar"));
    ASSERT_TRUE(back);

    b.section->openMeetingFromCalendar(QStringLiteral("M1"));
    ASSERT_FALSE(b.fetches.empty());
    {
        MeetingContent content;
        content.id = QStringLiteral("M1");
        b.fetches.back().second(content, nullptr);
    }
    // M1 was opened through the calendar's own way in, which is what makes the way back appear;
    // showing the same meeting from the list later does not.
    EXPECT_TRUE(back->isVisible());
    back->click();
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::calendar);

    b.state->switchSection(AppSection::meetings);
    calendarOn = false;
    // Goes to M2 and back to M1, so that the page decides about the button again now that the
    // Calendar page is off.
    open(QStringLiteral("M2"));
    open(QStringLiteral("M1"));
    EXPECT_FALSE(back->isVisible()) << "without the Calendar page";
    calendarOn = true;

    auto place = b.state->meetingsPlace();
    // The place is a copy, so it takes effect when it is set again below. The other mark of a
    // calendar visit is cleared, which leaves the occurrence as the one thing that can bring the
    // button up.
    place.calendarTaskSourceID.reset();
    place.calendarMeetingOrigin = QStringLiteral("occ-a");
    b.state->setMeetingsPlace(place);
    open(QStringLiteral("M2"));
    EXPECT_TRUE(back->isVisible()) << "its event's occurrence, in another letter case";

    place = b.state->meetingsPlace();
    // Without an origin there is nothing to go back to, although the Calendar page is on and M1
    // was once opened from there.
    place.calendarMeetingOrigin.reset();
    b.state->setMeetingsPlace(place);
    open(QStringLiteral("M1"));
    EXPECT_FALSE(back->isVisible()) << "opened from the list";
}

// A failed meeting with the service's error says what it means and keeps the raw words under
// "Show details"; one without an error text shows neither.
TEST(MeetingsPage, AFailedMeetingShowsItsErrorWithTheRawTextUnderShowDetails)
{
    PageBed b;
    MeetingOut failed = meeting(QStringLiteral("M1"), 800000000 - 3600);
    failed.status = MeetingStatus(QStringLiteral("failed"));
    failed.error = QStringLiteral("enhance: upstream timed out after 120 s");
    // The same status as the first meeting but no error text. The pair separates what depends on
    // the failure, the card, from what depends on the text, the message and the details.
    MeetingOut silent = meeting(QStringLiteral("M2"), 800000000 - 7200);
    silent.status = MeetingStatus(QStringLiteral("failed"));
    b.section->setMeetings({failed, silent});
    b.page->show();
    // Answers the latest request after showing the meeting. The entries are not cleared, so back()
    // is the right end to take from.
    const auto open = [&](const QString &id) {
        b.section->showMeeting(id);
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = id;
        b.fetches.back().second(content, nullptr);
    };
    auto *message = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.failure.message"));
    auto *raw = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.failure.raw"));
    auto *details = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.failure.details"));
    ASSERT_TRUE(message && raw && details);

    open(QStringLiteral("M1"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_FALSE(message->text().isEmpty());
    EXPECT_TRUE(details->isVisible());
    // The service's words are kept unchanged and can be selected with the mouse, so that they can
    // be copied into a report. The message above them is just required to say something, not a
    // given wording.
    EXPECT_EQ(raw->text(), failed.error);
    EXPECT_TRUE(raw->textInteractionFlags() & Qt::TextSelectableByMouse);
    // All of it on the failure card: the red warning and its title, then the retry of the stage.
    auto *card = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.failure"));
    ASSERT_TRUE(card && card->isVisible());
    auto *title = card->findChild<QLabel *>(QStringLiteral("meetings.detail.failure.title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Couldn't prepare the notes"));
    EXPECT_EQ(title->font(), Typography::font(15, QFont::DemiBold));
    auto *icon = card->findChild<QLabel *>(QStringLiteral("meetings.detail.failure.icon"));
    ASSERT_TRUE(icon && !icon->pixmap().isNull());
    auto *retry = card->findChild<DetailActionButton *>(QStringLiteral("meetings.detail.retry"));
    ASSERT_TRUE(retry && retry->isVisible());
    EXPECT_EQ(retry->iconName(), QStringLiteral("arrow.clockwise"));
    // Neither meeting lists its stages, so the retry cannot name the one that failed and starts
    // from the first, transcribing.
    EXPECT_EQ(retry->title(), QStringLiteral("Retry from transcribing")) << "failed with no stage named";
    // The message and the details must be direct children of the card. Placed elsewhere, they
    // could stay behind when the card is hidden.
    EXPECT_TRUE(message->parentWidget() == card && details->parentWidget() == card);
    const auto *notice = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.notice"));
    EXPECT_TRUE(notice->isHidden()) << "the card names the failure once";

    open(QStringLiteral("M2"));
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(details->isVisible());
    // Back to the meeting with an error, so that the next step starts with the whole card in view.
    open(QStringLiteral("M1"));
    // A copy of the failed meeting with just its status changed; the error text is still in it.
    // The card must therefore go by the status and not by whether there is an error text.
    MeetingOut done = failed;
    done.status = MeetingStatus(QStringLiteral("complete"));
    b.section->setMeetings({done, silent});
    QCoreApplication::processEvents();
    if (!b.fetches.empty()) {
        MeetingContent content;
        content.id = QStringLiteral("M1");
        b.fetches.back().second(content, nullptr);
    }
    EXPECT_FALSE(card->isVisible()) << "a meeting prepared after all shows no card";
}

// The copy command gives its feedback through its own title and icon, which change for a short
// time and then return by themselves.
TEST(MeetingsPage, CopyingTheNotesSaysCopiedForAMoment)
{
    std::vector<QString> copied;
    PageBed b([&](MeetingsPage::Services &p) { p.copyText = [&copied](const QString &text) { copied.push_back(text); }; });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary text");
    b.fetches.back().second(content, nullptr);
    // Reads the commands afresh on each call, because the title and icon to be compared are set
    // when the commands are made. If the command is missing, a failure is recorded and an empty
    // command returned.
    const auto copyCommand = [&] {
        for (const Command &c : b.page->moreCommands())
            if (c.id == QLatin1String("copy"))
                return c;
        ADD_FAILURE() << "no copy command";
        return Command{};
    };
    const auto shown = [&] { return std::pair(copyCommand().title, copyCommand().icon.value_or(QString())); };
    EXPECT_EQ(shown(), std::pair(QStringLiteral("Copy notes"), QStringLiteral("doc.on.doc")));
    copyCommand().action();
    EXPECT_EQ(copied, std::vector<QString>{QStringLiteral("Summary text")});
    EXPECT_EQ(shown(), std::pair(QStringLiteral("Copied"), QStringLiteral("checkmark")));
    // The return to the old title comes by time and not by an action, so it is waited for, up to
    // 3000 ms. Polling avoids relying on the exact length of the pause.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().first == QLatin1String("Copy notes"); }, 3000));
}

// A rewrite takes time, and the notes may change meanwhile. So applying one takes the text it was
// made from and goes ahead just if that is still what the field holds; the Undo it returns puts
// that text back.
TEST(MeetingsPage, TheWritingMenuRewritesTheShownNotesOnlyOverTheTextItWasMadeFrom)
{
    std::vector<std::tuple<server::SaveKind, QString, QString>> saved;
    PageBed b([&](MeetingsPage::Services &p) {
        p.titleWriting = AIActionsModel::Services{};
        p.detail.saveDocument = [&saved](server::SaveKind kind, const QString &id, const QString &text) {
            saved.emplace_back(kind, id, text);
            return true;
        };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = QStringLiteral("Meeting M1");
    // Personal notes without a summary: this decides what the writing menu works on and under
    // which kind the result is saved.
    content.personalNotes = QStringLiteral("ship it friday maybe");
    b.fetches.front().second(content, nullptr);

    AIActionsButton *menu = b.page->writingMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isHidden());
    // Without a summary the menu works on the person's own notes.
    const AIActionsModel::Inputs inputs = menu->model().inputs();
    // The inputs are a copy made before the edits below. Their onApply must look at the field as
    // it is when called and not at the body recorded here.
    EXPECT_EQ(inputs.noteBody, QStringLiteral("ship it friday maybe"));
    EXPECT_EQ(inputs.feedbackKey, QStringLiteral("meeting:M1"));
    ASSERT_TRUE(inputs.onApply);
    const auto personal = b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.personalNotes"));

    // Notes typed after the action started are never overwritten.
    personal->setPlainText(QStringLiteral("ship it friday maybe, ask Ann"));
    // The field now ends in ", ask Ann" but the rewrite was made from the shorter text. Applying
    // it would lose those words, so the call throws.
    EXPECT_THROW(inputs.onApply(QStringLiteral("concise"), QStringLiteral("Ship Friday."), QStringLiteral("ship it friday maybe")),
                 WritingChangeError);
    // The same action again, now with the text that is in the field as its source. It is taken,
    // saved under the personal notes and shown at once.
    std::optional<WritingUndo> undo = inputs.onApply(QStringLiteral("concise"), QStringLiteral("Ship Friday; ask Ann."),
                                                     QStringLiteral("ship it friday maybe, ask Ann"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), std::make_tuple(server::SaveKind::meetingPersonalNotes, QStringLiteral("M1"), QStringLiteral("Ship Friday; ask Ann.")));
    EXPECT_EQ(personal->toPlainText(), QStringLiteral("Ship Friday; ask Ann."));
    ASSERT_TRUE(undo);
    // The Undo goes through the same save as the rewrite, so the restored text is both in the
    // field and stored, and not just put back on screen.
    runTask(undo->restore());
    EXPECT_EQ(std::get<2>(saved.back()), QStringLiteral("ship it friday maybe, ask Ann"));
    EXPECT_EQ(personal->toPlainText(), QStringLiteral("ship it friday maybe, ask Ann"));

    // The transcript has no writing menu.
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    EXPECT_TRUE(menu->isHidden());
}

// The button has a name where the detail is wide enough and none below that. The test takes the
// two widths on either side of the limit, 519 and 520.
TEST(MeetingsPage, TheInsertMenuNamesItselfFrom520PointsOn)
{
    PageBed b([](MeetingsPage::Services &p) { p.notesEditor = [](QWidget *parent) { return new RecordingNotesEditor(parent); }; });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.front().second(content, nullptr);
    b.page->show();
    auto *body = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail"));
    ASSERT_TRUE(body);
    // The detail is resized directly, as the page's own width also includes the list. A visible
    // widget gets its resize event at once, so the title can be read without running the event
    // loop.
    body->resize(519, 600);
    EXPECT_EQ(b.page->insertMenu()->title(), QString());
    body->resize(520, 600);
    EXPECT_EQ(b.page->insertMenu()->title(), QStringLiteral("Insert"));
}

// The question dock is drawn over the bottom of the detail: Tab reaches it after the meeting's
// content (tabs, toolbar, title, notes, action items), also with the notes' editors made late.
TEST(MeetingsPage, TabReachesTheQuestionDockAfterTheMeetingsContent)
{
    PageBed b([&](MeetingsPage::Services &p) {
        p.notesEditor = [](QWidget *parent) -> MeetingNotesEditor * { return new RecordingNotesEditor(parent); };
    });
    b.page->resize(1200, 800);
    b.page->show();
    // Tab presses go by the real keyboard focus, which needs an active window; being on screen
    // alone is not enough.
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.page->window()));
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = QStringLiteral("Budget review");
    content.notes = QStringLiteral("Summary");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    auto *column = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.column"));
    MeetingQuestionDock *dock = b.page->dock();
    ASSERT_TRUE(column && dock && dock->isVisible());

    // Starts from the list, where a user choosing a meeting would be, and gives Tab as the reason
    // so that focus arrives as it would from the keyboard.
    b.page->list()->setFocus(Qt::TabFocusReason);
    // Presses Tab until focus enters the detail column. The limit of 100 ends the loop if focus
    // keeps going round elsewhere; the checks at the end then fail with the order so far.
    for (int i = 0; i < 100 && !column->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QStringList order;
    // Two places in the order are enough to compare: the last stop in the content and the first in
    // the dock. Both start at -1, which means not reached.
    int lastContent = -1, firstDock = -1;
    // Collects the stops for as long as focus is in the column. The dock is in the column too, so
    // its stops are part of the same walk and are told apart by their ancestor.
    for (int i = 0; i < 100 && column->isAncestorOf(QApplication::focusWidget()); ++i) {
        QWidget *at = QApplication::focusWidget();
        const bool inDock = dock->isAncestorOf(at);
        order << (inDock ? QStringLiteral("dock:") : QString()) + at->objectName() + QLatin1Char('/') + QString::fromLatin1(at->metaObject()->className());
        if (inDock && firstDock < 0)
            firstDock = i;
        if (!inDock)
            lastContent = i;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    // Makes sure that both parts were reached. With one left at -1 the comparison below could pass
    // without having compared anything.
    ASSERT_GE(firstDock, 0) << order.join(' ').toStdString();
    ASSERT_GE(lastContent, 0) << order.join(' ').toStdString();
    // With content at stops 0 to 7 and the dock at 8 to 10, this compares 7 with 8. A single
    // content stop after the dock, at 11 say, would raise lastContent to 11 and fail.
    EXPECT_LT(lastContent, firstDock) << order.join(' ').toStdString();
}
